#pragma once

#include "platform/dataset/datasource.h"
#include "platform/dataset/sqldataset.h"
#include "platform/widgets/dbgrideh.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

// The values an export must carry, in a SQLite table shown in a grid of a
// fixed look: quotes, separators, an empty text and Nulls, line breaks and
// tabs, non-ASCII text, markup characters, integers from -1 to beyond 2^53,
// fractions, dates as text, a blob. Its "note" field is hidden and its
// "price" column moved before "name", so the grid shows
// id, price, name, qty, born, pic.
//
// Other tables can be made in the same file (Exec) and shown instead (Show).
class ExportFixture
{
public:
    explicit ExportFixture(const QString &folder);
    ~ExportFixture();
    ExportFixture(const ExportFixture &) = delete;
    ExportFixture &operator=(const ExportFixture &) = delete;

    void Exec(const QString &sql);
    // Adds one record per text to a table of one column.
    void Insert(const QString &table, const QStringList &texts);
    // Shows another table of the file in the grid, columns in their order.
    void Show(const QString &table);

    QSqlDatabase Database;
    std::unique_ptr<TSqlTableDataSet> DataSet;
    TDataSource Source;
    TDBGridEh Grid;

private:
    QString m_connection;
};

#pragma once

#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"

#include <QString>

#include <memory>

// A SQLite file with the table t of rowCount rows and 10 columns, about 130
// bytes a row: integers, texts, a float, a date and a time as text.
void MakeBenchTable(const QString &fileName, int rowCount);
// That file in the temporary folder, made when it is missing.
QString BenchTable(int rowCount);

// The CREATE statement of the bench table t, or of its variant with NULLs:
// six nullable columns (name, city, qty, price, day, at), three NOT NULL.
QByteArray BenchTableCreate(bool withNulls);
// The columns of the variant that hold NULLs at random.
constexpr const char *BenchNullColumns[] = {"city", "qty", "price"};
// A file in the temporary folder, made when it is missing, with the rows of
// BenchTable(rowCount) in that variant: city, qty and price NULL at random,
// each in about a quarter of the rows and independently of the others (so
// that rows differ in which columns they leave NULL, as a user's rows do).
QString BenchTableWithNulls(int rowCount);

// The table t of such a file through the SQLite kind, not yet open, and a
// data source over it for a grid.
class TBenchTableView
{
public:
    explicit TBenchTableView(const QString &fileName);

    TDataSet &Table() { return *m_table; }
    TDataSource &Source() { return m_source; }

private:
    TConnectionSQLite m_connection;
    std::unique_ptr<TDataSet> m_table;
    TDataSource m_source;
};

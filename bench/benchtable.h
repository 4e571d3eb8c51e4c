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

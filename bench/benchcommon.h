#pragma once

#include "data/files/txtfields.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QElapsedTimer;
class TConnection;

// The number after option ("--records") in a benchmark's arguments, else
// fallback. Options meant for other benchmarks of a run are passed over.
int IntOption(const QStringList &arguments, const QString &option, int fallback);
// An ODBC driver's library of that file name in the system's ODBC folder,
// empty when it is missing.
QString OdbcDriverLibrary(const QString &fileName);
// The SQLite ODBC driver's library (libsqliteodbc), empty when it is missing.
QString SQLiteOdbcDriver();

// The large delimited text table: ten columns of every type, about 100
// bytes a row, no header.
const QList<QPair<QString, TTxtDataType>> &TextTableColumns();
// The file of rowCount rows in the temporary folder, made when missing.
QString TextTableFile(int rowCount);

// The rows of a grid's first screen.
constexpr int ScreenRows = 100;
// How far BrowseInGrid goes after the first screen: no further, every row
// fetched in large steps, or the grid's Ctrl+End (the model's time-sliced
// fetch to the end, as the grid runs it between repaints, and the last row's
// cells read).
enum class TBrowse { First, All, Last };
// The mode a child's argument names ("first", "all", "last").
TBrowse BrowseMode(const QString &name);
// Opens the connection's table t through its table dataset and the grid
// model, headless, reads every cell of the first screen, then goes as far as
// mode says. Prints the seconds since timer started; non-zero when the rows
// are not those of the table of rowCount rows (ids 1 to rowCount).
int BrowseInGrid(TConnection &connection, TBrowse mode, int rowCount, const QElapsedTimer &timer);

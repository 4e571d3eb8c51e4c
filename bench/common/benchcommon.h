#pragma once

#include "data/files/txtfields.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QElapsedTimer;
class TConnection;

// The large delimited text table: ten columns of every type, about 100
// bytes a row, no header.
const QList<QPair<QString, TTxtDataType>> &TextTableColumns();
// The file of rowCount rows in the temporary folder, made when missing.
QString TextTableFile(int rowCount);

// The rows of a grid's first screen.
constexpr int ScreenRows = 100;
// Opens the connection's table t through its table dataset and the grid
// model, headless, and reads every cell of the first screen; with all, then
// fetches every row. Prints the seconds since timer started; non-zero when
// the rows are not those of the table of rowCount rows (ids 1 to rowCount).
int BrowseInGrid(TConnection &connection, bool all, int rowCount, const QElapsedTimer &timer);

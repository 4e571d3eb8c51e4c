#pragma once

#include "data/files/txtfields.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QElapsedTimer;
class TConnection;

// What one run of a child process took.
struct Run
{
    double seconds = 0;      // wall clock, measured by the child where it reports its own
    double cpuSeconds = 0;   // user and system time of the whole child: steadier on a busy machine
    double peakMiB = 0;
    QByteArray printed;      // what the child wrote to its standard output
};

// Runs args as a child with stdout into a pipe (or /dev/null when quiet),
// waits, and takes its peak memory; the child's own time is read from the
// first line of its output when it prints one, else the wall clock between
// spawn and exit counts. A child that fails ends the benchmark.
Run Spawn(const QList<QByteArray> &args, bool quiet);
// The best of several runs, figure by figure (the machine's other work only adds).
Run Best(const QList<QByteArray> &args, bool quiet, int runs = 3);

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

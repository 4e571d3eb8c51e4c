/*
 * Shared helpers for the benchmarks: reading integer options, finding ODBC driver libraries in
 * fixed system folders, making a large CSV table once in the temporary folder, and driving a
 * connection's table through the grid model as a headless grid would. TextTableFile makes the file
 * only when it is missing, through makeTextTable with a fixed seed. BrowseInGrid opens table t,
 * reads the first screen, fetches further as the mode says, then prints the elapsed seconds and
 * returns an exit code.
 */
#include "benchcommon.h"

#include "data/connection/connection.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cstdio>
#include <memory>

int IntOption(const QStringList &arguments, const QString &option, int fallback)
{
    const qsizetype at = arguments.indexOf(option);
    // at > 0 skips index 0, the program name, and the option must be followed by a value. For
    // {"prog", "--records", "5000"} the result is 5000. A trailing "--records" gives fallback, and
    // a non-number gives 0 through toInt.
    return at > 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

QString OdbcDriverLibrary(const QString &fileName)
{
    // The folders are tried in order, and the first one that holds the file wins.
    for (const char *folder : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"}) {
        const QString path = QString::fromLatin1(folder) + QLatin1Char('/') + fileName;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QString SQLiteOdbcDriver()
{
    return OdbcDriverLibrary(QStringLiteral("libsqlite3odbc.so"));
}

const QList<QPair<QString, TTxtDataType>> &TextTableColumns()
{
    // Built once, on the first call. The order matches the fields of each line makeTextTable
    // writes.
    static const QList<QPair<QString, TTxtDataType>> columns = {
        {"Id", tdtInteger},   {"Name", tdtString},  {"City", tdtString}, {"Qty", tdtInteger},
        {"Price", tdtFloat},  {"Day", tdtDate},     {"At", tdtTime},     {"Paid", tdtBool},
        {"Code", tdtString},  {"Note", tdtString},
    };
    return columns;
}

namespace {

void makeTextTable(const QString &fileName, int rowCount)
{
    QSaveFile file(fileName); // never a half-made file to be taken for a whole one
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(fileName));
    // Seed 42 makes the content the same each time the file is made.
    QRandomGenerator random(42);
    const char *cities[] = {"Berlin", "Lisbon", "Oslo", "Rome", "Vienna", "Zagreb"};
    QByteArray line;
    for (int i = 1; i <= rowCount; ++i) {
        // Ids run from 1 to rowCount in order, which BrowseInGrid relies on. Dates are dd.mm.yyyy
        // with years 1990 to 2019, and booleans are T or F.
        line = QByteArray::number(i) + ",Customer " + QByteArray::number(random.bounded(100000)) + ","
               + cities[random.bounded(6)] + "," + QByteArray::number(random.bounded(1000)) + ","
               + QByteArray::number(random.bounded(100000) / 100.0, 'f', 2) + ","
               + QString::asprintf("%02d.%02d.%04d", 1 + random.bounded(28), 1 + random.bounded(12),
                                   1990 + random.bounded(30)).toLatin1() + ","
               + QString::asprintf("%02d:%02d:%02d", random.bounded(24), random.bounded(60),
                                   random.bounded(60)).toLatin1() + ","
               + (random.bounded(2) ? "T" : "F") + ",C" + QByteArray::number(random.bounded(1000000)) + ","
               + "a note of some length for row " + QByteArray::number(i) + "\n";
        file.write(line);
    }
    if (!file.commit())
        qFatal("cannot write %s", qPrintable(fileName));
}

} // namespace

QString TextTableFile(int rowCount)
{
    const QString fileName = QDir::temp().filePath(QStringLiteral("bench_txtdataset_%1.csv").arg(rowCount));
    // Only the file's existence is checked, so a file of the same rowCount is reused.
    if (!QFileInfo::exists(fileName)) {
        std::printf("making %s ...\n", qPrintable(fileName));
        std::fflush(stdout);
        makeTextTable(fileName, rowCount);
    }
    return fileName;
}

TBrowse BrowseMode(const QString &name)
{
    if (name == QLatin1String("all"))
        return TBrowse::All;
    // Any name other than "all" or "last" gives First.
    return name == QLatin1String("last") ? TBrowse::Last : TBrowse::First;
}

int BrowseInGrid(TConnection &connection, TBrowse mode, int rowCount, const QElapsedTimer &timer)
{
    std::unique_ptr<TDataSet> table(connection.CreateTable(nullptr, QStringLiteral("t")));
    TDataSource source;
    source.SetDataSet(table.get());
    TDataSetModel model(&source);
    // The model's own step is kept before being lowered to ScreenRows, so opening fetches one
    // screen. Last mode restores it.
    const int gridStep = model.FetchStep();
    model.SetFetchStep(ScreenRows);
    table->Open();
    // the first screen, every cell of it as a grid asks for it
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            model.data(model.index(row, column));
    }
    if (mode == TBrowse::All) {
        // All fetches in steps of 10000 rows until canFetchMore is false.
        model.SetFetchStep(10000);
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
    } else if (mode == TBrowse::Last) {
        model.SetFetchStep(gridStep);
        // FetchFor with FetchSlice is repeated until it returns false.
        while (model.FetchFor(TDataSetModel::FetchSlice)) {
        }
    }
    // Row index 99 must hold id 100, since ids start at 1. The row count must be ScreenRows for
    // First and rowCount otherwise.
    bool complete = model.rowCount() == (mode == TBrowse::First ? ScreenRows : rowCount)
        && model.data(model.index(ScreenRows - 1, 0)).toInt() == ScreenRows;
    if (mode == TBrowse::Last) {
        const int last = model.rowCount() - 1;
        // For Last, the current row must move to the last row and its id must equal rowCount, then
        // every cell of that row is read.
        complete = complete && model.SetCurrentRow(last) && model.data(model.index(last, 0)).toInt() == rowCount;
        for (int column = 0; column < model.columnCount(); ++column)
            model.data(model.index(last, column));
    }
    // The seconds go to stdout and are flushed before the return.
    std::printf("%.6f\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    return complete ? 0 : 1;
}

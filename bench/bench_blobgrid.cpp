// Large values in the data grid: the results of three queries whose two rows
// hold a value of 20 MB each (binary values computed by the statement, as in
// "select zeroblob(20000000) as big"; binary values of a BLOB column; texts
// of a TEXT column), opened through the SQLite kind and shown in the data
// grid on the offscreen screen. Each query runs in a child process of its
// own, as does the same grid showing two small values, whose peak memory is
// what the program costs without the large ones; the best of three runs counts.
//
//   bench_blobgrid [--megabytes N]   values of N MB (20 by default)
//
// Prints, for each query: the time from the end of the query's open to the
// grid painted, and the peak memory beyond that of the small values.
// Targets: shown within 1 s; the memory under 3x the size of the two values.
// Exits non-zero when a target is missed.

#include "platform/widgets/dbgrideh.h"
#include "benchcommon.h"
#include "childrun.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

struct Query
{
    const char *name;
    const char *sql;     // %1 is the size in bytes
    const char *shown;   // the start of what the first cell shows; %1 the size with thousands separators
};

const Query queries[] = {
    {"small values", "SELECT 1 AS big UNION ALL SELECT 2", "1"},
    {"computed binary values", "SELECT zeroblob(%1) AS big UNION ALL SELECT zeroblob(%1)", "(BLOB, %1 bytes)"},
    {"a BLOB column", "SELECT data FROM blobs", "(BLOB, %1 bytes)"},
    {"a TEXT column", "SELECT note FROM texts", "xxxxxxxxxx"},
};

void Check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
}

// Two rows of random bytes in a BLOB column, two texts in a TEXT column.
void MakeFile(const QString &fileName, qint64 bytes)
{
    sqlite3 *db = nullptr;
    Check(sqlite3_open(qPrintable(fileName), &db), db);
    const QByteArray sql = QStringLiteral("PRAGMA journal_mode=OFF; BEGIN;"
                                          "CREATE TABLE blobs (id INTEGER PRIMARY KEY, data BLOB);"
                                          "INSERT INTO blobs (data) VALUES (randomblob(%1)), (randomblob(%1));"
                                          "CREATE TABLE texts (id INTEGER PRIMARY KEY, note TEXT);"
                                          "INSERT INTO texts (note) VALUES (printf('%.*c', %1, 'x')), (printf('%.*c', %1, 'y'));"
                                          "COMMIT;")
                               .arg(bytes)
                               .toUtf8();
    Check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// Opens the query through the SQLite kind into a shown grid; prints the
// seconds from the end of the open to the grid painted.
int Show(const QString &fileName, const Query &query, qint64 bytes)
{
    TConnectionSQLite connection;
    connection.SetDatabaseName(fileName);
    connection.Open();
    {
        TDataSource source;
        TDBGridEh grid(&source);
        grid.resize(1000, 600);
        grid.show();
        QApplication::processEvents();
        std::unique_ptr<TDataSet> dataSet(
            connection.CreateQuery(nullptr, QString::fromLatin1(query.sql).replace(QStringLiteral("%1"), QString::number(bytes)), {}));
        source.SetDataSet(dataSet.get());
        dataSet->Open();
        QElapsedTimer timer;
        timer.start();
        grid.repaint();
        QApplication::processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const QString shown = grid.model()->index(0, 0).data().toString();
        const QString expected = QString::fromLatin1(query.shown).replace(QStringLiteral("%1"), QLocale(QLocale::English).toString(bytes));
        if (!shown.startsWith(expected) || shown.size() > TDataSetModel::CellTextLength + 1) {
            std::fprintf(stderr, "bench_blobgrid: %s shows \"%s\"\n", query.name, qPrintable(shown.left(80)));
            return 1;
        }
        std::printf("%.6f\n", seconds);
        std::fflush(stdout);
    }
    connection.Close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--child"))
        return Show(args.at(2), queries[args.at(3).toInt()], args.at(4).toLongLong());

    const int megabytes = IntOption(args, QStringLiteral("--megabytes"), 20);
    const qint64 bytes = qint64(megabytes) * 1000 * 1000;
    const QString fileName = QDir::temp().filePath(QStringLiteral("bench_blobgrid_%1.db").arg(megabytes));
    if (!QFileInfo::exists(fileName))
        MakeFile(fileName, bytes);
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const auto run = [&](int query) {
        return BestOfThree({self, "--child", fileName.toLocal8Bit(), QByteArray::number(query), QByteArray::number(bytes)},
                           false);
    };

    const double valuesMiB = 2.0 * bytes / 1048576.0;
    const TChildRun small = run(0);
    std::printf("bench_blobgrid: two values of %d MB (%.1f MiB together) in the data grid\n", megabytes, valuesMiB);
    std::printf("small values:            shown in %6.3f s, peak %7.1f MiB\n", small.seconds, small.peakMiB);
    bool met = true;
    for (int query = 1; query < int(std::size(queries)); ++query) {
        const TChildRun large = run(query);
        const double extraMiB = large.peakMiB - small.peakMiB;
        const bool timeMet = large.seconds < 1.0;
        const bool memoryMet = extraMiB < 3 * valuesMiB;
        met = met && timeMet && memoryMet;
        std::printf("%-24s shown in %6.3f s (target < 1 s: %s), peak %7.1f MiB, %7.1f MiB beyond small values "
                    "(target < %.1f MiB: %s)\n",
                    (QByteArray(queries[query].name) + ':').constData(), large.seconds, timeMet ? "met" : "MISSED",
                    large.peakMiB, extraMiB, 3 * valuesMiB, memoryMet ? "met" : "MISSED");
    }
    return met ? 0 : 1;
}

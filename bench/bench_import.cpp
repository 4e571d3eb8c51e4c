// The row import between two SQLite files on disk, beside the sqlite3 client
// doing the same work with one statement.
//
//   bench_import [--records N]   the source table of N rows (1,000,000 by
//                                default, bench_sqlitegrid's table), made in
//                                the temporary folder when missing
//
// Each measurement runs in a child process of its own on a fresh copy of its
// target, three times; the best run counts. The modes:
// - append: every row of the source into an empty table (the client:
//   ATTACH and INSERT ... SELECT with column lists), at N and N/10 rows;
// - skip and overwrite by the key id: the first rows of the source into a
//   table holding every second one of them (the client: INSERT OR IGNORE
//   and INSERT OR REPLACE), at N and N/10 rows.
// Each mode twice: from the bench table, and from its variant with NULLs at
// random in three of its six nullable columns (BenchTableWithNulls) into a
// table of that variant's columns.
// (The grid's Ctrl+End on the same table is measured by bench_sqlitegrid,
// beside the full fetch it is compared with.)
//
// Targets: every mode within 3x of the client;
// the larger size at most 13x the smaller; the import's peak memory under
// 64 MiB above that of an import of no rows. Exits non-zero when one is
// missed.

#include "benchcommon.h"
#include "benchtable.h"
#include "childrun.h"
#include "data/connection/connection.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/dataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

const char Columns[] = "id, name, city, qty, price, day, at, paid, code, note";

void Exec(const QString &fileName, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    char *error = nullptr;
    if (sqlite3_open(qPrintable(fileName), &db) != SQLITE_OK || sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("%s: %s", sql.constData(), error ? error : sqlite3_errmsg(db));
    sqlite3_close(db);
}

// The source's first rows as the statement the import reads.
QByteArray SourceSelect(int rows)
{
    return QByteArray("SELECT ") + Columns + " FROM t WHERE id <= " + QByteArray::number(rows);
}

// --- the children ---

// Imports the first rows of the source into the target by mode; prints the seconds it took.
int Import(const QString &source, const QString &target, const QString &mode, int rows)
{
    QElapsedTimer timer;
    timer.start();
    TConnectionSQLite from;
    from.SetDatabaseName(source);
    from.Open();
    TConnectionSQLite to;
    to.SetDatabaseName(target);
    to.Open();
    int written = 0;
    {
        std::unique_ptr<TDataSet> query(from.CreateQuery(nullptr, QString::fromLatin1(SourceSelect(rows)), {}));
        query->Open();
        written = to.ImportData(*query, QStringLiteral("t"), QString::fromLatin1(Columns), QStringLiteral("id"), mode);
    }
    std::printf("%.6f\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    const int expected = mode == QLatin1String("SKIP") ? rows / 2 : rows;
    return written == expected ? 0 : 1;
}

// --- the parent ---

struct Measured
{
    TChildRun tarvel;
    TChildRun client;
};

// The best of three runs of args, each on a fresh copy of the template target.
TChildRun OnFreshTarget(const QString &templateFile, const QString &target, const QList<QByteArray> &args, bool quiet)
{
    return BestOfThree(args, quiet, [&] {
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        if (!QFile::copy(templateFile, target))
            qFatal("cannot copy %s", qPrintable(templateFile));
    });
}

class Bench
{
public:
    // From source, a bench table (with NULLs or without), into tables of its columns.
    Bench(const QByteArray &self, const QString &source, bool withNulls)
        : m_self(self)
        , m_source(source)
        , m_create(BenchTableCreate(withNulls))
        , m_prefix(withNulls ? QStringLiteral("bench_import_nulls_") : QStringLiteral("bench_import_"))
    {
        m_empty = Folder(QStringLiteral("empty.db"));
        QFile::remove(m_empty);
        Exec(m_empty, m_create);
    }

    QString Folder(const QString &name) const { return QDir::temp().filePath(m_prefix + name); }

    // A target holding every second one of the source's first rows.
    QString HalfTarget(int rows) const
    {
        const QString file = Folder(QStringLiteral("half_%1.db").arg(rows));
        if (!QFile::exists(file)) {
            Exec(file, m_create + "; ATTACH '" + m_source.toUtf8() + "' AS s; INSERT INTO t SELECT * FROM s.t"
                           + " WHERE id <= " + QByteArray::number(rows) + " AND id % 2 = 0");
        }
        return file;
    }

    Measured Run(const QString &mode, int rows)
    {
        const QString templateFile = mode.isEmpty() ? m_empty : HalfTarget(rows);
        const QString target = Folder(QStringLiteral("target.db"));
        const QByteArray targetName = target.toUtf8();
        Measured m;
        m.tarvel = OnFreshTarget(templateFile, target,
                                 {m_self, "--child", "import", m_source.toUtf8(), targetName, mode.toLatin1(), QByteArray::number(rows)},
                                 false);
        const QByteArray verb = mode == QLatin1String("SKIP") ? "INSERT OR IGNORE" : mode == QLatin1String("OVERWRITE") ? "INSERT OR REPLACE" : "INSERT";
        const QByteArray sql = "ATTACH '" + m_source.toUtf8() + "' AS s; " + verb + " INTO main.t (" + Columns + ") "
            + SourceSelect(rows).replace("FROM t", "FROM s.t") + ";";
        m.client = OnFreshTarget(templateFile, target, {"sqlite3", targetName, sql}, true);
        return m;
    }

    QString Source() const { return m_source; }

private:
    QByteArray m_self;
    QString m_source;
    QByteArray m_create;
    QString m_prefix;
    QString m_empty;
};

bool Report(const char *label, const Measured &m, double factor)
{
    const double ratio = m.tarvel.seconds / m.client.seconds;
    const bool met = ratio <= factor;
    std::printf("%-38s %8.3f s (cpu %7.3f s), peak %6.1f MiB   sqlite3 %7.3f s   %5.2fx (target <= %.0fx: %s)\n", label,
                m.tarvel.seconds, m.tarvel.cpuSeconds, m.tarvel.peakMiB, m.client.seconds, ratio, factor, met ? "met" : "MISSED");
    return met;
}

bool Linear(const char *label, const Measured &small, const Measured &large)
{
    const double ratio = large.tarvel.seconds / small.tarvel.seconds;
    const bool met = ratio <= 13;
    std::printf("%-30s 10x the rows took %5.2fx the time (target <= 13x: %s)\n", label, ratio, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 7 && args.at(1) == QLatin1String("--child") && args.at(2) == QLatin1String("import"))
        return Import(args.at(3), args.at(4), args.at(5), args.at(6).toInt());

    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);
    if (rowCount < 1000) {
        std::fprintf(stderr, "bench_import: --records needs at least 1000\n");
        return 2;
    }
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    Bench plain(self, BenchTable(rowCount), false);
    Bench nulls(self, BenchTableWithNulls(rowCount), true);
    std::printf("bench_import: sources %s and %s, targets on disk in %s\n", qPrintable(plain.Source()),
                qPrintable(nulls.Source()), qPrintable(QDir::tempPath()));
    std::fflush(stdout);

    bool met = true;
    // the program's own memory: an import of no rows
    const Measured none = plain.Run(QString(), 0);
    std::printf("%-30s %8.3f s, peak %6.1f MiB\n", "import of no rows", none.tarvel.seconds, none.tarvel.peakMiB);
    double peak = 0;
    for (Bench *bench : {&plain, &nulls}) {
        const QByteArray variant = bench == &nulls ? ", NULLs" : "";
        auto measure = [&](const QByteArray &label, const QString &mode, int rows) {
            const Measured m = bench->Run(mode, rows);
            met = Report((label + variant).constData(), m, 3) && met;
            peak = qMax(peak, m.tarvel.peakMiB);
            return m;
        };
        const QByteArray large = QByteArray::number(rowCount);
        const QByteArray tenth = QByteArray::number(rowCount / 10);
        const Measured appendSmall = measure("append " + tenth, QString(), rowCount / 10);
        const Measured appendLarge = measure("append " + large, QString(), rowCount);
        const Measured skipSmall = measure("skip " + tenth + ", half there", QStringLiteral("SKIP"), rowCount / 10);
        const Measured skipLarge = measure("skip " + large + ", half there", QStringLiteral("SKIP"), rowCount);
        const Measured overSmall = measure("overwrite " + tenth + ", half there", QStringLiteral("OVERWRITE"), rowCount / 10);
        const Measured overLarge = measure("overwrite " + large + ", half there", QStringLiteral("OVERWRITE"), rowCount);
        met = Linear(("append" + variant).constData(), appendSmall, appendLarge) && met;
        met = Linear(("skip" + variant).constData(), skipSmall, skipLarge) && met;
        met = Linear(("overwrite" + variant).constData(), overSmall, overLarge) && met;
    }
    const double above = peak - none.tarvel.peakMiB;
    const bool memoryMet = above < 64;
    met = memoryMet && met;
    std::printf("peak memory of an import:      %6.1f MiB above an import of no rows (target < 64 MiB: %s)\n", above,
                memoryMet ? "met" : "MISSED");
    return met ? 0 : 1;
}

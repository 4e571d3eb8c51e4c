// Every value of a large Firebird table as text: through the InterBase/Firebird
// kind (the embedded engine), its query dataset and each field's display
// text, beside isql-fb printing the same table to /dev/null. Each measurement
// runs in a child process of its own; the best of three runs counts.
//
//   bench_fbtext [--records N]   a table of N rows (1,000,000 by default) in
//                                bench_fbtext_N.fdb of the temporary folder,
//                                made when missing
//
// Needs the Firebird engine of scripts/test-servers (bench/run starts it): the
// template database from TARVEL_FIREBIRD_TEMPLATE, FIREBIRD and FIREBIRD_LOCK.
//
// The table has integers, texts, a float, a date, a time and a time stamp, so
// that dates and times are a third of its values. Prints both times and their
// ratio by CPU time (both sides run the engine in their own process). Exits
// non-zero when the display texts take more than 2x isql-fb's CPU time.

#include "benchcommon.h"
#include "childrun.h"
#include "data/kinds/ib/connectionib.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <memory>

namespace {

QByteArray Isql(const QString &database, const QByteArray &input)
{
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                                           QStringLiteral("SYSDBA"), database});
    isql.write(input);
    isql.closeWriteChannel();
    if (!isql.waitForFinished(-1) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        qFatal("isql-fb failed on %s:\n%s", qPrintable(database), isql.readAll().constData());
    return isql.readAll();
}

// The database file with table t of rowCount rows, made when missing.
QString TableFile(int rowCount)
{
    const QString fileName = QDir::temp().filePath(QStringLiteral("bench_fbtext_%1.fdb").arg(rowCount));
    if (QFileInfo::exists(fileName))
        return fileName;
    std::printf("making %s ...\n", qPrintable(fileName));
    std::fflush(stdout);
    const QString making = fileName + QStringLiteral(".part");
    QFile::remove(making);
    if (!QFile::copy(qEnvironmentVariable("TARVEL_FIREBIRD_TEMPLATE"), making))
        qFatal("cannot copy the Firebird template database to %s", qPrintable(making));
    QFile::setPermissions(making, QFile::ReadOwner | QFile::WriteOwner);
    Isql(making, QByteArrayLiteral(
        "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40), qty INTEGER, price DOUBLE PRECISION,"
        " born DATE, opens TIME, stamp TIMESTAMP, code VARCHAR(12), note VARCHAR(60));\n"
        "COMMIT;\n"
        "SET TERM ^;\n"
        "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN\n"
        "  WHILE (i <= ") + QByteArray::number(rowCount) + QByteArrayLiteral(") DO BEGIN\n"
        "    INSERT INTO t VALUES (:i, 'Customer ' || MOD(:i * 7919, 100000), MOD(:i * 31, 1000),"
        " MOD(:i * 17, 100000) / 100.0, DATEADD(MOD(:i, 10000) DAY TO DATE '1990-01-01'),"
        " DATEADD(MOD(:i * 13, 40000) SECOND TO TIME '10:00:00'),"
        " DATEADD(MOD(:i * 7, 86400000) SECOND TO TIMESTAMP '2000-01-01 00:00:00'),"
        " 'C' || MOD(:i * 104729, 1000000), 'a note of some length for row ' || :i);\n"
        "    i = i + 1;\n"
        "  END\n"
        "END^\n"
        "SET TERM ;^\n"
        "COMMIT;\n"));
    if (!QFile::rename(making, fileName))
        qFatal("cannot rename %s", qPrintable(making));
    return fileName;
}

// --- the child ---

// Opens the table through the kind's query dataset and takes every field's
// display text of every record. Prints the seconds it took; non-zero when it
// did not read rowCount rows.
int ReadAsText(const QString &database, int rowCount)
{
    QElapsedTimer timer;
    timer.start();
    TConnectionIB connection;
    connection.SetDatabaseName(database);
    connection.SetUserName(QStringLiteral("SYSDBA"));
    connection.SetSavePassword(true);
    connection.Open();
    std::unique_ptr<TDataSet> query(connection.CreateQuery(nullptr, QStringLiteral("SELECT * FROM t"), {}));
    query->SetUniDirectional(true);
    query->Open();
    int rows = 0;
    qint64 characters = 0;
    for (; !query->Eof(); query->Next()) {
        for (TField *field : query->Fields())
            characters += field->DisplayText().size();
        ++rows;
    }
    std::printf("%.6f\n%lld characters\n", timer.nsecsElapsed() / 1e9, characters);
    std::fflush(stdout);
    query.reset();
    connection.Close();
    return rows == rowCount ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--child")) {
        ReadLocalTimeZoneOnce();   // as the program starts
        return ReadAsText(args.at(2), args.at(3).toInt());
    }
    if (qEnvironmentVariableIsEmpty("TARVEL_FIREBIRD_TEMPLATE")) {
        std::printf("bench_fbtext: no Firebird engine (TARVEL_FIREBIRD_TEMPLATE is not set): run it through bench/run\n");
        return 1;
    }
    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);
    const QString database = TableFile(rowCount);
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QByteArray script = QDir::temp().filePath(QStringLiteral("bench_fbtext.sql")).toLocal8Bit();
    {
        QFile file(QString::fromLocal8Bit(script));
        if (!file.open(QIODevice::WriteOnly) || file.write("SELECT * FROM t;\n") < 0 || !file.flush())
            qFatal("cannot write %s", script.constData());
    }

    const TChildRun isql = BestOfThree({"isql-fb", "-q", "-user", "SYSDBA", "-i", script, database.toLocal8Bit()}, true);
    const TChildRun ours = BestOfThree({self, "--child", database.toLocal8Bit(), QByteArray::number(rowCount)}, false);
    QFile::remove(QString::fromLocal8Bit(script));

    const double ratio = ours.cpuSeconds / isql.cpuSeconds;
    const bool met = ratio <= 2;
    std::printf("bench_fbtext: %s, %d rows of 9 columns (a date, a time, a time stamp)\n", qPrintable(database),
                rowCount);
    std::printf("isql-fb to /dev/null:             %6.3f s (cpu %6.3f s), peak %7.1f MiB\n", isql.seconds,
                isql.cpuSeconds, isql.peakMiB);
    std::printf("every value's display text:       %6.3f s (cpu %6.3f s), peak %7.1f MiB  %.2fx (target <= 2x: %s)\n",
                ours.seconds, ours.cpuSeconds, ours.peakMiB, ratio, met ? "met" : "MISSED");
    return met ? 0 : 1;
}

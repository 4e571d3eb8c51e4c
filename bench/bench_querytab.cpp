// A SELECT of every row of a large table run in a query tab of the main
// window (offscreen, 900 x 600), on MariaDB and SQLite, beside each
// database's client printing the same rows (mariadb --batch --quick, sqlite3):
// how soon the grid shows the first rows, how long the rows take to the last,
// whether the window answers meanwhile, and whether Esc stops the fetch. Each
// measurement runs in a child process of its own; the best of three runs counts.
//
//   bench_querytab [--records N]   the tables of N rows (1,000,000 by default)
//                                  of bench_mysqlgrid and bench_sqlitegrid,
//                                  made when missing
//
// Needs the MariaDB server of scripts/test-servers (bench/run starts it).
//
// Per kind: the client's time to its first line and to its end; the query
// tab's statement time (its "Query time", which reads the first rows), the time
// until the grid has painted its first rows, the time until the row count is
// final, the longest time the window did not answer from the run to then (a
// 10 ms timer's longest wait), and the rows read when Esc, pressed in the SQL
// editor 300 ms after the run, stopped the fetch. Exits non-zero when a
// target is missed: the first rows painted within 50 ms of the statement's
// time, the window answering within 200 ms throughout, Esc stopping the fetch
// before the last row, every row read within 2x the client's time.

#include "app/datapath.h"
#include "app/mainform.h"
#include "app/tabs/querytab.h"
#include "benchcommon.h"
#include "benchmariadb.h"
#include "benchtable.h"
#include "childrun.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/widgets/dbgrideh.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Times a widget's paints.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *widget, const QElapsedTimer &clock) : m_clock(clock) { widget->installEventFilter(this); }
    qint64 lastPaint = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            lastPaint = m_clock.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

double Seconds(qint64 nanoseconds)
{
    return nanoseconds / 1e9;
}

// --- the child ---

// Runs SELECT * FROM t in a new query tab of the main window with the saved
// connection "bench" open, then lets the rows come to the end (mode "all") or
// presses Esc in the SQL editor 300 ms after the run (mode "esc"). Prints the
// seconds until the first rows were painted, then "name value" lines.
int RunQuery(const QByteArray &saved, const QString &mode, int rowCount)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    EnsureDataFolder();
    TMainForm form;
    form.resize(900, 600);
    form.show();
    {
        QFile file(GetDataPath() + QStringLiteral("bench.tvlnk"));
        if (!file.open(QIODevice::WriteOnly) || file.write(saved) != saved.size() || !file.flush())
            qFatal("cannot write the saved connection");
    }
    form.OpenConnection(QStringLiteral("bench"));
    auto *tab = new TNewQueryTab(form.RezovuziFile());
    tab->SetDescription(QStringLiteral("Query"));
    form.AddTabSheet(tab);
    tab->Activate();
    tab->SetSQL(QStringLiteral("SELECT * FROM t"));
    tab->QueryFrame()->eSQL->setFocus();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    TDBGridEh *grid = tab->Grid();
    PaintWatch paints(grid->viewport(), clock);
    qint64 lastBeat = 0;
    qint64 longestWait = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestWait = qMax(longestWait, now - lastBeat);
        lastBeat = now;
    });

    const qint64 started = clock.nsecsElapsed();
    lastBeat = started;
    heartbeat.start();
    tab->Execute(false);
    const qint64 returned = clock.nsecsElapsed();
    while (paints.lastPaint < returned || grid->Model()->rowCount() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    const qint64 shown = paints.lastPaint;

    const QLabel *label = tab->QueryFrame()->lblRows;
    const QString counted = QStringLiteral("%1 rows").arg(rowCount);
    qint64 escAt = -1;
    while (label->text() != counted && (escAt < 0 || grid->Fetching())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        if (mode == QLatin1String("esc") && escAt < 0 && clock.nsecsElapsed() - started > 300000000) {
            escAt = clock.nsecsElapsed();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(tab->QueryFrame()->eSQL, &press);
        }
    }
    const qint64 ended = clock.nsecsElapsed();
    heartbeat.stop();

    const int rows = tab->DataSet()->FetchedRecordCount();
    std::printf("%.6f\n", Seconds(shown - started));
    std::printf("statement %.6f\n", tab->QueryFrame()->lblTime->text().section(QLatin1Char(' '), 2, 2).toDouble() / 1000);
    std::printf("end %.6f\n", Seconds(ended - started));
    std::printf("wait %.6f\n", Seconds(longestWait));
    std::printf("rows %d\n", rows);
    std::printf("label %s\n", qPrintable(label->text()));
    std::fflush(stdout);
    const bool complete = mode == QLatin1String("esc") || label->text() == counted;
    return complete ? 0 : 1;
}

// --- the parent ---

// A value the child printed on a line "name value".
double Printed(const TChildRun &run, const char *name)
{
    for (const QByteArray &line : run.printed.split('\n')) {
        if (line.startsWith(QByteArray(name) + ' '))
            return line.mid(qstrlen(name) + 1).toDouble();
    }
    return -1;
}

// The client's time to its first line of output and to its end.
struct ClientRun
{
    double first = 0;
    double end = 0;
};

ClientRun RunClient(const QStringList &args)
{
    ClientRun best;
    for (int i = 0; i < 3; ++i) {
        QProcess client;
        QElapsedTimer timer;
        timer.start();
        client.start(args.first(), args.mid(1));
        if (!client.waitForReadyRead(-1))
            qFatal("%s printed nothing", qPrintable(args.first()));
        const double first = Seconds(timer.nsecsElapsed());
        while (client.waitForReadyRead(-1))
            client.readAll();
        client.waitForFinished(-1);
        const double end = Seconds(timer.nsecsElapsed());
        if (client.exitCode() != 0)
            qFatal("%s failed", qPrintable(args.first()));
        best.first = i == 0 ? first : qMin(best.first, first);
        best.end = i == 0 ? end : qMin(best.end, end);
    }
    return best;
}

bool Measure(const char *kind, const QStringList &client, const QList<QByteArray> &child, const QByteArray &rowCount)
{
    const ClientRun peer = RunClient(client);
    const TChildRun all = BestOfThree(child + QList<QByteArray>{"all", rowCount}, false);
    const TChildRun esc = RunChild(child + QList<QByteArray>{"esc", rowCount}, false);
    const double statement = Printed(all, "statement");
    const double end = Printed(all, "end");
    const double wait = Printed(all, "wait");
    const int rows = int(Printed(all, "rows"));
    const int escRows = int(Printed(esc, "rows"));
    const bool firstMet = all.seconds - statement <= 0.050;
    const bool waitMet = wait <= 0.200;
    const bool escMet = escRows < rows;
    const bool endMet = end <= 2 * peer.end;
    std::printf("%s: client first line %.3f s, end %.3f s\n", kind, peer.first, peer.end);
    std::printf("%s: statement %.3f s, first rows painted %.3f s (target <= statement + 0.050 s: %s)\n", kind,
                statement, all.seconds, firstMet ? "met" : "MISSED");
    std::printf("%s: %d rows counted at %.3f s (target <= %.3f s: %s), peak %.1f MiB, the window's longest wait "
                "%.3f s (target <= 0.200 s: %s)\n",
                kind, rows, end, 2 * peer.end, endMet ? "met" : "MISSED", all.peakMiB, wait,
                waitMet ? "met" : "MISSED");
    std::printf("%s: Esc stopped the fetch at %d rows (target < %d: %s)\n", kind, escRows, rows,
                escMet ? "met" : "MISSED");
    return firstMet && waitMet && escMet && endMet;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const QString kind = QString::fromLocal8Bit(argv[2]);
        const QByteArray saved = kind == QLatin1String("mysql")
            ? SavedBenchConnection(TBenchServer())
            : "object TTarvelRezovuziFile\r\n  ConnectionType = 'TConnectionSQLite'\r\n"
              "  Connection.DatabaseName = '" + BenchTable(QByteArray(argv[4]).toInt()).toUtf8() + "'\r\nend\r\n";
        return RunQuery(saved, QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const TBenchServer server;
    if (!BenchServerGiven(server, "bench_querytab"))
        return 1;
    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);
    MakeMariaDBTable(server, rowCount);
    const QString file = BenchTable(rowCount);
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QByteArray rows = QByteArray::number(rowCount);
    std::printf("bench_querytab: SELECT * FROM t of %d rows in a query tab\n", rowCount);
    bool met = Measure("MariaDB",
                       {QStringLiteral("mariadb"), QStringLiteral("--no-defaults"), QStringLiteral("--batch"),
                        QStringLiteral("--quick"), QStringLiteral("--host=") + server.host,
                        QStringLiteral("--port=%1").arg(server.port), QStringLiteral("--user=") + server.user,
                        QStringLiteral("--password=") + server.password, BenchDatabaseName(),
                        QStringLiteral("--execute=SELECT * FROM t")},
                       {self, "--child", "mysql"}, rows);
    met &= Measure("SQLite", {QStringLiteral("sqlite3"), file, QStringLiteral("SELECT * FROM t")},
                   {self, "--child", "sqlite"}, rows);
    return met ? 0 : 1;
}

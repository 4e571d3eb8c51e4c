// One edited cell posted, one row deleted and one row inserted, in a large
// table shown in a grid: through the table dataset of the MySQL and SQLite
// kinds and the grid model (the first screen read, then the cell of row 50
// edited and posted, row 60 deleted, or a new row inserted before row 70 and
// posted), beside each database's client running the one UPDATE, DELETE or
// INSERT. Each measurement runs in a child process of its own; the best of
// three runs counts. The rows changed are put back after each run.
//
//   bench_post [--records N]   the tables of N rows (1,000,000 by default) of
//                              bench_mysqlgrid and bench_sqlitegrid, made
//                              when missing
//
// Needs the MariaDB server of scripts/test-servers (bench/run starts it).
//
// Prints, per kind and change: the client's time (the whole process), the
// post's or delete's own time in the shown grid, and the peak memory beside
// that of a child that only shows the first screen. Exits non-zero when a
// target is missed: each change within 2x the client's time, its peak memory
// less than 8 MiB above the first screen's.

#include "benchcommon.h"
#include "benchmariadb.h"
#include "benchtable.h"
#include "childrun.h"
#include "data/kinds/mysql/connectionmysql.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int EditedId = 50;
constexpr int DeletedId = 60;
constexpr int InsertedBefore = 70;
constexpr int InsertedId = 2000000000;   // beyond the table's ids

// --- the child ---

// Opens table t in the grid model, reads the first screen, then edits the
// name of row EditedId and posts it through the model (mode "edit"), deletes
// row DeletedId (mode "delete"), inserts row InsertedId before row
// InsertedBefore and posts it (mode "insert"), or stops there (mode
// "first"). Prints the seconds the change took.
int Change(TConnection &connection, const QString &mode)
{
    std::unique_ptr<TDataSet> table(connection.CreateTable(nullptr, QStringLiteral("t")));
    TDataSource source;
    source.SetDataSet(table.get());
    TDataSetModel model(&source);
    table->Open();
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            model.data(model.index(row, column));
    }
    QElapsedTimer timer;
    timer.start();
    bool done = true;
    if (mode == QLatin1String("edit")) {
        done = model.setData(model.index(EditedId - 1, 1), QStringLiteral("edited")) && model.submit();
    } else if (mode == QLatin1String("delete")) {
        done = model.removeRows(DeletedId - 1, 1);
    } else if (mode == QLatin1String("insert")) {
        const int row = InsertedBefore - 1;
        done = model.insertRows(row, 1) && model.setData(model.index(row, 0), QString::number(InsertedId))
            && model.setData(model.index(row, 1), QStringLiteral("inserted")) && model.submit()
            && model.index(row, 1).data().toString() == QLatin1String("inserted");
    }
    std::printf("%.6f\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    return done ? 0 : 1;
}

int ChangeMySQL(const QString &mode)
{
    TConnectionMySQL connection;
    SetUpBenchConnection(connection, TBenchServer());
    connection.Open();
    const int status = Change(connection, mode);
    connection.Close();
    return status;
}

int ChangeSQLite(const QString &fileName, const QString &mode)
{
    TConnectionSQLite connection;
    connection.SetDatabaseName(fileName);
    connection.Open();
    const int status = Change(connection, mode);
    connection.Close();
    return status;
}

// --- the parent ---

// The rows a run changes, as they are before it, put back before each run.
class SavedRows
{
public:
    explicit SavedRows(QSqlDatabase database)
        : m_database(std::move(database))
    {
        QSqlQuery query(m_database);
        if (!query.exec(QStringLiteral("SELECT * FROM t WHERE id IN (%1, %2)").arg(EditedId).arg(DeletedId)))
            qFatal("%s", qPrintable(query.lastError().text()));
        while (query.next()) {
            QVariantList row;
            for (int c = 0; c < query.record().count(); ++c)
                row << query.value(c);
            m_rows << row;
        }
        if (m_rows.size() != 2)
            qFatal("the rows %d and %d of t are missing", EditedId, DeletedId);
    }
    ~SavedRows() { PutBack(); }
    void PutBack() const
    {
        QSqlQuery inserted(m_database);
        if (!inserted.exec(QStringLiteral("DELETE FROM t WHERE id = %1").arg(InsertedId)))
            qFatal("%s", qPrintable(inserted.lastError().text()));
        for (const QVariantList &row : m_rows) {
            QSqlQuery query(m_database);
            query.prepare(QStringLiteral("REPLACE INTO t VALUES (?") + QStringLiteral(", ?").repeated(row.size() - 1)
                          + QLatin1Char(')'));
            for (const QVariant &value : row)
                query.addBindValue(value);
            if (!query.exec())
                qFatal("%s", qPrintable(query.lastError().text()));
        }
    }

private:
    QSqlDatabase m_database;
    QList<QVariantList> m_rows;
};

struct Figures
{
    TChildRun client;
    TChildRun ours;
};

// The client's statement and the child's change, each after the rows were put back.
Figures Measure(const QList<QByteArray> &client, const QByteArray &statement, const QList<QByteArray> &child,
                const QByteArray &mode, const SavedRows &saved)
{
    const std::function<void()> putBack = [&saved] { saved.PutBack(); };
    Figures figures;
    figures.client = BestOfThree(client + QList<QByteArray>{statement}, true, putBack);
    figures.ours = BestOfThree(child + QList<QByteArray>{mode}, false, putBack);
    return figures;
}

bool Report(const char *kind, const char *change, const Figures &figures, const TChildRun &first)
{
    const double allowed = 2 * figures.client.seconds;
    const double grown = figures.ours.peakMiB - first.peakMiB;
    const bool timeMet = figures.ours.seconds <= allowed;
    const bool memoryMet = grown < 8;
    std::printf("%-8s %-16s client %6.3f s   ours %6.3f s (target <= %.3f s: %s), peak %6.1f MiB, %5.1f MiB above "
                "the first screen (target < 8 MiB: %s)\n",
                kind, change, figures.client.seconds, figures.ours.seconds, allowed, timeMet ? "met" : "MISSED",
                figures.ours.peakMiB, grown, memoryMet ? "met" : "MISSED");
    return timeMet && memoryMet;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--child") && args.at(2) == QLatin1String("mysql"))
        return ChangeMySQL(args.at(3));
    if (args.size() == 5 && args.at(1) == QLatin1String("--child") && args.at(2) == QLatin1String("sqlite"))
        return ChangeSQLite(args.at(3), args.at(4));
    const TBenchServer server;
    if (!BenchServerGiven(server, "bench_post"))
        return 1;
    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);
    if (rowCount < ScreenRows) {
        std::fprintf(stderr, "bench_post: --records needs at least %d\n", ScreenRows);
        return 2;
    }
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    bool met = true;
    std::printf("bench_post: tables of %d rows; row %d edited and posted, row %d deleted, a row inserted before row "
                "%d and posted\n",
                rowCount, EditedId, DeletedId, InsertedBefore);

    MakeMariaDBTable(server, rowCount);
    {
        const SavedRows saved(OpenBenchDatabase(server, QStringLiteral("saved")));
        const QList<QByteArray> client{"mariadb", "--no-defaults", "--host=" + server.host.toLocal8Bit(),
                                       "--port=" + QByteArray::number(server.port),
                                       "--user=" + server.user.toLocal8Bit(),
                                       "--password=" + server.password.toLocal8Bit(),
                                       BenchDatabaseName().toLocal8Bit()};
        const QList<QByteArray> child{self, "--child", "mysql"};
        const TChildRun first = BestOfThree(child + QList<QByteArray>{"first"}, false);
        met &= Report("MariaDB", "post one cell",
                      Measure(client, "--execute=UPDATE t SET name = 'edited' WHERE id = 50", child, "edit", saved),
                      first);
        met &= Report("MariaDB", "delete one row",
                      Measure(client, "--execute=DELETE FROM t WHERE id = 60", child, "delete", saved), first);
        met &= Report("MariaDB", "insert one row",
                      Measure(client, "--execute=INSERT INTO t (id, name) VALUES (2000000000, 'inserted')", child,
                              "insert", saved),
                      first);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("saved"));

    const QString file = BenchTable(rowCount);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saved"));
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        const SavedRows saved(db);
        const QList<QByteArray> client{"sqlite3", file.toLocal8Bit()};
        const QList<QByteArray> child{self, "--child", "sqlite", file.toLocal8Bit()};
        const TChildRun first = BestOfThree(child + QList<QByteArray>{"first"}, false);
        met &= Report("SQLite", "post one cell",
                      Measure(client, "UPDATE t SET name = 'edited' WHERE id = 50", child, "edit", saved), first);
        met &= Report("SQLite", "delete one row", Measure(client, "DELETE FROM t WHERE id = 60", child, "delete", saved),
                      first);
        met &= Report("SQLite", "insert one row",
                      Measure(client, "INSERT INTO t (id, name) VALUES (2000000000, 'inserted')", child, "insert",
                              saved),
                      first);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("saved"));
    return met ? 0 : 1;
}

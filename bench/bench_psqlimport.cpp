// An IMPORT into a Btrieve file through the Pervasive kind: the rows of a
// SQLite table (read through the SQLite kind) appended to the file of
// bench_recordmanager's layout, beside the record manager's own insert of
// the same records. A figure to watch, with no target of its own: the
// table side is the Btrieve table's, whose targets bench_btrvtable checks.

#include "benchcommon.h"
#include "recordfile.h"

#include "data/kinds/psql/connectionpsql.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/dataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace RecordFile;

namespace {

// The source table r (id, name, rest) with the records' values.
void makeSource(const QString &path, int records)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
    db.setDatabaseName(path);
    if (!db.open())
        fail("source", 1);
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE r (id INTEGER, name TEXT, rest TEXT)"));
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO r VALUES (?, ?, ?)"));
    for (int i = 0; i < records; ++i) {
        const QByteArray record = recordOf(i, records);
        q.bindValue(0, i);
        q.bindValue(1, QString::fromLatin1(nameOf(i, records)));
        q.bindValue(2, QString::fromLatin1(record.mid(NameOffset + NameLength).trimmed()));
        q.exec();
    }
    db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("source"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int records = IntOption(app.arguments(), QStringLiteral("--records"), 100000);
    const QString driver = SQLiteOdbcDriver();
    if (driver.isEmpty()) {
        std::printf("bench_psqlimport: the SQLite ODBC driver (libsqliteodbc) is missing\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.db"));
    makeSource(source, records);
    const QString folder = dir.filePath(QStringLiteral("ddf"));
    QDir().mkpath(folder);

    // the reference: the record manager's own inserts of the same records
    RecordManagerRun reference(QDir(folder).filePath(QStringLiteral("reference.btr")));
    const qint64 own = timed([&] { reference.insert(records); });

    // the target: an empty file of the same layout
    RecordManagerRun(QDir(folder).filePath(QStringLiteral("target.btr"))).insert(0);
    TConnectionSQLite sqlite;
    sqlite.SetDatabaseName(source);
    sqlite.Open();
    TConnectionPSQL psql;
    psql.SetUseConnectionString(true);
    psql.SetPlainDatabaseName(QStringLiteral("DRIVER=%1;Database=%2").arg(driver, source));
    psql.SetDDFPath(folder);
    psql.Open();
    int written = 0;
    const qint64 imported = timed([&] {
        std::unique_ptr<TDataSet> rows(sqlite.CreateQuery(nullptr, QStringLiteral("SELECT id, name, rest FROM r"), {}));
        rows->Open();
        // a file without a dictionary: its fields are named by their offsets
        written = psql.ImportData(*rows, QStringLiteral("target.btr"), QStringLiteral("Field0, Field4, Field24"),
                                  QString(), QString());
    });
    if (written != records)
        fail("import: rows written", written);

    const double ratio = own > 0 ? double(imported) / double(own) : 0;
    std::printf("bench_psqlimport: %d rows of 100 bytes appended to a Btrieve file\n", records);
    std::printf("    record manager, Insert calls      %8lld ms  (%.0f rows/s)\n", own, records * 1000.0 / qMax<qint64>(own, 1));
    std::printf("    IMPORT through the Pervasive kind %8lld ms  (%.0f rows/s)  %.2fx\n", imported,
                records * 1000.0 / qMax<qint64>(imported, 1), ratio);
    return 0;
}

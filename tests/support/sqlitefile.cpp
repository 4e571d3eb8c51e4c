/*
 * Creates a SQLite database in a temporary folder and opens two Qt SQL connections to the same
 * file: m_db for the datasets under test and m_check for the test's own statements. Keeping them
 * apart means the test's reads and writes never go through the connection the datasets use. The
 * constructor runs the given statements in one transaction, and the destructor closes both
 * connections and removes their names. SQLiteClient asks the sqlite3 command-line tool, a reader
 * outside Qt.
 */
#include "sqlitefile.h"

#include "platform/dataset/sqldataset.h"
#include "platform/dataset/sqlitedialect.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>

SQLiteFile::SQLiteFile(const QStringList &statements)
{
    const QString path = m_dir.filePath(QStringLiteral("test.db"));
    // A fresh UUID in each connection name lets several files exist at once without clashing among
    // Qt's named connections.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("datasets-") + name);
    m_db.setDatabaseName(path);
    m_db.open();
    m_check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check-") + name);
    m_check.setDatabaseName(path);
    m_check.open();
    // The statements are written as one transaction; a failing statement fails the test, but the
    // ones after it still run.
    Exec(QStringLiteral("BEGIN"));
    for (const QString &statement : statements)
        Exec(statement);
    Exec(QStringLiteral("COMMIT"));
}

SQLiteFile::~SQLiteFile()
{
    const QString names[] = {m_db.connectionName(), m_check.connectionName()};
    m_db.close();
    m_check.close();
    // Both handles are reset before removeDatabase, which warns when a connection is still in use.
    m_db = QSqlDatabase();
    m_check = QSqlDatabase();
    for (const QString &name : names)
        QSqlDatabase::removeDatabase(name);
}

void SQLiteFile::Bind(TSqlDataSet &dataSet, std::shared_ptr<const TSqlDialect> dialect) const
{
    dataSet.SetDatabase(m_db);
    // With no dialect given, the SQLite one is used.
    dataSet.SetDialect(dialect ? std::move(dialect) : std::make_shared<TSQLiteDialect>());
}

void SQLiteFile::Exec(const QString &sql)
{
    QSqlQuery q(m_check);
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
}

QStringList SQLiteFile::Rows(const QString &sql)
{
    QStringList rows;
    QSqlQuery q(m_check);
    // A failed query gives its error text as the only row, so a compare shows why it failed.
    if (!q.exec(sql))
        return {q.lastError().text()};
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

QString SQLiteClient(const QString &database, const QString &sql)
{
    QProcess client;
    client.start(QStringLiteral("sqlite3"), {database, sql});
    // A timeout or a non-zero exit gives the error text after a marker; otherwise the output comes
    // back without its final newline.
    if (!client.waitForFinished(30000) || client.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(client.readAllStandardError());
    return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
}

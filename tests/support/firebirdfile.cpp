/*
 * Makes a private Firebird database by copying a template file into a temporary folder, opens it
 * through a uniquely named Qt IBase connection and runs the set-up statements on it. Exec and Rows
 * use that connection, while Isql runs the isql-fb tool as a separate process on the same file.
 * Any failure aborts the whole test program through qFatal.
 */
#include "firebirdfile.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

// m_path can be built from m_dir here because m_dir is declared first in the class, and a fresh
// UUID keeps connection names of separate instances apart.
FirebirdFile::FirebirdFile(const QStringList &statements)
    : m_path(m_dir.filePath(QStringLiteral("test.fdb")))
    , m_connectionName(QStringLiteral("firebird-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (!QFile::copy(qEnvironmentVariable("TARVEL_FIREBIRD_TEMPLATE"), m_path))
        qFatal("cannot copy the Firebird template database to %s", qPrintable(m_path));
    // Owner read and write permission makes the copy writable even when the template file is
    // read-only.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    db.setDatabaseName(m_path);
    db.setUserName(QStringLiteral("SYSDBA"));
    if (!db.open())
        qFatal("cannot open %s: %s", qPrintable(m_path), qPrintable(db.lastError().text()));
    for (const QString &statement : statements)
        Exec(statement);
}

FirebirdFile::~FirebirdFile()
{
    // Passing false keeps database() from opening the connection again just to close it.
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QByteArray FirebirdFile::Isql(const QByteArray &input, const QStringList &arguments) const
{
    QProcess isql;
    // Merged channels put error text into the same stream, so it appears both in the failure
    // message and in the returned bytes.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"),
               QStringList{QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                           QStringLiteral("-user"), QStringLiteral("SYSDBA")}
                   + arguments + QStringList{m_path});
    isql.write(input);
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        qFatal("isql-fb failed on %s:\n%s\n%s", qPrintable(m_path), input.constData(), isql.readAll().constData());
    return isql.readAll();
}

void FirebirdFile::Exec(const QString &sql) const
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

QStringList FirebirdFile::Rows(const QString &select) const
{
    QStringList rows;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(select))
        qFatal("%s: %s", qPrintable(select), qPrintable(query.lastError().text()));
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString().trimmed());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

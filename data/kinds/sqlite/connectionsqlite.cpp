#include "data/kinds/sqlite/connectionsqlite.h"

#include "data/kinds/sqlite/connectionsqliteframe.h"
#include "platform/dataset/sqlcursor.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

const PropertyList &TConnectionSQLite::properties()
{
    using T = TConnectionSQLite;
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("DatabaseName", &T::DatabaseName, &T::SetDatabaseName)
        .string("Encoding", &T::Encoding, &T::SetEncoding);
    return list;
}

TConnectionSQLite::TConnectionSQLite(QObject *parent)
    : TSqlConnection(QStringLiteral("QSQLITE"), parent)
{
}

void TConnectionSQLite::Assign(const TPersistent &source)
{
    const auto *other = qobject_cast<const TConnectionSQLite *>(&source);
    if (!other)
        AssignError(source);
    m_databaseName = other->m_databaseName;
    m_encoding = other->m_encoding;
    AssignBase(*other);
}

void TConnectionSQLite::ReadFromFrame(TConnectionParamsFrame *frame)
{
    auto *own = static_cast<TConnectionSQLiteFrame *>(frame);
    m_databaseName = own->eDatabaseName->text();
    m_encoding = own->eEncoding->text();
}

void TConnectionSQLite::WriteToFrame(TConnectionParamsFrame *frame)
{
    auto *own = static_cast<TConnectionSQLiteFrame *>(frame);
    own->eDatabaseName->setText(m_databaseName);
    own->eEncoding->setText(m_encoding);
}

TConnectionParamsFrame *TConnectionSQLite::CreateFrame()
{
    return new TConnectionSQLiteFrame(this);
}

void TConnectionSQLite::Open()
{
    const QString file = TranslateParam(m_databaseName);
    if (file.isEmpty())
        throw EDatabaseError(QStringLiteral("No database file name given"));
    if (!QFileInfo(file).isFile())
        throw EDatabaseError(QStringLiteral("unable to open database file %1: it does not exist").arg(file));
    QSqlDatabase db = Database();
    db.setDatabaseName(file);
    Connect();
    // SQLite reads a file only at the first statement: read its schema now,
    // so that a file that is no database fails here and not later
    QSqlError error;
    {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            error = probe.lastError();
    }
    if (error.isValid()) {
        Close();
        RaiseSqlError(error);
    }
}

void TConnectionSQLite::GetTableNames(QStringList &list)
{
    list = ColumnValues(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                       "UNION ALL SELECT name FROM sqlite_temp_master WHERE type = 'table' "
                                       "ORDER BY name COLLATE NOCASE"));
}

void TConnectionSQLite::GetFieldNames(const QString &tableName, QStringList &list)
{
    EnsureConnected();
    QSqlQuery query(Database());
    if (!query.exec(QStringLiteral("PRAGMA table_info(") + QuoteName(tableName) + QLatin1Char(')')))
        RaiseSqlError(query.lastError());
    list.clear();
    while (query.next())
        list << query.value(1).toString();
}

void TConnectionSQLite::GetInfo(QStringList &lines)
{
    lines << QStringLiteral("Database name: ") + m_databaseName;
}

QString TConnectionSQLite::GetSelectSQL(const QString &tableName) const
{
    return QStringLiteral("SELECT * FROM ") + QuoteName(tableName) + QStringLiteral(" LIMIT 100");
}

bool TConnectionSQLite::IsReservedWord(const QString &word) const
{
    const QByteArray utf8 = word.toUtf8();
    return sqlite3_keyword_check(utf8.constData(), utf8.size()) != 0;
}

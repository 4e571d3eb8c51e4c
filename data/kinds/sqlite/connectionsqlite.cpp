/*
 * Connects to one existing SQLite file through Qt's QSQLITE driver. Open resolves the file name
 * through TranslateParam and refuses an empty or missing file. It then sets the dialect's text
 * encoding from the Encoding property, connects, and runs a probe query so that a bad file fails
 * at once. DatabaseName and Encoding are the published properties that the parameters frame binds
 * to.
 */
#include "data/kinds/sqlite/connectionsqlite.h"

#include "data/kinds/sqlite/connectionsqliteframe.h"
#include "platform/dataset/sqlcursor.h"
#include "platform/dataset/sqlitedialect.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

const PropertyList &TConnectionSQLite::properties()
{
    using T = TConnectionSQLite;
    // Built once and shared by every instance; it extends the base connection's list with the two
    // file settings.
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("DatabaseName", &T::DatabaseName, &T::SetDatabaseName)
        .string("Encoding", &T::Encoding, &T::SetEncoding);
    return list;
}

TConnectionSQLite::TConnectionSQLite(QObject *parent)
    : TSqlConnection(QStringLiteral("QSQLITE"), std::make_shared<TSQLiteDialect>(), parent)
{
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
    // Example: "" and "utf8" give Utf8, while "ANSI" gives EightBit.
    const bool utf8 = m_encoding.isEmpty() || m_encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
    // The dialect is replaced on each open, so a changed Encoding takes effect at the next Open.
    SetDialect(std::make_shared<TSQLiteDialect>(utf8 ? TSQLiteDialect::TTextEncoding::Utf8
                                                     : TSQLiteDialect::TTextEncoding::EightBit));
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
        // Closed before the error is raised, so a failed open leaves no connection behind.
        Close();
        RaiseSqlError(error);
    }
}

void TConnectionSQLite::GetInfo(QStringList &lines)
{
    lines << QStringLiteral("Database name: ") + m_databaseName;
}

QString TConnectionSQLite::GetSelectSQL(const QString &tableName) const
{
    // The preview reads at most 100 rows, with the table name quoted by the dialect.
    return QStringLiteral("SELECT * FROM ") + QuoteTableName(tableName) + QStringLiteral(" LIMIT 100");
}

/*
 * Implements the InterBase/Firebird kind on the QIBASE driver with the Firebird dialect, on top of
 * TSqlLoginConnection. Open checks the database name before logging on, and Commit and Rollback
 * fetch the rest of partly read results first. ImportData resolves the letter case of the target
 * table's name. GetTableDDL builds a CREATE TABLE text from the system tables.
 */
#include "data/kinds/ib/connectionib.h"

#include "data/kinds/ib/connectionibframe.h"
#include "data/kinds/ib/ibtableddl.h"
#include "platform/dataset/firebirddialect.h"
#include "platform/dataset/sqldataset.h"

const PropertyList &TConnectionIB::properties()
{
    using T = TConnectionIB;
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("DatabaseName", &T::DatabaseName, &T::SetDatabaseName)
        .string("UserName", &T::UserName, &T::SetUserName)
        .string("Password", &T::Password, &T::SetPassword)
        .storedWhen(&T::SavePassword)
        .boolean("SavePassword", &T::SavePassword, &T::SetSavePassword);
    return list;
}

TConnectionIB::TConnectionIB(QObject *parent)
    : TSqlLoginConnection(QStringLiteral("QIBASE"), std::make_shared<TFirebirdDialect>(), parent)
{
}

TConnectionParamsFrame *TConnectionIB::CreateFrame()
{
    return new TConnectionIBFrame(this);
}

void TConnectionIB::Open()
{
    // A blank or all-space name fails here, before any login prompt appears.
    if (m_databaseName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No database name given"));
    LogOn(m_databaseName);
}

void TConnectionIB::GetInfo(QStringList &lines)
{
    lines << QStringLiteral("Database name: ") + m_databaseName << QStringLiteral("User name: ") + UserName()
          << QStringLiteral("Password: ") + Password();
}

void TConnectionIB::Commit()
{
    TSqlDataSet::FinishPendingRows(Database());
    TSqlLoginConnection::Commit();
}

void TConnectionIB::Rollback()
{
    TSqlDataSet::FinishPendingRows(Database());
    TSqlLoginConnection::Rollback();
}

int TConnectionIB::ImportData(TDataSet &source, const QString &tableName, const QString &fields,
                              const QString &keyFields, const QString &mode)
{
    EnsureConnected();
    QString table = tableName;
    const QStringList names = Dialect().TableNames(Database());
    // An exact match is used as given. Otherwise "orders" finds "ORDERS" only when that is the
    // sole case-insensitive match; no match or several matches pass the name on unchanged.
    if (!names.contains(tableName)) {
        QStringList matches;
        for (const QString &name : names)
            if (name.compare(tableName, Qt::CaseInsensitive) == 0)
                matches << name;
        if (matches.size() == 1)
            table = matches.constFirst();
    }
    return TSqlLoginConnection::ImportData(source, table, fields, keyFields, mode);
}

QString TConnectionIB::GetSelectSQL(const QString &tableName) const
{
    // FIRST 100 limits the preview to a hundred rows.
    return QStringLiteral("SELECT FIRST 100 * FROM ") + QuoteTableName(tableName);
}

QString TConnectionIB::GetTableDDL(const QString &tableName)
{
    EnsureConnected();
    // Called as before any other statement, because FirebirdTableDDL runs several queries on this
    // connection.
    BeforeStatement();
    return FirebirdTableDDL(Database(), Dialect(), tableName);
}

#include "data/kinds/ib/connectionib.h"

#include "data/connection/loginprompt.h"
#include "data/kinds/ib/connectionibframe.h"
#include "data/kinds/ib/ibtableddl.h"
#include "foundation/scrambler/tokens.h"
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
    : TSqlConnection(QStringLiteral("QIBASE"), std::make_shared<TFirebirdDialect>(), parent)
{
}

QString TConnectionIB::Password() const
{
    return m_password.isEmpty() ? QString() : EncodeToken(m_password);
}

void TConnectionIB::SetPassword(const QString &stored)
{
    m_password = DecodeToken(stored);
}

TConnectionParamsFrame *TConnectionIB::CreateFrame()
{
    return new TConnectionIBFrame(this);
}

void TConnectionIB::Open()
{
    if (m_databaseName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No database name given"));
    if (!m_savePassword)
        PromptLoginOrAbort(m_userName, m_password);
    QSqlDatabase db = Database();
    db.setDatabaseName(m_databaseName);
    db.setUserName(m_userName);
    db.setPassword(m_password);
    Connect();
}

void TConnectionIB::GetInfo(QStringList &lines)
{
    lines << QStringLiteral("Database name: ") + m_databaseName << QStringLiteral("User name: ") + m_userName
          << QStringLiteral("Password: ") + Password();
}

void TConnectionIB::Commit()
{
    TSqlDataSet::FinishPendingRows(Database());
    TSqlConnection::Commit();
}

void TConnectionIB::Rollback()
{
    TSqlDataSet::FinishPendingRows(Database());
    TSqlConnection::Rollback();
}

int TConnectionIB::ImportData(TDataSet &source, const QString &tableName, const QString &fields,
                              const QString &keyFields, const QString &mode)
{
    EnsureConnected();
    QString table = tableName;
    const QStringList names = Dialect().TableNames(Database());
    if (!names.contains(tableName)) {
        QStringList matches;
        for (const QString &name : names)
            if (name.compare(tableName, Qt::CaseInsensitive) == 0)
                matches << name;
        if (matches.size() == 1)
            table = matches.constFirst();
    }
    return TSqlConnection::ImportData(source, table, fields, keyFields, mode);
}

QString TConnectionIB::GetSelectSQL(const QString &tableName) const
{
    return QStringLiteral("SELECT FIRST 100 * FROM ") + Dialect().QuoteTableName(tableName);
}

QString TConnectionIB::GetTableDDL(const QString &tableName)
{
    EnsureConnected();
    BeforeStatement();
    return FirebirdTableDDL(Database(), Dialect(), tableName);
}

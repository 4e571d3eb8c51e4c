/*
 * Implements the Oracle connection kind over the OCI driver through TSqlLoginConnection. It
 * publishes Server and the login settings and opens through LogOn with the server name.
 * StoredPassword decides whether a saved Password value is encoded text or a clear password from
 * an older file, and PasswordFromStored routes the base class's reading of the stored value
 * through it. SQL for previews uses ROWNUM, and table DDL is not produced.
 */
#include "data/kinds/oracle/connectionoracle.h"

#include "data/kinds/oracle/connectionoracleframe.h"
#include "foundation/scrambler/tokens.h"
#include "platform/core/exceptions.h"
#include "platform/dataset/oracledialect.h"
#include "platform/oci/ocidriver.h"

#include <QRegularExpression>

const PropertyList &TConnectionOracle::properties()
{
    using T = TConnectionOracle;
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("Server", &T::Server, &T::SetServer)
        .string("UserName", &T::UserName, &T::SetUserName)
        .string("Password", &T::Password, &T::SetPassword)
        .storedWhen(&T::SavePassword)
        .boolean("SavePassword", &T::SavePassword, &T::SetSavePassword);
    return list;
}

TConnectionOracle::TConnectionOracle(QObject *parent)
    : TSqlLoginConnection(new TOciDriver, std::make_shared<TOracleDialect>(), parent)
{
}

QString StoredPassword(const QString &stored)
{
    // Accepts only whole groups of four Base64 characters with correct padding. A clear password
    // such as "tiger", five characters long, fails here and is returned as it stands.
    static const QRegularExpression base64(QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    if (stored.isEmpty() || !base64.match(stored).hasMatch())
        return stored;
    const QString decoded = DecodeToken(stored);
    // Decoded text holding control or unassigned characters is taken as random bytes, so the value
    // is treated as a clear password.
    for (const QChar c : decoded) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_NotAssigned)
            return stored;
    }
    // Only a value that encodes back to exactly itself counts as encoded, which rules out clear
    // passwords that happen to look like Base64.
    return EncodeToken(decoded) == stored ? decoded : stored;
}

QString TConnectionOracle::PasswordFromStored(const QString &stored) const
{
    return StoredPassword(stored);
}

TConnectionParamsFrame *TConnectionOracle::CreateFrame()
{
    return new TConnectionOracleFrame(this);
}

void TConnectionOracle::Open()
{
    LogOn(m_server);
}

void TConnectionOracle::GetInfo(QStringList &lines)
{
    lines << QStringLiteral("Server: ") + m_server << QStringLiteral("UserName: ") + UserName()
          << QStringLiteral("Password: ") + Password();
}

int TConnectionOracle::ImportData(TDataSet &source, const QString &tableName, const QString &fields,
                                  const QString &keyFields, const QString &mode)
{
    // Calls TConnection's version directly, skipping any TSqlLoginConnection override.
    return TConnection::ImportData(source, tableName, fields, keyFields, mode);
}

QString TConnectionOracle::GetSelectSQL(const QString &tableName) const
{
    return QStringLiteral("SELECT * FROM ") + QuoteTableName(tableName) + QStringLiteral(" WHERE ROWNUM <= 100");
}

QString TConnectionOracle::GetTableDDL(const QString &)
{
    // Fixed text, without querying the server; psqlddl uses the same text when no columns are
    // found.
    return QStringLiteral("Unable to retrieve struct");
}

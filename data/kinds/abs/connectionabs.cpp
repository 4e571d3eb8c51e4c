/*
 * Implements the single-file database connection kind: its published properties, its parameter
 * frame and its Open. Open resolves the file name, gets the password, requires an existing file,
 * connects, and checks access, closing again when the check fails.
 */
#include "data/kinds/abs/connectionabs.h"

#include "data/connection/loginprompt.h"
#include "data/kinds/abs/connectionabsframe.h"
#include "foundation/scrambler/tokens.h"
#include "platform/absolute/absolutedatabase.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QFileInfo>

const PropertyList &TConnectionABS::properties()
{
    using T = TConnectionABS;
    // Appended to TConnection's properties; Password is stored only while SavePassword holds.
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("DatabaseName", &T::DatabaseName, &T::SetDatabaseName)
        .string("Password", &T::Password, &T::SetPassword)
        .storedWhen(&T::SavePassword)
        .boolean("SavePassword", &T::SavePassword, &T::SetSavePassword);
    return list;
}

TConnectionABS::TConnectionABS(QObject *parent)
    : TSqlConnection(QStringLiteral("QSQLITE"), std::make_shared<TAbsoluteDialect>(), parent)
{
}

QString TConnectionABS::Password() const
{
    return EncodeToken(m_password);
}

void TConnectionABS::SetPassword(const QString &value)
{
    m_password = DecodeToken(value);
}

TConnectionParamsFrame *TConnectionABS::CreateFrame()
{
    return new TConnectionABSFrame(this);
}

void TConnectionABS::Open()
{
    // The name passes TranslateParam first; an empty result fails before any prompt.
    const QString file = TranslateParam(m_databaseName);
    if (file.isEmpty())
        throw EDatabaseError(QStringLiteral("No database file name given"));
    if (!m_savePassword) {
        QString user;
        QString password;
        // The prompt's user name is not used; a cancelled prompt throws EAbort.
        if (!LoginPrompt(user, password, false, true))
            throw EAbort();
        // The entered password stays in m_password for later opens too.
        m_password = password;
    }
    // the engine's own name would not see the file go; a missing one is no new database
    if (!QFileInfo(file).isFile())
        throw EDatabaseError(QStringLiteral("Database file %1 does not exist.").arg(file));
    // The session name is made once and reused when the connection opens again.
    if (m_sessionName.isEmpty())
        m_sessionName = AbsoluteDatabase::NewDatabaseName();
    QSqlDatabase db = Database();
    db.setDatabaseName(file);
    Connect();
    // A failed access check closes the connection before rethrowing, so a wrong password leaves
    // nothing open.
    try {
        AbsoluteDatabase::CheckAccess(db, TranslateParam(m_password));
    } catch (const Exception &) {
        Close();
        throw;
    }
}

void TConnectionABS::GetFieldNames(const QString &tableName, QStringList &list)
{
    try {
        std::unique_ptr<TDataSet> query(
            CreateQuery(nullptr, QStringLiteral("SELECT * FROM ") + QuoteName(tableName) + QStringLiteral(" WHERE 1 = -1"), {}));
        query->Open();
        for (const TField *field : query->Fields())
            list << field->FieldName();
    } catch (const Exception &) {
        // completion then offers no field names for the table
    }
}

void TConnectionABS::GetInfo(QStringList &lines)
{
    // The password line shows the encoded form, not the plain one.
    lines << QStringLiteral("Database name: ") + m_databaseName << QStringLiteral("Password: ") + Password();
}

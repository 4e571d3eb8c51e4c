#pragma once

#include "data/connection/sqlconnection.h"

// One database file of the single-file embedded engine (our stand-in,
// platform/absolute), with its optional password. The password is kept plain
// in memory; the published Password reads as EncodeToken of it and is saved
// only with SavePassword. Without a saved password, Open asks for it (the
// password alone) and a cancelled prompt ends the operation silently. The
// password is checked before anything of the file is read.
class TConnectionABS : public TSqlConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionABS(QObject *parent = nullptr);

    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name) { m_databaseName = name; }
    // The published form: EncodeToken of the password.
    QString Password() const;
    void SetPassword(const QString &value);
    const QString &PlainPassword() const { return m_password; }
    void SetPlainPassword(const QString &password) { m_password = password; }
    bool SavePassword() const { return m_savePassword; }
    void SetSavePassword(bool save) { m_savePassword = save; }
    // The name by which the open database is known in the process; empty
    // until the first Open.
    const QString &SessionDatabaseName() const { return m_sessionName; }

    TConnectionParamsFrame *CreateFrame() override;

    void Open() override;
    // The field names of an empty result of the table; none when that fails.
    void GetFieldNames(const QString &tableName, QStringList &list) override;
    void GetInfo(QStringList &lines) override;

    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return true; }

    QString GetDescription() const override { return m_databaseName; }
    QString GetTypeName() const override { return QStringLiteral("AbsoluteDatabase"); }

private:
    QString m_databaseName;
    QString m_password;
    bool m_savePassword = false;
    QString m_sessionName;
};

#pragma once

#include "data/connection/sqlconnection.h"

// An Oracle schema, reached through the Oracle client library (platform/oci),
// which is loaded when the connection opens: without it, Open says so.
//
// Outside a transaction begun with StartTransaction every statement commits
// as it runs, as with the other kinds.
class TConnectionOracle : public TSqlConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionOracle(QObject *parent = nullptr);

    // The Oracle service: a TNS name or host:port/service.
    const QString &Server() const { return m_server; }
    void SetServer(const QString &server) { m_server = server; }
    const QString &UserName() const { return m_userName; }
    void SetUserName(const QString &name) { m_userName = name; }
    // The property holds EncodeToken of the password, which is kept plain.
    // Older files hold it in clear: a stored value that is no encoded text
    // (StoredPassword) is taken as the password itself.
    QString Password() const;
    void SetPassword(const QString &stored);
    const QString &PlainPassword() const { return m_password; }
    void SetPlainPassword(const QString &password) { m_password = password; }
    // Off: Open asks for user name and password, and the file holds no password.
    bool SavePassword() const { return m_savePassword; }
    void SetSavePassword(bool save) { m_savePassword = save; }

    TConnectionParamsFrame *CreateFrame() override;

    // Without a saved password, the login prompt first: the user name typed
    // there becomes the connection's; Cancel ends the operation silently.
    void Open() override;
    void GetInfo(QStringList &lines) override;
    // Not offered for this kind: "Importing not supported."
    int ImportData(TDataSet &source, const QString &tableName, const QString &fields, const QString &keyFields,
                   const QString &mode) override;

    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return true; }
    bool CanScriptCreate() const override { return true; }

    QString GetSelectSQL(const QString &tableName) const override;
    QString GetTableDDL(const QString &tableName) override;
    QString GetDescription() const override { return m_server; }
    QString GetTypeName() const override { return QStringLiteral("Oracle"); }

private:
    QString m_server;
    QString m_userName;
    QString m_password;
    bool m_savePassword = false;
};

// The password a stored Password value holds: the decoded text of an
// EncodeToken form, else the value itself (the clear form of older files).
// A value is taken as encoded when it is canonical Base64 whose decoded text
// encodes to it again and holds no control characters.
QString StoredPassword(const QString &stored);

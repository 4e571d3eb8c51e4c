#pragma once

#include "data/connection/sqlloginconnection.h"

// An Oracle schema, reached through the Oracle client library (platform/oci),
// which is loaded when the connection opens: without it, Open says so.
//
// Outside a transaction begun with StartTransaction every statement commits
// as it runs, as with the other kinds.
class TConnectionOracle : public TSqlLoginConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionOracle(QObject *parent = nullptr);

    // The Oracle service: a TNS name or host:port/service.
    const QString &Server() const { return m_server; }
    void SetServer(const QString &server) { m_server = server; }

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

protected:
    // Older files hold the password in clear: a stored value that is no
    // encoded text (StoredPassword) is taken as the password itself.
    QString PasswordFromStored(const QString &stored) const override;

private:
    QString m_server;
};

// The password a stored Password value holds: the decoded text of an
// EncodeToken form, else the value itself (the clear form of older files).
// A value is taken as encoded when it is canonical Base64 whose decoded text
// encodes to it again and holds no control characters.
QString StoredPassword(const QString &stored);

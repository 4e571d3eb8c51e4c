#pragma once

#include "data/connection/odbcconnection.h"

// Any data source an ODBC driver reaches, described by one ODBC connection
// string. The string is kept plain in memory; with "Encode data" (Coded) set,
// the published ConnectionString reads as EncodeToken of it and a value
// written to it is decoded first, so the saved file holds the coded text.
// The one kind that reports the rows a statement affected.
class TConnectionADO : public TOdbcConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionADO(QObject *parent = nullptr);

    // The published form: coded while Coded is set.
    QString ConnectionString() const { return CodedText(m_connectionString); }
    void SetConnectionString(const QString &value) { m_connectionString = PlainText(value); }
    // The string itself.
    const QString &PlainConnectionString() const { return m_connectionString; }
    void SetPlainConnectionString(const QString &text) { m_connectionString = text; }

    // A string may hold a password: new ones are coded unless the user says otherwise.
    bool EncodeByDefault() const override { return true; }

    // The frame shows the plain string whatever Coded says.
    void ReadFromFrame(TConnectionParamsFrame *frame) override;
    void WriteToFrame(TConnectionParamsFrame *frame) override;
    TConnectionParamsFrame *CreateFrame() override;

    void Open() override;
    void GetInfo(QStringList &lines) override;
    // The rows the driver reports the statement affected.
    int ExecSQL(const QString &sql, const TTarvelParams &params) override;

    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return true; }

    // The string's provider or driver, data source or server, and database.
    QString GetDescription() const override;
    QString GetTypeName() const override { return QStringLiteral("ADO"); }

private:
    QString m_connectionString;
};

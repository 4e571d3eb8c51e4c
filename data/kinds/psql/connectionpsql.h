#pragma once

#include "data/connection/odbcconnection.h"

#include <memory>

class TBTRVDatabase;
class TBTRVTable;

// A Pervasive SQL database. Statements, the table list and scripts go
// through its ODBC driver, found by a data source name or described by a
// connection string. Table tabs and IMPORT targets are Btrieve files of the
// dictionary (DDF) folder, read and written through the record manager: a
// table the dictionary describes takes its file, fields and indexes from
// it; any other is the file of that name in the folder, its fields taken
// from its keys. Without a DDF folder the kind offers queries only.
//
// The connection string may hold a password: with "Encode data" (Coded)
// set, the published DatabaseName reads as EncodeToken of it and a value
// written to it is decoded first, so the saved file holds the coded text.
class TConnectionPSQL : public TOdbcConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionPSQL(QObject *parent = nullptr);
    ~TConnectionPSQL() override;

    // DatabaseName is a connection string rather than a data source name.
    bool UseConnectionString() const { return m_useConnectionString; }
    void SetUseConnectionString(bool use) { m_useConnectionString = use; }
    // The published form: coded while Coded is set.
    QString DatabaseName() const { return CodedText(m_databaseName); }
    void SetDatabaseName(const QString &value) { m_databaseName = PlainText(value); }
    // The name or string itself.
    const QString &PlainDatabaseName() const { return m_databaseName; }
    void SetPlainDatabaseName(const QString &text) { m_databaseName = text; }
    // The folder of the dictionary and the Btrieve files; empty: no tables.
    const QString &DDFPath() const { return m_ddfPath; }
    void SetDDFPath(const QString &path) { m_ddfPath = path; }

    // The kind's Btrieve database on the DDF folder.
    TBTRVDatabase *BtrieveDatabase() const { return m_btrieve.get(); }

    // A connection string may hold a password: new ones are coded unless the user says otherwise.
    bool EncodeByDefault() const override { return true; }

    // The frame shows the plain name or string, under the radio button that says which it is.
    void ReadFromFrame(TConnectionParamsFrame *frame) override;
    void WriteToFrame(TConnectionParamsFrame *frame) override;
    TConnectionParamsFrame *CreateFrame() override;

    // Connects the SQL side, then opens the DDF folder; when the folder
    // fails, the SQL side is closed again and the error raised.
    void Open() override;
    // Closes both sides (the Btrieve files are let go).
    void Close() override;
    // The user's tables of the dictionary (X$File), in its order.
    void GetTableNames(QStringList &list) override;
    // The columns of the table's empty result.
    void GetFieldNames(const QString &tableName, QStringList &list) override;
    void GetInfo(QStringList &lines) override;

    // A Btrieve table of the DDF folder (see above), unopened. Raises for a
    // name that is not described by the dictionary and is no plain file name.
    TDataSet *CreateTable(QObject *owner, const QString &tableName) override;
    // The source's rows into the Btrieve table; "Importing not supported."
    // without a DDF folder.
    int ImportData(TDataSet &source, const QString &tableName, const QString &fields, const QString &keyFields,
                   const QString &mode) override;

    bool CanQuery() const override { return true; }
    // The DDF folder is open.
    bool CanOpenTable() const override;
    bool CanFilterTable() const override { return false; }
    bool CanTransact() const override { return true; }
    bool CanScriptCreate() const override { return true; }

    QString GetSelectSQL(const QString &tableName) const override;
    // CREATE TABLE from the dictionary's X$File and X$Field.
    QString GetTableDDL(const QString &tableName) override;
    // The data source name, or what the connection string names (no password).
    QString GetDescription() const override;
    QString GetTypeName() const override { return QStringLiteral("PervasiveSQL"); }

private:
    // A Btrieve table of the folder for tableName, unopened.
    std::unique_ptr<TBTRVTable> NewTable(const QString &tableName);
    bool DictionaryHas(const QString &tableName) const;

    bool m_useConnectionString = false;
    QString m_databaseName;
    QString m_ddfPath;
    std::unique_ptr<TBTRVDatabase> m_btrieve;
};

#pragma once

#include "data/connection/connection.h"
#include "platform/sqlengine/sqlengine.h"

#include <QDateTime>

class TFileTable;

// What a file looked like when it was last read or written, to tell when
// another program changed it since.
struct TFileStamp
{
    qint64 Size = -1;
    QDateTime Modified;

    void Note(const QString &fileName);
    bool Changed(const QString &fileName) const;
};

// What the text and XML kinds have in common: a folder of files as a
// database, one table per defined file, SQL through the SQL engine over
// one dataset per table. A kind publishes "Database" through this class
// and its table collection after it.
class TFileConnection : public TConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TFileConnection(QObject *parent = nullptr);

    const QString &Database() const { return m_database; }
    void SetDatabase(const QString &folder) { m_database = folder; }

    // Checks that the folder exists.
    void Open() override;
    bool GetConnected() const override { return m_connected; }

    void GetTableNames(QStringList &list) override;
    // The fields of the definition; the file is not read.
    void GetFieldNames(const QString &tableName, QStringList &list) override;
    // The statement's ":name" parameters, asked for like every kind's.
    void GetParams(const QString &sql, TTarvelParams &list) override;
    void GetInfo(QStringList &lines) override;

    TDataSet *CreateQuery(QObject *owner, const QString &sql, const TTarvelParams &params) override;

    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return false; }
    bool IsReadOnly() const override { return true; }
    bool HasNativeEngine() const override { return false; }

    QString GetSelectSQL(const QString &tableName) const override;
    QString QuoteName(const QString &name) const override;
    QString GetDescription() const override { return m_database; }

    // The folder as the files are opened in it, ending with "/".
    QString Folder();

protected:
    // The table definitions, items of TFileTable subclasses.
    virtual const TCollection &FileTables() const = 0;
    // The engine with every table registered, ready for a statement.
    virtual TSqlEngine &Engine() = 0;

    // Raises "Table x doesn't exists." for an unknown name.
    const TFileTable &FindTable(const QString &tableName) const;
    // The table's file in the folder; raises when the saved name would lead
    // out of the folder.
    QString FilePath(const TFileTable &table);
    static TSqlEngineParams EngineParams(const TTarvelParams &params);
    void SetConnected(bool connected) { m_connected = connected; }

private:
    QString m_database;
    bool m_connected = false;
};

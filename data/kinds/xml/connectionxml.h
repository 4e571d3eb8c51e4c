#pragma once

#include "data/files/fileconnection.h"
#include "data/kinds/xml/xmltable.h"

#include <memory>
#include <vector>

class TdsTxtDataset;

// "XML": a folder of XML files as a database, one table per defined file,
// read only. SQL runs on the SQL engine over one in-memory dataset per
// table; a statement reads only the files of the tables it names, so a
// missing or broken file fails only the statements that use it. A file
// changed since it was read is read again by the next statement that uses
// it. Statements that change data are not run.
class TConnectionXML : public TFileConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionXML(QObject *parent = nullptr);
    ~TConnectionXML() override;

    TXmlTables &Tables() { return m_tables; }
    const TXmlTables &Tables() const { return m_tables; }

    void Assign(const TPersistent &source) override;

    // The folder through the frame's bound box; the tables are edited in place.
    void WriteToFrame(TConnectionParamsFrame *frame) override;
    TConnectionParamsFrame *CreateFrame() override;

    // The statements' datasets stay: the files are read again only when changed.
    void Close() override;

    // The table's records, read from its file, open.
    TDataSet *CreateTable(QObject *owner, const QString &tableName) override;
    // Runs nothing: XML tables are only read. A statement that would change
    // a table is refused ("Table x is read-only"), one that cannot be read
    // with its error; any other returns -1.
    int ExecSQL(const QString &sql, const TTarvelParams &params) override;

    QString GetTypeName() const override { return QStringLiteral("XML"); }

protected:
    const TCollection &FileTables() const override { return m_tables; }
    TSqlEngine &Engine() override;

private:
    struct TCachedTable;

    void ReleaseEngine();

    TXmlTables m_tables;
    std::vector<std::unique_ptr<TCachedTable>> m_cache;
    std::unique_ptr<TSqlEngine> m_engine;
};

#include "data/kinds/xml/connectionxml.h"

#include "data/files/txtdataset.h"
#include "data/kinds/xml/connectionxmlframe.h"
#include "data/kinds/xml/xmlrecords.h"
#include "platform/sqlengine/sqlengine.h"

// A table's dataset as the statements read it, and what its file looked
// like when it was read.
struct TConnectionXML::TCachedTable
{
    std::unique_ptr<TdsTxtDataset> DataSet;
    TFileStamp Stamp;
};

const PropertyList &TConnectionXML::properties()
{
    using T = TConnectionXML;
    static const PropertyList list = Published<T>(TFileConnection::properties())
        .collection("Tables", [](const T &t) { return const_cast<TXmlTables *>(&t.m_tables); });
    return list;
}

TConnectionXML::TConnectionXML(QObject *parent)
    : TFileConnection(parent)
    , m_tables(this)
{
}

TConnectionXML::~TConnectionXML()
{
    ReleaseEngine();
}

void TConnectionXML::Assign(const TPersistent &source)
{
    // the statements' datasets follow the definitions anew
    ReleaseEngine();
    TFileConnection::Assign(source);
}

void TConnectionXML::WriteToFrame(TConnectionParamsFrame *frame)
{
    TConnection::WriteToFrame(frame);
    static_cast<TConnectionXMLFrame *>(frame)->FillTables();
}

TConnectionParamsFrame *TConnectionXML::CreateFrame()
{
    auto *frame = new TConnectionXMLFrame(this);
    frame->FillTables();
    return frame;
}

void TConnectionXML::ReleaseEngine()
{
    m_engine.reset();
    m_cache.clear();
}

void TConnectionXML::Close()
{
    SetConnected(false);
}

TDataSet *TConnectionXML::CreateTable(QObject *owner, const QString &tableName)
{
    const auto &table = static_cast<const TXmlTable &>(FindTable(tableName));
    std::unique_ptr<TdsTxtDataset> dataSet = NewXmlDataSet(table, FilePath(table), owner);
    dataSet->Open();
    return dataSet.release();
}

TSqlEngine &TConnectionXML::Engine()
{
    if (!m_engine) {
        auto engine = std::make_unique<TSqlEngine>();
        std::vector<std::unique_ptr<TCachedTable>> cache;
        for (int i = 0; i < m_tables.Count(); ++i) {
            const TXmlTable &definition = *m_tables.Items(i);
            auto cached = std::make_unique<TCachedTable>();
            // a bad definition fails only the statements that use its table
            QString path;
            QString pathError;
            try {
                path = FilePath(definition);
            } catch (const Exception &e) {
                pathError = e.message();
            }
            // read when a statement first names the table
            cached->DataSet = NewXmlDataSet(definition, path, nullptr);
            if (!pathError.isEmpty())
                cached->DataSet->BeforeOpen = [pathError](TDataSet *) { throw Exception(pathError); };
            TCachedTable *table = cached.get();
            table->DataSet->AfterOpen = [table](TDataSet *) { table->Stamp.Note(table->DataSet->FileName()); };
            engine->RegisterDataSet(definition.TableName(), cached->DataSet.get(), {}, true);
            cache.push_back(std::move(cached));
        }
        m_cache = std::move(cache);
        m_engine = std::move(engine);
    }
    // read again when next used
    for (const auto &table : m_cache) {
        if (table->DataSet->Active() && table->Stamp.Changed(table->DataSet->FileName()))
            table->DataSet->Close();
    }
    return *m_engine;
}

int TConnectionXML::ExecSQL(const QString &sql, const TTarvelParams &)
{
    // nothing runs; a statement that would change a table says the table is read-only
    Engine().RefuseChanges(sql);
    return -1;
}

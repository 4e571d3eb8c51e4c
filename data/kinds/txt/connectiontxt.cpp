/*
 * Serves a folder of text-file tables, with SQL run over them by the SQL engine. NewDataSet turns
 * a TTxtTable definition from m_tables into a TdsTxtDataset. CreateTable hands read-only copies to
 * table tabs. Engine lazily builds one dataset per definition, registers it with commit and
 * rollback hooks, and keeps it in m_cache together with a stamp of its file. Before each use, open
 * datasets whose files changed on disk are reloaded. Assign and Close drop both the engine and the
 * cache, so the next statement rebuilds them from the current definitions.
 */
#include "data/kinds/txt/connectiontxt.h"

#include "data/files/txtdataset.h"
#include "data/kinds/txt/connectiontxtframe.h"
#include "platform/dataset/params.h"
#include "platform/dataset/sqldataset.h"
#include "platform/sqlengine/sqlengine.h"

// A dataset the statements change, and what its file looked like when it
// was last read or written.
struct TConnectionTXT::TCachedTable
{
    // The name under which the engine knows the dataset.
    QString Name;
    std::unique_ptr<TdsTxtDataset> DataSet;
    TFileStamp Stamp;

    // Noted after each open and each save, so only writes made by other programs count as a
    // change.
    void NoteFile() { Stamp.Note(DataSet->FileName()); }
    bool FileChanged() const { return Stamp.Changed(DataSet->FileName()); }
};

// --- table definitions ---

const PropertyList &TTxtTable::properties()
{
    using T = TTxtTable;
    // no defaults: every property but an empty text is written
    static const PropertyList list = Published<T>(TCollectionItem::properties())
        .collection("Fields", [](const T &t) { return const_cast<TTxtFields *>(&t.Fields()); })
        .string("FileName", &T::FileName, &T::SetFileName)
        .enumeration("FileType", &T::FileType, &T::SetFileType, TxtFileTypeNames())
        .character("Delimiter", &T::Delimiter, &T::SetDelimiter)
        .boolean("CsvFormat", &T::CsvFormat, &T::SetCsvFormat)
        .boolean("TrimStrings", &T::TrimStrings, &T::SetTrimStrings)
        .set("Options", &T::OptionBits, &T::SetOptionBits, TxtFileOptionNames())
        .noDefault()
        .character("ThousandSeparator", &T::ThousandSeparator, &T::SetThousandSeparator)
        .character("DecimalSeparator", &T::DecimalSeparator, &T::SetDecimalSeparator)
        .string("FloatFormat", &T::FloatFormat, &T::SetFloatFormat)
        .string("DateFormat", &T::DateFormat, &T::SetDateFormat)
        .string("EmptyDate", &T::EmptyDate, &T::SetEmptyDate)
        .string("TimeFormat", &T::TimeFormat, &T::SetTimeFormat)
        .string("EmptyTime", &T::EmptyTime, &T::SetEmptyTime)
        .string("BoolTrue", &T::BoolTrue, &T::SetBoolTrue)
        .string("BoolFalse", &T::BoolFalse, &T::SetBoolFalse);
    return list;
}

// --- the connection ---

const PropertyList &TConnectionTXT::properties()
{
    using T = TConnectionTXT;
    // The file connection's properties plus the table collection.
    static const PropertyList list = Published<T>(TFileConnection::properties())
        .collection("Tables", [](const T &t) { return const_cast<TTxtTables *>(&t.m_tables); });
    return list;
}

TConnectionTXT::TConnectionTXT(QObject *parent)
    : TFileConnection(parent)
    , m_tables(this)
{
}

TConnectionTXT::~TConnectionTXT()
{
    // Frees the engine before the cache, whose datasets the engine still points to.
    Close();
}

void TConnectionTXT::Assign(const TPersistent &source)
{
    // the statements' datasets follow the definitions anew
    ReleaseEngine();
    TFileConnection::Assign(source);
}

void TConnectionTXT::WriteToFrame(TConnectionParamsFrame *frame)
{
    TConnection::WriteToFrame(frame);
    // The base writes the bound boxes; the frame's table list is then refreshed from m_tables.
    static_cast<TConnectionTXTFrame *>(frame)->FillTables();
}

TConnectionParamsFrame *TConnectionTXT::CreateFrame()
{
    auto *frame = new TConnectionTXTFrame(this);
    // Filled at once, so a new frame shows the current tables.
    frame->FillTables();
    return frame;
}

void TConnectionTXT::ReleaseEngine()
{
    // the engine goes first: it may still roll a statement back into the datasets
    m_engine.reset();
    // The cache is freed only after the engine, since the engine's hooks and the datasets'
    // AfterOpen callbacks hold raw pointers into its entries.
    m_cache.clear();
}

void TConnectionTXT::Close()
{
    ReleaseEngine();
    SetConnected(false);
}

std::unique_ptr<TdsTxtDataset> TConnectionTXT::NewDataSet(const TTxtTable &table, QObject *owner)
{
    auto dataSet = std::make_unique<TdsTxtDataset>(owner);
    dataSet->SetFileName(FilePath(table));
    dataSet->SetTxtFields(table.Fields());
    dataSet->SetFileType(table.FileType());
    dataSet->SetDelimiter(table.Delimiter());
    dataSet->SetCsvFormat(table.CsvFormat());
    dataSet->SetThousandSeparator(table.ThousandSeparator());
    dataSet->SetDecimalSeparator(table.DecimalSeparator());
    dataSet->SetFloatFormat(table.FloatFormat());
    dataSet->SetDateFormat(table.DateFormat());
    dataSet->SetEmptyDate(table.EmptyDate());
    dataSet->SetTimeFormat(table.TimeFormat());
    dataSet->SetEmptyTime(table.EmptyTime());
    dataSet->SetBoolTrue(table.BoolTrue());
    dataSet->SetBoolFalse(table.BoolFalse());
    // Save-after-post is always cleared, so files are written only through the engine's commit
    // hook. Example: {header, save after post} with TrimStrings set gives {header, trim}.
    TTxtFileOptions options = table.Options() & ~TTxtFileOptions(tfoSaveTableAfterPost);
    if (table.TrimStrings())
        options |= tfoTrimStrFields;
    dataSet->SetOptions(options);
    return dataSet;
}

TDataSet *TConnectionTXT::CreateTable(QObject *owner, const QString &tableName)
{
    // The cast holds only while FindTable returns an item of m_tables, whose items are TTxtTable.
    std::unique_ptr<TdsTxtDataset> dataSet = NewDataSet(static_cast<const TTxtTable &>(FindTable(tableName)), owner);
    // one writer per file: statements write the files, table tabs only read them
    dataSet->SetReadOnly(true);
    // The caller takes ownership; owner, when given, becomes the dataset's QObject parent.
    return dataSet.release();
}

TSqlEngine &TConnectionTXT::Engine()
{
    // Built on first use after construction, Assign or Close.
    if (!m_engine) {
        auto engine = std::make_unique<TSqlEngine>();
        std::vector<std::unique_ptr<TCachedTable>> cache;
        for (int i = 0; i < m_tables.Count(); ++i) {
            const TTxtTable &definition = *m_tables.Items(i);
            auto cached = std::make_unique<TCachedTable>();
            cached->Name = definition.TableName();
            // The owner is nullptr because the cache entry's unique_ptr alone owns the dataset.
            cached->DataSet = NewDataSet(definition, nullptr);
            TCachedTable *table = cached.get();
            // The lambdas capture the entry's raw pointer. It stays valid because moving the
            // unique_ptr into the vector does not move the entry itself.
            table->DataSet->AfterOpen = [table](TDataSet *) { table->NoteFile(); };
            TSqlEngine::TTableHooks hooks;
            // written once at the end of the statement, whole or not at all
            hooks.Commit = [table] {
                table->DataSet->SaveTable();
                table->NoteFile();
            };
            // the file still holds the rows as they were before the statement
            hooks.Rollback = [table] { table->DataSet->Reload(); };
            // The engine gets a raw pointer; ownership stays with the cache.
            engine->RegisterDataSet(cached->Name, cached->DataSet.get(), hooks);
            cache.push_back(std::move(cached));
        }
        // Both members are set only after every table has registered. If a definition throws, both
        // stay empty and the next call starts again.
        m_cache = std::move(cache);
        m_engine = std::move(engine);
    }
    for (const auto &table : m_cache) {
        // Only open datasets are checked; one not yet opened reads its file when it is first
        // opened.
        if (table->DataSet->Active() && table->FileChanged())
            table->DataSet->Reload();
    }
    return *m_engine;
}

int TConnectionTXT::ExecSQL(const QString &sql, const TTarvelParams &params)
{
    // Engine() runs first, so files changed since they were last read are reloaded before the
    // statement sees them.
    return Engine().ExecSQL(sql, EngineParams(params));
}


#include "data/kinds/txt/connectiontxt.h"

#include "data/files/txtdataset.h"
#include "data/kinds/txt/connectiontxtframe.h"
#include "foundation/fileutils.h"
#include "platform/dataset/params.h"
#include "platform/dataset/sqldataset.h"
#include "platform/sqlengine/sqlengine.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// A dataset the statements change, and what its file looked like when it
// was last read or written.
struct TConnectionTXT::TCachedTable
{
    QString Name;
    std::unique_ptr<TdsTxtDataset> DataSet;
    qint64 Size = -1;
    QDateTime Modified;

    void NoteFile()
    {
        const QFileInfo file(DataSet->FileName());
        Size = file.size();
        Modified = file.lastModified();
    }
    bool FileChanged() const
    {
        const QFileInfo file(DataSet->FileName());
        return file.size() != Size || file.lastModified() != Modified;
    }
};

namespace {

// A name as the engine reads it: in brackets, or in double quotes when it
// holds a "]", which brackets cannot hold.
QString quotedName(const QString &name)
{
    if (!name.contains(QLatin1Char(']')))
        return QLatin1Char('[') + name + QLatin1Char(']');
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

// --- table definitions ---

const PropertyList &TTxtTable::properties()
{
    using T = TTxtTable;
    // no defaults: every property but an empty text is written
    static const PropertyList list = Published<T>(TCollectionItem::properties())
        .collection("Fields", [](const T &t) { return const_cast<TTxtFields *>(&t.m_fields); })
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

TTxtTable::TTxtTable(QObject *parent)
    : TCollectionItem(parent)
    , m_fields(this)
{
}

QString TTxtTable::TableName() const
{
    return ExtractFileNameNoExt(m_fileName);
}

TTxtTable *TTxtTables::FindTable(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->TableName().compare(name, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

// --- the connection ---

const PropertyList &TConnectionTXT::properties()
{
    using T = TConnectionTXT;
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("Database", &T::Database, &T::SetDatabase)
        .collection("Tables", [](const T &t) { return const_cast<TTxtTables *>(&t.m_tables); });
    return list;
}

TConnectionTXT::TConnectionTXT(QObject *parent)
    : TConnection(parent)
    , m_tables(this)
{
}

TConnectionTXT::~TConnectionTXT()
{
    Close();
}

void TConnectionTXT::Assign(const TPersistent &source)
{
    // the statements' datasets follow the definitions anew
    ReleaseEngine();
    TConnection::Assign(source);
}

void TConnectionTXT::WriteToFrame(TConnectionParamsFrame *frame)
{
    TConnection::WriteToFrame(frame);
    static_cast<TConnectionTXTFrame *>(frame)->FillTables();
}

TConnectionParamsFrame *TConnectionTXT::CreateFrame()
{
    auto *frame = new TConnectionTXTFrame(this);
    frame->FillTables();
    return frame;
}

QString TConnectionTXT::Folder()
{
    QString folder = TranslateParam(m_database);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void TConnectionTXT::Open()
{
    const QString folder = TranslateParam(m_database);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("%1 doesn't exists.").arg(folder));
    m_connected = true;
}

void TConnectionTXT::ReleaseEngine()
{
    // the engine goes first: it may still roll a statement back into the datasets
    m_engine.reset();
    m_cache.clear();
}

void TConnectionTXT::Close()
{
    ReleaseEngine();
    m_connected = false;
}

void TConnectionTXT::GetTableNames(QStringList &list)
{
    for (int i = 0; i < m_tables.Count(); ++i)
        list << m_tables.Items(i)->TableName();
}

const TTxtTable &TConnectionTXT::FindTable(const QString &tableName) const
{
    const TTxtTable *table = m_tables.FindTable(tableName);
    if (!table)
        throw Exception(QStringLiteral("Table %1 doesn't exists.").arg(tableName));
    return *table;
}

void TConnectionTXT::GetFieldNames(const QString &tableName, QStringList &list)
{
    const TTxtFields &fields = FindTable(tableName).Fields();
    for (int i = 0; i < fields.Count(); ++i)
        list << fields.Items(i)->FieldName();
}

void TConnectionTXT::GetParams(const QString &sql, TTarvelParams &list)
{
    // asked for like every kind's, so that no parameter runs unset
    AppendSQLParams(sql, list);
}

void TConnectionTXT::GetInfo(QStringList &lines)
{
    lines << QStringLiteral("Database: ") + TranslateParam(m_database);
}

std::unique_ptr<TdsTxtDataset> TConnectionTXT::NewDataSet(const TTxtTable &table, QObject *owner)
{
    // a name from a saved file must not lead out of the folder
    const QString fileName = table.FileName();
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        throw Exception(QStringLiteral("The file name \"%1\" of table %2 is not the name of a file in the folder %3.")
                            .arg(fileName, table.TableName(), TranslateParam(m_database)));
    auto dataSet = std::make_unique<TdsTxtDataset>(owner);
    dataSet->SetFileName(Folder() + fileName);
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
    TTxtFileOptions options = table.Options() & ~TTxtFileOptions(tfoSaveTableAfterPost);
    if (table.TrimStrings())
        options |= tfoTrimStrFields;
    dataSet->SetOptions(options);
    return dataSet;
}

TDataSet *TConnectionTXT::CreateTable(QObject *owner, const QString &tableName)
{
    std::unique_ptr<TdsTxtDataset> dataSet = NewDataSet(FindTable(tableName), owner);
    // one writer per file: statements write the files, table tabs only read them
    dataSet->SetReadOnly(true);
    return dataSet.release();
}

TSqlEngine &TConnectionTXT::Engine()
{
    if (!m_engine) {
        auto engine = std::make_unique<TSqlEngine>();
        std::vector<std::unique_ptr<TCachedTable>> cache;
        for (int i = 0; i < m_tables.Count(); ++i) {
            const TTxtTable &definition = *m_tables.Items(i);
            auto cached = std::make_unique<TCachedTable>();
            cached->Name = definition.TableName();
            cached->DataSet = NewDataSet(definition, nullptr);
            TCachedTable *table = cached.get();
            table->DataSet->AfterOpen = [table](TDataSet *) { table->NoteFile(); };
            TSqlEngine::TTableHooks hooks;
            // written once at the end of the statement, whole or not at all
            hooks.Commit = [table] {
                table->DataSet->SaveTable();
                table->NoteFile();
            };
            // the file still holds the rows as they were before the statement
            hooks.Rollback = [table] { table->DataSet->Reload(); };
            engine->RegisterDataSet(cached->Name, cached->DataSet.get(), hooks);
            cache.push_back(std::move(cached));
        }
        m_cache = std::move(cache);
        m_engine = std::move(engine);
    }
    for (const auto &table : m_cache) {
        if (table->DataSet->Active() && table->FileChanged())
            table->DataSet->Reload();
    }
    return *m_engine;
}

namespace {

TSqlEngineParams engineParams(const TTarvelParams &params)
{
    TSqlEngineParams values;
    for (const TTarvelParam &param : params)
        values << qMakePair(param.Name, param.Value);
    return values;
}

} // namespace

TDataSet *TConnectionTXT::CreateQuery(QObject *owner, const QString &sql, const TTarvelParams &params)
{
    return Engine().CreateQuery(owner, sql, engineParams(params));
}

int TConnectionTXT::ExecSQL(const QString &sql, const TTarvelParams &params)
{
    return Engine().ExecSQL(sql, engineParams(params));
}

QString TConnectionTXT::QuoteName(const QString &name) const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch())
        return name;
    return quotedName(name);
}

QString TConnectionTXT::GetSelectSQL(const QString &tableName) const
{
    return QStringLiteral("SELECT * FROM ") + quotedName(tableName);
}

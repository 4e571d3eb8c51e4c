/*
 * Treats a folder as a read-only database whose tables are the definitions in FileTables. Open
 * only checks that the folder exists. Table and field names come from those definitions, and
 * queries go to the subclass's Engine with their parameters passed as name-value pairs. FilePath
 * keeps each table's file directly in the folder. TFileStamp records a file's size and
 * modification time so that Changed can tell when either differs.
 */
#include "data/files/fileconnection.h"

#include "data/files/filetable.h"
#include "platform/dataset/sqldataset.h"
#include "platform/dataset/sqlitedialect.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A name as the engine reads it: in brackets, or in double quotes when it
// holds a "]", which brackets cannot hold.
QString quotedName(const QString &name)
{
    // For example, a]b becomes "a]b" and a]"b becomes "a]""b". A name with a quote but no ']' is
    // bracketed: [x"y].
    if (!name.contains(QLatin1Char(']')))
        return QLatin1Char('[') + name + QLatin1Char(']');
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

void TFileStamp::Note(const QString &fileName)
{
    const QFileInfo file(fileName);
    Size = file.size();
    Modified = file.lastModified();
}

bool TFileStamp::Changed(const QString &fileName) const
{
    const QFileInfo file(fileName);
    // Until Note runs, Size is -1, which no QFileInfo size equals, so an unnoted stamp always
    // reports a change.
    return file.size() != Size || file.lastModified() != Modified;
}

const PropertyList &TFileConnection::properties()
{
    using T = TFileConnection;
    // Built once: the base's published properties, followed by Database.
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("Database", &T::Database, &T::SetDatabase);
    return list;
}

TFileConnection::TFileConnection(QObject *parent)
    : TConnection(parent)
{
}

QString TFileConnection::Folder()
{
    // The trailing slash lets FilePath append a bare file name; for example, C:/data becomes
    // C:/data/.
    QString folder = TranslateParam(m_database);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void TFileConnection::Open()
{
    const QString folder = TranslateParam(m_database);
    // An empty translated folder is refused as well; on success only the flag is set and no file
    // is opened.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("%1 doesn't exists.").arg(folder));
    m_connected = true;
}

void TFileConnection::GetTableNames(QStringList &list)
{
    const TCollection &tables = FileTables();
    // Every item is cast to TFileTable, so FileTables must hold only such items.
    for (int i = 0; i < tables.Count(); ++i)
        list << static_cast<const TFileTable *>(tables.Item(i))->TableName();
}

const TFileTable &TFileConnection::FindTable(const QString &tableName) const
{
    const TFileTable *table = FindFileTable(FileTables(), tableName);
    if (!table)
        throw Exception(QStringLiteral("Table %1 doesn't exists.").arg(tableName));
    return *table;
}

void TFileConnection::GetFieldNames(const QString &tableName, QStringList &list)
{
    // FindTable raises for an unknown name before anything is added to the list.
    const TTxtFields &fields = FindTable(tableName).Fields();
    for (int i = 0; i < fields.Count(); ++i)
        list << fields.Items(i)->FieldName();
}

void TFileConnection::GetParams(const QString &sql, TTarvelParams &list)
{
    // otherwise a statement would run with its parameters unset
    AppendSQLParams(sql, list);
}

void TFileConnection::GetInfo(QStringList &lines)
{
    lines << QStringLiteral("Database: ") + TranslateParam(m_database);
}

QString TFileConnection::FilePath(const TFileTable &table)
{
    // a name from a saved file must not lead out of the folder
    const QString fileName = table.FileName();
    // Rejects an empty name, ".", "..", and any name holding a slash or backslash, so the result
    // names an entry directly in Folder().
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')))
        throw Exception(QStringLiteral("The file name \"%1\" of table %2 is not the name of a file in the folder %3.")
                            .arg(fileName, table.TableName(), TranslateParam(m_database)));
    return Folder() + fileName;
}

TSqlEngineParams TFileConnection::EngineParams(const TTarvelParams &params)
{
    TSqlEngineParams values;
    // The pairs keep the order of the parameter list.
    for (const TTarvelParam &param : params)
        values << qMakePair(param.Name, param.Value);
    return values;
}

TDataSet *TFileConnection::CreateQuery(QObject *owner, const QString &sql, const TTarvelParams &params)
{
    return Engine().CreateQuery(owner, sql, EngineParams(params));
}

QString TFileConnection::QuoteName(const QString &name) const
{
    // the engine reads SQLite: its key words are quoted as its own names are
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const TSQLiteDialect engineDialect;
    if (plain.match(name).hasMatch() && !engineDialect.IsReservedWord(name))
        return name;
    return quotedName(name);
}

QString TFileConnection::GetSelectSQL(const QString &tableName) const
{
    // Unlike QuoteName, this always quotes the table name, even a plain one.
    return QStringLiteral("SELECT * FROM ") + quotedName(tableName);
}

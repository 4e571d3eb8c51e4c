/*
 * Implements a BDE kind with no engine behind it. It can list a folder's desktop table files,
 * report its database name and collect statement parameters, while every operation that needs the
 * engine throws EDatabaseError. TableFileName and GetTableNames share TableExtensions, so both
 * look for the same three file types in the same order.
 */
#include "data/kinds/bde/connectionbde.h"

#include "data/kinds/bde/connectionbdeframe.h"
#include "platform/dataset/dbtypes.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QStringList &TableExtensions()
{
    // The order matters: TableFileName takes the first match, so when both orders.db and
    // orders.dbf exist the .db file wins.
    static const QStringList extensions{QStringLiteral(".db"), QStringLiteral(".dbf"), QStringLiteral(".txt")};
    return extensions;
}

QString FolderPath(const QString &databaseName)
{
    // Ends the name with a slash so a file name can be appended: "/data" becomes "/data/", while
    // "/data/" stays as it is.
    return databaseName.endsWith(QLatin1Char('/')) ? databaseName : databaseName + QLatin1Char('/');
}

} // namespace

bool IsBDEInstalled()
{
    // the engine is a Windows library; nothing provides it here
    return false;
}

const PropertyList &TConnectionBDE::properties()
{
    using T = TConnectionBDE;
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("DatabaseName", &T::DatabaseName, &T::SetDatabaseName);
    return list;
}

TConnectionBDE::TConnectionBDE(QObject *parent)
    : TConnection(parent)
{
}

TConnectionParamsFrame *TConnectionBDE::CreateFrame()
{
    return new TConnectionBDEFrame(this);
}

void TConnectionBDE::RaiseNoEngine() const
{
    throw EDatabaseError(QStringLiteral("The Borland Database Engine is not installed: %1 cannot be opened.")
                             .arg(m_databaseName));
}

QString TConnectionBDE::TableFileName(const QString &databaseName, const QString &tableName)
{
    const QString folder = FolderPath(databaseName);
    for (const QString &extension : TableExtensions()) {
        if (QFileInfo(folder + tableName + extension).isFile())
            return tableName + extension;
    }
    return tableName;
}

void TConnectionBDE::GetTableNames(QStringList &list)
{
    list.clear();
    const QDir folder(m_databaseName);
    // An empty name, or a folder that does not exist such as an alias, raises the missing-engine
    // error instead of returning an empty list.
    if (m_databaseName.isEmpty() || !folder.exists())
        RaiseNoEngine();
    QStringList patterns;
    for (const QString &extension : TableExtensions())
        patterns << QLatin1Char('*') + extension;
    // Sorted by file name, ignoring case. completeBaseName drops only the last extension, and the
    // case-insensitive check turns orders.db and ORDERS.dbf into one name, the first one found.
    const QFileInfoList files = folder.entryInfoList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        const QString name = file.completeBaseName();
        if (!list.contains(name, Qt::CaseInsensitive))
            list << name;
    }
}

void TConnectionBDE::GetFieldNames(const QString &, QStringList &)
{
}

void TConnectionBDE::GetParams(const QString &sql, TTarvelParams &list)
{
    // Parameters come from the statement text alone, so this works without the engine.
    AppendSQLParams(sql, list);
}

void TConnectionBDE::GetInfo(QStringList &lines)
{
    lines << QStringLiteral("Database name: ") + m_databaseName;
}

TDataSet *TConnectionBDE::CreateQuery(QObject *, const QString &, const TTarvelParams &)
{
    RaiseNoEngine();
}

TDataSet *TConnectionBDE::CreateTable(QObject *, const QString &tableName)
{
    // Unlike RaiseNoEngine, the message names the table's file, for example "orders.dbf" when that
    // file is in the folder.
    throw EDatabaseError(QStringLiteral("The Borland Database Engine is not installed: table %1 cannot be opened.")
                             .arg(TableFileName(m_databaseName, tableName)));
}

int TConnectionBDE::ExecSQL(const QString &, const TTarvelParams &)
{
    RaiseNoEngine();
}

void TConnectionBDE::ReopenWithFilter(TDataSet *, const QString &, const TFilterItems &, const TTarvelParams &)
{
    RaiseNoEngine();
}

void TConnectionBDE::LookupValue(const QString &, const QString &, QVariant &, const TTarvelParams &, const QString &)
{
    RaiseNoEngine();
}

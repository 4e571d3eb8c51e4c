/*
 * Implements the Pervasive SQL kind with two sides. ODBC handles statements, the table and field
 * lists and the DDL. A TBTRVDatabase on the DDF folder handles table tabs and IMPORT. Open
 * connects ODBC first and then points the Btrieve side at the folder, and Close shuts both.
 * CanOpenTable reflects the Btrieve side's state and gates NewTable, which CreateTable and
 * ImportData share to resolve a name to a dictionary table or a plain file in the folder. The
 * frame methods move the plain m_databaseName, not the coded published form.
 */
#include "data/kinds/psql/connectionpsql.h"

#include "data/btrieve/btrvdatabase.h"
#include "data/btrieve/btrvtable.h"
#include "data/kinds/psql/connectionpsqlframe.h"
#include "data/kinds/psql/psqlddl.h"
#include "foundation/stringutils.h"
#include "platform/dataset/field.h"
#include "platform/odbc/odbcconnectionstring.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// X$File's flag of the dictionary's own files.
constexpr int DictionaryFileFlag = 0x10;

// A name that can only mean a file directly inside a folder: no folder
// part, no parent, no drive.
bool IsPlainFileName(const QString &name)
{
    // Blank, whitespace-only, ".", "..", names with a slash, backslash, drive colon or NUL are
    // rejected, so "../x" or "C:x" cannot point outside the folder.
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char(':')) && !name.contains(QChar()) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

} // namespace

const PropertyList &TConnectionPSQL::properties()
{
    using T = TConnectionPSQL;
    // DatabaseName is published through the coded accessors, so a saved file holds the coded form
    // while Coded is set.
    static const PropertyList list = Published<T>(TConnection::properties())
        .boolean("UseConnectionString", &T::UseConnectionString, &T::SetUseConnectionString, false)
        .string("DatabaseName", &T::DatabaseName, &T::SetDatabaseName)
        .string("DDFPath", &T::DDFPath, &T::SetDDFPath);
    return list;
}

// m_btrieve is created here and never reset, so the methods below use it without a null check.
TConnectionPSQL::TConnectionPSQL(QObject *parent)
    : TOdbcConnection(parent)
    , m_btrieve(std::make_unique<TBTRVDatabase>())
{
}

// Defined here, where TBTRVDatabase and TBTRVTable are complete, as std::unique_ptr requires.
TConnectionPSQL::~TConnectionPSQL() = default;

void TConnectionPSQL::ReadFromFrame(TConnectionParamsFrame *frame)
{
    // The frame is the one CreateFrame made, hence the unchecked cast.
    const auto *psql = static_cast<TConnectionPSQLFrame *>(frame);
    m_useConnectionString = psql->cbConnectionString->isChecked();
    // Only the input under the checked radio button is kept; the other box's text is dropped.
    m_databaseName = m_useConnectionString ? psql->eConnectionString->text() : psql->eDatabase->currentText();
    m_ddfPath = psql->eDDFPath->text();
}

void TConnectionPSQL::WriteToFrame(TConnectionParamsFrame *frame)
{
    auto *psql = static_cast<TConnectionPSQLFrame *>(frame);
    // Checking one radio button unchecks the other through the frame's exclusive button group, and
    // only the matching input is filled.
    if (m_useConnectionString) {
        psql->cbConnectionString->setChecked(true);
        psql->eConnectionString->setText(m_databaseName);
    } else {
        psql->cbDatabase->setChecked(true);
        psql->eDatabase->setCurrentText(m_databaseName);
    }
    psql->eDDFPath->setText(m_ddfPath);
}

TConnectionParamsFrame *TConnectionPSQL::CreateFrame()
{
    return new TConnectionPSQLFrame(this);
}

void TConnectionPSQL::Open()
{
    const QString database = TranslateParam(m_databaseName);
    // Whitespace-only values count as empty, with a message naming which form was expected.
    if (database.trimmed().isEmpty())
        throw Exception(m_useConnectionString ? QStringLiteral("The connection string is empty")
                                              : QStringLiteral("No database name is given"));
    QString connectionString = database;
    // A data source name becomes a connection string holding only a DSN entry, so ConnectWith
    // always receives a connection string.
    if (!m_useConnectionString) {
        TOdbcConnectionString entries;
        entries.SetValue(QStringLiteral("DSN"), database);
        connectionString = entries.ToString();
    }
    // Left outside the try: if the ODBC connect fails there is nothing to close.
    ConnectWith(connectionString);
    // nothing stays half open: a folder that fails closes the SQL side again
    try {
        const QString folder = TranslateParam(m_ddfPath);
        // Drops any earlier folder before the new one is set.
        m_btrieve->SetConnected(false);
        m_btrieve->SetDatabaseName(folder);
        // No DDF folder: Open succeeds with the Btrieve side closed, so CanOpenTable is false and
        // the kind offers queries only.
        if (folder.isEmpty())
            return;
        if (!QFileInfo(folder).isDir())
            throw Exception(QStringLiteral("The folder of the DDF files %1 does not exist.").arg(folder));
        m_btrieve->Open();
    } catch (...) {
        // Close is this class's override, shutting both sides before the original exception is
        // rethrown.
        Close();
        throw;
    }
}

void TConnectionPSQL::Close()
{
    // The Btrieve side first, then the ODBC connection.
    m_btrieve->SetConnected(false);
    TOdbcConnection::Close();
}

void TConnectionPSQL::GetTableNames(QStringList &list)
{
    QSqlQuery query = SelectQuery(QStringLiteral("SELECT Xf$Name, Xf$Flags FROM X$File"));
    while (query.next()) {
        // Rows whose flags include 0x10 are the dictionary's own files and are skipped; flags 17
        // are skipped, flags 1 are listed. Names are trimmed of surrounding blanks.
        if (!(query.value(1).toInt() & DictionaryFileFlag))
            list << query.value(0).toString().trimmed();
    }
}

void TConnectionPSQL::GetFieldNames(const QString &tableName, QStringList &list)
{
    // 1 = -1 is never true, so no rows come back and only the result's column layout is read.
    const QSqlQuery query =
        SelectQuery(QStringLiteral("SELECT * FROM ") + QuoteTableName(tableName) + QStringLiteral(" WHERE 1 = -1"));
    const QSqlRecord columns = query.record();
    for (int i = 0; i < columns.count(); ++i)
        list << columns.fieldName(i);
}

void TConnectionPSQL::GetInfo(QStringList &lines)
{
    // Shows the published DatabaseName, which is the coded form while Coded is set.
    lines << QStringLiteral("Database name: ") + TranslateParam(DatabaseName());
}

bool TConnectionPSQL::CanOpenTable() const
{
    // Open sets an empty folder name and leaves Connected false when no folder is given, so either
    // check alone would do in that case.
    return m_btrieve->Connected() && !m_btrieve->DatabaseName().isEmpty();
}

bool TConnectionPSQL::DictionaryHas(const QString &tableName) const
{
    TBTRVTable *files = m_btrieve->FileDDF();
    // FileDDF may give null, in which case no name is in the dictionary; names match without
    // regard to case.
    return files && files->Locate(QStringLiteral("Xf$Name"), tableName, loCaseInsensitive);
}

std::unique_ptr<TBTRVTable> TConnectionPSQL::NewTable(const QString &tableName)
{
    if (!CanOpenTable())
        throw Exception(QStringLiteral("Tables are opened from the folder of the DDF files, and this connection "
                                       "names none."));
    auto table = std::make_unique<TBTRVTable>();
    table->SetDatabase(m_btrieve.get());
    table->SetTableName(tableName);
    // A dictionary table takes its layout from the DDF, so no file check is made here.
    if (DictionaryHas(tableName)) {
        table->SetStructFromDDF(true);
        return table;
    }
    // the name of a file inside the folder, and nothing else
    const QString folder = m_btrieve->DatabaseName();
    if (!IsPlainFileName(tableName))
        throw Exception(QStringLiteral("%1 is no table of the dictionary in %2, nor the plain name of a file "
                                       "in that folder.").arg(tableName, folder));
    // Beyond the name rules, the file must exist as a regular file in the folder.
    if (!QFileInfo(TBTRVTable::NativePath(folder, tableName)).isFile())
        throw Exception(QStringLiteral("%1 is neither a table of the dictionary nor a file in %2.")
                            .arg(tableName, folder));
    return table;
}

TDataSet *TConnectionPSQL::CreateTable(QObject *owner, const QString &tableName)
{
    // Held by unique_ptr until owner is set as its Qt parent, so an exception from NewTable leaves
    // nothing behind.
    std::unique_ptr<TBTRVTable> table = NewTable(tableName);
    table->setParent(owner);
    return table.release();
}

int TConnectionPSQL::ImportData(TDataSet &source, const QString &tableName, const QString &fields,
                                const QString &keyFields, const QString &mode)
{
    // With no open DDF folder, the call goes to TConnection's ImportData.
    if (!CanOpenTable())
        return TConnection::ImportData(source, tableName, fields, keyFields, mode);
    std::unique_ptr<TBTRVTable> table = NewTable(tableName);
    // Opened first, as the check below reads the opened table's fields.
    table->Open();
    if (!table->StructFromDDF()) {
        // a file the dictionary does not describe has only the fields its keys give
        for (int i = 0; i < TokenCount(fields, QLatin1Char(',')); ++i) {
            const QString field = GetToken(fields, QLatin1Char(','), i).trimmed();
            if (!table->FindField(field)) {
                QStringList known;
                for (const TField *f : table->Fields())
                    known << f->FieldName();
                throw Exception(QStringLiteral("The dictionary in %1 does not describe %2, and its file gives "
                                               "no field %3 (only %4, from its keys).")
                                    .arg(m_btrieve->DatabaseName(), tableName, field, known.join(QStringLiteral(", "))));
            }
        }
    }
    // Dictionary tables skip the field check; ImportRows does the copying in both cases.
    return ImportRows(source, *table, fields, keyFields, mode);
}

QString TConnectionPSQL::GetSelectSQL(const QString &tableName) const
{
    return QStringLiteral("SELECT TOP 100 * FROM ") + QuoteTableName(tableName);
}

QString TConnectionPSQL::GetTableDDL(const QString &tableName)
{
    QList<TPSQLField> fields;
    {
        // The table name binds to the query's single placeholder. The values are read in the
        // query's column order, Id, Name, DataType, Offset, Size, Dec, Flags, which is the order
        // of TPSQLField's members here.
        QSqlQuery query = SelectQuery(PSQLFieldsQuery(), {tableName});
        while (query.next())
            fields << TPSQLField{query.value(0).toInt(), query.value(1).toString().trimmed(), query.value(2).toInt(),
                                 query.value(3).toInt(), query.value(4).toInt(), query.value(5).toInt(),
                                 query.value(6).toInt()};
    }
    // Names are quoted by this connection's dialect.
    return PSQLTableDDL(Dialect(), tableName, fields);
}

QString TConnectionPSQL::GetDescription() const
{
    // A connection string is shown through DescribeConnectionString; a data source name is shown
    // as it stands.
    return m_useConnectionString ? DescribeConnectionString(m_databaseName) : m_databaseName;
}

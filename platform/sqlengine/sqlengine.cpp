/*
 * Lets SQL read and change registered TDataSets by presenting each one as an eponymous SQLite
 * virtual table on a private in-memory connection. RegisterDataSet installs one module per name,
 * carrying a shared TEngineTable. SQLite then calls tableConnect to declare the columns from the
 * fields, tableBestIndex, cursorFilter, cursorNext and cursorColumn to read rows by position or
 * bookmark, tableUpdate to append, edit or delete through the dataset, and the transaction
 * callbacks to run the table's hooks. CreateQuery and ExecSQL run SQL on that connection, and
 * RefuseChanges only prepares a statement in order to reject one that writes. The destructor
 * closes the connection first and only then clears the datasets and hooks from the shared records.
 */
#include "platform/sqlengine/sqlengine.h"

#include "platform/core/exceptions.h"
#include "platform/core/invariant.h"
#include "platform/core/sysutils.h"
#include "platform/core/wallclock.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/params.h"
#include "platform/dataset/sqlcursor.h"
#include "platform/dataset/sqldataset.h"
#include "platform/dataset/sqlitedialect.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

// A registered dataset as the module sees it. Every virtual table made for
// it shares it, so it outlives the engine while SQLite still holds them.
struct TEngineTable
{
    QString Name;
    // The QPointer turns null once the dataset is destroyed. Every callback checks this and
    // reports the table as no longer available.
    QPointer<TDataSet> DataSet;
    TSqlEngine::TTableHooks Hooks;
    bool ReadOnly = false;
    bool Changed = false;     // a statement of the open transaction changed rows
    bool Committed = false;   // the transaction's changes were handed to Commit
};

namespace {

using TablePtr = std::shared_ptr<TEngineTable>;

// tableConnect allocates this for SQLite, and tableDisconnect deletes it. Its shared pointer keeps
// the TEngineTable alive for as long as SQLite uses the table.
struct TTableVTab : sqlite3_vtab
{
    TablePtr Table;
};

struct TTableCursor : sqlite3_vtab_cursor
{
    std::unique_ptr<TRecordBuffer> Buffer;
    // For a sequenced dataset this is the row index. Otherwise only whether it is zero matters:
    // zero means reading starts at the first record.
    int Position = 0;
    bool Single = false;   // looked up by row id: one row at most
    bool Eof = true;
};

TablePtr &tableOf(sqlite3_vtab *vtab)
{
    return static_cast<TTableVTab *>(vtab)->Table;
}

TTableCursor &cursorOf(sqlite3_vtab_cursor *cursor)
{
    return *static_cast<TTableCursor *>(cursor);
}

int fail(sqlite3_vtab *vtab, const QString &message)
{
    // Any earlier message is freed first, so repeated failures on one table do not leak. SQLite
    // reports whatever zErrMsg holds.
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
    return SQLITE_ERROR;
}

// The dataset of a table, or null with the error set when it went away.
TDataSet *dataSetOf(sqlite3_vtab *vtab)
{
    TEngineTable &table = *tableOf(vtab);
    if (!table.DataSet)
        fail(vtab, QStringLiteral("Table %1 is no longer available").arg(table.Name));
    return table.DataSet;
}

// Runs work, turning an exception into the table's error.
template<typename Work>
int guarded(sqlite3_vtab *vtab, Work work)
{
    try {
        return work();
    } catch (const Exception &e) {
        return fail(vtab, e.message());
    } catch (const std::exception &e) {
        return fail(vtab, QString::fromUtf8(e.what()));
    }
}

// The declared type sets the column affinity SQLite applies. Field types not listed here are
// declared as TEXT.
QString declaredType(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
        return QStringLiteral("INTEGER");
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return QStringLiteral("REAL");
    case ftBoolean:
        return QStringLiteral("BOOLEAN");
    case ftDate:
        return QStringLiteral("DATE");
    case ftTime:
        return QStringLiteral("TIME");
    case ftDateTime: case ftTimeStamp:
        return QStringLiteral("DATETIME");
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

QString quoted(const QString &name)
{
    // Double quotes inside the name are doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

int tableConnect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **out, char **error)
{
    // aux is the heap TablePtr handed to sqlite3_create_module_v2. It is copied here, so each
    // connected table shares the same record.
    const TablePtr table = *static_cast<TablePtr *>(aux);
    auto report = [error](const QString &message) {
        *error = sqlite3_mprintf("%s", message.toUtf8().constData());
        return SQLITE_ERROR;
    };
    TDataSet *dataSet = table->DataSet;
    if (!dataSet)
        return report(QStringLiteral("Table %1 is no longer available").arg(table->Name));
    QStringList columns;
    try {
        // The dataset is opened to read its fields. The column order follows the field order,
        // which cursorColumn and setFields depend on because they match column i to Fields(i).
        if (!dataSet->Active())
            dataSet->Open();
        for (const TField *field : dataSet->Fields())
            columns << quoted(field->FieldName()) + QLatin1Char(' ') + declaredType(field->DataType());
    } catch (const Exception &e) {
        return report(e.message());
    }
    // sqlite3_declare_vtab ignores the table name, so "x" is only there to complete the statement.
    const QByteArray ddl = (QStringLiteral("CREATE TABLE x(") + columns.join(QStringLiteral(", ")) + QLatin1Char(')')).toUtf8();
    if (sqlite3_declare_vtab(db, ddl.constData()) != SQLITE_OK)
        return report(QStringLiteral("Table %1: %2").arg(table->Name, QString::fromUtf8(sqlite3_errmsg(db))));
    auto *vtab = new TTableVTab();
    vtab->Table = table;
    *out = vtab;
    return SQLITE_OK;
}

int tableDisconnect(sqlite3_vtab *vtab)
{
    delete static_cast<TTableVTab *>(vtab);
    return SQLITE_OK;
}

constexpr int ScanAll = 0;
constexpr int ByRowId = 1;

int tableBestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &constraint = info->aConstraint[i];
        // Only an equality test on the row id (column -1) is used. argvIndex 1 passes its value to
        // cursorFilter as argv[0], and omit tells SQLite not to test it again.
        if (constraint.usable && constraint.iColumn == -1 && constraint.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = ByRowId;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }
    TDataSet *dataSet = tableOf(vtab)->DataSet;
    // The cost equals the expected row count. An empty active dataset counts as 1 row, and a
    // missing or closed one is assumed to have 1000000.
    const int rows = dataSet && dataSet->Active() ? qMax(1, dataSet->RecordCount()) : 1000000;
    info->idxNum = ScanAll;
    info->estimatedCost = rows;
    info->estimatedRows = rows;
    return SQLITE_OK;
}

int cursorOpen(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    *out = new TTableCursor();
    return SQLITE_OK;
}

int cursorClose(sqlite3_vtab_cursor *cursor)
{
    delete static_cast<TTableCursor *>(cursor);
    return SQLITE_OK;
}

// Reads the row at the cursor's position (the first one at position 0).
void readRow(TDataSet &dataSet, TTableCursor &cursor)
{
    // A sequenced dataset is read by index. Any other dataset is read as the record after the
    // buffer's bookmark, and an empty bookmark means the first record.
    if (dataSet.IsSequenced())
        cursor.Eof = !dataSet.GetRecordAt(cursor.Position, *cursor.Buffer);
    else
        cursor.Eof = !dataSet.ReadNextRecord(cursor.Position == 0 ? TBookmark() : cursor.Buffer->Bookmark, *cursor.Buffer);
}

int cursorFilter(sqlite3_vtab_cursor *base, int idxNum, const char *, int, sqlite3_value **argv)
{
    TTableCursor &cursor = cursorOf(base);
    TDataSet *dataSet = dataSetOf(base->pVtab);
    if (!dataSet)
        return SQLITE_ERROR;
    return guarded(base->pVtab, [&] {
        // closed by its owner since it was first read: read again
        if (!dataSet->Active())
            dataSet->Open();
        // The buffer is kept when SQLite filters the same cursor again.
        if (!cursor.Buffer)
            cursor.Buffer = dataSet->NewRecordBuffer();
        cursor.Position = 0;
        cursor.Single = idxNum == ByRowId;
        if (cursor.Single) {
            // a row id given as a text or a fraction names no row
            const bool integer = sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER;
            // With no integer, or no record under that bookmark, the lookup yields no row and the
            // cursor is at its end.
            cursor.Eof = !integer
                         || !dataSet->ReadRecord(TDataSet::IntToBookmark(sqlite3_value_int64(argv[0])), *cursor.Buffer);
        } else {
            readRow(*dataSet, cursor);
        }
        return SQLITE_OK;
    });
}

int cursorNext(sqlite3_vtab_cursor *base)
{
    TTableCursor &cursor = cursorOf(base);
    // A row-id lookup yields at most one row, so the first call to next ends it.
    if (cursor.Single) {
        cursor.Eof = true;
        return SQLITE_OK;
    }
    TDataSet *dataSet = dataSetOf(base->pVtab);
    if (!dataSet)
        return SQLITE_ERROR;
    return guarded(base->pVtab, [&] {
        // For bookmark reading the counter only has to differ from zero, so that readRow continues
        // after the buffer's bookmark.
        ++cursor.Position;
        readRow(*dataSet, cursor);
        return SQLITE_OK;
    });
}

int cursorEof(sqlite3_vtab_cursor *cursor)
{
    return cursorOf(cursor).Eof;
}

void resultText(sqlite3_context *context, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this returns.
    sqlite3_result_text64(context, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// A field's value as SQLite holds it: dates and times as ISO texts,
// Booleans as 0 and 1.
void resultValue(sqlite3_context *context, const TField &field)
{
    const QVariant value = field.AsVariant();
    // A null or empty value becomes SQL NULL, whatever the field's type.
    if (VarIsNullOrEmpty(value)) {
        sqlite3_result_null(context);
        return;
    }
    switch (field.DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
        sqlite3_result_int64(context, value.toLongLong());
        return;
    case ftBoolean:
        sqlite3_result_int(context, value.toBool() ? 1 : 0);
        return;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        sqlite3_result_double(context, value.toDouble());
        return;
    case ftDate:
        resultText(context, value.toDate().toString(Qt::ISODate));
        return;
    case ftTime:
        resultText(context, InvariantTime(ToWallTime(value)));
        return;
    case ftDateTime: case ftTimeStamp:
        resultText(context, InvariantDateTime(ToWallDateTime(value)));
        return;
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_result_blob64(context, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    default:
        resultText(context, value.toString());
        return;
    }
}

int cursorColumn(sqlite3_vtab_cursor *base, sqlite3_context *context, int column)
{
    // a column an UPDATE leaves as it is keeps its text untouched
    if (sqlite3_vtab_nochange(context))
        return SQLITE_OK;
    TTableCursor &cursor = cursorOf(base);
    TDataSet *dataSet = dataSetOf(base->pVtab);
    if (!dataSet)
        return SQLITE_ERROR;
    return guarded(base->pVtab, [&] {
        const TDataSet::TReadScope scope(*dataSet, *cursor.Buffer);
        // The column number is the field index, in the order tableConnect declared.
        resultValue(context, *dataSet->Fields().Fields(column));
        return SQLITE_OK;
    });
}

int cursorRowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *rowid)
{
    *rowid = TDataSet::BookmarkToInt(cursorOf(cursor).Buffer->Bookmark);
    return SQLITE_OK;
}

// A value SQLite hands over, as the field takes it: ISO dates and times
// are read as such, other texts the field's own way.
QVariant fieldValue(sqlite3_value *value, const TField &field)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return Null();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
    default:
        break;
    }
    // Only text reaches this point. A text that does not read as the field's date, time or Boolean
    // is passed on as it stands.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                           sqlite3_value_bytes(value));
    if (field.DataType() == ftDate) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return date;
    } else if (field.DataType() == ftTime) {
        if (TWallTime time; ReadIsoTime(text, time))
            return QVariant::fromValue(time);
    } else if (field.DataType() == ftDateTime || field.DataType() == ftTimeStamp) {
        if (TWallDateTime dateTime; ReadIsoDateTime(text, dateTime))
            return QVariant::fromValue(dateTime);
    } else if (field.DataType() == ftBoolean) {
        // "TRUE" and "1" become true. Any other text, such as "yes", stays text and is left to the
        // field.
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
            return false;
    }
    return text;
}

void setFields(TDataSet &dataSet, int count, sqlite3_value **values)
{
    // values holds the columns in field order, so value i goes to Fields(i).
    for (int i = 0; i < count; ++i) {
        if (sqlite3_value_nochange(values[i]))
            continue;
        TField &field = *dataSet.Fields().Fields(i);
        const QVariant value = fieldValue(values[i], field);
        // a text field would keep only the start of a longer value
        if (IsStringFieldType(field.DataType()) && field.Size() > 0 && value.typeId() == QMetaType::QString
            && value.toString().size() > field.Size())
            throw EDatabaseError(QStringLiteral("The value '%1' is longer than the %2 characters of field '%3'")
                                     .arg(value.toString()).arg(field.Size()).arg(field.FieldName()));
        field.SetAsVariant(value);
    }
}

QString readOnlyMessage(const QString &table)
{
    return QStringLiteral("Table %1 is read-only").arg(table);
}

// SQLite's convention for argv: with one argument, delete the row argv[0]. With argv[0] NULL,
// insert a row. Otherwise update the row argv[0], where argv[1] is its new row id and the columns
// follow from argv[2].
int tableUpdate(sqlite3_vtab *vtab, int argc, sqlite3_value **argv, sqlite3_int64 *rowid)
{
    TEngineTable &table = *tableOf(vtab);
    TDataSet *dataSet = dataSetOf(vtab);
    if (!dataSet)
        return SQLITE_ERROR;
    if (table.ReadOnly)
        return fail(vtab, readOnlyMessage(table.Name));
    // This is set before the work runs, so a failed change still makes tableRollback run the
    // Rollback hook.
    table.Changed = true;
    const int rc = guarded(vtab, [&] {
        const bool inserting = sqlite3_value_type(argv[0]) == SQLITE_NULL;
        // Any row id given for an insert is refused, as is an update that would move a row to
        // another id, such as SET rowid = 5 on row 3.
        if (argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL
            && (inserting || sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1])))
            throw EDatabaseError(QStringLiteral("The row ids of table %1 are its own and cannot be set").arg(table.Name));
        if (inserting) {
            dataSet->Append();
            setFields(*dataSet, argc - 2, argv + 2);
            dataSet->Post();
            *rowid = TDataSet::BookmarkToInt(dataSet->GetBookmark());
            return SQLITE_OK;
        }
        dataSet->GotoBookmark(TDataSet::IntToBookmark(sqlite3_value_int64(argv[0])));
        if (argc == 1) {
            dataSet->Delete();
        } else {
            dataSet->Edit();
            setFields(*dataSet, argc - 2, argv + 2);
            dataSet->Post();
        }
        return SQLITE_OK;
    });
    // An append or edit that failed is cancelled, so the dataset is not left in insert or edit
    // state.
    if (rc != SQLITE_OK && (dataSet->State() == dsEdit || dataSet->State() == dsInsert))
        dataSet->Cancel();
    return rc;
}

// Runs a hook of the table, turning its exception into the table's error.
int runHook(sqlite3_vtab *vtab, const std::function<void()> &hook)
{
    if (!hook)
        return SQLITE_OK;
    return guarded(vtab, [&] {
        hook();
        return SQLITE_OK;
    });
}

int tableBegin(sqlite3_vtab *vtab)
{
    TEngineTable &table = *tableOf(vtab);
    table.Changed = false;
    table.Committed = false;
    // A new transaction starts without changes, so tableSync and tableRollback only act on what
    // this transaction does.
    return runHook(vtab, table.Hooks.Begin);
}

// Changes are made durable here rather than in xCommit, which cannot fail.
int tableSync(sqlite3_vtab *vtab)
{
    TEngineTable &table = *tableOf(vtab);
    // A table this transaction did not change does not run its Commit hook.
    if (!table.Changed)
        return SQLITE_OK;
    const int rc = runHook(vtab, table.Hooks.Commit);
    // The flag records that the hook succeeded, so that tableRollback can tell the table already
    // wrote its changes.
    table.Committed = rc == SQLITE_OK;
    return rc;
}

int tableCommit(sqlite3_vtab *vtab)
{
    TEngineTable &table = *tableOf(vtab);
    // The work was done in tableSync, so here only the flags are reset.
    table.Changed = false;
    table.Committed = false;
    return SQLITE_OK;
}

int tableRollback(sqlite3_vtab *vtab)
{
    TEngineTable &table = *tableOf(vtab);
    if (table.Changed) {
        // another table's failed commit rolls back one already written: its
        // rows go back, and so does what was written
        if (runHook(vtab, table.Hooks.Rollback) != SQLITE_OK
            || (table.Committed && runHook(vtab, table.Hooks.Commit) != SQLITE_OK))
            qWarning("Rolling back table %s: %s", qPrintable(table.Name), vtab->zErrMsg);
    }
    table.Changed = false;
    table.Committed = false;
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module module{};
    // Version 1 provides no savepoint callbacks. Because xCreate is null, SQL can name the table
    // without CREATE VIRTUAL TABLE, and xDestroy has nothing to drop beyond what disconnect frees.
    module.iVersion = 1;
    module.xCreate = nullptr;   // eponymous only: the table is there under the module's name
    module.xConnect = tableConnect;
    module.xBestIndex = tableBestIndex;
    module.xDisconnect = tableDisconnect;
    module.xDestroy = tableDisconnect;
    module.xOpen = cursorOpen;
    module.xClose = cursorClose;
    module.xFilter = cursorFilter;
    module.xNext = cursorNext;
    module.xEof = cursorEof;
    module.xColumn = cursorColumn;
    module.xRowid = cursorRowid;
    module.xUpdate = tableUpdate;
    module.xBegin = tableBegin;
    module.xSync = tableSync;
    module.xCommit = tableCommit;
    module.xRollback = tableRollback;
    return module;
}

const sqlite3_module TableModule = makeModule();

sqlite3 *handleOf(const QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    // The QSQLITE driver hands its connection over as a "sqlite3*" variant. Any other driver gives
    // null.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

void deleteTable(void *table)
{
    // SQLite calls this when the module is dropped or the connection closes, freeing the TablePtr
    // that RegisterDataSet allocated.
    delete static_cast<TablePtr *>(table);
}

bool changesRows(const QString &statement)
{
    static const QStringList verbs = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                      QStringLiteral("REPLACE")};
    // The first word is cut off at the first character that is not a letter: " insert into t"
    // gives INSERT. A statement that starts with WITH or SELECT gives no verb, so ExecSQL returns
    // -1 for it.
    const QString first = statement.trimmed().section(QRegularExpression(QStringLiteral("[^A-Za-z]")), 0, 0,
                                                      QString::SectionSkipEmpty);
    return verbs.contains(first, Qt::CaseInsensitive);
}

} // namespace

TSqlEngine::TSqlEngine(QObject *parent)
    : QObject(parent)
    , m_connectionName(QStringLiteral("tarvel-engine-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_dialect(std::make_shared<TSQLiteDialect>())
{
    // The connection name contains a new UUID, so two engines never share a Qt connection.
    // ":memory:" gives each engine its own empty database.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open() || !handleOf(db)) {
        const QString message = db.lastError().text();
        // The handle is released before removeDatabase, because Qt warns when a connection is
        // removed while a QSqlDatabase still uses it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw EDatabaseError(QStringLiteral("The SQL engine cannot start: %1").arg(message));
    }
}

TSqlEngine::~TSqlEngine()
{
    {
        QSqlDatabase db = Database();
        // a transaction left open is rolled back here, while the datasets are there
        db.close();
    }
    // The inner scope ended the local handle above for the same reason.
    QSqlDatabase::removeDatabase(m_connectionName);
    // Records that something may still hold lose their dataset and hooks. After this, no callback
    // reaches a dataset that outlived the engine's use of it.
    for (const TablePtr &table : m_tables) {
        table->DataSet = nullptr;
        table->Hooks = {};
    }
}

QSqlDatabase TSqlEngine::Database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool TSqlEngine::IsRegistered(const QString &name) const
{
    return std::any_of(m_tables.cbegin(), m_tables.cend(), [&](const TablePtr &table) {
        // Names are compared case-insensitively, as SQLite treats table names.
        return table->Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

void TSqlEngine::RegisterDataSet(const QString &name, TDataSet *dataSet, const TTableHooks &hooks, bool readOnly)
{
    if (IsRegistered(name))
        throw EDatabaseError(QStringLiteral("Alias already exists"));
    auto table = std::make_shared<TEngineTable>();
    table->Name = name;
    table->DataSet = dataSet;
    table->Hooks = hooks;
    table->ReadOnly = readOnly;
    sqlite3 *handle = handleOf(Database());
    // The module is named after the table. SQLite owns the new TablePtr and frees it through
    // deleteTable. The table joins m_tables only after the module is created.
    if (sqlite3_create_module_v2(handle, name.toUtf8().constData(), &TableModule, new TablePtr(table), deleteTable)
        != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
    m_tables << table;
}

TSqlQueryDataSet *TSqlEngine::CreateQuery(QObject *owner, const QString &sql, const TSqlEngineParams &params)
{
    auto *query = new TSqlQueryDataSet(owner);
    query->SetDatabase(Database());
    query->SetDialect(m_dialect);
    query->SetSQL(sql);
    // Names the SQL does not use are ignored. The query is owned by owner.
    for (const auto &[name, value] : params)
        if (TParam *param = query->Params().FindParam(name))
            param->SetValue(value);
    return query;
}

int TSqlEngine::ExecSQL(const QString &sql, const TSqlEngineParams &params)
{
    const TParsedSQL parsed = ParseSQLParams(sql);
    QVariantList values;
    for (const QString &name : parsed.Names) {
        // Each parameter name in the SQL is matched case-insensitively. A name that appears twice
        // gets the value each time, and a missing one gets Null.
        const auto given = std::find_if(params.cbegin(), params.cend(), [&](const auto &param) {
            return param.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        values << (given != params.cend() ? given->second : Null());
    }
    const QString statement = m_dialect->OneStatement(Database(), parsed.SQL);
    QSqlQuery query = PrepareSqlQuery(Database(), statement, values);
    if (!query.exec())
        RaiseSqlError(query.lastError());
    const int rows = changesRows(statement) ? query.numRowsAffected() : -1;
    // This releases the statement's results, so the connection is not left with an unfinished
    // statement.
    query.finish();
    return rows;
}

namespace {

// The authorizer's actions that write, and which of its arguments names the table.
int writtenTableArgument(int action)
{
    // Returns which authorizer argument names the table: 1 or 2, or 0 for actions that do not
    // write.
    switch (action) {
    case SQLITE_INSERT: case SQLITE_UPDATE: case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TEMP_TABLE: case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW: case SQLITE_CREATE_VTABLE: case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE: case SQLITE_DROP_VIEW: case SQLITE_DROP_TEMP_VIEW: case SQLITE_DROP_VTABLE:
        return 1;
    case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TEMP_INDEX: case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER: case SQLITE_DROP_INDEX: case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TRIGGER: case SQLITE_DROP_TEMP_TRIGGER: case SQLITE_ALTER_TABLE:
        return 2;
    default:
        return 0;
    }
}

// Notes the first table a statement being prepared writes.
int noteWrittenTable(void *written, int action, const char *first, const char *second, const char *, const char *)
{
    auto &table = *static_cast<QString *>(written);
    const int argument = writtenTableArgument(action);
    // The authorizer is called for every action during prepare. Only the first table written is
    // kept.
    const char *name = argument == 1 ? first : argument == 2 ? second : nullptr;
    // SQLite's own tables (sqlite_master) change with the schema
    if (table.isEmpty() && name && qstrnicmp(name, "sqlite_", 7) != 0)
        table = QString::fromUtf8(name);
    return SQLITE_OK;
}

} // namespace

void TSqlEngine::RefuseChanges(const QString &sql) const
{
    sqlite3 *handle = handleOf(Database());
    const QByteArray statement = m_dialect->OneStatement(Database(), ParseSQLParams(sql).SQL).toUtf8();
    QString written;
    // The statement is prepared, never run, while the authorizer records the table it would write.
    // The authorizer is removed straight after prepare, whatever the result.
    sqlite3_set_authorizer(handle, noteWrittenTable, &written);
    sqlite3_stmt *prepared = nullptr;
    const int rc = sqlite3_prepare_v2(handle, statement.constData(), int(statement.size()), &prepared, nullptr);
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    // A null statement, as for empty SQL, counts as read-only.
    const bool readOnly = rc == SQLITE_OK && (!prepared || sqlite3_stmt_readonly(prepared));
    sqlite3_finalize(prepared);
    // a statement that changes no table (a pragma) would change nothing here either
    if (!readOnly && !written.isEmpty())
        throw EDatabaseError(readOnlyMessage(written));
    if (rc != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

/*
 * Datasets backed by SQL over a TRowStore: TSqlDataSet runs its SELECT through a dialect cursor
 * and reads rows into the store in packets, TSqlQueryDataSet supplies free SQL with named
 * parameters, and TSqlTableDataSet builds the SELECT from a table name and writes edits, inserts
 * and deletes back by key. A process-wide multi-hash records, by connection name, every dataset
 * whose cursor still has rows. On a dialect allowing one active statement, each new statement
 * first makes those datasets read their remaining rows, and a dataset that fails to, or whose
 * connection goes, gets a cursor that raises on every read. Database work runs through
 * RetryAfterReconnect, which repeats it once after a successful reconnect.
 */
#include "platform/dataset/sqldataset.h"

#include <QMultiHash>
#include <QSqlError>
#include <QSqlRecord>

#include <limits>

namespace {

// The datasets whose statements still have rows to give, by connection name.
QMultiHash<QString, TSqlDataSet *> &PendingDataSets()
{
    // A function-local static: built on first use and shared by every dataset in the process;
    // several datasets on one connection are all kept under its name.
    static QMultiHash<QString, TSqlDataSet *> pending;
    return pending;
}

// The rest of a statement's rows when they could not be read: reading on
// says why, where a cursor at its end would say there are no more.
class TFailedCursor : public TSqlCursor
{
public:
    // Keeps the record so that Record still describes the columns after the real cursor is gone.
    TFailedCursor(QSqlRecord record, const QString &reason) : m_record(std::move(record)), m_reason(reason) {}
    QSqlRecord Record() const override { return m_record; }
    bool Fetch(TRowStore &) override
    {
        // Raises on every read with the reason, for example "Not every row was read: the
        // connection was closed. ...", so this cursor never reports the end of its rows.
        DatabaseError(QStringLiteral("Not every row was read: %1. Open the rows again to see them all.").arg(m_reason));
    }

private:
    QSqlRecord m_record;
    QString m_reason;
};

} // namespace

// --- TSqlDataSet ---

TSqlDataSet::TSqlDataSet(QObject *owner)
    : TRowDataSet(owner)
    , m_dialect(StandardSqlDialect())
{
}

TSqlDataSet::~TSqlDataSet()
{
    CloseOnDestroy();
}

QSqlDatabase TSqlDataSet::Database() const
{
    // Looked up by name with open set to false, so this call never opens the connection; only the
    // name is kept on the dataset.
    return QSqlDatabase::database(m_connectionName, false);
}

void TSqlDataSet::SetDatabase(const QSqlDatabase &database)
{
    // Allowed only while the dataset is closed, since the cursor and the store belong to the
    // connection they were read from.
    CheckInactive();
    m_connectionName = database.connectionName();
}

void TSqlDataSet::SetDialect(std::shared_ptr<const TSqlDialect> dialect)
{
    CheckInactive();
    // A null dialect falls back to the standard one, so m_dialect is never null.
    m_dialect = dialect ? std::move(dialect) : StandardSqlDialect();
}

void TSqlDataSet::FinishPendingRows(const QSqlDatabase &database, const TSqlDataSet *except)
{
    // values() returns a copy, so a FetchAll that reaches the last row and leaves the hash through
    // SetSqlCursor does not disturb the loop.
    for (TSqlDataSet *dataSet : PendingDataSets().values(database.connectionName())) {
        // except is the dataset whose own change is about to run; that change sets its rows aside
        // itself instead of reading them through.
        if (dataSet == except)
            continue;
        try {
            dataSet->FetchAll();
        } catch (const Exception &e) {
            // the error goes to the statement that waited; the rows stay short
            dataSet->m_cursor = std::make_unique<TFailedCursor>(dataSet->m_record, e.message());
            throw;
        }
    }
}

void TSqlDataSet::AbandonPendingRows(const QSqlDatabase &database)
{
    // No Cancel is sent, since the server can no longer be reached.
    StopPendingRows(database, QStringLiteral("the connection to the server was lost"), false);
}

void TSqlDataSet::EndPendingRows(const QSqlDatabase &database)
{
    // Cancel lets the database stop sending rows before the cursor is replaced.
    StopPendingRows(database, QStringLiteral("the connection was closed"), true);
}

void TSqlDataSet::StopPendingRows(const QSqlDatabase &database, const QString &reason, bool cancel)
{
    const QString name = database.connectionName();
    for (TSqlDataSet *dataSet : PendingDataSets().values(name)) {
        // Each dataset is removed from the copy's key as it is visited; the cursor assigned below
        // does not put it back.
        PendingDataSets().remove(name, dataSet);
        if (cancel)
            dataSet->m_cursor->Cancel();
        dataSet->m_cursor = std::make_unique<TFailedCursor>(dataSet->m_record, reason);
    }
}

void RetryAfterReconnect(const std::function<void()> &work, const std::function<bool()> &reconnect)
{
    try {
        // work runs at most twice: once more only when reconnect is set and reports success. A
        // second failure, or any exception other than EDatabaseError, propagates.
        work();
    } catch (const EDatabaseError &) {
        if (!reconnect || !reconnect())
            throw;
        work();
    }
}

void ChangeAfterReconnect(const std::function<void()> &prepare, const std::function<void()> &change,
                          const std::function<bool()> &reconnect)
{
    // Only the preparation is retried. reconnect is called again before change whenever it is set,
    // and change runs once, so a failure in it propagates without a retry.
    RetryAfterReconnect(prepare, reconnect);
    if (reconnect)
        reconnect();
    change();
}

void TSqlDataSet::Reconnecting(const std::function<void()> &work)
{
    RetryAfterReconnect(work, m_reconnect);
}

void TSqlDataSet::Changing(const std::function<void()> &change)
{
    // the dataset's own rows still to come are its change's to set aside
    ChangeAfterReconnect(
        [this] {
            // Leaves this dataset out; its pending rows are dealt with by the change itself.
            if (Dialect().OneActiveStatement())
                FinishPendingRows(Database(), this);
        },
        change, m_reconnect);
}

void TSqlDataSet::SetSqlCursor(std::unique_ptr<TSqlCursor> cursor)
{
    // Removed first, so a dataset appears at most once under its connection; it is inserted only
    // while it holds a cursor.
    PendingDataSets().remove(m_connectionName, this);
    m_cursor = std::move(cursor);
    if (m_cursor)
        PendingDataSets().insert(m_connectionName, this);
}

QSqlQuery TSqlDataSet::Prepare(const QString &statement, const QVariantList &parameters) const
{
    const QSqlDatabase database = Database();
    // Reads the open statements of every other dataset on this connection, this one's included, to
    // the end before a new statement is prepared.
    if (Dialect().OneActiveStatement())
        FinishPendingRows(database);
    return Dialect().PrepareQuery(database, statement, parameters);
}

void TSqlDataSet::ExecuteSelect()
{
    // The old cursor goes first, so it is neither pending nor read through by FinishPendingRows
    // below.
    SetSqlCursor(nullptr);
    Reconnecting([this] {
        const QSqlDatabase database = Database();
        if (Dialect().OneActiveStatement())
            FinishPendingRows(database);
        // Runs inside Reconnecting, so a failed open is repeated once after a reconnect.
        SetSqlCursor(Dialect().OpenCursor(database, SelectStatement(), SelectParameters()));
    });
    // The record is kept beyond the cursor, for the field definitions and for any TFailedCursor
    // that later replaces it.
    m_record = m_cursor->Record();
}

void TSqlDataSet::InternalOpen()
{
    ExecuteSelect();
    InternalInitFieldDefs();
    // The store takes every column of the record, hidden ones included; only the visible ones
    // become fields.
    SetStore(std::make_unique<TRowStore>(m_record.count()));
}

void TSqlDataSet::InternalClose()
{
    SetSqlCursor(nullptr);
    m_runAgain = false;
    m_heldKeys.clear();
    TakeStore();
}

void TSqlDataSet::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    // Hidden columns sit at the end of the record (the row id a table dataset adds, for one) and
    // get no field.
    const int count = m_record.count() - HiddenColumns();
    for (int i = 0; i < count; ++i) {
        TFieldDef def = Dialect().FieldDefFor(m_record.field(i));
        // Every field needs a name of its own: "ID", "ID_1", ...
        QString name = def.Name.isEmpty() ? QStringLiteral("COLUMN%1").arg(i + 1) : def.Name;
        // For example, three columns named ID become ID, ID_1 and ID_2, and an unnamed third
        // column becomes COLUMN3.
        for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n)
            name = def.Name + QStringLiteral("_%1").arg(n);
        TFieldDef &added = FieldDefs().Add(name, def.DataType, def.Size);
        added.Precision = def.Precision;
        added.Attributes = def.Attributes;
    }
}

// Appends up to count rows and returns whether any were added. A set-aside statement is run again
// first, and while keys are held each row is read through FetchUnlessHeld, which skips rows
// already in the store. For example, with count 3, the held key A and rows A, B, C, D, row A is
// skipped and B, C and D are appended. Any exception drops the cursor and the held keys, so the
// rows read so far stand as complete, and the error propagates.
bool TSqlDataSet::FetchRows(int count)
{
    int fetched = 0;
    try {
        if (m_runAgain)
            RunAgain();
        while (m_cursor && fetched < count) {
            if (!m_heldKeys.isEmpty()) {
                if (FetchUnlessHeld())
                    ++fetched;
            } else if (!m_cursor->Fetch(Store())) {
                SetSqlCursor(nullptr);   // the last row: the statement is done
            } else {
                ++fetched;
            }
        }
    } catch (...) {
        SetSqlCursor(nullptr);
        m_heldKeys.clear();
        throw;
    }
    // Once the statement is done, no later row can match a held key.
    if (!m_cursor)
        m_heldKeys.clear();
    return fetched > 0;
}

// Stops the statement without reading its rest. The next FetchRows runs it again and skips, by
// key, the rows the store already has.
void TSqlDataSet::SetRestAside()
{
    if (!m_cursor)
        return;
    m_cursor->Cancel();
    SetSqlCursor(nullptr);
    m_heldKeys.clear();
    m_runAgain = true;
}

void TSqlDataSet::RunAgain()
{
    m_runAgain = false;
    // Raises when the result's column count has changed, since the stored rows would no longer
    // line up.
    ExecuteSelectAgain();
    for (int i = 0; i < Store().Count(); ++i) {
        const QString key = RowKey(Store(), i);
        // A row with an empty key cannot be recognised on the rerun, so it is not held.
        if (!key.isEmpty())
            m_heldKeys.insert(key);
    }
}

bool TSqlDataSet::FetchUnlessHeld()
{
    // A one-row scratch store, so the row can be checked by key before it reaches the real store.
    TRowStore row(Store().Columns());
    if (!m_cursor->Fetch(row)) {
        SetSqlCursor(nullptr);
        return false;
    }
    // A held key is released by the first row that matches it, so each held key skips exactly one
    // row, which is already in the store.
    if (m_heldKeys.remove(RowKey(row, 0)))
        return false;
    // The row gets a new id from the real store and keeps its place after every earlier row.
    Store().Append(row.Row(0));
    return true;
}

int TSqlDataSet::GetKnownRecordCount()
{
    // With every row read, the store's own count is exact.
    if (!MoreRows())
        return TRowDataSet::GetKnownRecordCount();
    // a second statement would make the open one read all its rows first
    if (Dialect().OneActiveStatement())
        return -1;
    // Counts with a separate COUNT statement and the same parameters; a failure, a non-numeric
    // result or a result beyond the int range gives -1, meaning unknown.
    try {
        QSqlQuery count = Prepare(Dialect().CountStatement(SelectStatement()), SelectParameters());
        count.setForwardOnly(true);
        if (count.exec() && count.next()) {
            bool ok = false;
            const qint64 rows = count.value(0).toLongLong(&ok);
            if (ok && rows >= 0 && rows <= std::numeric_limits<int>::max())
                return int(rows);
        }
    } catch (const Exception &) {
    }
    return -1;
}

bool TSqlDataSet::GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value)
{
    if (!TRowDataSet::GetFieldData(field, buffer, value))
        return false;
    value = Dialect().FieldValue(*field, value);
    return true;
}

QVariant TSqlDataSet::TypedValue(const TField &field, const QString &text, const QVariant &native) const
{
    return Dialect().TypedValue(field, text, native);
}

QVariant TSqlDataSet::KeptText(const TField &field, const QString &text) const
{
    return Dialect().KeptText(field, text);
}

QString TSqlDataSet::KeptTextShown(const TField &field, const QString &kept) const
{
    return Dialect().KeptTextShown(field, kept);
}

void TSqlDataSet::ExecuteSelectAgain()
{
    // Taken before ExecuteSelect replaces m_record.
    const int columns = m_record.count();
    ExecuteSelect();
    if (m_record.count() != columns)
        DatabaseError(QStringLiteral("The columns of the result changed; open it again"), this);
}

void TSqlDataSet::Requery()
{
    // Drops the set-aside state and every stored row; the new, empty store gives ids from the
    // start again.
    m_runAgain = false;
    m_heldKeys.clear();
    ExecuteSelectAgain();
    SetStore(std::make_unique<TRowStore>(m_record.count()));
}

void TSqlDataSet::InternalRefresh()
{
    const int index = Cursor();
    Requery();
    // Reads packets until the row at the old position exists or the rows run out. With the cursor
    // at 250 and packets of 100, reading stops at 300 rows; if only 180 rows remain, the cursor
    // becomes 179, and with none it becomes -1.
    while (Store().Count() <= index && FetchRows(PacketRecords())) {
    }
    SetCursor(qMin(index, Store().Count() - 1));
}

// --- TSqlQueryDataSet ---

TSqlQueryDataSet::TSqlQueryDataSet(QObject *owner)
    : TSqlDataSet(owner)
{
}

void TSqlQueryDataSet::SetSQL(const QString &sql)
{
    // Closed first, so an open result never outlives the statement and parameters it was read
    // with.
    Close();
    m_sql = sql;
    m_parsed = ParseSQLParams(sql);
    TParams params;
    // A name used twice gets one parameter; its type and value carry over, by name, from the
    // previous parameters.
    for (const QString &name : std::as_const(m_parsed.Names)) {
        if (params.FindParam(name))
            continue;
        TParam *param = params.CreateParam(ftUnknown, name);
        if (const TParam *old = m_params.FindParam(name)) {
            param->DataType = old->DataType;
            param->SetValue(old->Value());
        }
    }
    m_params = std::move(params);
}

QVariantList TSqlQueryDataSet::SelectParameters() const
{
    QVariantList values;
    // One value for each name in the order parsed, so a name used twice is bound twice; a missing
    // parameter binds Null().
    for (const QString &name : m_parsed.Names) {
        const TParam *param = m_params.FindParam(name);
        values << (param ? param->Value() : Null());
    }
    return values;
}

int TSqlQueryDataSet::ExecSQL()
{
    int rows = -1;
    // Runs through Changing, so on a one-statement dialect the other datasets' pending rows are
    // read before the statement is sent.
    Changing([&] {
        QSqlQuery query = Prepare(Dialect().OneStatement(Database(), m_parsed.SQL), SelectParameters());
        if (!query.exec())
            QueryError(query);
        // -1 when the driver cannot tell how many rows changed.
        rows = query.numRowsAffected();
    });
    return rows;
}

// --- TSqlTableDataSet ---

TSqlTableDataSet::TSqlTableDataSet(QObject *owner)
    : TSqlDataSet(owner)
{
}

void TSqlTableDataSet::SetTableName(const QString &name)
{
    // Closed first, since the key columns and the SELECT come from the table name.
    Close();
    m_tableName = name;
}

void TSqlTableDataSet::SetReadOnly(bool readOnly)
{
    Close();
    m_readOnly = readOnly;
}

bool TSqlTableDataSet::GetCanModify() const
{
    // A row must be identifiable to be written back; with m_byValues, InternalOpen makes every
    // column a key column, so this list is not empty.
    return !m_readOnly && !m_keyColumns.isEmpty();
}

QString TSqlTableDataSet::Quoted(const QString &identifier) const
{
    // The row id pseudo-column goes in as the dialect names it, without quoting.
    return identifier == m_rowIdColumn ? identifier : Dialect().QuoteName(identifier);
}

QString TSqlTableDataSet::QuotedTable() const
{
    return Dialect().QuoteTableName(m_tableName);
}

QString TSqlTableDataSet::SelectStatement() const
{
    // "SELECT t.*, ROWID": a star with more beside it must name its table
    QString sql = m_rowIdColumn.isEmpty() ? QStringLiteral("SELECT *")
                                          : QStringLiteral("SELECT %1.*, %2").arg(QuotedTable(), m_rowIdColumn);
    sql += QStringLiteral(" FROM ") + QuotedTable();
    if (Filtered() && !Filter().trimmed().isEmpty())
        sql += QStringLiteral(" WHERE (") + Filter() + QLatin1Char(')');
    return sql;
}

void TSqlTableDataSet::FindKey()
{
    const QSqlDatabase database = Database();
    if (Dialect().OneActiveStatement())
        FinishPendingRows(database);
    // Rows are identified by the primary key columns; failing those, by the dialect's row id;
    // failing that, by all their values, but only where the dialect can limit a change to one row.
    m_keyColumns = Dialect().KeyColumns(database, m_tableName);
    m_rowIdColumn.clear();
    if (m_keyColumns.isEmpty())
        m_rowIdColumn = Dialect().RowIdColumn(database, m_tableName);
    if (!m_rowIdColumn.isEmpty())
        m_keyColumns << m_rowIdColumn;
    m_byValues = m_keyColumns.isEmpty() && !Dialect().OneRowLimit().isEmpty();
}

void TSqlTableDataSet::InternalOpen()
{
    if (!Database().isOpen())
        DatabaseError(QStringLiteral("The database connection is not open"), this);
    // Runs before the base open, since SelectStatement needs m_rowIdColumn.
    Reconnecting([this] { FindKey(); });
    TSqlDataSet::InternalOpen();
    m_columns.clear();
    for (int i = 0; i < ResultRecord().count(); ++i)
        m_columns << ResultRecord().fieldName(i);
    // The row id is the last column of the SELECT.
    if (!m_rowIdColumn.isEmpty())
        m_columns.last() = m_rowIdColumn;   // whatever name the result gives it
    if (m_byValues)
        m_keyColumns = m_columns;
}

void TSqlTableDataSet::FilterChanged()
{
    // A new filter changes the SELECT itself, so every row is read again.
    Requery();
    TSqlDataSet::FilterChanged();
}

// For keys ID and CODE with values 5 and null, this gives ID = ? AND CODE IS NULL and appends 5 to
// parameters, because "= ?" never matches NULL. The parameters are appended, so values already in
// the list (an UPDATE's SET values) stay first.
QString TSqlTableDataSet::KeyCondition(const QVariantList &row, QVariantList &parameters) const
{
    QStringList conditions;
    for (const QString &key : m_keyColumns) {
        const int column = ColumnIndex(key);
        const QVariant value = row.value(column);
        if (VarIsNullOrEmpty(value)) {
            conditions << Quoted(key) + QStringLiteral(" IS NULL");
        } else {
            conditions << Quoted(key) + QStringLiteral(" = ?");
            parameters << value;
        }
    }
    return conditions.join(QStringLiteral(" AND "));
}

bool TSqlTableDataSet::ReadRow(const QVariantList &keyRow, QVariantList &row) const
{
    QVariantList parameters;
    const QString where = KeyCondition(keyRow, parameters);
    // "SELECT t.*, ROWID": a star with more beside it must name its table
    QString sql = m_rowIdColumn.isEmpty() ? QStringLiteral("SELECT *")
                                          : QStringLiteral("SELECT %1.*, %2").arg(QuotedTable(), m_rowIdColumn);
    sql += QStringLiteral(" FROM ") + QuotedTable()
        + QStringLiteral(" WHERE ") + where;
    // through the dialect's cursor, so the row's values have the types the dataset read
    const std::unique_ptr<TSqlCursor> cursor = Dialect().OpenCursor(Database(), sql, parameters);
    // A result with a different number of columns is not read into the row.
    if (cursor->Record().count() != m_columns.size())
        return false;
    TRowStore store(int(m_columns.size()));
    // No row matches: it is gone, or its key was not what was given. Only the first row found is
    // used.
    if (!cursor->Fetch(store))
        return false;
    row = store.Row(0);
    return true;
}

int TSqlTableDataSet::ColumnIndex(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // Case-insensitive, so a key name from the catalogue matches a result column written in
        // another case.
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TSqlTableDataSet::ExecKeyed(const QString &statement, const QVariantList &row, QVariantList parameters) const
{
    const QString where = KeyCondition(row, parameters);
    // Rows matched by all their values may be duplicates, and the limit keeps the change to one of
    // them.
    const QString limit = m_byValues ? Dialect().OneRowLimit() : QString();
    QSqlQuery query = Prepare(statement + QStringLiteral(" WHERE ") + where + limit, parameters);
    if (!query.exec())
        QueryError(query);
    // a database that counts changed rows counts none for an update to the
    // values the row has: the row is there all the same
    QVariantList found;
    // On a database that counts only changed rows, an UPDATE that sets a value the column already
    // had reports 0; the row is then read back, and only a failed read means it is missing.
    if (query.numRowsAffected() == 0 && !(Dialect().CountsChangedRows() && ReadRow(row, found)))
        DatabaseError(DbMessages::RowNotFound, this);
}

void TSqlTableDataSet::StopReading()
{
    // A rerun can skip rows only by a key text that tells them apart; by values RowKey is empty,
    // and rows with a null key may share one text, so the rest are read instead.
    if (m_byValues || HoldsNullKey())
        FetchAll();
    else
        SetRestAside();
}

bool TSqlTableDataSet::HoldsNullKey() const
{
    if (!MoreRows())
        return false;
    for (const QString &key : m_keyColumns) {
        const int column = ColumnIndex(key);
        for (int i = 0; i < Store().Count(); ++i) {
            // Checked only while rows remain, over every stored row for each key column.
            if (VarIsNull(Store().Value(i, column)))
                return true;
        }
    }
    return false;
}

QString TSqlTableDataSet::RowKey(const TRowStore &store, int index) const
{
    if (m_byValues)
        return QString();
    QString key;
    for (const QString &column : m_keyColumns) {
        const QVariant value = store.Value(index, ColumnIndex(column));
        // Each column adds its type id, a colon, its value and a 0x1F separator; the type id keeps
        // the integer 5 apart from the text "5", and bytes are written as hex.
        key += QString::number(value.typeId()) + QLatin1Char(':');
        if (value.typeId() == QMetaType::QByteArray)
            key += QString::fromLatin1(value.toByteArray().toHex());
        else if (!value.isNull())
            key += value.toString();
        key += QChar(0x1F);
    }
    return key;
}

void TSqlTableDataSet::PostEdit(TValueRecordBuffer &buffer)
{
    const int index = Cursor();
    // The row as it was before the edit: its key values find it in the table.
    const QVariantList old = Store().Row(index);
    QStringList assignments;
    QVariantList parameters;
    for (int c = 0; c < FieldDefs().Count(); ++c) {
        if (buffer.Changed.testBit(c)) {
            assignments << Quoted(m_columns.at(c)) + QStringLiteral(" = ?");
            parameters << buffer.Values.at(c);
        }
    }
    // With no field changed, nothing is sent.
    if (assignments.isEmpty())
        return;
    // The pending rows are dealt with before the UPDATE, since the SELECT and the change share the
    // connection.
    StopReading();
    ExecKeyed(QStringLiteral("UPDATE ") + QuotedTable() + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")),
              old, parameters);
    // The old values with the changes applied, so a changed key still finds the row afterwards; if
    // the reread fails, these values are stored as they are.
    QVariantList keyRow = old;
    for (int c = 0; c < FieldDefs().Count(); ++c) {
        if (buffer.Changed.testBit(c))
            keyRow[c] = buffer.Values.at(c);
    }
    QVariantList row;
    if (!ReadRow(keyRow, row))
        row = keyRow;
    // Replace keeps the row's id, and so its bookmark.
    Store().Replace(index, row);
}

void TSqlTableDataSet::PostInsert(TValueRecordBuffer &buffer, int index)
{
    const QString table = QuotedTable();
    QStringList columns;
    QStringList marks;
    QVariantList parameters;
    for (int c = 0; c < FieldDefs().Count(); ++c) {
        if (buffer.Changed.testBit(c)) {
            columns << Quoted(m_columns.at(c));
            marks << QStringLiteral("?");
            parameters << buffer.Values.at(c);
        }
    }
    QString sql;
    if (!columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else {
        QStringList all;
        for (int c = 0; c < FieldDefs().Count(); ++c)
            all << Quoted(m_columns.at(c));
        // Nothing was given, so the dialect writes its own form of an insert that takes every
        // default.
        sql = Dialect().EmptyInsert(table, all);
    }
    // Key columns the database fills in: the row id, and any key not given.
    const QList<int> generated = GeneratedKeys(buffer.Changed);
    if (Dialect().NewRowKey() == TSqlDialect::TNewRowKey::Returning && !generated.isEmpty()) {
        QStringList returned;
        for (const int column : generated)
            returned << Quoted(m_columns.at(column));
        sql += QStringLiteral(" RETURNING ") + returned.join(QStringLiteral(", "));
    }
    QSqlQuery query = Prepare(sql, parameters);
    if (!query.exec())
        QueryError(query);

    // The new row is read back by its key: the key values given, and those
    // the database filled in as the dialect learns them.
    QVariantList keyRow = buffer.Values;
    // The buffer holds only the fields; the hidden row id column beyond them starts as null.
    while (keyRow.size() < m_columns.size())
        keyRow << Null();
    QVariantList row;
    // When the key cannot be learnt or the row cannot be read back, the values given are stored
    // instead.
    if (!NewRowKey(query, buffer.Changed, keyRow) || !ReadRow(keyRow, row))
        row = keyRow;
    // -1 means append after every row.
    if (index < 0)
        index = Store().Count();
    const qint64 id = Store().Insert(index, row);
    SetCursor(index);
    // The bookmark is the store's row id, which stays with the row.
    buffer.Bookmark = IntToBookmark(id);
    buffer.BookmarkFlag = bfCurrent;
}

QList<int> TSqlTableDataSet::GeneratedKeys(const QBitArray &given) const
{
    QList<int> generated;
    for (const QString &key : m_keyColumns) {
        const int column = ColumnIndex(key);
        // The row id is always generated; any other key column only when no value was given for
        // it.
        if (key == m_rowIdColumn || !given.testBit(column))
            generated << column;
    }
    return generated;
}

bool TSqlTableDataSet::NewRowKeyKnown(const QBitArray &given) const
{
    const QList<int> generated = GeneratedKeys(given);
    // Returning learns any number of generated keys; LastInsertId and Query learn at most one;
    // None learns them only when there are none to learn.
    switch (Dialect().NewRowKey()) {
    case TSqlDialect::TNewRowKey::Returning:
        return true;
    case TSqlDialect::TNewRowKey::LastInsertId:
    case TSqlDialect::TNewRowKey::Query:
        return generated.size() <= 1;
    case TSqlDialect::TNewRowKey::None:
        break;
    }
    return generated.isEmpty();
}

bool TSqlTableDataSet::NewRowKey(QSqlQuery &insert, const QBitArray &given, QVariantList &keyRow) const
{
    const QList<int> generated = GeneratedKeys(given);
    if (!NewRowKeyKnown(given))
        return false;
    if (!generated.isEmpty()) {
        switch (Dialect().NewRowKey()) {
        case TSqlDialect::TNewRowKey::Returning:
            if (!insert.next())
                return false;
            for (int i = 0; i < generated.size(); ++i)
                keyRow[generated.at(i)] = insert.value(i);
            // ends the statement: a driver that runs an insert with a result
            // in a transaction of its own (Firebird's) commits it only then
            insert.clear();
            break;
        case TSqlDialect::TNewRowKey::LastInsertId:
            keyRow[generated.first()] = insert.lastInsertId();
            break;
        case TSqlDialect::TNewRowKey::Query: {
            // The insert is finished before a second statement runs on the same connection.
            insert.finish();
            QSqlQuery key = Prepare(Dialect().NewRowKeyQuery());
            if (!key.exec())
                QueryError(key);
            if (!key.next())
                return false;
            keyRow[generated.first()] = key.value(0);
            break;
        }
        case TSqlDialect::TNewRowKey::None:
            return false;
        }
    }
    // Every key column must have a value, or ReadRow could not find the new row.
    for (const QString &key : m_keyColumns) {
        if (VarIsNullOrEmpty(keyRow.at(ColumnIndex(key))))
            return false;
    }
    return true;
}

void TSqlTableDataSet::InternalPost()
{
    auto &buffer = static_cast<TValueRecordBuffer &>(*ActiveBuffer());
    if (State() == dsEdit) {
        Changing([&] { PostEdit(buffer); });
        return;
    }
    // A record inserted goes where the cursor stands, one appended after
    // every row. The rows still to come are read first, unless the new
    // row's key is learnt, by which the statement run again passes it over.
    const bool atCursor = buffer.BookmarkFlag == bfInserted && Cursor() >= 0 && Cursor() < Store().Count();
    if (atCursor && NewRowKeyKnown(buffer.Changed))
        StopReading();
    else
        FetchAll();
    const int index = atCursor ? Cursor() : -1;
    Changing([&] { PostInsert(buffer, index); });
}

void TSqlTableDataSet::InternalDelete()
{
    StopReading();
    // Taken after StopReading, which at most appends rows and leaves the cursor's row where it
    // was.
    const int index = Cursor();
    Changing([&] { ExecKeyed(QStringLiteral("DELETE FROM ") + QuotedTable(), Store().Row(index), {}); });
    // The row leaves the store only after the DELETE has succeeded; a failure leaves it in place.
    Store().Remove(index);
}

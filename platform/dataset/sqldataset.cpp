#include "platform/dataset/sqldataset.h"

#include <QSqlError>
#include <QSqlIndex>
#include <QSqlRecord>

namespace {

const QString RowNotFoundMessage = QStringLiteral(
    "Row cannot be located for updating. Some values may have been changed since it was last read.");

bool IsSQLite(const QSqlDatabase &database)
{
    return database.driverName() == QLatin1String("QSQLITE");
}

bool IsMySQL(const QSqlDatabase &database)
{
    return database.driverName() == QLatin1String("QMYSQL") || database.driverName() == QLatin1String("QMARIADB");
}

} // namespace

QString QuoteIdentifier(const QSqlDatabase &database, const QString &name, QSqlDriver::IdentifierType type)
{
    // The driver shows its quotes on a plain name; the name itself is quoted
    // here whole, its closing quotes doubled (the drivers leave alone names
    // that merely end with a quote, and split names at dots).
    const QSqlDriver *driver = database.driver();
    const QString probe = driver ? driver->escapeIdentifier(QStringLiteral("a"), type) : QString();
    QChar open = QLatin1Char('"');
    QChar close = QLatin1Char('"');
    if (probe.size() == 3 && probe.at(1) == QLatin1Char('a')) {
        open = probe.at(0);
        close = probe.at(2);
    }
    return open + QString(name).replace(close, QString(2, close)) + close;
}

// --- TSqlDataSet ---

TSqlDataSet::TSqlDataSet(QObject *owner)
    : TRowDataSet(owner)
{
}

TSqlDataSet::~TSqlDataSet()
{
    CloseOnDestroy();
}

QSqlDatabase TSqlDataSet::Database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void TSqlDataSet::SetDatabase(const QSqlDatabase &database)
{
    CheckInactive();
    m_connectionName = database.connectionName();
}

void TSqlDataSet::ExecuteSelect()
{
    m_cursor.reset();
    m_cursor = TSqlCursor::Open(Database(), SelectStatement(), SelectParameters());
    m_record = m_cursor->Record();
}

void TSqlDataSet::InternalOpen()
{
    ExecuteSelect();
    InternalInitFieldDefs();
    SetStore(std::make_unique<TRowStore>(m_record.count()));
}

void TSqlDataSet::InternalClose()
{
    m_cursor.reset();
    TakeStore();
}

TFieldDef TSqlDataSet::FieldDefFor(const QSqlField &column) const
{
    TFieldDef def;
    def.Name = column.name();
    def.Precision = qMax(0, column.precision());
    static const QHash<int, TFieldType> types = {
        {QMetaType::Bool, ftBoolean}, {QMetaType::Int, ftInteger}, {QMetaType::UInt, ftLargeint},
        {QMetaType::LongLong, ftLargeint}, {QMetaType::ULongLong, ftLargeint}, {QMetaType::Long, ftLargeint},
        {QMetaType::ULong, ftLargeint}, {QMetaType::Short, ftSmallint}, {QMetaType::Char, ftSmallint},
        {QMetaType::SChar, ftSmallint}, {QMetaType::UShort, ftWord}, {QMetaType::UChar, ftWord},
        {QMetaType::Double, ftFloat}, {QMetaType::Float, ftFloat}, {QMetaType::QByteArray, ftBlob},
        {QMetaType::QDate, ftDate}, {QMetaType::QTime, ftTime}, {QMetaType::QDateTime, ftDateTime}};
    def.DataType = types.value(column.metaType().id(), ftUnknown);
    if (def.DataType == ftInteger && IsSQLite(Database()))
        def.DataType = ftLargeint;   // SQLite's integers are 64-bit whatever the declared type
    if (def.DataType == ftUnknown) {
        // Texts; very long ones are memos. A length the driver does not know stays 0.
        def.DataType = column.length() > 8192 ? ftMemo : ftString;
        def.Size = column.length() > 0 && column.length() <= 8192 ? column.length() : 0;
    }
    if (column.isReadOnly())
        def.Attributes |= faReadonly;
    return def;
}

void TSqlDataSet::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    const int count = m_record.count() - HiddenColumns();
    for (int i = 0; i < count; ++i) {
        TFieldDef def = FieldDefFor(m_record.field(i));
        // Every field needs a name of its own: "ID", "ID_1", ...
        QString name = def.Name.isEmpty() ? QStringLiteral("COLUMN%1").arg(i + 1) : def.Name;
        for (int n = 1; FieldDefs().IndexOf(name) >= 0; ++n)
            name = def.Name + QStringLiteral("_%1").arg(n);
        TFieldDef &added = FieldDefs().Add(name, def.DataType, def.Size);
        added.Precision = def.Precision;
        added.Attributes = def.Attributes;
    }
}

bool TSqlDataSet::FetchRows(int count)
{
    int fetched = 0;
    try {
        while (m_cursor && fetched < count) {
            if (!m_cursor->Fetch(Store()))
                m_cursor.reset();   // the last row: the statement is done
            else
                ++fetched;
        }
    } catch (...) {
        m_cursor.reset();
        throw;
    }
    return fetched > 0;
}

bool TSqlDataSet::GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value)
{
    QVariant raw;
    if (!TRowDataSet::GetFieldData(field, buffer, raw)) {
        value = raw;
        return false;
    }
    // A value the column's type cannot hold (SQLite keeps what it is given) is shown as it is.
    try {
        value = field->ToNative(raw);
    } catch (const Exception &) {
        value = raw;
    }
    return true;
}

void TSqlDataSet::Requery()
{
    const int columns = m_record.count();
    ExecuteSelect();
    if (m_record.count() != columns)
        DatabaseError(QStringLiteral("The columns of the result changed; open it again"), this);
    SetStore(std::make_unique<TRowStore>(columns));
}

void TSqlDataSet::InternalRefresh()
{
    const int index = Cursor();
    Requery();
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
    Close();
    m_sql = sql;
    m_parsed = ParseSQLParams(sql);
    TParams params;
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
    for (const QString &name : m_parsed.Names) {
        const TParam *param = m_params.FindParam(name);
        values << (param ? param->Value() : Null());
    }
    return values;
}

int TSqlQueryDataSet::ExecSQL()
{
    QSqlQuery query = Prepare(m_parsed.SQL, SelectParameters());
    if (!query.exec())
        QueryError(query);
    return query.numRowsAffected();
}

// --- TSqlTableDataSet ---

TSqlTableDataSet::TSqlTableDataSet(QObject *owner)
    : TSqlDataSet(owner)
{
}

void TSqlTableDataSet::SetTableName(const QString &name)
{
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
    return !m_readOnly && !m_keyColumns.isEmpty();
}

QString TSqlTableDataSet::Quoted(const QString &identifier) const
{
    return identifier == m_rowIdColumn ? identifier : QuoteIdentifier(Database(), identifier);
}

QString TSqlTableDataSet::QuotedTable() const
{
    return QuoteIdentifier(Database(), m_tableName, QSqlDriver::TableName);
}

QString TSqlTableDataSet::SelectStatement() const
{
    QString sql = QStringLiteral("SELECT *");
    if (!m_rowIdColumn.isEmpty())
        sql += QStringLiteral(", ") + m_rowIdColumn;
    sql += QStringLiteral(" FROM ") + QuotedTable();
    if (Filtered() && !Filter().trimmed().isEmpty())
        sql += QStringLiteral(" WHERE (") + Filter() + QLatin1Char(')');
    return sql;
}

void TSqlTableDataSet::FindKey()
{
    m_keyColumns.clear();
    m_rowIdColumn.clear();
    const QSqlDatabase database = Database();
    const QSqlIndex primary = database.primaryIndex(m_tableName);
    for (int i = 0; i < primary.count(); ++i)
        m_keyColumns << primary.fieldName(i);
    if (!m_keyColumns.isEmpty() || !IsSQLite(database))
        return;
    // Without a key, a SQLite table's rows are written by their row id,
    // under a name no column has; views have none.
    QSqlQuery query = Prepare(QStringLiteral("SELECT type FROM sqlite_master WHERE name = ? "
                                             "UNION ALL SELECT type FROM sqlite_temp_master WHERE name = ?"),
                              {m_tableName, m_tableName});
    if (!query.exec() || !query.next() || query.value(0).toString() != QLatin1String("table"))
        return;
    query = Prepare(QStringLiteral("SELECT * FROM ") + QuoteIdentifier(database, m_tableName, QSqlDriver::TableName)
                    + QStringLiteral(" LIMIT 0"));
    if (!query.exec())
        return;
    const QSqlRecord columns = query.record();
    for (const QString &name : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")}) {
        if (columns.indexOf(name) < 0) {
            m_rowIdColumn = name;
            m_keyColumns << name;
            return;
        }
    }
}

void TSqlTableDataSet::InternalOpen()
{
    if (!Database().isOpen())
        DatabaseError(QStringLiteral("The database connection is not open"), this);
    FindKey();
    TSqlDataSet::InternalOpen();
    m_columns.clear();
    for (int i = 0; i < ResultRecord().count(); ++i)
        m_columns << ResultRecord().fieldName(i);
    if (!m_rowIdColumn.isEmpty())
        m_columns.last() = m_rowIdColumn;   // whatever name the result gives it
}

void TSqlTableDataSet::FilterChanged()
{
    Requery();
    TSqlDataSet::FilterChanged();
}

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
    QString sql = QStringLiteral("SELECT *");
    if (!m_rowIdColumn.isEmpty())
        sql += QStringLiteral(", ") + m_rowIdColumn;
    sql += QStringLiteral(" FROM ") + QuotedTable()
        + QStringLiteral(" WHERE ") + where;
    QSqlQuery query = Prepare(sql, parameters);
    query.setForwardOnly(true);
    if (!query.exec())
        QueryError(query);
    if (!query.next() || query.record().count() != m_columns.size())
        return false;
    row.clear();
    for (int c = 0; c < m_columns.size(); ++c)
        row << query.value(c);
    return true;
}

int TSqlTableDataSet::ColumnIndex(const QString &column) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TSqlTableDataSet::ExecKeyed(const QString &statement, const QVariantList &row, QVariantList parameters) const
{
    const QString where = KeyCondition(row, parameters);
    QSqlQuery query = Prepare(statement + QStringLiteral(" WHERE ") + where, parameters);
    if (!query.exec())
        QueryError(query);
    if (query.numRowsAffected() == 0)
        DatabaseError(RowNotFoundMessage, this);
}

void TSqlTableDataSet::PostEdit(TValueRecordBuffer &buffer)
{
    const int index = Cursor();
    const QVariantList old = Store().Row(index);
    QStringList assignments;
    QVariantList parameters;
    for (int c = 0; c < FieldDefs().Count(); ++c) {
        if (buffer.Changed.testBit(c)) {
            assignments << Quoted(m_columns.at(c)) + QStringLiteral(" = ?");
            parameters << buffer.Values.at(c);
        }
    }
    if (assignments.isEmpty())
        return;
    ExecKeyed(QStringLiteral("UPDATE ") + QuotedTable() + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")),
              old, parameters);
    QVariantList keyRow = old;
    for (int c = 0; c < FieldDefs().Count(); ++c) {
        if (buffer.Changed.testBit(c))
            keyRow[c] = buffer.Values.at(c);
    }
    QVariantList row;
    if (!ReadRow(keyRow, row))
        row = keyRow;
    Store().Replace(index, row);
}

void TSqlTableDataSet::PostInsert(TValueRecordBuffer &buffer)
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
    if (!columns.isEmpty())
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    else if (IsMySQL(Database()))
        sql = QStringLiteral("INSERT INTO %1 () VALUES ()").arg(table);
    else
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    QSqlQuery query = Prepare(sql, parameters);
    if (!query.exec())
        QueryError(query);

    // The new row is read back by its key: the row id, the key values given,
    // or the one key column the database filled in.
    QVariantList keyRow = buffer.Values;
    while (keyRow.size() < m_columns.size())
        keyRow << Null();
    bool known = true;
    for (const QString &key : m_keyColumns) {
        const int column = ColumnIndex(key);
        if (key == m_rowIdColumn || (!buffer.Changed.testBit(column) && m_keyColumns.size() == 1))
            keyRow[column] = query.lastInsertId();
        else if (!buffer.Changed.testBit(column))
            known = false;
        known = known && !VarIsNullOrEmpty(keyRow.at(column));
    }
    QVariantList row;
    if (!known || !ReadRow(keyRow, row))
        row = keyRow;
    const qint64 id = Store().Append(row);
    SetCursor(Store().Count() - 1);
    buffer.Bookmark = IntToBookmark(id);
    buffer.BookmarkFlag = bfCurrent;
}

void TSqlTableDataSet::InternalPost()
{
    FetchAll();
    auto &buffer = static_cast<TValueRecordBuffer &>(*ActiveBuffer());
    if (State() == dsEdit)
        PostEdit(buffer);
    else
        PostInsert(buffer);
}

void TSqlTableDataSet::InternalDelete()
{
    FetchAll();
    const int index = Cursor();
    ExecKeyed(QStringLiteral("DELETE FROM ") + QuotedTable(), Store().Row(index), {});
    Store().Remove(index);
}

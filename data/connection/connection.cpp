/*
 * Base connection behaviour shared by the connection classes kept in a class registry. It moves
 * published property values between the object and a settings frame's bound controls, and builds
 * SQL text (DDL, template statements, filter conditions) with the dialect's name quoting. It also
 * caches table and field names and copies rows from a dataset into an import target. Frames record
 * bindings from property name to control; ReadFromFrame and WriteToFrame look each property up by
 * name and convert by control kind. ImportRows reads its source once, forward. It handles each row
 * as read, or, in key-matching modes with a target that looks keys up in batches, reads a window
 * of rows ahead. Import progress goes to the two global callbacks.
 */
#include "data/connection/connection.h"

#include "data/connection/importtarget.h"
#include "foundation/dfmutils.h"
#include "foundation/scrambler/tokens.h"
#include "foundation/stringutils.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/params.h"
#include "platform/dataset/sqldataset.h"
#include "platform/dataset/sqldialect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>
#include <deque>
#include <exception>

// Global import callbacks; either may be empty, and ImportProgress then reports nothing to it.
// Percents go to the first when the source's row count is known, row counts to the second
// otherwise.
std::function<void(int percent)> OnImportProgress;
std::function<void(int rows)> OnImportRows;

TConnectionParamsFrame::TConnectionParamsFrame(TConnection *connection, QWidget *parent)
    : QFrame(parent)
    , m_connection(connection)
{
}

// Bindings are kept in the order added, and both ReadFromFrame and WriteToFrame visit them in that
// order.
void TConnectionParamsFrame::BindProperty(const QString &property, QWidget *control, TValueForm form)
{
    m_bindings.append({property, control, form});
}

const PropertyList &TConnection::properties()
{
    // Built once, on first use: TPersistent's list plus the boolean Coded, false by default.
    static const PropertyList list = Published<TConnection>(TPersistent::properties())
        .boolean("Coded", &TConnection::Coded, &TConnection::SetCoded, false);
    return list;
}

TConnection::TConnection(QObject *parent)
    : TPersistent(parent)
{
}

TConnection::~TConnection() = default;

void TConnection::Assign(const TPersistent &source)
{
    // Copies the published properties, Coded included.
    AssignProperties(source);
}

namespace {

// A binding that names no published property throws, naming the class and the property, the first
// time the frame is read or written.
const PublishedProperty &BoundProperty(const TConnection &connection, const QString &name)
{
    const PublishedProperty *property = connection.FindProperty(name);
    if (!property)
        throw Exception(QStringLiteral("%1 has no property %2").arg(connection.ClassName(), name));
    return *property;
}

// The text a text control shows.
QString ControlText(const QWidget *control)
{
    // Any control that is not a QLineEdit is treated as a QComboBox, so a text binding must use
    // one of those two.
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    return static_cast<const QComboBox *>(control)->currentText();
}

void SetControlText(QWidget *control, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(text);
    else
        static_cast<QComboBox *>(control)->setCurrentText(text);
}

// Control kind decides first: a check box gives a bool and a non-editable combo box its index,
// whatever the property's kind. Only text controls look at the kind: integer properties go through
// StrToInt, and encoded bindings store the encoded text.
QVariant FrameValue(const TConnectionParamsFrame::TBinding &binding, PropertyKind kind)
{
    if (const auto *check = qobject_cast<const QCheckBox *>(binding.Control))
        return check->isChecked();
    const auto *list = qobject_cast<const QComboBox *>(binding.Control);
    if (list && !list->isEditable())
        return list->currentIndex();
    const QString text = ControlText(binding.Control);
    if (kind == PropertyKind::Integer)
        return StrToInt(text);
    return binding.Form == TConnectionParamsFrame::vfEncoded ? EncodeToken(text) : text;
}

// The reverse of FrameValue, with the same order of tests: an encoded binding shows the decoded
// text.
void ShowValue(const TConnectionParamsFrame::TBinding &binding, PropertyKind kind, const QVariant &value)
{
    if (auto *check = qobject_cast<QCheckBox *>(binding.Control)) {
        check->setChecked(value.toBool());
        return;
    }
    auto *list = qobject_cast<QComboBox *>(binding.Control);
    if (list && !list->isEditable()) {
        list->setCurrentIndex(value.toInt());
        return;
    }
    if (kind == PropertyKind::Integer)
        SetControlText(binding.Control, QString::number(value.toInt()));
    else
        SetControlText(binding.Control, binding.Form == TConnectionParamsFrame::vfEncoded
                                            ? DecodeToken(value.toString()) : value.toString());
}

} // namespace

void TConnection::ReadFromFrame(TConnectionParamsFrame *frame)
{
    for (const TConnectionParamsFrame::TBinding &binding : frame->Bindings()) {
        const PublishedProperty &property = BoundProperty(*this, binding.Property);
        // Each property is set as soon as its control is read, so a throwing binding leaves the
        // ones before it already applied.
        property.set(*this, FrameValue(binding, property.kind));
    }
}

void TConnection::WriteToFrame(TConnectionParamsFrame *frame)
{
    for (const TConnectionParamsFrame::TBinding &binding : frame->Bindings()) {
        const PublishedProperty &property = BoundProperty(*this, binding.Property);
        ShowValue(binding, property.kind, property.get(*this));
    }
}

QString TConnection::CodedText(const QString &plain) const
{
    // An empty text stays empty instead of being encoded, so it reads back as empty through
    // PlainText.
    return m_coded && !plain.isEmpty() ? EncodeToken(plain) : plain;
}

QString TConnection::PlainText(const QString &stored) const
{
    return m_coded && !stored.isEmpty() ? DecodeToken(stored) : stored;
}

int TConnection::ImportData(TDataSet &, const QString &, const QString &, const QString &, const QString &)
{
    // Connections that can import override this; the base refuses every call.
    throw Exception(QStringLiteral("Importing not supported."));
}

QString TConnection::GetColumnDefinition(const TField &field) const
{
    // Each definition ends in a comma, which GetCreateTableSQL removes from the last one.
    return QuoteName(field.FieldName()) + QLatin1Char(' ') + ColumnType(field) + QLatin1Char(',');
}

QString TConnection::ColumnType(const TField &field) const
{
    QString type;
    switch (field.DataType()) {
    case ftString:
    case ftFixedChar:
        // a text of no declared length (SQLite's TEXT) would hold nothing in a VARCHAR(0)
        type = field.Size() > 0 ? QStringLiteral("VARCHAR(%1)").arg(field.Size()) : QStringLiteral("TEXT");
        break;
    case ftSmallint:
    case ftWord:
        type = QStringLiteral("SMALLINT");
        break;
    case ftInteger:
        type = QStringLiteral("INT");
        break;
    case ftBoolean:
        type = QStringLiteral("BIT");
        break;
    case ftFloat:
        type = QStringLiteral("FLOAT");
        break;
    case ftCurrency:
        type = QStringLiteral("MONEY");
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        type = QStringLiteral("DATETIME");
        break;
    case ftAutoInc:
        type = QStringLiteral("INTEGER IDENTITY");
        break;
    case ftBlob:
        type = QStringLiteral("BINARY");
        break;
    case ftMemo:
    case ftFmtMemo:
        type = QStringLiteral("TEXT");
        break;
    case ftWideString:
    case ftFixedWideChar:
        type = field.Size() > 0 ? QStringLiteral("NVARCHAR(%1)").arg(field.Size()) : QStringLiteral("NTEXT");
        break;
    case ftLargeint:
        // 64-bit values need a 64-bit column
        type = QStringLiteral("BIGINT");
        break;
    case ftGuid:
        type = QStringLiteral("UNIQUEIDENTIFIER");
        break;
    case ftWideMemo:
        type = QStringLiteral("NTEXT");
        break;
    case ftBCD:
    case ftFMTBcd: {
        // The field's Size serves as the scale. A precision of 0 falls back to 18 digits:
        // precision 0 with size 4 gives DECIMAL(18,4), precision 10 with size 2 gives
        // DECIMAL(10,2).
        const int precision = static_cast<const TBCDField &>(field).Precision();
        type = precision > 0 ? QStringLiteral("DECIMAL(%1,%2)").arg(precision).arg(field.Size())
                             : QStringLiteral("DECIMAL(18,%1)").arg(field.Size());
        break;
    }
    default:
        // Any other field type yields the text UNKNOWN in the statement.
        type = QStringLiteral("UNKNOWN");
    }
    return type;
}

QString TConnection::GetCreateTableSQL(const QString &tableName, const TDataSet &dataSet) const
{
    // Without fields the chop below would remove the opening parenthesis, so an empty source is
    // refused.
    if (dataSet.FieldCount() == 0)
        throw Exception(QStringLiteral("Cannot create table %1: the source has no fields.").arg(tableName));
    // Fields Id (integer) and Name (20-character string) give CREATE TABLE T ( then a line for
    // each, Id INT, and Name VARCHAR(20),. The last comma is then dropped and ) closed, with names
    // quoted by the dialect.
    QString s = QStringLiteral("CREATE TABLE ") + QuoteTableName(tableName) + QStringLiteral(" (");
    for (const TField *field : dataSet.Fields())
        s += QLatin1String("\r\n") + GetColumnDefinition(*field);
    s.chop(1);
    return s + QLatin1Char(')');
}

QString TConnection::GetSelectSQL(const QString &tableName) const
{
    return QStringLiteral("SELECT * FROM ") + QuoteTableName(tableName);
}

QString TConnection::GetDropSQL(const QString &tableName) const
{
    return QStringLiteral("DROP TABLE ") + QuoteTableName(tableName);
}

QString TConnection::GetDeleteSQL(const QString &tableName) const
{
    // The WHERE clause is a placeholder text for the user to replace.
    return QStringLiteral("DELETE FROM ") + QuoteTableName(tableName) + QStringLiteral("\r\nWHERE conditions");
}

namespace {

// Each name formatted, joined as one item per line, ended by a line break.
QString templateLines(const QStringList &names, const std::function<QString(const QString &)> &format)
{
    // Names A and B give A-formatted, line break, B-formatted, line break: the final comma and
    // break are chopped and one break put back. With no names the result is a lone line break.
    QString text;
    for (const QString &name : names)
        text += format(name) + QStringLiteral(",\r\n");
    text.chop(3);
    return text + QStringLiteral("\r\n");
}

} // namespace

QString TConnection::GetUpdateSQL(const QString &tableName)
{
    // Field names come from GetFieldNames each time, not from the FieldNames cache.
    QStringList fields;
    GetFieldNames(tableName, fields);
    return QStringLiteral("UPDATE ") + QuoteTableName(tableName) + QStringLiteral("\r\nSET ")
        + templateLines(fields, [this](const QString &f) { return QuoteName(f) + QLatin1Char('=') + SQLParamReference(f); })
        + QStringLiteral("WHERE conditions");
}

QString TConnection::GetInsertSQL(const QString &tableName)
{
    QStringList fields;
    GetFieldNames(tableName, fields);
    // The column list and the parameter list come from the same names, so they stay in the same
    // order.
    return QStringLiteral("INSERT INTO ") + QuoteTableName(tableName) + QStringLiteral("(\r\n")
        + templateLines(fields, [this](const QString &f) { return QuoteName(f); })
        + QStringLiteral(")\r\nVALUES (\r\n")
        + templateLines(fields, SQLParamReference) + QLatin1Char(')');
}

QString TConnection::GetSelectAllSQL(const QString &tableName) const
{
    return QStringLiteral("SELECT * FROM ") + QuoteTableName(tableName);
}

QString TConnection::GetTableDDL(const QString &)
{
    return QString();
}

QString TConnection::QuoteName(const QString &name) const
{
    // Uses the standard dialect's quoting; subclasses with another dialect override it.
    return StandardSqlDialect()->QuoteName(name);
}

QString TConnection::QuoteTableName(const QString &name) const
{
    return QuoteName(name);
}

const QStringList &TConnection::TableNames()
{
    // Filled on the first call and reused after. The list is stored only after GetTableNames
    // returns, so a failing call leaves it empty and the next call tries again.
    if (!m_tableNames) {
        auto names = std::make_unique<QStringList>();
        GetTableNames(*names);
        m_tableNames = std::move(names);
    }
    return *m_tableNames;
}

const QStringList *TConnection::FieldNames(const QString &tableName)
{
    const QStringList &tables = TableNames();
    // A table not among TableNames gives nullptr, compared without regard to case.
    if (!tables.contains(tableName, Qt::CaseInsensitive))
        return nullptr;
    // Cached under the upper-case name, so Orders and ORDERS share one entry.
    const QString key = tableName.toUpper();
    auto cached = m_fieldNames.find(key);
    if (cached == m_fieldNames.end()) {
        QStringList fields;
        GetFieldNames(tableName, fields);
        cached = m_fieldNames.insert(key, fields);
    }
    return &cached.value();
}

QString TConnection::TranslateParam(const QString &value)
{
    QString result = value;
    // The hook, when set, may rewrite the copy; the caller's text is untouched.
    if (m_translate)
        m_translate(*this, result);
    return result;
}

QString TConnection::WildcardToLike(const QString &value)
{
    // Only * is converted: AB* becomes AB%, and other characters pass through as typed.
    return QString(value).replace(QLatin1Char('*'), QLatin1Char('%'));
}

// Conditions use parameters named Flt plus the field name, with From and To added for a range;
// bindFilterValues sets values under the same names. Field names go in unquoted. Operators other
// than equal, between and like add no condition, and the conditions are joined with AND.
QString TConnection::BuildFilterWhere(const TFilterItems &filter)
{
    QStringList conditions;
    for (const TFilterItem &item : filter) {
        const QString &f = item.FieldName;
        switch (item.Operator) {
        case fioEqual:
            conditions << f + QStringLiteral(" = :Flt") + f;
            break;
        case fioBetween:
            conditions << f + QStringLiteral(" BETWEEN :Flt") + f + QStringLiteral("From AND :Flt") + f + QStringLiteral("To");
            break;
        case fioLike:
            conditions << f + QStringLiteral(" LIKE :Flt") + f;
            break;
        default:
            break;
        }
    }
    return conditions.join(QStringLiteral(" AND "));
}

namespace {

QStringList splitNames(const QString &text)
{
    QStringList names;
    // Each comma-separated token, trimmed of surrounding whitespace.
    for (int i = 0; i < TokenCount(text, QLatin1Char(',')); ++i)
        names << GetToken(text, QLatin1Char(','), i).trimmed();
    return names;
}

ImportMode importMode(const QString &mode)
{
    // Matched exactly and in upper case; any other text, empty included, means Append.
    if (mode == QLatin1String("SKIP"))
        return ImportMode::Skip;
    if (mode == QLatin1String("OVERWRITE"))
        return ImportMode::Overwrite;
    if (mode == QLatin1String("DELETE"))
        return ImportMode::Delete;
    return ImportMode::Append;
}

} // namespace

int TConnection::ImportRows(TDataSet &source, TDataSet &target, const QString &fields, const QString &keyFields,
                            const QString &mode)
{
    // Wraps the dataset in an import target and runs the general import.
    TDataSetImportTarget writer(target);
    return ImportRows(source, writer, fields, keyFields, mode);
}

namespace {

// Progress of an import: the percent done when the source's row count is
// known, else the rows done; each report only when it says something new.
class ImportProgress
{
public:
    explicit ImportProgress(int recordCount) : m_recordCount(recordCount) { m_sinceRows.start(); }

    // With a known count, the percent is rounded and capped at 100, and reported only when it
    // changes: 2 of 3 rows gives 67. Without one, the running row count is reported at most once
    // per RowsInterval.
    void RowDone(int processed)
    {
        if (m_recordCount > 0) {
            const int percent = qMin(100, int(std::lround(double(processed) / m_recordCount * 100)));
            if (OnImportProgress && percent != m_percent)
                OnImportProgress(percent);
            m_percent = percent;
        } else if (OnImportRows && m_sinceRows.elapsed() >= RowsInterval) {
            OnImportRows(processed);
            m_sinceRows.restart();
            m_rowsReported = processed;
        }
    }
    void Finished(int processed)
    {
        // Sends the final row count when the last timed report was older than it.
        if (m_recordCount <= 0 && OnImportRows && processed > m_rowsReported)
            OnImportRows(processed);
    }

private:
    static constexpr int RowsInterval = 100;   // milliseconds between reports of rows done
    int m_recordCount;
    int m_percent = -1;
    int m_rowsReported = 0;
    QElapsedTimer m_sinceRows;
};

} // namespace

namespace {

// A source row read for the import: its values by the field list, its key
// values by the key list, or what reading them raised.
struct TSourceRow
{
    TStatementValues values;
    QVariantList keys;
    std::exception_ptr error;
    // Counted on every read, a failed one included; passed to the target through AtSourceRow.
    qint64 position = 0;   // in the source, from 1
};

// A field's value in the current record, as the dataset stores it where it
// reads it so, else as its QVariant. A value referred to (refer) stays only
// while the record is the current one.
void AddFieldValue(const TField &field, TStatementValues &values, bool refer)
{
    // A referred value points into the current record, which is why rows read ahead are copied
    // instead.
    TStoredValue stored;
    if (!field.GetStoredValue(stored))
        values.Append(field.AsVariant());
    else if (refer)
        values.Refer(stored);
    else
        values.Append(stored);
}

QVariant FieldValue(const TField &field)
{
    TStoredValue stored;
    return field.GetStoredValue(stored) ? StoredVariant(stored) : field.AsVariant();
}

} // namespace

int TConnection::ImportRows(TDataSet &source, TImportTarget &target, const QString &fields, const QString &keyFields,
                            const QString &mode)
{
    const QStringList fieldList = splitNames(fields);
    const QStringList keyList = splitNames(keyFields);
    const ImportMode importAs = importMode(mode);
    // the count the source gives without reading its rows; then its rows are
    // read once, forward, and let go as they are done
    ImportProgress progress(source.KnownRecordCount());
    source.SetUniDirectional(true);
    // each row's values are taken before the next is read
    source.SetReadsInPlace(true);
    // Reading in place is switched off again however the import ends, by return or by exception.
    const auto inPlace = qScopeGuard([&source] { source.SetReadsInPlace(false); });
    // The target learns the fields, keys and mode before any row reaches it.
    target.Prepare(fieldList, keyList, importAs);
    int written = 0;
    int processed = 0;
    int failures = 0;
    QString firstError;

    // the position of each key among the fields, -1 for one that is none of them
    QList<int> keyAt;
    // Matched without regard to case: for fields "Id, Name" and key "name" the key is at 1.
    for (const QString &key : keyList) {
        const auto at = std::find_if(fieldList.begin(), fieldList.end(), [&](const QString &name) {
            return name.compare(key, Qt::CaseInsensitive) == 0;
        });
        keyAt << (at == fieldList.end() ? -1 : int(at - fieldList.begin()));
    }
    auto keyValues = [&](QVariantList &values) {
        for (int k = 0; k < keyList.size(); ++k) {
            if (keyAt.at(k) < 0)
                throw Exception(QStringLiteral("Key field %1 is not among the imported fields").arg(keyList.at(k)));
            values << FieldValue(*source.Fields().Fields(keyAt.at(k)));
        }
    };
    // rows the target held back and then failed were counted as written
    auto settle = [&]() {
        // Each error from Flush is a row that was counted as written when handed over, so it comes
        // off written and counts as a failure. The first message is kept only if no failure came
        // before.
        for (const QString &error : target.Flush()) {
            --written;
            if (failures++ == 0)
                firstError = error;
        }
    };
    // the current record into row, whose memory serves again; with refer,
    // its values are the record's own, until the source moves on
    qint64 rowsRead = 0;
    auto readRow = [&](TSourceRow &row, bool refer) {
        // The same row object is reused, so everything from the last read is reset first.
        row.values.Clear();
        row.keys.clear();
        row.error = nullptr;
        row.position = ++rowsRead;
        try {
            // Key values are needed only by the modes that look rows up.
            if (importAs != ImportMode::Append)
                keyValues(row.keys);
            for (int i = 0; i < fieldList.size(); ++i)
                AddFieldValue(*source.Fields().Fields(i), row.values, refer);
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &) {
            row.error = std::current_exception();
        }
    };

    // In the modes that look keys up, rows are read ahead as far as the
    // target looks keys up together: the rows read and not yet done, their
    // keys (none for a row whose reading failed), and an error of the source
    // after them.
    const qsizetype rowsAhead = importAs == ImportMode::Append ? 0 : target.RowsAhead();
    std::deque<TSourceRow> ahead;
    QList<QVariantList> aheadKeys;
    std::exception_ptr sourceError;
    qsizetype lookedUp = 0;   // rows of ahead whose keys the target looked up together
    auto readAhead = [&]() {
        try {
            // Rows are copied (refer false) because the source moves past them before they are
            // written. A row whose reading failed still takes a place, with an empty key list.
            while (qsizetype(ahead.size()) < rowsAhead && !source.Eof()) {
                readRow(ahead.emplace_back(), false);
                aheadKeys << (ahead.back().error ? QVariantList() : ahead.back().keys);
                source.Next();
            }
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &) {
            // A source error ends reading; the rows read before it are still handled, and the
            // error is raised after them.
            sourceError = std::current_exception();
        }
        try {
            // LookAhead answers how many of the waiting rows it looked up together.
            lookedUp = target.LookAhead(aheadKeys);
        } catch (const EImportStopped &) {
            throw;
        } catch (const Exception &) {
            lookedUp = 0;   // each row looks its key up alone, and fails there
        }
    };

    TSourceRow row;
    for (;;) {
        if (rowsAhead == 0) {
            if (source.Eof())
                break;
            readRow(row, true);
        } else {
            // A refill happens only once every looked-up row is used and the source has not
            // failed; after a failure the waiting rows drain and the loop ends.
            if (lookedUp == 0 && !sourceError)
                readAhead();
            if (ahead.empty())
                break;
            row = std::move(ahead.front());
            ahead.pop_front();
            aheadKeys.removeFirst();
            // Each row taken from the front uses up one looked-up row, never going below 0.
            lookedUp = qMax<qsizetype>(0, lookedUp - 1);
        }
        bool wrote = false;
        try {
            // A row that failed to read fails here, counted like any other failed row.
            if (row.error)
                std::rethrow_exception(row.error);
            target.AtSourceRow(row.position);
            // a target that overwrites in one step finds no row first
            const bool overwritten = importAs == ImportMode::Overwrite && target.Overwrite(row.values);
            // In Skip mode the target may insert-or-find in one step: true means inserted, false
            // found, and no value means it cannot, so Find decides.
            const std::optional<bool> inserted =
                importAs == ImportMode::Skip ? target.InsertUnlessFound(row.values) : std::nullopt;
            bool found = inserted && !*inserted;
            if (importAs != ImportMode::Append && !overwritten && !inserted)
                found = target.Find(row.keys);
            // A skipped row counts as neither processed nor written, and leaves progress
            // unreported. Its Next is done here because continue passes over the one at the end,
            // and only in row-by-row mode, where the source still sits on the row.
            if (importAs == ImportMode::Skip && found) {
                if (rowsAhead == 0)
                    source.Next();
                continue;
            }
            // In Delete mode written counts the rows deleted; a key with no match is processed
            // without a write.
            if (importAs == ImportMode::Delete) {
                if (found) {
                    target.Delete();
                    ++written;
                }
                ++processed;
                if (rowsAhead == 0)
                    source.Next();
                if (!found)
                    progress.RowDone(processed);
                continue;
            }
            // Overwrite updates a found row and inserts a missing one; a row already written by a
            // one-step call is not written again.
            if (importAs == ImportMode::Overwrite && found)
                target.Update(row.values);
            else if (!overwritten && !inserted)
                target.Insert(row.values);
            // Set only after the write returns, so a throwing write is counted as a failure and
            // never as written.
            wrote = true;
        } catch (const EAbort &) {
            throw;
        } catch (const EImportStopped &) {
            throw;
        } catch (const Exception &e) {
            // Flushing first puts failures of rows held back by the target ahead of this one, so
            // firstError stays the earliest.
            settle();   // the rows before fail first
            if (failures++ == 0)
                firstError = e.message();
        }
        if (wrote)
            ++written;
        ++processed;
        if (rowsAhead == 0)
            source.Next();
        progress.RowDone(processed);
    }
    // A source read error ends the import with that error, raised before the final flush.
    if (sourceError)
        std::rethrow_exception(sourceError);
    // Rows the target still holds are written now, and their failures counted, before the totals
    // are judged.
    settle();
    progress.Finished(processed);
    // Twelve rows with two failures give "10 rows imported, 2 rows failed" and the first message.
    if (failures > 0)
        throw EImportError(QStringLiteral("%1 rows imported, %2 rows failed; the first failed with: %3")
                               .arg(written)
                               .arg(failures)
                               .arg(firstError));
    return written;
}

void TConnection::AppendSQLParams(const QString &sql, TTarvelParams &list)
{
    // Names are deduplicated without regard to case, within this SQL only; entries already in list
    // are not checked.
    QStringList seen;
    for (const QString &name : ParseSQLParams(sql).Names) {
        if (seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen << name;
        // Each new parameter starts with an invalid QVariant for its value.
        list << TTarvelParam{name, QVariant()};
    }
}

void TConnection::BindParams(TParams &target, const TTarvelParams &params)
{
    // Parameters the target does not have are passed over.
    for (const TTarvelParam &param : params)
        if (TParam *found = target.FindParam(param.Name))
            found->SetValue(param.Value);
}

namespace {

void bindFilterValues(TParams &target, const TFilterItems &filter)
{
    auto set = [&](const QString &name, const QVariant &value) {
        if (TParam *found = target.FindParam(name))
            found->SetValue(value);
    };
    for (const TFilterItem &item : filter) {
        // Names match the parameters BuildFilterWhere writes: FltName, or FltNameFrom and
        // FltNameTo.
        const QString base = QStringLiteral("Flt") + item.FieldName;
        const auto type = TFieldType(item.DataType);
        if (IsStringFieldType(type) || IsMemoFieldType(type)) {
            const QString text = TConnection::WildcardToLike(VarToStr(item.Value));
            // Text values get * turned into %; like also appends %, so Sm becomes Sm% and matches
            // any text starting with Sm.
            if (item.Operator == fioEqual)
                set(base, text);
            else if (item.Operator == fioBetween) {
                set(base + QStringLiteral("From"), text);
                set(base + QStringLiteral("To"), TConnection::WildcardToLike(VarToStr(item.Value2)));
            } else if (item.Operator == fioLike)
                set(base, text + QLatin1Char('%'));
        } else if (IsNumericFieldType(type) || type == ftAutoInc || type == ftDate || type == ftTime
                   || type == ftDateTime) {
            // Numbers, dates and times are bound as given, for equal and between only.
            if (item.Operator == fioEqual)
                set(base, item.Value);
            else if (item.Operator == fioBetween) {
                set(base + QStringLiteral("From"), item.Value);
                set(base + QStringLiteral("To"), item.Value2);
            }
        }
    }
}

} // namespace

void TConnection::ReopenWithFilter(TDataSet *dataSet, const QString &sql, const TFilterItems &filter,
                                   const TTarvelParams &params)
{
    auto *query = qobject_cast<TSqlQueryDataSet *>(dataSet);
    // Only a TSqlQueryDataSet can take new SQL text, so any other dataset is refused before
    // anything is closed.
    if (!query)
        throw EDatabaseError(QStringLiteral("Only a query can be reopened with a filter"));
    query->Close();
    QString text = sql;
    const QString condition = BuildFilterWhere(filter);
    if (!condition.isEmpty())
        text += (sql.toUpper().contains(QLatin1String("WHERE")) ? QStringLiteral(" AND (") : QStringLiteral(" WHERE ("))
              + condition + QLatin1Char(')');
    query->SetSQL(text);
    // Filter values are bound before the caller's parameters, so a caller parameter of the same
    // name wins.
    bindFilterValues(query->Params(), filter);
    BindParams(query->Params(), params);
    query->Open();
}

void TConnection::LookupValue(const QString &sql, const QString &keyField, QVariant &value,
                              const TTarvelParams &params, const QString &resultField)
{
    // the key's value comes from Params; a Value given on the way in serves
    // when Params do not name the key
    TTarvelParams all;
    if (value.isValid())
        all << TTarvelParam{keyField, value};
    all << params;
    // Here WHERE is matched case-sensitively, and the key condition uses a parameter named after
    // the key field.
    const QString text = sql + QLatin1Char('\n') + (sql.contains(QLatin1String("WHERE")) ? QStringLiteral("AND ") : QStringLiteral("WHERE "))
                       + QuoteName(keyField) + QStringLiteral(" = ") + SQLParamReference(keyField);
    // The query is owned here and freed on return or on exception.
    std::unique_ptr<TDataSet> query(CreateQuery(nullptr, text, all));
    query->Open();
    // The looked-up value replaces the one passed in.
    value = query->FieldByName(resultField)->AsVariant();
}


TClassRegistry<TConnection> &ConnectionClasses()
{
    // One registry for the program, made on first use.
    static TClassRegistry<TConnection> classes;
    return classes;
}

QStringList RegisteredConnections()
{
    return ConnectionClasses().ClassNames();
}

TConnection *CreateConnection(const QString &className, QObject *parent)
{
    // Makes an instance of a registered class by name, with parent as its owner.
    return ConnectionClasses().Create(className, parent);
}

void LoadComponentFromText(TComponent &root, const QStringList &lines)
{
    StringsToComponent(root, lines, true);
}

#include "data/connection/sqlimporttarget.h"

#include "platform/core/invariant.h"
#include "platform/core/utf8text.h"
#include "platform/dataset/sqldataset.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// The digits of a whole number one greater.
QString OneMore(QString digits)
{
    qsizetype i = digits.size() - 1;
    for (; i >= 0 && digits.at(i) == QLatin1Char('9'); --i)
        digits[i] = QLatin1Char('0');
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    else
        digits[i] = QChar(digits.at(i).unicode() + 1);
    return digits;
}

// A number column reads a text written as a decimal column's value comes,
// with "." (and maybe an exponent), the same whatever the user's locale; the
// value it is then given (in an integer column the integer it holds, or
// rounds to half away from zero as a float does, exactly: beyond 64 bits
// as its digits, which the field refuses with them), or an invalid QVariant
// for any other text, which the field reads its own way.
QVariant InvariantNumber(const TField &field, const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?([eE][+-]?\\d+)?\\s*$"));
    const QRegularExpressionMatch match = decimal.match(text);
    if (!match.hasMatch() || (match.capturedLength(2) == 0 && match.capturedLength(3) == 0))
        return QVariant();
    bool ok = true;
    switch (field.DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        if (match.capturedLength(4) == 0) {
            const bool negative = match.captured(1) == QLatin1String("-");
            const bool up = match.capturedLength(3) > 0 && match.captured(3).at(0) >= QLatin1Char('5');
            const qint64 whole = match.capturedLength(2) == 0 ? 0 : match.captured(2).toLongLong(&ok);
            if (ok && !(up && whole == std::numeric_limits<qint64>::max())) {
                const qint64 magnitude = whole + (up ? 1 : 0);
                return negative ? -magnitude : magnitude;
            }
            const QString digits = match.captured(2);
            return (negative ? QStringLiteral("-") : QString()) + (up ? OneMore(digits) : digits);
        }
        break;
    case ftFloat: case ftCurrency:
        break;
    default:
        return QVariant();
    }
    const double value = text.trimmed().toDouble(&ok);
    return ok ? QVariant(value) : QVariant();
}

bool IsTextFieldType(TFieldType type)
{
    return IsStringFieldType(type) || IsMemoFieldType(type);
}

bool IsBinaryFieldType(TFieldType type)
{
    return type == ftBytes || type == ftVarBytes || (IsBlobFieldType(type) && !IsMemoFieldType(type));
}

// A value as the column it is imported into holds it: in the column's field
// type, as the table dataset converts it, save that a text column takes
// other values in one form whatever the user's locale (bytes as the text
// their UTF-8 is), a binary column the UTF-8 of a text and of that form of
// other values, and a number column decimal texts in their invariant forms.
QVariant ImportedValue(const TField &field, const QVariant &value)
{
    const TFieldType type = field.DataType();
    const bool isText = value.typeId() == QMetaType::QString;
    const bool isBytes = value.typeId() == QMetaType::QByteArray;
    if (IsTextFieldType(type) && !isText && !isBytes)
        return field.ToNative(InvariantText(value));
    // a text's bytes are its UTF-8 (NativeFromDataText)
    if (IsBinaryFieldType(type) && !isText && !isBytes)
        return field.ToNative(Utf8Bytes(InvariantText(value)));
    if (isText && IsNumericFieldType(type)) {
        const QVariant number = InvariantNumber(field, *static_cast<const QString *>(value.constData()));
        if (number.isValid())
            return field.ToNative(number);
    }
    return field.ToNative(value);
}

// The positions of the characters of text that have a case; with
// beyondAscii, only those outside ASCII.
QList<int> CasedLetters(const QString &text, bool beyondAscii = false)
{
    QList<int> positions;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).toUpper() != text.at(i).toLower() && (!beyondAscii || text.at(i).unicode() > 0x7f))
            positions << i;
    }
    return positions;
}

// Every way of writing text with the letters at those positions in either case.
QStringList CaseVariants(const QString &text, const QList<int> &letters)
{
    QStringList variants;
    for (int mask = 0; mask < (1 << letters.size()); ++mask) {
        QString variant = text;
        for (int i = 0; i < letters.size(); ++i) {
            QChar &c = variant[letters.at(i)];
            c = mask & (1 << i) ? c.toUpper() : c.toLower();
        }
        variants << variant;
    }
    return variants;
}

bool HasCase(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && !CasedLetters(value.toString()).isEmpty();
}

// How a key value of the rows looked up together is told from the others,
// so that no two of them can be one key to the database: a number by its
// value as a double, a text by its letters in small letters without the
// blanks after them (a database may compare without regard to either),
// other values exactly. Coarse on purpose: keys that come out alike are
// looked up apart, after the rows before them are written. False for a
// value that cannot be told apart so: a null, and a text beyond ASCII's
// printable characters, which a database's collation may take as equal to
// other texts (also by ignoring control characters); such a key is looked
// up alone.
bool AddAheadForm(const TField &field, const QVariant &value, QString &form)
{
    // a value of another kind than its column's (SQLite keeps such values)
    // may be the same to the database as a value of the column's kind
    if (VarIsNullOrEmpty(value) || field.IsStoredAsIs(value))
        return false;
    if (IsNumericFieldType(field.DataType()) || field.DataType() == ftAutoInc) {
        bool ok = false;
        const double number = value.typeId() == QMetaType::QString
            ? static_cast<const QString *>(value.constData())->trimmed().toDouble(&ok)
            : value.toDouble(&ok);
        if (!ok)
            return false;
        form += QLatin1Char('n');
        // a whole number a double holds exactly has the digits of its integer, which are quicker made
        if (std::abs(number) < 0x1p53 && number == std::trunc(number))
            form += QString::number(qint64(number));
        else
            form += QString::number(number, 'g', 17);
    } else if (value.typeId() == QMetaType::QString) {
        const QString &text = *static_cast<const QString *>(value.constData());
        qsizetype size = text.size();
        for (const QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                return false;
        }
        while (size > 0 && text.at(size - 1) == QLatin1Char(' '))
            --size;
        form += QLatin1Char('s') + text.left(size).toLower();
    } else if (value.typeId() == QMetaType::QByteArray) {
        form += QLatin1Char('b') + QString::fromLatin1(value.toByteArray().toHex());
    } else {
        form += QLatin1Char('v') + VarToStr(value);
    }
    form += QChar(0x1f);
    return true;
}

// A value of each kind of stored value, to tell the kinds a column takes as
// they are: a negative integer, which a column of unsigned ones takes not.
QVariant KindSample(TStoredValue::TKind kind)
{
    switch (kind) {
    case TStoredValue::Integer: return qlonglong(-1);
    case TStoredValue::Float: return 1.5;
    case TStoredValue::Text: return QStringLiteral("x");
    default: return QByteArray("x");
    }
}

// A key's form as a number (FNV-1a): two forms with one number only make a
// lookup write the rows held back when it need not.
quint64 Fingerprint(const QString &form)
{
    quint64 print = 14695981039346656037ULL;
    for (const QChar c : form) {
        print ^= c.unicode();
        print *= 1099511628211ULL;
    }
    return print;
}

// What a statement of one row takes beyond its values' bytes (MySQL's
// execute packet: its header, then each value's type and length), at most.
constexpr qint64 StatementBytes = 16;
constexpr qint64 ValueOverhead = 11;

// The bytes of a text as UTF-8, a lone surrogate (a byte that was no
// UTF-8, see platform/core/utf8text.h) as the three of U+FFFD, which a
// statement carries in its place.
qint64 Utf8Size(QStringView text)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

// The bytes a value takes in a statement: a text's UTF-8 (without exact,
// three bytes a character, or a stored byte that is no UTF-8, which no
// text exceeds), bytes as they are, a date and time at most for any other.
qint64 ValueBytes(const TStoredValue &stored, const QVariant &variant, bool exact)
{
    constexpr qint64 Fixed = 12;
    if (stored.Kind == TStoredValue::Text && !IsUtf8(stored.Data, stored.Size))
        return exact ? Utf8Size(TextFromUtf8(stored.Data, stored.Size)) : stored.Size * 3;
    if (stored.Kind == TStoredValue::Text || stored.Kind == TStoredValue::Bytes)
        return stored.Size;
    if (stored.Kind != TStoredValue::Other)
        return Fixed;
    switch (variant.typeId()) {
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(variant.constData());
        return exact ? Utf8Size(text) : text.size() * 3;
    }
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(variant.constData())->size();
    default:
        return Fixed;
    }
}

// A statement's shape as a key of the statements prepared: a letter and the columns it sets.
QString Shape(QChar kind, const QBitArray &set)
{
    QString shape(set.size() + 1, QLatin1Char('0'));
    shape[0] = kind;
    for (int i = 0; i < set.size(); ++i) {
        if (set.testBit(i))
            shape[i + 1] = QLatin1Char('1');
    }
    return shape;
}

} // namespace

TSqlImportTarget::TSqlImportTarget(TSqlTableDataSet &table, const TDataSet &source)
    : m_dialect(table.Dialect())
    , m_database(table.Database())
    , m_tableName(table.TableName())
    , m_quotedTable(table.Dialect().QuoteTableName(table.TableName()))
    , m_source(source)
{
    for (TField *field : table.Fields()) {
        if (field->FieldKind() == fkData) {
            m_columns << field;
            m_convertsNone << m_dialect.ConvertsNoValue(m_database, table.TableName(), field->FieldName());
        }
    }
    // A value of a source field's own type goes in as it is where it is kept
    // as given, or where the column's field holds it as it is. A field's
    // ToNative keeps a value of its own type and converts any other, so one
    // value of a kind tells whether all of that kind are kept (the fields
    // whose own values are told by their range, integers of 32 bits and
    // less, have no such kind).
    for (int c = 0; c < m_columns.size(); ++c) {
        quint8 kinds = 0;
        for (const TStoredValue::TKind kind : {TStoredValue::Integer, TStoredValue::Float, TStoredValue::Text, TStoredValue::Bytes}) {
            const QVariant sample = KindSample(kind);
            bool asStored = KeptAsGiven(nullptr, c, sample);
            try {
                asStored = asStored || m_columns.at(c)->ToNative(sample).metaType() == sample.metaType();
            } catch (const Exception &) {
            }
            if (asStored)
                kinds |= quint8(1 << kind);
        }
        m_takesAsStored << kinds;
    }
    m_holdsTextBytes = m_dialect.HoldsTextBytes();
    m_values.resize(size_t(m_columns.size()));
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c)->Required() && !m_columns.at(c)->ReadOnly())
            m_required << c;
    }
    for (const QString &key : table.KeyFields()) {
        const TField *field = table.FindField(key);
        // a key that is no field is the dialect's row id, named as the dialect gives it
        m_identity << (field ? m_dialect.QuoteName(field->FieldName()) : key);
    }
}

TSqlImportTarget::~TSqlImportTarget() = default;

QString TSqlImportTarget::Column(int column) const
{
    return m_dialect.QuoteName(m_columns.at(column)->FieldName());
}

void TSqlImportTarget::Prepare(const QStringList &fields, const QStringList &keys, ImportMode mode)
{
    auto columnOf = [this](const QString &name) {
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns.at(c)->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                return c;
        }
        return -1;
    };
    m_fieldNames = fields;
    m_keyNames = keys;
    m_fieldColumns.clear();
    m_keyColumns.clear();
    for (const QString &name : fields)
        m_fieldColumns << columnOf(name);
    m_keyFields.clear();
    for (const QString &name : keys) {
        m_keyColumns << columnOf(name);
        const auto field = std::find_if(fields.cbegin(), fields.cend(), [&](const QString &given) {
            return given.compare(name, Qt::CaseInsensitive) == 0;
        });
        m_keyFields << (field == fields.cend() ? -1 : int(field - fields.cbegin()));
    }
    m_insertBatch = m_dialect.InsertBatch(m_database, m_tableName, int(m_columns.size()));
    m_limit = m_dialect.StatementLimit(m_database);
    m_countsBytes = m_limit.Bytes > 0 || m_insertBatch.Bytes > 0;
    m_nullDefault.fill(false, m_columns.size());
    m_fill.fill(false, m_columns.size());
    m_heldBackKinds.assign(size_t(m_columns.size()), 0);
    if (m_insertBatch.Rows > 1) {
        for (const QString &name : m_dialect.NullDefaultColumns(m_database, m_tableName)) {
            if (const int column = columnOf(name); column >= 0)
                m_nullDefault.setBit(column);
        }
        for (const int column : std::as_const(m_fieldColumns)) {
            if (column >= 0 && !m_columns.at(column)->ReadOnly() && (m_insertBatch.ArrayRows || m_nullDefault.testBit(column)))
                m_fill.setBit(column);
        }
    }
    m_fillsColumns = m_fill.count(true) > 0;
    const bool commute = mode != ImportMode::Append && m_dialect.KeyedWritesCommute(m_database, m_tableName, keys);
    m_updatesInOrder = m_insertBatch.Rows <= 1 || !commute;
    // a column given twice takes the last value, where the key was the first
    QList<int> given = m_fieldColumns;
    given.removeAll(-1);
    std::sort(given.begin(), given.end());
    m_upserts = (mode == ImportMode::Overwrite || mode == ImportMode::Skip) && commute && !m_keyColumns.contains(-1)
        && std::adjacent_find(given.cbegin(), given.cend()) == given.cend()
        && m_dialect.UpsertsByKey(m_database, m_tableName, keys, mode == ImportMode::Overwrite);
    m_equalLookup = nullptr;
    m_lastUpdate = nullptr;
    m_skipInsert = nullptr;
    if (m_dialect.OneActiveStatement())
        TSqlDataSet::FinishPendingRows(m_database);
    m_inTransaction = m_dialect.TransactionOpen(m_database);
}

TSqlStatement &TSqlImportTarget::Statement(const QString &shape, const std::function<QString()> &text)
{
    auto found = m_statements.find(shape);
    if (found == m_statements.end())
        Stopping([&] { found = m_statements.emplace(shape, m_dialect.PrepareStatement(m_database, text())).first; }, 0);
    return *found->second;
}

void TSqlImportTarget::Exec(TSqlStatement &statement, const QVariantList &parameters)
{
    Stopping([&] { statement.Exec(parameters); }, 0);
}

void TSqlImportTarget::Exec(TSqlStatement &statement, const TStatementValues &parameters, int rows)
{
    Stopping([&] { statement.ExecValues(parameters); }, rows);
}

void TSqlImportTarget::Stopping(const std::function<void()> &run, int rows)
{
    try {
        run();
    } catch (const EDatabaseError &e) {
        // some errors make a database end the transaction (a lost connection
        // among them): nothing more can be written
        if (TransactionEnded()) {
            m_rowsCutOff = rows;
            throw EImportStopped(e.message());
        }
        throw;
    }
}

bool TSqlImportTarget::TransactionEnded() const
{
    return m_inTransaction && !m_dialect.TransactionOpen(m_database);
}

bool TSqlImportTarget::TakesAsStored(int column, TStoredValue::TKind kind) const
{
    return m_takesAsStored.at(column) & (1 << kind);
}

TSqlImportTarget::TGiven TSqlImportTarget::Convert(const TStatementValues &values, QBitArray &set, bool byIdentity)
{
    TGiven given;
    set.fill(false, m_columns.size());
    for (int i = 0; i < m_fieldNames.size() && i < values.Count(); ++i) {
        const TStoredValue stored = values.At(i);
        if (stored.Kind == TStoredValue::Null
            || (stored.Kind == TStoredValue::Other && VarIsNullOrEmpty(values.VariantAt(i))))
            continue;
        const int column = m_fieldColumns.at(i);
        if (column < 0)
            DatabaseError(DbMessages::FieldNotFound.arg(m_fieldNames.at(i)));
        const TField *field = m_columns.at(column);
        if (field->ReadOnly())
            DatabaseError(DbMessages::FieldReadOnly.arg(field->DisplayName()));
        TColumnValue &value = m_values[size_t(column)];
        if (stored.Kind != TStoredValue::Other && TakesAsStored(column, stored.Kind)) {
            if (stored.Kind == TStoredValue::Text && !m_holdsTextBytes && !IsUtf8(stored.Data, stored.Size))
                UndecodedTextError(column);
            value.Stored = stored;
        } else {
            value.Variant = ColumnValue(i, column, values.Variant(i));
            value.Stored.Kind = TStoredValue::Other;
            if (VarIsNullOrEmpty(value.Variant))
                given.Null = true;
            else if (!m_holdsTextBytes && value.Variant.typeId() == QMetaType::QString
                     && HasUndecodedBytes(*static_cast<const QString *>(value.Variant.constData())))
                UndecodedTextError(column);
        }
        if (m_countsBytes)
            given.Bytes += ValueOverhead + ValueBytes(value.Stored, value.Variant, false);
        if (!set.testBit(column))
            ++given.Columns;
        set.setBit(column);
    }
    if (m_limit.Bytes > 0 && given.Bytes + (byIdentity ? IdentityBytes(false) : 0) + StatementBytes > m_limit.Bytes)
        CheckStatementSize(set, byIdentity);
    return given;
}

qint64 TSqlImportTarget::IdentityBytes(bool exact) const
{
    qint64 bytes = 0;
    for (const QVariant &value : m_found) {
        if (!VarIsNullOrEmpty(value))
            bytes += ValueOverhead + ValueBytes(TStoredValue{TStoredValue::Other}, value, exact);
    }
    return bytes;
}

void TSqlImportTarget::CheckStatementSize(const QBitArray &set, bool byIdentity) const
{
    qint64 total = StatementBytes + (byIdentity ? IdentityBytes(true) : 0);
    qint64 largest = -1;
    int largestColumn = -1;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!set.testBit(c))
            continue;
        const qint64 bytes = ValueBytes(m_values[size_t(c)].Stored, m_values[size_t(c)].Variant, true);
        total += bytes + ValueOverhead;
        if (bytes > largest) {
            largest = bytes;
            largestColumn = c;
        }
    }
    if (total <= m_limit.Bytes)
        return;
    DatabaseError(QStringLiteral("Row %1 of the source was not written: its statement would take %2 bytes, more than the "
                                 "%3 bytes the server takes in one statement (%4); field '%5' holds %6 of them")
                      .arg(m_sourceRow)
                      .arg(total)
                      .arg(m_limit.Bytes)
                      .arg(m_limit.Name, m_columns.at(largestColumn)->DisplayName())
                      .arg(largest));
}

void TSqlImportTarget::UndecodedTextError(int column) const
{
    DatabaseError(QStringLiteral("Row %1 of the source was not written: the text for field '%2' holds bytes that are "
                                 "no UTF-8, which the database cannot hold as they are")
                      .arg(m_sourceRow)
                      .arg(m_columns.at(column)->DisplayName()));
}

bool TSqlImportTarget::KeptAsGiven(const TField *from, int column, const QVariant &value) const
{
    return m_dialect.KeepsAsGiven(value)
        && (m_convertsNone.at(column) || (from && from->IsStoredAsIs(value)) || value.typeId() == QMetaType::QByteArray);
}

QVariant TSqlImportTarget::ColumnValue(int field, int column, const QVariant &value) const
{
    const TField &into = *m_columns.at(column);
    // a text the column holds as it is where its field type has no value for it (MySQL's TIME beyond a day)
    if (value.typeId() == QMetaType::QString) {
        if (const QVariant kept = m_dialect.KeptText(into, *static_cast<const QString *>(value.constData())); kept.isValid())
            return kept;
    }
    if (!m_dialect.KeepsAsGiven(value))
        return ImportedValue(into, value);
    const TField *from = field >= 0 && field < m_source.Fields().Count() ? m_source.Fields().Fields(field) : nullptr;
    if (KeptAsGiven(from, column, value))
        return value;
    // an integer text the column's affinity keeps an integer, every digit
    if (into.DataType() == ftFloat && value.typeId() == QMetaType::QString) {
        bool whole = false;
        const qlonglong integer = static_cast<const QString *>(value.constData())->trimmed().toLongLong(&whole);
        if (whole)
            return integer;
    }
    const QVariant converted = ImportedValue(into, value);
    // a text the column's type reads as no value ('', blanks) stays the text
    return VarIsNull(converted) ? value : converted;
}

// --- finding ---

// The key values as the key columns hold them; false when one is no value
// of its column (an empty text for a number), which matches no row.
bool TSqlImportTarget::NativeKeys(const QVariantList &keyValues, QVariantList &keys) const
{
    for (int i = 0; i < m_keyNames.size(); ++i) {
        const int column = m_keyColumns.at(i);
        if (column < 0)
            DatabaseError(DbMessages::FieldNotFound.arg(m_keyNames.at(i)));
        const QVariant value = keyValues.value(i);
        if (VarIsNullOrEmpty(value)) {
            keys << Null();
            continue;
        }
        QVariant native;
        try {
            native = ColumnValue(m_keyFields.at(i), column, value);
        } catch (const Exception &) {
            native = value;   // compared as it is, as a text
        }
        if (VarIsNull(native))
            return false;
        // no row holds a text the database cannot hold (it would look up another)
        if (!m_holdsTextBytes && native.typeId() == QMetaType::QString
            && HasUndecodedBytes(*static_cast<const QString *>(native.constData())))
            return false;
        keys << native;
    }
    return true;
}

bool TSqlImportTarget::Find(const QVariantList &keyValues)
{
    m_found.clear();
    m_missedKeyTold = false;
    if (m_aheadAt < m_ahead.size()) {
        const TFoundAhead &ahead = m_ahead.at(m_aheadAt++);
        m_found = ahead.identity;
        return ahead.found;
    }
    QVariantList keys;
    if (!NativeKeys(keyValues, keys)) {
        WriteHeldBack();
        return false;
    }
    // a row held back may be the one looked for
    QString form;
    bool told = true;
    for (int i = 0; i < keys.size() && told; ++i)
        told = AddAheadForm(*m_columns.at(m_keyColumns.at(i)), keys.at(i), form);
    const quint64 print = Fingerprint(form);
    if (!told || m_heldBackUntold || m_heldBackKeys.contains(print))
        WriteHeldBack();
    if (Lookup(keys, false, m_found)
        || (std::any_of(keys.cbegin(), keys.cend(), HasCase) && Lookup(keys, true, m_found)))
        return true;
    m_missedKey = print;
    m_missedKeyTold = told;
    return false;
}

// The columns a lookup selects: the found row's identity (the import's keys
// for a table without one), then the keys.
QString TSqlImportTarget::LookupColumns() const
{
    QStringList selected = m_identity;
    for (const int column : m_keyColumns)
        selected << Column(column);
    return selected.join(QStringLiteral(", "));
}

// The identity of the row a lookup stands on.
QVariantList TSqlImportTarget::FoundIdentity(const TSqlStatement &lookup) const
{
    QVariantList identity;
    const int columns = m_identity.isEmpty() ? int(m_keyColumns.size()) : int(m_identity.size());
    for (int c = 0; c < columns; ++c)
        identity << lookup.Value(c);
    return identity;
}

bool TSqlImportTarget::Lookup(const QVariantList &keys, bool ignoringCase, QVariantList &identity)
{
    // most lookups compare each key for equality: their statement is kept at hand
    const bool allEqual = !ignoringCase && std::none_of(keys.cbegin(), keys.cend(), [](const QVariant &key) {
        return VarIsNull(key);
    });
    TSqlStatement *lookup = allEqual ? m_equalLookup : nullptr;
    QVariantList parameters;
    if (!lookup) {
        lookup = &LookupStatement(keys, ignoringCase, parameters);
        if (allEqual)
            m_equalLookup = lookup;
    }
    Exec(*lookup, allEqual ? keys : parameters);
    const int identityColumns = int(m_identity.size());
    bool found = false;
    while (!found && lookup->Next()) {
        found = true;
        // texts compare as the import's rules say, whatever the database's upper case is
        for (int i = 0; i < keys.size() && ignoringCase; ++i) {
            if (HasCase(keys.at(i)))
                found = found && VarToStr(lookup->Value(identityColumns + i)).compare(keys.at(i).toString(), Qt::CaseInsensitive) == 0;
        }
        if (found)
            identity = FoundIdentity(*lookup);
    }
    lookup->Finish();
    return found;
}

TSqlStatement &TSqlImportTarget::LookupStatement(const QVariantList &keys, bool ignoringCase, QVariantList &parameters)
{
    // how each key is compared: Null, Equal, In (case variants), Upper (of
    // each variant of its letters beyond ASCII, which some databases' UPPER leaves)
    QString shape(QLatin1Char(ignoringCase ? 'c' : 'x'));
    auto addVariants = [&](QChar kind, const QString &text, const QList<int> &letters) {
        const QStringList variants = CaseVariants(text, letters);
        shape += kind + QString::number(variants.size());
        for (const QString &variant : variants)
            parameters << variant;
    };
    for (const QVariant &key : keys) {
        if (VarIsNull(key)) {
            shape += QLatin1Char('N');
        } else if (!ignoringCase || !HasCase(key)) {
            shape += QLatin1Char('E');
            parameters << key;
        } else if (const QList<int> letters = CasedLetters(key.toString()); letters.size() <= VariantLetters) {
            addVariants(QLatin1Char('I'), key.toString(), letters);
        } else {
            QList<int> beyondAscii = CasedLetters(key.toString(), true);
            addVariants(QLatin1Char('U'), key.toString(), beyondAscii.mid(0, VariantLetters));
        }
        shape += QLatin1Char(';');
    }
    return Statement(shape, [&] {
        QStringList conditions;
        const QStringList parts = shape.mid(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (int i = 0; i < keys.size(); ++i) {
            const QString column = Column(m_keyColumns.at(i));
            const QString &part = parts.at(i);
            if (part == QLatin1String("N"))
                conditions << column + QStringLiteral(" IS NULL");
            else if (part == QLatin1String("E"))
                conditions << column + QStringLiteral(" = ?");
            else if (part.startsWith(QLatin1Char('U')))
                conditions << UpperIn(column, part.mid(1).toInt());
            else
                conditions << In(column, part.mid(1).toInt());
        }
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(LookupColumns(), m_quotedTable, conditions.join(QStringLiteral(" AND ")));
    });
}

QString TSqlImportTarget::In(const QString &column, int count)
{
    return column + QStringLiteral(" IN (") + QStringList(count, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString TSqlImportTarget::UpperIn(const QString &column, int count)
{
    return QStringLiteral("UPPER(%1) IN (%2)").arg(column, QStringList(count, QStringLiteral("UPPER(?)")).join(QStringLiteral(", ")));
}

// --- finding ahead ---

qsizetype TSqlImportTarget::RowsAhead() const
{
    if (m_keyColumns.isEmpty() || !m_dialect.LooksUpKeysTogether() || m_upserts)
        return 0;
    return qMax(1, LookupParameters / int(m_keyColumns.size()));
}

qsizetype TSqlImportTarget::LookAhead(const QList<QVariantList> &keyValues)
{
    m_ahead.clear();
    m_aheadAt = 0;
    if (m_keyColumns.contains(-1))
        return 0;
    // the first keys that can be told apart, each one key of the database
    const qsizetype perStatement = RowsAhead();
    QList<QVariantList> keys;
    QHash<QString, int> forms;
    for (const QVariantList &values : keyValues) {
        QVariantList native;
        QString form;
        if (keys.size() == perStatement || !NativeKeys(values, native))
            break;
        bool told = true;
        for (int i = 0; i < native.size() && told; ++i)
            told = AddAheadForm(*m_columns.at(m_keyColumns.at(i)), native.at(i), form);
        if (!told || forms.contains(form))
            break;
        forms.insert(form, int(keys.size()));
        keys << native;
    }
    if (keys.size() < 2)
        return 0;   // looked up alone
    WriteHeldBack();   // the rows held back are found too
    m_ahead = QList<TFoundAhead>(keys.size());
    try {
        if (!LookUpAhead(keys, forms) || !LookUpAheadIgnoringCase(keys)) {
            m_ahead.clear();
            return 0;
        }
    } catch (...) {
        m_ahead.clear();
        throw;
    }
    // two keys that found one row are one key to the database: the second is looked up again
    QSet<QString> rows;
    for (qsizetype i = 0; i < m_ahead.size(); ++i) {
        const TFoundAhead &ahead = m_ahead.at(i);
        if (!ahead.found)
            continue;
        QString row;
        for (const QVariant &value : ahead.identity)
            row += VarToStr(value) + QChar(0x1f);
        if (rows.contains(row)) {
            m_ahead.resize(i);
            break;
        }
        rows.insert(row);
    }
    return m_ahead.size();
}

// The keys' rows by the database's own comparison; false when a row comes
// back that none of them can be told to have found.
bool TSqlImportTarget::LookUpAhead(const QList<QVariantList> &keys, const QHash<QString, int> &forms)
{
    const int columns = int(m_keyColumns.size());
    const int rows = qMax(1, LookupParameters / columns);
    TSqlStatement &lookup = Statement(QStringLiteral("A%1").arg(rows), [&] {
        QStringList conditions;
        for (const int column : m_keyColumns)
            conditions << Column(column) + QStringLiteral(" = ?");
        const QString where = columns == 1
            ? In(Column(m_keyColumns.first()), rows)
            : QStringList(rows, QLatin1Char('(') + conditions.join(QStringLiteral(" AND ")) + QLatin1Char(')'))
                  .join(QStringLiteral(" OR "));
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(LookupColumns(), m_quotedTable, where);
    });
    QVariantList parameters;
    for (int row = 0; row < rows; ++row)
        parameters << keys.at(qMin(row, int(keys.size()) - 1));   // the last key again fills the statement
    Exec(lookup, parameters);
    const int identityColumns = int(m_identity.size());
    bool told = true;
    while (told && lookup.Next()) {
        QString form;
        for (int i = 0; i < columns && told; ++i)
            told = AddAheadForm(*m_columns.at(m_keyColumns.at(i)), lookup.Value(identityColumns + i), form);
        const auto at = forms.constFind(form);
        told = told && at != forms.cend();
        if (told && !m_ahead.at(*at).found)
            m_ahead[*at] = {true, FoundIdentity(lookup)};
    }
    lookup.Finish();
    return told;
}

// The keys not found that have letters, compared without regard to case as
// Lookup compares them; a key of several columns alone.
bool TSqlImportTarget::LookUpAheadIgnoringCase(const QList<QVariantList> &keys)
{
    if (m_keyColumns.size() > 1) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QVariantList &key = keys.at(i);
            if (!m_ahead.at(i).found && std::any_of(key.cbegin(), key.cend(), HasCase))
                m_ahead[i].found = Lookup(key, true, m_ahead[i].identity);
        }
        return true;
    }
    // short texts by their case variants, which an index serves; longer ones by their capitals
    QStringList variants;
    QStringList longer;
    QHash<QString, qsizetype> lowered;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QVariant &key = keys.at(i).first();
        if (m_ahead.at(i).found || !HasCase(key))
            continue;
        const QString text = key.toString();
        lowered.insert(text.toLower(), i);
        if (const QList<int> letters = CasedLetters(text); letters.size() <= VariantLetters)
            variants << CaseVariants(text, letters);
        else
            longer << text;
    }
    const QString column = Column(m_keyColumns.first());
    auto run = [&](QChar kind, const QStringList &values, const std::function<QString(int)> &condition) {
        for (qsizetype from = 0; from < values.size(); from += LookupParameters) {
            TSqlStatement &lookup = Statement(kind + QString::number(LookupParameters), [&] {
                return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(LookupColumns(), m_quotedTable, condition(LookupParameters));
            });
            QVariantList parameters;
            for (int p = 0; p < LookupParameters; ++p)
                parameters << values.at(qMin(from + p, values.size() - 1));
            Exec(lookup, parameters);
            while (lookup.Next()) {
                const QString text = VarToStr(lookup.Value(int(m_identity.size())));
                const auto at = lowered.constFind(text.toLower());
                if (at == lowered.cend() || m_ahead.at(*at).found
                    || text.compare(keys.at(*at).first().toString(), Qt::CaseInsensitive) != 0)
                    continue;
                m_ahead[*at] = {true, FoundIdentity(lookup)};
            }
            lookup.Finish();
        }
    };
    run(QLatin1Char('V'), variants, [&](int count) { return In(column, count); });
    run(QLatin1Char('W'), longer, [&](int count) { return UpperIn(column, count); });
    return true;
}

// --- writing ---

QString TSqlImportTarget::IdentityCondition() const
{
    QStringList columns = m_identity;
    if (columns.isEmpty()) {
        for (const int column : m_keyColumns)
            columns << Column(column);
    }
    QStringList conditions;
    for (int i = 0; i < columns.size(); ++i)
        conditions << columns.at(i) + (VarIsNullOrEmpty(m_found.at(i)) ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?"));
    return conditions.join(QStringLiteral(" AND "));
}

void TSqlImportTarget::AddIdentity(TStatementValues &parameters) const
{
    for (const QVariant &value : m_found) {
        if (!VarIsNullOrEmpty(value))
            parameters.Append(value);
    }
}

QString TSqlImportTarget::IdentityShape() const
{
    QString shape;
    for (const QVariant &value : m_found)
        shape += VarIsNullOrEmpty(value) ? QLatin1Char('N') : QLatin1Char('E');
    return shape;
}

void TSqlImportTarget::CheckOneRowChanged(const TSqlStatement &statement, bool update) const
{
    // a database that counts changed rows counts none for values the row already has
    if (statement.RowsAffected() == 0 && !(update && m_dialect.CountsChangedRows()))
        DatabaseError(DbMessages::RowNotFound);
}

// Adds the values of the columns written to parameters, in column order:
// those of set the row's, the others filled.
void TSqlImportTarget::TakeValues(const QBitArray &set, const QBitArray &written, TStatementValues &parameters, bool refer)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!written.testBit(c))
            continue;
        const TColumnValue &value = m_values[size_t(c)];
        if (!set.testBit(c) && m_insertBatch.ArrayRows)
            parameters.AppendDefault();
        else if (!set.testBit(c))
            parameters.Append(TStoredValue{});
        else if (value.Stored.Kind == TStoredValue::Other)
            parameters.Append(value.Variant);
        else if (refer)
            parameters.Refer(value.Stored);
        else
            parameters.Append(value.Stored);
    }
}

bool TSqlImportTarget::WrittenWith(const QBitArray &set, const QBitArray &written) const
{
    if (written.size() != set.size())
        return false;
    // by the arrays' bytes (their bits beyond the size are 0): a row makes no new array
    const char *given = set.bits();
    const char *filled = m_fill.bits();
    const char *columns = written.bits();
    for (qsizetype i = 0; i < (set.size() + 7) / 8; ++i) {
        if (char(given[i] | filled[i]) != columns[i])
            return false;
    }
    return true;
}

void TSqlImportTarget::Widen(const QBitArray &set, QBitArray &written) const
{
    if (!WrittenWith(set, written))
        written = set | m_fill;
}

int TSqlImportTarget::ValueKind(int column) const
{
    const TColumnValue &value = m_values[size_t(column)];
    if (value.Stored.Kind != TStoredValue::Other)
        return value.Stored.Kind;
    switch (value.Variant.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::Long: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UInt: case QMetaType::UShort: case QMetaType::UChar:
        return TStoredValue::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return TStoredValue::Float;
    case QMetaType::QString:
        return TStoredValue::Text;
    case QMetaType::QByteArray:
        return TStoredValue::Bytes;
    default:
        return TStoredValue::Other + 1 + value.Variant.typeId();
    }
}

TSqlStatement &TSqlImportTarget::InsertStatement(const QBitArray &set, int rows, Conflict conflict, bool filled)
{
    const bool keeps = conflict == Conflict::Overwrites && filled;
    const QChar kind = conflict == Conflict::Fails ? QLatin1Char('I')
                       : conflict == Conflict::Skips ? QLatin1Char('S')
                       : keeps ? QLatin1Char('K')
                               : QLatin1Char('O');
    return Statement(Shape(kind, set) + QString::number(rows), [&] {
        QStringList columns;
        QStringList keptWhereNull;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (set.testBit(c))
                columns << Column(c);
            if (keeps && set.testBit(c) && m_fill.testBit(c))
                keptWhereNull << Column(c);
        }
        if (columns.isEmpty()) {
            QStringList all;
            for (int c = 0; c < m_columns.size(); ++c)
                all << Column(c);
            return m_dialect.EmptyInsert(m_quotedTable, all);
        }
        const QString row = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
        QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(m_quotedTable, columns.join(QStringLiteral(", ")), QStringList(rows, row).join(QStringLiteral(", ")));
        if (conflict != Conflict::Fails) {
            QStringList keys;
            for (const int column : m_keyColumns)
                keys << Column(column);
            insert += conflict == Conflict::Overwrites ? m_dialect.UpsertClause(keys, columns, keptWhereNull)
                                                       : m_dialect.UpsertClause(keys, {}, {});
        }
        return insert;
    });
}

void TSqlImportTarget::Insert(const TStatementValues &values)
{
    QBitArray &set = m_set;
    const TGiven given = Convert(values, set);
    for (const int c : std::as_const(m_required)) {
        const TColumnValue &value = m_values[size_t(c)];
        if (!set.testBit(c) || (value.Stored.Kind == TStoredValue::Other && VarIsNull(value.Variant)))
            DatabaseError(DbMessages::FieldRequired.arg(m_columns.at(c)->DisplayName()));
    }
    // A row that gives a column NULL (a value that is no value of it) is
    // written alone: a server that is not strict takes a NULL for a NOT NULL
    // column among the rows of one INSERT for the type's zero, where the
    // INSERT of the row alone fails. (Rows held back so give no NULL of
    // their own: those among their values are columns they leave out.) A
    // row that gives no column is held back where others fill columns.
    if (m_insertBatch.Rows > 1 && (given.Columns > 0 || m_fillsColumns) && !given.Null) {
        HoldBack(set, given.Bytes, false);
        return;
    }
    WriteHeldBack();   // the rows before are written first
    TSqlStatement &single = SingleInsert(set);
    m_parameters.Clear();
    TakeValues(set, set, m_parameters);
    Exec(single, m_parameters, 1);
    ++m_rowsWritten;
}

TSqlStatement &TSqlImportTarget::SingleInsert(const QBitArray &set)
{
    // rows mostly give the same columns: the last statement serves again
    if (!m_lastInsert || set != m_lastInsertSet) {
        m_lastInsert = &InsertStatement(set, 1);
        m_lastInsertSet = set;
    }
    return *m_lastInsert;
}

bool TSqlImportTarget::Overwrite(const TStatementValues &values)
{
    if (!m_upserts)
        return false;
    QBitArray &set = m_set;
    const TGiven given = Convert(values, set);
    if (!Upserts(given)) {
        WriteHeldBack();   // the rows before are written first
        return false;
    }
    HoldBack(set, given.Bytes, true);
    return true;
}

std::optional<bool> TSqlImportTarget::InsertUnlessFound(const TStatementValues &values)
{
    if (!m_upserts)
        return std::nullopt;
    QBitArray &set = m_set;
    bool upserts = false;
    try {
        upserts = Upserts(Convert(values, set));
    } catch (const Exception &) {
        // a row there is skipped whatever its values: this one is found first
    }
    WriteHeldBack();   // the rows before are written first
    if (!upserts)
        return std::nullopt;
    // every such row sets every column but some of m_fill, which it gives
    // NULL: one statement serves them all
    Widen(set, m_rowSet);
    if (!m_skipInsert)
        m_skipInsert = &InsertStatement(m_rowSet, 1, Conflict::Skips);
    TSqlStatement &insert = *m_skipInsert;
    m_parameters.Clear();
    TakeValues(set, m_rowSet, m_parameters, true);
    try {
        Exec(insert, m_parameters, 1);
    } catch (const EImportStopped &) {
        throw;
    } catch (const Exception &) {
        // the insert checks the values before it meets a row there (a CHECK
        // constraint): the row is found first, and fails where it is new
        return std::nullopt;
    }
    const bool inserted = insert.RowsAffected() > 0;
    m_rowsWritten += inserted ? 1 : 0;
    return inserted;
}

bool TSqlImportTarget::Upserts(const TGiven &given) const
{
    // a row that leaves a column out or gives one NULL is found first: the
    // upsert's insert would hold a new row's defaults and NULLs against NOT
    // NULL and CHECK, which an update of the row there never meets; but for
    // a column whose default is NULL (nullable), which the upsert keeps
    // where it is NULL
    if (given.Null)
        return false;
    for (int c = 0; given.Columns < m_columns.size() && c < m_columns.size(); ++c) {
        if (!m_set.testBit(c) && !m_nullDefault.testBit(c))
            return false;
    }
    return std::all_of(m_keyColumns.cbegin(), m_keyColumns.cend(), [this](int column) {
        const TColumnValue &value = m_values[size_t(column)];
        if (value.Stored.Kind != TStoredValue::Other)
            return value.Stored.Kind == TStoredValue::Integer;
        switch (value.Variant.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::UShort:
            return true;
        default:
            return false;
        }
    });
}

void TSqlImportTarget::HoldBack(const QBitArray &set, qint64 bytes, bool upsert)
{
    // the columns the row is written with: rows that differ only in the columns of m_fill they leave out share them
    const bool overBytes = m_insertBatch.Bytes > 0 && m_heldBackBytes + bytes > m_insertBatch.Bytes;
    bool otherKinds = false;
    for (int c = 0; m_insertBatch.ArrayRows && c < m_columns.size() && !otherKinds; ++c)
        otherKinds = set.testBit(c) && m_heldBackKinds[size_t(c)] != 0 && m_heldBackKinds[size_t(c)] != ValueKind(c);
    if (!m_heldBack.IsEmpty() && (!WrittenWith(set, m_heldBackSet) || upsert != m_heldBackUpserts || overBytes || otherKinds))
        WriteHeldBack();
    Widen(set, m_heldBackSet);
    m_heldBackUpserts = upsert;
    m_heldBackFilled = m_heldBackFilled || m_heldBackSet != set;
    m_heldBackBytes += bytes;
    for (int c = 0; m_insertBatch.ArrayRows && c < m_columns.size(); ++c) {
        if (set.testBit(c))
            m_heldBackKinds[size_t(c)] = ValueKind(c);
    }
    TakeValues(set, m_heldBackSet, m_heldBack);
    // an inserted row's key is the one the last Find missed, if any; an
    // upsert's is looked up by no Find while it is held back
    if (!upsert) {
        if (m_missedKeyTold)
            m_heldBackKeys.insert(m_missedKey);
        else
            m_heldBackUntold = true;
        m_missedKeyTold = false;
    }
    if (++m_heldBackRows >= m_insertBatch.Rows)
        WriteHeldBack();
}

void TSqlImportTarget::WriteHeldBack()
{
    m_heldBackBytes = 0;
    m_heldBackKeys.clear();
    m_heldBackUntold = false;
    std::fill(m_heldBackKinds.begin(), m_heldBackKinds.end(), 0);
    const bool filled = std::exchange(m_heldBackFilled, false);
    const int rows = std::exchange(m_heldBackRows, 0);
    // the values held back are written from m_writing; m_heldBack takes the next ones in its memory
    std::swap(m_heldBack, m_writing);
    m_heldBack.Clear();
    const TStatementValues &values = m_writing;
    if (rows == 0)
        return;
    if (rows > 1) {
        const Conflict conflict = m_heldBackUpserts ? Conflict::Overwrites : Conflict::Fails;
        try {
            if (m_insertBatch.ArrayRows)
                Stopping([&] { InsertStatement(m_heldBackSet, 1, conflict, filled).ExecRows(values, rows); }, rows);
            else
                Exec(InsertStatement(m_heldBackSet, rows, conflict, filled), values, rows);
            m_rowsWritten += rows;
            return;
        } catch (const EImportStopped &) {
            throw;
        } catch (const Exception &) {
            // the statement left nothing: find the rows that fail
        }
    }
    WriteHeldBackAlone(values, rows);
}

void TSqlImportTarget::WriteHeldBackAlone(const TStatementValues &values, int rows)
{
    const qsizetype width = values.Count() / rows;
    for (int row = 0; row < rows; ++row) {
        // the columns the row leaves out were filled: it is written without them
        QBitArray set = m_heldBackSet;
        m_parameters.Clear();
        qsizetype at = row * width;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (!m_heldBackSet.testBit(c))
                continue;
            if (m_fill.testBit(c) && (values.IsDefault(at) || values.At(at).Kind == TStoredValue::Null))
                set.clearBit(c);
            else
                m_parameters.Append(values, at, 1);
            ++at;
        }
        try {
            Exec(m_heldBackUpserts ? InsertStatement(set, 1, Conflict::Overwrites) : SingleInsert(set), m_parameters, 1);
            ++m_rowsWritten;
        } catch (const EImportStopped &) {
            throw;
        } catch (const Exception &e) {
            m_failures << e.message();
        }
    }
}

QStringList TSqlImportTarget::Flush()
{
    WriteHeldBack();
    return std::exchange(m_failures, {});
}

void TSqlImportTarget::Update(const TStatementValues &values)
{
    if (m_updatesInOrder)
        WriteHeldBack();   // the rows before are written first
    QBitArray &set = m_set;
    if (Convert(values, set, true).Columns == 0)
        return;   // nothing given: the row stays as it is
    // rows mostly give the same columns and are found by a whole identity: the last statement serves again
    const bool wholeIdentity = std::none_of(m_found.cbegin(), m_found.cend(), VarIsNullOrEmpty);
    TSqlStatement *update = wholeIdentity && set == m_lastUpdateSet ? m_lastUpdate : nullptr;
    if (!update) {
        update = &Statement(Shape(QLatin1Char('U'), set) + IdentityShape(), [&] {
            QStringList assignments;
            for (int c = 0; c < m_columns.size(); ++c) {
                if (set.testBit(c))
                    assignments << Column(c) + QStringLiteral(" = ?");
            }
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(m_quotedTable, assignments.join(QStringLiteral(", ")), IdentityCondition());
        });
        if (wholeIdentity) {
            m_lastUpdate = update;
            m_lastUpdateSet = set;
        }
    }
    m_parameters.Clear();
    TakeValues(set, set, m_parameters);
    AddIdentity(m_parameters);
    Exec(*update, m_parameters, 1);
    CheckOneRowChanged(*update, true);
    ++m_rowsWritten;
}

void TSqlImportTarget::Delete()
{
    TSqlStatement &remove = Statement(QStringLiteral("D") + IdentityShape(), [&] {
        return QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_quotedTable, IdentityCondition());
    });
    m_parameters.Clear();
    AddIdentity(m_parameters);
    Exec(remove, m_parameters, 1);
    CheckOneRowChanged(remove, false);
    ++m_rowsWritten;
}

/*
 * Implements TField's value access and the field list TFields. Every typed getter reads through
 * GetData and every setter writes through SetData to the dataset. Reads go through ReaderOf, so a
 * value whose kind differs from the field's (IsStoredAsIs) is read by a per-thread field of the
 * value's own type. Texts written with SetAsString are first offered to the dataset's KeptText.
 * Validate points m_validating at the pending value, and GetData then answers with it instead of
 * the dataset's value. TFields holds the field pointers and deletes them in Clear.
 */
#include "platform/dataset/field.h"

#include "platform/core/sysutils.h"
#include "platform/core/wallclock.h"
#include "platform/core/utf8text.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"

#include <charconv>
#include <memory>
#include <utility>

namespace {

// The field type that holds values of a value's type; ftUnknown for types
// no field holds.
TFieldType FieldTypeOfValue(const QVariant &value)
{
    // Every integer width maps to ftLargeint, so KindOf treats all integers as one kind; for
    // example, an int read from a string field gives ftLargeint, whose kind differs from
    // ftString's.
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return ftLargeint;
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::QString: return ftString;
    case QMetaType::QByteArray: return ftBlob;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    default:
        // Values of other meta types are tested with IsWallTime and IsWallDateTime. Anything else
        // gives ftUnknown, and IsStoredAsIs never treats such a value as stored as-is.
        if (IsWallTime(value))
            return ftTime;
        return IsWallDateTime(value) ? ftDateTime : ftUnknown;
    }
}

// The kind of value a field type holds, named by one type of that kind:
// integers, floats, texts (BCD numbers are decimal texts), bytes, Booleans,
// dates and times.
TFieldType KindOf(TFieldType type)
{
    // IsStoredAsIs treats a value as foreign only when its kind differs from the field's kind. BCD
    // types count as text here, so a decimal string in a BCD field is not foreign.
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        return ftLargeint;
    case ftFloat: case ftCurrency:
        return ftFloat;
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftGuid: case ftMemo:
    case ftFmtMemo: case ftWideMemo: case ftOraClob: case ftBCD: case ftFMTBcd:
        return ftString;
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob:
        return ftBlob;
    case ftBoolean:
        return ftBoolean;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: case ftOraTimeStamp:
        return ftDateTime;
    default:
        return ftUnknown;
    }
}

// The text of a value as it is shown: a stored text's bytes that were no
// UTF-8 as U+FFFD (the texts of other values hold none).
inline QString Shown(const QVariant &value, QString &&text)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return ShownText(std::move(text));
    return std::move(text);
}

} // namespace

TField::TField(TFieldType dataType)
    : m_dataType(dataType)
{
}

TField::~TField()
{
    // Keeps the dataset's list free of a dangling pointer. TFields::Clear nulls m_dataSet before
    // it deletes a field, so this step is skipped there.
    if (m_dataSet)
        m_dataSet->RemoveField(this);
}

void TField::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->RemoveField(this);
    // Cleared before AddField, so if AddField raises, the field is left with no dataset rather
    // than pointing at the one it was just removed from.
    m_dataSet = nullptr;
    if (dataSet) {
        dataSet->AddField(this);
        m_dataSet = dataSet;
    }
}

void TField::SetFieldName(const QString &name)
{
    m_fieldName = name;
}

QString TField::DisplayLabel() const
{
    return m_displayLabel.isEmpty() ? ShownText(m_fieldName) : m_displayLabel;
}

void TField::SetFieldKind(TFieldKind kind)
{
    m_fieldKind = kind;
}

int TField::Index() const
{
    return m_dataSet ? m_dataSet->Fields().IndexOf(this) : -1;
}

void TField::SetSize(int size)
{
    // Negative sizes are clamped to 0.
    m_size = qMax(0, size);
}

int TField::DataSize() const
{
    return 0;
}

int TField::DisplayWidth() const
{
    // A width of 0 or less means it was not set, and the subclass's DefaultDisplayWidth applies
    // (10 in TField).
    return m_displayWidth > 0 ? m_displayWidth : DefaultDisplayWidth();
}

Qt::Alignment TField::Alignment() const
{
    // An empty flag set means no alignment was set, and DefaultAlignment applies.
    return m_alignment ? m_alignment : DefaultAlignment();
}

bool TField::CanModify() const
{
    if (m_readOnly)
        return false;
    // Read-only always wins. Otherwise a calculated field can be modified even when its dataset
    // cannot.
    return Calculated() || (m_dataSet && m_dataSet->CanModify());
}

bool TField::GetData(QVariant &native) const
{
    // During Validate, the value being validated is returned in place of the dataset's, so
    // OnValidate reads the new value. A null or empty value reports false, as a null field does.
    if (m_validating) {
        native = *m_validating;
        return !VarIsNullOrEmpty(native);
    }
    // DatabaseError raises, so the dereference below is reached only with a dataset.
    if (!m_dataSet)
        DatabaseError(DbMessages::FieldNoDataSet.arg(DisplayName()));
    return m_dataSet->GetFieldValue(this, native);
}

const QVariant *TField::PeekData() const
{
    // No in-place view while validating or without a dataset, since GetData would answer
    // differently; callers then fall back to AsVariant.
    if (m_validating || !m_dataSet)
        return nullptr;
    const QVariant *value = m_dataSet->PeekFieldValue(this);
    // A stored value of a foreign type is not handed out, because it must be read through
    // ReaderOf, and NativeText does not do that.
    return value && (IsNative(*value) || VarIsNullOrEmpty(*value)) ? value : nullptr;
}

void TField::SetData(const QVariant &native)
{
    if (!m_dataSet)
        DatabaseError(DbMessages::FieldNoDataSet.arg(DisplayName()));
    m_dataSet->SetFieldValue(this, native);
}

bool TField::IsStoredAsIs(const QVariant &value) const
{
    // Native values and nulls are always read by the field itself. For example, a QString "abc" in
    // an ftInteger field has kind ftString against the field's ftLargeint, so it gives true. A
    // qint64 in an ftSmallint field has the same kind, so the field converts it.
    if (IsNative(value) || VarIsNullOrEmpty(value))
        return false;
    const TFieldType own = KindOf(FieldTypeOfValue(value));
    const TFieldType kind = KindOf(m_dataType);
    return own != ftUnknown && kind != ftUnknown && own != kind;
}

TFieldType TField::DataTypeOf(const QVariant &value) const
{
    return IsStoredAsIs(value) ? FieldTypeOfValue(value) : m_dataType;
}

const TField &TField::ReaderOf(const QVariant &value) const
{
    if (!IsStoredAsIs(value))
        return *this;
    // one field of each type, named as this one for the messages of its conversions
    thread_local std::unique_ptr<TField> readers[ftOraInterval + 1];
    // One reader per type and per thread, created on first use and kept. The name and label are
    // copied on every call so that the reader's conversion errors name this field. A later call
    // for another field renames the same reader.
    const TFieldType type = FieldTypeOfValue(value);
    std::unique_ptr<TField> &reader = readers[type];
    if (!reader)
        reader.reset(CreateFieldOfType(type));
    reader->m_fieldName = m_fieldName;
    reader->m_displayLabel = m_displayLabel;
    return *reader;
}

bool TField::IsNull() const
{
    QVariant value;
    return !GetData(value);
}

QVariant TField::AsVariant() const
{
    QVariant value;
    // A null field gives Null() rather than an invalid QVariant.
    return GetData(value) ? value : Null();
}

void TField::SetAsVariant(const QVariant &value)
{
    SetData(ToNative(value));
}

QVariant TField::ToNative(const QVariant &value) const
{
    // Null and Unassigned both become Null() before any conversion is tried.
    if (VarIsNullOrEmpty(value))
        return Null();
    if (IsNative(value))
        return value;
    // A text passed as a value is read by NativeFromDataText, not by NativeFromString, so a
    // locale-independent form applies where the subclass has one.
    if (value.typeId() == QMetaType::QString)
        return NativeFromDataText(value.toString());
    return ConvertToNative(value);
}

QString TField::AsString() const
{
    QVariant value;
    return GetData(value) ? KeptShown(value, Shown(value, ReaderOf(value).NativeToString(value))) : QString();
}

void TField::SetAsString(const QString &value)
{
    if (m_dataSet) {
        // Conversion is skipped only when the dataset keeps the text as it is, signalled by a
        // valid variant.
        if (const QVariant kept = m_dataSet->KeptText(*this, value); kept.isValid()) {
            SetData(kept);
            return;
        }
    }
    // Otherwise the text is converted, and the dataset may replace the converted value through
    // TypedValue.
    const QVariant native = NativeFromString(value);
    SetData(m_dataSet ? m_dataSet->TypedValue(*this, value, native) : native);
}

int TField::AsInteger() const
{
    const qint64 value = AsLargeInt();
    // The range is checked in 64 bits before narrowing; for example, 3000000000 raises a range
    // error naming the int limits instead of wrapping.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        RangeError(QString::number(value), QString::number(std::numeric_limits<int>::min()),
                   QString::number(std::numeric_limits<int>::max()));
    return int(value);
}

void TField::SetAsInteger(int value)
{
    SetData(ConvertToNative(value));
}

qint64 TField::AsLargeInt() const
{
    QVariant value;
    return GetData(value) ? ReaderOf(value).NativeToLargeInt(value) : 0;
}

void TField::SetAsLargeInt(qint64 value)
{
    SetData(ConvertToNative(value));
}

double TField::AsFloat() const
{
    QVariant value;
    return GetData(value) ? ReaderOf(value).NativeToFloat(value) : 0.0;
}

void TField::SetAsFloat(double value)
{
    SetData(ConvertToNative(value));
}

bool TField::AsBoolean() const
{
    QVariant value;
    return GetData(value) ? ReaderOf(value).NativeToBoolean(value) : false;
}

void TField::SetAsBoolean(bool value)
{
    SetData(ConvertToNative(value));
}

QDateTime TField::AsDateTime() const
{
    QVariant value;
    return GetData(value) ? ReaderOf(value).NativeToDateTime(value) : QDateTime();
}

void TField::SetAsDateTime(const QDateTime &value)
{
    // the reading it holds, also where Qt finds no such time in its zone
    SetData(value.date().isValid() && value.time().isValid() ? ConvertToNative(value) : Null());
}

QByteArray TField::AsBytes() const
{
    QVariant value;
    return GetData(value) ? ReaderOf(value).NativeToBytes(value) : QByteArray();
}

void TField::SetAsBytes(const QByteArray &value)
{
    SetData(ConvertToNative(value));
}

QString TField::ValueText(const QVariant &native, bool displayText) const
{
    if (VarIsNullOrEmpty(native))
        return QString();
    return KeptShown(native, Shown(native, ReaderOf(native).NativeToText(native, displayText)));
}

QString TField::KeptShown(const QVariant &value, QString &&text) const
{
    // Only a string value that IsStoredAsIs, meaning text held in a non-text field, is shown the
    // dataset's way through KeptTextShown.
    if (m_dataSet && value.typeId() == QMetaType::QString && IsStoredAsIs(value))
        return m_dataSet->KeptTextShown(*this, text);
    return std::move(text);
}

QString TField::NativeText(const QVariant &native, bool displayText) const
{
    return VarIsNullOrEmpty(native) ? QString() : Shown(native, NativeToText(native, displayText));
}

QString TField::GetText(bool displayText) const
{
    QString text;
    // OnGetText takes precedence. Next, an in-place view avoids copying the value. Otherwise the
    // full read runs, with ReaderOf for foreign values.
    if (OnGetText)
        OnGetText(const_cast<TField *>(this), text, displayText);
    else if (const QVariant *value = PeekData())
        text = NativeText(*value, displayText);   // a view's read: no copy of the value
    else
        text = ValueText(AsVariant(), displayText);
    return text;
}

bool TField::GetStoredValue(TStoredValue &value) const
{
    if (m_validating || !m_dataSet || !m_dataSet->PeekStoredValue(this, value))
        return false;
    // a value of another type reads through a conversion or a field of its own type
    switch (value.Kind) {
    case TStoredValue::Null: return true;
    case TStoredValue::Other: return false;
    // Each stored kind is a bit in StoredKinds. A non-null value qualifies only when the field
    // takes that kind natively.
    default: return StoredKinds() & (1 << value.Kind);
    }
}

// The kinds of stored values that are of the field's own type, asked once:
// the fields take or leave every value of a kind alike.
quint8 TField::StoredKinds() const
{
    // -1 marks the kinds as not yet computed. The probe values stand for their whole kind, and the
    // result is cached in the mutable member.
    if (m_storedKinds < 0) {
        quint8 kinds = 0;
        if (IsNative(QVariant(qint64(0))))
            kinds |= 1 << TStoredValue::Integer;
        if (IsNative(QVariant(0.0)))
            kinds |= 1 << TStoredValue::Float;
        if (IsNative(QVariant(QString())))
            kinds |= 1 << TStoredValue::Text;
        if (IsNative(QVariant(QByteArray())))
            kinds |= 1 << TStoredValue::Bytes;
        m_storedKinds = qint8(kinds);
    }
    return quint8(m_storedKinds);
}

bool TField::DisplayUtf8(QByteArrayView &text, TTextRoom &room) const
{
    TStoredValue value;
    // OnGetText may change the text, and a value that is not held in place needs conversion, so
    // the caller must build DisplayText itself.
    if (OnGetText || !GetStoredValue(value))
        return false;
    if (value.Kind == TStoredValue::Null) {
        text = QByteArrayView();
        return true;
    }
    if (!ShowsOwnText())
        return false;
    switch (value.Kind) {
    case TStoredValue::Integer:
        // The view ends where to_chars stopped writing, and room is not null-terminated.
        text = QByteArrayView(room.data(), std::to_chars(room.data(), room.data() + room.size(), value.IntValue).ptr);
        return true;
    case TStoredValue::Float:
        text = QByteArrayView(room.data(), FloatToUtf8(value.FloatValue, room.data()));
        return true;
    case TStoredValue::Text:
        // bytes that are no UTF-8 show as U+FFFD: DisplayText makes those
        if (!IsUtf8(value.Data, value.Size))
            return false;
        text = QByteArrayView(value.Data, value.Size);
        return true;
    default:
        return false;
    }
}

void TField::SetText(const QString &text)
{
    if (OnSetText)
        OnSetText(this, text);
    else
        SetAsString(text);
}

QVariant TField::OldValue() const
{
    if (!m_dataSet)
        DatabaseError(DbMessages::FieldNoDataSet.arg(DisplayName()));
    return m_dataSet->GetOldValue(this);
}

void TField::FocusControl()
{
    if (m_dataSet)
        m_dataSet->DataEvent(deFocusControl, this);
}

void TField::Change()
{
    if (OnChange)
        OnChange(this);
}

void TField::Validate(const QVariant &value)
{
    if (!OnValidate)
        return;
    // Points at the caller's value only for the duration of the call. It is reset on both normal
    // return and exception, so later reads go back to the dataset.
    m_validating = &value;
    try {
        OnValidate(this);
    } catch (...) {
        m_validating = nullptr;
        throw;
    }
    m_validating = nullptr;
}

QVariant TField::NativeFromString(const QString &text) const
{
    // Empty text means null, not an empty value.
    return text.isEmpty() ? Null() : ConvertToNative(text);
}

QString TField::NativeToString(const QVariant &native) const
{
    return VarToStr(native);
}

QString TField::NativeToText(const QVariant &native, bool) const
{
    return NativeToString(native);
}

qint64 TField::NativeToLargeInt(const QVariant &) const
{
    // TField has no conversions of its own: a subclass that does not override these raises an
    // access error naming the requested type.
    AccessError(QStringLiteral("Integer"));
}

double TField::NativeToFloat(const QVariant &) const
{
    AccessError(QStringLiteral("Float"));
}

bool TField::NativeToBoolean(const QVariant &) const
{
    AccessError(QStringLiteral("Boolean"));
}

QDateTime TField::NativeToDateTime(const QVariant &) const
{
    AccessError(QStringLiteral("DateTime"));
}

QByteArray TField::NativeToBytes(const QVariant &native) const
{
    // By default, the bytes are the UTF-8 of the value's text.
    return NativeToString(native).toUtf8();
}

void TField::AccessError(const QString &typeName) const
{
    DatabaseError(DbMessages::FieldAccessError.arg(DisplayName(), typeName));
}

void TField::RangeError(double value, double min, double max) const
{
    RangeError(FloatToStr(value), FloatToStr(min), FloatToStr(max));
}

void TField::RangeError(const QString &value, const QString &min, const QString &max) const
{
    DatabaseError(DbMessages::FieldRangeError.arg(value, DisplayName(), min, max));
}

// --- TFields ---

TFields::~TFields()
{
    Clear();
}

TField *TFields::Fields(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_fields.at(index);
}

TField *TFields::FindField(const QString &fieldName) const
{
    for (TField *field : m_fields) {
        // The comparison ignores case, and the first match wins when names repeat.
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

TField *TFields::FieldByNumber(int fieldNo) const
{
    for (TField *field : m_fields) {
        if (field->FieldNo() == fieldNo)
            return field;
    }
    return nullptr;
}

void TFields::Add(TField *field)
{
    m_fields.append(field);
}

void TFields::Insert(int index, TField *field)
{
    // Out-of-range positions are clamped: -3 inserts at the front, and anything past the count
    // appends.
    m_fields.insert(qBound(0, index, int(m_fields.size())), field);
}

void TFields::Remove(TField *field)
{
    // Removes only the first occurrence; a field not in the list is ignored.
    m_fields.removeOne(field);
}

void TFields::Clear()
{
    // The list is taken out first and each field's dataset is nulled, so ~TField does not call
    // RemoveField on the list being emptied.
    const QList<TField *> fields = std::exchange(m_fields, {});
    for (TField *field : fields) {
        field->m_dataSet = nullptr;
        delete field;
    }
}

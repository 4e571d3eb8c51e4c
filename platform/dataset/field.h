#pragma once

#include "platform/dataset/dbtypes.h"
#include "platform/dataset/variants.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>

class TDataSet;
struct TStoredValue;

// One column of a dataset's current record. A field holds no value of its
// own: every read and write goes through its dataset, to the record buffer
// that the dataset's state selects (the current record while browsing or
// editing, the record being filtered or calculated). The typed subclasses
// (fields.h) know their value's native QVariant type and the conversions.
//
// A field belongs to its dataset from SetDataSet on and is deleted with it;
// deleting a field removes it from its dataset.
class TField
{
public:
    using TFieldNotifyEvent = std::function<void(TField *Sender)>;
    using TFieldGetTextEvent = std::function<void(TField *Sender, QString &Text, bool DisplayText)>;
    using TFieldSetTextEvent = std::function<void(TField *Sender, const QString &Text)>;

    virtual ~TField();
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    // The caption of the field's column: DisplayLabel, or FieldName when none
    // is set (bytes of a name that were no UTF-8 as U+FFFD).
    QString DisplayLabel() const;
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }
    QString DisplayName() const { return DisplayLabel(); }

    TFieldType DataType() const { return m_dataType; }
    TFieldKind FieldKind() const { return m_fieldKind; }
    void SetFieldKind(TFieldKind kind);
    bool Calculated() const { return m_fieldKind == fkCalculated || m_fieldKind == fkInternalCalc; }
    // 1-based position among the dataset's field definitions; 0 for calculated fields.
    int FieldNo() const { return m_fieldNo; }
    // Position in the dataset's Fields; -1 without a dataset.
    int Index() const;
    // Characters of a string field, digits after the point of a BCD field, 0 otherwise.
    int Size() const { return m_size; }
    void SetSize(int size);
    // Bytes the class library's record buffer gives the value (strings: Size + 1).
    virtual int DataSize() const;
    bool IsBlob() const { return IsBlobFieldType(m_dataType); }

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // Width of the field's column in characters.
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    // Not read-only, and the dataset can be modified (calculated fields always can).
    bool CanModify() const;

    // The value of the current record. A null field reads as Null (AsVariant),
    // an empty text, 0, False or an invalid QDateTime.
    bool IsNull() const;
    QVariant AsVariant() const;
    void SetAsVariant(const QVariant &value);
    QVariant Value() const { return AsVariant(); }
    void SetValue(const QVariant &value) { SetAsVariant(value); }
    QString AsString() const;
    void SetAsString(const QString &value);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    // In Qt::UTC, to the millisecond: the date and time the value reads.
    QDateTime AsDateTime() const;
    // The date and time the value reads, whatever its zone.
    void SetAsDateTime(const QDateTime &value);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &value);
    void Clear() { SetAsVariant(Null()); }

    // A database that keeps any value in any column (SQLite) hands over
    // values of other kinds than the field's: a text in a number field, a
    // number in a text field, an integer other than 0 and 1 in a Boolean
    // field. Such a value is read as what it is, as a field of its own type
    // would read it: its own text, its own number (IsStoredAsIs). DataTypeOf
    // is the type a value is read as: DataType, or for such a value its own.
    bool IsStoredAsIs(const QVariant &value) const;
    TFieldType DataTypeOf(const QVariant &value) const;

    // The text a grid shows (OnGetText may change it) and the text an editor
    // edits; bytes of a text that were no UTF-8 show as U+FFFD.
    QString DisplayText() const { return GetText(true); }
    QString Text() const { return GetText(false); }
    void SetText(const QString &text);
    // The current value as stored, read in place (see TStoredValue), where
    // the dataset reads the record in place (TRecordBuffer::ReadsInPlace) and
    // the value is what AsVariant gives: null, or of the field's own type (a
    // large-integer field's integer, a float field's float, a string or memo
    // field's text, a binary field's bytes). False where AsVariant must read it.
    bool GetStoredValue(TStoredValue &value) const;
    // DisplayText as UTF-8, made without a QString where the value is at hand
    // as stored (GetStoredValue) and its text is the value's own: the digits
    // of an integer, FloatToStr of a float, the bytes of a text that is UTF-8,
    // nothing for null. text is then a view of the stored bytes or of what
    // was put into room; false where DisplayText must make it.
    using TTextRoom = std::array<char, 64>;
    bool DisplayUtf8(QByteArrayView &text, TTextRoom &room) const;
    // The value the current record had when its edit began (Null for a new record).
    QVariant OldValue() const;

    // Asks the controls linked to the dataset to put the focus on this field.
    void FocusControl();

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;   // runs before a value is stored; AsVariant reads the new value
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

    // For the dataset.
    void SetFieldNo(int fieldNo) { m_fieldNo = fieldNo; }
    // Slot of a calculated field in TRecordBuffer::CalcValues.
    int Offset() const { return m_offset; }
    void SetOffset(int offset) { m_offset = offset; }
    void Change();
    void Validate(const QVariant &value);
    // Converts any value to the field's native type; raises EConvertError or
    // EDatabaseError when it cannot be held. Null and Unassigned give Null.
    QVariant ToNative(const QVariant &value) const;
    // The native value's text (or a value's that IsStoredAsIs), for display
    // (OnGetText aside) or for editing.
    QString ValueText(const QVariant &native, bool displayText) const;

protected:
    explicit TField(TFieldType dataType);
    void SetDataType(TFieldType type) { m_dataType = type; }

    // The typed subclasses: native values to and from the accessors' types.
    virtual QVariant ConvertToNative(const QVariant &value) const = 0;
    // Whether a value (not null) is already what ToNative would make of it, so
    // that it can be taken as it is: most values read come in the field's type.
    virtual bool IsNative(const QVariant &value) const { return false; }
    virtual QVariant NativeFromString(const QString &text) const;
    // A text given as a value (by a database, an import, the program) rather
    // than typed by the user: ToNative reads a text with it. Read as typed
    // unless the field has a form that holds in every locale.
    virtual QVariant NativeFromDataText(const QString &text) const { return NativeFromString(text); }
    virtual QString NativeToString(const QVariant &native) const;
    virtual QString NativeToText(const QVariant &native, bool displayText) const;
    virtual qint64 NativeToLargeInt(const QVariant &native) const;
    virtual double NativeToFloat(const QVariant &native) const;
    virtual bool NativeToBoolean(const QVariant &native) const;
    virtual QDateTime NativeToDateTime(const QVariant &native) const;
    virtual QByteArray NativeToBytes(const QVariant &native) const;
    // Whether a native integer, float or text shows as its own text (a field
    // that formats them, like money, says no).
    virtual bool ShowsOwnText() const { return true; }
    virtual int DefaultDisplayWidth() const { return 10; }
    virtual Qt::Alignment DefaultAlignment() const { return Qt::AlignLeft; }

    [[noreturn]] void AccessError(const QString &typeName) const;
    [[noreturn]] void RangeError(double value, double min, double max) const;
    // The same with the texts of the value and of the limits (every digit of an integer).
    [[noreturn]] void RangeError(const QString &value, const QString &min, const QString &max) const;

private:
    friend class TFields;
    QString GetText(bool displayText) const;
    // ValueText of a value of the field's type.
    QString NativeText(const QVariant &native, bool displayText) const;
    // The text of a value, a text that IsStoredAsIs as its dataset shows it.
    QString KeptShown(const QVariant &value, QString &&text) const;
    // This field, or for a value that IsStoredAsIs a field of its own type,
    // to read the value with.
    const TField &ReaderOf(const QVariant &value) const;
    quint8 StoredKinds() const;
    // The value the dataset holds in place, when it is null or already of the
    // field's type (what GetData would give); nullptr otherwise.
    const QVariant *PeekData() const;
    void SetData(const QVariant &native);
    bool GetData(QVariant &native) const;

    TDataSet *m_dataSet = nullptr;
    QString m_fieldName;
    QString m_displayLabel;
    TFieldType m_dataType;
    TFieldKind m_fieldKind = fkData;
    int m_fieldNo = 0;
    int m_offset = -1;
    int m_size = 0;
    int m_displayWidth = 0;
    Qt::Alignment m_alignment;
    bool m_readOnly = false;
    bool m_required = false;
    bool m_visible = true;
    const QVariant *m_validating = nullptr;
    mutable qint8 m_storedKinds = -1;   // StoredKinds, -1 until asked
};

// The fields of a dataset, in column order. Owns them.
class TFields
{
public:
    TFields() = default;
    ~TFields();
    TFields(const TFields &) = delete;
    TFields &operator=(const TFields &) = delete;

    int Count() const { return int(m_fields.size()); }
    TField *Fields(int index) const;
    TField *operator[](int index) const { return Fields(index); }
    int IndexOf(const TField *field) const { return int(m_fields.indexOf(field)); }
    // The first field of that name, ignoring case; nullptr when there is none.
    TField *FindField(const QString &fieldName) const;
    // The field whose FieldNo is fieldNo; nullptr when there is none.
    TField *FieldByNumber(int fieldNo) const;
    QList<TField *>::const_iterator begin() const { return m_fields.cbegin(); }
    QList<TField *>::const_iterator end() const { return m_fields.cend(); }

    // For the dataset and its fields.
    void Add(TField *field);
    void Insert(int index, TField *field);
    void Remove(TField *field);
    void Clear();

private:
    QList<TField *> m_fields;
};

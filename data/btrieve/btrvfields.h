#pragma once

#include "data/btrieve/btrvexception.h"
#include "platform/dataset/dbtypes.h"
#include "platform/streaming/persistent.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class TBTRVTextConversion;
class TFieldDefs;

// The data types of Btrieve fields. Stored by name: keep order and names.
enum TBTRVDataType : quint8 {
    btTinyInt, btSmallInt, btInteger, btWord, btCardinal, btSingle, btReal48, btDouble,
    btString, btLString, btZString, btDate, btTime, btTimeStamp, btAutoInc, btCurrency,
    btBit, btBLOB, btMemo, btByte, btInt64, btBCD, btAutoIncSmall, btLVAR, btNOTE,
    btSmallBool, btLongBool, btVarChar
};
QStringList BTRVDataTypeNames();

enum TBTRVFieldFlag : quint8 {
    ffReadOnly = 1, ffRequired = 2, ffTrueNull = 4, ffCaseInsensitive = 8,
};
Q_DECLARE_FLAGS(TBTRVFieldFlags, TBTRVFieldFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TBTRVFieldFlags)
QStringList BTRVFieldFlagNames();

// How a table places its fields: computed one after the other, or as set.
enum TFieldOffsets { foAuto, foManual };

// The dataset field type a Btrieve type is published as.
TFieldType BTRVFieldType(TBTRVDataType type);
// The size a type takes when it is set, and the range Size accepts after
// (equal bounds for the types of fixed size).
int BTRVDefaultSize(TBTRVDataType type, int currentSize);
bool BTRVSizeRange(TBTRVDataType type, int &minimum, int &maximum);
bool IsBTRVStringType(TBTRVDataType type);   // String, LString, ZString, VarChar
bool IsBTRVBlobType(TBTRVDataType type);     // BLOB, Memo, LVAR, NOTE
// The data type of a Btrieve extended data type code of that size.
TBTRVDataType TypeFromExtendedType(int Code, int Size);

// One field of a Btrieve record: where its bytes are and what they mean.
class TBTRVField : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TBTRVField(QObject *parent = nullptr);

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    TBTRVDataType DataType() const { return m_dataType; }
    // Also sets Size to the type's size (packed decimals keep theirs).
    void SetDataType(TBTRVDataType type);
    quint16 Size() const { return m_size; }
    // Clamped into the type's range, with a warning box when it had to be;
    // ignored for types of fixed size.
    void SetSize(quint16 size);
    quint16 Offset() const { return m_offset; }
    void SetOffset(quint16 offset) { m_offset = offset; }
    // btBit: the bits of the byte at Offset that hold the value, as a mask
    // (the dictionary gives the bit's number).
    quint8 OffsetBit() const { return m_offsetBit; }
    void SetOffsetBit(quint8 bits) { m_offsetBit = bits; }
    quint8 Decimals() const { return m_decimals; }
    void SetDecimals(quint8 decimals) { m_decimals = decimals; }
    TBTRVFieldFlags Flags() const { return m_flags; }
    // Auto-increment and bit fields cannot be true-null.
    void SetFlags(TBTRVFieldFlags flags);
    uint FlagBits() const { return uint(m_flags.toInt()); }
    void SetFlagBits(uint bits) { SetFlags(TBTRVFieldFlags(int(bits))); }
    // A null indicator byte in front of the value (1 null, 0 a value).
    bool TrueNull() const { return m_flags.testFlag(ffTrueNull); }
    void SetTrueNull(bool trueNull);

    // The field name, or the default display name when there is none.
    QString DisplayName() const;
    // Bytes the value takes in the record (a varchar's terminator included).
    int PhysicalLength() const;
    TFieldType FieldType() const { return BTRVFieldType(m_dataType); }
    // The size of the published field: characters of a string field, else 0.
    int FieldDefSize() const;

    // The value of a record (a table's record buffer): false when it is
    // empty, else the value in the native type of FieldType(). Blob fields
    // only say whether a value is present; their bytes travel elsewhere.
    bool GetValue(const QByteArray &record, const TBTRVTextConversion &text, QVariant &value) const;
    // Writes a value (null or invalid: the empty value) into a record.
    // Raises EBTRVException for a value the field cannot hold.
    void SetValue(QByteArray &record, const QVariant &value, const TBTRVTextConversion &text) const;

    // String fields: the characters the field holds (Size, btLString's Size - 1).
    int TextCapacity() const;
    // A text converted towards the file, rid of the padding the field adds
    // anyway (trailing blanks of btString, trailing zeros of btZString and
    // btVarChar) beyond what it holds; so it fits whole when it is at most
    // TextCapacity() bytes long. Exact is false for a character the file's
    // code page lacks.
    QByteArray FileText(const QString &text, const TBTRVTextConversion &conversion, bool &exact) const;
    // Writes the first TextCapacity() bytes of a converted text into a
    // record, padded as the field pads.
    void SetText(QByteArray &record, const QByteArray &bytes) const;

private:
    [[noreturn]] void Error(const QString &message) const;
    const TBTRVTableInfo *Table() const;

    QString m_fieldName;
    TBTRVDataType m_dataType = btVarChar;
    quint16 m_size = 1;
    quint16 m_offset = 0;
    quint8 m_offsetBit = 0;
    quint8 m_decimals = 0;
    TBTRVFieldFlags m_flags;
};

// One key segment as the file's statistics report it, for building the
// field list of a file that has no other description.
struct TBTRVKeySpec
{
    int Position = 0; // 1-based
    int Length = 0;
    int ExtendedType = 0;
};

// The fields of a table's records.
class TBTRVFields : public TCollectionOf<TBTRVField>
{
    Q_OBJECT
public:
    explicit TBTRVFields(const TBTRVTableInfo *table = nullptr, QObject *parent = nullptr);

    const TBTRVTableInfo *Table() const { return m_table; }

    // Appends a field placed behind the last one.
    TBTRVField *Add();
    TBTRVField *AddField(const QString &name, TBTRVDataType type);
    TBTRVField *AddField(const QString &name, TBTRVDataType type, quint16 size);
    // The first field of that name ignoring case; nullptr when there is none.
    TBTRVField *FindField(const QString &name) const;
    // As FindField; raises EBTRVException "Field X doesn't exists" when there is none.
    TBTRVField *FieldByName(const QString &name) const;

    // Places the fields one after the other, each true-null field behind
    // its indicator byte.
    void ComputeOffsets();
    // The checks made before a table opens: blob and variable fields may not
    // be mixed, there is at most one variable field, it comes last and fits.
    void CheckLayout() const;
    // The record length with the variable field's length word, from the
    // length the file reports; raises EBTRVBadRecordDef for a field beyond it.
    int PhysicalRecordLength(int recordLength) const;
    // A record of that size, zeros with every null indicator set; raises for
    // an indicator outside it.
    QByteArray TemplateRecord(int size) const;
    // The dataset field definitions of the fields, in order.
    void AddFieldDefs(TFieldDefs &defs) const;
    // Replaces the list by fields over the key segments of a file of that
    // record length, and string fields over the bytes between them.
    void BuildFromKeys(int recordLength, const QList<TBTRVKeySpec> &segments);

    [[noreturn]] void Error(const QString &message) const;

private:
    void AddGap(int position, int length);

    const TBTRVTableInfo *m_table;
};

/*
 * Maps Btrieve data types to dataset types, default sizes and size ranges, decodes extended type
 * codes, and lays out and checks a table's fields. Add places each new field behind the previous
 * one. ComputeOffsets lays the whole list out again with null indicator bytes. CheckLayout and
 * PhysicalRecordLength validate a layout before a table opens, and TemplateRecord derives an empty
 * record from it. BuildFromKeys rebuilds the list from key segments, filling the bytes between
 * them with gap fields. Errors are raised as EBTRVException carrying the owning table's names.
 */
#include "data/btrieve/btrvfields.h"

#include "foundation/msgbox.h"
#include "platform/dataset/fielddefs.h"

#include <algorithm>

namespace {

// The furthest a btLVAR or btNOTE field may reach in the record, and also the largest Size
// BTRVSizeRange allows those types.
constexpr int MaxVariableEnd = 32761;
// The longest btString piece AddGap makes, equal to btString's upper bound in BTRVSizeRange, so
// SetSize never clamps a piece.
constexpr int MaxGapPiece = 255;

} // namespace

QStringList BTRVDataTypeNames()
{
    return {"btTinyInt", "btSmallInt", "btInteger", "btWord", "btCardinal", "btSingle", "btReal48",
            "btDouble", "btString", "btLString", "btZString", "btDate", "btTime", "btTimeStamp",
            "btAutoInc", "btCurrency", "btBit", "btBLOB", "btMemo", "btByte", "btInt64", "btBCD",
            "btAutoIncSmall", "btLVAR", "btNOTE", "btSmallBool", "btLongBool", "btVarChar"};
}

QStringList BTRVFieldFlagNames()
{
    return {"ffReadOnly", "ffRequired", "ffTrueNull", "ffCaseInsensitive"};
}

// Every enumerator has a case, so ftUnknown is reached only for a value outside the enum.
TFieldType BTRVFieldType(TBTRVDataType type)
{
    switch (type) {
    case btTinyInt: case btSmallInt: return ftSmallint;
    case btInteger: return ftInteger;
    case btWord: case btByte: return ftWord;
    case btCardinal: case btInt64: return ftLargeint;
    case btSingle: case btReal48: case btDouble: case btBCD: return ftFloat;
    case btString: case btLString: case btZString: case btVarChar: return ftString;
    case btDate: return ftDate;
    case btTime: return ftTime;
    case btTimeStamp: return ftDateTime;
    case btAutoInc: case btAutoIncSmall: return ftAutoInc;
    case btCurrency: return ftCurrency;
    case btBit: case btSmallBool: case btLongBool: return ftBoolean;
    case btBLOB: case btLVAR: return ftBlob;
    case btMemo: case btNOTE: return ftMemo;
    }
    return ftUnknown;
}

// btBCD has no fixed size and keeps currentSize. btVarChar's 1 is the character part only;
// PhysicalLength adds the terminator byte.
int BTRVDefaultSize(TBTRVDataType type, int currentSize)
{
    switch (type) {
    case btTinyInt: case btByte: case btString: case btZString: case btBit: case btSmallBool:
    case btVarChar:
        return 1;
    case btSmallInt: case btWord: case btLString: case btAutoIncSmall: case btLongBool:
        return 2;
    case btInteger: case btCardinal: case btSingle: case btDate: case btTime: case btAutoInc:
        return 4;
    case btReal48:
        return 6;
    case btDouble: case btTimeStamp: case btCurrency: case btBLOB: case btMemo: case btInt64:
        return 8;
    case btLVAR: case btNOTE:
        return 1024;
    case btBCD:
        return currentSize;
    }
    return currentSize;
}

// Returns true only for types whose size may be chosen. For the others both bounds are the fixed
// size, so btInteger gives 4..4.
bool BTRVSizeRange(TBTRVDataType type, int &minimum, int &maximum)
{
    switch (type) {
    case btString: case btZString: minimum = 1; maximum = 255; return true;
    case btLString: minimum = 2; maximum = 256; return true;
    case btVarChar: minimum = 1; maximum = 254; return true;
    case btBCD: minimum = 0; maximum = 64; return true;
    case btLVAR: case btNOTE: minimum = 5; maximum = MaxVariableEnd; return true;
    default: minimum = maximum = BTRVDefaultSize(type, 0); return false;
    }
}

bool IsBTRVStringType(TBTRVDataType type)
{
    return type == btString || type == btLString || type == btZString || type == btVarChar;
}

bool IsBTRVBlobType(TBTRVDataType type)
{
    return type == btBLOB || type == btMemo || type == btLVAR || type == btNOTE;
}

// Codes without a case, and sized codes with an unlisted size, fall back to btString, so the bytes
// are still readable. For example, code 2 with size 4 gives btSingle, while code 2 with size 6
// gives btString.
TBTRVDataType TypeFromExtendedType(int Code, int Size)
{
    switch (Code) {
    case 1:
        if (Size == 1) return btTinyInt;
        if (Size == 2) return btSmallInt;
        if (Size == 4) return btInteger;
        if (Size == 8) return btInt64;
        break;
    case 2:
        if (Size == 4) return btSingle;
        if (Size == 8) return btDouble;
        break;
    case 3: return btDate;
    case 4: return btTime;
    case 5: return btBCD;
    case 7:
        if (Size == 1) return btSmallBool;
        if (Size == 2) return btLongBool;
        break;
    case 10: return btLString;
    case 11: return btZString;
    case 12: return btMemo;
    case 13: return btLVAR;
    case 14:
        if (Size == 1) return btByte;
        if (Size == 2) return btWord;
        if (Size == 4) return btCardinal;
        if (Size == 8) return btInt64;
        break;
    case 15:
        if (Size == 2) return btAutoIncSmall;
        if (Size == 4) return btAutoInc;
        if (Size == 8) return btInt64;
        break;
    case 16: return btBit;
    case 19: return btCurrency;
    case 20: return btTimeStamp;
    case 21: return btBLOB;
    case 255: return btReal48;
    default: break;
    }
    return btString;
}

// --- TBTRVField ---

const PropertyList &TBTRVField::properties()
{
    using T = TBTRVField;
    // Built once per process. TrueNull and Flags both reach the same bit through SetFlags.
    static const PropertyList list = Published<T>(TCollectionItem::properties())
        .string("FieldName", &T::FieldName, &T::SetFieldName)
        .enumeration("DataType", &T::DataType, &T::SetDataType, BTRVDataTypeNames())
        .integer("Size", &T::Size, &T::SetSize)
        .integer("Offset", &T::Offset, &T::SetOffset)
        .integer("OffsetBit", &T::OffsetBit, &T::SetOffsetBit)
        .integer("Decimals", &T::Decimals, &T::SetDecimals)
        .set("Flags", &T::FlagBits, &T::SetFlagBits, BTRVFieldFlagNames())
        .boolean("TrueNull", &T::TrueNull, &T::SetTrueNull);
    return list;
}

TBTRVField::TBTRVField(QObject *parent) : TCollectionItem(parent)
{
    SetDataType(btVarChar);
}

void TBTRVField::SetDataType(TBTRVDataType type)
{
    m_dataType = type;
    // Switching from btString of size 30 to btBCD keeps 30; no range check is made here.
    m_size = quint16(BTRVDefaultSize(type, m_size));
}

void TBTRVField::SetSize(quint16 size)
{
    int minimum, maximum;
    // Fixed-size types leave m_size untouched and show no box.
    if (!BTRVSizeRange(m_dataType, minimum, maximum))
        return;
    // For example, btString 300 becomes 255 with a warning, and btLString 1 becomes 2. btBCD
    // accepts 0.
    const int clamped = std::clamp<int>(size, minimum, maximum);
    if (clamped != size)
        ShowMessageBox(QStringLiteral("%1: size not in %2..%3, changed to %4.")
                           .arg(m_fieldName).arg(minimum).arg(maximum).arg(clamped),
                       QStringLiteral("TBTRVTable"), 0, 1);
    m_size = quint16(clamped);
}

void TBTRVField::SetFlags(TBTRVFieldFlags flags)
{
    // The flag is dropped without notice for these types, whatever the caller asked.
    if (m_dataType == btAutoInc || m_dataType == btBit || m_dataType == btAutoIncSmall)
        flags &= ~TBTRVFieldFlags(ffTrueNull);
    m_flags = flags;
}

void TBTRVField::SetTrueNull(bool trueNull)
{
    TBTRVFieldFlags flags = m_flags;
    flags.setFlag(ffTrueNull, trueNull);
    // Routed through SetFlags so the auto-increment and bit restriction also applies here.
    SetFlags(flags);
}

QString TBTRVField::DisplayName() const
{
    return m_fieldName.isEmpty() ? ClassName() : m_fieldName;
}

int TBTRVField::PhysicalLength() const
{
    // A btVarChar of size 10 takes 11 bytes.
    return m_size + (m_dataType == btVarChar ? 1 : 0);
}

// btLString spends one byte on its length, so size 10 publishes 9 characters.
int TBTRVField::FieldDefSize() const
{
    if (m_dataType == btLString)
        return m_size - 1;
    return IsBTRVStringType(m_dataType) ? m_size : 0;
}

const TBTRVTableInfo *TBTRVField::Table() const
{
    // A field outside a TBTRVFields collection has no table, so its errors carry empty names.
    const auto *fields = qobject_cast<const TBTRVFields *>(Collection());
    return fields ? fields->Table() : nullptr;
}

void TBTRVField::Error(const QString &message) const
{
    throw EBTRVException(Table(), message);
}

// --- TBTRVFields ---

TBTRVFields::TBTRVFields(const TBTRVTableInfo *table, QObject *parent)
    : TCollectionOf<TBTRVField>(parent), m_table(table)
{
}

void TBTRVFields::Error(const QString &message) const
{
    throw EBTRVException(m_table, message);
}

TBTRVField *TBTRVFields::Add()
{
    // Taken before the base Add, since that raises Count.
    const TBTRVField *previous = Count() > 0 ? Items(Count() - 1) : nullptr;
    TBTRVField *field = TCollectionOf<TBTRVField>::Add();
    // The first field keeps offset 0. With a previous btVarChar of size 10 at offset 4, the new
    // field lands at 15.
    if (previous)
        field->SetOffset(quint16(previous->Offset() + previous->PhysicalLength()));
    return field;
}

TBTRVField *TBTRVFields::AddField(const QString &name, TBTRVDataType type)
{
    TBTRVField *field = Add();
    field->SetFieldName(name);
    // SetDataType resets the size to the type's default, which is why the three-argument overload
    // sets the size only after this call.
    field->SetDataType(type);
    return field;
}

TBTRVField *TBTRVFields::AddField(const QString &name, TBTRVDataType type, quint16 size)
{
    TBTRVField *field = AddField(name, type);
    // Clamped into the type's range, and ignored for fixed-size types.
    field->SetSize(size);
    return field;
}

TBTRVField *TBTRVFields::FindField(const QString &name) const
{
    // Linear scan; with duplicate names the earliest field wins.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

TBTRVField *TBTRVFields::FieldByName(const QString &name) const
{
    TBTRVField *field = FindField(name);
    if (!field)
        Error(QStringLiteral("Field %1 doesn't exists").arg(name));
    return field;
}

void TBTRVFields::ComputeOffsets()
{
    // For a btInteger A followed by a true-null btString B of size 10, A sits at 0, B's indicator
    // at 4 and B at 5; position ends at 15.
    int position = 0;
    for (int i = 0; i < Count(); ++i) {
        TBTRVField *field = Items(i);
        if (field->TrueNull())
            ++position;
        field->SetOffset(quint16(position));
        position += field->PhysicalLength();
    }
}

void TBTRVFields::CheckLayout() const
{
    // LVAR and NOTE fields are set aside; largestEnd is the greatest Offset + Size over every
    // other field.
    int blobs = 0;
    int largestEnd = 0;
    QList<const TBTRVField *> variable;
    for (int i = 0; i < Count(); ++i) {
        const TBTRVField *field = Items(i);
        if (field->DataType() == btLVAR || field->DataType() == btNOTE) {
            variable.append(field);
            continue;
        }
        if (field->DataType() == btBLOB || field->DataType() == btMemo)
            ++blobs;
        largestEnd = qMax(largestEnd, field->Offset() + field->Size());
    }
    // Without a variable field none of the rules apply, so BLOB and Memo fields alone pass.
    if (variable.isEmpty())
        return;
    if (blobs > 0)
        Error(QStringLiteral("Cannot mix btBLOB, btMemo with btLVAR, btNote"));
    if (variable.size() > 1)
        Error(QStringLiteral("There can be only one btLVAR, btNote field in record"));
    // The variable field must start at or after the end of every other field.
    if (variable.first()->Offset() < largestEnd)
        Error(QStringLiteral("btLVAR, btNote must be the last field in the record"));
    // If other fields end at 100 and the variable field has Size 32700, the sum 32800 exceeds
    // 32761 and the message allows at most 32661.
    if (largestEnd + variable.first()->Size() > MaxVariableEnd)
        Error(QStringLiteral("btLVAR, btNote can be at most %1 bytes long").arg(MaxVariableEnd - largestEnd));
}

// Each LVAR or NOTE field adds its 2-byte length word and is checked as only those 2 bytes. The
// bound grows as fields are visited, so the word counts for that field and for those after it. For
// recordLength 50 with a NOTE at 50, the result is 52.
int TBTRVFields::PhysicalRecordLength(int recordLength) const
{
    int length = recordLength;
    for (int i = 0; i < Count(); ++i) {
        const TBTRVField *field = Items(i);
        int counted = field->PhysicalLength();
        if (field->DataType() == btLVAR || field->DataType() == btNOTE) {
            length += 2;
            counted = 2;
        }
        if (field->Offset() + counted > length)
            throw EBTRVBadRecordDef(m_table, QStringLiteral("Bad record definition, a field's offset + size "
                                                            "reaches beyond physical record definition"));
    }
    return length;
}

QByteArray TBTRVFields::TemplateRecord(int size) const
{
    // Indicator value 1 means null, so a fresh record starts with every true-null field null.
    // Offset 0 leaves no byte in front of it for an indicator.
    QByteArray record(size, '\0');
    for (int i = 0; i < Count(); ++i) {
        const TBTRVField *field = Items(i);
        if (!field->TrueNull())
            continue;
        if (field->Offset() == 0 || field->Offset() > size)
            Error(QStringLiteral("Offset of the field %1 is out of bounds").arg(field->FieldName()));
        record[field->Offset() - 1] = 1;
    }
    return record;
}

void TBTRVFields::AddFieldDefs(TFieldDefs &defs) const
{
    for (int i = 0; i < Count(); ++i) {
        const TBTRVField *field = Items(i);
        // Strings publish their character count; ffRequired becomes the definition's required
        // flag.
        TFieldDef &def = defs.Add(field->FieldName(), field->FieldType(), field->FieldDefSize(),
                                  field->Flags().testFlag(ffRequired));
        if (field->Flags().testFlag(ffReadOnly))
            def.Attributes |= faReadonly;
    }
}

// A 1-byte gap becomes a 1-byte btString. Gaps of 2 to 4 bytes become a btVarChar of length - 1,
// whose terminator covers the last byte; length 3 gives size 2 and 3 physical bytes. The explicit
// SetOffset overrides the offset Add computed.
void TBTRVFields::AddGap(int position, int length)
{
    if (length < 5) {
        TBTRVField *field = AddField(QStringLiteral("Field%1").arg(position), length == 1 ? btString : btVarChar);
        field->SetSize(quint16(length == 1 ? 1 : length - 1));
        field->SetOffset(quint16(position));
        return;
    }
    // string pieces, so that a gap anywhere keeps the record readable
    for (int done = 0; done < length; done += MaxGapPiece) {
        TBTRVField *field = AddField(QStringLiteral("Field%1").arg(position + done), btString);
        // A 600-byte gap at p yields pieces at p, p+255 and p+510, sized 255, 255 and 90.
        field->SetSize(quint16(qMin(MaxGapPiece, length - done)));
        field->SetOffset(quint16(position + done));
    }
}

// Each step takes the segment with the lowest 1-based Position beyond the current 0-based
// position; on equal positions the earlier segment in the list wins. A segment starting inside an
// already placed field is passed over. For recordLength 20 with segments (1,4,code 1), (10,1,code
// 255) and (11,8,code 14), the result is btInteger at 0, a 5-byte gap at 4, the indicator at 9, a
// true-null btInt64 at 10, and a btVarChar gap at 18.
void TBTRVFields::BuildFromKeys(int recordLength, const QList<TBTRVKeySpec> &segments)
{
    constexpr int NullIndicatorType = 255;
    Clear();
    int position = 0;
    bool trueNull = false;
    while (position < recordLength) {
        const TBTRVKeySpec *next = nullptr;
        for (const TBTRVKeySpec &segment : segments)
            if (segment.Position >= position + 1 && (!next || segment.Position < next->Position))
                next = &segment;
        if (!next) {
            AddGap(position, recordLength - position);
            break;
        }
        // A segment starting right at position+1 leaves no gap.
        if (next->Position - position - 1 > 0)
            AddGap(position, next->Position - position - 1);
        position = next->Position - 1;
        if (next->ExtendedType == NullIndicatorType && next->Length == 1) {
            // the null indicator of the segment behind it
            trueNull = true;
            ++position;
            continue;
        }
        TBTRVField *field = AddField(QStringLiteral("Field%1").arg(position),
                                     TypeFromExtendedType(next->ExtendedType, next->Length));
        // A zero length keeps the type's default size. Position then advances by the resulting
        // Size, which SetSize may have clamped, or a fixed type may have set, away from the
        // segment length.
        if (next->Length > 0)
            field->SetSize(quint16(next->Length));
        field->SetOffset(quint16(position));
        // Passes through SetFlags, so auto-increment and bit fields lose a preceding indicator.
        field->SetTrueNull(trueNull);
        trueNull = false;
        position += field->Size();
    }
}

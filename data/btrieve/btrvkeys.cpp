// Keys of a Btrieve table: the current index, key buffers from values and
// from records, key searches, Locate and Lookup, and master-detail ranges.

#include "data/btrieve/btrvtable.h"
#include "data/btrieve/btrvblobstream.h"

#include "data/btrieve/btrvnumbers.h"
#include "data/btrieve/btrvtableio.h"
#include "data/btrieve/btrvvalues.h"
#include "platform/dataset/variants.h"
#include "platform/recordmanager/btrcall.h"

#include <QLocale>

#include <cmath>
#include <cstring>
#include <limits>

using namespace BtrvIO;
using namespace Btrieve;

namespace {

// Less and less-or-equal reads run backward through the index; every other operation is taken as
// forward.
bool Backward(int operation)
{
    return operation == OpGetLess || operation == OpGetLessOrEqual;
}

bool IsIntegerType(TBTRVDataType type)
{
    switch (type) {
    case btTinyInt: case btSmallInt: case btInteger: case btWord: case btCardinal: case btAutoInc:
    case btByte: case btInt64: case btAutoIncSmall:
        return true;
    default:
        return false;
    }
}

// Types that cannot go into a key buffer: the key builders below raise Error on them.
bool KeyableType(TBTRVDataType type)
{
    switch (type) {
    case btReal48: case btBit: case btBLOB: case btMemo: case btLVAR: case btNOTE:
        return false;
    default:
        return true;
    }
}

// The lowest (or highest) stored value of a type in the order of its index.
QByteArray Extreme(const TBTRVField &field, bool highest)
{
    // Highest starts all bytes at 0xff and lowest at zero. For types the switch does not handle,
    // such as unsigned numbers, dates and texts, those fills are already the extremes.
    const int size = field.PhysicalLength();
    QByteArray bytes(size, highest ? '\xff' : '\0');
    const auto fill = [&](qint64 value) {
        for (int i = 0; i < size && i < 8; ++i)
            bytes[i] = char(value >> (8 * i));
    };
    switch (field.DataType()) {
    case btTinyInt: case btSmallInt: case btInteger: case btAutoInc: case btInt64: case btAutoIncSmall:
    case btCurrency: {
        // For size 2 this gives bits 16 and minimum -32768, and highest fills -(minimum+1) = 32767
        // as two little-endian bytes. At 64 bits the shift would overflow, so the type's own
        // minimum is used.
        const int bits = qMin(size, 8) * 8;
        const qint64 minimum = bits == 64 ? std::numeric_limits<qint64>::min() : -(qint64(1) << (bits - 1));
        fill(highest ? -(minimum + 1) : minimum);
        break;
    }
    case btSingle: {
        const float value = highest ? 3.4e38f : -3.4e38f;
        memcpy(bytes.data(), &value, 4);
        break;
    }
    case btDouble: {
        const double value = highest ? 1.7e308 : -1.7e308;
        memcpy(bytes.data(), &value, 8);
        break;
    }
    case btBCD:
        PackBCD(bytes.data(), size, highest ? MaxBCD(size) : -MaxBCD(size));
        break;
    default:
        break;   // the fill bytes: unsigned numbers, dates, times, texts
    }
    return bytes;
}

// The lowest or highest key of a segment in its index's order. A null value
// sorts before every other, so after them on a descending segment.
QByteArray IndexExtreme(const TBTRVField &field, bool descending, bool highest)
{
    // Descending flips which value is wanted: the highest key of a descending segment holds the
    // field's lowest value.
    if (!field.TrueNull())
        return Extreme(field, highest != descending);
    // The null key, indicator byte 1 followed by zero value bytes, is the lowest key of an
    // ascending segment and the highest of a descending one.
    if (highest == descending)
        return QByteArray(1, '\1') + QByteArray(field.PhysicalLength(), '\0');
    // Otherwise the key is a non-null indicator 0 followed by the value's extreme.
    return QByteArray(1, '\0') + Extreme(field, highest != descending);
}

// How the bytes a key takes for a wanted value stand to that value.
enum class KeyFit {
    Whole,   // they hold it
    Below,   // they hold the greatest value of the field below it: a text cut
             // to the field, a number above its range or between two integers
    Above,   // the least value of the field above it: a number below its range
    None,    // no value of the field stands next to it (bytes left as they are)
};

// The integer of a field's type nearest to a wanted value; None for a value
// that is no number.
KeyFit NearestInteger(TBTRVDataType type, const QVariant &value, qint64 &number)
{
    qint64 minimum = 0, maximum = 0;
    // The type's own integer range bounds every result below.
    BTRVIntegerRange(type, minimum, maximum);
    bool ok = true;
    double real = 0;
    bool fraction = false;   // the value is a double, not a 64-bit integer
    switch (value.typeId()) {
    case QMetaType::Bool:
        number = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Double: case QMetaType::Float:
        fraction = true;
        real = value.toDouble();
        break;
    case QMetaType::QString: case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        // Text is tried as an integer first and then as a real: " 12.5 " fails toLongLong and
        // becomes real 12.5.
        number = text.toLongLong(&ok);
        if (!ok) {
            fraction = true;
            real = text.toDouble(&ok);
        }
        break;
    }
    case QMetaType::ULongLong:
        // An unsigned value above the range would wrap in toLongLong, so it is clamped before
        // conversion.
        if (value.toULongLong() > quint64(maximum)) {
            number = maximum;
            return KeyFit::Below;
        }
        number = value.toLongLong();
        break;
    default:
        number = value.toLongLong(&ok);
        break;
    }
    // Unparsable text, an unconvertible type or NaN has no neighbour in the field.
    if (!ok || (fraction && std::isnan(real)))
        return KeyFit::None;
    if (fraction) {
        // Flooring picks the greatest integer below a fraction: 12.5 gives 12 and -12.5 gives -13,
        // both Below. For a smallint, -40000.5 floors under -32768 and becomes -32768, Above.
        const double floor = std::floor(real);
        if (floor < double(minimum)) {
            number = minimum;
            return KeyFit::Above;
        }
        if (floor >= double(maximum) + 1) {   // 2^63 itself for the 64-bit maximum
            number = maximum;
            return KeyFit::Below;
        }
        // The floor is now inside the range. It is Whole only when the value had no fraction: 7.0
        // gives 7, Whole.
        number = qint64(floor);
        return floor == real ? KeyFit::Whole : KeyFit::Below;
    }
    // Out-of-range integers clamp: 300 for a byte field becomes its maximum, Below.
    if (number < minimum) {
        number = minimum;
        return KeyFit::Above;
    }
    if (number > maximum) {
        number = maximum;
        return KeyFit::Below;
    }
    return KeyFit::Whole;
}

// The decimals of a number written out in full, as short as it reads back.
int DecimalPlaces(double number)
{
    // 1.25 prints as "1.25" and counts 2; 3.0 prints as "3" and counts 0.
    const QString text = QString::number(number, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// The decimals a currency or packed decimal field keeps: values travel with
// four.
int KeptDecimals(const TBTRVField &field)
{
    constexpr int travelling = 4;
    // A BCD field with 2 decimals keeps 2, and one with 6 keeps 4.
    return field.DataType() == btCurrency ? travelling : qMin(int(field.Decimals()), travelling);
}

// The bytes a field's value takes in a key for a wanted value (a null one:
// the empty value), and how they stand to it. Equal: the search only takes
// the value itself, so a value the field refuses is no error.
KeyFit KeyValue(const TBTRVField &field, const TField *dataField, const QVariant &value, bool equal,
                const TBTRVTextConversion &text, QByteArray &bytes)
{
    // A scratch record just long enough for the field, so the field writes at its real offset;
    // taken then cuts out only its bytes.
    QByteArray record(field.Offset() + field.PhysicalLength(), '\0');
    const auto taken = [&](KeyFit fit) {
        bytes = record.mid(field.Offset(), field.PhysicalLength());
        return fit;
    };
    const TBTRVDataType type = field.DataType();
    if (VarIsNullOrEmpty(value)) {
        field.SetValue(record, QVariant(), text);
        return taken(KeyFit::Whole);
    }
    if (IsIntegerType(type)) {
        qint64 number = 0;
        const KeyFit fit = NearestInteger(type, value, number);
        // The bytes stay as the caller filled them.
        if (fit == KeyFit::None)
            return fit;
        field.SetValue(record, number, text);
        return taken(fit);
    }
    // A dataset field converts the value to its native form first; without one the value is used
    // as given.
    const QVariant native = dataField ? dataField->ToNative(value) : value;
    if (IsBTRVStringType(type)) {
        bool exact = true;
        const QByteArray converted = field.FileText(native.toString(), text, exact);
        if (!exact) {
            // An equal search cannot match text the code page cannot hold.
            if (equal)
                return KeyFit::None;
            field.SetValue(record, native, text);   // raises: the code page lacks a character
        }
        field.SetText(record, converted);
        // A converted text longer than the field is cut. The stored prefix is the greatest value
        // below it, so a 12-byte text in a 10-byte field gives Below.
        return taken(converted.size() > field.TextCapacity() ? KeyFit::Below : KeyFit::Whole);
    }
    try {
        field.SetValue(record, native, text);
    } catch (const EBTRVException &) {
        if (equal)
            return KeyFit::None;
        // a number beyond the field's range stands next to its extreme
        if (type != btSingle && type != btCurrency && type != btBCD)
            throw;
        // A positive value beyond the range stands above the highest value, giving Below; a
        // negative one below the lowest, giving Above.
        const bool above = native.toDouble() > 0;
        bytes = Extreme(field, above);
        return above ? KeyFit::Below : KeyFit::Above;
    }
    // A currency 1.23456 has 5 decimals, above the 4 kept. Reading back the stored 1.2346 or
    // 1.2345 tells on which side of the wanted value the key lies.
    if ((type == btCurrency || type == btBCD) && DecimalPlaces(native.toDouble()) > KeptDecimals(field)) {
        // the digits beyond are cut or rounded away
        QVariant held;
        field.GetValue(record, text, held);
        if (held.toDouble() != native.toDouble())
            return taken(held.toDouble() < native.toDouble() ? KeyFit::Below : KeyFit::Above);
    }
    return taken(KeyFit::Whole);
}

int Sign(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Little-endian signed values of 1, 2 or 4 bytes; any other size is read as eight bytes.
qint64 SignedOf(const char *raw, int size)
{
    switch (size) {
    case 1: return qint8(raw[0]);
    case 2: return qint16(get16(raw));
    case 4: return qint32(get32(raw));
    default: return qFromLittleEndian<qint64>(raw);
    }
}

quint64 UnsignedOf(const char *raw, int size)
{
    quint64 value = 0;
    // Little-endian, last byte most significant: bytes 0x34 0x12 give 0x1234. Bytes past the
    // eighth are ignored.
    for (int i = qMin(size, 8) - 1; i >= 0; --i)
        value = value << 8 | uchar(raw[i]);
    return value;
}

} // namespace

// --- the current index ---

const TBTRVIndex *TBTRVTable::CurrentIndex() const
{
    // An empty name means physical order with no index. Names match ignoring case, as in
    // FindIndex.
    if (m_indexName.isEmpty())
        return nullptr;
    for (int i = 0; i < m_indexDefs.Count(); ++i) {
        if (m_indexDefs.Items(i)->Name().compare(m_indexName, Qt::CaseInsensitive) == 0)
            return m_indexDefs.Items(i);
    }
    return nullptr;
}

QString TBTRVTable::IndexFieldNames() const
{
    const TBTRVIndex *index = CurrentIndex();
    return index ? index->Fields() : QString();
}

void TBTRVTable::SetIndexFieldNames(const QString &names)
{
    // Looks for an index with the same fields in the same order, ignoring case and surrounding
    // spaces, so "name; city" matches Fields "Name;City". When nothing matches, the index stays
    // unchanged and no error is raised.
    const QStringList wanted = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < m_indexDefs.Count(); ++i) {
        const TBTRVIndex *index = m_indexDefs.Items(i);
        const QStringList fields = index->Fields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (fields.size() != wanted.size())
            continue;
        bool same = true;
        for (int f = 0; f < fields.size() && same; ++f)
            same = fields.at(f).trimmed().compare(wanted.at(f).trimmed(), Qt::CaseInsensitive) == 0;
        if (same) {
            SetIndexName(index->Name());
            return;
        }
    }
}

void TBTRVTable::SetIndexName(const QString &name)
{
    // An open table already on this exact name has nothing to do; a closed table always records
    // the name.
    if (Active() && name.compare(m_indexName, Qt::CaseSensitive) == 0)
        return;
    // The range's keys follow the old index's segment layout, so the range is cancelled before the
    // index changes.
    if (m_rangeActive)
        CancelRange();
    // Once definitions are known the name must exist (FindIndex raises) and is stored in the
    // index's own case. Otherwise it is kept as given for ApplyIndex at open, and an empty name
    // sets key number -1 for physical order.
    if (!name.isEmpty() && (Active() || m_indexDefs.Count() > 0)) {
        const TBTRVIndex *index = m_indexDefs.FindIndex(name);
        m_indexName = index->Name();
        m_keyNumber = index->Number();
    } else {
        m_indexName = name;
        if (name.isEmpty())
            m_keyNumber = -1;
    }
    if (!Active())
        return;
    CheckBrowseMode();
    // the current record again, in the new order
    const TBookmark bookmark = IsEmpty() ? TBookmark() : GetBookmark();
    try {
        // The default of 9 sends a table with no current record straight to First.
        qint16 status = 9;
        if (!bookmark.isEmpty()) {
            try {
                status = GotoPosition(BookmarkPosition(bookmark), *m_scratch);
            } catch (const EBTRVException &) {
                // Statuses 9 and 82 from the repositioning fall back to First; other errors reach
                // the outer handler.
                if (m_status != 9 && m_status != 82)
                    throw;
            }
        }
        if (status == 0) {
            m_scratchCurrent = true;
            CursorPosChanged();
            Resync();
        } else {
            First();
        }
    } catch (const EBTRVException &) {
        // Any failure ends on the first record. A First that itself fails with 9 or 82, as on an
        // empty table, ends quietly.
        try {
            First();
        } catch (const EBTRVException &) {
            if (m_status != 9 && m_status != 82)
                throw;
        }
    }
}

// At open: the key number of IndexName, with no record to find again.
void TBTRVTable::ApplyIndex()
{
    m_keyNumber = -1;
    if (m_indexName.isEmpty())
        return;
    // An unknown name raises here at open rather than later.
    const TBTRVIndex *index = m_indexDefs.FindIndex(m_indexName);
    m_indexName = index->Name();
    m_keyNumber = index->Number();
}

// --- key buffers ---

QByteArray TBTRVTable::FillKeyBuffer(const QVariantList &values, int operation) const
{
    // Only the bytes: CanMatch and the adjusted operation are dropped.
    return KeySearch(values, operation).Key;
}

TBTRVTable::TKeySearch TBTRVTable::KeySearch(const QVariantList &values, int operation, bool nullIsEmpty) const
{
    const TBTRVIndex *index = CurrentIndex();
    if (!index)
        Error(QStringLiteral("IndexName not assigned"));
    TKeySearch search;
    search.Operation = operation;
    // The first value a segment cannot hold whole decides where the search
    // starts: next to the bytes written for it, on the side the value lies in
    // the index's order, the later segments at their extreme on that side.
    bool decided = false;
    bool after = false;
    for (int s = 0; s < index->Segments()->Count(); ++s) {
        const TBTRVSegment *segment = index->Segments()->Items(s);
        const TBTRVField *field = m_btrvFields.FieldByName(segment->Field());
        const bool descending = segment->Flags().testFlag(Descending);
        if (decided) {
            search.Key.append(IndexExtreme(*field, descending, after));
            continue;
        }
        // A segment without a value is filled so a forward search starts before all its values and
        // a backward one after them. An ascending segment under OpGetGreaterOrEqual gets zeros,
        // and a descending one gets 0xff.
        QByteArray bytes(field->PhysicalLength(), Backward(operation) != descending ? '\xff' : '\0');
        const QVariant value = values.value(s);
        // A missing value leaves the fill bytes, and so does a null unless nullIsEmpty is set;
        // with nullIsEmpty a null becomes the field's empty value.
        if (s < values.size() && (nullIsEmpty || !VarIsNullOrEmpty(value))) {
            if (!KeyableType(field->DataType()))
                Error(QStringLiteral("FillKeyBuffer on unsupported data type ") + BTRVDataTypeNames().value(field->DataType()));
            const KeyFit fit = KeyValue(*field, FindField(field->FieldName()), value, operation == OpGetEqual, m_text,
                                        bytes);
            // An equal search for a value the field cannot hold exactly can find no record, so the
            // read is never sent.
            if (fit != KeyFit::Whole && operation == OpGetEqual) {
                search.CanMatch = false;
            } else if (fit == KeyFit::Below || fit == KeyFit::Above) {
                decided = true;
                // After is true when the wanted value lies after the written bytes in index order.
                // A smallint ascending segment asked for 12.5 holds 12 (Below), so after is true
                // and later segments take their highest keys.
                after = (fit == KeyFit::Below) != descending;
            }
        }
        if (field->TrueNull())
            search.Key.append('\0');
        search.Key.append(bytes);
    }
    // Continuing the example, OpGetGreaterOrEqual becomes OpGetGreater past (12, highest…),
    // reaching the first record with 13 or more. Backward, OpGetLessOrEqual stays and reaches the
    // last record with 12.
    if (decided) {
        // no record holds the value itself
        if (Backward(operation))
            search.Operation = after ? OpGetLessOrEqual : OpGetLess;
        else
            search.Operation = after ? OpGetGreater : OpGetGreaterOrEqual;
    }
    // The key never exceeds the record manager's key buffer.
    search.Key = search.Key.left(KeyBufferSize);
    return search;
}

QByteArray TBTRVTable::FillRangeKeyBuffer(TRecordBuffer &record, int operation, int count)
{
    const TBTRVIndex *index = CurrentIndex();
    if (!index)
        Error(QStringLiteral("IndexName not assigned"));
    QByteArray key;
    for (int s = 0; s < index->Segments()->Count(); ++s) {
        const TBTRVSegment *segment = index->Segments()->Items(s);
        const TBTRVField *field = m_btrvFields.FieldByName(segment->Field());
        if (!KeyableType(field->DataType()))
            Error(QStringLiteral("FillRangeKeyBuffer on unsupported data type ") + BTRVDataTypeNames().value(field->DataType()));
        if (field->TrueNull())
            key.append('\0');
        // Segments 0 through count, inclusive, come from the record; later ones take extremes. The
        // start bound gets lowest and the end bound highest, so a partial key covers every value
        // of the remaining segments.
        if (s <= count) {
            key.append(record.Data.mid(field->Offset(), field->PhysicalLength()));
        } else {
            bool high = Backward(operation);
            if (segment->Flags().testFlag(Descending))
                high = !high;
            key.append(Extreme(*field, high));
        }
    }
    return key.left(KeyBufferSize);
}

QByteArray TBTRVTable::KeyOfRecord(const TRecordBuffer &buffer) const
{
    const TBTRVIndex *index = CurrentIndex();
    QByteArray key;
    if (!index)
        return key;
    for (int s = 0; s < index->Segments()->Count(); ++s) {
        const TBTRVField *field = m_btrvFields.FindField(index->Segments()->Items(s)->Field());
        // A segment whose field is unknown ends the key there.
        if (!field)
            break;
        if (field->TrueNull())
            key.append(field->Offset() > 0 ? buffer.Data.at(field->Offset() - 1) : '\0');
        key.append(buffer.Data.mid(field->Offset(), field->PhysicalLength()));
    }
    return key.left(KeyBufferSize);
}

// <0, 0, >0 as key a lies before, at or after key b in the index's own
// order, over the segments 0..count.
int TBTRVTable::CompareKeys(const QByteArray &a, const QByteArray &b, int count) const
{
    const TBTRVIndex *index = CurrentIndex();
    int at = 0;
    for (int s = 0; index && s < index->Segments()->Count() && s <= count; ++s) {
        const TBTRVSegment *segment = index->Segments()->Items(s);
        const TBTRVField *field = m_btrvFields.FieldByName(segment->Field());
        const int size = field->PhysicalLength();
        // When either key is too short for this segment, comparing stops and the remaining
        // segments count as equal.
        if (at + size + (field->TrueNull() ? 1 : 0) > a.size() || at + size + (field->TrueNull() ? 1 : 0) > b.size())
            break;
        int result = 0;
        if (field->TrueNull()) {
            // The null indicator bytes decide first; the values are compared only when the
            // indicators agree.
            result = Sign(uchar(a.at(at)), uchar(b.at(at)));
            ++at;
        }
        const char *x = a.constData() + at;
        const char *y = b.constData() + at;
        if (result == 0) {
            switch (field->DataType()) {
            case btTinyInt: case btSmallInt: case btInteger: case btAutoInc: case btInt64: case btAutoIncSmall:
            case btCurrency:
                result = Sign(SignedOf(x, size), SignedOf(y, size));
                break;
            case btWord: case btCardinal: case btByte: case btTimeStamp: case btSmallBool: case btLongBool: {
                const quint64 u = UnsignedOf(x, size), v = UnsignedOf(y, size);
                result = u < v ? -1 : (u > v ? 1 : 0);
                break;
            }
            case btSingle: case btDouble: {
                double u, v;
                if (size == 4) {
                    float f, g;
                    memcpy(&f, x, 4);
                    memcpy(&g, y, 4);
                    u = f, v = g;
                } else {
                    memcpy(&u, x, 8);
                    memcpy(&v, y, 8);
                }
                result = u < v ? -1 : (u > v ? 1 : 0);
                break;
            }
            case btBCD: {
                const double u = DecodeBCDToDouble(x, size, 0), v = DecodeBCDToDouble(y, size, 0);
                result = u < v ? -1 : (u > v ? 1 : 0);
                break;
            }
            case btDate:
                // Compared as one number built from bytes 2–3, then byte 1, then byte 0, most
                // significant first.
                result = Sign(qint64(get16(x + 2)) << 16 | uchar(x[1]) << 8 | uchar(x[0]),
                              qint64(get16(y + 2)) << 16 | uchar(y[1]) << 8 | uchar(y[0]));
                break;
            case btTime:
                result = Sign(qint64(uchar(x[3])) << 24 | uchar(x[2]) << 16 | uchar(x[1]) << 8 | uchar(x[0]),
                              qint64(uchar(y[3])) << 24 | uchar(y[2]) << 16 | uchar(y[1]) << 8 | uchar(y[0]));
                break;
            case btString: case btZString: case btVarChar: case btLString: {
                int from = 0, lengthX = size, lengthY = size;
                // LString length comes from its prefix byte, capped at size-1. ZString and VarChar
                // end at the first zero. String uses every byte.
                if (field->DataType() == btLString) {
                    from = 1;
                    lengthX = qMin(int(uchar(x[0])), size - 1);
                    lengthY = qMin(int(uchar(y[0])), size - 1);
                } else if (field->DataType() != btString) {
                    lengthX = int(strnlen(x, size_t(size)));
                    lengthY = int(strnlen(y, size_t(size)));
                }
                const uchar *weights = nullptr;
                // Alternate collation weights apply only when the table knows them. Otherwise a
                // case-insensitive segment folds ASCII a–z only.
                if (segment->Flags().testFlag(BAlternate))
                    weights = AcsTable(index->ACS());
                for (int i = 0; i < qMax(lengthX, lengthY) && result == 0; ++i) {
                    // zero-terminated texts compare as if padded with zeros
                    uchar u = i < lengthX ? uchar(x[from + i]) : 0;
                    uchar v = i < lengthY ? uchar(y[from + i]) : 0;
                    if (weights) {
                        u = weights[u];
                        v = weights[v];
                    } else if (segment->Flags().testFlag(CaseInsensitive)) {
                        u = (u >= 'a' && u <= 'z') ? uchar(u - 32) : u;
                        v = (v >= 'a' && v <= 'z') ? uchar(v - 32) : v;
                    }
                    result = Sign(u, v);
                }
                break;
            }
            default:
                Error(QStringLiteral("CheckRangeCompliance on unsupported data type ")
                      + BTRVDataTypeNames().value(field->DataType()));
            }
        }
        // A descending segment reverses the order of every comparison, including the null
        // indicator.
        if (segment->Flags().testFlag(Descending))
            result = -result;
        if (result != 0)
            return result;
        at += size;
    }
    return 0;
}

// A range emptied by a master value the index cannot hold puts every key outside it.
qint16 TBTRVTable::CheckRange(const QByteArray &key, bool)
{
    if (m_rangeEmpty) {
        m_status = 9;
        return 9;
    }
    const int start = CompareKeys(key, m_rangeStartKey, m_rangeStartCount);
    // Exclusive bounds also reject keys equal to the start or end, over their compared segments.
    bool outside = start < 0 || (start == 0 && m_keyExclusive);
    if (!outside) {
        const int end = CompareKeys(key, m_rangeEndKey, m_rangeEndCount);
        outside = end > 0 || (end == 0 && m_keyExclusive);
    }
    if (outside) {
        m_status = 9;
        return 9;
    }
    return 0;
}

// --- key searches ---

bool TBTRVTable::FindKey(const QVariantList &values)
{
    return FindKeyAt(OpGetEqual, values);
}

bool TBTRVTable::FindNearest(const QVariantList &values)
{
    return FindKeyAt(OpGetGreaterOrEqual, values);
}

bool TBTRVTable::FindKeyAt(int operation, const QVariantList &values)
{
    if (!CurrentIndex())
        Error(QStringLiteral("IndexName not assigned"));
    // Cached records no longer match the position the search leaves.
    DropCache();
    CheckBrowseMode();
    DoBeforeScroll();
    CursorPosChanged();
    const TKeySearch search = KeySearch(values, operation);
    TRecordBuffer &found = *m_scratch;
    // A search that cannot match reports key-not-found without calling the record manager.
    qint16 status = Btrieve::StatusKeyNotFound;
    if (search.CanMatch) {
        memcpy(m_keyBuffer.data(), search.Key.constData(), size_t(search.Key.size()));
        status = ReadInto(Biased(quint16(search.Operation)), found, m_keyNumber);
    }
    bool result = false;
    if (status == 0) {
        m_crack = OnRecord;
        GetCalcFields(found);
        // A record the record manager finds must also pass the client filter and any range, or the
        // search fails.
        if (FilterRecord(found) && (!m_rangeActive || CheckRange(KeyOfRecord(found), true) == 0)) {
            m_scratchCurrent = true;
            m_cursorPosition = BookmarkPosition(found.Bookmark);
            Resync(deDataSetScroll);
            DoAfterScroll();
            result = true;
        }
    }
    if (!result) {
        m_status = status;
        // On failure, the status is kept and the server position returns to the record still
        // shown.
        UpdateCursorPos();   // back on the record the dataset shows
    }
    return result;
}

bool TBTRVTable::FindKeyValues(int operation, const QVariant &values)
{
    if (!CurrentIndex())
        Error(QStringLiteral("IndexName not assigned"));
    CheckBrowseMode();
    CursorPosChanged();
    DisableControls();
    bool found = false;
    try {
        // a null value stands for the field's empty value
        const QVariantList list = VarIsArray(values) ? values.toList() : QVariantList{values};
        // nullIsEmpty is set, so a null value is searched as the field's empty value. Unlike
        // FindKeyAt, no scroll events fire and no range is checked.
        const TKeySearch search = KeySearch(list, operation, true);
        memcpy(m_keyBuffer.data(), search.Key.constData(), size_t(search.Key.size()));
        TRecordBuffer &record = *m_scratch;
        const qint16 status = search.CanMatch ? ReadInto(Biased(quint16(search.Operation)), record, m_keyNumber)
                                              : qint16(Btrieve::StatusKeyNotFound);
        if (status == 0) {
            m_crack = OnRecord;
            GetCalcFields(record);
            // Without a filter, any record found counts.
            found = !Filtered() || FilterRecord(record);
        }
        if (found) {
            m_scratchCurrent = true;
            m_cursorPosition = BookmarkPosition(record.Bookmark);
        }
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    return found;
}

// Locate's search without events: by an index over exactly the key fields,
// or by a scan; a failed search keeps the current record.
bool TBTRVTable::SearchLocate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    const QString previousIndex = m_indexName;
    const TBookmark previous = IsEmpty() ? TBookmark() : GetBookmark();
    bool found = false;
    const auto restore = [&] {
        // Restores the caller's index and key number without repositioning; the code after
        // restore() moves the cursor.
        if (m_indexName.compare(previousIndex, Qt::CaseSensitive) == 0)
            return;
        // the index changes without finding the current record again: the
        // cursor is put where it belongs below
        m_indexName = previousIndex;
        m_keyNumber = -1;
        if (const TBTRVIndex *index = CurrentIndex())
            m_keyNumber = index->Number();
    };
    try {
        const QStringList wanted = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QString matching;
        for (int i = 0; i < m_indexDefs.Count() && matching.isEmpty(); ++i) {
            const QStringList fields = m_indexDefs.Items(i)->Fields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
            // Field lists are compared joined, ignoring case, with spaces dropped from the wanted
            // names: "Name; City" matches "Name;City".
            if (fields.size() == wanted.size()
                && fields.join(u';').compare(QStringList(wanted).replaceInStrings(QStringLiteral(" "), QString()).join(u';'),
                                             Qt::CaseInsensitive) == 0)
                matching = m_indexDefs.Items(i)->Name();
        }
        if (!matching.isEmpty()) {
            m_indexName = matching;
            m_keyNumber = m_indexDefs.FindIndex(matching)->Number();
            // FindKeyValues sets m_cursorPosition on success, and the restore below still uses it.
            found = FindKeyValues(OpGetEqual, keyValues);
        } else {
            found = ScanLocate(keyFields, keyValues, options);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (found) {
        // the found record, with currency in the current index's order
        const quint32 position = m_cursorPosition;
        if (GotoPosition(position, *m_scratch) == 0)
            m_scratchCurrent = true;
    } else if (!previous.isEmpty()) {
        // A failed search puts the server back on the record that was current.
        GotoPosition(BookmarkPosition(previous), *m_scratch);
        m_cursorPosition = BookmarkPosition(previous);
    }
    return found;
}

// A scan in the current order, into a scratch record: the current record
// stays as it is when nothing matches.
bool TBTRVTable::ScanLocate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    const QList<TField *> fields = GetFieldList(keyFields);
    auto buffer = AllocRecordBuffer();
    // Starting at the beginning makes gmNext read the first record. Reads go into a separate
    // buffer, so the shown record stays untouched.
    m_crack = AtBeginning;
    while (GetRecord(*buffer, gmNext, false) == grOK) {
        TReadScope scope(*this, *buffer);
        if (RecordMatches(fields, keyValues, options)) {
            m_cursorPosition = BookmarkPosition(buffer->Bookmark);
            return true;
        }
    }
    return false;
}

bool TBTRVTable::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    DoBeforeScroll();
    // the controls hear of it only when the found record is the current one
    DisableControls();
    bool found = false;
    try {
        found = SearchLocate(keyFields, keyValues, options);
        if (found) {
            CursorPosChanged();
            Resync(deDataSetScroll);
        }
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    // AfterScroll fires only after the controls are enabled again.
    if (found)
        DoAfterScroll();
    return found;
}

QVariant TBTRVTable::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    CheckBrowseMode();
    const TBookmark kept = IsEmpty() ? TBookmark() : GetBookmark();
    DisableControls();
    QVariant result = Null();
    try {
        if (SearchLocate(keyFields, keyValues, {})) {
            auto buffer = AllocRecordBuffer();
            // The found record is read into its own buffer; GetCalcFields fills its calculated
            // fields before the result values are read.
            if (GotoPosition(m_cursorPosition, *buffer) == 0) {
                GetCalcFields(*buffer);
                TReadScope scope(*this, *buffer);
                result = FieldValues(resultFields);
            }
        }
        // The server goes back to the record kept before the search, found or not.
        if (!kept.isEmpty())
            GotoPosition(BookmarkPosition(kept), *m_scratch);
        m_cursorPosition = BookmarkPosition(kept);
    } catch (...) {
        EnableControls();
        throw;
    }
    CursorPosChanged();
    EnableControls();
    return result;
}

// --- ranges ---

void TBTRVTable::MasterChanged()
{
    const TBTRVIndex *index = CurrentIndex();
    if (!index || !Active())
        return;
    CheckBrowseMode();
    const QList<TField *> &masterFields = m_masterLink.Fields();
    // Range counts hold the last segment compared, so two master fields give count 1, covering
    // segments 0 and 1.
    const int count = int(masterFields.size()) - 1;
    m_rangeStartCount = m_rangeEndCount = count;
    // Master fields beyond the index's segments are ignored.
    const int given = qMin(int(masterFields.size()), index->Segments()->Count());
    // a master value the index cannot hold whole: no record is in the range
    m_rangeEmpty = false;
    for (int i = 0; i < given && !m_rangeEmpty; ++i) {
        const QString name = index->Segments()->Items(i)->Field();
        QByteArray bytes;
        // Exact fit is required: a master value 12.5 for an integer segment matches no record and
        // empties the range.
        m_rangeEmpty = KeyValue(*m_btrvFields.FieldByName(name), FindField(name), masterFields.at(i)->AsVariant(), true,
                                m_text, bytes) != KeyFit::Whole;
    }
    // Both bounds start from empty records. In an empty range they stay that way, and CheckRange
    // rejects every record.
    for (TRecordBuffer *bound : {m_rangeStart.get(), m_rangeEnd.get()}) {
        InternalInitRecord(*bound);
        if (m_rangeEmpty)
            continue;
        const TDataSetState previous = BeginSetKey(*bound);
        try {
            for (int i = 0; i < given; ++i)
                FieldByName(index->Segments()->Items(i)->Field())->SetAsVariant(masterFields.at(i)->AsVariant());
        } catch (...) {
            // The key-editing state is ended even when a master value cannot be assigned.
            EndSetKey(previous);
            throw;
        }
        EndSetKey(previous);
    }
    ApplyRange();
}

void TBTRVTable::ApplyRange()
{
    CheckBrowseMode();
    // While a range is applied no server-side filter is sent; CancelRange brings it back.
    m_extendedFilter.SetText(QString());
    m_rangeActive = true;
    // The start key fills unset segments with their lowest keys and the end key with their
    // highest, as FillRangeKeyBuffer's operation decides.
    m_rangeStartKey = FillRangeKeyBuffer(*m_rangeStart, OpGetGreaterOrEqual, m_rangeStartCount);
    m_rangeEndKey = FillRangeKeyBuffer(*m_rangeEnd, OpGetLessOrEqual, m_rangeEndCount);
    First();
}

void TBTRVTable::MasterDisabled()
{
    if (m_rangeActive && Active())
        CancelRange();
}

void TBTRVTable::CancelRange()
{
    CheckBrowseMode();
    m_rangeActive = false;
    // the server-side filter the range had set aside comes back
    if (!Filter().isEmpty())
        m_extendedFilter.AnalyzeFilter(m_clientFilter);
    // An empty table starts over at First. Otherwise the current record stays current in the
    // widened view.
    if (IsEmpty()) {
        First();
        return;
    }
    CursorPosChanged();
    UpdateCursorPos();
    Resync();
}

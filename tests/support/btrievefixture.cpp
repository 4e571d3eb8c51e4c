/*
 * Builds record manager data files for tests from a declarative description. A Table collects
 * fields, keys, collations, an owner and rows through chained calls, works out each field's record
 * offset as fields are added, and encodes values into raw records by field type. build turns the
 * description into a create buffer, creates and opens the file, inserts the rows and sets the
 * owner before closing. dictionary describes FILE, FIELD, INDEX and FIELDEXT tables for a set of
 * tables; buildDictionary builds those tables first and then the dictionary files, stopping at the
 * first nonzero status.
 */
#include "btrievefixture.h"

#include "btrievefile.h"

#include "platform/recordmanager/btrcall.h"

#include <QDate>
#include <QDir>
#include <QMap>
#include <QTime>

#include <cmath>
#include <cstring>

using namespace RecordManager;

namespace BtrieveFixture {

namespace {

constexpr quint16 PageSize = 4096;

// Writes the low size bytes of value over the start of out, least significant first; out must
// already hold size bytes.
void writeLittleEndian(QByteArray &out, qint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        out[i] = char(quint64(value) >> (8 * i));
}

// Packs |value| × 10^decimals as two decimal digits per byte, with the sign in the last low
// nibble; digits that do not fit are dropped. E.g. -12.5 with size 3 and decimals 2: digits 1250
// give the bytes 01 25 0D.
QByteArray packedDecimal(const QVariant &value, int size, int decimals)
{
    const double number = value.toDouble();
    quint64 digits = quint64(std::llround(std::fabs(number) * std::pow(10.0, decimals)));
    QByteArray out(size, '\0');
    out[size - 1] = char((digits % 10) << 4 | (number < 0 ? 0x0D : 0x0F));
    digits /= 10;
    for (int i = size - 2; i >= 0; --i) {
        out[i] = char((digits / 10 % 10) << 4 | digits % 10);
        digits /= 100;
    }
    return out;
}

// Encodes one value as exactly field.size bytes. An invalid or null value gives zeros, and a
// QByteArray is copied raw, padded or cut, whatever the field type.
QByteArray encoded(const Field &field, const QVariant &value)
{
    QByteArray out(field.size, '\0');
    if (!value.isValid() || value.isNull())
        return out;
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().leftJustified(field.size, '\0', true);
    const QByteArray text = value.toString().toLatin1();
    switch (field.type) {
    // String pads with spaces and ZString with zeros; both cut text longer than the field.
    case String:
        return text.leftJustified(field.size, ' ', true);
    case ZString:
        return text.left(field.size).leftJustified(field.size, '\0');
    case LString: {
        // The first byte holds the length, so at most size-1 characters fit. E.g. "Smith" in a
        // 4-byte field stores 3 and then "Smi".
        const QByteArray chars = text.left(field.size - 1);
        out[0] = char(chars.size());
        memcpy(out.data() + 1, chars.constData(), size_t(chars.size()));
        return out;
    }
    case Float:
        if (field.size == 4) {
            const float number = value.toFloat();
            memcpy(out.data(), &number, 4);
        } else {
            const double number = value.toDouble();
            memcpy(out.data(), &number, 8);
        }
        return out;
    case Date: {
        const QDate date = value.toDate();
        // Day, then month, then the year, low byte first.
        out[0] = char(date.day());
        out[1] = char(date.month());
        out[2] = char(date.year());
        out[3] = char(date.year() >> 8);
        return out;
    }
    case Time: {
        const QTime time = value.toTime();
        // Hundredths of a second come first and the hour last.
        out[0] = char(time.msec() / 10);
        out[1] = char(time.second());
        out[2] = char(time.minute());
        out[3] = char(time.hour());
        return out;
    }
    case Decimal:
    case Money:
        return packedDecimal(value, field.size, field.decimals);
    case Logical:
        out[0] = value.toBool() ? 1 : 0;
        return out;
    case Currency:
        // Stored as a 64-bit count of ten-thousandths, so 1.5 becomes 15000.
        writeLittleEndian(out, std::llround(value.toDouble() * 10000), 8);
        return out;
    case Numeric:
    case NumericSA:
    case NumericSTS:
        // Numeric text is zero-filled on the left and cut to the field size.
        return text.rightJustified(field.size, '0', true);
    default: // integers, autoincrement, unsigned, timestamp
        // Other types store the integer little-endian in field.size bytes, so an out-of-range
        // value loses its high bytes.
        writeLittleEndian(out, value.toLongLong(), field.size);
        return out;
    }
}

} // namespace

Table::Table(const QString &name, const QString &fileName)
    : m_name(name), m_fileName(fileName.isEmpty() ? name + QStringLiteral(".BTR") : fileName)
{
}

Table &Table::field(const QByteArray &name, quint8 type, quint16 size, quint8 decimals,
                    bool trueNull)
{
    Field field{name, type, size, decimals, trueNull, 0};
    // A true-null field has a one-byte null indicator in front of it, and its offset skips that
    // byte. E.g. a 4-byte Integer followed by a true-null 5-byte String gives offsets 0 and 5 and
    // a record length of 10.
    field.offset = quint16(m_recordLength + (trueNull ? 1 : 0));
    m_recordLength = quint16(field.offset + size);
    m_fields.append(field);
    return *this;
}

// Consecutive bit fields share one byte, the last byte of the record. A new byte is added only
// when the previous field is not a bit, and decimals holds the bit number.
Table &Table::bit(const QByteArray &name, quint8 number)
{
    if (m_fields.isEmpty() || m_fields.last().type != Bit)
        ++m_recordLength;
    m_fields.append({name, Bit, 1, number, false, quint16(m_recordLength - 1)});
    return *this;
}

// Each listed field becomes one segment with the same flags and null value.
Table &Table::key(const QList<QByteArray> &fields, quint16 flags, quint8 nullValue,
                  const QByteArray &name)
{
    QList<Segment> segments;
    for (const QByteArray &field : fields)
        segments.append({field, flags, nullValue});
    return keySegments(segments, name);
}

Table &Table::keySegments(const QList<Segment> &segments, const QByteArray &name)
{
    m_keys.append({name, segments});
    return *this;
}

Table &Table::alternateCollation(const QByteArray &name, const QByteArray &table)
{
    m_collations.append({name, table});
    return *this;
}

Table &Table::variableRecords()
{
    m_fileFlags |= FileVariableRecords;
    return *this;
}

Table &Table::owner(const QByteArray &name, int mode)
{
    m_owner = name;
    m_ownerMode = mode;
    return *this;
}

Table &Table::extendedType(const QByteArray &field, quint8 code)
{
    m_extendedTypes.append({field, code});
    return *this;
}

Table &Table::row(const QVariantList &values)
{
    m_rows.append(values);
    return *this;
}

// An unknown field name ends the test run through qFatal.
const Field &Table::fieldNamed(const QByteArray &name) const
{
    for (const Field &field : m_fields)
        if (field.name == name)
            return field;
    qFatal("fixture: no field %s", name.constData());
}

namespace {

// The key segments of a key: a true-null field adds its null indicator.
QList<KeySegment> segmentsOf(const Table &table, const Key &key)
{
    QList<KeySegment> out;
    for (const Segment &segment : key.segments) {
        const Field &field = table.fieldNamed(segment.field);
        // Every segment is marked extended-type and segmented; the last one's segmented flag is
        // cleared below so that the key ends there.
        const quint16 flags = segment.flags | KeyExtendedType | KeySegmented;
        if (field.trueNull)
            out.append({field.offset, 1, flags, TypeNullIndicator, 0, 0});
        // Segment positions count from 1, hence offset + 1. The null indicator, the byte just
        // before the field, therefore sits at position offset.
        out.append({quint16(field.offset + 1), field.size, flags, field.type, segment.nullValue,
                    0});
    }
    out.last().flags &= ~KeySegmented;
    return out;
}

} // namespace

// The header holds record length, page size, key count and file flags. One segment block per key
// segment follows, tagged with its key number, then each alternate collation as a marker byte, an
// 8-byte space-padded name and its table.
QByteArray Table::createBuffer() const
{
    QByteArray out(FileLayout::HeaderSize, '\0');
    writeU16(out.data(), m_recordLength);
    writeU16(out.data() + 2, PageSize);
    out[4] = char(m_keys.size());
    writeU16(out.data() + 10, m_fileFlags);
    for (int number = 0; number < m_keys.size(); ++number) {
        for (const KeySegment &segment : segmentsOf(*this, m_keys[number])) {
            char bytes[FileLayout::SegmentSize] = {};
            writeU16(bytes, segment.position);
            writeU16(bytes + 2, segment.length);
            writeU16(bytes + 4, segment.flags);
            bytes[10] = char(segment.extendedType);
            bytes[11] = char(segment.nullValue);
            bytes[14] = char(number);
            out.append(bytes, FileLayout::SegmentSize);
        }
    }
    for (const auto &[name, table] : m_collations)
        out.append('\xAC').append(name.leftJustified(8, ' ', true)).append(table);
    return out;
}

// Values pair with fields by index. A missing value is invalid, so it encodes as zeros and sets
// the null indicator of a true-null field.
QByteArray Table::record(const QVariantList &values) const
{
    QByteArray out(m_recordLength, '\0');
    for (int i = 0; i < m_fields.size(); ++i) {
        const Field &field = m_fields[i];
        const QVariant value = values.value(i);
        if (field.trueNull)
            out[field.offset - 1] = char(!value.isValid() || value.isNull() ? 1 : 0);
        // A bit field ORs its bit into the shared byte, so a false value leaves the bits already
        // set there intact.
        if (field.type == Bit)
            out[field.offset] = char(uchar(out[field.offset]) | (value.toBool() ? 1 << field.decimals : 0));
        else
            out.replace(field.offset, field.size, encoded(field, value));
    }
    return out;
}

// Builds a whole record and cuts each segment out at its 1-based position, giving the key bytes in
// segment order, null indicators included.
QByteArray Table::keyValue(int number, const QVariantList &values) const
{
    const QByteArray data = record(values);
    QByteArray out;
    for (const KeySegment &segment : segmentsOf(*this, m_keys[number]))
        out.append(data.mid(segment.position - 1, segment.length));
    return out;
}

qint16 Table::build(const QString &folder) const
{
    const QString path = QDir(folder).filePath(m_fileName);
    // Each step returns the first nonzero status, leaving the file only as far as it got.
    if (const qint16 status = BtrieveFile::create(path, createBuffer()))
        return status;
    BtrieveFile file;
    if (const qint16 status = file.open(path))
        return status;
    for (const QVariantList &values : m_rows)
        if (const qint16 status = file.insert(record(values), Btrieve::NoCurrencyChange))
            return status;
    if (!m_owner.isEmpty()) {
        // The owner name goes zero-terminated in the data buffer and also as the key, with the
        // owner mode as the key number.
        if (const qint16 status = file.call(Btrieve::OpSetOwner, m_owner + '\0', m_ownerMode,
                                            m_owner, int(m_owner.size() + 1)))
            return status;
    }
    return file.close();
}

Table peopleTable()
{
    const quint16 byName = KeyDuplicates | KeyModifiable | KeyCaseInsensitive;
    // Two rows with four keys over Name and Id, one of them two-segment and one descending; the
    // key names also become FIELD rows in the dictionary.
    return Table(QStringLiteral("PEOPLE"))
        .field("Id", Integer, 4)
        .field("Name", String, 5)
        .key({"Id"}, 0, 0, "ById")
        .key({"Name"}, byName, 0, "ByName")
        .key({"Name", "Id"}, byName, 0, "ByNameAndId")
        .key({"Name"}, byName | KeyDescending, 0, "ByNameDown")
        .row({1, "Smith"})
        .row({2, "Jones"});
}

Table fileDictionary(bool withReserved)
{
    Table table(QStringLiteral("FILE"), QStringLiteral("FILE.DDF"));
    table.field("Xf$Id", Integer, 2)
        .field("Xf$Name", String, 20)
        .field("Xf$Loc", String, 64)
        .field("Xf$Flags", Unsigned, 1);
    // withReserved appends a 10-byte field and so lengthens the record.
    if (withReserved)
        table.field("Xf$Reserved", String, 10);
    return table.key({"Xf$Id"}).key({"Xf$Name"}, KeyModifiable | KeyCaseInsensitive);
}

Table fieldDictionary()
{
    return Table(QStringLiteral("FIELD"), QStringLiteral("FIELD.DDF"))
        .field("Xe$Id", Integer, 2)
        .field("Xe$File", Integer, 2)
        .field("Xe$Name", String, 20)
        .field("Xe$DataType", Unsigned, 1)
        .field("Xe$Offset", Integer, 2)
        .field("Xe$Size", Integer, 2)
        .field("Xe$Dec", Unsigned, 1)
        .field("Xe$Flags", Integer, 2)
        .key({"Xe$Id"})
        .key({"Xe$File"}, KeyDuplicates)
        .key({"Xe$Name"}, KeyDuplicates | KeyModifiable | KeyCaseInsensitive)
        .keySegments({{"Xe$File", KeyModifiable},
                      {"Xe$Name", KeyModifiable | KeyCaseInsensitive}})
        .key({"Xe$File", "Xe$Offset", "Xe$Dec"}, KeyDuplicates | KeyModifiable);
}

Table indexDictionary()
{
    return Table(QStringLiteral("INDEX"), QStringLiteral("INDEX.DDF"))
        .field("Xi$File", Integer, 2)
        .field("Xi$Field", Integer, 2)
        .field("Xi$Number", Integer, 2)
        .field("Xi$Part", Integer, 2)
        .field("Xi$Flags", Integer, 2)
        .key({"Xi$File"}, KeyDuplicates)
        .key({"Xi$Field"}, KeyDuplicates)
        .key({"Xi$File", "Xi$Number", "Xi$Part"}, KeyModifiable);
}

Table fieldExtensionDictionary()
{
    return Table(QStringLiteral("FIELDEXT"), QStringLiteral("FIELDEXT.DDF"))
        .field("XX$File", Integer, 2)
        .field("XX$Field", Integer, 2)
        .field("XX$DataType", Unsigned, 1)
        .field("XX$Dec", Unsigned, 1)
        .key({"XX$File", "XX$Field"});
}

// Field ids run on across all tables from 1, and each table's file id is its index plus one. A
// named key adds a FIELD row with data type 255 and the key number in the offset column. Each key
// segment adds an INDEX row whose flags match what segmentsOf writes. FIELDEXT is built without
// the owner.
QList<Table> dictionary(const QList<Table> &tables, bool withReserved)
{
    Table files = fileDictionary(withReserved).owner(DictionaryOwner);
    Table fields = fieldDictionary().owner(DictionaryOwner);
    Table indexes = indexDictionary().owner(DictionaryOwner);
    Table extensions = fieldExtensionDictionary();
    int fieldId = 1;
    for (int t = 0; t < tables.size(); ++t) {
        const Table &table = tables[t];
        const int fileId = t + 1;
        files.row({fileId, table.name(), table.fileName(), 0});
        QMap<QByteArray, int> ids;
        for (const Field &field : table.fields()) {
            ids[field.name] = fieldId;
            fields.row({fieldId++, fileId, QString::fromLatin1(field.name), field.type, field.offset, field.size,
                        field.decimals, field.trueNull ? 4 : 0});
        }
        for (int number = 0; number < table.keys().size(); ++number) {
            const Key &key = table.keys()[number];
            if (!key.name.isEmpty())
                fields.row({fieldId++, fileId, QString::fromLatin1(key.name), 255, number, 0, 0, 0});
            for (int part = 0; part < key.segments.size(); ++part) {
                const Segment &segment = key.segments[part];
                const bool last = part == key.segments.size() - 1;
                indexes.row({fileId, ids.value(segment.field), number, part,
                             segment.flags | KeyExtendedType | (last ? 0 : KeySegmented)});
            }
        }
        for (const auto &[field, code] : table.extendedTypes())
            extensions.row({fileId, ids.value(field), code, table.fieldNamed(field).decimals});
    }
    return {files, fields, indexes, extensions};
}

// User tables are built before the dictionary files, and the first failure stops the run and
// returns its status.
qint16 buildDictionary(const QString &folder, const QList<Table> &tables, bool withReserved)
{
    for (const Table &table : tables)
        if (const qint16 status = table.build(folder))
            return status;
    for (const Table &table : dictionary(tables, withReserved))
        if (const qint16 status = table.build(folder))
            return status;
    return Btrieve::StatusSuccess;
}

} // namespace BtrieveFixture

/*
 * Stores table rows compactly: each row is a run of values, each a tag byte followed by its data,
 * written end to end into large memory chunks, while an Index of blocks holds each row's id, chunk
 * number and offset in row order. Integers are variable-length numbers of 7-bit groups (signed
 * ones zigzagged), floats keep their raw bytes, texts and byte arrays are a length and their
 * bytes, dates and times are Julian days and microseconds, and other types are a QDataStream
 * image; long texts and byte arrays sit in a side list that the row refers to by number. A row is
 * written between BeginRow and EndRow, or through Encode by Append, Insert and Replace; Replace
 * and Remove leave dead bytes that Compact reclaims by re-encoding. Reader decodes the same
 * layout, and DropBefore frees leading rows and chunks for one-way reading.
 */
#include "platform/dataset/rowstore.h"

#include "platform/core/utf8text.h"
#include "platform/core/wallclock.h"
#include "platform/dataset/variants.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

// Chunks are 1 MiB (1 << 20 bytes) until LargeFrom is reached, then 8 MiB; a huge page is 2 MiB.
constexpr qsizetype ChunkSize = 1 << 20;
// Once the rows fill this much, chunks are large ones.
constexpr qsizetype LargeFrom = 4 * ChunkSize;
constexpr qsizetype LargeChunkSize = 8 * ChunkSize;
constexpr qsizetype HugePage = 2 * ChunkSize;

// Every stored value starts with one of these tags as a single byte, and Skip and Stored rely on
// the tag alone to learn the value's length.
enum Tag : char {
    TagNull, TagInteger, TagFloat, TagText, TagBytes, TagFalse, TagTrue,
    TagDate, TagTime, TagDateTime, TagOther, TagLarge
};

qsizetype LargeSize(const QVariant &value)
{
    // A text counts two bytes per UTF-16 unit; any other large value counts its byte array's size.
    return value.typeId() == QMetaType::QString ? value.toString().size() * qsizetype(sizeof(QChar))
                                                : value.toByteArray().size();
}

} // namespace

TRowStore::Chunk::Chunk(qsizetype size, bool large)
{
    // Small chunks come from malloc and go back through free; large ones are mapped and unmapped,
    // and m_mapped tells Free which.
    if (!large) {
        m_data = static_cast<char *>(std::malloc(size_t(size)));
        if (!m_data)
            throw std::bad_alloc();
        m_size = size;
        return;
    }
    // a huge page must lie whole in the mapping, on its own boundary
    const size_t mapped = size_t(size + HugePage);
    void *area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    char *const start = static_cast<char *>(area);
    // Rounds start up to the next multiple of 2 MiB; the head before it and the tail after aligned
    // + size are unmapped, so exactly size bytes stay mapped and Free can unmap m_size.
    char *const aligned = reinterpret_cast<char *>((reinterpret_cast<quintptr>(start) + HugePage - 1)
                                                   & ~quintptr(HugePage - 1));
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    if (char *const end = aligned + size; end < start + mapped)
        munmap(end, size_t(start + mapped - end));
#ifdef MADV_HUGEPAGE
    madvise(aligned, size_t(size), MADV_HUGEPAGE);   // a hint: without huge pages, small ones serve
#endif
    m_data = aligned;
    m_size = size;
    m_mapped = true;
}

TRowStore::Chunk &TRowStore::Chunk::operator=(Chunk &&other) noexcept
{
    if (this != &other) {
        // The chunk held so far is released before taking over the other's memory, and the other
        // is left empty, so its own Free only calls free on a null pointer.
        Free();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

void TRowStore::Chunk::Free()
{
    if (m_mapped)
        munmap(m_data, size_t(m_size));
    else
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

// --- the index ---

void TRowStore::Index::append(const Location &location)
{
    const qsizetype p = m_first + m_size;
    // p counts slots from the first block's start; when it would fall past the last block, a new
    // block is added, reusing the spare that removeFirst kept. The first block is a malloc chunk
    // and later ones are mapped large chunks.
    if (p / BlockRows == qsizetype(m_blocks.size())) {
        const qsizetype bytes = BlockRows * qsizetype(sizeof(Location));
        m_blocks.push_back(m_spare.isEmpty() ? Chunk(bytes, !m_blocks.empty()) : std::exchange(m_spare, {}));
    }
    Slot(p) = location;
    ++m_size;
}

void TRowStore::Index::insert(qsizetype i, const Location &location)
{
    // Appending first grows the index by one slot, allocating a block if needed, so the shift
    // below always has room.
    append(location);
    // the rows from i on move up by one, a block's part at a time from the back
    for (qsizetype to = m_size - 1; to > i;) {
        const qsizetype p = m_first + to;
        const qsizetype inBlock = p % BlockRows;
        // n is how many slots below p in the same block one memmove can shift; at a block's first
        // slot (inBlock 0) the value comes singly from the previous block's last slot. Example: to
        // at offset 5 with i further down: slots 0 to 4 move to 1 to 5, to drops by 5, then offset
        // 0 takes the previous block's last slot.
        const qsizetype n = qMin(inBlock, to - i);
        if (n == 0) {
            Slot(p) = Slot(p - 1);
            --to;
            continue;
        }
        Location *const block = &Slot(p - inBlock);
        std::memmove(block + inBlock - n + 1, block + inBlock - n, size_t(n) * sizeof(Location));
        to -= n;
    }
    (*this)[i] = location;
}

void TRowStore::Index::removeAt(qsizetype i)
{
    // the rows after i move down by one, a block's part at a time
    for (qsizetype to = i; to < m_size - 1;) {
        const qsizetype p = m_first + to;
        const qsizetype inBlock = p % BlockRows;
        // n counts the slots after p in the same block; at a block's last slot, the next block's
        // first slot is copied across singly.
        const qsizetype n = qMin(BlockRows - 1 - inBlock, m_size - 1 - to);
        if (n == 0) {
            Slot(p) = Slot(p + 1);
            ++to;
            continue;
        }
        Location *const block = &Slot(p - inBlock);
        std::memmove(block + inBlock, block + inBlock + 1, size_t(n) * sizeof(Location));
        to += n;
    }
    --m_size;
}

void TRowStore::Index::removeFirst(qsizetype n)
{
    m_first += n;
    m_size -= n;
    // Dropping leading rows only moves m_first; whole blocks before it are then erased and m_first
    // is rebased. Example: m_first at BlockRows + 3 erases one block and leaves m_first at 3.
    qsizetype emptied = m_first / BlockRows;
    if (emptied == 0)
        return;
    // The first emptied block is kept as a spare for append unless one is already held.
    if (m_spare.isEmpty())
        m_spare = std::move(m_blocks.front());
    m_blocks.erase(m_blocks.begin(), m_blocks.begin() + emptied);
    m_first -= emptied * BlockRows;
}

void TRowStore::Index::clear()
{
    m_blocks.clear();
    m_spare = Chunk();
    m_first = 0;
    m_size = 0;
}

// --- the rows ---

// Writing goes straight into the memory at the end of the last chunk.
char *TRowStore::NewChunk(qsizetype n)
{
    // partial is the part of the current row already written into the old chunk; it is copied into
    // the new chunk, so a row never spans two chunks, since a Location names a single chunk and
    // offset.
    const qsizetype partial = m_chunks.empty() ? 0 : m_used - m_rowStart;
    const bool large = m_chunkBytes >= LargeFrom;
    // Example: a 300 KiB partial row with 800 KiB more to write needs 2 * 1100 KiB = 2200 KiB,
    // more than the 1 MiB small chunk size.
    const qsizetype size = qMax(large ? LargeChunkSize : ChunkSize, 2 * (partial + n));
    // memory written before costs less than fresh pages
    Chunk fresh = m_spareChunk.size() >= size ? std::exchange(m_spareChunk, {}) : Chunk(size, large);
    if (partial > 0)
        std::memcpy(fresh.data(), m_lastData + m_rowStart, size_t(partial));
    // m_chunkBytes counts the memory of every live chunk and decides when chunks turn large; the
    // old chunk's unused tail stays allocated with it.
    m_chunkBytes += fresh.size();
    m_chunks.push_back(std::move(fresh));
    m_lastData = m_chunks.back().data();
    m_lastSize = m_chunks.back().size();
    m_rowStart = 0;
    // The new chunk starts with the copied partial row at offset 0, so writing resumes right after
    // it.
    m_used = partial;
    return m_lastData + m_used;
}

void TRowStore::PutSigned(qint64 n)
{
    // The zigzag form keeps small numbers of either sign short: 0 becomes 0, -1 becomes 1, 1
    // becomes 2, -2 becomes 3.
    PutNumber((quint64(n) << 1) ^ quint64(n >> 63));
}

void TRowStore::PutBytes(char tag, const char *data, qsizetype size)
{
    // Layout: the tag byte, the length as a variable-length number, then the bytes themselves.
    PutByte(tag);
    PutNumber(quint64(size));
    PutRaw(data, size);
}

void TRowStore::PutBytes(char tag, const QByteArray &bytes)
{
    PutBytes(tag, bytes.constData(), bytes.size());
}

// The value goes beside the chunks; the row holds its number.
void TRowStore::PutLarge(QVariant value)
{
    // m_largeBytes tracks the side list's size for ByteSize; ReleaseLarge subtracts it again.
    m_largeBytes += LargeSize(value);
    PutByte(TagLarge);
    // The row stores only the value's position in m_large.
    PutNumber(quint64(m_large.size()));
    m_large.append(std::move(value));
}

void TRowStore::AddNull()
{
    PutByte(TagNull);
}

void TRowStore::AddInteger(qint64 value)
{
    PutByte(TagInteger);
    PutSigned(value);
}

void TRowStore::AddFloat(double value)
{
    PutByte(TagFloat);
    // The double goes in as its raw bytes and is read back by memcpy, so its position needs no
    // alignment.
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    PutRaw(raw, sizeof value);
}

void TRowStore::AddText(const char *utf8, qsizetype size)
{
    // The threshold here is on UTF-8 bytes; a long text is converted to a QString once and kept
    // beside the chunks.
    if (size >= LargeValue)
        PutLarge(TextFromUtf8(utf8, size));
    else
        PutBytes(TagText, utf8, size);
}

void TRowStore::AddBytes(const char *data, qsizetype size)
{
    if (size >= LargeValue)
        PutLarge(QByteArray(data, size));
    else
        PutBytes(TagBytes, data, size);
}

void TRowStore::AddTime(const TWallTime &value)
{
    // An invalid wall time is stored as Null, so it reads back as Null.
    if (!value.IsValid()) {
        AddNull();
        return;
    }
    PutByte(TagTime);
    PutNumber(quint64(value.USecs()));
}

void TRowStore::AddDateTime(const TWallDateTime &value)
{
    if (!value.IsValid()) {
        AddNull();
        return;
    }
    PutByte(TagDateTime);
    // A date-time takes two numbers: the Julian day, zigzagged since it may be negative, then the
    // microseconds of the day.
    PutSigned(value.JulianDay());
    PutNumber(quint64(value.USecsOfDay()));
}

void TRowStore::AddValue(const QVariant &value)
{
    // isNull holds both for null values and for empty QVariants, and all of them become TagNull.
    if (value.isNull()) {
        AddNull();
        return;
    }
    switch (value.typeId()) {
    // Every integer type listed becomes a signed 64-bit TagInteger; an unsigned 64-bit QVariant is
    // not listed and goes through the streamed path at the end.
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::Long: case QMetaType::UInt: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::ULong:
        AddInteger(value.toLongLong());
        return;
    case QMetaType::Double: case QMetaType::Float:
        AddFloat(value.toDouble());
        return;
    case QMetaType::QString:
        // This threshold counts UTF-16 bytes, twice the unit count, whereas AddText counts UTF-8
        // bytes.
        if (value.toString().size() * qsizetype(sizeof(QChar)) >= LargeValue)
            PutLarge(value);
        else
            PutBytes(TagText, Utf8Bytes(*static_cast<const QString *>(value.constData())));
        return;
    case QMetaType::QByteArray:
        if (value.toByteArray().size() >= LargeValue)
            PutLarge(value);
        else
            PutBytes(TagBytes, value.toByteArray());
        return;
    case QMetaType::Bool:
        // A boolean takes only its tag byte.
        PutByte(value.toBool() ? TagTrue : TagFalse);
        return;
    case QMetaType::QDate:
        PutByte(TagDate);
        // A date is its Julian day, zigzagged.
        PutSigned(value.toDate().toJulianDay());
        return;
    case QMetaType::QTime:
        // a driver's time, its date-time below: kept as the wall-clock reading it is
        AddTime(TWallTime::FromTime(value.toTime()));
        return;
    case QMetaType::QDateTime:
        AddDateTime(TWallDateTime::FromDateTime(value.toDateTime()));
        return;
    default: {
        if (IsWallTime(value)) {
            AddTime(WallTimeOf(value));
            return;
        }
        if (IsWallDateTime(value)) {
            AddDateTime(WallDateTimeOf(value));
            return;
        }
        // Any other type is written with QDataStream and read back by the TagOther case of
        // Reader::Value.
        QByteArray streamed;
        QDataStream stream(&streamed, QIODevice::WriteOnly);
        stream << value;
        PutBytes(TagOther, streamed);
        return;
    }
    }
}

namespace {

// Walks an encoded row forward from a pointer, one value per call. It keeps no end pointer: the
// tags and lengths alone decide how far each value reaches.
class Reader
{
public:
    Reader(const char *data, const QList<QVariant> &large) : m_p(data), m_large(large) {}

    // Seven bits per byte, lowest first, with a set top bit meaning more bytes follow. Example:
    // bytes 0xAC 0x02 give 0x2C + (2 << 7) = 44 + 256 = 300.
    quint64 Number()
    {
        quint64 n = 0;
        int shift = 0;
        for (;;) {
            const quint8 b = quint8(*m_p++);
            n |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return n;
            shift += 7;
        }
    }
    qint64 Signed()
    {
        const quint64 n = Number();
        // Undoes the zigzag form: 3 gives 1 ^ -1 = -2, and 2 gives 1 ^ 0 = 1.
        return qint64(n >> 1) ^ -qint64(n & 1);
    }
    QVariant Value()
    {
        const Tag tag = Tag(*m_p++);
        switch (tag) {
        case TagNull: return Null();
        case TagInteger: return Signed();
        case TagFloat: {
            double d;
            std::memcpy(&d, m_p, sizeof d);
            m_p += sizeof d;
            return d;
        }
        case TagText: {
            const qsizetype n = qsizetype(Number());
            QString text = TextFromUtf8(m_p, n);
            m_p += n;
            return text;
        }
        case TagBytes: {
            const qsizetype n = qsizetype(Number());
            const QByteArray bytes(m_p, n);
            m_p += n;
            return bytes;
        }
        case TagFalse: return false;
        case TagTrue: return true;
        case TagDate: return QDate::fromJulianDay(Signed());
        case TagTime: return QVariant::fromValue(TWallTime::FromUSecs(qint64(Number())));
        case TagDateTime: {
            const QDate date = QDate::fromJulianDay(Signed());
            return QVariant::fromValue(TWallDateTime(date, TWallTime::FromUSecs(qint64(Number()))));
        }
        case TagOther: {
            const qsizetype n = qsizetype(Number());
            QDataStream stream(QByteArray::fromRawData(m_p, n));
            QVariant value;
            stream >> value;
            m_p += n;
            return value;
        }
        case TagLarge:
            // A large value comes back as a copy of the side list's QVariant.
            return m_large.at(qsizetype(Number()));
        }
        // An unknown tag yields Null.
        return Null();
    }
    // Fills a TStoredValue without building a QVariant: integers and floats by value, texts and
    // byte arrays as a pointer and size into the chunk. Every other tag gives Kind Other and is
    // skipped.
    void Stored(TStoredValue &value)
    {
        const char *const at = m_p;
        switch (Tag(*m_p++)) {
        case TagNull:
            value.Kind = TStoredValue::Null;
            return;
        case TagInteger:
            value.Kind = TStoredValue::Integer;
            value.IntValue = Signed();
            return;
        case TagFloat:
            value.Kind = TStoredValue::Float;
            std::memcpy(&value.FloatValue, m_p, sizeof value.FloatValue);
            m_p += sizeof value.FloatValue;
            return;
        case TagText: case TagBytes:
            // The tag was already consumed, so at is read again to tell text from bytes.
            value.Kind = Tag(*at) == TagText ? TStoredValue::Text : TStoredValue::Bytes;
            value.Size = qsizetype(Number());
            value.Data = m_p;
            m_p += value.Size;
            return;
        default:
            value.Kind = TStoredValue::Other;
            // Rewinds to the tag so that Skip can read it again.
            m_p = at;
            Skip();
            return;
        }
    }
    // The number of the large value that comes next; -1 when it is no large value.
    qsizetype LargeIndex()
    {
        // A value of any other kind is skipped whole, so calling this once per column walks the
        // row.
        if (Tag(*m_p) != TagLarge) {
            Skip();
            return -1;
        }
        ++m_p;
        return qsizetype(Number());
    }
    void Skip()
    {
        // Null, False and True are the tag alone; integers, dates, times and large references are
        // one number, and date-times are two.
        const Tag tag = Tag(*m_p++);
        switch (tag) {
        case TagInteger: case TagDate: Number(); break;
        case TagFloat: m_p += sizeof(double); break;
        case TagText: case TagBytes: case TagOther: m_p += qsizetype(Number()); break;
        case TagTime: case TagLarge: Number(); break;
        case TagDateTime: Number(); Number(); break;
        default: break;
        }
    }

    const char *Position() const { return m_p; }

private:
    const char *m_p;
    const QList<QVariant> &m_large;
};

} // namespace

// The column count is fixed for the store's life, and Encode writes exactly that many values per
// row.
TRowStore::TRowStore(int columns)
    : m_columns(columns)
{
}

qint64 TRowStore::ByteSize() const
{
    // Includes the dead bytes of replaced or removed rows and the spare chunk, so it measures
    // memory held, not live data.
    return qint64(m_rows.Bytes()) + m_chunkBytes + m_spareChunk.size() + m_largeBytes;
}

void TRowStore::BeginRow()
{
    // Marks where the row begins; NewChunk moves the bytes from here on should the chunk fill up.
    m_rowStart = m_used;
}

TRowStore::Location TRowStore::Written()
{
    if (m_chunks.empty())
        Room(0);   // a row of no columns still needs a chunk to point into
    // The returned location's Id is 0 until the caller sets it.
    return Location{0, quint32(m_chunks.size() - 1), quint32(m_rowStart)};
}

qint64 TRowStore::EndRow()
{
    Location location = Written();
    // Ids come from a counter that only increases and that Clear does not reset, so an id is never
    // reused within the store.
    location.Id = m_nextId++;
    m_rows.append(location);
    return location.Id;
}

TRowStore::Location TRowStore::Encode(const QVariantList &values)
{
    BeginRow();
    // Writes exactly m_columns values: missing ones become Null and extra list entries are
    // ignored.
    for (int i = 0; i < m_columns; ++i)
        AddValue(values.value(i, Null()));
    return Written();
}

qint64 TRowStore::Append(const QVariantList &values)
{
    return Insert(Count(), values);
}

qint64 TRowStore::Insert(int index, const QVariantList &values)
{
    Location location = Encode(values);
    location.Id = m_nextId++;
    // A row placed before the end gets a higher id than the rows after it, so ids no longer rise
    // with position and IndexOfId falls back to a scan.
    if (index < Count())
        m_ordered = false;
    m_rows.insert(index, location);
    return location.Id;
}

void TRowStore::Replace(int index, const QVariantList &values)
{
    // The old encoding is not reused: its bytes count as garbage and the new one is written at the
    // end of the chunks, keeping the row's id so that bookmarks still find it.
    m_garbage += RowSize(m_rows.at(index));
    ReleaseLarge(m_rows.at(index));
    Location location = Encode(values);
    location.Id = m_rows.at(index).Id;
    m_rows[index] = location;
    // Compacts once garbage passes 64 MiB and is more than half of all memory held; 70 MiB of
    // garbage in 120 MiB held gives 140 > 120, so it compacts.
    if (m_garbage > 64 * ChunkSize && m_garbage * 2 > ByteSize())
        Compact();
}

void TRowStore::Remove(int index)
{
    // Removing never compacts by itself; its garbage counts toward the next Replace's check.
    m_garbage += RowSize(m_rows.at(index));
    ReleaseLarge(m_rows.at(index));
    m_rows.removeAt(index);
}

// The large values of a row that goes are freed (readers that share one keep it).
void TRowStore::ReleaseLarge(const Location &location)
{
    Reader reader(m_chunks.at(location.Chunk).constData() + location.Offset, m_large);
    for (int i = 0; i < m_columns; ++i) {
        const qsizetype large = reader.LargeIndex();
        if (large >= 0) {
            m_largeBytes -= LargeSize(m_large.at(large));
            // The slot stays, as an invalid QVariant, so the numbers other rows hold keep pointing
            // at their own values.
            m_large[large] = QVariant();
        }
    }
}

qsizetype TRowStore::RowSize(const Location &location) const
{
    const char *start = m_chunks.at(location.Chunk).constData() + location.Offset;
    Reader reader(start, m_large);
    for (int i = 0; i < m_columns; ++i)
        reader.Skip();
    // The encoded length is the distance the reader moved after skipping every column.
    return reader.Position() - start;
}

void TRowStore::DropBefore(int index)
{
    if (index <= 0)
        return;
    // Large values are looked up only when some exist, which spares a walk over every dropped row.
    if (m_largeBytes > 0) {
        for (int i = 0; i < index; ++i)
            ReleaseLarge(m_rows.at(i));
    }
    // Clamped to Count(), so asking to drop more rows than exist drops them all.
    m_rows.removeFirst(qMin(index, Count()));
    // Chunks keep their numbers; those before the first one a row still
    // uses are emptied (the last chunk, being written, always stays).
    if (m_chunks.empty())
        return;
    // Every remaining row is scanned for the lowest chunk number it points into.
    quint32 firstUsed = quint32(m_chunks.size() - 1);
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        firstUsed = qMin(firstUsed, m_rows.at(i).Chunk);
    for (quint32 c = 0; c < firstUsed; ++c) {
        m_chunkBytes -= m_chunks[c].size();
        // One freed chunk no larger than a large chunk becomes the spare that NewChunk reuses; the
        // others are released.
        if (m_chunks[c].size() <= LargeChunkSize && m_spareChunk.isEmpty())
            m_spareChunk = std::exchange(m_chunks[c], {});
        else
            m_chunks[c] = Chunk();
    }
}

void TRowStore::Clear()
{
    m_chunks.clear();
    m_lastData = nullptr;
    m_lastSize = 0;
    m_spareChunk = Chunk();
    m_chunkBytes = 0;
    m_used = 0;
    m_rowStart = 0;
    m_rows.clear();
    m_large.clear();
    m_largeBytes = 0;
    m_garbage = 0;
    // With no rows left, ids rise with position again.
    m_ordered = true;
}

void TRowStore::Compact()
{
    // Rows are decoded before anything is freed, because their bytes and large values live in the
    // chunks and the side list cleared below.
    QList<QVariantList> rows;
    rows.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        rows << Row(i);
    // The old index is kept to hand each re-encoded row its former id, so bookmarks survive
    // compaction.
    const Index old = std::exchange(m_rows, {});
    m_chunks.clear();
    m_lastData = nullptr;
    m_lastSize = 0;
    m_chunkBytes = 0;
    m_large.clear();
    m_largeBytes = 0;
    m_used = 0;
    m_rowStart = 0;
    m_garbage = 0;
    // Rows go back in the same order with the same ids, so m_ordered needs no change; the spare
    // chunk is kept for the first NewChunk.
    for (int i = 0; i < rows.size(); ++i) {
        Location location = Encode(rows.at(i));
        location.Id = old.at(i).Id;
        m_rows.append(location);
    }
}

QVariantList TRowStore::Row(int index) const
{
    QVariantList values;
    ReadRow(index, values);
    return values;
}

void TRowStore::ReadRow(int index, QVariantList &values) const
{
    const Location &location = m_rows.at(index);
    Reader reader(m_chunks.at(location.Chunk).constData() + location.Offset, m_large);
    // values is resized to the column count and every entry is overwritten, so a reused list needs
    // no clearing.
    values.resize(m_columns);
    for (QVariant &value : values)
        value = reader.Value();
}

QVariant TRowStore::Value(int index, int column) const
{
    const Location &location = m_rows.at(index);
    Reader reader(m_chunks.at(location.Chunk).constData() + location.Offset, m_large);
    // Earlier columns are skipped by their lengths, so reading column k costs a walk over the k
    // columns before it.
    for (int i = 0; i < column; ++i)
        reader.Skip();
    return reader.Value();
}

// The text and byte entries point into chunk memory and stay valid only until DropBefore, Compact
// or Clear frees that chunk.
void TRowStore::ReadStored(int index, QList<TStoredValue> &values) const
{
    const Location &location = m_rows.at(index);
    Reader reader(m_chunks.at(location.Chunk).constData() + location.Offset, m_large);
    values.resize(m_columns);
    for (TStoredValue &value : values)
        reader.Stored(value);
}

int TRowStore::IndexOfId(qint64 id) const
{
    // While ordered, ids rise with position and a lower-bound binary search finds the row.
    // Example: ids 3, 5, 9 and id 6: low ends at 2, whose id 9 is not 6, so the result is -1.
    if (m_ordered) {
        qsizetype low = 0;
        qsizetype high = m_rows.size();
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            if (m_rows.at(middle).Id < id)
                low = middle + 1;
            else
                high = middle;
        }
        return low < m_rows.size() && m_rows.at(low).Id == id ? int(low) : -1;
    }
    // After an insert before the end, the index is scanned from the front.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).Id == id)
            return i;
    }
    return -1;
}

#pragma once

#include "platform/core/wallclock.h"
#include "platform/dataset/storedvalue.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <cstring>
#include <vector>

// Rows of values kept compactly: each row is encoded into large shared
// chunks (integers as variable-length numbers, texts as UTF-8, read back
// byte for byte: see platform/core/utf8text.h), so a million
// rows cost about what their data costs, not a QVariant per cell. A large
// value (a text or bytes of LargeValue bytes or more) is kept whole, once,
// beside the chunks, and every read shares it rather than copying. Rows are
// read back by position. Every row has an id that stays with it; ids of
// appended rows grow, so they are found by binary search while rows are
// only appended and removed.
class TRowStore
{
public:
    explicit TRowStore(int columns);

    // Bytes from which a text or a binary value is kept whole.
    static constexpr qsizetype LargeValue = 64 * 1024;

    int Count() const { return int(m_rows.size()); }
    int Columns() const { return m_columns; }
    qint64 ByteSize() const;

    // Appends a row value by value; EndRow gives its id.
    void BeginRow();
    void AddValue(const QVariant &value);
    // The same for values straight from a database's own buffers.
    void AddNull();
    void AddInteger(qint64 value);
    void AddFloat(double value);
    void AddText(const char *utf8, qsizetype size);
    void AddBytes(const char *data, qsizetype size);
    // Read back as TWallTime and TWallDateTime, as a QTime and a QDateTime
    // given to AddValue are (their wall-clock readings); an invalid one as null.
    void AddTime(const TWallTime &value);
    void AddDateTime(const TWallDateTime &value);
    qint64 EndRow();
    qint64 Append(const QVariantList &values);
    // Inserts a row before index (index Count() appends); returns its id.
    qint64 Insert(int index, const QVariantList &values);
    void Replace(int index, const QVariantList &values);
    void Remove(int index);
    // Lets the rows before index go, with the memory that only they used;
    // the rows from index on keep their ids.
    void DropBefore(int index);
    void Clear();

    QVariantList Row(int index) const;
    // The same into values, whose memory serves again.
    void ReadRow(int index, QVariantList &values) const;
    QVariant Value(int index, int column) const;
    // A row's values as kept, read in place (see TStoredValue).
    void ReadStored(int index, QList<TStoredValue> &values) const;
    qint64 RowId(int index) const { return m_rows.at(index).Id; }
    // The position of the row with that id, -1 when there is none.
    int IndexOfId(qint64 id) const;

private:
    // A block of encoded rows. A store that has grown large takes its blocks
    // 2 MiB-aligned from the system and marked for huge pages: on a virtual
    // machine each 4 KiB page written for the first time costs a fault that
    // takes longer than writing the page, and a million rows fill some
    // thirty thousand of them.
    class Chunk
    {
    public:
        Chunk() = default;
        Chunk(qsizetype size, bool large);
        Chunk(Chunk &&other) noexcept { *this = std::move(other); }
        Chunk &operator=(Chunk &&other) noexcept;
        ~Chunk() { Free(); }
        char *data() { return m_data; }
        const char *constData() const { return m_data; }
        qsizetype size() const { return m_size; }
        bool isEmpty() const { return m_size == 0; }

    private:
        void Free();
        char *m_data = nullptr;
        qsizetype m_size = 0;
        bool m_mapped = false;
    };
    struct Location
    {
        qint64 Id;
        quint32 Chunk;
        quint32 Offset;
    };
    // The rows' locations, by position, in blocks of 2 MiB (the first from
    // the heap, the others as the chunks): a row appended moves none of those
    // there and touches no more fresh memory than its own, and the rows let
    // go at the front give their blocks back, one kept to be written again.
    class Index
    {
    public:
        static constexpr qsizetype BlockRows = (2 << 20) / qsizetype(sizeof(Location));

        qsizetype size() const { return m_size; }
        // The memory of the locations written (the rest of a block is not touched).
        qsizetype Bytes() const { return (m_first + m_size) * qsizetype(sizeof(Location)); }
        const Location &at(qsizetype i) const
        {
            Q_ASSERT(i >= 0 && i < m_size);
            return Slot(m_first + i);
        }
        Location &operator[](qsizetype i)
        {
            Q_ASSERT(i >= 0 && i < m_size);
            return Slot(m_first + i);
        }
        void append(const Location &location);
        void insert(qsizetype i, const Location &location);
        void removeAt(qsizetype i);
        void removeFirst(qsizetype n);
        void clear();

    private:
        Location &Slot(qsizetype p) const
        {
            return reinterpret_cast<Location *>(const_cast<char *>(m_blocks[size_t(p / BlockRows)].constData()))
                [p % BlockRows];
        }

        std::vector<Chunk> m_blocks;
        Chunk m_spare;
        qsizetype m_first = 0;   // the position of row 0 in the first block
        qsizetype m_size = 0;
    };
    // Room for n bytes at the end of the last chunk; a row that does not fit
    // moves, with what was written of it, to a new chunk (NewChunk).
    char *Room(qsizetype n)
    {
        return m_lastData && m_used + n <= m_lastSize ? m_lastData + m_used : NewChunk(n);
    }
    char *NewChunk(qsizetype n);
    void PutByte(char c)
    {
        *Room(1) = c;
        ++m_used;
    }
    void PutRaw(const char *data, qsizetype size)
    {
        if (size > 0)
            std::memcpy(Room(size), data, size_t(size));
        m_used += size;
    }
    void PutNumber(quint64 n)
    {
        char *p = Room(10);
        const char *const start = p;
        while (n >= 0x80) {
            *p++ = char(n | 0x80);
            n >>= 7;
        }
        *p++ = char(n);
        m_used += p - start;
    }
    void PutSigned(qint64 n);
    void PutBytes(char tag, const char *data, qsizetype size);
    void PutBytes(char tag, const QByteArray &bytes);
    void PutLarge(QVariant value);
    void ReleaseLarge(const Location &location);
    Location Written();
    Location Encode(const QVariantList &values);
    qsizetype RowSize(const Location &location) const;
    void Compact();

    int m_columns;
    std::vector<Chunk> m_chunks;
    Chunk m_spareChunk;         // a chunk no row uses any more, to be written again
    qsizetype m_chunkBytes = 0; // the chunks rows still use
    Index m_rows;
    QList<QVariant> m_large;    // the large values, by the number their rows hold
    qint64 m_largeBytes = 0;
    qint64 m_nextId = 1;
    qint64 m_garbage = 0;
    bool m_ordered = true;      // ids grow with the position
    char *m_lastData = nullptr; // the last chunk's memory, and its size
    qsizetype m_lastSize = 0;
    qsizetype m_used = 0;       // bytes written into the last chunk
    qsizetype m_rowStart = 0;   // where the row being written begins in it
};

#include "platform/dataset/rowstore.h"

#include "platform/dataset/variants.h"

#include <QDataStream>
#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype ChunkSize = 1 << 20;

enum Tag : char {
    TagNull, TagInteger, TagFloat, TagText, TagBytes, TagFalse, TagTrue,
    TagDate, TagTime, TagDateTime, TagOther
};

void PutNumber(QByteArray &out, quint64 n)
{
    while (n >= 0x80) {
        out.append(char(n | 0x80));
        n >>= 7;
    }
    out.append(char(n));
}

void PutSigned(QByteArray &out, qint64 n)
{
    PutNumber(out, (quint64(n) << 1) ^ quint64(n >> 63));
}

void PutBytes(QByteArray &out, Tag tag, const char *data, qsizetype size)
{
    out.append(tag);
    PutNumber(out, quint64(size));
    out.append(data, size);
}

void PutBytes(QByteArray &out, Tag tag, const QByteArray &bytes)
{
    PutBytes(out, tag, bytes.constData(), bytes.size());
}

void PutInteger(QByteArray &out, qint64 value)
{
    out.append(TagInteger);
    PutSigned(out, value);
}

void PutFloat(QByteArray &out, double value)
{
    out.append(TagFloat);
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    out.append(raw, sizeof value);
}

void PutValue(QByteArray &out, const QVariant &value)
{
    if (value.isNull()) {
        out.append(TagNull);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::Long: case QMetaType::UInt: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::ULong:
        PutInteger(out, value.toLongLong());
        return;
    case QMetaType::Double: case QMetaType::Float:
        PutFloat(out, value.toDouble());
        return;
    case QMetaType::QString:
        PutBytes(out, TagText, value.toString().toUtf8());
        return;
    case QMetaType::QByteArray:
        PutBytes(out, TagBytes, value.toByteArray());
        return;
    case QMetaType::Bool:
        out.append(value.toBool() ? TagTrue : TagFalse);
        return;
    case QMetaType::QDate:
        out.append(TagDate);
        PutSigned(out, value.toDate().toJulianDay());
        return;
    case QMetaType::QTime:
        out.append(TagTime);
        PutNumber(out, quint64(value.toTime().msecsSinceStartOfDay()));
        return;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        out.append(TagDateTime);
        PutSigned(out, dt.date().toJulianDay());
        PutNumber(out, quint64(dt.time().msecsSinceStartOfDay()));
        return;
    }
    default: {
        QByteArray streamed;
        QDataStream stream(&streamed, QIODevice::WriteOnly);
        stream << value;
        PutBytes(out, TagOther, streamed);
        return;
    }
    }
}

class Reader
{
public:
    Reader(const char *data) : m_p(data) {}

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
            const QString text = QString::fromUtf8(m_p, n);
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
        case TagTime: return QTime::fromMSecsSinceStartOfDay(int(Number()));
        case TagDateTime: {
            const QDate date = QDate::fromJulianDay(Signed());
            return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(Number())));
        }
        case TagOther: {
            const qsizetype n = qsizetype(Number());
            QDataStream stream(QByteArray::fromRawData(m_p, n));
            QVariant value;
            stream >> value;
            m_p += n;
            return value;
        }
        }
        return Null();
    }
    void Skip()
    {
        const Tag tag = Tag(*m_p++);
        switch (tag) {
        case TagInteger: case TagDate: Number(); break;
        case TagFloat: m_p += sizeof(double); break;
        case TagText: case TagBytes: case TagOther: m_p += qsizetype(Number()); break;
        case TagTime: Number(); break;
        case TagDateTime: Number(); Number(); break;
        default: break;
        }
    }

    const char *Position() const { return m_p; }

private:
    const char *m_p;
};

} // namespace

TRowStore::TRowStore(int columns)
    : m_columns(columns)
{
}

qint64 TRowStore::ByteSize() const
{
    qint64 size = qint64(m_rows.capacity()) * qint64(sizeof(Location));
    for (const QByteArray &chunk : m_chunks)
        size += chunk.capacity();
    return size;
}

QByteArray &TRowStore::Current()
{
    if (m_chunks.isEmpty() || m_chunks.last().size() >= ChunkSize) {
        m_chunks.append(QByteArray());
        m_chunks.last().reserve(ChunkSize + ChunkSize / 16);
    }
    return m_chunks.last();
}

void TRowStore::BeginRow()
{
    m_rowStart = Current().size();
}

void TRowStore::AddValue(const QVariant &value)
{
    PutValue(m_chunks.last(), value);
}

void TRowStore::AddNull()
{
    m_chunks.last().append(TagNull);
}

void TRowStore::AddInteger(qint64 value)
{
    PutInteger(m_chunks.last(), value);
}

void TRowStore::AddFloat(double value)
{
    PutFloat(m_chunks.last(), value);
}

void TRowStore::AddText(const char *utf8, qsizetype size)
{
    PutBytes(m_chunks.last(), TagText, utf8, size);
}

void TRowStore::AddBytes(const char *data, qsizetype size)
{
    PutBytes(m_chunks.last(), TagBytes, data, size);
}

qint64 TRowStore::EndRow()
{
    const qint64 id = m_nextId++;
    m_rows.append(Location{id, quint32(m_chunks.size() - 1), quint32(m_rowStart)});
    m_rowStart = -1;
    return id;
}

TRowStore::Location TRowStore::Encode(const QVariantList &values)
{
    QByteArray &chunk = Current();
    const Location location{0, quint32(m_chunks.size() - 1), quint32(chunk.size())};
    for (int i = 0; i < m_columns; ++i)
        PutValue(chunk, values.value(i, Null()));
    return location;
}

qint64 TRowStore::Append(const QVariantList &values)
{
    return Insert(Count(), values);
}

qint64 TRowStore::Insert(int index, const QVariantList &values)
{
    Location location = Encode(values);
    location.Id = m_nextId++;
    if (index < Count())
        m_ordered = false;
    m_rows.insert(index, location);
    return location.Id;
}

void TRowStore::Replace(int index, const QVariantList &values)
{
    m_garbage += RowSize(m_rows.at(index));
    Location location = Encode(values);
    location.Id = m_rows.at(index).Id;
    m_rows[index] = location;
    if (m_garbage > 64 * ChunkSize && m_garbage * 2 > ByteSize())
        Compact();
}

void TRowStore::Remove(int index)
{
    m_garbage += RowSize(m_rows.at(index));
    m_rows.removeAt(index);
}

qsizetype TRowStore::RowSize(const Location &location) const
{
    const char *start = m_chunks.at(location.Chunk).constData() + location.Offset;
    Reader reader(start);
    for (int i = 0; i < m_columns; ++i)
        reader.Skip();
    return reader.Position() - start;
}

void TRowStore::Clear()
{
    m_chunks.clear();
    m_rows.clear();
    m_garbage = 0;
    m_ordered = true;
}

void TRowStore::Compact()
{
    QList<QVariantList> rows;
    rows.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        rows << Row(i);
    const QList<Location> old = std::exchange(m_rows, {});
    m_chunks.clear();
    m_garbage = 0;
    for (int i = 0; i < rows.size(); ++i) {
        Location location = Encode(rows.at(i));
        location.Id = old.at(i).Id;
        m_rows.append(location);
    }
}

QVariantList TRowStore::Row(int index) const
{
    const Location &location = m_rows.at(index);
    Reader reader(m_chunks.at(location.Chunk).constData() + location.Offset);
    QVariantList values;
    values.reserve(m_columns);
    for (int i = 0; i < m_columns; ++i)
        values << reader.Value();
    return values;
}

QVariant TRowStore::Value(int index, int column) const
{
    const Location &location = m_rows.at(index);
    Reader reader(m_chunks.at(location.Chunk).constData() + location.Offset);
    for (int i = 0; i < column; ++i)
        reader.Skip();
    return reader.Value();
}

int TRowStore::IndexOfId(qint64 id) const
{
    if (m_ordered) {
        const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), id,
                                         [](const Location &l, qint64 v) { return l.Id < v; });
        return it != m_rows.cend() && it->Id == id ? int(it - m_rows.cbegin()) : -1;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).Id == id)
            return i;
    }
    return -1;
}

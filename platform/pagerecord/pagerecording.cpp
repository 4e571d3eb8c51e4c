#include "platform/pagerecord/pagerecording.h"

#include "platform/core/exceptions.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

namespace {

constexpr quint32 Magic = 0x54505243; // "TPRC"
constexpr quint16 FormatVersion = 2;
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;
// The stored form ends with this digest of what precedes it. Qt's own stream
// operators (a pen's dash pattern, a font's families, a path's elements)
// trust the counts they read, so a damaged recording is refused before any
// of them runs.
constexpr QCryptographicHash::Algorithm DigestAlgorithm = QCryptographicHash::Sha256;

QByteArray digest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, DigestAlgorithm);
}

template <typename T>
void writeField(QDataStream &out, const T &value)
{
    out << value;
}

template <typename T>
void writeField(QDataStream &out, const QList<T> &list)
{
    out << quint32(list.size());
    for (const T &item : list)
        out << item;
}

// Qt's writer takes a font's first family without asking whether it has
// one: a font without families goes out with one empty family, which draws
// the same.
void writeField(QDataStream &out, const QFont &font)
{
    if (!font.families().isEmpty()) {
        out << font;
        return;
    }
    QFont named = font;
    named.setFamilies({QString()});
    out << named;
}

void writeField(QDataStream &out, const QPolygonF &polygon)
{
    writeField(out, static_cast<const QList<QPointF> &>(polygon));
}

template <typename T>
void readField(QDataStream &in, T &value)
{
    in >> value;
}

// A count is checked against the bytes left before anything is reserved,
// so that damaged data cannot ask for a huge allocation.
bool readCount(QDataStream &in, quint32 &count)
{
    in >> count;
    if (in.status() == QDataStream::Ok && count > in.device()->bytesAvailable())
        in.setStatus(QDataStream::ReadCorruptData);
    return in.status() == QDataStream::Ok;
}

template <typename T>
void readField(QDataStream &in, QList<T> &list)
{
    quint32 count = 0;
    if (!readCount(in, count))
        return;
    list.clear();
    list.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        T item;
        in >> item;
        list.append(item);
    }
}

void readField(QDataStream &in, QPolygonF &polygon)
{
    readField(in, static_cast<QList<QPointF> &>(polygon));
}

template <std::size_t Kind = 0>
bool readRecord(QDataStream &in, std::size_t kind, PageRecord &record)
{
    if constexpr (Kind < std::variant_size_v<PageRecord>) {
        if (kind != Kind)
            return readRecord<Kind + 1>(in, kind, record);
        std::variant_alternative_t<Kind, PageRecord> alternative;
        std::apply([&in](auto &...field) { (readField(in, field), ...); }, alternative.fields());
        record = std::move(alternative);
        return true;
    } else {
        return false;
    }
}

void writeRecord(QDataStream &out, const PageRecord &record)
{
    out << quint8(record.index());
    std::visit([&out](const auto &alternative) {
        std::apply([&out](const auto &...field) { (writeField(out, field), ...); },
                   alternative.fields());
    }, record);
}

[[noreturn]] void raiseDamaged()
{
    throw EStreamError(QStringLiteral("The page recording is damaged."));
}

} // namespace

PageRecording::PageRecording(QSize size, int dpiX, int dpiY)
    : m_size(size)
    , m_dpiX(dpiX)
    , m_dpiY(dpiY)
{
}

QByteArray PageRecording::toByteArray() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << Magic << FormatVersion << m_size << qint32(m_dpiX) << qint32(m_dpiY)
        << quint32(m_records.size());
    for (const PageRecord &record : m_records)
        writeRecord(out, record);
    return bytes + digest(bytes);
}

PageRecording PageRecording::fromByteArray(const QByteArray &stored)
{
    const qsizetype digestSize = QCryptographicHash::hashLength(DigestAlgorithm);
    if (stored.size() < digestSize)
        raiseDamaged();
    const QByteArray bytes = stored.first(stored.size() - digestSize);
    if (digest(bytes) != QByteArrayView(stored).last(digestSize))
        raiseDamaged();
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    PageRecording result;
    qint32 dpiX = 0;
    qint32 dpiY = 0;
    in >> magic >> version >> result.m_size >> dpiX >> dpiY;
    if (in.status() != QDataStream::Ok || magic != Magic || version != FormatVersion)
        raiseDamaged();
    result.m_dpiX = dpiX;
    result.m_dpiY = dpiY;

    quint32 count = 0;
    if (!readCount(in, count))
        raiseDamaged();
    result.m_records.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint8 kind = 0;
        in >> kind;
        PageRecord record;
        if (in.status() != QDataStream::Ok || !readRecord(in, kind, record)
            || in.status() != QDataStream::Ok)
            raiseDamaged();
        result.m_records.append(std::move(record));
    }
    if (!in.atEnd())
        raiseDamaged();
    return result;
}

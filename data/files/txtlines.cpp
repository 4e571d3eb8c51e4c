#include "data/files/txtlines.h"

#include "platform/core/exceptions.h"
#include "platform/core/wholefile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");

// Where the first byte above 127 stands; the size when there is none.
qsizetype firstNonAscii(QByteArrayView data)
{
    const char *const bytes = data.data();
    qsizetype i = 0;
    for (; i + 8 <= data.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < data.size() && uchar(bytes[i]) < 0x80)
        ++i;
    return i;
}

// Whether data is UTF-8, when its bytes are ASCII up to start.
bool isUtf8(QByteArrayView data, qsizetype start)
{
    // decode in pieces without keeping the text
    constexpr qsizetype piece = 1 << 16;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QList<QChar> out(qMin(piece, data.size() - start) + 4);
    for (qsizetype i = start; i < data.size(); i += piece) {
        decoder.appendToBuffer(out.data(), data.sliced(i, qMin(piece, data.size() - i)));
        if (decoder.hasError())
            return false;
    }
    return true;
}

// Whether lines and header would be read as UTF-8 although they hold bytes above 127.
bool readAsUtf8(const QList<QByteArray> &lines, const QByteArray &header)
{
    bool nonAscii = false;
    const auto utf8 = [&nonAscii](const QByteArray &piece) {
        const qsizetype at = firstNonAscii(piece);
        nonAscii = nonAscii || at < piece.size();
        return at == piece.size() || isUtf8(piece, at);
    };
    return std::all_of(lines.cbegin(), lines.cend(), utf8) && utf8(header) && nonAscii;
}

// Reads the rest of a file in pieces, noting where its first byte above 127
// stands (its size when there is none) while each piece is fresh in the cache.
QByteArray readWhole(QFile &file, qsizetype &firstNonAsciiAt)
{
    constexpr qsizetype piece = 1 << 17;
    QByteArray buffer(qMax<qint64>(file.size(), 0), Qt::Uninitialized);
    qsizetype length = 0;
    firstNonAsciiAt = -1;
    for (;;) {
        if (length == buffer.size()) {
            if (file.atEnd())
                break;
            buffer.resize(length + piece); // a file that grew, or one without a size
        }
        const qint64 read = file.read(buffer.data() + length, qMin(piece, buffer.size() - length));
        if (read < 0)
            throw EStreamError(QStringLiteral("Cannot read file \"%1\". %2").arg(file.fileName(), file.errorString()));
        if (read == 0)
            break;
        if (firstNonAsciiAt < 0) {
            const qsizetype at = firstNonAscii(QByteArrayView(buffer.constData() + length, read));
            if (at < read)
                firstNonAsciiAt = length + at;
        }
        length += read;
    }
    buffer.truncate(length);
    if (firstNonAsciiAt < 0)
        firstNonAsciiAt = length;
    return buffer;
}

} // namespace

void TTxtLines::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    qsizetype firstNonAsciiAt = 0;
    QByteArray buffer = readWhole(file, firstNonAsciiAt);
    Clear();
    m_buffer = buffer;
    m_byteOrderMark = m_buffer.startsWith(byteOrderMark);
    m_utf8 = m_byteOrderMark || isUtf8(m_buffer, firstNonAsciiAt);
    m_decoder.reset();
    m_encoder.reset();
    if (!m_utf8) {
        m_decoder.emplace("windows-1252");
        m_encoder.emplace("windows-1252");
    }

    // the lines start after the byte-order mark; they end with LF or CR LF,
    // or in a file with neither, with CR
    const qsizetype begin = m_byteOrderMark ? byteOrderMark.size() : 0;
    const char *const data = m_buffer.constData() + begin;
    const qsizetype size = m_buffer.size() - begin;
    const char *const firstLf = static_cast<const char *>(std::memchr(data, '\n', size_t(size)));
    char separator = '\n';
    if (firstLf)
        m_lineBreak = firstLf > data && firstLf[-1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
    else if (std::memchr(data, '\r', size_t(size)))
        separator = '\r', m_lineBreak = "\r";
    else
        m_lineBreak = "\n";
    m_lines.reserve(size / 64 + 1);
    qsizetype start = 0;
    while (start < size) {
        const char *found = static_cast<const char *>(std::memchr(data + start, separator, size_t(size - start)));
        const qsizetype end = found ? found - data : size;
        qsizetype length = end - start;
        if (separator == '\n' && length > 0 && data[end - 1] == '\r')
            --length;
        m_lines.append(QByteArray::fromRawData(data + start, length));
        start = end + 1;
    }
    m_ids.resize(m_lines.size());
    std::iota(m_ids.begin(), m_ids.end(), qint64(0));
    m_nextId = m_lines.size();
    m_idsOrdered = true;
}

void TTxtLines::SaveToFile(const QString &fileName, const QString &header) const
{
    const QByteArray headerBytes = header.isEmpty() ? QByteArray() : encode(header).toByteArray();
    // windows-1252 lines that happen to be UTF-8 throughout would read back
    // as UTF-8, another text: they go out as UTF-8 after a byte-order mark
    const bool toUtf8 = !m_utf8 && readAsUtf8(m_lines, headerBytes);
    const auto lineBytes = [&](qsizetype i) { return toUtf8 ? Line(i).toUtf8() : m_lines.at(i); };
    WholeFile file(fileName);
    file.Open();
    if (m_byteOrderMark || toUtf8)
        file.Write(byteOrderMark);
    if (!header.isEmpty()) {
        file.Write(toUtf8 ? header.toUtf8() : headerBytes);
        file.Write(m_lineBreak);
    }
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        file.Write(lineBytes(i));
        file.Write(m_lineBreak);
    }
    file.Commit();
}

QString TTxtLines::Line(qsizetype index) const
{
    if (m_ids.at(index) == m_keptId)
        return m_keptText;
    const QByteArray &bytes = m_lines.at(index);
    return m_utf8 ? QString::fromUtf8(bytes) : m_decoder->decode(bytes);
}

QByteArrayView TTxtLines::encode(const QString &line) const
{
    if (!m_encoder)
        m_encoder.emplace(QStringEncoder::Utf8);
    m_encoder->resetState();
    // room for the longest result, kept from line to line: a line keeps
    // only the bytes it needs
    const qsizetype room = line.size() * 3 + 4;
    if (m_scratch.size() < room)
        m_scratch.resize(room);
    const char *end = m_encoder->appendToBuffer(m_scratch.data(), line);
    if (m_encoder->hasError())
        throw EDatabaseError(QStringLiteral("The text \"%1\" holds characters that the file's code page %2 cannot hold.")
                                 .arg(line, Encoding()));
    return QByteArrayView(m_scratch.constData(), end - m_scratch.constData());
}

void TTxtLines::keepText(qsizetype index, const QString &line)
{
    m_keptId = m_ids.at(index);
    m_keptText = line;
}

void TTxtLines::forgetText()
{
    m_keptId = -1;
    m_keptText = QString();
}

void TTxtLines::SetLine(qsizetype index, const QString &line)
{
    const QByteArrayView bytes = encode(line);
    QByteArray &kept = m_lines[index];
    const quintptr start = quintptr(m_buffer.constData());
    const quintptr offset = quintptr(kept.constData()) - start;
    const bool inBuffer = quintptr(kept.constData()) >= start && offset + quintptr(kept.size()) <= quintptr(m_buffer.size());
    // the file's buffer is this object's alone: writing into it moves nothing
    if (inBuffer && bytes.size() <= kept.size() && m_buffer.isDetached()) {
        char *const at = m_buffer.data() + offset;
        std::memcpy(at, bytes.data(), size_t(bytes.size()));
        kept = QByteArray::fromRawData(at, bytes.size());
    } else {
        kept = bytes.toByteArray();
    }
    keepText(index, line);
}

QByteArray TTxtLines::RawLine(qsizetype index) const
{
    // a line of the file's buffer may be written over
    const QByteArray &bytes = m_lines.at(index);
    return QByteArray(bytes.constData(), bytes.size());
}

void TTxtLines::SetRawLine(qsizetype index, const QByteArray &bytes)
{
    m_lines[index] = bytes;
    forgetText();
}

void TTxtLines::Append(const QString &line)
{
    m_lines.append(encode(line).toByteArray());
    m_ids.append(m_nextId++);
    keepText(m_ids.size() - 1, line);
}

void TTxtLines::Insert(qsizetype index, const QString &line)
{
    m_lines.insert(index, encode(line).toByteArray());
    m_ids.insert(index, m_nextId++);
    m_idsOrdered = m_idsOrdered && index == m_ids.size() - 1;
    keepText(index, line);
}

void TTxtLines::InsertRaw(qsizetype index, const QByteArray &bytes, qint64 id)
{
    forgetText();
    m_lines.insert(index, bytes);
    m_ids.insert(index, id);
    m_idsOrdered = m_idsOrdered && (index == 0 || m_ids.at(index - 1) < id)
                   && (index + 1 == m_ids.size() || id < m_ids.at(index + 1));
}

void TTxtLines::Remove(qsizetype index)
{
    m_lines.removeAt(index);
    m_ids.removeAt(index);
}

qsizetype TTxtLines::IndexOfId(qint64 id) const
{
    if (!m_idsOrdered)
        return m_ids.indexOf(id);
    const auto found = std::lower_bound(m_ids.cbegin(), m_ids.cend(), id);
    return found != m_ids.cend() && *found == id ? found - m_ids.cbegin() : -1;
}

void TTxtLines::Clear()
{
    // the ids start again from 0
    forgetText();
    m_lines.clear();
    m_ids.clear();
    m_buffer.clear();
    m_idsOrdered = true;
}

QString TTxtLines::TakeFirst()
{
    const QString first = Line(0);
    m_lines.removeFirst();
    m_ids.removeFirst();
    return first;
}

QString TTxtLines::Encoding() const
{
    return m_utf8 ? QStringLiteral("UTF-8") : QStringLiteral("windows-1252");
}

#include "platform/core/utf8text.h"

#include <QStringDecoder>

#include <cstring>
#include <type_traits>

namespace {

constexpr char16_t ByteEscape = 0xDC00;   // a byte b that is no UTF-8 is U+DC00 + b
constexpr char16_t Replacement = 0xFFFD;

bool IsByteEscape(char16_t c)
{
    return c >= ByteEscape + 0x80 && c <= ByteEscape + 0xFF;
}

// The length of the UTF-8 sequence at p (before end), 0 when it is none:
// overlong forms, surrogates and code points beyond U+10FFFF are none.
int SequenceLength(const uchar *p, const uchar *end, char32_t &codePoint)
{
    const uchar lead = *p;
    int length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (p[i] & 0x3F);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Bytes some of which are no UTF-8, decoded one sequence at a time.
QString DecodeWithEscapes(const char *data, qsizetype size)
{
    QString text;
    text.reserve(size);
    const auto *p = reinterpret_cast<const uchar *>(data);
    const uchar *const end = p + size;
    while (p < end) {
        if (*p < 0x80) {
            text += QChar(*p++);
            continue;
        }
        char32_t codePoint = 0;
        const int length = SequenceLength(p, end, codePoint);
        if (length == 0) {
            text += QChar(char16_t(ByteEscape + *p++));
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            text += QChar(QChar::highSurrogate(codePoint));
            text += QChar(QChar::lowSurrogate(codePoint));
        } else {
            text += QChar(char16_t(codePoint));
        }
        p += length;
    }
    return text;
}

// Every unit OR'd together, eight bytes at a time: the bits any unit has set.
template <typename Unit>
quint64 BitsSet(const Unit *units, qsizetype size)
{
    constexpr qsizetype step = qsizetype(sizeof(quint64) / sizeof(Unit));
    quint64 bits = 0;
    qsizetype i = 0;
    for (; i + step <= size; i += step) {
        quint64 word;
        std::memcpy(&word, units + i, sizeof word);
        bits |= word;
    }
    for (; i < size; ++i)
        bits |= std::make_unsigned_t<Unit>(units[i]);
    return bits;
}

// Whether bytes are all ASCII.
bool IsAscii(const char *data, qsizetype size)
{
    return !(BitsSet(data, size) & Q_UINT64_C(0x8080808080808080));
}

} // namespace

QString TextFromUtf8(const char *data, qsizetype size)
{
    // Qt's decoding is the quickest; it drops a leading mark, and writes
    // U+FFFD for bytes that are no UTF-8, which a text may also hold as itself
    if (IsAscii(data, size))
        return QString::fromLatin1(data, size);
    const bool mark = size >= 3 && data[0] == '\xEF' && data[1] == '\xBB' && data[2] == '\xBF';
    if (!mark) {
        QString text = QString::fromUtf8(data, size);
        if (!text.contains(QChar(Replacement)) || QUtf8StringView(data, size).isValidUtf8())
            return text;
    } else if (QUtf8StringView(data, size).isValidUtf8()) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(data, size));
    }
    return DecodeWithEscapes(data, size);
}

bool IsUtf8(const char *data, qsizetype size)
{
    return IsAscii(data, size) || QUtf8StringView(data, size).isValidUtf8();
}

bool HasUndecodedBytes(QStringView text)
{
    // most texts hold no unit from U+8000 up, which four units at a time tell
    if (!(BitsSet(text.utf16(), text.size()) & Q_UINT64_C(0x8000800080008000)))
        return false;
    return !text.isValidUtf16();
}

QByteArray Utf8Bytes(QStringView text)
{
    if (!HasUndecodedBytes(text))
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair) {
            bytes += text.sliced(i, 2).toUtf8();
            ++i;
        } else if (IsByteEscape(c)) {
            bytes += char(c - ByteEscape);
        } else if (QChar::isSurrogate(c)) {
            bytes += QString(QChar(Replacement)).toUtf8();
        } else {
            bytes += text.sliced(i, 1).toUtf8();
        }
    }
    return bytes;
}

QString ShownText(QString text)
{
    if (!HasUndecodedBytes(text))
        return text;
    QString shown = std::move(text);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        if (c.isHighSurrogate() && i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            shown[i] = QChar(Replacement);
    }
    return shown;
}

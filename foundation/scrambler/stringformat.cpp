/*
 * String formats that turn coded bytes into text and back: the plain copy, upper- and lowercase
 * hexadecimal, and Base64. A list of format objects, searched by format id, serves BytesToFormat
 * and FormatToBytes. Both check the input with IsValidText before converting, and the table
 * formats skip the ignorable characters when reading.
 */
#include "foundation/scrambler/stringformat.h"

namespace {

// Characters every table format skips when it reads text.
const QByteArray IgnorableCharacters = QByteArrayLiteral(" $()[]{},;:-_\\*\"'\t\n\r");

QList<const TStringFormat *> &Registry()
{
    // The list holds pointers only. The built-in formats are function-local statics, and formats
    // added through RegisterStringFormats must outlive their use.
    static QList<const TStringFormat *> registry{
        &TStringFormat::Instance(), &TStringFormat_HEX::Instance(),
        &TStringFormat_HEXL::Instance(), &TStringFormat_MIME64::Instance()};
    return registry;
}

const TStringFormat &RequireStringFormat(int formatId)
{
    const TStringFormat *format = FindStringFormat(formatId);
    if (!format)
        throw EStringFormat(QStringLiteral("String Format \"%1\" not exists.").arg(formatId));
    return *format;
}

} // namespace

// ---- TStringFormat: the bytes themselves

QByteArray TStringFormat::TextToBytes(const QByteArray &text) const { return text; }
QByteArray TStringFormat::BytesToText(const QByteArray &data) const { return data; }
QString TStringFormat::DisplayName() const { return QStringLiteral("copy Input to Output"); }
int TStringFormat::FormatId() const { return 0x0001; }
bool TStringFormat::IsValidText(const QByteArray &, bool) const { return true; }

const TStringFormat &TStringFormat::Instance()
{
    static const TStringFormat instance;
    return instance;
}

// ---- TStringFormat_HEX: two hexadecimal digits per byte

QByteArray TStringFormat_HEX::TextToBytes(const QByteArray &text) const
{
    const QByteArray digits = Digits();
    QByteArray bytes;
    int high = -1;
    // Ignorable characters may stand even between the two digits of a byte: "4-A 0F" gives 0x4A
    // 0x0F. The first digit of a pair is the high nibble.
    for (const char c : text) {
        if (IsIgnorable(c))
            continue;
        const int value = int(digits.indexOf(c));
        if (high < 0) {
            high = value;
        } else {
            bytes.append(char(high << 4 | value));
            high = -1;
        }
    }
    // An odd number of digits leaves one over and raises EStringFormat.
    if (high >= 0)
        throw EStringFormat(QStringLiteral("Input is not an valid %1 Format.").arg(DisplayName()));
    return bytes;
}

QByteArray TStringFormat_HEX::BytesToText(const QByteArray &data) const
{
    const QByteArray digits = Digits();
    QByteArray text;
    text.reserve(data.size() * 2);
    for (const char c : data) {
        // High nibble first, so byte 0xA7 gives "A7".
        text.append(digits.at((uchar(c) >> 4) & 0x0F));
        text.append(digits.at(uchar(c) & 0x0F));
    }
    return text;
}

QString TStringFormat_HEX::DisplayName() const { return QStringLiteral("Hexadecimal"); }
int TStringFormat_HEX::FormatId() const { return 0x0010; }

bool TStringFormat_HEX::IsValidText(const QByteArray &data, bool toBytes) const
{
    // Any bytes can be written as hex. Only text being read is checked, and each character must be
    // a digit or an ignorable character.
    if (!toBytes)
        return true;
    // The digits come from Alphabet, so HEX text with lowercase digits fails here.
    const QByteArray alphabet = Alphabet();
    for (const char c : data) {
        if (!alphabet.contains(c))
            return false;
    }
    return true;
}

QByteArray TStringFormat_HEX::Alphabet() const
{
    return QByteArrayLiteral("0123456789ABCDEF") + IgnorableCharacters;
}

QByteArray TStringFormat_HEX::Digits() const
{
    const QByteArray alphabet = Alphabet();
    // The digits are the alphabet with the ignorable tail cut off; for HEX these are the sixteen
    // characters 0 to F.
    return alphabet.left(alphabet.size() - IgnorableCharacters.size());
}

bool TStringFormat_HEX::IsIgnorable(char c) const
{
    return IgnorableCharacters.contains(c);
}

const TStringFormat_HEX &TStringFormat_HEX::Instance()
{
    static const TStringFormat_HEX instance;
    return instance;
}

// ---- TStringFormat_HEXL

QString TStringFormat_HEXL::DisplayName() const { return QStringLiteral("Hexadecimal lowercase"); }
int TStringFormat_HEXL::FormatId() const { return 0x03F8; }

QByteArray TStringFormat_HEXL::Alphabet() const
{
    // Same layout as the HEX alphabet: the digits first, then the ignorable tail that Digits cuts
    // off.
    return QByteArrayLiteral("0123456789abcdef") + IgnorableCharacters;
}

const TStringFormat_HEXL &TStringFormat_HEXL::Instance()
{
    static const TStringFormat_HEXL instance;
    return instance;
}

// ---- TStringFormat_MIME64

QByteArray TStringFormat_MIME64::TextToBytes(const QByteArray &text) const
{
    const QByteArray digits = Digits();   // the 64 letters, then "=" at 64
    constexpr int padding = 64;
    QList<int> values;
    values.reserve(text.size());
    for (const char c : text) {
        if (!IsIgnorable(c))
            values.append(int(digits.indexOf(c)));
    }
    // Missing padding is added, so "TWE" reads as "TWE=".
    while (values.size() % 4 != 0)
        values.append(padding);

    QByteArray bytes;
    bytes.reserve(values.size() / 4 * 3);
    for (qsizetype i = 0; i < values.size(); i += 4) {
        quint32 group = 0;
        int count = 3;
        // Four 6-bit values make a 24-bit group, and each padding value shortens the output by one
        // byte. "TWE=" gives 19, 22, 4 and 64, the group 0x4D6100, and the two bytes 0x4D 0x61.
        for (int k = 0; k < 4; ++k) {
            const int value = values.at(i + k);
            if (value == padding)
                --count;
            group = group << 6 | quint32(value == padding ? 0 : value);
        }
        for (int k = 0; k < count; ++k)
            bytes.append(char(group >> (16 - 8 * k)));
    }
    return bytes;
}

QByteArray TStringFormat_MIME64::BytesToText(const QByteArray &data) const
{
    // Qt's standard Base64 with "=" padding uses the same alphabet that TextToBytes reads.
    return data.toBase64();
}

QString TStringFormat_MIME64::DisplayName() const { return QStringLiteral("MIME Base 64"); }
int TStringFormat_MIME64::FormatId() const { return 0x1064; }

QByteArray TStringFormat_MIME64::Alphabet() const
{
    return QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")
        + IgnorableCharacters;
}

const TStringFormat_MIME64 &TStringFormat_MIME64::Instance()
{
    static const TStringFormat_MIME64 instance;
    return instance;
}

// ---- registry and conversions

const TStringFormat *FindStringFormat(int formatId)
{
    // -1 stands for DefaultStringFormat, and the first format with the id wins.
    if (formatId == -1)
        formatId = DefaultStringFormat;
    for (const TStringFormat *format : Registry()) {
        if (format->FormatId() == formatId)
            return format;
    }
    return nullptr;
}

void RegisterStringFormats(const QList<const TStringFormat *> &formats)
{
    QList<const TStringFormat *> &registry = Registry();
    // A format whose id is already listed replaces that entry in place, keeping the order; a new
    // id is appended. This way a built-in format can be swapped out.
    for (const TStringFormat *format : formats) {
        const auto same = std::find_if(registry.begin(), registry.end(),
            [format](const TStringFormat *entry) { return entry->FormatId() == format->FormatId(); });
        if (same != registry.end())
            *same = format;
        else
            registry.append(format);
    }
}

QByteArray BytesToFormat(const QByteArray &data, int formatId)
{
    // Empty data and id 0 give empty text before any lookup; -1 and all other ids go through
    // RequireStringFormat.
    if (data.isEmpty() || formatId == 0)
        return {};
    const TStringFormat &format = RequireStringFormat(formatId);
    if (!format.IsValidText(data, false))
        throw EStringFormat(QStringLiteral("Input can not be convert to %1 Format.").arg(format.DisplayName()));
    return format.BytesToText(data);
}

QByteArray FormatToBytes(const QByteArray &text, int formatId)
{
    // Same early exits as BytesToFormat.
    if (text.isEmpty() || formatId == 0)
        return {};
    const TStringFormat &format = RequireStringFormat(formatId);
    if (!format.IsValidText(text, true))
        throw EStringFormat(QStringLiteral("Input is not an valid %1 Format.").arg(format.DisplayName()));
    return format.TextToBytes(text);
}

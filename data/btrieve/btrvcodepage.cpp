/*
 * Turns bytes of an 8-bit code page into characters and back through one table per code page,
 * built once from iconv and cached by name behind a mutex for the rest of the program. ConvertSVN
 * swaps the ten national letters between two code pages by their column in NationalLetters.
 * TBTRVTextConversion picks the code page a table's text is shown in from its settings, swaps
 * national letters first when asked to, and lets OnConvertCP replace the whole conversion, with
 * ANSI bytes on the user's side.
 */
#include "data/btrieve/btrvcodepage.h"

#include "platform/core/exceptions.h"

#include <QHash>
#include <QMutex>

#include <iconv.h>

#include <map>
#include <memory>

namespace {

// The national letters, column by column in the order of TCodePage.
constexpr uchar NationalLetters[3][10] = {
    {94, 64, 93, 123, 126, 96, 92, 124, 125, 91},
    {172, 166, 143, 231, 159, 167, 209, 208, 134, 230},
    {200, 142, 198, 154, 232, 158, 208, 240, 230, 138},
};

// Any code page other than cp852 and cp1250 maps to IBM437.
const char *iconvName(TCodePage codePage)
{
    switch (codePage) {
    case cp852: return "IBM852";
    case cp1250: return "CP1250";
    default: return "IBM437";
    }
}

} // namespace

TBTRVCodePage::TBTRVCodePage(const char *name) : m_name(name)
{
    iconv_t converter = iconv_open("UTF-16LE", name);
    if (converter == iconv_t(-1))
        throw Exception(QStringLiteral("The code page %1 is not available.").arg(QLatin1String(name)));
    for (int byte = 0; byte < 256; ++byte) {
        char in = char(byte);
        char16_t out[4] = {};
        char *inPointer = &in;
        char *outPointer = reinterpret_cast<char *>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        // The converter's state is reset before each byte, so every byte is converted on its own.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // A byte counts only when it yields exactly one UTF-16 unit, that is when outLeft shrank
        // by two; otherwise it reads as the character of the same number.
        const bool converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != size_t(-1)
            && outLeft == sizeof out - 2;
        m_chars[byte] = converted ? QChar(out[0]) : QChar(byte);
    }
    iconv_close(converter);
    // Going from 255 down means a lower byte overwrites a higher one, so when two bytes decode to
    // the same character, encoding gives the lower byte.
    for (int byte = 255; byte >= 0; --byte)
        m_bytes.insert(m_chars[byte].unicode(), uchar(byte));
}

const TBTRVCodePage &TBTRVCodePage::Named(const char *name)
{
    static QMutex mutex;
    static std::map<QByteArray, std::unique_ptr<TBTRVCodePage>> pages;
    const QMutexLocker lock(&mutex);
    // When the constructor throws, the entry stays null and the next call for that name tries
    // again; built pages are never freed, so returned references stay valid.
    std::unique_ptr<TBTRVCodePage> &page = pages[QByteArray(name)];
    if (!page)
        page.reset(new TBTRVCodePage(name));
    return *page;
}

const TBTRVCodePage &TBTRVCodePage::Of(TCodePage codePage)
{
    static const std::array<const TBTRVCodePage *, 3> pages = {
        &Named(iconvName(cp437)), &Named(iconvName(cp852)), &Named(iconvName(cp1250))};
    // Indexed by the enum's value; the three pages are built at the first call.
    return *pages[codePage];
}

const TBTRVCodePage &TBTRVCodePage::Ansi()
{
    static const TBTRVCodePage &page = Named("CP1252");
    return page;
}

QString TBTRVCodePage::Decode(const QByteArray &bytes) const
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = m_chars[uchar(byte)];
    return text;
}

int TBTRVCodePage::Encode(QChar character) const
{
    const auto found = m_bytes.constFind(character.unicode());
    return found == m_bytes.constEnd() ? -1 : int(*found);
}

bool TBTRVCodePage::Encode(const QString &text, QByteArray &bytes) const
{
    bytes.resize(text.size());
    bool exact = true;
    // Every character gives one byte, so the result is as long as the text in UTF-16 units; an
    // unmapped one becomes '?' and the rest is still encoded.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = Encode(text.at(i));
        exact = exact && byte >= 0;
        bytes[i] = byte >= 0 ? char(byte) : '?';
    }
    return exact;
}

QByteArray ConvertSVN(TCodePage From, TCodePage To, const QByteArray &Text)
{
    if (From == To)
        return Text;
    QByteArray out = Text;
    for (char &byte : out) {
        for (int letter = 0; letter < 10; ++letter) {
            // Only the first matching letter in the From column is replaced, by the letter at the
            // same index in the To column.
            if (uchar(byte) == NationalLetters[From][letter]) {
                byte = char(NationalLetters[To][letter]);
                break;
            }
        }
    }
    return out;
}

const TBTRVCodePage &TBTRVTextConversion::PresentationPage() const
{
    switch (ConvertStrings) {
    // With csConvertOEM the file's bytes are decoded directly in the data code page, with no
    // letter swap.
    case csConvertOEM: return TBTRVCodePage::Of(CPData);
    case csConvertSVN: return TBTRVCodePage::Of(CPPresentation);
    default: return TBTRVCodePage::Ansi();
    }
}

QString TBTRVTextConversion::ConvertText(const QByteArray &Data) const
{
    if (Data.isEmpty())
        return QString();
    if (OnConvertCP)
        return TBTRVCodePage::Ansi().Decode(OnConvertCP(Sender, false, Data));
    if (ConvertStrings == csConvertSVN)
        return PresentationPage().Decode(ConvertSVN(CPData, CPPresentation, Data));
    return PresentationPage().Decode(Data);
}

QByteArray TBTRVTextConversion::ConvertText(const QString &Text, bool *Exact) const
{
    QByteArray bytes;
    // Empty text is exact and leaves the bytes empty, which returns at once without calling
    // OnConvertCP.
    const bool exact = Text.isEmpty() || (OnConvertCP ? TBTRVCodePage::Ansi() : PresentationPage()).Encode(Text, bytes);
    if (Exact)
        *Exact = exact;
    if (bytes.isEmpty())
        return bytes;
    if (OnConvertCP)
        return OnConvertCP(Sender, true, bytes);
    if (ConvertStrings == csConvertSVN)
        return ConvertSVN(CPPresentation, CPData, bytes);
    return bytes;
}

bool TBTRVTextConversion::ByteTable(std::array<QChar, 256> &table) const
{
    if (OnConvertCP)
        return false;
    // Each byte goes through the same path as record text, so the table matches what ConvertText
    // gives.
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = ConvertText(QByteArray(1, char(byte))).at(0);
    return true;
}

QString TBTRVTextConversion::DataCodePageName() const
{
    if (OnConvertCP)
        return TBTRVCodePage::Ansi().Name();
    return QString::fromLatin1(ConvertStrings == csNoConvert ? TBTRVCodePage::Ansi().Name() : iconvName(CPData));
}

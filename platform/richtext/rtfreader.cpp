/*
 * Reads RTF into a QTextDocument, or loads other data as plain text. Read scans the source
 * character by character, splitting it into group braces, control words with an optional number,
 * control symbols and plain characters. Each group saves the current GroupState on a stack and
 * gets it back when it closes. The destination in that state routes input: font and colour tables
 * fill lookups, picture groups collect data that becomes an image when the group closes, skipped
 * groups drop everything, and document text is buffered. Bytes are buffered apart and decoded by
 * the current font's code page, and buffered text is written whenever a format change, group
 * boundary or paragraph end needs it.
 */
#include "platform/richtext/rtfreader.h"

#include "platform/core/exceptions.h"

#include <QColor>
#include <QImage>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <map>
#include <vector>

namespace {

// Nested groups inherit it through GroupState, so everything inside a skipped group is skipped
// too.
enum class Destination {
    Text,       // the document's text
    FontTable,
    ColorTable,
    Picture,
    Skip        // a group that holds no text of the document
};

struct Font
{
    QString name;
    int codePage = 0; // 0: the document's
};

// What a group inherits from its parent and leaves behind when it ends.
struct GroupState
{
    Destination destination = Destination::Text;
    int font = -1; // -1: the document's default font
    // Font size in half points, the unit of the fs word: 24 is 12 points.
    int halfPoints = 24;
    // Index into the colour table.
    int colour = 0; // 0: automatic
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    // How many fallback characters follow each u word. Set by uc, it is restored with the group.
    int unicodeSkip = 1;
};

// Picture groups: the format and the size asked for, and the data.
struct Picture
{
    // Format name given to QImage. Null means a kind of picture this reader does not load, and the
    // picture is dropped.
    const char *format = nullptr;
    int widthTwips = 0;
    int heightTwips = 0;
    // hex holds the group's hexadecimal text. binary holds bin data and is used instead when
    // non-empty.
    QByteArray hex;
    QByteArray binary;
};

// Groups that hold no text of the document.
const QSet<QString> &skippedDestinations()
{
    // Built once. A group opened by one of these words is skipped whole, with or without the
    // asterisk marker.
    static const QSet<QString> names{
        QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("revtbl"), QStringLiteral("rsidtbl"),
        QStringLiteral("filetbl"), QStringLiteral("fldinst"), QStringLiteral("nonshppict"),
        QStringLiteral("objdata"), QStringLiteral("themedata"), QStringLiteral("colorschememapping"),
        QStringLiteral("latentstyles"), QStringLiteral("datastore"), QStringLiteral("xmlnstbl"),
        QStringLiteral("generator"), QStringLiteral("pgdsctbl"), QStringLiteral("userprops")};
    return names;
}

// Control words that stand for one character.
QChar specialCharacter(const QString &word)
{
    static const QHash<QString, char16_t> characters{
        {QStringLiteral("emdash"), 0x2014}, {QStringLiteral("endash"), 0x2013},
        {QStringLiteral("bullet"), 0x2022}, {QStringLiteral("lquote"), 0x2018},
        {QStringLiteral("rquote"), 0x2019}, {QStringLiteral("ldblquote"), 0x201C},
        {QStringLiteral("rdblquote"), 0x201D}, {QStringLiteral("emspace"), 0x2003},
        {QStringLiteral("enspace"), 0x2002}, {QStringLiteral("qmspace"), 0x2005},
        {QStringLiteral("tab"), u'\t'}, {QStringLiteral("cell"), u'\t'},
        {QStringLiteral("line"), QChar::LineSeparator}, {QStringLiteral("zwj"), 0x200D},
        {QStringLiteral("zwnj"), 0x200C}, {QStringLiteral("ltrmark"), 0x200E},
        {QStringLiteral("rtlmark"), 0x200F}};
    // A word not in the table gives a null QChar, which characterWord takes as not special.
    return QChar(characters.value(word, 0));
}

// The Windows code page of a font character set; 0 for the document's.
int charsetCodePage(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    // Any charset not listed gives 0, so the font uses the ansicpg code page.
    default: return 0;
    }
}

// The decoder of a Windows code page (CP1252 for one there is none for).
QStringDecoder decoderOf(int codePage)
{
    // Maps a code page to a codec name Qt knows, and any page not listed becomes windows-1252.
    const QByteArray name = codePage == 874 ? QByteArrayLiteral("windows-874")
                            : codePage >= 1250 && codePage <= 1258 ? "windows-" + QByteArray::number(codePage)
                            : codePage == 932 ? QByteArrayLiteral("Shift_JIS")
                            : codePage == 936 ? QByteArrayLiteral("GBK")
                            : codePage == 949 ? QByteArrayLiteral("EUC-KR")
                            : codePage == 950 ? QByteArrayLiteral("Big5")
                            : codePage == 437 || codePage == 850 || codePage == 852 ? "IBM" + QByteArray::number(codePage)
                                                                                     : QByteArrayLiteral("windows-1252");
    QStringDecoder decoder(name.constData());
    // Falls back to windows-1252 when this Qt build lacks the codec, so an invalid decoder is
    // never used.
    return decoder.isValid() ? std::move(decoder) : QStringDecoder("windows-1252");
}

bool isAsciiLetter(QChar c)
{
    // Only ASCII letters form control words, so any other character after a backslash is a control
    // symbol.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

class RtfReader
{
public:
    // The reader keeps text by reference. rawBytes says each character from 0x80 to 0xFF is a
    // source byte in a code page rather than a Unicode character.
    RtfReader(const QString &text, bool rawBytes, QTextDocument &document)
        : m_text(text)
        , m_rawBytes(rawBytes)
        , m_document(document)
        , m_cursor(&document)
    {
    }

    void Read();

private:
    void openGroup();
    void closeGroup();
    void controlWord(const QString &word, bool hasParameter, int parameter);
    void controlSymbol(QChar symbol);
    void textCharacter(QChar c);
    void byteCharacter(char byte);
    bool skipFallback();

    void destinationWord(const QString &word);
    void fontTableWord(const QString &word, int parameter);
    void colourTableWord(const QString &word, int parameter);
    void pictureWord(const QString &word, int parameter);
    void characterWord(const QString &word, bool hasParameter, int parameter);
    void binary(int length);

    QString decodeBytes(const QByteArray &bytes, int codePage);
    void flushBytes();
    void flushText();
    void beginParagraph();
    void endParagraph();
    void setAlignment();
    void insertPicture(const Picture &picture);
    QTextCharFormat charFormat() const;
    int codePage() const;

    const QString &m_text;
    // Index of the next character to read. Hex escapes and bin data advance it too.
    qsizetype m_pos = 0;
    bool m_rawBytes;
    QTextDocument &m_document;
    QTextCursor m_cursor;

    // State of the innermost open group, with the states of the groups around it on m_stack.
    GroupState m_state;
    std::vector<GroupState> m_stack;
    bool m_ignorableNext = false; // "\*" opened the group
    bool m_groupStart = false;    // no control word yet in this group
    int m_skip = 0;               // fallback characters after \uN still to pass over
    // A \par ended the last paragraph; the next one begins with the next text,
    // so the \par that ends the document adds no empty paragraph.
    bool m_paragraphEnded = false;

    // Decoded text not yet written, all of it in one character format, for flushText.
    QString m_pendingText;
    // Bytes from hex escapes or raw high characters, held so that a multibyte code page decodes
    // whole sequences at once.
    QByteArray m_pendingBytes;
    // Set by ansicpg and used when a font gives no code page.
    int m_ansiCodePage = 1252;
    int m_defaultFont = -1;
    QHash<int, Font> m_fonts;
    std::map<int, QStringDecoder> m_decoders; // made once a code page: making one is slow
    // Font number and name being read in the font table. The name ends at the next semicolon.
    int m_tableFont = -1;
    QString m_tableName;
    // Colour table entries in order. An entry with no components is an invalid QColor, meaning
    // automatic.
    QList<QColor> m_colours;
    // Components of the entry being read, where -1 means not given.
    int m_red = -1, m_green = -1, m_blue = -1;
    std::vector<Picture> m_pictures; // one per open picture group
    // Numbers the picture resources so each name is unique in the document.
    int m_pictureCount = 0;
};

void RtfReader::Read()
{
    m_document.clear();
    // A fresh cursor on the cleared document.
    m_cursor = QTextCursor(&m_document);
    // one change of the document, laid out once; loading is not an edit to undo
    const bool undo = m_document.isUndoRedoEnabled();
    m_document.setUndoRedoEnabled(false);
    m_cursor.beginEditBlock();
    // The guard ends the edit block and restores undo even when a deep nesting throws.
    const auto restore = qScopeGuard([this, undo] {
        m_cursor.endEditBlock();
        m_document.setUndoRedoEnabled(undo);
    });
    const qsizetype length = m_text.size();
    while (m_pos < length) {
        const QChar c = m_text.at(m_pos++);
        if (c == QLatin1Char('{')) {
            openGroup();
        } else if (c == QLatin1Char('}')) {
            closeGroup();
        } else if (c == QLatin1Char('\\')) {
            // A lone backslash at the very end is dropped.
            if (m_pos >= length)
                break;
            const QChar next = m_text.at(m_pos);
            if (isAsciiLetter(next)) {
                const qsizetype start = m_pos;
                while (m_pos < length && isAsciiLetter(m_text.at(m_pos)))
                    ++m_pos;
                const QString word = m_text.mid(start, m_pos - start);
                const qsizetype numberStart = m_pos;
                if (m_pos < length && m_text.at(m_pos) == QLatin1Char('-'))
                    ++m_pos;
                // The number is an optional minus and digits, at most 11 characters in all, and
                // the remaining digits are read as text.
                while (m_pos < length && isAsciiDigit(m_text.at(m_pos)) && m_pos - numberStart < 11)
                    ++m_pos;
                bool hasParameter = false;
                // toInt fails on an empty run, a lone minus or an overflow, leaving hasParameter
                // false with parameter 0. For b0 it gives 0 with hasParameter true, which turns
                // bold off.
                const int parameter = m_text.mid(numberStart, m_pos - numberStart).toInt(&hasParameter);
                // One space after a control word is its delimiter, not text.
                if (m_pos < length && m_text.at(m_pos) == QLatin1Char(' '))
                    ++m_pos;
                controlWord(word, hasParameter, parameter);
            } else {
                ++m_pos;
                controlSymbol(next);
            }
        } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            if (m_rawBytes && c.unicode() >= 0x80 && c.unicode() <= 0xFF)
                byteCharacter(char(c.unicode()));
            else
                textCharacter(c);
        }
    }
    // When the text does not end with a paragraph break, the last paragraph still gets its
    // alignment.
    flushText();
    if (!m_paragraphEnded)
        setAlignment();
}

void RtfReader::openGroup()
{
    // Text read so far is in the enclosing group's format, so it is written before the state can
    // change.
    flushText();
    if (int(m_stack.size()) >= MaxRtfGroupDepth)
        throw Exception(QStringLiteral("The rich text is nested deeper than %1 groups.").arg(MaxRtfGroupDepth));
    // The new group starts as a copy of its parent's state.
    m_stack.push_back(m_state);
    m_groupStart = true;
    m_ignorableNext = false;
    // A fallback count never carries into a new group.
    m_skip = 0;
}

void RtfReader::closeGroup()
{
    flushText();
    m_skip = 0;
    m_groupStart = false;
    // An unmatched closing brace changes nothing.
    if (m_stack.empty())
        return;
    // The picture is complete only when the group that opened it closes. Groups nested inside it
    // inherit Picture and close without inserting.
    if (m_state.destination == Destination::Picture && m_stack.back().destination != Destination::Picture) {
        insertPicture(m_pictures.back());
        m_pictures.pop_back();
    }
    m_state = m_stack.back();
    m_stack.pop_back();
}

bool RtfReader::skipFallback()
{
    // Each call passes over one of the fallback characters after a u word, and a control word or
    // byte counts as one character.
    if (m_skip <= 0)
        return false;
    --m_skip;
    return true;
}

void RtfReader::controlSymbol(QChar symbol)
{
    if (symbol == QLatin1Char('*')) {
        // The asterisk marks the next control word's group as one readers may skip, and the group
        // start stays set.
        m_ignorableNext = true;
        return;
    }
    m_groupStart = false;
    switch (symbol.unicode()) {
    case u'\'': {
        // Two hex digits give one byte. A malformed escape is dropped, and the characters after it
        // are read as usual.
        const bool isHex = m_pos + 2 <= m_text.size();
        bool ok = false;
        const int byte = isHex ? m_text.mid(m_pos, 2).toInt(&ok, 16) : 0;
        if (ok) {
            m_pos += 2;
            byteCharacter(char(byte));
        }
        return;
    }
    // A backslash before a line break is a paragraph break.
    case u'\r':
    case u'\n':
        controlWord(QStringLiteral("par"), false, 0);
        return;
    case u'~':
        // A non-breaking space, an optional hyphen and a non-breaking hyphen follow.
        textCharacter(QChar(0x00A0));
        return;
    case u'-':
        textCharacter(QChar(0x00AD));
        return;
    case u'_':
        textCharacter(QChar(0x2011));
        return;
    default:
        // \\, \{, \} and any other symbol stand for themselves
        textCharacter(symbol);
    }
}

void RtfReader::controlWord(const QString &word, bool hasParameter, int parameter)
{
    // Captured before clearing, because only a group's first word can name a destination.
    const bool first = m_groupStart;
    const bool ignorable = m_ignorableNext;
    m_groupStart = false;
    m_ignorableNext = false;
    // bin is handled in every destination, because its data must be passed over even in a skipped
    // group.
    if (word == QLatin1String("bin")) {
        binary(hasParameter ? parameter : 0);
        return;
    }
    switch (m_state.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
        // An ignorable group inside the font table is skipped, so its text does not join the font
        // name.
        if (first && ignorable)
            m_state.destination = Destination::Skip;
        else
            fontTableWord(word, parameter);
        return;
    case Destination::ColorTable:
        colourTableWord(word, parameter);
        return;
    case Destination::Picture:
        pictureWord(word, parameter);
        return;
    case Destination::Text:
        break;
    }
    // A control word can itself be the fallback after a u word.
    if (skipFallback())
        return;
    if (first) {
        destinationWord(word);
        if (m_state.destination != Destination::Text)
            return;
        // shppict is the one ignorable group whose content is read, so its picture is shown.
        if (ignorable && word != QLatin1String("shppict")) {
            // a group its writer marked as one that readers may pass over
            m_state.destination = Destination::Skip;
            return;
        }
    }
    characterWord(word, hasParameter, parameter);
}

void RtfReader::destinationWord(const QString &word)
{
    if (word == QLatin1String("fonttbl")) {
        m_state.destination = Destination::FontTable;
        // Font table reading starts with no current font.
        m_tableFont = -1;
        m_tableName.clear();
    } else if (word == QLatin1String("colortbl")) {
        m_state.destination = Destination::ColorTable;
        m_red = m_green = m_blue = -1;
    } else if (word == QLatin1String("pict")) {
        m_state.destination = Destination::Picture;
        // Each pict group gets its own Picture, popped when that group closes.
        m_pictures.emplace_back();
    } else if (skippedDestinations().contains(word)) {
        m_state.destination = Destination::Skip;
    }
}

void RtfReader::fontTableWord(const QString &word, int parameter)
{
    // f starts a font entry, replacing any earlier one with the same number.
    if (word == QLatin1String("f")) {
        m_tableFont = parameter;
        m_tableName.clear();
        m_fonts[parameter] = Font();
    } else if (word == QLatin1String("fcharset") && m_tableFont >= 0) {
        m_fonts[m_tableFont].codePage = charsetCodePage(parameter);
    } else if (word == QLatin1String("cpg") && m_tableFont >= 0) {
        m_fonts[m_tableFont].codePage = parameter;
    }
}

void RtfReader::colourTableWord(const QString &word, int parameter)
{
    // Components are clamped to 0 to 255.
    const int value = qBound(0, parameter, 255);
    if (word == QLatin1String("red"))
        m_red = value;
    else if (word == QLatin1String("green"))
        m_green = value;
    else if (word == QLatin1String("blue"))
        m_blue = value;
}

void RtfReader::pictureWord(const QString &word, int parameter)
{
    Picture &picture = m_pictures.back();
    // Only PNG and JPEG are recognised. Other kinds leave format null, and the picture is dropped.
    if (word == QLatin1String("pngblip"))
        picture.format = "PNG";
    else if (word == QLatin1String("jpegblip"))
        picture.format = "JPEG";
    else if (word == QLatin1String("picwgoal"))
        picture.widthTwips = parameter;
    else if (word == QLatin1String("pichgoal"))
        picture.heightTwips = parameter;
}

void RtfReader::characterWord(const QString &word, bool hasParameter, int parameter)
{
    // A toggle word with no number or a non-zero one turns on, and b0 turns off.
    const bool on = !hasParameter || parameter != 0;
    GroupState &s = m_state;
    // Text buffered so far is written in the old format before a change. An unchanged value writes
    // nothing, so text runs stay long.
    const auto setFormat = [this](auto &member, auto value) {
        if (member != value) {
            flushText();
            member = value;
        }
    };
    // Section, page and row breaks all end a paragraph the same way.
    if (word == QLatin1String("par") || word == QLatin1String("sect") || word == QLatin1String("page")
        || word == QLatin1String("row")) {
        endParagraph();
    } else if (const QChar special = specialCharacter(word); !special.isNull()) {
        textCharacter(special);
    } else if (word == QLatin1String("u")) {
        // The number is cut to 16 bits, so a negative one maps to its code unit: -4000 gives
        // 0xF060.
        textCharacter(QChar(char16_t(parameter & 0xFFFF)));
        // The next unicodeSkip characters are the fallback and are dropped.
        m_skip = s.unicodeSkip;
    } else if (word == QLatin1String("uc")) {
        // Applies to this group and the groups inside it.
        s.unicodeSkip = qMax(0, parameter);
    } else if (word == QLatin1String("ansicpg")) {
        m_ansiCodePage = parameter;
    } else if (word == QLatin1String("deff")) {
        m_defaultFont = parameter;
    } else if (word == QLatin1String("pard")) {
        // pard resets alignment, the only paragraph property this reader keeps.
        s.alignment = Qt::AlignLeft;
    } else if (word == QLatin1String("ql")) {
        s.alignment = Qt::AlignLeft;
    } else if (word == QLatin1String("qc")) {
        s.alignment = Qt::AlignHCenter;
    } else if (word == QLatin1String("qr")) {
        s.alignment = Qt::AlignRight;
    } else if (word == QLatin1String("qj")) {
        s.alignment = Qt::AlignJustify;
    } else if (word == QLatin1String("plain")) {
        flushText();
        // Restores the default character properties and keeps alignment, destination and the skip
        // count.
        const GroupState plain;
        s.font = plain.font;
        s.halfPoints = plain.halfPoints;
        s.colour = plain.colour;
        s.bold = s.italic = s.underline = s.strikeOut = false;
    } else if (word == QLatin1String("b")) {
        setFormat(s.bold, on);
    } else if (word == QLatin1String("i")) {
        setFormat(s.italic, on);
    } else if (word == QLatin1String("ulnone")) {
        setFormat(s.underline, false);
    } else if (word.startsWith(QLatin1String("ul")) && word != QLatin1String("ulc")) {
        // \ul and its kinds: double, dotted, wave, words only...
        setFormat(s.underline, on);
    } else if (word == QLatin1String("strike") || word == QLatin1String("striked")) {
        setFormat(s.strikeOut, on);
    } else if (word == QLatin1String("f")) {
        setFormat(s.font, parameter);
    } else if (word == QLatin1String("fs")) {
        // Without a positive number, fs restores the default 24 half points.
        setFormat(s.halfPoints, hasParameter && parameter > 0 ? parameter : 24);
    } else if (word == QLatin1String("cf")) {
        setFormat(s.colour, parameter);
    }
    // other words change nothing this reader keeps
}

void RtfReader::textCharacter(QChar c)
{
    m_groupStart = false;
    switch (m_state.destination) {
    case Destination::Skip:
        return;
    case Destination::Picture:
        // In a picture only hex digits are kept, and whitespace and anything else are passed over.
        if (isAsciiDigit(c) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            m_pictures.back().hex += char(c.unicode());
        return;
    case Destination::FontTable:
        // A semicolon ends a font entry's name.
        if (c == QLatin1Char(';')) {
            if (m_tableFont >= 0)
                m_fonts[m_tableFont].name = m_tableName.trimmed();
            m_tableName.clear();
        } else {
            m_tableName += c;
        }
        return;
    case Destination::ColorTable:
        if (c == QLatin1Char(';')) {
            // A semicolon ends an entry. With no component given it is the automatic colour, and a
            // missing component counts as 0.
            m_colours << (m_red < 0 && m_green < 0 && m_blue < 0 ? QColor()
                                                                 : QColor(qMax(m_red, 0), qMax(m_green, 0), qMax(m_blue, 0)));
            m_red = m_green = m_blue = -1;
        }
        return;
    case Destination::Text:
        break;
    }
    // Fallback characters after a u word are dropped.
    if (skipFallback())
        return;
    // Pending bytes came before this character, so they are decoded first to keep the order.
    flushBytes();
    m_pendingText += c;
}

void RtfReader::byteCharacter(char byte)
{
    // In the font table each byte is decoded at once by that font's code page, or by the
    // document's when the font has none.
    if (m_state.destination == Destination::FontTable) {
        flushBytes();
        m_pendingBytes += byte;
        const int page = m_tableFont >= 0 && m_fonts[m_tableFont].codePage ? m_fonts[m_tableFont].codePage : m_ansiCodePage;
        m_tableName += decodeBytes(m_pendingBytes, page);
        m_pendingBytes.clear();
        return;
    }
    // Only document text keeps bytes, and a byte may also be a fallback after a u word.
    if (m_state.destination != Destination::Text || skipFallback())
        return;
    m_pendingBytes += byte;
}

void RtfReader::binary(int length)
{
    // Clamped to the characters that remain, so a negative or too large length never moves past
    // the end.
    const qsizetype count = qBound(qsizetype(0), qsizetype(length), m_text.size() - m_pos);
    if (m_state.destination == Destination::Picture) {
        for (qsizetype i = 0; i < count; ++i)
            m_pictures.back().binary += char(m_text.at(m_pos + i).unicode());
    }
    m_pos += count;
}

QString RtfReader::decodeBytes(const QByteArray &bytes, int codePage)
{
    // One decoder per code page, kept for the whole read.
    auto decoder = m_decoders.find(codePage);
    if (decoder == m_decoders.end())
        decoder = m_decoders.emplace(codePage, decoderOf(codePage)).first;
    // Reset so a partial sequence left from an earlier call does not join this one.
    decoder->second.resetState();
    return decoder->second.decode(bytes);
}

int RtfReader::codePage() const
{
    // Uses the group's font, or the deff font when none is set. A missing font or one with code
    // page 0 falls back to ansicpg.
    const auto font = m_fonts.constFind(m_state.font >= 0 ? m_state.font : m_defaultFont);
    return font != m_fonts.constEnd() && font->codePage ? font->codePage : m_ansiCodePage;
}

void RtfReader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    m_pendingText += decodeBytes(m_pendingBytes, codePage());
    m_pendingBytes.clear();
}

QTextCharFormat RtfReader::charFormat() const
{
    QTextCharFormat format;
    const auto font = m_fonts.constFind(m_state.font >= 0 ? m_state.font : m_defaultFont);
    // The family is set only when the font table named the font.
    if (font != m_fonts.constEnd() && !font->name.isEmpty())
        format.setFontFamilies({font->name});
    // Half points to points: 24 gives 12.
    format.setFontPointSize(m_state.halfPoints / 2.0);
    format.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(m_state.italic);
    format.setFontUnderline(m_state.underline);
    format.setFontStrikeOut(m_state.strikeOut);
    // the table's first entry is usually the automatic colour (none given)
    if (m_state.colour >= 0 && m_state.colour < m_colours.size() && m_colours.at(m_state.colour).isValid())
        format.setForeground(m_colours.at(m_state.colour));
    return format;
}

void RtfReader::flushText()
{
    flushBytes();
    if (m_pendingText.isEmpty())
        return;
    // Opens the paragraph a break left pending, so only text after a final break creates a new
    // block.
    beginParagraph();
    m_cursor.insertText(m_pendingText, charFormat());
    m_pendingText.clear();
}

void RtfReader::beginParagraph()
{
    if (!m_paragraphEnded)
        return;
    m_paragraphEnded = false;
    // The new block takes the current character format, and its alignment is set when it ends.
    m_cursor.insertBlock(QTextBlockFormat(), charFormat());
}

void RtfReader::endParagraph()
{
    flushText();
    // A break right after a break first opens the empty paragraph between them, so blank lines are
    // kept.
    beginParagraph();
    // The paragraph being ended takes the alignment in force at its break.
    setAlignment();
    m_paragraphEnded = true;
}

void RtfReader::setAlignment()
{
    QTextBlockFormat block = m_cursor.blockFormat();
    block.setAlignment(m_state.alignment);
    m_cursor.setBlockFormat(block);
}

void RtfReader::insertPicture(const Picture &picture)
{
    // Pictures of an unknown format, or whose data QImage cannot load, are dropped.
    if (!picture.format)
        return;
    // Binary data from bin is used in place of hex text.
    const QByteArray data = picture.binary.isEmpty() ? QByteArray::fromHex(picture.hex) : picture.binary;
    QImage image;
    if (!image.loadFromData(data, picture.format))
        return;
    const QUrl name(QStringLiteral("rtfpicture:%1").arg(++m_pictureCount));
    m_document.addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat format;
    format.setName(name.toString());
    // twentieths of a point, shown at 96 pixels an inch
    if (picture.widthTwips > 0 && picture.heightTwips > 0) {
        // 1440 twips an inch over 96 pixels is 15, so 2880 twips gives 192 pixels.
        format.setWidth(picture.widthTwips / 15.0);
        format.setHeight(picture.heightTwips / 15.0);
    }
    // Text before the picture is written first, so the image follows it.
    flushText();
    beginParagraph();
    m_cursor.insertImage(format);
}

QString plainText(const QByteArray &data)
{
    // Data that decodes as UTF-8 without error is used as is, and any other data is read as
    // windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    return utf8.hasError() ? QStringDecoder("windows-1252").decode(data) : text;
}

} // namespace

bool IsRtf(const QByteArray &data)
{
    // Matches only when the data starts exactly with the RTF header, with no leading whitespace or
    // byte-order mark.
    return data.startsWith("{\\rtf");
}

void ReadRtf(const QByteArray &data, QTextDocument &document)
{
    if (!IsRtf(data)) {
        document.setPlainText(plainText(data));
        return;
    }
    // Each byte becomes one character from 0 to 255, which lets rawBytes treat the high ones as
    // code page bytes.
    const QString text = QString::fromLatin1(data);
    RtfReader(text, true, document).Read();
}

void ReadRtf(const QString &text, QTextDocument &document)
{
    if (!text.startsWith(QLatin1String("{\\rtf"))) {
        document.setPlainText(text);
        return;
    }
    // The text is already decoded, so high characters are taken as Unicode, not as bytes.
    RtfReader(text, false, document).Read();
}

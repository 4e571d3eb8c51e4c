/*
 * Converts between the object tree and its text form, and chooses the bytes that text is stored
 * as. A Lexer turns the text into one token at a time and tracks the line number for error
 * messages. TextParser walks those tokens recursively into objects, properties and values,
 * counting nesting in one depth shared through StreamNesting. TextWriter walks the tree the other
 * way, appending indented CR LF lines to a single output string. WriteObjectText writes once with
 * every code page character plain, and writes again with only ASCII plain when the encoded bytes
 * would be misread as UTF-8 by DecodeObjectText.
 */
#include "platform/streaming/objectstream.h"

#include "platform/core/cp1252.h"
#include "platform/core/exceptions.h"

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

// writeString splits a string value once a line holds this many of its characters; an escape such
// as "#233" counts as one character.
constexpr int LineLength = 64;     // longest piece of a string on one line
// 32 bytes give 64 hexadecimal digits on each line of writeBinary.
constexpr int BytesPerLine = 32;   // binary data per line

// The characters the 8-bit code page of object text holds.
bool isEightBit(QChar c)
{
    // A negative result from Cp1252Byte marks a character outside the code page.
    return Cp1252Byte(c.unicode()) >= 0;
}

// The decoder is stateless, so nothing is held back at the end of the bytes for a later call.
bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);   // decodes only when it becomes a QString
    return !utf8.hasError();
}

bool isAscii(const QByteArray &bytes)
{
    // Empty input counts as ASCII.
    return std::all_of(bytes.begin(), bytes.end(), [](char b) { return quint8(b) < 128; });
}

// End means the text has no token left; Char is any single character that starts no other token.
enum class Tok { End, Symbol, String, Integer, Float, Char };

struct Token
{
    Tok kind = Tok::End;
    QString text;          // symbol, string value or character
    // Only a "#n" code above 127 sets this; a quoted character never does, whatever its value.
    bool wide = false;     // a string holding a character code above 127
    qint64 integer = 0;
    double number = 0;
    // The suffix letter is stored in lower case and stays a null QChar when there is none.
    QChar floatType;       // 's', 'c', 'd' or none
};

class Lexer
{
public:
    // Reads the first token at once, so token() is valid straight after construction.
    explicit Lexer(const QString &text) : m_text(text) { next(); }

    const Token &token() const { return m_token; }

    // Skips blanks, resets the token, then picks a reader from the first character. At the end of
    // the text the token keeps kind End. A sign starts a number only when a digit follows it;
    // otherwise it becomes a Char token.
    void next()
    {
        skipBlanks();
        m_token = Token();
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text.at(m_pos);
        // isLetter accepts any Unicode letter, so names are not limited to ASCII.
        if (c.isLetter() || c == QLatin1Char('_'))
            readSymbol();
        else if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            readString();
        else if (c == QLatin1Char('$'))
            readHex();
        else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && peek(1).isDigit()))
            readNumber();
        else {
            // Punctuation such as "=", ":", "[", "(", "<" and "{" arrives this way, one character
            // per token.
            m_token.kind = Tok::Char;
            m_token.text = c;
            ++m_pos;
        }
    }

    bool isChar(char c) const { return m_token.kind == Tok::Char && m_token.text == QLatin1Char(c); }
    // Keywords match in any case, so "END" and "Object" are accepted.
    bool isSymbol(const char *name) const
    {
        return m_token.kind == Tok::Symbol && m_token.text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    }

    int line() const { return m_line; }
    // m_line is the line on which the current token begins, because blanks are skipped before each
    // token is read.
    [[noreturn]] void error(const QString &message) const { errorAt(m_line, message); }
    [[noreturn]] static void errorAt(int line, const QString &message)
    {
        throw EParserError(QStringLiteral("%1 on line %2").arg(message).arg(line));
    }
    void expectChar(char c) const
    {
        if (!isChar(c))
            error(QStringLiteral("'%1' expected").arg(QLatin1Char(c)));
    }
    void expectSymbol() const
    {
        if (m_token.kind != Tok::Symbol)
            error(QStringLiteral("Identifier expected"));
    }
    void expectSymbol(const char *name) const
    {
        if (!isSymbol(name))
            error(QStringLiteral("%1 expected").arg(QLatin1String(name)));
    }

    // The hexadecimal digits of binary data up to "}"; the current token is "{".
    QByteArray readBinary()
    {
        // The "{" token is already consumed, so raw characters are scanned from just after it.
        // Blanks and line breaks between digits are skipped.
        QByteArray hex;
        while (true) {
            skipBlanks();
            if (m_pos >= m_text.size())
                error(QStringLiteral("Invalid binary value"));
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('}'))
                break;
            if (!isHexDigit(c))
                error(QStringLiteral("Invalid binary value"));
            hex += char(c.toLatin1());
        }
        // Two digits make each byte, so "{0A FF}" gives the bytes 0x0A 0xFF, while "{0AF}" is
        // rejected.
        if (hex.size() % 2)
            error(QStringLiteral("Invalid binary value"));
        // Loads the token after "}" so the parser can continue as after any other value.
        next();
        return QByteArray::fromHex(hex);
    }

private:
    static bool isHexDigit(QChar c)
    {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    }
    QChar peek(int ahead) const
    {
        // Past the end this returns a null QChar, which fails every digit and character test made
        // on it.
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }
    void skipBlanks()
    {
        // Any character at or below the space counts as blank, including control characters. Only
        // LF advances the line count, so CR LF and a lone LF each count once.
        while (m_pos < m_text.size() && m_text.at(m_pos).unicode() <= ' ') {
            if (m_text.at(m_pos) == QLatin1Char('\n'))
                ++m_line;
            ++m_pos;
        }
    }
    void readSymbol()
    {
        const int start = m_pos;
        // A dot ends a symbol; parseProperty joins dotted parts itself.
        while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')))
            ++m_pos;
        m_token.kind = Tok::Symbol;
        m_token.text = m_text.mid(start, m_pos - start);
    }
    // Quoted runs and "#n" codes that touch with no blank between them form one token, so
    // 'a'#39'b' gives a'b.
    void readString()
    {
        m_token.kind = Tok::String;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\''))
                readQuoted();
            else if (c == QLatin1Char('#'))
                readCharacterCode();
            else
                break;
        }
    }
    void readQuoted()
    {
        ++m_pos;
        while (true) {
            // A string may not span lines: a line break or the end of text before the closing
            // quote is an error.
            if (m_pos >= m_text.size() || m_text.at(m_pos) == QLatin1Char('\r') || m_text.at(m_pos) == QLatin1Char('\n'))
                error(QStringLiteral("Unterminated string"));
            const QChar c = m_text.at(m_pos++);
            // A doubled quote stands for one quote, so 'it''s' gives it's.
            if (c == QLatin1Char('\'')) {
                if (peek(0) != QLatin1Char('\''))
                    return;
                ++m_pos;
            }
            m_token.text += c;
        }
    }
    // "#65" and "#$41" both give 'A'. With no digits after "#", toUInt fails and the constant is
    // rejected.
    void readCharacterCode()
    {
        ++m_pos;
        int base = 10;
        if (peek(0) == QLatin1Char('$')) {
            base = 16;
            ++m_pos;
        }
        const int start = m_pos;
        while (m_pos < m_text.size() && (base == 16 ? isHexDigit(m_text.at(m_pos)) : m_text.at(m_pos).isDigit()))
            ++m_pos;
        bool ok = false;
        const uint code = m_text.mid(start, m_pos - start).toUInt(&ok, base);
        if (!ok || code > 0x10FFFF)
            error(QStringLiteral("Invalid string constant"));
        // Any code above 127 marks the string wide, even one the code page holds, so #233 makes
        // the value vaWString.
        if (code > 127)
            m_token.wide = true;
        // a character beyond 16 bits is written as its two surrogates, each its own code
        if (code <= 0xFFFF) {
            m_token.text += QChar(char16_t(code));
        } else {
            const char32_t character = code;
            m_token.text += QString::fromUcs4(&character, 1);
        }
    }
    // "$FF" gives 255. The unsigned result is cast to qint64, so "$FFFFFFFFFFFFFFFF" gives -1. A
    // "$" with no digits is rejected.
    void readHex()
    {
        ++m_pos;
        const int start = m_pos;
        while (m_pos < m_text.size() && isHexDigit(m_text.at(m_pos)))
            ++m_pos;
        bool ok = false;
        m_token.integer = qint64(m_text.mid(start, m_pos - start).toULongLong(&ok, 16));
        if (!ok)
            error(QStringLiteral("Number expected"));
        m_token.kind = Tok::Integer;
    }
    void readNumber()
    {
        const int start = m_pos;
        // The first character, a digit or a sign, is consumed before the loop.
        ++m_pos;
        bool isFloat = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c.isDigit())
                ++m_pos;
            else if (c == QLatin1Char('.') && peek(1).isDigit() && !isFloat) {
                isFloat = true;
                ++m_pos;
            } else if ((c == QLatin1Char('e') || c == QLatin1Char('E'))
                       && (peek(1).isDigit() || ((peek(1) == QLatin1Char('-') || peek(1) == QLatin1Char('+')) && peek(2).isDigit()))) {
                isFloat = true;
                // Consumes the "e" together with the digit or sign after it; the loop then takes
                // the remaining exponent digits.
                m_pos += 2;
            } else
                break;
        }
        const QString digits = m_text.mid(start, m_pos - start);
        // A trailing s, c or d in either case makes even "5s" a float. The letter is not part of
        // the digits that get converted.
        const QChar suffix = peek(0).toLower();
        if (suffix == QLatin1Char('s') || suffix == QLatin1Char('c') || suffix == QLatin1Char('d')) {
            isFloat = true;
            m_token.floatType = suffix;
            ++m_pos;
        }
        bool ok = false;
        if (isFloat) {
            m_token.kind = Tok::Float;
            // The C locale makes "." the decimal point whatever the system locale is.
            m_token.number = QLocale::c().toDouble(digits, &ok);
        } else {
            m_token.kind = Tok::Integer;
            // A value outside qint64 fails the conversion and is reported as "Number expected".
            m_token.integer = digits.toLongLong(&ok);
        }
        if (!ok)
            error(QStringLiteral("Number expected"));
    }

    // The lexer refers to the caller's text, which must outlive it; ParseObjectText keeps the text
    // alive for the whole parse.
    const QString &m_text;
    int m_pos = 0;
    int m_line = 1;
    Token m_token;
};

class TextParser
{
public:
    explicit TextParser(const QString &text) : m_lexer(text) {}

    // The text must hold exactly one root object followed only by blanks.
    StreamObject parse()
    {
        StreamObject root = parseObject();
        if (m_lexer.token().kind != Tok::End)
            m_lexer.error(QStringLiteral("End of text expected"));
        return root;
    }

private:
    // Any of the three keywords begins a child object and ends the owner's properties.
    bool atObjectStart() const
    {
        return m_lexer.isSymbol("object") || m_lexer.isSymbol("inherited") || m_lexer.isSymbol("inline");
    }

    void enter(const StreamNesting &nesting) const
    {
        // StreamNesting has already counted this level; when the exception unwinds, its destructor
        // gives the level back.
        if (nesting.TooDeep())
            m_lexer.error(QStringLiteral("Nesting too deep"));
    }

    // The binary form holds a name in at most 255 bytes of UTF-8, and a class
    // name in at most 239: its length byte must not read as the flags that
    // may begin an object (0xF0 and up).
    enum class NameKind { Class, Other };
    void checkName(const QString &name, NameKind kind, int line) const
    {
        const int limit = kind == NameKind::Class ? 239 : 255;
        // The limit is in UTF-8 bytes, not characters: 128 copies of 'é' take 256 bytes and exceed
        // the 255 allowed.
        if (name.toUtf8().size() > limit)
            Lexer::errorAt(line, QStringLiteral("%1 longer than %2 bytes")
                                     .arg(kind == NameKind::Class ? QLatin1String("Class name") : QLatin1String("Name"))
                                     .arg(limit));
    }
    // Reports at the line of the current token.
    void checkName(const QString &name) const { checkName(name, NameKind::Other, m_lexer.line()); }

    // The first symbol is the class name unless a ":" follows it, in which case it was the name.
    // "inherited Form1: TForm1 [0]" gives flags 1|2 = 3, name Form1, class TForm1 and childPos 0.
    // A child position is read only after a name.
    StreamObject parseObject()
    {
        const StreamNesting nesting(m_depth);
        enter(nesting);
        StreamObject object;
        // Saved before the header is consumed, so name errors point to the header line.
        const int headerLine = m_lexer.line();
        if (m_lexer.isSymbol("inherited"))
            object.flags = 1;
        else if (m_lexer.isSymbol("inline"))
            object.flags = 4;
        else
            m_lexer.expectSymbol("object");
        m_lexer.next();
        m_lexer.expectSymbol();
        object.className = m_lexer.token().text;
        m_lexer.next();
        if (m_lexer.isChar(':')) {
            m_lexer.next();
            m_lexer.expectSymbol();
            object.name = object.className;
            object.className = m_lexer.token().text;
            checkName(object.name, NameKind::Other, headerLine);
            m_lexer.next();
            if (m_lexer.isChar('[')) {
                m_lexer.next();
                if (m_lexer.token().kind != Tok::Integer)
                    m_lexer.error(QStringLiteral("Number expected"));
                object.childPos = m_lexer.token().integer;
                object.flags |= 2;
                m_lexer.next();
                m_lexer.expectChar(']');
                m_lexer.next();
            }
        }
        checkName(object.className, NameKind::Class, headerLine);
        // Properties come first; once a child begins, only children may follow until "end". A
        // property after a child, or the end of text, fails inside parseObject with "object
        // expected".
        while (!m_lexer.isSymbol("end") && !atObjectStart())
            object.properties.push_back(parseProperty());
        while (!m_lexer.isSymbol("end"))
            object.children.push_back(parseObject());
        // Consumes "end".
        m_lexer.next();
        return object;
    }

    StreamProperty parseProperty()
    {
        StreamProperty property;
        m_lexer.expectSymbol();
        property.name = m_lexer.token().text;
        m_lexer.next();
        // A dotted name such as Font.Name becomes one property name, checked whole against the
        // 255-byte limit.
        while (m_lexer.isChar('.')) {
            m_lexer.next();
            m_lexer.expectSymbol();
            property.name += QLatin1Char('.') + m_lexer.token().text;
            m_lexer.next();
        }
        checkName(property.name);
        m_lexer.expectChar('=');
        m_lexer.next();
        property.value = parseValue();
        return property;
    }

    StreamValue parseValue()
    {
        // The token is copied because next() overwrites the lexer's token.
        const Token token = m_lexer.token();
        StreamValue value;
        switch (token.kind) {
        case Tok::Integer:
            value = StreamValue::fromInteger(token.integer);
            m_lexer.next();
            return value;
        case Tok::Float:
            // A float without a suffix is read as vaExtended; parsing never produces vaDouble.
            value.type = token.floatType == QLatin1Char('s') ? TValueType::vaSingle
                       : token.floatType == QLatin1Char('c') ? TValueType::vaCurrency
                       : token.floatType == QLatin1Char('d') ? TValueType::vaDate
                                                             : TValueType::vaExtended;
            // Currency text holds the value times 10000, so "12345c" stores 1.2345; writeValue
            // multiplies back.
            value.number = value.type == TValueType::vaCurrency ? token.number / 10000 : token.number;
            m_lexer.next();
            return value;
        case Tok::String:
            return parseString();
        case Tok::Symbol:
            checkName(token.text);
            value = parseSymbolValue(token.text);
            m_lexer.next();
            return value;
        case Tok::Char:
            // Every other single character goes to parseBracketed, which rejects any that opens no
            // value.
            return parseBracketed(token.text.at(0).toLatin1());
        case Tok::End:
            break;
        }
        m_lexer.error(QStringLiteral("Invalid property value"));
    }

    StreamValue parseString()
    {
        QString text = m_lexer.token().text;
        bool wide = m_lexer.token().wide;
        m_lexer.next();
        // "+" joins string pieces, across lines too, as in 'abc' + 'def'.
        while (m_lexer.isChar('+')) {
            m_lexer.next();
            if (m_lexer.token().kind != Tok::String)
                m_lexer.error(QStringLiteral("String expected"));
            text += m_lexer.token().text;
            wide = wide || m_lexer.token().wide;
            m_lexer.next();
        }
        StreamValue value = StreamValue::fromString(text);
        // Replaces the type fromString chose whenever any piece held a code above 127.
        if (wide)
            value.type = TValueType::vaWString;
        return value;
    }

    static StreamValue parseSymbolValue(const QString &symbol)
    {
        // True, False and nil match in any case; every other symbol becomes an identifier.
        if (symbol.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return StreamValue::fromBoolean(true);
        if (symbol.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return StreamValue::fromBoolean(false);
        StreamValue value;
        if (symbol.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
            value.type = TValueType::vaNil;
        else
            value = StreamValue::fromIdent(symbol);
        return value;
    }

    StreamValue parseBracketed(char open)
    {
        // Sets, lists, collections and binary data each count one nesting level.
        const StreamNesting nesting(m_depth);
        enter(nesting);
        StreamValue value;
        switch (open) {
        case '[':
            value.type = TValueType::vaSet;
            m_lexer.next();
            // "[a, b]" gives two identifiers and "[]" gives an empty set. Each identifier is
            // checked against the 255-byte limit.
            while (!m_lexer.isChar(']')) {
                m_lexer.expectSymbol();
                checkName(m_lexer.token().text);
                value.identifiers << m_lexer.token().text;
                m_lexer.next();
                if (m_lexer.isChar(']'))
                    break;
                m_lexer.expectChar(',');
                m_lexer.next();
            }
            m_lexer.next();
            return value;
        case '(':
            value.type = TValueType::vaList;
            m_lexer.next();
            // List values need no separators, as in "(1 2 3)". Checking for End first gives "')'
            // expected" rather than a generic value error.
            while (!m_lexer.isChar(')')) {
                if (m_lexer.token().kind == Tok::End)
                    m_lexer.error(QStringLiteral("')' expected"));
                value.list.push_back(parseValue());
            }
            m_lexer.next();
            return value;
        case '<':
            value.type = TValueType::vaCollection;
            m_lexer.next();
            // An empty "<>" gives an empty collection; at the end of text parseItem fails with
            // "item expected".
            while (!m_lexer.isChar('>'))
                value.list.push_back(parseItem());
            m_lexer.next();
            return value;
        case '{':
            value.type = TValueType::vaBinary;
            // Binary data bypasses the tokens: readBinary scans raw characters up to "}".
            value.binary = m_lexer.readBinary();
            return value;
        default:
            m_lexer.error(QStringLiteral("Invalid property value"));
        }
    }

    // Each item is a vaList whose properties hold its content; "item [3]" stores 3 in integer and
    // sets hasOrder. An item holds properties only, never child objects.
    StreamValue parseItem()
    {
        m_lexer.expectSymbol("item");
        m_lexer.next();
        StreamValue item;
        item.type = TValueType::vaList;
        if (m_lexer.isChar('[')) {
            m_lexer.next();
            if (m_lexer.token().kind != Tok::Integer)
                m_lexer.error(QStringLiteral("Number expected"));
            item.hasOrder = true;
            item.integer = m_lexer.token().integer;
            m_lexer.next();
            m_lexer.expectChar(']');
            m_lexer.next();
        }
        while (!m_lexer.isSymbol("end")) {
            if (m_lexer.token().kind == Tok::End)
                m_lexer.error(QStringLiteral("end expected"));
            item.properties.push_back(parseProperty());
        }
        m_lexer.next();
        return item;
    }

    Lexer m_lexer;
    int m_depth = 0;
};

class TextWriter
{
public:
    // Which characters of a string stand as they are: those of the 8-bit code
    // page, or only those below 128; the others are written as "#n".
    enum class Plain { EightBit, Ascii };
    explicit TextWriter(Plain plain) : m_plain(plain) {}

    QString write(const StreamObject &object)
    {
        writeObject(object);
        return m_out;
    }

private:
    // Two spaces per level.
    void indent() { m_out += QString(m_level * 2, QLatin1Char(' ')); }
    // Used inside values, where each list element, collection item or binary line starts a fresh
    // indented line.
    void newLine()
    {
        m_out += QLatin1String("\r\n");
        indent();
    }

    void writeObject(const StreamObject &object)
    {
        indent();
        // When both the inherited and inline flags are set, "inherited" is written.
        m_out += object.flags & 1 ? QLatin1String("inherited ")
               : object.flags & 4 ? QLatin1String("inline ")
                                  : QLatin1String("object ");
        // An object with an empty name gets only its class name, as in "object TButton".
        if (!object.name.isEmpty())
            m_out += object.name + QLatin1String(": ");
        m_out += object.className;
        if (object.flags & 2)
            m_out += QStringLiteral(" [%1]").arg(object.childPos);
        m_out += QLatin1String("\r\n");
        ++m_level;
        for (const StreamProperty &property : object.properties)
            writeProperty(property);
        for (const StreamObject &child : object.children)
            writeObject(child);
        --m_level;
        indent();
        m_out += QLatin1String("end\r\n");
    }

    void writeProperty(const StreamProperty &property)
    {
        indent();
        m_out += property.name + QLatin1String(" = ");
        writeValue(property.value);
        m_out += QLatin1String("\r\n");
    }

    // A list prints "(" followed by each element on its own line one level deeper, and ")" right
    // after the last element, with no line break before it.
    void writeValue(const StreamValue &value)
    {
        switch (value.type) {
        case TValueType::vaList:
            m_out += QLatin1Char('(');
            ++m_level;
            for (const StreamValue &item : value.list) {
                newLine();
                writeValue(item);
            }
            --m_level;
            m_out += QLatin1Char(')');
            break;
        case TValueType::vaInt8:
        case TValueType::vaInt16:
        case TValueType::vaInt32:
        case TValueType::vaInt64:
        case TValueType::vaQWord:
            m_out += QString::number(value.integer);
            break;
        case TValueType::vaExtended:
        case TValueType::vaDouble:
            m_out += floatText(value.number);
            break;
        case TValueType::vaSingle:
            m_out += floatText(value.number) + QLatin1Char('s');
            break;
        case TValueType::vaCurrency:
            // Scales back to the text form, in which the value is held times 10000.
            m_out += floatText(value.number * 10000) + QLatin1Char('c');
            break;
        case TValueType::vaDate:
            m_out += floatText(value.number) + QLatin1Char('d');
            break;
        case TValueType::vaString:
        case TValueType::vaLString:
        case TValueType::vaWString:
        case TValueType::vaUTF8String:
        case TValueType::vaUString:
            writeString(value.text);
            break;
        case TValueType::vaIdent:
            m_out += value.text;
            break;
        case TValueType::vaFalse:
            m_out += QLatin1String("False");
            break;
        case TValueType::vaTrue:
            m_out += QLatin1String("True");
            break;
        case TValueType::vaNil:
            m_out += QLatin1String("nil");
            break;
        case TValueType::vaNull:
            m_out += QLatin1String("Null");
            break;
        case TValueType::vaBinary:
            writeBinary(value.binary);
            break;
        case TValueType::vaSet:
            // Writes "[a, b]", or "[]" for an empty set.
            m_out += QLatin1Char('[') + value.identifiers.join(QLatin1String(", ")) + QLatin1Char(']');
            break;
        case TValueType::vaCollection:
            writeCollection(value);
            break;
        }
    }

    // Each item starts on a new line one level deeper as "item" or "item [n]", its properties go
    // one level deeper again, and "end" returns to the item's level. The ">" follows the last
    // "end" directly, as in "end>".
    void writeCollection(const StreamValue &value)
    {
        m_out += QLatin1Char('<');
        ++m_level;
        for (const StreamValue &item : value.list) {
            newLine();
            m_out += QLatin1String("item");
            if (item.hasOrder)
                m_out += QStringLiteral(" [%1]").arg(item.integer);
            m_out += QLatin1String("\r\n");
            ++m_level;
            for (const StreamProperty &property : item.properties)
                writeProperty(property);
            --m_level;
            indent();
            m_out += QLatin1String("end");
        }
        --m_level;
        m_out += QLatin1Char('>');
    }

    void writeBinary(const QByteArray &data)
    {
        m_out += QLatin1Char('{');
        ++m_level;
        // Each chunk of 32 bytes becomes 64 upper-case digits on its own line; empty data gives
        // "{}".
        for (int i = 0; i < data.size(); i += BytesPerLine) {
            newLine();
            m_out += QString::fromLatin1(data.mid(i, BytesPerLine).toHex().toUpper());
        }
        --m_level;
        m_out += QLatin1Char('}');
    }

    bool plain(QChar c) const
    {
        // Control characters below the space and the quote are never plain, so a quote is always
        // written as #39.
        return c.unicode() >= ' ' && c != QLatin1Char('\'')
               && (m_plain == Plain::EightBit ? isEightBit(c) : c.unicode() < 128);
    }

    // Quoted runs of printable characters, "#n" for a quote, a control
    // character or a character the text's code page cannot hold (its UTF-16
    // code units), and pieces of at most 64 characters joined by " +".
    void writeString(const QString &s)
    {
        const int length = s.size();
        if (length == 0) {
            m_out += QLatin1String("''");
            return;
        }
        ++m_level;
        // A string longer than 64 characters starts on its own line after "= "; the raised level
        // indents every line of it one step deeper than the property.
        if (length > LineLength)
            newLine();
        int i = 0;
        int lineStart = 0;
        do {
            bool lineBreak = false;
            if (plain(s.at(i))) {
                const int start = i;
                do
                    ++i;
                while (i < length && plain(s.at(i)) && i - lineStart < LineLength);
                if (i - lineStart >= LineLength)
                    lineBreak = true;
                m_out += QLatin1Char('\'') + s.mid(start, i - start) + QLatin1Char('\'');
            } else {
                // Escapes UTF-16 code units, so a character outside 16 bits becomes two codes,
                // each counting as one character of the line.
                m_out += QLatin1Char('#') + QString::number(s.at(i).unicode());
                ++i;
                if (i - lineStart >= LineLength)
                    lineBreak = true;
            }
            // A break is written only when more text follows, so the last piece never ends in "+".
            // A string of 100 plain characters becomes a line of 64 ending in " +" and a line of
            // 36.
            if (lineBreak && i < length) {
                m_out += QLatin1String(" +");
                newLine();
                lineStart = i;
            }
        } while (i < length);
        --m_level;
    }

    static QString floatText(double value)
    {
        // Values below 1e15 in magnitude are written in fixed notation with 18 decimals, so 1.5
        // becomes "1.500000000000000000"; larger ones use an exponent with 17 digits.
        if (std::fabs(value) < 1e15)
            return QString::number(value, 'f', 18);
        return QString::number(value, 'E', 17);
    }

    const Plain m_plain;
    QString m_out;
    int m_level = 0;
};

} // namespace

StreamObject ParseObjectText(const QString &text)
{
    return TextParser(text).parse();
}

QString WriteObjectText(const StreamObject &object)
{
    const QString text = TextWriter(TextWriter::Plain::EightBit).write(object);
    // 8-bit bytes that happen to form UTF-8 would be read back as UTF-8:
    // such a text keeps to ASCII, its upper characters written as "#n"
    const QByteArray bytes = EncodeObjectText(text);
    // Pure ASCII reads the same as UTF-8 or as the code page, so only text with upper bytes that
    // also decode as UTF-8 is written again.
    if (!isAscii(bytes) && isUtf8(bytes))
        return TextWriter(TextWriter::Plain::Ascii).write(object);
    return text;
}

QByteArray EncodeObjectText(const QString &text)
{
    const QByteArray bytes = Cp1252Bytes(text);
    // only a name can hold what the code page cannot; UTF-8 keeps it whole
    return bytes.size() < text.size() ? text.toUtf8() : bytes;
}

QString DecodeObjectText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // On any UTF-8 error the whole input is decoded again as Windows-1252; ASCII reads the same
    // either way.
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    return cp1252.decode(bytes);
}

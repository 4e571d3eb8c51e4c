/*
 * Splits a filter text into tokens. Each NextToken call skips blanks and control characters, reads
 * one token at the current position and sets TokenKind; Token is set too, except at the end and
 * for an unknown character. An operator is stored in Token as one character holding its
 * TFilterOperator code, and FilterOperatorText and WrittenToken turn such a code back into its
 * spelling for messages. Numbers are read with the decimal separator that FormatSettings gave when
 * the parser was built.
 */
#include "foundation/filterparser.h"

#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"

namespace {

bool isLetter(QChar c)
{
    // Only ASCII letters and "_" count; other letters start no identifier and come back as tkNone.
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool startsIdentifier(QChar c)
{
    return isLetter(c) || c == QLatin1Char('$') || c == QLatin1Char('.');
}

// A field name may hold signs and points: a-b is one identifier.
bool continuesIdentifier(QChar c)
{
    return startsIdentifier(c) || isDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('-');
}

bool isOperatorCharacter(QChar c)
{
    return c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('>');
}

struct OperatorSpelling
{
    const char *text;
    TFilterOperator code;
};

constexpr OperatorSpelling operatorSpellings[] = {
    {"=", opEqual},         {">", opGreater},   {"<", opLess},       {"<>", opNotEqual},
    {">=", opGreaterEqual}, {"<=", opLessEqual}, {"AND", opAnd},      {"OR", opOr},
    {"NOT", opNot},         {"&&", opBitAnd},   {"= NULL", opIsNull}, {"<> NULL", opIsNotNull},
};

} // namespace

QString FilterOperatorText(quint8 code)
{
    for (const OperatorSpelling &s : operatorSpellings) {
        if (s.code == code)
            return QLatin1String(s.text);
    }
    // A code not in the table comes back as the single character with that code.
    return QString(QChar(code));
}

TdsFilterParser::TdsFilterParser(const QString &text)
    : m_text(text), m_decimalSeparator(FormatSettings().DecimalSeparator)
{
}

QChar TdsFilterParser::current() const
{
    return m_pos < m_text.size() ? m_text.at(m_pos) : QChar();
}

bool TdsFilterParser::atEnd() const
{
    return current().isNull();
}

QString TdsFilterParser::WrittenToken() const
{
    // an operator's code stays the token text at the end of the text
    if (Token.size() == 1 && Token.at(0).unicode() >= opEqual && Token.at(0).unicode() <= opBitAnd)
        return FilterOperatorText(quint8(Token.at(0).unicode()));
    return Token;
}

void TdsFilterParser::NextToken()
{
    // Every character with a code of 32 or less is skipped: spaces, tabs and line breaks.
    while (!atEnd() && current().unicode() <= 32)
        ++m_pos;
    const QChar c = current();
    if (c.isNull()) {
        TokenKind = tkEnd;
    } else if (startsIdentifier(c)) {
        readIdentifier();
    } else if (c == QLatin1Char('\'')) {
        readQuoted(c, tkString, "String");
    } else if (c == QLatin1Char('"')) {
        readQuoted(c, tkDate, "Date");
    } else if (isOperatorCharacter(c)) {
        readOperator();
    } else if (isDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('-')) {
        readNumber();
    } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
        TokenKind = c == QLatin1Char('(') ? tkOpen : tkClose;
        Token = c;
        ++m_pos;
    } else {
        // The unknown character is consumed, but Token keeps the previous token's text.
        TokenKind = tkNone;
        ++m_pos;
    }
}

void TdsFilterParser::readIdentifier()
{
    const qsizetype start = m_pos;
    // Digits and signs continue the run, so "a-1" is one identifier.
    while (!atEnd() && continuesIdentifier(current()))
        ++m_pos;
    Token = m_text.mid(start, m_pos - start);
    const QString upper = Token.toUpper();
    // Keywords are matched without regard to case. AND, OR and NOT keep their spelling as typed,
    // while TRUE, FALSE and NULL are stored in upper case.
    if (upper == QLatin1String("AND") || upper == QLatin1String("OR") || upper == QLatin1String("NOT")) {
        TokenKind = tkWord;
    } else if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
        TokenKind = tkBoolean;
        Token = upper;
    } else if (upper == QLatin1String("NULL")) {
        TokenKind = tkNull;
        Token = upper;
    } else {
        TokenKind = tkIdentifier;
    }
}

// A string runs to its closing quote, a doubled quote standing for one;
// a date has no escape.
void TdsFilterParser::readQuoted(QChar quote, TFilterTokenKind kind, const char *what)
{
    QString text;
    ++m_pos;
    for (;;) {
        // Text that ends inside the quotes raises "String not terminated." or "Date not
        // terminated.".
        if (atEnd())
            throw Exception(QLatin1String(what) + QLatin1String(" not terminated."));
        const QChar c = m_text.at(m_pos++);
        if (c != quote) {
            text += c;
        } else if (kind == tkString && current() == quote) {
            text += c;
            ++m_pos;
        } else {
            break;
        }
    }
    TokenKind = kind;
    Token = text;
}

void TdsFilterParser::readOperator()
{
    const qsizetype start = m_pos;
    // The whole run of operator characters is read, so ">=" is one token. A run that is not in the
    // table, such as "=<", stays as typed in Token.
    while (!atEnd() && isOperatorCharacter(current()))
        ++m_pos;
    Token = m_text.mid(start, m_pos - start);
    TokenKind = tkOperator;
    for (const OperatorSpelling &s : operatorSpellings) {
        // Only entries with codes up to opBitAnd are tried; the "= NULL" spellings hold a space
        // and could not match a run anyway.
        if (s.code <= opBitAnd && Token == QLatin1String(s.text)) {
            Token = QChar(s.code);
            break;
        }
    }
}

void TdsFilterParser::readNumber()
{
    const qsizetype start = m_pos;
    // Signs are accepted anywhere in the run, so "1-2" is one number token; its form is not
    // checked here.
    while (!atEnd() && (isDigit(current()) || current() == QLatin1Char('+') || current() == QLatin1Char('-')
                        || current() == m_decimalSeparator))
        ++m_pos;
    Token = m_text.mid(start, m_pos - start);
    TokenKind = tkNumber;
}

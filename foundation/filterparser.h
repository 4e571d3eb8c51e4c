#pragma once

#include <QString>

// Kinds of the tokens of a filter expression.
enum TFilterTokenKind : quint8 {
    tkNone = 0,       // a character that starts no token (skipped)
    tkEnd = 1,        // end of the text
    tkWord = 2,       // AND, OR, NOT (any case)
    tkOperator = 3,   // comparison operator
    tkOpen = 4,       // "("
    tkClose = 5,      // ")"
    tkIdentifier = 6, // a field name
    tkString = 7,     // 'text' ('' inside is one quote)
    tkNumber = 8,     // digits, signs and the locale's decimal separator
    tkDate = 9,       // "date or time"
    tkBoolean = 10,   // TRUE or FALSE
    tkNull = 11,      // NULL
};

// Codes of comparisons and connectors. A compiled comparison holds one of
// these or, for an operator text that is none of them (such as "=="), the
// first character of that text.
enum TFilterOperator : quint8 {
    opEqual = 1,
    opGreater = 2,
    opLess = 3,
    opNotEqual = 4,
    opGreaterEqual = 5,
    opLessEqual = 6,
    opAnd = 7,
    opOr = 8,
    opNot = 9,
    opBitAnd = 10,    // "&&": all bits of the constant set in the field
    opIsNull = 11,    // "= NULL"
    opIsNotNull = 12, // "<> NULL"
};

// Reads a filter text token by token.
class TdsFilterParser
{
public:
    explicit TdsFilterParser(const QString &text);

    // Reads the next token into TokenKind and Token. An operator's Token is
    // the one character of its TFilterOperator code, or the run as written
    // when it is no known operator. At the end of the text Token keeps the
    // previous token's text. Raises Exception for an unterminated string
    // ("String not terminated.") or date ("Date not terminated.").
    void NextToken();

    // The current token as the user wrote it, for messages.
    QString WrittenToken() const;

    TFilterTokenKind TokenKind = tkNone;
    QString Token;

private:
    QChar current() const;
    bool atEnd() const;
    void readIdentifier();
    void readQuoted(QChar quote, TFilterTokenKind kind, const char *what);
    void readOperator();
    void readNumber();

    const QString m_text; // shared, not copied
    qsizetype m_pos = 0;
    QChar m_decimalSeparator;
};

// The written form of an operator code ("<=" for opLessEqual).
QString FilterOperatorText(quint8 code);

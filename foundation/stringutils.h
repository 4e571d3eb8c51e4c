#pragma once

#include <QString>

// 1-based position of the last occurrence of sub that starts before start
// (anywhere when start is 0), searching backwards; 0 when there is none.
int RPos(const QString &sub, const QString &text, int start = 0);

// Number of separator-delimited tokens: 0 for an empty text; a separator in
// the last position does not open a token.
int TokenCount(const QString &text, QChar separator);

// The 0-based index-th token; empty when there are fewer tokens.
QString GetToken(const QString &text, QChar separator, int index);

// A decimal integer with blanks around it and an optional sign, as
// QString::toInt reads it, without allocating; false for any other text and
// for a value outside 32 bits.
bool TextToInt(QStringView text, int &value);

// A number written with the given decimal separator and thousands separator
// (0: none), an optional sign, digits and an exponent; no blanks, no other
// characters, nothing that is no finite double.
bool TextToNumber(QStringView text, QChar decimal, QChar thousands, double &value);

// The character at a 1-based index; the character 0 past the end.
QChar CharAt(const QString &text, int index);

// Where one field of a delimited line stands in its raw form, quotes
// included, as ReadField finds it.
struct TFieldSpan
{
    int start = 1;       // 1-based
    int length = 0;
    bool quoted = false; // opened by a double quote (read with quoting)
    bool closed = false; // and ended by the quote that closed it
};

// ReadField without taking the value out of the line.
TFieldSpan ReadFieldSpan(QStringView line, QChar separator, int &position, bool quoted);
// The value of a field: a quoted one without its quotes, a doubled quote
// standing for one.
QString FieldSpanText(QStringView line, const TFieldSpan &span);

// Reads one field of a delimited line from the 1-based position, which moves
// past the field and its separator. With quoting, a field that starts with a
// double quote runs to its closing quote (separators inside it included) and
// loses its quotes, a doubled quote standing for one.
void ReadField(const QString &line, QChar separator, int &position, QString &field, bool quoted);

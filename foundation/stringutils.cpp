/*
 * Text helpers: a backward search, separator tokens, number parsing without allocation and a
 * delimited-field reader. ReadFieldSpan walks a line from a 1-based position and reports where a
 * field stands and how quotes framed it. FieldSpanText takes the value out of that span, and
 * ReadField chains the two; the position is the only state carried from one field to the next.
 */
#include "foundation/stringutils.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>

int RPos(const QString &sub, const QString &text, int start)
{
    int from = start == 0 ? text.size() : start - 1;
    // Each 1-based i is tested as a start of sub: for "a" in "banana", start 0 gives 6 and start 6
    // gives 4.
    for (int i = from; i >= 1; --i)
        if (QStringView(text).mid(i - 1).startsWith(sub))
            return i;
    return 0;
}

int TokenCount(const QString &text, QChar separator)
{
    if (text.isEmpty())
        return 0;
    // Counting separators in all but the last character makes "a,b," give 2 and "," give 1.
    return 1 + int(QStringView(text).left(text.size() - 1).count(separator));
}

QString GetToken(const QString &text, QChar separator, int index)
{
    if (index < 0)
        return QString();
    int start = 0;
    // Each pass skips one separator: "a,b,c" with index 1 starts at 2 and ends before the comma at
    // 3, giving "b"; running out of separators gives a null string.
    for (int i = 0; i < index; ++i) {
        start = text.indexOf(separator, start);
        if (start < 0)
            return QString();
        ++start;
    }
    const int end = text.indexOf(separator, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

bool TextToInt(QStringView text, int &value)
{
    text = text.trimmed();
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    // The limit 2^31 lets "-2147483648" through while only a negative value may equal it, and
    // stopping as soon as the sum passes it keeps the 64-bit sum from overflowing on long digit
    // runs.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 number = 0;
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
        number = number * 10 + (c.unicode() - '0');
        if (number > limit)
            return false;
    }
    if (!negative && number == limit)
        return false;
    value = int(negative ? -number : number);
    return true;
}

bool TextToNumber(QStringView text, QChar decimal, QChar thousands, double &value)
{
    QVarLengthArray<char, 64> digits;
    // The text is rewritten for std::from_chars: the decimal separator becomes ".", thousands
    // separators vanish wherever they stand, and a stray "." or a non-ASCII character fails;
    // "1.234,5" with ',' and '.' becomes "1234.5".
    for (const QChar c : text) {
        if (c == decimal)
            digits.append('.');
        else if (c == thousands && !thousands.isNull())
            continue;
        else if (c == QLatin1Char('.') || c.unicode() > 127)
            return false;
        else
            digits.append(char(c.unicode()));
    }
    const char *begin = digits.begin();
    // from_chars takes no leading "+", so one is skipped unless nothing or a "-" follows it.
    if (begin != digits.end() && *begin == '+' && begin + 1 != digits.end() && begin[1] != '-')
        ++begin;
    const auto [end, error] = std::from_chars(begin, digits.end(), value);
    // Every byte must be consumed, so blanks fail, and isfinite refuses the "inf" and "nan" that
    // from_chars parses.
    return error == std::errc() && end == digits.end() && std::isfinite(value);
}

QChar CharAt(const QString &text, int index)
{
    return index >= 1 && index <= text.size() ? text.at(index - 1) : QChar(0);
}

namespace {

const QChar quote(QLatin1Char('"'));

// A quoted field ends with the quote that closed it unless its quotes stay open.
bool endsWithClosingQuote(QStringView raw, bool inQuotes)
{
    return !inQuotes && raw.size() > 1 && raw.endsWith(quote);
}

} // namespace

TFieldSpan ReadFieldSpan(QStringView line, QChar separator, int &position, bool quoted)
{
    TFieldSpan span;
    span.start = position;
    const int length = int(line.size());
    // a field no quote opens ends at the next separator (with quoting, a
    // quote as the separator never separates)
    if (!quoted || (separator != quote && (position > length || line.at(position - 1) != quote))) {
        // fields are short: a plain search beats a vectorised one
        const char16_t *const end = line.utf16() + length;
        const char16_t *const found = position > length ? end : std::find(line.utf16() + position - 1, end, separator.unicode());
        // For "ab,c" from position 1 the comma is at index 2: length 2, position 4; the last field
        // ends at the line's end and leaves position at length + 1.
        span.length = found == end ? qMax(0, length + 1 - span.start) : int(found - line.utf16()) + 1 - span.start;
        position = found == end ? length + 1 : int(found - line.utf16()) + 2;
        return span;
    }
    bool inQuotes = false;
    while (position <= length) {
        const QChar c = line.at(position - 1);
        // Only a quote at the field's first position opens the quoted part; a doubled quote after
        // it is skipped as one character, and any other quote ends the quoted part.
        if (quoted && c == quote) {
            if (position == span.start)
                span.quoted = inQuotes = true;
            else if (position < length && line.at(position) == quote)
                ++position;
            else
                inQuotes = false;
        } else if (c == separator && !inQuotes) {
            span.length = position - span.start;
            span.closed = span.quoted && endsWithClosingQuote(line.mid(span.start - 1, span.length), false);
            ++position;
            return span;
        }
        ++position;
    }
    span.length = qMax(0, length + 1 - span.start);
    // An unterminated quote leaves inQuotes set, so the span is not closed and its text keeps
    // everything after the opening quote.
    span.closed = span.quoted && endsWithClosingQuote(line.mid(span.start - 1, span.length), inQuotes);
    position = length + 1;
    return span;
}

// A field read with quoting loses its opening quote, and its last character
// when that is the quote that closed it; a doubled quote stands for one.
QString FieldSpanText(QStringView line, const TFieldSpan &span)
{
    const QStringView raw = line.mid(span.start - 1, span.length);
    if (!span.quoted)
        return raw.toString();
    return raw.mid(1, span.closed ? raw.size() - 2 : -1).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

void ReadField(const QString &line, QChar separator, int &position, QString &field, bool quoted)
{
    field = FieldSpanText(line, ReadFieldSpan(line, separator, position, quoted));
}

/*
 * Formats a double by a pattern. sections picks the positive, negative or zero section, and Layout
 * parses that section into literal text and digit counts. formatNumber writes the digits with
 * QString::number, rounded to the section's decimals, then pads, groups and trims them.
 * FormatFloat adds the sign and the literal text around the number.
 */
#include "platform/core/formatfloat.h"

#include <QStringList>

#include <cmath>

namespace {

// The sections of a format, split at the ";" that stand outside quotes.
QStringList sections(const QString &format)
{
    // The list starts with one empty section, so an empty format gives one empty section rather
    // than none.
    QStringList result(QString{});
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            result.append(QString());
            continue;
        }
        // Quote characters stay in the section text; Layout takes the quoted text out again.
        result.last() += c;
    }
    return result;
}

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

// One section taken apart: the text around the number and the number's layout.
struct Layout
{
    QString prefix;
    QString suffix;
    int integerZeros = 0;   // "0" before the point
    int minDecimals = 0;    // up to the last "0" after the point
    int maxDecimals = 0;    // every placeholder after the point
    bool thousands = false;
    bool scientific = false;
    bool exponentSign = false; // "E+" writes "+" too
    int exponentDigits = 0;
    QChar exponentLetter;

    // "#,##0.00" gives integerZeros 1, thousands, and minDecimals and maxDecimals 2; "0.0#" gives
    // minDecimals 1 and maxDecimals 2. Text before the first placeholder becomes the prefix, and
    // everything after the number becomes the suffix.
    explicit Layout(const QString &section)
    {
        bool inNumber = false, afterPoint = false, done = false;
        for (qsizetype i = 0; i < section.size(); ++i) {
            const QChar c = section.at(i);
            QString &literal = inNumber || done ? suffix : prefix;
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const qsizetype end = section.indexOf(c, i + 1);
                literal += section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
                i = end < 0 ? section.size() : end;
                // A quote right after the number ends the number, and its text goes to the suffix.
                if (inNumber)
                    done = true, inNumber = false;
                continue;
            }
            if (done) {
                suffix += c;
            } else if (isPlaceholder(c) || c == QLatin1Char('.') || (c == QLatin1Char(',') && inNumber)) {
                // This branch is reached by a placeholder, a point, or a comma after the number
                // began; a comma before the number stays prefix text.
                inNumber = true;
                if (c == QLatin1Char('.'))
                    afterPoint = true;
                else if (c == QLatin1Char(','))
                    thousands = true;
                else if (afterPoint) {
                    ++maxDecimals;
                    if (c == QLatin1Char('0'))
                        minDecimals = maxDecimals;
                } else if (c == QLatin1Char('0')) {
                    ++integerZeros;
                }
            } else if (inNumber && (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < section.size()
                       && (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-'))) {
                scientific = true;
                exponentLetter = c;
                exponentSign = section.at(i + 1) == QLatin1Char('+');
                // This step skips the letter and the sign, and the loop then counts the zeros
                // after them. The --i undoes the loop's last step, so the for loop's ++i lands on
                // the next character. "E+00" gives two exponent digits.
                i += 2;
                while (i < section.size() && section.at(i) == QLatin1Char('0'))
                    ++exponentDigits, ++i;
                --i;
                done = true;
                inNumber = false;
            } else if (inNumber) {
                done = true;
                inNumber = false;
                suffix += c;
            } else {
                prefix += c;
            }
        }
    }
};

QString groupThousands(const QString &digits, QChar separator)
{
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it:
        // "1234567" becomes "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += separator;
        result += digits.at(i);
    }
    return result;
}

// The fraction without the trailing zeros beyond the required ones.
QString trimDecimals(QString fraction, int minDecimals)
{
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return fraction;
}

QString formatNumber(const Layout &layout, double value, const TFormatSettings &settings)
{
    QString integer, fraction, exponent;
    if (layout.scientific) {
        // For 12345 and "0.00E+00", QString::number gives "1.23e+04", which yields integer "1",
        // fraction "23", power 4 and exponent "E+04". A negative power always shows "-"; a
        // positive one shows "+" only for "E+".
        const QString text = QString::number(value, 'e', layout.maxDecimals);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        const QString mantissa = text.left(e);
        integer = mantissa.section(QLatin1Char('.'), 0, 0);
        fraction = mantissa.section(QLatin1Char('.'), 1, 1);
        const int power = text.mid(e + 1).toInt();
        exponent = layout.exponentLetter;
        if (power < 0)
            exponent += QLatin1Char('-');
        else if (layout.exponentSign)
            exponent += QLatin1Char('+');
        exponent += QStringLiteral("%1").arg(std::abs(power), layout.exponentDigits, 10, QLatin1Char('0'));
    } else {
        // The value is rounded to maxDecimals here; trimDecimals then drops the optional zeros.
        const QString text = QString::number(value, 'f', layout.maxDecimals);
        integer = text.section(QLatin1Char('.'), 0, 0);
        fraction = text.section(QLatin1Char('.'), 1, 1);
        // With no "0" before the point, a lone zero disappears: 0.5 by "#.##" gives ".5".
        if (integer == QLatin1String("0") && layout.integerZeros == 0)
            integer.clear();
        integer = integer.rightJustified(layout.integerZeros, QLatin1Char('0'));
        if (layout.thousands && !settings.ThousandSeparator.isNull())
            integer = groupThousands(integer, settings.ThousandSeparator);
    }
    // 1.5 by "0.0#" gives the fraction "50", which is trimmed to "5", so the result is "1.5".
    fraction = trimDecimals(fraction, layout.minDecimals);
    QString result = integer;
    // No decimal separator is written when no fraction digit is left.
    if (!fraction.isEmpty())
        result += settings.DecimalSeparator + fraction;
    return result + exponent;
}

bool allZeros(const QString &number)
{
    for (const QChar c : number) {
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    }
    return true;
}

} // namespace

QString FormatFloat(const QString &format, double value, const TFormatSettings &settings)
{
    const QStringList parts = sections(format);
    QString section = parts.first();
    bool writeSign = value < 0;
    // A negative value with a non-empty second section takes that section and writes no sign of
    // its own; an empty second section falls back to the first section, with a sign.
    if (value < 0 && parts.size() > 1 && !parts.at(1).isEmpty()) {
        section = parts.at(1);
        writeSign = false;
    } else if (value == 0 && parts.size() > 2 && !parts.at(2).isEmpty()) {
        section = parts.at(2);
    }
    // NaN, infinities and empty sections go to FloatToStr instead.
    if (section.isEmpty() || !std::isfinite(value))
        return FloatToStr(value, settings);
    const Layout layout(section);
    const QString number = formatNumber(layout, std::fabs(value), settings);
    // A negative value that rounds to all zeros gets no sign: -0.001 by "0.00" gives "0.00".
    const QString sign = writeSign && !allZeros(number) ? QStringLiteral("-") : QString();
    return sign + layout.prefix + number + layout.suffix;
}

/*
 * Writes values as text that does not depend on the locale. Numbers use Qt's shortest round-trip
 * form, dates go through the class library's formatter with fixed separators, times and date-times
 * use their ToIso, and any QVariant is written by its type. IsoDateTimeParts splits ISO text back
 * into its date and time.
 */
#include "platform/core/invariant.h"

#include "platform/core/sysutils.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// The locale's formatting with settings of no locale: "-" between the parts
// of a date, ":" between those of a time, "." before its milliseconds.
const TFormatSettings &Invariant()
{
    // The settings are built once, on first use. The "/" and ":" in the formats stand for
    // DateSeparator and TimeSeparator, so dates come out as yyyy-mm-dd.
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.DecimalSeparator = QLatin1Char('.');
        s.DateSeparator = QLatin1Char('-');
        s.TimeSeparator = QLatin1Char(':');
        s.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
        s.LongTimeFormat = QStringLiteral("hh:nn:ss");
        return s;
    }();
    return settings;
}

} // namespace

QString InvariantFloat(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString InvariantDate(const QDate &value)
{
    // An invalid date, including a null one, gives an empty text.
    return value.isValid() ? DateToStr(value, Invariant()) : QString();
}

QString InvariantTime(const QTime &value)
{
    return InvariantTime(TWallTime::FromTime(value));
}

QString InvariantTime(const TWallTime &value)
{
    return value.ToIso();
}

QString InvariantDateTime(const QDate &date, const QTime &time)
{
    return InvariantDateTime(TWallDateTime(date, TWallTime::FromTime(time)));
}

QString InvariantDateTime(const QDateTime &value)
{
    return InvariantDateTime(value.date(), value.time());
}

QString InvariantDateTime(const TWallDateTime &value)
{
    return value.ToIso();
}

QString InvariantText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        // The string is returned straight from the variant's storage, with no conversion.
        return *static_cast<const QString *>(value.constData());
    case QMetaType::Double:
    case QMetaType::Float:
        // A float is widened to double first, so its text shows the shortest digits of the widened
        // value, which can be more digits than the float's own.
        return InvariantFloat(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return InvariantDate(value.toDate());
    case QMetaType::QTime:
        return InvariantTime(value.toTime());
    case QMetaType::QDateTime:
        return InvariantDateTime(value.toDateTime());
    case QMetaType::QByteArray:
        // Each byte becomes the character with the same code.
        return QString::fromLatin1(value.toByteArray());
    default:
        if (IsWallTime(value))
            return InvariantTime(WallTimeOf(value));
        if (IsWallDateTime(value))
            return InvariantDateTime(WallDateTimeOf(value));
        // integers, and whatever else Qt writes without a locale
        return value.toString();
    }
}

std::optional<TIsoDateTimeParts> IsoDateTimeParts(const QString &text)
{
    // The pattern is anchored at both ends: either a date optionally followed by a blank or T and
    // a time, or a time alone. The seconds and their fraction are optional.
    static const QRegularExpression iso(
        QStringLiteral("^(?:([0-9]{4}-[0-9]{2}-[0-9]{2})(?:[ T](%1))?|(%1))$")
            .arg(QStringLiteral("[0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:\\.[0-9]+)?)?")));
    const QRegularExpressionMatch match = iso.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Group 2 holds a time that follows a date, and group 3 a time that stands alone. Only one of
    // them can match, so a time alone gives an empty Date.
    return TIsoDateTimeParts{match.captured(1), match.capturedLength(2) > 0 ? match.captured(2) : match.captured(3)};
}

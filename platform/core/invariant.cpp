#include "platform/core/invariant.h"

#include <QLocale>

namespace {

// n with at least width digits, zeros in front; n is not negative.
void appendDigits(QString &out, int n, int width)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int i = count; i < width; ++i)
        out += QLatin1Char('0');
    while (count > 0)
        out += QLatin1Char(digits[--count]);
}

void appendDate(QString &out, const QDate &date)
{
    if (date.year() < 0) {
        out += QLatin1Char('-');
        appendDigits(out, -date.year(), 4);
    } else
        appendDigits(out, date.year(), 4);
    out += QLatin1Char('-');
    appendDigits(out, date.month(), 2);
    out += QLatin1Char('-');
    appendDigits(out, date.day(), 2);
}

void appendTime(QString &out, const QTime &time)
{
    appendDigits(out, time.hour(), 2);
    out += QLatin1Char(':');
    appendDigits(out, time.minute(), 2);
    out += QLatin1Char(':');
    appendDigits(out, time.second(), 2);
    if (time.msec() != 0) {
        out += QLatin1Char('.');
        appendDigits(out, time.msec(), 3);
    }
}

} // namespace

QString InvariantFloat(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString InvariantDate(const QDate &value)
{
    if (!value.isValid())
        return QString();
    QString out;
    out.reserve(10);
    appendDate(out, value);
    return out;
}

QString InvariantTime(const QTime &value)
{
    if (!value.isValid())
        return QString();
    QString out;
    out.reserve(12);
    appendTime(out, value);
    return out;
}

QString InvariantDateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return QString();
    QString out;
    out.reserve(23);
    appendDate(out, date);
    out += QLatin1Char(' ');
    appendTime(out, time);
    return out;
}

QString InvariantDateTime(const QDateTime &value)
{
    return InvariantDateTime(value.date(), value.time());
}

QString InvariantText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString *>(value.constData());
    case QMetaType::Double:
    case QMetaType::Float:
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
        return QString::fromLatin1(value.toByteArray());
    default:
        // integers, and whatever else Qt writes without a locale
        return value.toString();
    }
}

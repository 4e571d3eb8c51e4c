/*
 * Converts wall-clock readings between microsecond counts, ISO text, Qt's date and time types and
 * QVariant. TWallTime keeps microseconds since midnight and TWallDateTime microseconds since the
 * midnight of Julian day 0; each field is derived from that count by division. IsoScanner reads
 * bytes or UTF-16 units through one template, with ReadTime and ReadDateTime driving it.
 * IsoTimeChars writes the time part into a caller's buffer for both ToIso methods. WallClockOf
 * splits any supported variant into a date and a time, and AnyWallTime and AnyWallDateTime build
 * their values from it.
 */
#include "platform/core/wallclock.h"

#include <QDebug>

namespace {

constexpr qint64 USecsPerDay = TWallTime::USecsPerDay;
// Days from Julian day 0 a value may lie either way (some 290,000 years):
// their microseconds fit in 64 bits.
constexpr qint64 MaxDays = std::numeric_limits<qint64>::max() / USecsPerDay - 1;

// Rounds toward minus infinity. For a = -1 and b = USecsPerDay, q is 0, but the remainder is
// nonzero and the signs differ, so the result is -1. The microsecond before day 0 thus lies on day
// -1, and USecsOfDay gives 86,399,999,999 for it.
qint64 FloorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// "HH:mm:ss" and the fraction's digits after "." at out; gives the end.
char *IsoTimeChars(const TWallTime &time, char *out)
{
    const auto two = [&out](int n) {
        *out++ = char('0' + n / 10);
        *out++ = char('0' + n % 10);
    };
    two(time.Hour());
    *out++ = ':';
    two(time.Minute());
    *out++ = ':';
    two(time.Second());
    const int digits = time.FractionDigits();
    if (digits > 0) {
        *out++ = '.';
        int fraction = time.Microsecond();
        // For 120000 µs, FractionDigits gives 3, so three divisions leave 120. The next loop
        // writes that right to left as "120". At most 15 chars are written ("HH:mm:ss" plus "."
        // plus six digits), which fits chars[16] in ToIso.
        for (int i = 6; i > digits; --i)
            fraction /= 10;
        for (int i = digits - 1; i >= 0; --i) {
            out[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        out += digits;
    }
    return out;
}

// --- reading ISO texts, of Latin-1 bytes or UTF-16 alike ---

template <typename Char>
class IsoScanner
{
public:
    IsoScanner(const Char *text, qsizetype size) : m_p(text), m_end(text + size)
    {
        // Only blanks are trimmed, from both ends, so AtEnd later means that nothing but blanks
        // followed.
        while (m_p < m_end && Unit(*m_p) == ' ')
            ++m_p;
        while (m_end > m_p && Unit(m_end[-1]) == ' ')
            --m_end;
    }

    bool AtEnd() const { return m_p == m_end; }
    bool Peek(char c) const { return m_p < m_end && Unit(*m_p) == c; }
    bool Take(char c)
    {
        if (!Peek(c))
            return false;
        ++m_p;
        return true;
    }
    // Exactly n digits.
    bool Digits(int n, int &value)
    {
        if (m_end - m_p < n)
            return false;
        value = 0;
        for (int i = 0; i < n; ++i) {
            // Unit zero-extends, so a byte above 127 or a wide UTF-16 unit lands above '9' and is
            // rejected rather than wrapping into a digit.
            const int d = Unit(m_p[i]) - '0';
            if (d < 0 || d > 9)
                return false;
            value = value * 10 + d;
        }
        m_p += n;
        return true;
    }
    // One digit or more, as microseconds: the first six count, the rest are cut.
    bool Fraction(int &usecs)
    {
        usecs = 0;
        int count = 0;
        // ".1234567" gives 123456, with the seventh digit cut. ".5" gives 5, which the next loop
        // multiplies by ten five times, giving 500000.
        for (; m_p < m_end && Unit(*m_p) >= '0' && Unit(*m_p) <= '9'; ++m_p, ++count) {
            if (count < 6)
                usecs = usecs * 10 + (Unit(*m_p) - '0');
        }
        for (int i = count; i < 6; ++i)
            usecs *= 10;
        return count > 0;
    }
    bool Date(QDate &date)
    {
        int year, month, day;
        if (!Digits(4, year) || !Take('-') || !Digits(2, month) || !Take('-') || !Digits(2, day))
            return false;
        // QDate is invalid for a day that does not exist, such as month 13 or 30 February, so such
        // text fails.
        date = QDate(year, month, day);
        return date.isValid();
    }
    bool Time(TWallTime &time)
    {
        int hour, minute, second = 0, usecs = 0;
        if (!Digits(2, hour) || !Take(':') || !Digits(2, minute))
            return false;
        // Seconds are optional, so "12:30" reads as 12:30:00. A fraction is read only after
        // seconds.
        if (Take(':')) {
            if (!Digits(2, second))
                return false;
            if (Take('.') && !Fraction(usecs))
                return false;
        }
        time = TWallTime(hour, minute, second, usecs);
        return time.IsValid();
    }
    // A zone after a time (Z, +hh, +hh:mm, +hhmm), passed over; true at the end.
    bool ZoneToEnd()
    {
        int hours, minutes;
        if (Take('Z'))
            return AtEnd();
        if (!Take('+') && !Take('-'))
            return AtEnd();
        if (!Digits(2, hours))
            return false;
        if (AtEnd())
            return true;
        Take(':');
        return Digits(2, minutes) && AtEnd();
    }

private:
    static int Unit(Char c) { return int(static_cast<std::make_unsigned_t<Char>>(c)); }

    const Char *m_p;
    const Char *m_end;
};

template <typename Char>
bool ReadTime(const Char *text, qsizetype size, TWallTime &value)
{
    IsoScanner<Char> s(text, size);
    TWallTime time;
    if (!s.Time(time) || !s.ZoneToEnd())
        return false;
    value = time;
    return true;
}

template <typename Char>
bool ReadDateTime(const Char *text, qsizetype size, TWallDateTime &value)
{
    IsoScanner<Char> s(text, size);
    QDate date;
    TWallTime time(0, 0, 0);
    if (!s.Date(date))
        return false;
    // A date alone keeps the midnight set above. Otherwise a blank or a T must come before the
    // time.
    if (!s.AtEnd() && ((!s.Take(' ') && !s.Take('T')) || !s.Time(time) || !s.ZoneToEnd()))
        return false;
    value = TWallDateTime(date, time);
    return value.IsValid();
}

const char16_t *Utf16(QStringView text)
{
    // char16_t has the layout of QChar's UTF-16 units, so IsoScanner<char16_t> reads the view's
    // storage directly.
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// The converters of QVariant, registered when the program starts.
[[maybe_unused]] const bool Registered = [] {
    QMetaType::registerConverter<TWallTime, QTime>(&TWallTime::ToTime);
    QMetaType::registerConverter<TWallTime, QString>(&TWallTime::ToIso);
    QMetaType::registerConverter<QTime, TWallTime>(&TWallTime::FromTime);
    QMetaType::registerConverter<TWallDateTime, QDateTime>(&TWallDateTime::ToDateTime);
    QMetaType::registerConverter<TWallDateTime, QDate>(&TWallDateTime::Date);
    QMetaType::registerConverter<TWallDateTime, QTime>([](const TWallDateTime &value) { return value.Time().ToTime(); });
    QMetaType::registerConverter<TWallDateTime, QString>(&TWallDateTime::ToIso);
    QMetaType::registerConverter<QDateTime, TWallDateTime>(&TWallDateTime::FromDateTime);
    QMetaType::registerConverter<QDate, TWallDateTime>([](const QDate &date) { return TWallDateTime(date); });
    return true;
}();

} // namespace

// --- TWallTime ---

TWallTime::TWallTime(int hour, int minute, int second, int microsecond)
{
    // A part out of range leaves m_usecs at -1, which is invalid. 23:59:59.999999 gives
    // 86,399,999,999.
    if (hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && microsecond >= 0
        && microsecond < 1'000'000)
        m_usecs = ((qint64(hour) * 60 + minute) * 60 + second) * 1'000'000 + microsecond;
}

TWallTime TWallTime::FromUSecs(qint64 usecsSinceMidnight)
{
    TWallTime time;
    if (usecsSinceMidnight >= 0 && usecsSinceMidnight < USecsPerDay)
        time.m_usecs = usecsSinceMidnight;
    return time;
}

TWallTime TWallTime::FromTime(const QTime &time)
{
    // Milliseconds are scaled up, so a value from a QTime never has digits below the millisecond.
    return time.isValid() ? FromUSecs(qint64(time.msecsSinceStartOfDay()) * 1000) : TWallTime();
}

int TWallTime::FractionDigits() const
{
    const int fraction = Microsecond();
    if (fraction == 0)
        return 0;
    // 123400 fails the check for 1000 but passes the one for 100, so it gets 4 digits: "1234".
    if (fraction % 1000 == 0)
        return 3;
    if (fraction % 100 == 0)
        return 4;
    return fraction % 10 == 0 ? 5 : 6;
}

QTime TWallTime::ToTime() const
{
    // Integer division drops the last three digits, so 999 µs becomes 0 ms.
    return IsValid() ? QTime::fromMSecsSinceStartOfDay(int(m_usecs / 1000)) : QTime();
}

QString TWallTime::ToIso() const
{
    if (!IsValid())
        return QString();
    char chars[16];
    return QString::fromLatin1(chars, IsoTimeChars(*this, chars) - chars);
}

// --- TWallDateTime ---

TWallDateTime::TWallDateTime(const QDate &date, const TWallTime &time)
{
    if (!date.isValid() || !time.IsValid())
        return;
    const qint64 day = date.toJulianDay();
    // A day outside ±MaxDays leaves the value invalid rather than overflowing.
    if (day >= -MaxDays && day <= MaxDays)
        m_usecs = day * USecsPerDay + time.USecs();
}

TWallDateTime TWallDateTime::FromDateTime(const QDateTime &value)
{
    return TWallDateTime(value.date(), TWallTime::FromTime(value.time()));
}

qint64 TWallDateTime::JulianDay() const
{
    return FloorDiv(m_usecs, USecsPerDay);
}

qint64 TWallDateTime::USecsOfDay() const
{
    // Because JulianDay rounds down, this always lies between 0 and USecsPerDay - 1, even before
    // day 0.
    return m_usecs - JulianDay() * USecsPerDay;
}

QDate TWallDateTime::Date() const
{
    return IsValid() ? QDate::fromJulianDay(JulianDay()) : QDate();
}

TWallTime TWallDateTime::Time() const
{
    return IsValid() ? TWallTime::FromUSecs(USecsOfDay()) : TWallTime();
}

QDateTime TWallDateTime::ToDateTime() const
{
    return IsValid() ? QDateTime(Date(), Time().ToTime(), Qt::UTC) : QDateTime();
}

QString TWallDateTime::ToIso() const
{
    if (!IsValid())
        return QString();
    const QDate date = Date();
    char chars[32];
    char *out = chars;
    // Years 1 to 9999 are written here as four digits plus "-MM-dd" and a blank. That is 11 chars,
    // and with the time at most 26, within chars[32].
    if (date.year() >= 1 && date.year() <= 9999) {
        // the date's digits written here, as the time's: one text made per value
        int year = date.year();
        for (int i = 3; i >= 0; --i, year /= 10)
            out[i] = char('0' + year % 10);
        out += 4;
        for (const int part : {date.month(), date.day()}) {
            *out++ = '-';
            *out++ = char('0' + part / 10);
            *out++ = char('0' + part % 10);
        }
        *out++ = ' ';
        return QString::fromLatin1(chars, IsoTimeChars(Time(), out) - chars);
    }
    // Other years take QDate's own ISO text, followed by the time written into the unused buffer.
    QString text = date.toString(Qt::ISODate);
    text += QLatin1Char(' ');
    text += QLatin1String(chars, IsoTimeChars(Time(), chars) - chars);
    return text;
}

QDebug operator<<(QDebug debug, const TWallTime &value)
{
    // The saver restores the stream's spacing when the function returns.
    QDebugStateSaver saver(debug);
    debug.nospace() << "TWallTime(" << (value.IsValid() ? value.ToIso() : QStringLiteral("invalid")) << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const TWallDateTime &value)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "TWallDateTime(" << (value.IsValid() ? value.ToIso() : QStringLiteral("invalid")) << ')';
    return debug;
}

bool WallClockOf(const QVariant &value, QDate &date, TWallTime &time)
{
    // Qt's built-in types are matched by id; the two wall-clock types are checked after the
    // switch.
    switch (value.typeId()) {
    case QMetaType::QDate:
        date = value.toDate();
        // A date gives midnight, but an invalid date gives an invalid time too.
        time = date.isValid() ? TWallTime(0, 0, 0) : TWallTime();
        return true;
    case QMetaType::QTime:
        date = QDate();
        time = TWallTime::FromTime(value.toTime());
        return true;
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        date = dateTime.date();
        time = TWallTime::FromTime(dateTime.time());
        return true;
    }
    default:
        break;
    }
    if (IsWallTime(value)) {
        date = QDate();
        time = WallTimeOf(value);
        return true;
    }
    if (IsWallDateTime(value)) {
        date = WallDateTimeOf(value).Date();
        time = WallDateTimeOf(value).Time();
        return true;
    }
    return false;
}

TWallTime AnyWallTime(const QVariant &value)
{
    QDate date;
    TWallTime time;
    return WallClockOf(value, date, time) ? time : TWallTime();
}

TWallDateTime AnyWallDateTime(const QVariant &value)
{
    QDate date;
    TWallTime time;
    // A time alone has an invalid date, so the result is invalid.
    return WallClockOf(value, date, time) ? TWallDateTime(date, time) : TWallDateTime();
}

bool ReadIsoTime(QStringView text, TWallTime &value)
{
    return ReadTime(Utf16(text), text.size(), value);
}

bool ReadIsoTime(const char *text, qsizetype size, TWallTime &value)
{
    return ReadTime(text, size, value);
}

bool ReadIsoDateTime(QStringView text, TWallDateTime &value)
{
    return ReadDateTime(Utf16(text), text.size(), value);
}

bool ReadIsoDateTime(const char *text, qsizetype size, TWallDateTime &value)
{
    return ReadDateTime(text, size, value);
}

bool ReadIsoDate(const char *text, qsizetype size, QDate &value)
{
    // Only a date with nothing after it is accepted, so a date followed by a time fails here.
    IsoScanner<char> s(text, size);
    QDate date;
    if (!s.Date(date) || !s.AtEnd())
        return false;
    value = date;
    return true;
}

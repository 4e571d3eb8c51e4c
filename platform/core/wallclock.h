#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <compare>
#include <limits>

class QDebug;

// Dates and times as a database holds them: readings of a wall clock, to the
// microsecond, in no time zone. A value never passes through the machine's
// zone, so every value a database holds (02:30 on the night the clocks go
// forward too) exists here whatever the zone, with every digit of its
// fraction of a second. A date alone is a QDate, which has no zone either.
//
// Both types are cheap to copy (eight bytes), ordered, and registered as Qt
// metatypes with converters: QVariant::toTime() and toDateTime() give
// QTime and QDateTime (in Qt::UTC, never local time; milliseconds, the
// digits beyond cut) for code that needs no more, toString() the ISO text
// with every digit (ToIso). QVariant::fromValue wraps them.

// A time of day, 00:00:00 to 23:59:59.999999.
class TWallTime
{
public:
    static constexpr qint64 USecsPerDay = 86'400'000'000;

    // Invalid.
    constexpr TWallTime() = default;
    // Invalid unless each part lies within its range.
    TWallTime(int hour, int minute, int second, int microsecond = 0);
    // Invalid outside a day.
    static TWallTime FromUSecs(qint64 usecsSinceMidnight);
    // A QTime's milliseconds; invalid for an invalid QTime.
    static TWallTime FromTime(const QTime &time);

    bool IsValid() const { return m_usecs >= 0; }
    qint64 USecs() const { return m_usecs; }
    int Hour() const { return int(m_usecs / 3'600'000'000); }
    int Minute() const { return int(m_usecs / 60'000'000 % 60); }
    int Second() const { return int(m_usecs / 1'000'000 % 60); }
    int Microsecond() const { return int(m_usecs % 1'000'000); }
    // The digits of its fraction of a second a text gives: none for a whole
    // second, 3 for whole milliseconds, else the fewest of 4 to 6 that hold it.
    int FractionDigits() const;
    // The milliseconds, the digits beyond cut; an invalid QTime for an invalid value.
    QTime ToTime() const;
    // HH:mm:ss and the fraction's FractionDigits after "."; empty when invalid.
    QString ToIso() const;

    friend bool operator==(TWallTime, TWallTime) = default;
    friend auto operator<=>(TWallTime, TWallTime) = default;

private:
    qint64 m_usecs = -1;
};

// A date and a time of day.
class TWallDateTime
{
public:
    // Invalid.
    constexpr TWallDateTime() = default;
    // Invalid when either is, or the date lies beyond some 290,000 years.
    TWallDateTime(const QDate &date, const TWallTime &time);
    explicit TWallDateTime(const QDate &date) : TWallDateTime(date, TWallTime(0, 0, 0)) {}
    // The date and time a QDateTime reads, in whatever zone it is (one that
    // Qt finds invalid in its zone's gap keeps them too); its milliseconds.
    static TWallDateTime FromDateTime(const QDateTime &value);

    bool IsValid() const { return m_usecs != Invalid; }
    QDate Date() const;
    TWallTime Time() const;
    // The date's day and the time's microseconds since midnight.
    qint64 JulianDay() const;
    qint64 USecsOfDay() const;
    // The value in Qt::UTC with its milliseconds (the digits beyond cut);
    // an invalid QDateTime for an invalid value.
    QDateTime ToDateTime() const;
    // yyyy-MM-dd HH:mm:ss and the fraction as TWallTime::ToIso writes it; empty when invalid.
    QString ToIso() const;

    friend bool operator==(TWallDateTime, TWallDateTime) = default;
    friend auto operator<=>(TWallDateTime, TWallDateTime) = default;

private:
    static constexpr qint64 Invalid = std::numeric_limits<qint64>::min();
    qint64 m_usecs = Invalid;   // since the midnight that begins Julian day 0
};

Q_DECLARE_METATYPE(TWallTime)
Q_DECLARE_METATYPE(TWallDateTime)

QDebug operator<<(QDebug debug, const TWallTime &value);
QDebug operator<<(QDebug debug, const TWallDateTime &value);

inline bool IsWallTime(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<TWallTime>();
}
inline bool IsWallDateTime(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<TWallDateTime>();
}
// The value of a variant that holds one, unchecked.
inline const TWallTime &WallTimeOf(const QVariant &value)
{
    return *static_cast<const TWallTime *>(value.constData());
}
inline const TWallDateTime &WallDateTimeOf(const QVariant &value)
{
    return *static_cast<const TWallDateTime *>(value.constData());
}

// The wall-clock reading of a variant holding a date, a time or a date-time
// (QDate, QTime, QDateTime or one of the types above; a date's time is
// midnight, a time's date invalid, both invalid for an invalid date): false
// for any other value.
bool WallClockOf(const QVariant &value, QDate &date, TWallTime &time);
// The time, or the date and time, such a variant reads (a date-time's
// time; a time's date invalid); invalid for any other value.
TWallTime AnyWallTime(const QVariant &value);
TWallDateTime AnyWallDateTime(const QVariant &value);
inline TWallTime ToWallTime(const QVariant &value)
{
    return IsWallTime(value) ? WallTimeOf(value) : AnyWallTime(value);
}
inline TWallDateTime ToWallDateTime(const QVariant &value)
{
    return IsWallDateTime(value) ? WallDateTimeOf(value) : AnyWallDateTime(value);
}

// ISO 8601 texts as databases write them: yyyy-MM-dd, HH:mm[:ss[.f]], and
// both with a blank or a T between. A fraction keeps six digits, those
// beyond cut (never rounded into the next second); a zone after the time
// (Z, +02:00) is passed over: the reading is what it says. Blanks around
// the text are passed over. False for any other text, or a date or time
// that does not exist.
bool ReadIsoTime(QStringView text, TWallTime &value);
bool ReadIsoTime(const char *text, qsizetype size, TWallTime &value);
// A date alone is its midnight.
bool ReadIsoDateTime(QStringView text, TWallDateTime &value);
bool ReadIsoDateTime(const char *text, qsizetype size, TWallDateTime &value);
bool ReadIsoDate(const char *text, qsizetype size, QDate &value);

#pragma once

#include "platform/core/wallclock.h"

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Number and date formats of the user's locale, in the class library's
// pattern language ("dd.mm.yyyy", "hh:nn:ss"; "/" and ":" stand for the
// separators). The program holds one such object, FormatSettings(); filters,
// expressions, parameter texts and text files read it, and tests pin it.
struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('-');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    QString LongDateFormat = QStringLiteral("yyyy/mm/dd");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    int TwoDigitYearCenturyWindow = 50;

    // The settings of a Qt locale; the C locale gives the defaults above.
    // Dates get four digits of their year whatever the locale writes. A date
    // and a time are their numbers, the locale's separators between them and
    // its AM/PM marker: a zone, words and invisible marks of its patterns are
    // left out, and numbers that stood between words are joined by the
    // separator. A date ends with its separator where the locale writes one
    // after the year ("1969. 07. 20."); the readers take it, and blanks of
    // any width and invisible marks between the parts.
    static TFormatSettings fromLocale(const QLocale &locale);
};

// The program's format settings: the system locale's until someone assigns them.
TFormatSettings &FormatSettings();

// Local times in the system's time zone as it is now, the zone file read
// once: without TZ the C library looks at the file again for every local
// time it converts (each QDateTime made in local time, a file-system call
// each). TZ is set to the name of the zone /etc/localtime links to; a TZ the
// user set stays, and without such a name TZ stays unset. Called once at
// start-up, before any thread.
void ReadLocalTimeZoneOnce();

// Date-time values as the class library counts them: days since 1899-12-30,
// the fraction of a day as the time. Zero is "no date" for many fields.
// A QDateTime counts by the date and time it reads, whatever its zone.
double DateTimeToDouble(const QDateTime &value);
double DateTimeToDouble(const TWallDateTime &value);
// The same from a date and a time of day, without a QDateTime (see FormatDateTime).
double DateTimeToDouble(const QDate &date, const QTime &time);
double DateTimeToDouble(const QDate &date, const TWallTime &time);
// Whether the value is a date the class library can hold, 0001-01-01 to
// 9999-12-31 (day numbers -693593 to 2958465 with their times).
bool IsDateTimeValue(double value);
// An invalid value for a number that is no date (IsDateTimeValue); the
// time to the microsecond, the QDateTime (in Qt::UTC) to the millisecond.
TWallDateTime DoubleToWallDateTime(double value);
QDateTime DoubleToDateTime(double value);
// 1899-12-30, the day date-time numbers count from: the date a time of
// day alone stands on.
QDate ZeroDate();

// A value in a format of the class library's pattern language ("z" its
// milliseconds, "c" DateTimeToStr's text); a QDateTime by the date and time
// it reads.
QString FormatDateTime(const QString &format, const QDateTime &value,
                       const TFormatSettings &settings = FormatSettings());
// The same from a date and a time of day.
QString FormatDateTime(const QString &format, const QDate &date, const QTime &time,
                       const TFormatSettings &settings = FormatSettings());
QString FormatDateTime(const QString &format, const QDate &date, const TWallTime &time,
                       const TFormatSettings &settings = FormatSettings());
// The short date format; the long time format, its seconds followed by the
// decimal separator and the fraction's digits where the time has any (three
// for whole milliseconds, else as many of four to six as it takes).
QString DateToStr(const QDate &value, const TFormatSettings &settings = FormatSettings());
QString TimeToStr(const QTime &value, const TFormatSettings &settings = FormatSettings());
QString TimeToStr(const TWallTime &value, const TFormatSettings &settings = FormatSettings());
// The date, followed by the time (as TimeToStr gives it) unless it is midnight.
QString DateTimeToStr(const QDateTime &value, const TFormatSettings &settings = FormatSettings());
QString DateTimeToStr(const TWallDateTime &value, const TFormatSettings &settings = FormatSettings());

// Reading dates and times in the settings' order and separators; the
// Str... forms raise EConvertError ("'x' is not a valid date" and so on).
// Two digits of a year fall into the hundred years that begin
// TwoDigitYearCenturyWindow years before this one; a fraction of a second
// after the decimal separator is a fraction (".5" half a second), its
// digits beyond the microseconds cut (a QTime's and a QDateTime's beyond
// the milliseconds). A QDateTime is made in Qt::UTC: every reading exists.
bool TryStrToDate(const QString &text, QDate &value, const TFormatSettings &settings = FormatSettings());
bool TryStrToTime(const QString &text, QTime &value, const TFormatSettings &settings = FormatSettings());
bool TryStrToTime(const QString &text, TWallTime &value, const TFormatSettings &settings = FormatSettings());
bool TryStrToDateTime(const QString &text, QDateTime &value, const TFormatSettings &settings = FormatSettings());
bool TryStrToDateTime(const QString &text, TWallDateTime &value, const TFormatSettings &settings = FormatSettings());
QDate StrToDate(const QString &text, const TFormatSettings &settings = FormatSettings());
QTime StrToTime(const QString &text, const TFormatSettings &settings = FormatSettings());
TWallTime StrToWallTime(const QString &text, const TFormatSettings &settings = FormatSettings());
QDateTime StrToDateTime(const QString &text, const TFormatSettings &settings = FormatSettings());
TWallDateTime StrToWallDateTime(const QString &text, const TFormatSettings &settings = FormatSettings());

// Numbers with the settings' decimal separator (no thousands separators).
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings = FormatSettings());
double StrToFloat(const QString &text, const TFormatSettings &settings = FormatSettings());
// A whole number, blanks around it allowed.
int StrToInt(const QString &text);
// Up to 15 significant digits, no exponent for ordinary magnitudes.
QString FloatToStr(double value, const TFormatSettings &settings = FormatSettings());
// The same text as UTF-8 at out (room for 64 bytes); gives its end.
char *FloatToUtf8(double value, char *out, const TFormatSettings &settings = FormatSettings());

#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

// Dates and times read by a mask of the format letters d, m, y (dates) and
// h, n, s (times). Doubled letters ("dd.mm.yyyy", "hh:nn:ss") read each part
// at the position where it stands in the mask, and there "zzz" reads the
// milliseconds ("hh:nn:ss.zzz"); single letters ("d/m/yy",
// "h:n:s") split the text at the mask's separator and take the parts in the
// mask's order. Two-digit years 0-79 are 2000-2079, 80-99 are 1980-1999; a
// mask without a year takes the year of today (the current date when
// today is not given).
//
// A mask of neither form raises Exception ("Unable to parse date mask x.");
// a part that is not a number or out of range raises EConvertError.

// The date at midnight, in Qt::UTC (a reading every date has, whatever the
// machine's time zone).
QDateTime StrToDateByMask(const QString &text, const QString &mask, const QDate &today = QDate());
// The time of day on the zero date (1899-12-30), in Qt::UTC.
QDateTime StrToTimeByMask(const QString &text, const QString &mask);

// The same as Qt's plain date and time, which need no time zone.
QDate DateByMask(QStringView text, const QString &mask, const QDate &today = QDate());
QTime TimeByMask(QStringView text, const QString &mask);

quint16 YearOf(const QDateTime &value);

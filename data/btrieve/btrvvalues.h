#pragma once

#include "data/btrieve/btrvfields.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

// Time stamps count 100-nanosecond ticks since 0001-01-01 00:00 UTC; the
// program shows them in local time.
constexpr qint64 BTRVTicksPerMSec = 10000;
constexpr qint64 BTRVTimeStampEpochMSecs = 62135596800000LL; // 0001-01-01 to 1970-01-01
qint64 BTRVTicksFromDateTime(const QDateTime &value);
// The zone they are shown in: the system's, looked up once (converting
// through it is many times faster than through the C library's local time).
const QTimeZone &BTRVLocalZone();
QDateTime BTRVDateTimeFromTicks(qint64 ticks);

// The values an integer type holds; false for the other types.
bool BTRVIntegerRange(TBTRVDataType type, qint64 &minimum, qint64 &maximum);

// A time's four bytes: hundredths, seconds, minutes, hours. 00:00:00.01
// stands for midnight, so midnight is written that way; an invalid time
// reads as an invalid QTime.
QTime BTRVTimeFromBytes(const char *bytes);
void BTRVTimeToBytes(const QTime &time, char *bytes);
// A date's four bytes: day, month, 16-bit year.
void BTRVDateToBytes(const QDate &date, char *bytes);

#pragma once

#include "platform/core/wallclock.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// Values as text for a database or a file rather than for the user: one
// form whatever the user's locale, which reads back as the same value.
// The locale's forms (FormatSettings, VarToStr) serve the user beside it.
//   numbers     "." for the point and the fewest digits that tell the value
//               from every other double (1.5, 0.1, 1e+20)
//   dates       yyyy-MM-dd
//   times       HH:mm:ss, and the fraction where the time has one (three
//               digits for whole milliseconds, else four to six: ToIso)
//   date-times  the date, a blank and the time, midnight too
QString InvariantFloat(double value);
QString InvariantDate(const QDate &value);
QString InvariantTime(const QTime &value);
QString InvariantTime(const TWallTime &value);
QString InvariantDateTime(const QDate &date, const QTime &time);
QString InvariantDateTime(const QDateTime &value);
QString InvariantDateTime(const TWallDateTime &value);

// Any value by its type as above; integers as their digits, Booleans as
// "True" and "False", texts as they are, bytes as Latin-1, Null and
// Unassigned as an empty text.
QString InvariantText(const QVariant &value);

// The parts of a date, a time of day or both written in an ISO form, as
// databases write them and SQLite's date and time functions read them:
// yyyy-MM-dd; HH:mm, HH:mm:ss or HH:mm:ss with any digits of a second after
// a point; the date, a blank or a T, and the time. The date and the time as
// written (either empty where the text has none), unchecked against the
// calendar and the clock; nothing for a text in any other form.
struct TIsoDateTimeParts
{
    QString Date;
    QString Time;
};
std::optional<TIsoDateTimeParts> IsoDateTimeParts(const QString &text);

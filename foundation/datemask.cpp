#include "foundation/datemask.h"

#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace {

// 1-based position of the first occurrence of what in mask, 0 when absent.
int positionOf(const QString &mask, const char *what)
{
    return int(mask.indexOf(QLatin1String(what))) + 1;
}

int toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// The characters of text where a fixed-position part stands in the mask.
int fixedPart(const QString &text, int position, int length)
{
    return toInteger(text.mid(position - 1, length));
}

// Two-digit years: 0-79 are 2000-2079, 80-99 are 1980-1999.
int completeYear(int year)
{
    if (year < 0 || year > 99)
        return year;
    return year < 80 ? 2000 + year : 1900 + year;
}

// The separator of a separator-form mask: the character before the later
// of its two leading components.
QChar separatorOf(const QString &mask, int first, int second)
{
    return mask.at(qMax(first, second) - 2);
}

struct Component
{
    int position; // in the mask, 1-based; 0 when the mask lacks it
    int *value;
};

// Separator form: one part of the text per component present in the mask,
// in the order the components stand there; the last part is the rest of
// the text, so a surplus separator makes it no number. False when no
// component starts the mask.
bool readSeparated(const QString &text, QChar separator, QList<Component> components)
{
    components.removeIf([](const Component &c) { return c.position == 0; });
    std::sort(components.begin(), components.end(),
              [](const Component &a, const Component &b) { return a.position < b.position; });
    if (components.first().position != 1)
        return false;
    const QStringList pieces = text.split(separator);
    const int last = int(components.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const QString part = i < last ? pieces.value(i) : pieces.mid(i).join(separator);
        *components.at(i).value = toInteger(part);
    }
    return true;
}

[[noreturn]] void rejectMask(const char *what, const QString &mask)
{
    throw Exception(QStringLiteral("Unable to parse %1 mask %2.").arg(QLatin1String(what), mask));
}

} // namespace

QDateTime StrToDateByMask(const QString &text, const QString &mask, const QDate &today)
{
    const int d = positionOf(mask, "d"), m = positionOf(mask, "m");
    const int dd = positionOf(mask, "dd"), mm = positionOf(mask, "mm");
    const int yy = positionOf(mask, "yy"), yyyy = positionOf(mask, "yyyy");
    int day = 0, month = 0, year = YearOf(QDateTime(today, QTime(0, 0)));
    if (dd && mm) {
        day = fixedPart(text, dd, 2);
        month = fixedPart(text, mm, 2);
        if (yyyy)
            year = fixedPart(text, yyyy, 4);
        else if (yy)
            year = completeYear(fixedPart(text, yy, 2));
    } else if (d && m && !dd && !mm) {
        const Component parts[] = {{d, &day}, {m, &month}, {yyyy ? yyyy : yy, &year}};
        if (!readSeparated(text, separatorOf(mask, d, m), QList<Component>(std::begin(parts), std::end(parts))))
            rejectMask("date", mask);
        if (yy && !yyyy)
            year = completeYear(year);
    } else {
        rejectMask("date", mask);
    }
    const QDate date(year, month, day);
    if (year < 1 || year > 9999 || !date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return QDateTime(date, QTime(0, 0));
}

QDateTime StrToTimeByMask(const QString &text, const QString &mask)
{
    const int h = positionOf(mask, "h"), n = positionOf(mask, "n"), s = positionOf(mask, "s");
    const int hh = positionOf(mask, "hh"), nn = positionOf(mask, "nn"), ss = positionOf(mask, "ss");
    int hours = 0, minutes = 0, seconds = 0;
    if (hh && nn && ss) {
        hours = fixedPart(text, hh, 2);
        minutes = fixedPart(text, nn, 2);
        seconds = fixedPart(text, ss, 2);
    } else if (h && n && s && !hh && !nn && !ss) {
        const Component parts[] = {{h, &hours}, {n, &minutes}, {s, &seconds}};
        if (!readSeparated(text, separatorOf(mask, h, n), QList<Component>(std::begin(parts), std::end(parts))))
            rejectMask("time", mask);
    } else {
        rejectMask("time", mask);
    }
    const QTime time(hours, minutes, seconds);
    if (!time.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return QDateTime(ZeroDateTime().date(), time);
}

quint16 YearOf(const QDateTime &value)
{
    return quint16(value.date().year());
}

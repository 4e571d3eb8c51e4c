#include "foundation/datemask.h"

#include "foundation/stringutils.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"

#include <algorithm>
#include <array>

namespace {

// 1-based position of the first occurrence of what in mask, 0 when absent.
int positionOf(const QString &mask, const char *what)
{
    return int(mask.indexOf(QLatin1String(what))) + 1;
}

using Positions = std::array<int, 6>;

// The positions of six letter groups in a mask. A scan reads many texts by
// one mask: the positions are kept for the mask last asked for, per kind.
template <const char *const *groups>
const Positions &positionsIn(const QString &mask)
{
    thread_local QString cachedMask;
    thread_local Positions cached{};
    if (!mask.isSharedWith(cachedMask) && mask != cachedMask) {
        cachedMask = mask;
        for (size_t i = 0; i < cached.size(); ++i)
            cached[i] = positionOf(mask, groups[i]);
    }
    return cached;
}

constexpr const char *dateGroups[] = {"d", "m", "dd", "mm", "yy", "yyyy"};
constexpr const char *timeGroups[] = {"h", "n", "s", "hh", "nn", "ss"};

int toInteger(QStringView text)
{
    int value = 0;
    if (!TextToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// The characters of text where a fixed-position part stands in the mask.
int fixedPart(QStringView text, int position, int length)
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
using Components = std::array<Component, 3>;

// Separator form: one part of the text per component present in the mask,
// in the order the components stand there; the last part is the rest of
// the text, so a surplus separator makes it no number. False when no
// component starts the mask.
bool readSeparated(QStringView text, QChar separator, Components components)
{
    const auto end = std::remove_if(components.begin(), components.end(),
                                    [](const Component &c) { return c.position == 0; });
    // in mask order (three at most: sorted by hand)
    for (auto i = components.begin() + 1; i < end; ++i) {
        for (auto j = i; j > components.begin() && (j - 1)->position > j->position; --j)
            std::swap(*(j - 1), *j);
    }
    if (components.begin() == end || components.front().position != 1)
        return false;
    qsizetype from = 0;
    for (auto component = components.begin(); component != end; ++component) {
        QStringView part;
        if (from <= text.size()) {
            const qsizetype at = component + 1 == end ? -1 : text.indexOf(separator, from);
            part = at < 0 ? text.mid(from) : text.mid(from, at - from);
            from = at < 0 ? text.size() + 1 : at + 1;
        }
        *component->value = toInteger(part);
    }
    return true;
}

[[noreturn]] void rejectMask(const char *what, const QString &mask)
{
    throw Exception(QStringLiteral("Unable to parse %1 mask %2.").arg(QLatin1String(what), mask));
}

} // namespace

QDate DateByMask(QStringView text, const QString &mask, const QDate &today)
{
    const auto [d, m, dd, mm, yy, yyyy] = positionsIn<dateGroups>(mask);
    int day = 0, month = 0, year = 0;
    const auto currentYear = [&today] {
        return (today.isValid() ? today : QDate::currentDate()).year();
    };
    if (dd && mm) {
        day = fixedPart(text, dd, 2);
        month = fixedPart(text, mm, 2);
        if (yyyy)
            year = fixedPart(text, yyyy, 4);
        else if (yy)
            year = completeYear(fixedPart(text, yy, 2));
        else
            year = currentYear();
    } else if (d && m && !dd && !mm) {
        if (!readSeparated(text, separatorOf(mask, d, m), {{{d, &day}, {m, &month}, {yyyy ? yyyy : yy, &year}}}))
            rejectMask("date", mask);
        if (!yy)
            year = currentYear();
        else if (!yyyy)
            year = completeYear(year);
    } else {
        rejectMask("date", mask);
    }
    const QDate date(year, month, day);
    if (year < 1 || year > 9999 || !date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return date;
}

QDateTime StrToDateByMask(const QString &text, const QString &mask, const QDate &today)
{
    return QDateTime(DateByMask(text, mask, today), QTime(0, 0), Qt::UTC);
}

QTime TimeByMask(QStringView text, const QString &mask)
{
    const auto [h, n, s, hh, nn, ss] = positionsIn<timeGroups>(mask);
    int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    if (hh && nn && ss) {
        hours = fixedPart(text, hh, 2);
        minutes = fixedPart(text, nn, 2);
        seconds = fixedPart(text, ss, 2);
        if (const int zzz = positionOf(mask, "zzz"))
            milliseconds = fixedPart(text, zzz, 3);
    } else if (h && n && s && !hh && !nn && !ss) {
        if (!readSeparated(text, separatorOf(mask, h, n), {{{h, &hours}, {n, &minutes}, {s, &seconds}}}))
            rejectMask("time", mask);
    } else {
        rejectMask("time", mask);
    }
    const QTime time(hours, minutes, seconds, milliseconds);
    if (!time.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return time;
}

QDateTime StrToTimeByMask(const QString &text, const QString &mask)
{
    return QDateTime(ZeroDate(), TimeByMask(text, mask), Qt::UTC);
}

quint16 YearOf(const QDateTime &value)
{
    return quint16(value.date().year());
}

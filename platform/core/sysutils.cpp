#include "platform/core/sysutils.h"

#include "platform/core/exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

const QDate dateBase(1899, 12, 30);
constexpr qint64 msecsPerDay = 24LL * 60 * 60 * 1000;

// A locale's date or time pattern in Qt's language, cut into the fields kept
// (the numbers of a date or a time, the AM/PM marker) and the texts between
// them. Fields of other kinds (a zone, a day period, words such as "ч" or
// "時") and quoted literals are dropped, and the text beside them is marked:
// it belongs to them. Invisible format characters (the marks that order a
// right-to-left text) go.
struct LocalePattern
{
    struct Field
    {
        QChar letter;   // d, M, y; h, H, m, s, or a for the AM/PM marker
        int count;
    };
    struct Gap
    {
        QString text;   // punctuation and blanks, a run of blanks as one
        bool dropped = false;
    };
    QList<Field> fields;
    QList<Gap> gaps;    // gaps[i] before fields[i]; one more after the last

    LocalePattern(const QString &qt, bool isDate)
    {
        gaps.append(Gap());
        const QString kept = isDate ? QStringLiteral("dMy") : QStringLiteral("hHmsaA");
        for (int i = 0; i < qt.size(); ++i) {
            const QChar c = qt.at(i);
            if (c.category() == QChar::Other_Format)
                continue;
            if (c == QLatin1Char('\'')) {
                const int end = qt.indexOf(QLatin1Char('\''), i + 1);
                i = end < 0 ? qt.size() : end;
                gaps.last().dropped = true;
            } else if (c.isLetter() || c.isMark()) {
                int count = 1;
                while (i + count < qt.size() && qt.at(i + count) == c)
                    ++count;
                i += count - 1;
                if (!kept.contains(c)) {
                    gaps.last().dropped = true;
                    continue;
                }
                const bool marker = c.toLower() == QLatin1Char('a');
                if (marker && i + 1 < qt.size() && qt.at(i + 1).toLower() == QLatin1Char('p'))
                    ++i;   // "AP", "ap" and "A" are one marker
                fields.append({marker ? QLatin1Char('a') : c, count});
                gaps.append(Gap());
            } else if (c.isSpace()) {
                if (!gaps.last().text.endsWith(QLatin1Char(' ')))
                    gaps.last().text += QLatin1Char(' ');
            } else {
                gaps.last().text += c;
            }
        }
    }

    int indexOf(QChar letter) const
    {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).letter == letter)
                return i;
        }
        return -1;
    }
    int hourIndex() const
    {
        const int h = indexOf(QLatin1Char('h'));
        return h >= 0 ? h : indexOf(QLatin1Char('H'));
    }
};

// The separator between the hour and the minutes when it is one mark with
// nothing else beside it ("H:mm", "H.mm"); a null character otherwise
// ("H時mm", "H 'h' mm", no minutes).
QChar timeSeparatorOf(const LocalePattern &pattern)
{
    const int hour = pattern.hourIndex();
    if (hour < 0 || hour + 1 >= pattern.fields.size() || pattern.fields.at(hour + 1).letter != QLatin1Char('m'))
        return {};
    const LocalePattern::Gap &gap = pattern.gaps.at(hour + 1);
    return !gap.dropped && gap.text.size() == 1 && gap.text != QLatin1String(" ") ? gap.text.at(0) : QChar();
}

// A time pattern in the class library's language ("h:nn:ss ampm", ":" the
// separator), the locale's fields in its order; an empty text when it has no
// hour. Between two numbers stands the separator: where the locale writes
// another mark, or words ("13時30分45秒"), the numbers are joined by the
// separator instead, their minutes and seconds with two digits. Anything
// before the first field or after the last (a zone and its brackets, "kl.")
// is dropped, and so are words between the marker and the hour.
QString timePatternFromQt(const LocalePattern &pattern, QChar separator)
{
    if (pattern.hourIndex() < 0)
        return {};
    QString result;
    bool joined = false;
    for (int i = 0; i < pattern.fields.size(); ++i) {
        const LocalePattern::Field &field = pattern.fields.at(i);
        const bool marker = field.letter == QLatin1Char('a');
        if (i > 0) {
            const LocalePattern::Gap &gap = pattern.gaps.at(i);
            const bool betweenNumbers = !marker && pattern.fields.at(i - 1).letter != QLatin1Char('a');
            joined = betweenNumbers && (gap.dropped || gap.text != separator);
            if (betweenNumbers)
                result += QLatin1Char(':');
            else
                result += gap.dropped ? QStringLiteral(" ") : gap.text;
        }
        if (marker)
            result += QStringLiteral("ampm");
        else if (field.letter.toLower() == QLatin1Char('h'))
            result += QString(qMin(field.count, 2), QLatin1Char('h'));
        else
            result += QString(joined ? 2 : qMin(field.count, 2), field.letter == QLatin1Char('m') ? QLatin1Char('n') : QLatin1Char('s'));
    }
    return result;
}

// A date pattern in the class library's language ("dd/mm/yyyy", "/" the
// separator, four digits of the year) and its separator: the first mark
// between the numbers. Blanks after it stay ("yyyy. MM. dd."), and so does
// the separator after the last number; where another text stands between two
// numbers ("dd/MM yyyy") the separator stands in its place. Empty when the
// locale's date is no day, month and year in digits: the defaults stay.
QString datePatternFromQt(const LocalePattern &pattern, QChar &separator)
{
    if (pattern.fields.size() != 3 || pattern.indexOf(QLatin1Char('d')) < 0 || pattern.indexOf(QLatin1Char('M')) < 0
        || pattern.indexOf(QLatin1Char('y')) < 0)
        return {};
    separator = QChar();
    for (int i = 1; i < 3 && separator.isNull(); ++i) {
        const QString mark = pattern.gaps.at(i).text.trimmed();
        if (!pattern.gaps.at(i).dropped && mark.size() == 1)
            separator = mark.at(0);
    }
    if (separator.isNull())
        return {};
    const auto cleanSeparator = [&](const LocalePattern::Gap &gap) {
        return !gap.dropped && gap.text.startsWith(separator)
               && (gap.text.size() == 1 || gap.text.mid(1) == QLatin1String(" "));
    };
    QString result;
    for (int i = 0; i < 3; ++i) {
        const LocalePattern::Field &field = pattern.fields.at(i);
        if (field.count > 2 && field.letter != QLatin1Char('y'))
            return {};   // names of days or months
        if (i > 0) {
            const LocalePattern::Gap &gap = pattern.gaps.at(i);
            result += cleanSeparator(gap) ? QLatin1Char('/') + gap.text.mid(1) : QStringLiteral("/");
        }
        if (field.letter == QLatin1Char('y'))
            result += QStringLiteral("yyyy");   // four digits however many the locale writes
        else
            result += QString(field.count, field.letter.toLower());
    }
    const LocalePattern::Gap &last = pattern.gaps.at(3);
    if (!last.dropped && last.text == separator)
        result += QLatin1Char('/');
    return result;
}

int runLength(const QString &format, int i)
{
    const QChar c = format.at(i).toLower();
    int n = 1;
    while (i + n < format.size() && format.at(i + n).toLower() == c)
        ++n;
    return n;
}

bool hasAmPm(const QString &format)
{
    return format.contains(u"am/pm", Qt::CaseInsensitive) || format.contains(u"a/p", Qt::CaseInsensitive)
        || format.contains(u"ampm", Qt::CaseInsensitive);
}

// n with at least width digits, zeros in front.
void appendDigits(QString &out, int n, int width)
{
    if (n < 0) {
        out += QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
        return;
    }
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

// A cursor over a text being scanned for a date or a time.
class Scanner
{
public:
    explicit Scanner(const QString &text) : m_text(text) {}

    // Blanks of any width (a no-break space, an ideographic one) and the
    // invisible marks that order a right-to-left text.
    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text.at(m_pos)))
            ++m_pos;
    }
    bool number(int &value, int &length)
    {
        skipBlanks();
        const int start = m_pos;
        qint64 n = 0;
        while (m_pos < m_text.size() && m_text.at(m_pos).isDigit() && m_pos - start < 9)
            n = n * 10 + m_text.at(m_pos++).digitValue();
        length = m_pos - start;
        value = int(n);
        return length > 0;
    }
    // The digits of a fraction of a second, right after its separator, as
    // microseconds: "5" is 500000 and "25" 250000; digits beyond the sixth are cut.
    bool microseconds(int &value)
    {
        const int start = m_pos;
        value = 0;
        for (; m_pos < m_text.size() && m_text.at(m_pos).isDigit(); ++m_pos) {
            if (m_pos - start < 6)
                value = value * 10 + m_text.at(m_pos).digitValue();
        }
        for (int digits = m_pos - start; digits < 6; ++digits)
            value *= 10;
        return m_pos > start;
    }
    bool character(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool word(const QString &w)
    {
        skipBlanks();
        if (!w.isEmpty() && m_text.mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) == 0) {
            m_pos += w.size();
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        skipBlanks();
        return m_pos >= m_text.size();
    }

private:
    static bool isBlank(QChar c)
    {
        return c == QLatin1Char(' ')
               || (c.unicode() >= 0x80
                   && (c.category() == QChar::Separator_Space || c.category() == QChar::Other_Format));
    }

    const QString &m_text;
    int m_pos = 0;
};

enum class DateOrder { DMY, MDY, YMD };

DateOrder dateOrder(const QString &format)
{
    for (const QChar c : format) {
        switch (c.toLower().toLatin1()) {
        case 'd': return DateOrder::DMY;
        case 'm': return DateOrder::MDY;
        case 'y': return DateOrder::YMD;
        default: break;
        }
    }
    return DateOrder::MDY;
}

bool scanDate(Scanner &s, QDate &date, const TFormatSettings &settings)
{
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!s.number(n1, l1) || !s.character(settings.DateSeparator) || !s.number(n2, l2))
        return false;
    const bool hasThird = s.character(settings.DateSeparator);
    if (hasThird && !s.number(n3, l3))
        return false;
    // the separator after the year where the locale writes one ("1969. 07. 20.")
    if (hasThird && settings.ShortDateFormat.endsWith(QLatin1Char('/')))
        s.character(settings.DateSeparator);
    const DateOrder order = dateOrder(settings.ShortDateFormat);
    int year, month, day, yearLength;
    if (!hasThird) {
        year = QDate::currentDate().year();
        yearLength = 4;
        if (order == DateOrder::DMY) {
            day = n1;
            month = n2;
        } else {
            month = n1;
            day = n2;
        }
    } else if (order == DateOrder::DMY) {
        day = n1; month = n2; year = n3; yearLength = l3;
    } else if (order == DateOrder::MDY) {
        month = n1; day = n2; year = n3; yearLength = l3;
    } else {
        year = n1; yearLength = l1; month = n2; day = n3;
    }
    if (year <= 99 && yearLength <= 2) {
        const int window = settings.TwoDigitYearCenturyWindow;
        const int pivot = QDate::currentDate().year() - window;
        year += pivot / 100 * 100;
        if (window > 0 && year < pivot)
            year += 100;
    }
    date = QDate(year, month, day);
    return date.isValid() && year >= 1;
}

bool scanTime(Scanner &s, TWallTime &time, const TFormatSettings &settings)
{
    auto amPm = [&]() {
        if (s.word(settings.TimeAMString) || s.word(QStringLiteral("AM")))
            return 0;
        if (s.word(settings.TimePMString) || s.word(QStringLiteral("PM")))
            return 12;
        return -1;
    };
    int baseHour = amPm();
    int hour, minute = 0, second = 0, usecs = 0, length;
    if (!s.number(hour, length))
        return false;
    if (s.character(settings.TimeSeparator)) {
        if (!s.number(minute, length))
            return false;
        if (s.character(settings.TimeSeparator)) {
            if (!s.number(second, length))
                return false;
            if (s.character(settings.DecimalSeparator) && !s.microseconds(usecs))
                return false;
        }
    }
    if (baseHour < 0)
        baseHour = amPm();
    if (baseHour >= 0) {
        if (hour == 0 || hour > 12)
            return false;
        hour = hour % 12 + baseHour;
    }
    time = TWallTime(hour, minute, second, usecs);
    return time.IsValid();
}

[[noreturn]] void convertError(const QString &text, const char *what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

} // namespace

TFormatSettings TFormatSettings::fromLocale(const QLocale &locale)
{
    TFormatSettings s;
    if (locale.language() == QLocale::C)
        return s;
    s.DecimalSeparator = locale.decimalPoint().at(0);
    s.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    QChar dateSeparator;
    const QString shortDate = datePatternFromQt(LocalePattern(locale.dateFormat(QLocale::ShortFormat), true), dateSeparator);
    if (!shortDate.isEmpty()) {
        s.ShortDateFormat = shortDate;
        s.LongDateFormat = shortDate;
        s.DateSeparator = dateSeparator;
    }
    // the short time's separator first: where the long time writes words
    // ("H時mm分ss秒") or two marks ("HH.mm:ss"), the short one has one ("H:mm")
    const LocalePattern shortPattern(locale.timeFormat(QLocale::ShortFormat), false);
    const LocalePattern longPattern(locale.timeFormat(QLocale::LongFormat), false);
    QChar timeSeparator = timeSeparatorOf(shortPattern);
    if (timeSeparator.isNull())
        timeSeparator = timeSeparatorOf(longPattern);
    if (!timeSeparator.isNull())
        s.TimeSeparator = timeSeparator;
    const QString shortTime = timePatternFromQt(shortPattern, s.TimeSeparator);
    const QString longTime = timePatternFromQt(longPattern, s.TimeSeparator);
    if (!shortTime.isEmpty())
        s.ShortTimeFormat = shortTime;
    if (!longTime.isEmpty() || !shortTime.isEmpty())
        s.LongTimeFormat = longTime.isEmpty() ? shortTime : longTime;
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    return s;
}

TFormatSettings &FormatSettings()
{
    static TFormatSettings settings = TFormatSettings::fromLocale(QLocale::system());
    return settings;
}

void ReadLocalTimeZoneOnce()
{
    // The zone /etc/localtime links to, by its name: the C library reads it
    // at the first conversion and keeps it, and the programs started from
    // here (which inherit TZ) read the name as the same zone, where some take
    // ":/etc/localtime" for a zone of that name and fall back to UTC.
    if (!qEnvironmentVariableIsSet("TZ")) {
        const QString folder = qEnvironmentVariable("TZDIR", QStringLiteral("/usr/share/zoneinfo")) + QLatin1Char('/');
        const QString zoneFile = QFileInfo(QStringLiteral("/etc/localtime")).symLinkTarget();
        if (zoneFile.startsWith(folder) && zoneFile.size() > folder.size())
            qputenv("TZ", QFile::encodeName(zoneFile.mid(folder.size())));
    }
    tzset();
}

double DateTimeToDouble(const QDateTime &value)
{
    return DateTimeToDouble(value.date(), value.time());
}

double DateTimeToDouble(const TWallDateTime &value)
{
    return DateTimeToDouble(value.Date(), value.Time());
}

double DateTimeToDouble(const QDate &date, const QTime &time)
{
    return DateTimeToDouble(date, TWallTime::FromTime(time));
}

double DateTimeToDouble(const QDate &date, const TWallTime &time)
{
    const qint64 days = dateBase.daysTo(date);
    const double fraction = double(time.USecs()) / double(TWallTime::USecsPerDay);
    // before the base the fraction counts away from zero, as the class library does
    return days >= 0 ? days + fraction : days - fraction;
}

bool IsDateTimeValue(double value)
{
    constexpr double firstDay = -693593;   // 0001-01-01
    constexpr double lastDay = 2958465;    // 9999-12-31
    // before the base the fraction counts away from zero
    return value > firstDay - 1 && value < lastDay + 1;
}

namespace {

// The day of a date-time number from the base, and its time in units of
// which a day has unitsPerDay, rounded to the nearest.
void SplitDateTime(double value, qint64 unitsPerDay, QDate &day, qint64 &units)
{
    qint64 days = qint64(std::trunc(value));
    units = qRound64(std::fabs(value - double(days)) * double(unitsPerDay));
    if (units == unitsPerDay) {   // a time of day rounded up to the next midnight
        ++days;
        units = 0;
    }
    day = dateBase.addDays(days);
}

} // namespace

TWallDateTime DoubleToWallDateTime(double value)
{
    if (!IsDateTimeValue(value))
        return {};
    QDate day;
    qint64 usecs = 0;
    SplitDateTime(value, TWallTime::USecsPerDay, day, usecs);
    return TWallDateTime(day, TWallTime::FromUSecs(usecs));
}

QDateTime DoubleToDateTime(double value)
{
    if (!IsDateTimeValue(value))
        return {};
    QDate day;
    qint64 msecs = 0;
    SplitDateTime(value, msecsPerDay, day, msecs);
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(msecs)), Qt::UTC);
}

QDate ZeroDate()
{
    return dateBase;
}

QString FormatDateTime(const QString &format, const QDateTime &value, const TFormatSettings &settings)
{
    return FormatDateTime(format, value.date(), value.time(), settings);
}

namespace {

// FormatDateTime at the end of out. With fraction, the seconds of a time
// that has a fraction are followed by its digits, after the decimal separator.
void appendFormatted(QString &out, const QString &format, const QDate &date, const TWallTime &time,
                     const TFormatSettings &settings, bool fraction)
{
    bool lastWasHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const QStringView rest = QStringView(format).mid(i);
        if (lower == QLatin1Char('a') && (rest.startsWith(u"am/pm", Qt::CaseInsensitive) || rest.startsWith(u"ampm", Qt::CaseInsensitive)
            || rest.startsWith(u"a/p", Qt::CaseInsensitive))) {
            const bool pm = time.Hour() >= 12;
            if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += pm ? settings.TimePMString : settings.TimeAMString;
                i += 4;
            } else {
                // "am/pm" and "a/p" keep the case the format writes them in
                const int length = rest.startsWith(u"a/p", Qt::CaseInsensitive) ? 3 : 5;
                const QString written = format.mid(i, length);
                out += written.section(QLatin1Char('/'), pm ? 1 : 0, pm ? 1 : 0);
                i += length;
            }
            continue;
        }
        const int n = runLength(format, i);
        bool isHour = false;
        switch (lower.toLatin1()) {
        case 'c':
            appendFormatted(out, settings.ShortDateFormat, date, time, settings, false);
            if (time.USecs() != 0) {
                out += QLatin1Char(' ');
                appendFormatted(out, settings.LongTimeFormat, date, time, settings, true);
            }
            i += 1;
            break;
        case 'd':
            if (n <= 2)
                appendDigits(out, date.day(), n);
            else if (n <= 4)
                out += QLocale::c().dayName(date.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else
                appendFormatted(out, n == 5 ? settings.ShortDateFormat : settings.LongDateFormat, date, time, settings, false);
            i += qMin(n, 6);
            break;
        case 'm':
            if (lastWasHour && n <= 2)
                appendDigits(out, time.Minute(), n);
            else if (n <= 2)
                appendDigits(out, date.month(), n);
            else
                out += QLocale::c().monthName(date.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            i += qMin(n, 4);
            break;
        case 'y':
            appendDigits(out, n <= 2 ? date.year() % 100 : date.year(), n <= 2 ? 2 : 4);
            i += n;
            break;
        case 'h': {
            int hour = time.Hour();
            if (hasAmPm(format)) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            appendDigits(out, hour, n == 1 ? 1 : 2);
            i += qMin(n, 2);
            isHour = true;
            break;
        }
        case 'n':
            appendDigits(out, time.Minute(), n == 1 ? 1 : 2);
            i += qMin(n, 2);
            break;
        case 's':
            appendDigits(out, time.Second(), n == 1 ? 1 : 2);
            if (const int digits = time.FractionDigits(); fraction && digits > 0) {
                out += settings.DecimalSeparator;
                int value = time.Microsecond();
                for (int d = 6; d > digits; --d)
                    value /= 10;
                appendDigits(out, value, digits);
            }
            i += qMin(n, 2);
            break;
        case 'z':
            appendDigits(out, time.Microsecond() / 1000, n < 3 ? 1 : 3);
            i += qMin(n, 3);
            break;
        case 't':
            appendFormatted(out, n == 1 ? settings.ShortTimeFormat : settings.LongTimeFormat, date, time, settings, false);
            i += qMin(n, 2);
            break;
        case '/':
            out += settings.DateSeparator;
            i += 1;
            continue;
        case ':':
            out += settings.TimeSeparator;
            i += 1;
            continue;
        default:
            out += c;
            i += 1;
            // a blank or separator between "h" and "m" keeps "m" a minute
            continue;
        }
        lastWasHour = isHour;
    }
}

QString formatted(const QString &format, const QDate &date, const TWallTime &time, const TFormatSettings &settings,
                  bool fraction)
{
    QString out;
    out.reserve(format.size() + 8);
    appendFormatted(out, format, date, time, settings, fraction);
    return out;
}

} // namespace

QString FormatDateTime(const QString &format, const QDate &date, const QTime &time, const TFormatSettings &settings)
{
    return formatted(format, date, TWallTime::FromTime(time), settings, false);
}

QString FormatDateTime(const QString &format, const QDate &date, const TWallTime &time, const TFormatSettings &settings)
{
    return formatted(format, date, time, settings, false);
}

QString DateToStr(const QDate &value, const TFormatSettings &settings)
{
    return formatted(settings.ShortDateFormat, value, TWallTime(0, 0, 0), settings, false);
}

QString TimeToStr(const QTime &value, const TFormatSettings &settings)
{
    return TimeToStr(TWallTime::FromTime(value), settings);
}

QString TimeToStr(const TWallTime &value, const TFormatSettings &settings)
{
    return formatted(settings.LongTimeFormat, dateBase, value, settings, true);
}

QString DateTimeToStr(const QDateTime &value, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

QString DateTimeToStr(const TWallDateTime &value, const TFormatSettings &settings)
{
    return formatted(QStringLiteral("c"), value.Date(), value.Time(), settings, false);
}

bool TryStrToDate(const QString &text, QDate &value, const TFormatSettings &settings)
{
    Scanner s(text);
    QDate date;
    if (!scanDate(s, date, settings) || !s.atEnd())
        return false;
    value = date;
    return true;
}

bool TryStrToTime(const QString &text, TWallTime &value, const TFormatSettings &settings)
{
    Scanner s(text);
    TWallTime time;
    if (!scanTime(s, time, settings) || !s.atEnd())
        return false;
    value = time;
    return true;
}

bool TryStrToTime(const QString &text, QTime &value, const TFormatSettings &settings)
{
    TWallTime time;
    if (!TryStrToTime(text, time, settings))
        return false;
    value = time.ToTime();
    return true;
}

bool TryStrToDateTime(const QString &text, TWallDateTime &value, const TFormatSettings &settings)
{
    Scanner dateScanner(text);
    QDate date;
    TWallTime time(0, 0, 0);
    if (scanDate(dateScanner, date, settings)) {
        if (!dateScanner.atEnd() && !scanTime(dateScanner, time, settings))
            return false;
        if (!dateScanner.atEnd())
            return false;
        value = TWallDateTime(date, time);
        return true;
    }
    Scanner timeScanner(text);
    if (!scanTime(timeScanner, time, settings) || !timeScanner.atEnd())
        return false;
    value = TWallDateTime(dateBase, time);
    return true;
}

bool TryStrToDateTime(const QString &text, QDateTime &value, const TFormatSettings &settings)
{
    TWallDateTime dateTime;
    if (!TryStrToDateTime(text, dateTime, settings))
        return false;
    value = dateTime.ToDateTime();
    return true;
}

QDate StrToDate(const QString &text, const TFormatSettings &settings)
{
    QDate value;
    if (!TryStrToDate(text, value, settings))
        convertError(text, "date");
    return value;
}

QTime StrToTime(const QString &text, const TFormatSettings &settings)
{
    QTime value;
    if (!TryStrToTime(text, value, settings))
        convertError(text, "time");
    return value;
}

TWallTime StrToWallTime(const QString &text, const TFormatSettings &settings)
{
    TWallTime value;
    if (!TryStrToTime(text, value, settings))
        convertError(text, "time");
    return value;
}

QDateTime StrToDateTime(const QString &text, const TFormatSettings &settings)
{
    QDateTime value;
    if (!TryStrToDateTime(text, value, settings))
        convertError(text, "date and time");
    return value;
}

TWallDateTime StrToWallDateTime(const QString &text, const TFormatSettings &settings)
{
    TWallDateTime value;
    if (!TryStrToDateTime(text, value, settings))
        convertError(text, "date and time");
    return value;
}

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings)
{
    QString normal = text.trimmed();
    if (normal.isEmpty() || (normal.contains(QLatin1Char('.')) && settings.DecimalSeparator != QLatin1Char('.')))
        return false;
    normal.replace(settings.DecimalSeparator, QLatin1Char('.'));
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double result = c.toDouble(normal, &ok);
    if (ok && std::isfinite(result))
        value = result;
    return ok && std::isfinite(result);
}

double StrToFloat(const QString &text, const TFormatSettings &settings)
{
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        convertError(text, "floating point value");
    return value;
}

int StrToInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        convertError(text, "integer value");
    return value;
}

namespace {

// The text of value with 15 significant digits, as QString::number(value,
// 'g', 15) writes it but with the exponent as E+NN / E-NN and point for the
// decimal point, for a value whose shortest exact digits are at most 15, as
// most stored values have: rounding to 15 digits then gives those digits,
// which std::to_chars finds without the locale machinery. Written at out (48
// bytes); gives its end, nullptr for other values.
char *ShortFloatChars(double value, char *out, char point)
{
    // below the normal range the shortest digits can be fewer than the value's own
    if (!std::isfinite(value) || std::fabs(value) < std::numeric_limits<double>::min())
        return nullptr;
    char scientific[40];
    const char *end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific).ptr;
    const char *p = scientific;
    char digits[20];
    int count = 0;
    for (p += *p == '-'; p < end && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == 15)
            return nullptr;
        digits[count++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    const auto put = [&out](const char *from, int n) {
        for (int i = 0; i < n; ++i)
            *out++ = from[i];
    };
    if (value < 0)
        *out++ = '-';
    if (exponent < -4 || exponent >= 15) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = point;
            put(digits + 1, count - 1);
        }
        *out++ = 'E';
        *out++ = exponent < 0 ? '-' : '+';
        if (std::abs(exponent) < 10)
            *out++ = '0';
        out = std::to_chars(out, out + 8, std::abs(exponent)).ptr;
    } else if (exponent < 0) {
        *out++ = '0';
        *out++ = point;
        put("0000", -1 - exponent);
        put(digits, count);
    } else {
        const int whole = exponent + 1;
        put(digits, qMin(count, whole));
        for (int i = count; i < whole; ++i)
            *out++ = '0';
        if (count > whole) {
            *out++ = point;
            put(digits + whole, count - whole);
        }
    }
    return out;
}

} // namespace

QString FloatToStr(double value, const TFormatSettings &settings)
{
    char chars[48];
    if (const char *end = ShortFloatChars(value, chars, '.'))
        return QString::fromLatin1(chars, end - chars).replace(QLatin1Char('.'), settings.DecimalSeparator);
    QString text = QString::number(value, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        // the class library writes exponents as E+NN / E-NN
        const int e = text.indexOf(QLatin1Char('e'));
        const int exponent = text.mid(e + 1).toInt();
        text = text.left(e) + QStringLiteral("E%1%2").arg(exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                   .arg(qAbs(exponent), 2, 10, QLatin1Char('0'));
    }
    return text.replace(QLatin1Char('.'), settings.DecimalSeparator);
}

char *FloatToUtf8(double value, char *out, const TFormatSettings &settings)
{
    const char16_t point = settings.DecimalSeparator.unicode();
    if (point < 0x80) {
        if (char *end = ShortFloatChars(value, out, char(point)))
            return end;
    }
    const QByteArray text = FloatToStr(value, settings).toUtf8();
    return std::copy(text.cbegin(), text.cend(), out);
}

/*
 * Tests the conversions that follow TFormatSettings: dates, times and date-times to text and back,
 * numbers to text and back, and dates as day counts. It uses hand-built German and American
 * settings as well as settings built from Qt locales, up to every locale Qt knows. TWallTime and
 * TWallDateTime carry microseconds, while QTime and QDateTime readings keep milliseconds. Readings
 * of date-times come back in UTC. The zone tests set TZ and call tzset, putting the previous TZ
 * back afterwards.
 */
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

#include <cmath>

namespace {

// Day-first dates and a 24-hour time. A '/' in ShortDateFormat stands for DateSeparator, which is
// why "dd/mm/yyyy" shows as 05.03.2006.
TFormatSettings german()
{
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('.');
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return s;
}

// Month-first dates with '/', a 12-hour time with an AM/PM marker, and the default separators
// otherwise.
TFormatSettings american()
{
    TFormatSettings s;
    s.DateSeparator = QLatin1Char('/');
    s.ShortDateFormat = QStringLiteral("m/d/yyyy");
    s.LongTimeFormat = QStringLiteral("h:nn:ss AMPM");
    return s;
}

} // namespace

class TestSysUtils : public QObject
{
    Q_OBJECT
private slots:
    // Every row formats 2006-03-05 14:07:09.045 under the German settings unless it gives its own
    // value.
    void formatDateTime_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("expected");
        // The 45 milliseconds let the rows check when a fraction is shown and when it is left out.
        const QDateTime t(QDate(2006, 3, 5), QTime(14, 7, 9, 45));
        QTest::newRow("date") << "dd/mm/yyyy" << t << "05.03.2006";
        QTest::newRow("short parts") << "d/m/yy" << t << "5.3.06";
        // "mm" right after an hour counts as minutes, 07, not as the month 03.
        QTest::newRow("minutes after hours") << "hh:mm" << t << "14:07";
        // 2006-03-05 fell on a Sunday. Short and long names come from the three and four letter
        // runs.
        QTest::newRow("month names") << "ddd d mmm mmmm" << t << "Sun 5 Mar March";
        QTest::newRow("quoted literal") << "'m' mm \"d\"" << t << "m 03 d";
        // 14:07 in 12-hour form is 2 pm, and the marker keeps the format's lower case.
        QTest::newRow("12 hours") << "h:nn am/pm" << t << "2:07 pm";
        QTest::newRow("milliseconds") << "ss.zzz" << t << "09.045";
        // "c" is the short date followed by the long time. At midnight the time is left out
        // entirely.
        QTest::newRow("c at midnight") << "c" << QDateTime(QDate(2006, 3, 5), QTime(0, 0)) << "05.03.2006";
        QTest::newRow("c with time") << "c" << t << "05.03.2006 14:07:09,045";
        // Without milliseconds the fraction and its decimal comma are dropped. With 45
        // milliseconds, the row above shows ",045".
        QTest::newRow("c with whole seconds") << "c" << t.addMSecs(-45) << "05.03.2006 14:07:09";
        // Neither "t" nor "tt" shows milliseconds, although the value has them.
        QTest::newRow("t and tt with no fraction") << "t|tt" << t << "14:07|14:07:09";
        // A run longer than any part is read as the longest part followed by the rest. So "hhh" at
        // 04:05 gives "04" then "4", that is "044", and year 7 shows as 0007 and 07.
        QTest::newRow("runs longer than a part, an early year")
            << "yyyy yy hhh nnn sss z" << QDateTime(QDate(7, 1, 2), QTime(4, 5, 6, 7)) << "0007 07 044 055 066 7";
    }
    void formatDateTime()
    {
        QFETCH(QString, format);
        QFETCH(QDateTime, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatDateTime(format, value, german()), expected);
    }

    // A date or a time alone in the settings' formats, as a date-time would give them.
    void dateAndTimeAlone()
    {
        QCOMPARE(DateToStr(QDate(2006, 3, 5), german()), QStringLiteral("05.03.2006"));
        QCOMPARE(TimeToStr(QTime(14, 7, 9), german()), QStringLiteral("14:07:09"));
        // Days are counted from 1899-12-30 with the time as the fraction: 2006-03-05 is day 38781,
        // and noon adds 0.5.
        QCOMPARE(DateTimeToDouble(QDate(2006, 3, 5), QTime(12, 0)), 38781.5);
        // Before the base day, the time's fraction moves the value further from zero. 1899-12-29
        // is day -1, and 06:00 makes it -1 - 0.25 = -1.25, not -0.75.
        QCOMPARE(DateTimeToDouble(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    }

    // Reading the zone once keeps the zone: local times and the zone's name
    // are what they were, and a TZ the user set stays. A TZ set here is the
    // zone's name, which other programs started from here read as that zone;
    // zone files kept elsewhere (TZDIR) leave TZ unset.
    void localTimeZoneReadOnce_data()
    {
        // TZ and TZDIR as each case starts. An empty value means the variable is unset, or left
        // alone for TZDIR.
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QByteArray>("tzdir");
        QTest::newRow("the system's zone") << QByteArray() << QByteArray();
        QTest::newRow("a zone the user set") << QByteArray("Europe/Berlin") << QByteArray();
        QTest::newRow("zone files kept elsewhere") << QByteArray() << QByteArray("/nowhere");
    }
    void localTimeZoneReadOnce()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QByteArray, tzdir);
        // Both the value and whether TZ was set are kept, because a TZ set to empty and a TZ unset
        // are restored differently.
        const QByteArray previous = qgetenv("TZ");
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        if (tz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", tz);
        if (!tzdir.isEmpty())
            qputenv("TZDIR", tzdir);
        // The C library rereads TZ only on tzset, so the offsets below belong to the zone chosen
        // here.
        tzset();
        const QDateTime summer(QDate(2020, 7, 1), QTime(12, 0));
        const QDateTime winter(QDate(2020, 1, 1), QTime(12, 0));
        // The summer and winter offsets and the zone's ID are taken before the call, to check that
        // reading the zone once changes none of them.
        const int summerOffset = summer.offsetFromUtc();
        const int winterOffset = winter.offsetFromUtc();
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        // Reading the zone may set TZ to the zone's name. The checks after it cover what it may
        // and may not do.
        ReadLocalTimeZoneOnce();
        QCOMPARE(QDateTime(QDate(2020, 7, 1), QTime(12, 0)).offsetFromUtc(), summerOffset);
        QCOMPARE(QDateTime(QDate(2020, 1, 1), QTime(12, 0)).offsetFromUtc(), winterOffset);
        QCOMPARE(QTimeZone::systemTimeZoneId(), zone);
        // A TZ the user set is left as it was. With TZDIR given and no TZ, TZ must stay unset.
        if (!tz.isEmpty())
            QCOMPARE(qgetenv("TZ"), tz);
        else if (!tzdir.isEmpty())
            QVERIFY(!qEnvironmentVariableIsSet("TZ"));
        // Whenever TZ ends up set, it must be a zone ID Qt accepts and equal to the system zone's
        // ID read before the call.
        if (qEnvironmentVariableIsSet("TZ")) {
            QVERIFY(QTimeZone(qgetenv("TZ")).isValid());
            QCOMPARE(qgetenv("TZ"), zone);
        }
        // TZDIR and TZ are put back, then tzset, so the tests after this one see the original
        // zone.
        qunsetenv("TZDIR");
        if (wasSet)
            qputenv("TZ", previous);
        else
            qunsetenv("TZ");
        tzset();
    }

    void strToDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("us");
        QTest::addColumn<QDate>("expected");
        // A date without a year takes the current year, so the expected value is built at run
        // time.
        const int year = QDate::currentDate().year();
        QTest::newRow("day first") << "5.3.2006" << false << QDate(2006, 3, 5);
        QTest::newRow("month first") << "3/5/2006" << true << QDate(2006, 3, 5);
        QTest::newRow("two-digit year") << "5.3.06" << false << QDate(2006, 3, 5);
        QTest::newRow("no year") << "5.3" << false << QDate(year, 3, 5);
        QTest::newRow("not a day") << "31.2.2006" << false << QDate();
        QTest::newRow("wrong separator") << "5/3/2006" << false << QDate();
        QTest::newRow("trailing text") << "5.3.2006x" << false << QDate();
    }
    void strToDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, us);
        QFETCH(QDate, expected);
        QDate value;
        // The result of TryStrToDate tells success. The date is compared only when the row expects
        // one.
        QCOMPARE(TryStrToDate(text, value, us ? american() : german()), expected.isValid());
        if (expected.isValid())
            QCOMPARE(value, expected);
    }

    // A two-digit year from 51 years ago is read as 49 years ahead. With a current year of 2030,
    // past is 1979 % 100 = 79, and "1.1.79" must read as 2079.
    void twoDigitYearWindow()
    {
        TFormatSettings s = german();
        const int year = QDate::currentDate().year();
        // The year is padded to two digits below, so a remainder such as 5 is typed as "05".
        const int past = (year - 51) % 100;
        QDate value;
        QVERIFY(TryStrToDate(QStringLiteral("1.1.%1").arg(past, 2, 10, QLatin1Char('0')), value, s));
        QCOMPARE(value.year(), year - 51 + 100);
    }

    void strToTimeAndDateTime()
    {
        QCOMPARE(StrToTime(QStringLiteral("2:07 PM"), american()), QTime(14, 7));
        // 12 AM is midnight, hour 0.
        QCOMPARE(StrToTime(QStringLiteral("12:00 AM"), american()), QTime(0, 0));
        // A date-time reading comes back in UTC, so the expected value is built with Qt::UTC.
        QCOMPARE(StrToDateTime(QStringLiteral("5.3.2006 14:07:09"), german()),
                 QDateTime(QDate(2006, 3, 5), QTime(14, 7, 9), Qt::UTC));
        // A time alone gets day zero, 1899-12-30, as its date.
        QCOMPARE(StrToDateTime(QStringLiteral("14:07"), german()), QDateTime(QDate(1899, 12, 30), QTime(14, 7), Qt::UTC));
        // An hour of 13 with a PM marker is refused with EConvertError instead of being wrapped.
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToTime(QStringLiteral("13:00 PM"), american()));
        try {
            StrToDate(QStringLiteral("x"), german());
            QFAIL("no error");
        } catch (const EConvertError &e) {
            // The message quotes the text that could not be read.
            QCOMPARE(e.message(), QStringLiteral("'x' is not a valid date"));
        }
    }

    // Each locale's settings show a date with four digits of its year, a
    // time with one AM/PM marker, and the milliseconds of a time that has
    // them after the locale's decimal separator; a whole second looks as ever.
    void localeTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("dateTime");
        QTest::newRow("C") << "C" << "1969-07-20" << "13:30:45" << "1969-07-20 13:30:45.123";
        QTest::newRow("en_US") << "en_US" << "7/20/1969" << "1:30:45 PM" << "7/20/1969 1:30:45.123 PM";
        QTest::newRow("de_DE") << "de_DE" << "20.07.1969" << "13:30:45" << "20.07.1969 13:30:45,123";
        QTest::newRow("fr_FR") << "fr_FR" << "20/07/1969" << "13:30:45" << "20/07/1969 13:30:45,123";
        // a zone dropped with its brackets, words between the numbers given
        // the locale's separator, a separator after the year kept, right-to-left marks gone
        QTest::newRow("es_ES") << "es_ES" << "20/7/1969" << "13:30:45" << "20/7/1969 13:30:45,123";
        QTest::newRow("zh_TW") << "zh_TW" << "1969/7/20" << "13:30:45" << "1969/7/20 13:30:45.123";
        QTest::newRow("ja_JP") << "ja_JP" << "1969/07/20" << "13:30:45" << "1969/07/20 13:30:45.123";
        // This locale writes its marker before the hour and a separator with a space after each
        // date part, including the last.
        QTest::newRow("ko_KR") << "ko_KR" << "1969. 7. 20." << "오후 1:30:45" << "1969. 7. 20. 오후 1:30:45.123";
        QTest::newRow("fr_CH") << "fr_CH" << "20.07.1969" << "13:30:45" << "20.07.1969 13:30:45,123";
        QTest::newRow("hu_HU") << "hu_HU" << "1969. 07. 20." << "13:30:45" << "1969. 07. 20. 13:30:45,123";
        QTest::newRow("bg_BG") << "bg_BG" << "20.07.1969" << "13:30:45" << "20.07.1969 13:30:45,123";
        // The milliseconds follow the locale's own decimal separator, and the marker comes after
        // the time.
        QTest::newRow("ar_EG") << "ar_EG" << "20/7/1969" << "1:30:45 م" << "20/7/1969 1:30:45٫123 م";
    }
    // Each locale's texts are checked both ways: shown from a UTC value, then read back to the
    // same value.
    void localeTexts()
    {
        QFETCH(QString, locale);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, dateTime);
        // The settings come from the Qt locale alone, so separators, order and markers are the
        // locale's.
        const TFormatSettings s = TFormatSettings::fromLocale(QLocale(locale));
        const QDateTime value(QDate(1969, 7, 20), QTime(13, 30, 45, 123), Qt::UTC);
        QCOMPARE(DateToStr(value.date(), s), date);
        // A whole second shows no fraction, while the date-time below shows .123 or the locale's
        // equivalent.
        QCOMPARE(TimeToStr(QTime(13, 30, 45), s), time);
        QCOMPARE(DateTimeToStr(value, s), dateTime);
        QCOMPARE(StrToDate(date, s), value.date());
        QCOMPARE(StrToTime(time, s), QTime(13, 30, 45));
        QCOMPARE(StrToDateTime(dateTime, s), value);
    }

    // Every value shown under each locale's settings reads back as itself:
    // years outside the two-digit window, a year below 100, times with and
    // without milliseconds, midnight and noon under AM/PM.
    void shownTextsReadBack_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::newRow("before the window") << QDateTime(QDate(1969, 7, 20), QTime(0, 0));
        QTest::newRow("window's first year") << QDateTime(QDate(1976, 1, 1), QTime(0, 0));
        QTest::newRow("after the window") << QDateTime(QDate(2076, 12, 31), QTime(23, 59, 59, 999));
        QTest::newRow("year 99") << QDateTime(QDate(99, 3, 5), QTime(12, 0));
        QTest::newRow("first millisecond") << QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0, 1));
        QTest::newRow("half a second past noon") << QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 500));
        QTest::newRow("last instant") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    }
    // Runs every value through four locales, showing and reading back a date-time, a date and a
    // time separately.
    void shownTextsReadBack()
    {
        QFETCH(QDateTime, value);
        // Readings come back in UTC, so the value is made UTC to compare equal.
        value.setTimeSpec(Qt::UTC);
        for (const char *locale : {"C", "en_US", "de_DE", "fr_FR"}) {
            const TFormatSettings s = TFormatSettings::fromLocale(QLocale(QLatin1String(locale)));
            const QString dateTime = DateTimeToStr(value, s);
            QCOMPARE(StrToDateTime(dateTime, s), value);
            QCOMPARE(StrToDate(DateToStr(value.date(), s), s), value.date());
            QCOMPARE(StrToTime(TimeToStr(value.time(), s), s), value.time());
        }
    }

    // A fraction of a second is read as a fraction: its first three digits
    // are the milliseconds, any more are cut; only the settings' decimal separator.
    void fractionsOfASecond_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("half") << "C" << "12:30:45.5" << QTime(12, 30, 45, 500);
        QTest::newRow("quarter") << "C" << "12:30:45.25" << QTime(12, 30, 45, 250);
        QTest::newRow("milliseconds") << "C" << "12:30:45.123" << QTime(12, 30, 45, 123);
        QTest::newRow("leading zeros") << "C" << "12:30:45.007" << QTime(12, 30, 45, 7);
        // A fourth digit is cut, so 59.9999 stays at 59.999 and never rounds into the next minute.
        QTest::newRow("beyond milliseconds, cut") << "C" << "23:59:59.9999" << QTime(23, 59, 59, 999);
        QTest::newRow("separator without digits") << "C" << "12:30:45." << QTime();
        QTest::newRow("German comma") << "de_DE" << "12:30:45,5" << QTime(12, 30, 45, 500);
        // Only the settings' decimal separator is taken, so a point is refused where the separator
        // is a comma.
        QTest::newRow("German point refused") << "de_DE" << "12:30:45.5" << QTime();
        QTest::newRow("French comma") << "fr_FR" << "00:30:05,123" << QTime(0, 30, 5, 123);
        QTest::newRow("before the marker") << "en_US" << "1:30:45.5 PM" << QTime(13, 30, 45, 500);
        // A fraction is taken only after the seconds; "12:30.5" has no seconds and is refused.
        QTest::newRow("no fraction of minutes") << "C" << "12:30.5" << QTime();
    }
    void fractionsOfASecond()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        const TFormatSettings s = TFormatSettings::fromLocale(QLocale(locale));
        QTime value;
        QCOMPARE(TryStrToTime(text, value, s), expected.isValid());
        if (expected.isValid())
            QCOMPARE(value, expected);
        QDateTime dateTime;
        // The same time is also read inside a date-time built from the settings' own date text, so
        // the fraction rules hold there too.
        const QString withDate = DateToStr(QDate(2024, 3, 5), s) + QLatin1Char(' ') + text;
        QCOMPARE(TryStrToDateTime(withDate, dateTime, s), expected.isValid());
        if (expected.isValid())
            QCOMPARE(dateTime, QDateTime(QDate(2024, 3, 5), expected, Qt::UTC));
    }

    // A fraction of a second beyond the milliseconds is shown with the
    // fewest digits that hold it (whole milliseconds as ever), and each
    // locale's text reads back as the same value, to the microsecond.
    void microseconds_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("usecs");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("dateTime");
        QTest::newRow("C, six digits") << "C" << 123456 << "13:30:45.123456" << "2024-03-31 13:30:45.123456";
        // Trailing zeros are dropped beyond the milliseconds: 123400 microseconds show as .1234.
        QTest::newRow("C, four digits") << "C" << 123400 << "13:30:45.1234" << "2024-03-31 13:30:45.1234";
        // Whole milliseconds keep all three digits: 120000 microseconds show as .120, not .12.
        QTest::newRow("C, whole milliseconds") << "C" << 120000 << "13:30:45.120" << "2024-03-31 13:30:45.120";
        QTest::newRow("en_US") << "en_US" << 1 << "1:30:45.000001 PM" << "3/31/2024 1:30:45.000001 PM";
        QTest::newRow("de_DE") << "de_DE" << 123456 << "13:30:45,123456" << "31.03.2024 13:30:45,123456";
        // 50 microseconds need five digits after trailing zeros are dropped: 000050 becomes 00005.
        QTest::newRow("fr_FR") << "fr_FR" << 50 << "13:30:45,00005" << "31/03/2024 13:30:45,00005";
    }
    void microseconds()
    {
        QFETCH(QString, locale);
        QFETCH(int, usecs);
        QFETCH(QString, time);
        QFETCH(QString, dateTime);
        const TFormatSettings s = TFormatSettings::fromLocale(QLocale(locale));
        // TWallTime's fourth argument is in microseconds, beyond what a QTime holds.
        const TWallTime clock(13, 30, 45, usecs);
        const TWallDateTime value(QDate(2024, 3, 31), clock);
        QCOMPARE(TimeToStr(clock, s), time);
        QCOMPARE(DateTimeToStr(value, s), dateTime);
        QCOMPARE(StrToWallTime(time, s), clock);
        QCOMPARE(StrToWallDateTime(dateTime, s), value);
        // a QTime's and a QDateTime's reading keeps the milliseconds
        QCOMPARE(StrToTime(time, s), clock.ToTime());
        QCOMPARE(StrToDateTime(dateTime, s), value.ToDateTime());
        // digits beyond the sixth are cut, never carried into the next second
        TWallTime cut;
        // Eight digits after the separator are cut to six, 999999, and do not carry into the next
        // second.
        QVERIFY(TryStrToTime(QStringLiteral("23:59:59") + s.DecimalSeparator + QStringLiteral("99999999"), cut, s));
        QCOMPARE(cut, TWallTime(23, 59, 59, 999999));
    }

    // Under every locale Qt knows, a date, a time and a date-time are shown
    // as numbers joined by the locale's separators alone (with its AM/PM
    // marker, and a date's separator after the year where the locale writes
    // one) and read back as the same value: no brackets of a zone left, no
    // numbers run together where words stood between them, no invisible marks.
    void everyLocaleReadsBackWhatItShows()
    {
        const QList<QDate> dates = {QDate(1, 1, 1),     QDate(99, 3, 5),    QDate(1899, 12, 30), QDate(1969, 7, 20),
                                    QDate(2001, 9, 1),  QDate(2024, 2, 29), QDate(9999, 12, 31)};
        const QList<QTime> times = {QTime(0, 0),         QTime(0, 0, 0, 1), QTime(1, 2, 3, 500), QTime(9, 5, 7),
                                    QTime(12, 0),        QTime(12, 59, 59, 999), QTime(13, 30, 45), QTime(23, 59, 59, 999)};
        // Keyed by locale name, so the lambda below keeps only the first fault found for each
        // locale.
        QMap<QString, QString> faults;   // the first of each locale
        const auto fault = [&faults](const QLocale &locale, const QString &what, const QString &text) {
            if (!faults.contains(locale.name()))
                faults.insert(locale.name(), QStringLiteral("%1: %2 '%3'").arg(locale.name(), what, text));
        };
        // Runs every locale Qt knows, with two date-time checks and one time check per date, so a
        // fault in any locale fails the test.
        for (const QLocale &locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            const TFormatSettings s = TFormatSettings::fromLocale(locale);
            // A separator must not be a letter, digit, combining mark or space, since any of those
            // would merge with the numbers or vanish.
            for (const QChar separator : {s.DateSeparator, s.TimeSeparator}) {
                if (separator.isLetterOrNumber() || separator.isMark() || separator.isSpace())
                    fault(locale, QStringLiteral("separator"), separator);
            }
            const QString date = QRegularExpression::escape(QString(s.DateSeparator));
            const QString time = QRegularExpression::escape(QString(s.TimeSeparator));
            // Three runs of one to four digits, each followed by the separator and at most one
            // space, with a separator allowed after the last. "1969. 07. 20." matches for a dot
            // separator.
            const QRegularExpression dateForm(QStringLiteral("^\\d{1,4}%1 ?\\d{1,4}%1 ?\\d{1,4}%1?$").arg(date));
            // An hour of one or two digits, minutes and seconds of two, and an optional
            // three-digit fraction after the decimal separator.
            const QRegularExpression timeForm(QStringLiteral("^\\d{1,2}%1\\d\\d%1\\d\\d(%2\\d\\d\\d)?$")
                                                  .arg(time, QRegularExpression::escape(QString(s.DecimalSeparator))));
            // the time's numbers once its AM/PM marker is taken out
            const auto numbers = [&s](QString text) {
                // PM is tried before AM. The first marker found is removed wherever it occurs and
                // the blanks around it are trimmed.
                for (const QString &marker : {s.TimePMString, s.TimeAMString}) {
                    if (!marker.isEmpty() && text.contains(marker))
                        return text.remove(marker).trimmed();
                }
                return text;
            };
            for (const QDate &d : dates) {
                const QString text = DateToStr(d, s);
                QDate read;
                // The year must appear with four digits, so year 99 has to show as 0099.
                if (!dateForm.match(text).hasMatch() || !text.contains(QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))))
                    fault(locale, QStringLiteral("date shown"), text);
                if (!TryStrToDate(text, read, s) || read != d)
                    fault(locale, QStringLiteral("date read back"), text);
                // Midnight, half a second past noon and the last millisecond of the day test the
                // AM/PM edges and the fraction inside a date-time.
                for (const QTime &t : {QTime(0, 0), QTime(12, 0, 0, 500), QTime(23, 59, 59, 999)}) {
                    const QString dateTime = DateTimeToStr(QDateTime(d, t), s);
                    QDateTime readDateTime;
                    // What follows the date text is the time part, which is empty at midnight
                    // since midnight shows no time.
                    const QString rest = dateTime.mid(text.size()).trimmed();
                    // The date-time must begin with the date's own text, hold no double blank, and
                    // have a time part of numbers only once the marker is removed.
                    if (!dateTime.startsWith(text) || dateTime.contains(QLatin1String("  "))
                        || (!rest.isEmpty() && !timeForm.match(numbers(rest)).hasMatch()))
                        fault(locale, QStringLiteral("date-time shown"), dateTime);
                    if (!TryStrToDateTime(dateTime, readDateTime, s) || readDateTime != QDateTime(d, t))
                        fault(locale, QStringLiteral("date-time read back"), dateTime);
                }
            }
            for (const QTime &t : times) {
                const QString text = TimeToStr(t, s);
                QTime read;
                if (!timeForm.match(numbers(text)).hasMatch() || text.contains(QLatin1String("  ")))
                    fault(locale, QStringLiteral("time shown"), text);
                if (!TryStrToTime(text, read, s) || read != t)
                    fault(locale, QStringLiteral("time read back"), text);
            }
        }
        // Prints the first fault of each locale so a failure shows what went wrong, not only
        // where.
        for (const QString &first : std::as_const(faults))
            qWarning().noquote() << first;
        // The failure message lists only the names of the failing locales.
        QVERIFY2(faults.isEmpty(), qPrintable(QStringList(faults.keys()).join(QLatin1Char(' '))));
    }

    // What a user of these locales types or pastes: a date with or without
    // the separator after its year, the invisible marks of a right-to-left
    // text, blanks of other widths; a separator after the year only where
    // the locale writes one.
    void typedInTheLocalesWay_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDate day(1969, 7, 20);
        QTest::newRow("separator after the year") << "hu_HU" << "1969. 07. 20." << QDateTime(day, QTime(0, 0));
        QTest::newRow("without it") << "hu_HU" << "1969.7.20" << QDateTime(day, QTime(0, 0));
        QTest::newRow("and a time") << "sr_RS" << "20.7.1969. 13:30:45" << QDateTime(day, QTime(13, 30, 45));
        // Two separators after the year are refused even where the locale writes one.
        QTest::newRow("two after the year") << "hu_HU" << "1969. 07. 20.." << QDateTime();
        // A separator after the year is refused where the locale writes none.
        QTest::newRow("where the locale writes none") << "de_DE" << "20.07.1969." << QDateTime();
        // The right-to-left marks between the numbers are skipped when reading.
        QTest::newRow("right-to-left marks") << "ar_EG" << "20\u200F/7\u200F/1969 1:30:45 م" << QDateTime(day, QTime(13, 30, 45));
        QTest::newRow("ideographic space") << "ja_JP" << "1969/07/20\u300013:30:45" << QDateTime(day, QTime(13, 30, 45));
        QTest::newRow("no-break space") << "fr_FR" << "20/07/1969\u00A013:30:45" << QDateTime(day, QTime(13, 30, 45));
        // A morning marker with hour 12 reads as hour 0, so 12:05 AM is 00:05.
        QTest::newRow("marker before the hour") << "ko_KR" << "1969. 7. 20. 오전 12:05:00" << QDateTime(day, QTime(0, 5));
    }
    // The date-time is read with the settings of the given locale. The value is compared only when
    // the row expects success.
    void typedInTheLocalesWay()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const TFormatSettings s = TFormatSettings::fromLocale(QLocale(locale));
        QDateTime value;
        QCOMPARE(TryStrToDateTime(text, value, s), expected.isValid());
        if (expected.isValid())
            QCOMPARE(value, expected);
    }

    void floats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal comma") << "1,5" << true << 1.5;
        // With a comma as the decimal separator, a point is refused instead of being read as
        // grouping.
        QTest::newRow("point rejected") << "1.5" << false << 0.0;
        QTest::newRow("exponent") << "-2,5E3" << true << -2500.0;
        // Blanks around the number are accepted, while an empty text fails.
        QTest::newRow("blanks") << " 3 " << true << 3.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void floats()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double result = 0;
        QCOMPARE(TryStrToFloat(text, result, german()), ok);
        if (ok)
            QCOMPARE(result, value);
    }

    void floatToStr()
    {
        QCOMPARE(FloatToStr(12.5, german()), QStringLiteral("12,5"));
        // Small values switch to an exponent, which has at least two digits: E-07.
        QCOMPARE(FloatToStr(1.5e-7, german()), QStringLiteral("1,5E-07"));
        // the same as UTF-8, with a separator of one byte and of two
        char room[64];
        // FloatToUtf8 writes into the buffer and returns the end of what it wrote, so the
        // difference is the length.
        QCOMPARE(QByteArray(room, FloatToUtf8(1.5e-7, room, german()) - room), QByteArray("1,5E-07"));
        TFormatSettings arabic;
        arabic.DecimalSeparator = QChar(u'\u066B');
        // U+066B is written as its two-byte UTF-8 form, between the integer and fraction digits.
        QCOMPARE(QByteArray(room, FloatToUtf8(-12.5, room, arabic) - room), QByteArray("-12\xD9\xAB" "5"));
    }

    // Values with few digits take a quicker way than those that need
    // rounding to 15 digits; both must give the same texts.
    void floatToStrDigits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Without settings, the decimal separator is a point.
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("integer") << -3.0 << "-3";
        QTest::newRow("price") << 1234.56 << "1234.56";
        // Rounding to 15 significant digits turns 0.30000000000000004 into 0.3.
        QTest::newRow("sum rounded") << 0.1 + 0.2 << "0.3";
        QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345";
        QTest::newRow("16 digits") << 1234567890123456.0 << "1.23456789012346E+15";
        // The value lies halfway at the 16th digit and rounds up to ...813.
        QTest::newRow("tie at the 16th digit") << 676681678602812.5 << "676681678602813";
        QTest::newRow("large") << 1e20 << "1E+20";
        // Fixed notation stops below 1e15. At 1e15 and above the text takes an exponent.
        QTest::newRow("limit of fixed") << 1e15 << "1E+15";
        QTest::newRow("below limit") << 999999999999999.0 << "999999999999999";
        QTest::newRow("small") << 0.0001 << "0.0001";
        // 0.0001 still shows in fixed form, while 0.00001 takes an exponent.
        QTest::newRow("smaller") << 0.00001 << "1E-05";
        QTest::newRow("tiny") << 1.5e-300 << "1.5E-300";
        // The smallest positive double still shows 15 significant digits.
        QTest::newRow("smallest") << 5e-324 << "4.94065645841247E-324";
        QTest::newRow("largest") << 1.7976931348623157e308 << "1.79769313486232E+308";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "inf";
    }
    void floatToStrDigits()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FloatToStr(value), text);
        char room[64];
        // The UTF-8 writer must give the same bytes as the text form for every row.
        QCOMPARE(QByteArray(room, FloatToUtf8(value, room) - room), text.toUtf8());
    }

    // Doubles of both ways give Qt's 15-digit text.
    void floatToStrMatchesQt()
    {
        // A fixed seed gives the same 200000 values on every run.
        quint64 seed = 7;
        for (int i = 0; i < 200000; ++i) {
            // A linear congruential step. Its higher bits feed the value below.
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // Odd rounds give a value with at most two decimals: 0 to 9999999 divided by 100 takes
            // the quick way. Even rounds scale a 53-bit integer by 2 to a power from -90 to 29,
            // which needs rounding to 15 digits.
            const double value = i % 2 ? double(qint64(seed >> 20) % 10000000) / 100 : std::ldexp(double(seed >> 11), int(seed % 120) - 90);
            // Qt's 15-digit 'g' text with an upper-case E is the reference that both writers must
            // match.
            const QString text = QString::number(value, 'g', 15).replace(QLatin1Char('e'), QLatin1Char('E'));
            QCOMPARE(FloatToStr(value), text);
            char room[64];
            QCOMPARE(QByteArray(room, FloatToUtf8(value, room) - room), text.toLatin1());
        }
    }

    void dateTimeAsDays_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<double>("days");
        // Day zero is 1899-12-30 at midnight.
        QTest::newRow("zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("noon") << QDateTime(QDate(1899, 12, 31), QTime(12, 0)) << 1.5;
        // 1899-12-29 is day -1, and six hours make it -1.25.
        QTest::newRow("before the base") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
        QTest::newRow("modern") << QDateTime(QDate(2000, 1, 1), QTime(0, 0)) << 36526.0;
    }
    void dateTimeAsDays()
    {
        QFETCH(QDateTime, value);
        QFETCH(double, days);
        QCOMPARE(DateTimeToDouble(value), days);
        // Converting back gives the same date and time in UTC, and the wall form equals the one
        // built from the original value.
        QCOMPARE(DoubleToDateTime(days), QDateTime(value.date(), value.time(), Qt::UTC));
        QCOMPARE(DoubleToWallDateTime(days), TWallDateTime::FromDateTime(value));
    }

    // A day on which the clocks change keeps its date and its times of day,
    // also where the zone skips its midnight (clocks going forward at 00:00):
    // the value is made in UTC, where every reading exists.
    void daysOnWhichTheClocksChange_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<double>("days");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("noon, clocks gone forward at 02:00") << QByteArray("Europe/Berlin") << 43184.5 << QDate(2018, 3, 25) << QTime(12, 0);
        QTest::newRow("noon, clocks gone back at 03:00") << QByteArray("Europe/Berlin") << 43401.5 << QDate(2018, 10, 28) << QTime(12, 0);
        QTest::newRow("noon, Sao Paulo") << QByteArray("America/Sao_Paulo") << 43408.5 << QDate(2018, 11, 4) << QTime(12, 0);
        QTest::newRow("the day alone, Sao Paulo") << QByteArray("America/Sao_Paulo") << 43408.0 << QDate(2018, 11, 4) << QTime(0, 0);
        QTest::newRow("evening, Havana") << QByteArray("America/Havana") << 40622.75 << QDate(2011, 3, 20) << QTime(18, 0);
        // 43407.999999999 lies closer to midnight than any millisecond, so it rounds up to
        // 2018-11-04 00:00 instead of staying on the day before.
        QTest::newRow("rounded up to the next day") << QByteArray("America/Sao_Paulo") << 43407.999999999 << QDate(2018, 11, 4) << QTime(0, 0);
    }
    // The conversion alone runs under the row's zone. The checks come after TZ is restored, so a
    // failed comparison still leaves the original zone in place.
    void daysOnWhichTheClocksChange()
    {
        QFETCH(QByteArray, zone);
        QFETCH(double, days);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        const QByteArray previous = qgetenv("TZ");
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        // tzset makes the C library take the new TZ before the conversion.
        qputenv("TZ", zone);
        tzset();
        // The result must keep the date and time of day in the row even where the local clock
        // skipped that time.
        const QDateTime value = DoubleToDateTime(days);
        if (wasSet)
            qputenv("TZ", previous);
        else
            qunsetenv("TZ");
        tzset();
        QCOMPARE(value.date(), date);
        QCOMPARE(value.time(), time);
        QVERIFY(value.isValid());
    }

    void daysBeyondTheDatesAreNoDate_data()
    {
        QTest::addColumn<double>("days");
        // One day past 9999-12-31, the last date the conversions hold.
        QTest::newRow("after 9999") << 2958466.0;
        QTest::newRow("huge") << 1e20;
        // One day before 0001-01-01.
        QTest::newRow("before year 1") << -693594.0;
        QTest::newRow("not a number") << std::nan("");
    }
    void daysBeyondTheDatesAreNoDate()
    {
        QFETCH(double, days);
        QVERIFY(!IsDateTimeValue(days));
        // Days outside the dates, or NaN, give an invalid QDateTime instead of a wrapped or
        // clamped date.
        QVERIFY(!DoubleToDateTime(days).isValid());
    }
};

// Only a core application is needed; no widgets are created.
QTEST_GUILESS_MAIN(TestSysUtils)
#include "tst_sysutils.moc"

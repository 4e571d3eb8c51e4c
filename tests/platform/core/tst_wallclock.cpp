#include "platform/core/wallclock.h"
#include "support/timezone.h"

#include <QtTest>

namespace {

TWallDateTime At(int year, int month, int day, int hour, int minute, int second, int usecs = 0)
{
    return TWallDateTime(QDate(year, month, day), TWallTime(hour, minute, second, usecs));
}

} // namespace

class TestWallClock : public QObject
{
    Q_OBJECT
private slots:
    // ISO texts as databases write them read to the microsecond, the digits
    // beyond cut; what is no date or time of day is refused.
    void readIsoTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");   // its ISO text; empty when refused
        QTest::newRow("whole seconds") << "2024-03-05 12:30:15" << "2024-03-05 12:30:15";
        QTest::newRow("microseconds") << "2024-03-05 12:30:15.123456" << "2024-03-05 12:30:15.123456";
        QTest::newRow("ten-thousandths") << "2024-03-05 12:30:15.1234" << "2024-03-05 12:30:15.1234";
        QTest::newRow("milliseconds") << "2024-03-05 12:30:15.120" << "2024-03-05 12:30:15.120";
        QTest::newRow("first microsecond of year 1") << "0001-01-01 00:00:00.000001" << "0001-01-01 00:00:00.000001";
        QTest::newRow("beyond microseconds cut, not rounded")
            << "9999-12-31 23:59:59.9999999" << "9999-12-31 23:59:59.999999";
        QTest::newRow("a T, a zone passed over") << "2024-03-31T02:30:00+01:00" << "2024-03-31 02:30:00";
        QTest::newRow("a date alone") << "2018-11-04" << "2018-11-04 00:00:00";
        QTest::newRow("minutes alone") << "2024-03-05 12:30" << "2024-03-05 12:30:00";
        QTest::newRow("blanks around") << " 2024-03-05 12:30:15 " << "2024-03-05 12:30:15";
        QTest::newRow("zero date") << "0000-00-00 00:00:00" << "";
        QTest::newRow("zero day") << "2024-03-00" << "";
        QTest::newRow("February 30") << "2024-02-30" << "";
        QTest::newRow("hour 24") << "2024-03-05 24:00:00" << "";
        QTest::newRow("leap second") << "2024-03-05 23:59:60" << "";
        QTest::newRow("point without digits") << "2024-03-05 12:30:15." << "";
        QTest::newRow("trailing text") << "2024-03-05 12:30:15 x" << "";
    }
    void readIsoTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        TWallDateTime value;
        QCOMPARE(ReadIsoDateTime(text, value), !read.isEmpty());
        const QByteArray latin1 = text.toLatin1();
        TWallDateTime fromBytes;
        QCOMPARE(ReadIsoDateTime(latin1.constData(), latin1.size(), fromBytes), !read.isEmpty());
        if (read.isEmpty())
            return;
        QCOMPARE(value.ToIso(), read);
        QCOMPARE(fromBytes, value);
        // its time alone reads the same
        TWallTime time;
        QVERIFY(ReadIsoTime(value.Time().ToIso(), time));
        QCOMPARE(time, value.Time());
    }

    // A time of day beyond a day or negative (MySQL's TIME) is no time of day.
    void timesBeyondADayAreNone()
    {
        TWallTime time;
        for (const char *text : {"25:00:00", "-01:00:00", "838:59:59", "24:00:00", "12:60:00"})
            QVERIFY2(!ReadIsoTime(QString::fromLatin1(text), time), text);
        QVERIFY(!TWallTime(24, 0, 0).IsValid());
        QVERIFY(!TWallTime(0, 0, 0, 1'000'000).IsValid());
        QVERIFY(!TWallTime::FromUSecs(TWallTime::USecsPerDay).IsValid());
    }

    // A fraction is written with the fewest digits that hold it, three for
    // whole milliseconds and none for whole seconds.
    void fractionDigits_data()
    {
        QTest::addColumn<int>("usecs");
        QTest::addColumn<QString>("iso");
        QTest::newRow("whole") << 0 << "12:30:15";
        QTest::newRow("half") << 500000 << "12:30:15.500";
        QTest::newRow("millisecond") << 1000 << "12:30:15.001";
        QTest::newRow("ten-thousandth") << 100 << "12:30:15.0001";
        QTest::newRow("five digits") << 123450 << "12:30:15.12345";
        QTest::newRow("microsecond") << 1 << "12:30:15.000001";
        QTest::newRow("last") << 999999 << "12:30:15.999999";
    }
    void fractionDigits()
    {
        QFETCH(int, usecs);
        QFETCH(QString, iso);
        const TWallTime time(12, 30, 15, usecs);
        QCOMPARE(time.ToIso(), iso);
        TWallTime read;
        QVERIFY(ReadIsoTime(iso, read));
        QCOMPARE(read, time);
    }

    // Values compare and order by their readings, to the microsecond.
    void ordering()
    {
        const TWallDateTime a = At(2024, 3, 5, 12, 30, 15, 123456);
        const TWallDateTime b = At(2024, 3, 5, 12, 30, 15, 123457);
        QVERIFY(a < b);
        QVERIFY(a != b);
        QVERIFY(At(1899, 12, 29, 23, 59, 59, 999999) < At(1899, 12, 30, 0, 0, 0));
        QCOMPARE(a, TWallDateTime(QDate(2024, 3, 5), TWallTime::FromUSecs(a.Time().USecs())));
        QCOMPARE(a.Date(), QDate(2024, 3, 5));
        QCOMPARE(a.Time(), TWallTime(12, 30, 15, 123456));
        QCOMPARE(At(1, 1, 1, 0, 0, 0).Date(), QDate(1, 1, 1));
        // in a QVariant too
        QVERIFY(QVariant::fromValue(a) == QVariant::fromValue(a));
        QVERIFY(QVariant::fromValue(a) != QVariant::fromValue(b));
        QCOMPARE(QVariant::compare(QVariant::fromValue(a), QVariant::fromValue(b)), QPartialOrdering::Less);
    }

    // A value never passes through the machine's time zone: the hour the
    // clocks skip exists in every zone, and a QDateTime made of it is in
    // UTC, reading the same date and time (to the millisecond).
    void skippedHoursExist_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<TWallDateTime>("value");
        QTest::newRow("UTC") << QByteArray("UTC") << At(2024, 3, 31, 2, 30, 0, 123456);
        QTest::newRow("Berlin's skipped hour") << QByteArray("Europe/Berlin") << At(2024, 3, 31, 2, 30, 0, 123456);
        QTest::newRow("Sao Paulo's skipped midnight") << QByteArray("America/Sao_Paulo") << At(2018, 11, 4, 0, 0, 0);
    }
    void skippedHoursExist()
    {
        QFETCH(QByteArray, zone);
        QFETCH(TWallDateTime, value);
        const TimeZoneScope inZone(zone);
        {
            const QVariant variant = QVariant::fromValue(value);
            const QDateTime dateTime = variant.toDateTime();
            QVERIFY(dateTime.isValid());
            QCOMPARE(dateTime.timeSpec(), Qt::UTC);
            QCOMPARE(dateTime.date(), value.Date());
            QCOMPARE(dateTime.time(), value.Time().ToTime());
            QCOMPARE(variant.toString(), value.ToIso());
            QCOMPARE(variant.toDate(), value.Date());
            // and back, from a QDateTime Qt finds no time in that zone too
            const QDateTime local(value.Date(), value.Time().ToTime());
            QCOMPARE(TWallDateTime::FromDateTime(local), TWallDateTime::FromDateTime(dateTime));
            QCOMPARE(QVariant(local).value<TWallDateTime>(), TWallDateTime::FromDateTime(dateTime));
        }
    }

    // Times convert to and from QTime and text; any date, time or
    // date-time variant reads as its wall-clock reading.
    void conversions()
    {
        const TWallTime time(13, 30, 45, 123456);
        const QVariant variant = QVariant::fromValue(time);
        QCOMPARE(variant.toTime(), QTime(13, 30, 45, 123));
        QCOMPARE(variant.toString(), QStringLiteral("13:30:45.123456"));
        QCOMPARE(QVariant(QTime(1, 2, 3, 4)).value<TWallTime>(), TWallTime(1, 2, 3, 4000));
        QCOMPARE(ToWallTime(variant), time);
        QCOMPARE(ToWallTime(QVariant(QTime(1, 2, 3))), TWallTime(1, 2, 3));
        QCOMPARE(ToWallDateTime(QVariant(QDate(2024, 3, 5))), At(2024, 3, 5, 0, 0, 0));
        QCOMPARE(ToWallTime(QVariant::fromValue(At(2024, 3, 5, 1, 2, 3, 4))), TWallTime(1, 2, 3, 4));
        QVERIFY(!ToWallDateTime(QVariant(QTime(1, 2, 3))).IsValid());
        QVERIFY(!ToWallTime(QVariant(42)).IsValid());
    }
};

QTEST_GUILESS_MAIN(TestWallClock)
#include "tst_wallclock.moc"

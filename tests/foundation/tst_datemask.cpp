#include "foundation/datemask.h"
#include "platform/core/exceptions.h"

#include <QtTest>

// An empty expected error means the text must parse to the expected value.
class TestDateMask : public QObject
{
    Q_OBJECT
private slots:
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<QString>("error");
        const QString notInteger = QStringLiteral("'%1' is not a valid integer value");
        const QString encode = QStringLiteral("Invalid argument to date encode");

        QTest::newRow("fixed four-digit year") << "31.12.2006" << "dd.mm.yyyy" << QDate(2006, 12, 31) << "";
        QTest::newRow("fixed, year first") << "2006-03-05" << "yyyy-mm-dd" << QDate(2006, 3, 5) << "";
        QTest::newRow("fixed without separators") << "20060305" << "yyyymmdd" << QDate(2006, 3, 5) << "";
        QTest::newRow("fixed yy 79 is 2079") << "05.03.79" << "dd.mm.yy" << QDate(2079, 3, 5) << "";
        QTest::newRow("fixed yy 80 is 1980") << "05.03.80" << "dd.mm.yy" << QDate(1980, 3, 5) << "";
        QTest::newRow("fixed yy 00") << "05.03.00" << "dd.mm.yy" << QDate(2000, 3, 5) << "";
        QTest::newRow("fixed without year takes today's") << "05/03" << "dd/mm" << QDate(2031, 3, 5) << "";
        QTest::newRow("fixed reads by position") << "5.3.2006" << "dd.mm.yyyy" << QDate() << notInteger.arg("5.");
        QTest::newRow("fixed month 13") << "05.13.2006" << "dd.mm.yyyy" << QDate() << encode;
        QTest::newRow("fixed 31 February") << "31.02.2006" << "dd.mm.yyyy" << QDate() << encode;
        QTest::newRow("fixed empty text") << "" << "dd.mm.yyyy" << QDate() << notInteger.arg("");

        QTest::newRow("separator m/d/yyyy") << "5/3/2006" << "m/d/yyyy" << QDate(2006, 5, 3) << "";
        QTest::newRow("separator yyyy-m-d") << "2006-3-5" << "yyyy-m-d" << QDate(2006, 3, 5) << "";
        QTest::newRow("separator two-digit parts") << "31.12.2006" << "d.m.yyyy" << QDate(2006, 12, 31) << "";
        QTest::newRow("separator yy 06 is 2006") << "5.3.06" << "d.m.yy" << QDate(2006, 3, 5) << "";
        QTest::newRow("separator yy 79 is 2079") << "5/3/79" << "m/d/yy" << QDate(2079, 5, 3) << "";
        QTest::newRow("separator yy 80 is 1980") << "5/3/80" << "m/d/yy" << QDate(1980, 5, 3) << "";
        QTest::newRow("separator yy written in full") << "5.3.2006" << "d.m.yy" << QDate(2006, 3, 5) << "";
        QTest::newRow("separator yyyy taken as written") << "5.3.06" << "d.m.yyyy" << QDate(6, 3, 5) << "";
        QTest::newRow("separator without year, d/m") << "5/3" << "d/m" << QDate(2031, 3, 5) << "";
        QTest::newRow("separator without year, m/d") << "5/3" << "m/d" << QDate(2031, 5, 3) << "";
        QTest::newRow("separator surplus part") << "5/3/2006" << "d/m" << QDate() << notInteger.arg("3/2006");
        QTest::newRow("separator missing year") << "5.3" << "d.m.yyyy" << QDate() << notInteger.arg("");
        QTest::newRow("separator other separator") << "5-3-2006" << "d.m.yyyy" << QDate() << notInteger.arg("5-3-2006");
        QTest::newRow("separator day 0") << "0.3.2006" << "d.m.yyyy" << QDate() << encode;
        QTest::newRow("separator year 0") << "5.3.0" << "d.m.yyyy" << QDate() << encode;

        const QString reject = QStringLiteral("Unable to parse date mask %1.");
        QTest::newRow("mixed dd.m.yyyy") << "05.3.2006" << "dd.m.yyyy" << QDate() << reject.arg("dd.m.yyyy");
        QTest::newRow("no day") << "03.2006" << "mm.yyyy" << QDate() << reject.arg("mm.yyyy");
        QTest::newRow("upper-case letters") << "05.03.2006" << "DD.MM.YYYY" << QDate() << reject.arg("DD.MM.YYYY");
        QTest::newRow("year alone starts the mask") << "y.5.3" << "y.d.m" << QDate() << reject.arg("y.d.m");
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, mask);
        QFETCH(QDate, expected);
        QFETCH(QString, error);
        const QDate today(2031, 7, 14);
        try {
            const QDateTime value = StrToDateByMask(text, mask, today);
            QVERIFY2(error.isEmpty(), qPrintable(value.toString()));
            QCOMPARE(value, QDateTime(expected, QTime(0, 0), Qt::UTC));
            QCOMPARE(int(YearOf(value)), expected.year());
        } catch (const Exception &e) {
            QCOMPARE(e.message(), error);
        }
    }

    void errorKinds()
    {
        // a bad mask is a general error, a bad text a conversion error
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToDateByMask(QStringLiteral("x"), QStringLiteral("d.m.yy")));
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToTimeByMask(QStringLiteral("25:00:00"), QStringLiteral("hh:nn:ss")));
        try {
            StrToTimeByMask(QStringLiteral("12:00"), QStringLiteral("h:n"));
            QFAIL("the mask was accepted");
        } catch (const EConvertError &) {
            QFAIL("a mask error must not be a conversion error");
        } catch (const Exception &) {
        }
    }

    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QTime>("expected");
        QTest::addColumn<QString>("error");
        const QString reject = QStringLiteral("Unable to parse time mask %1.");
        const QString encode = QStringLiteral("Invalid argument to time encode");

        QTest::newRow("separator h:n:s") << "12:34:56" << "h:n:s" << QTime(12, 34, 56) << "";
        QTest::newRow("separator short parts") << "7:5:9" << "h:n:s" << QTime(7, 5, 9) << "";
        QTest::newRow("separator seconds first") << "9.5.7" << "s.n.h" << QTime(7, 5, 9) << "";
        QTest::newRow("fixed hh:nn:ss") << "07:05:09" << "hh:nn:ss" << QTime(7, 5, 9) << "";
        QTest::newRow("fixed without separators") << "070509" << "hhnnss" << QTime(7, 5, 9) << "";
        QTest::newRow("midnight") << "00:00:00" << "hh:nn:ss" << QTime(0, 0) << "";
        QTest::newRow("hour 24") << "24:00:00" << "hh:nn:ss" << QTime() << encode;
        QTest::newRow("minute 60") << "12:60:00" << "h:n:s" << QTime() << encode;
        QTest::newRow("not a number") << "1a:00:00" << "hh:nn:ss" << QTime() << "'1a' is not a valid integer value";
        QTest::newRow("no seconds, fixed") << "12:34" << "hh:nn" << QTime() << reject.arg("hh:nn");
        QTest::newRow("no seconds, separator") << "12:34" << "h:n" << QTime() << reject.arg("h:n");
        QTest::newRow("mixed") << "12:3:4" << "hh:n:s" << QTime() << reject.arg("hh:n:s");
    }
    void times()
    {
        QFETCH(QString, text);
        QFETCH(QString, mask);
        QFETCH(QTime, expected);
        QFETCH(QString, error);
        try {
            const QDateTime value = StrToTimeByMask(text, mask);
            QVERIFY2(error.isEmpty(), qPrintable(value.toString()));
            QCOMPARE(value, QDateTime(QDate(1899, 12, 30), expected, Qt::UTC));
        } catch (const Exception &e) {
            QCOMPARE(e.message(), error);
        }
    }
};

QTEST_APPLESS_MAIN(TestDateMask)
#include "tst_datemask.moc"

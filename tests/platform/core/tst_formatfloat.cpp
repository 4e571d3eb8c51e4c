/*
 * Checks FormatFloat against format strings under settings with a comma as decimal and a point as
 * thousands separator. Each row gives a format, a double and the expected text. The rows cover
 * required and optional digits, grouping, half-away rounding, quoted literals, sign placement,
 * negative and zero sections, exponents and an empty format.
 */
#include "platform/core/formatfloat.h"

#include <QtTest>

class TestFormatFloat : public QObject
{
    Q_OBJECT
private slots:
    // In the formats, '.' and ',' mark where the decimal and thousands separators go. The output
    // shows the settings' characters instead.
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // The format "#0.00##" has two required and two optional decimals. So 12.5 pads to 12,50,
        // while 12.34567 rounds to four decimals, 12,3457.
        QTest::newRow("required and optional decimals") << "#0.00##" << 12.5 << "12,50";
        QTest::newRow("optional decimals used") << "#0.00##" << 12.34567 << "12,3457";
        QTest::newRow("no thousands without a comma") << "#0.00##" << 1250.0 << "1250,00";
        QTest::newRow("negative") << "#0.00##" << -0.5 << "-0,50";
        // -0.001 shown with two decimals rounds to zero, and a zero result gets no minus sign.
        QTest::newRow("rounds to zero without sign") << "0.00" << -0.001 << "0,00";
        QTest::newRow("thousands") << "#,##0.00" << 1234567.891 << "1.234.567,89";
        // With no 0 before the point, a value below one shows no integer digit: 0.5 becomes ",5".
        QTest::newRow("no integer zero") << "#.##" << 0.5 << ",5";
        QTest::newRow("integer zeros") << "000" << 7.0 << "007";
        // A tie is rounded away from zero, so 2.5 becomes 3, not the even 2.
        QTest::newRow("rounds half away") << "0" << 2.5 << "3";
        QTest::newRow("literals") << "'EUR '0.00' net'" << 3.0 << "EUR 3,00 net";
        QTest::newRow("sign before literal") << "'$'0.00" << -3.0 << "-$3,00";
        // The section after ';' formats negatives and supplies its own brackets instead of a minus
        // sign.
        QTest::newRow("negative section") << "0.0;(0.0)" << -2.5 << "(2,5)";
        // A third section is used for zero and may be plain text.
        QTest::newRow("zero section") << "0.0;(0.0);nil" << 0.0 << "nil";
        QTest::newRow("exponent") << "0.00E+00" << 12345.0 << "1,23E+04";
        QTest::newRow("negative exponent") << "0.0E-0" << 0.00123 << "1,2E-3";
        QTest::newRow("empty format") << "" << 1.5 << "1,5";
    }
    void formats()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, expected);
        // The separators differ from the format's placeholder characters, so each row shows which
        // part of the output comes from the settings.
        TFormatSettings settings;
        settings.DecimalSeparator = QLatin1Char(',');
        settings.ThousandSeparator = QLatin1Char('.');
        QCOMPARE(FormatFloat(format, value, settings), expected);
    }
};

// No application object is needed for plain string formatting.
QTEST_APPLESS_MAIN(TestFormatFloat)
#include "tst_formatfloat.moc"

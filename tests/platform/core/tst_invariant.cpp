// Values written for a database or a file take one form whatever the user's
// locale, and SQLite (an independent reader) reads each back as the value.
#include "platform/core/invariant.h"
#include "platform/core/sysutils.h"

#include <QtTest>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

// Besides C, these locales use other decimal and grouping separators. Setting each as the default
// and as FormatSettings would change the text if the invariant forms leaked any locale.
const QStringList Locales{"C", "en_US", "de_DE", "fr_FR"};

// What SQLite makes of the text by its own rules: a number's REAL, or a
// date-time's strftime with milliseconds.
QString ReadBySQLite(const char *sql, const QString &text, double compared = 0)
{
    // Each call opens its own in-memory database, binds text to ?1 and compared to ?2, and returns
    // the first column of the first row as text. It returns "failed" when the statement does not
    // prepare, gives no row, or gives NULL, so any such case fails the comparison that follows.
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt *statement = nullptr;
    QString result = QStringLiteral("failed");
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is a local that goes away.
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        // The date and time statements have no ?2. There this bind fails with SQLITE_RANGE, its
        // result is not checked, and the statement runs as before.
        sqlite3_bind_double(statement, 2, compared);
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    }
    // sqlite3_finalize accepts a null statement, so this cleanup also runs when prepare failed.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

} // namespace

class TestInvariant : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function. forms changes the default locale and the shared settings
    // that FormatSettings() returns by reference, so both are put back here.
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        FormatSettings() = TFormatSettings();
    }

    void forms_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("fraction") << QVariant(1.5) << "1.5";
        QTest::newRow("tenth, not its 17 digits") << QVariant(0.1) << "0.1";
        // 0.1 + 0.2 is not the double nearest 0.3, and it needs all 17 significant digits to read
        // back as itself.
        QTest::newRow("sum, with every digit it needs") << QVariant(0.1 + 0.2) << "0.30000000000000004";
        QTest::newRow("negative") << QVariant(-1234.5) << "-1234.5";
        QTest::newRow("large") << QVariant(1e300) << "1e+300";
        QTest::newRow("small") << QVariant(1.5e-7) << "1.5e-07";
        QTest::newRow("whole float") << QVariant(3.0) << "3";
        // One above the smallest qint64. The text must carry all 19 digits with no exponent or
        // grouping.
        QTest::newRow("integer") << QVariant(qint64(-9223372036854775807LL)) << "-9223372036854775807";
        QTest::newRow("date") << QVariant(QDate(1969, 7, 20)) << "1969-07-20";
        QTest::newRow("early date") << QVariant(QDate(99, 1, 2)) << "0099-01-02";
        QTest::newRow("time") << QVariant(QTime(0, 30, 5)) << "00:30:05";
        QTest::newRow("time with milliseconds") << QVariant(QTime(0, 30, 5, 123)) << "00:30:05.123";
        QTest::newRow("time with half a second") << QVariant(QTime(12, 30, 45, 500)) << "12:30:45.500";
        QTest::newRow("date-time at midnight") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << "2024-03-05 00:00:00";
        QTest::newRow("date-time with milliseconds")
            << QVariant(QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40, 7))) << "1969-07-20 20:17:40.007";
        QTest::newRow("last instant") << QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)))
                                      << "9999-12-31 23:59:59.999";
        QTest::newRow("Boolean") << QVariant(true) << "True";
        QTest::newRow("text") << QVariant(QStringLiteral("Zürich 1,5")) << "Zürich 1,5";
        // The lone 0xE9 byte is not valid UTF-8, and the expected text holds it as U+00E9.
        QTest::newRow("bytes") << QVariant(QByteArray("a\xe9")) << "a\u00e9";
        // Both a null variant and an unset one give an empty string.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << "";
        QTest::newRow("unassigned") << QVariant() << "";
    }
    // The same text under every locale, whatever the locale's own forms.
    void forms()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        for (const QString &name : Locales) {
            QLocale::setDefault(QLocale(name));
            FormatSettings() = TFormatSettings::fromLocale(QLocale(name));
            QCOMPARE(InvariantText(value), text);
        }
    }

    void numbersReadBackAsTheSameDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("tenth") << 0.1;
        QTest::newRow("sum") << 0.1 + 0.2;
        QTest::newRow("third") << 1.0 / 3;
        // 2^53 + 1 has no double of its own, so the literal rounds to a neighbouring double. That
        // value must still read back exactly.
        QTest::newRow("beyond 2^53") << 9007199254740993.0;
        QTest::newRow("largest") << std::numeric_limits<double>::max();
        QTest::newRow("smallest normal") << std::numeric_limits<double>::min();
        QTest::newRow("negative small") << -1.5e-7;
    }
    void numbersReadBackAsTheSameDouble()
    {
        QFETCH(double, value);
        const QString text = InvariantFloat(value);
        // SQLite parses the text by its own rules and compares it with the original double bound
        // to ?2, giving "1" when they are equal. The next line checks Qt's reading too.
        QCOMPARE(ReadBySQLite("SELECT CAST(?1 AS REAL) = ?2", text, value), QStringLiteral("1"));
        QCOMPARE(text.toDouble(), value);
    }

    void datesAndTimesReadBackAsTheSameInstant_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::newRow("moon landing") << QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40, 7));
        QTest::newRow("midnight") << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("half a second") << QDateTime(QDate(1900, 1, 1), QTime(12, 30, 45, 500));
        QTest::newRow("last millisecond") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    }
    void datesAndTimesReadBackAsTheSameInstant()
    {
        QFETCH(QDateTime, value);
        // The reference text comes from Qt with three millisecond digits, matching SQLite's %f
        // (seconds with three decimals).
        const QString expected = value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        QCOMPARE(ReadBySQLite("SELECT strftime('%Y-%m-%d %H:%M:%f', ?1)", InvariantDateTime(value)), expected);
        // The date part is the first 10 characters of the reference and the time part starts after
        // the space. For "1969-07-20 20:17:40.007" they are "1969-07-20" and "20:17:40.007".
        QCOMPARE(ReadBySQLite("SELECT date(?1)", InvariantDate(value.date())), expected.left(10));
        QCOMPARE(ReadBySQLite("SELECT strftime('%H:%M:%f', ?1)", InvariantTime(value.time())), expected.mid(11));
    }

    // Invalid dates, times and date-times give an empty string, not a placeholder text.
    void invalidValuesAreEmpty()
    {
        QCOMPARE(InvariantDate(QDate()), QString());
        QCOMPARE(InvariantTime(QTime()), QString());
        QCOMPARE(InvariantDateTime(QDateTime()), QString());
    }
};

// Only a core application is needed; no widgets are created.
QTEST_GUILESS_MAIN(TestInvariant)
#include "tst_invariant.moc"

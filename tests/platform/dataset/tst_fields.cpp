/*
 * Tests, with Qt Test, how dataset fields turn values and typed texts into their native values and
 * back into display and edit texts. Each test builds a one-field in-memory dataset, either through
 * OneField (a row being inserted, written through the field) or through StoredRows (rows stored
 * unconverted, read through a record buffer). The expected results cover range errors, null
 * against empty, and texts under the global format settings. FormatSettings() is one shared object
 * that several tests replace, so init resets it before every test function.
 */
#include "platform/core/exceptions.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/memorydataset.h"

#include <QtTest>

namespace {

// A one-field dataset in insert mode, so the field can be written and read.
struct OneField
{
    // Definitions must be added before Open. Append then starts a new record, so every field
    // begins null and can be written without a separate Edit call.
    explicit OneField(TFieldType type, int size = 0, TFieldAttributes attributes = {})
    {
        // The attributes go on the definition rather than on the field, so they are in place when
        // Open creates the field. Only the unsigned large-integer tests pass any.
        dataSet.FieldDefs().Add(QStringLiteral("F"), type, size).Attributes = attributes;
        dataSet.Open();
        dataSet.Append();
        // The field is looked up by name only after Open, which is when the dataset has fields to
        // look up.
        field = dataSet.FieldByName(QStringLiteral("F"));
    }
    TMemoryDataSet dataSet;
    TField *field = nullptr;
};

// A one-field dataset whose rows hold values as a database hands them over:
// of the field's type or not, unconverted.
class StoredRows : public TMemoryDataSet
{
public:
    // Values go straight into the store through Store().Append, skipping the field's setters and
    // their conversions. So a stored qint64 stays a qint64 even in a string or integer field.
    StoredRows(TFieldType type, const QVariantList &values)
    {
        FieldDefs().Add(QStringLiteral("F"), type, 0);
        Open();
        for (const QVariant &value : values)
            Store().Append({value});
    }
};

// A time or a date-time as the fields hold them.
QVariant Clock(int hour, int minute, int second, int usecs = 0)
{
    // The time is built with microseconds, finer than the milliseconds a QTime holds. That is why
    // the expected values use TWallTime rather than QTime.
    return QVariant::fromValue(TWallTime(hour, minute, second, usecs));
}
QVariant Stamp(const QDate &date, int hour, int minute, int second, int usecs = 0)
{
    // The date-time has no time zone, so hours that a local clock skips can still be held, as the
    // skipped-hour rows need.
    return QVariant::fromValue(TWallDateTime(date, TWallTime(hour, minute, second, usecs)));
}

// Settings with a comma for decimals and a dot for thousands and dates. The test below types
// "05.03.2024" under them and gets 5 March 2024, so the slash in ShortDateFormat is matched by the
// dot separator.
TFormatSettings CommaSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('.');
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    return s;
}

} // namespace

class TestFields : public QObject
{
    Q_OBJECT

private slots:
    // Several tests replace the global settings, so resetting them before each test function keeps
    // one locale from leaking into the next. The default settings give the ISO dates and the
    // "-1,234.50" currency text that other tests expect.
    void init() { FormatSettings() = TFormatSettings(); }

    // A value written through SetAsVariant (a text goes through the
    // field's text conversion) and read back as text, as the native
    // value, or the class of the error it raises.
    void conversions_data()
    {
        // The type is stored as an int and cast back to TFieldType in the test. A text output of
        // "" with an invalid native value means the field must be null afterwards.
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("native");
        QTest::addColumn<QString>("error");

        // Each row gives one conversion: a field type, an input variant, the AsString text
        // expected, the AsVariant value expected, and the exception class name expected if the
        // write must fail.
        QTest::newRow("integer from text") << int(ftInteger) << QVariant("42") << "42" << QVariant(42) << "";
        // 2.5 becomes 3, so a half is not rounded to the even neighbour, which would give 2.
        QTest::newRow("integer from float rounds") << int(ftInteger) << QVariant(2.5) << "3" << QVariant(3) << "";
        QTest::newRow("integer from decimal text") << int(ftInteger) << QVariant("4.5") << "" << QVariant() << "EConvertError";
        // 2^33 is 8589934592, beyond 2147483647, so the write is refused as a range error rather
        // than a conversion error.
        QTest::newRow("integer beyond 32 bits") << int(ftInteger) << QVariant(qint64(1) << 33) << "" << QVariant() << "EDatabaseError";
        QTest::newRow("smallint range") << int(ftSmallint) << QVariant(40000) << "" << QVariant() << "EDatabaseError";
        QTest::newRow("word refuses negatives") << int(ftWord) << QVariant(-1) << "" << QVariant() << "EDatabaseError";
        // 9007199254740993 is 2^53 + 1, which no double holds exactly. The text must reach the
        // field without going through a double, or the last digit would change.
        QTest::newRow("largeint keeps 64 bits") << int(ftLargeint) << QVariant("9007199254740993") << "9007199254740993" << QVariant(qint64(9007199254740993LL)) << "";
        // An empty text written to a number field gives null, unlike the string rows further down,
        // which keep "".
        QTest::newRow("empty text is null") << int(ftInteger) << QVariant("") << "" << QVariant() << "";
        QTest::newRow("float from text") << int(ftFloat) << QVariant("12.5") << "12.5" << QVariant(12.5) << "";
        QTest::newRow("float from bad text") << int(ftFloat) << QVariant("12x") << "" << QVariant() << "EConvertError";
        // Leading zeros are dropped, but the trailing zero after the point is kept, and all twenty
        // digits survive where a double would lose them.
        QTest::newRow("bcd keeps every digit") << int(ftBCD) << QVariant("-0012345678901234567.890") << "-12345678901234567.890" << QVariant("-12345678901234567.890") << "";
        // The double 0.1 is written as its shortest text, "0.1", not the longer digits of its
        // binary value.
        QTest::newRow("bcd from float") << int(ftBCD) << QVariant(0.1) << "0.1" << QVariant("0.1") << "";
        // "f" is taken as False, and the text of a boolean is "True" or "False" with capitals.
        QTest::newRow("boolean from prefix") << int(ftBoolean) << QVariant("f") << "False" << QVariant(false) << "";
        // Any non-zero number, here 7, is true.
        QTest::newRow("boolean from number") << int(ftBoolean) << QVariant(7) << "True" << QVariant(true) << "";
        QTest::newRow("boolean from other text") << int(ftBoolean) << QVariant("maybe") << "" << QVariant() << "EDatabaseError";
        QTest::newRow("date from settings text") << int(ftDate) << QVariant("2024-03-05") << "2024-03-05" << QVariant(QDate(2024, 3, 5)) << "";
        QTest::newRow("date from date-time") << int(ftDate) << QVariant(QDateTime(QDate(2024, 3, 5), QTime(13, 0))) << "2024-03-05" << QVariant(QDate(2024, 3, 5)) << "";
        // "31.31.2024" has no valid month, so the row expects a conversion error and a null field.
        QTest::newRow("date from bad text") << int(ftDate) << QVariant("31.31.2024") << "" << QVariant() << "EConvertError";
        QTest::newRow("time from ISO text") << int(ftTime) << QVariant("13:45:30") << "13:45:30" << Clock(13, 45, 30) << "";
        QTest::newRow("date-time from ISO text") << int(ftDateTime) << QVariant("2024-03-05T13:45:30") << "2024-03-05 13:45:30" << Stamp(QDate(2024, 3, 5), 13, 45, 30) << "";
        // every digit to the microsecond kept, those beyond cut, never carried into the next second, day or year
        QTest::newRow("date-time fraction at the day's end") << int(ftDateTime) << QVariant("2024-01-01 23:59:59.9996") << "2024-01-01 23:59:59.9996" << Stamp(QDate(2024, 1, 1), 23, 59, 59, 999600) << "";
        // Seven fraction digits are cut to six, 9999999 to 999999. Rounding would carry into the
        // year 10000.
        QTest::newRow("date-time at the end of 9999") << int(ftDateTime) << QVariant("9999-12-31T23:59:59.9999999") << "9999-12-31 23:59:59.999999" << Stamp(QDate(9999, 12, 31), 23, 59, 59, 999999) << "";
        // The "Z" after the fraction is dropped and the clock time stays 10:00, with no shift for
        // the zone.
        QTest::newRow("date-time fraction before a zone") << int(ftDateTime) << QVariant("2024-01-01T10:00:00.1239Z") << "2024-01-01 10:00:00.1239" << Stamp(QDate(2024, 1, 1), 10, 0, 0, 123900) << "";
        QTest::newRow("date of a date-time at the day's end") << int(ftDate) << QVariant("2024-01-01 23:59:59.9996") << "2024-01-01" << QVariant(QDate(2024, 1, 1)) << "";
        QTest::newRow("time with ten-thousandths") << int(ftTime) << QVariant("12:00:00.1239") << "12:00:00.1239" << Clock(12, 0, 0, 123900) << "";
        // A QTime holds milliseconds, so 5 ms becomes 5000 microseconds and shows as ".005".
        QTest::newRow("time from a QTime") << int(ftTime) << QVariant(QTime(12, 0, 0, 5)) << "12:00:00.005" << Clock(12, 0, 0, 5000) << "";
        // 02:30 on this date is held as written, because the value is a wall time with no zone.
        QTest::newRow("date-time in a skipped hour") << int(ftDateTime) << QVariant("2024-03-31 02:30:00.000001") << "2024-03-31 02:30:00.000001" << Stamp(QDate(2024, 3, 31), 2, 30, 0, 1) << "";
        // a date, time or date-time that is none is null, never the day date-time numbers count from
        for (const int type : {int(ftTime), int(ftDateTime)}) {
            // addRow names these rows by the numeric value of the type, because the format uses
            // %d.
            QTest::addRow("%d from an invalid date", type) << type << QVariant(QDate()) << "" << QVariant() << "";
            QTest::addRow("%d from an invalid time", type) << type << QVariant(QTime()) << "" << QVariant() << "";
            QTest::addRow("%d from an invalid date-time", type) << type << QVariant(QDateTime()) << "" << QVariant() << "";
        }
        QTest::newRow("date-time from day count") << int(ftDateTime) << QVariant(2.5) << "1900-01-01 12:00:00" << Stamp(QDate(1900, 1, 1), 12, 0, 0) << "";
        // A string field takes a number as its text, here "0.5".
        QTest::newRow("string from float") << int(ftString) << QVariant(0.5) << "0.5" << QVariant("0.5") << "";
        QTest::newRow("string keeps empty text") << int(ftString) << QVariant("") << "" << QVariant("") << "";
        // The text of a blob maps each byte to one character, so 0xff and 0x00 come back as the
        // characters of those codes.
        QTest::newRow("blob keeps every byte") << int(ftBlob) << QVariant(QByteArray("\xff\x00\x01", 3)) << QString::fromLatin1("\xff\x00\x01", 3) << QVariant(QByteArray("\xff\x00\x01", 3)) << "";
        // values already of the field's type are taken as they are, within the field's limits
        QTest::newRow("integer as it is") << int(ftInteger) << QVariant(-7) << "-7" << QVariant(-7) << "";
        // -32768 is the lowest smallint and is accepted.
        QTest::newRow("smallint at its limit") << int(ftSmallint) << QVariant(-32768) << "-32768" << QVariant(-32768) << "";
        // 65536 is one beyond 65535, the largest word.
        QTest::newRow("word beyond its limit") << int(ftWord) << QVariant(65536) << "" << QVariant() << "EDatabaseError";
        QTest::newRow("largeint as it is") << int(ftLargeint) << QVariant(qint64(-1) << 62) << "-4611686018427387904" << QVariant(qint64(-1) << 62) << "";
        // A 32-bit int given to a large-integer field comes back widened to qint64.
        QTest::newRow("largeint from 32 bits") << int(ftLargeint) << QVariant(5) << "5" << QVariant(qint64(5)) << "";
        // 2^63 is the double nearest the largest 64-bit integer, and one beyond it
        QTest::newRow("largeint from 2^63") << int(ftLargeint) << QVariant(0x1p63) << "" << QVariant() << "EDatabaseError";
        // -2^63 is exactly the lowest qint64, so unlike +2^63 it fits.
        QTest::newRow("largeint from -2^63") << int(ftLargeint) << QVariant(-0x1p63) << "-9223372036854775808"
                                             << QVariant(std::numeric_limits<qint64>::min()) << "";
        // A qint64 whose value fits in 32 bits is accepted by an integer field and read back as an
        // int.
        QTest::newRow("integer from 64 bits") << int(ftInteger) << QVariant(qint64(5)) << "5" << QVariant(5) << "";
        QTest::newRow("float as it is") << int(ftFloat) << QVariant(-0.001) << "-0.001" << QVariant(-0.001) << "";
        QTest::newRow("currency as it is") << int(ftCurrency) << QVariant(2.5) << "2.5" << QVariant(2.5) << "";
        QTest::newRow("boolean as it is") << int(ftBoolean) << QVariant(false) << "False" << QVariant(false) << "";
        QTest::newRow("memo keeps its text") << int(ftMemo) << QVariant("line\nline") << "line\nline" << QVariant("line\nline") << "";
        QTest::newRow("memo keeps empty text") << int(ftMemo) << QVariant("") << "" << QVariant("") << "";
        QTest::newRow("bytes as they are") << int(ftVarBytes) << QVariant(QByteArray("\x00" "a", 2)) << QString::fromLatin1("\x00" "a", 2) << QVariant(QByteArray("\x00" "a", 2)) << "";
        // a text given as a value is its UTF-8, a byte that was no UTF-8 (a lone surrogate) that byte
        QTest::newRow("bytes of a text given") << int(ftVarBytes) << QVariant(QStringLiteral("é")) << QStringLiteral("Ã©")
                                               << QVariant(QByteArray("\xc3\xa9")) << "";
        QTest::newRow("bytes of a text that was no UTF-8")
            << int(ftBlob) << QVariant(QStringLiteral("caf") + QChar(0xDCE9)) << QStringLiteral("caf\u00e9")
            << QVariant(QByteArray("caf\xe9")) << "";
        // A memo decodes given bytes as UTF-8, whereas the text of a blob or bytes field reads
        // them one byte per character.
        QTest::newRow("memo from bytes is UTF-8") << int(ftMemo) << QVariant(QByteArray("\xc3\xa9t\xc3\xa9")) << QString::fromUtf8("\xc3\xa9t\xc3\xa9") << QVariant(QString::fromUtf8("\xc3\xa9t\xc3\xa9")) << "";
    }
    void conversions()
    {
        QFETCH(int, type);
        QFETCH(QVariant, input);
        QFETCH(QString, text);
        QFETCH(QVariant, native);
        QFETCH(QString, error);
        // Every row gets a size of 20, which the string rows need. The BCD row has twenty digits.
        OneField f{TFieldType(type), 20};
        // Only the two exception classes named in the data are caught. Any other exception escapes
        // and fails the row.
        try {
            f.field->SetAsVariant(input);
            QVERIFY2(error.isEmpty(), "no error was raised");
        } catch (const EConvertError &) {
            QCOMPARE(QStringLiteral("EConvertError"), error);
            // A failed write must leave the new record's field null, the state Append gave it.
            QVERIFY(f.field->IsNull());
            return;
        } catch (const EDatabaseError &) {
            QCOMPARE(QStringLiteral("EDatabaseError"), error);
            QVERIFY(f.field->IsNull());
            return;
        }
        QCOMPARE(f.field->AsString(), text);
        // An invalid native value stands for null, because comparing against QVariant() would not
        // tell null from other values.
        if (native.isValid())
            QCOMPARE(f.field->AsVariant(), native);
        else
            QVERIFY(f.field->IsNull());
    }

    // An empty QString written as text counts as a value, not null. Only writing Unassigned()
    // turns the field null again.
    void nullIsToldFromEmpty()
    {
        OneField f{ftString, 10};
        QVERIFY(f.field->IsNull());
        QVERIFY(VarIsNull(f.field->AsVariant()));
        f.field->SetAsString(QString());
        QVERIFY(!f.field->IsNull());
        f.field->SetAsVariant(Unassigned());
        QVERIFY(f.field->IsNull());

        OneField n{ftInteger};
        // A null integer field reads as 0 through AsInteger and as empty text. Callers must check
        // IsNull to tell null from a stored 0.
        QCOMPARE(n.field->AsInteger(), 0);
        QCOMPARE(n.field->AsString(), QString());
        QVERIFY(!n.field->AsDateTime().isValid());
        QCOMPARE(n.field->DisplayText(), QString());
    }

    // Accessors of another type convert where a conversion exists. Where none exists, for example
    // boolean to date-time, they raise an EDatabaseError naming the field and the type.
    void accessorsOfOtherTypes()
    {
        OneField b{ftBoolean};
        b.field->SetAsBoolean(true);
        try {
            b.field->AsDateTime();
            QFAIL("no error was raised");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot access field 'F' as type DateTime"));
        }
        OneField d{ftDate};
        d.field->SetAsDateTime(QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
        // The day numbers count 1900-01-01 as 2, the same as the 2.5 day-count row above. The noon
        // part is dropped by the date field.
        QCOMPARE(d.field->AsFloat(), 2.0);   // the time is not part of a date
        OneField s{ftString, 10};
        s.field->SetAsString(QStringLiteral(" 12 "));
        // The spaces round " 12 " are trimmed before it is read as a number.
        QCOMPARE(s.field->AsInteger(), 12);
        s.field->SetAsString(QStringLiteral("yes"));
        // "yes" reads as true when a string field is asked for a boolean.
        QVERIFY(s.field->AsBoolean());
    }

    // Display and edit texts follow the format settings of the moment.
    void textsFollowTheFormatSettings()
    {
        FormatSettings() = CommaSettings();
        OneField f{ftFloat};
        // Under the comma settings "1234,5" is read with a decimal comma. The display text shows
        // no thousands separator for a float.
        f.field->SetAsString(QStringLiteral("1234,5"));
        QCOMPARE(f.field->AsFloat(), 1234.5);
        QCOMPARE(f.field->DisplayText(), QStringLiteral("1234,5"));
        OneField c{ftCurrency};
        c.field->SetAsFloat(-1234567.891);
        // The display text of a currency field groups thousands and rounds to two decimals, so
        // -1234567.891 shows as "-1.234.567,89".
        QCOMPARE(c.field->DisplayText(), QStringLiteral("-1.234.567,89"));
        // The edit text keeps every decimal and no grouping, so what is typed back is the stored
        // value.
        QCOMPARE(c.field->Text(), QStringLiteral("-1234567,891"));
        OneField d{ftDate};
        d.field->SetAsString(QStringLiteral("05.03.2024"));
        QCOMPARE(d.field->AsVariant(), QVariant(QDate(2024, 3, 5)));
        OneField m{ftBCD};
        m.field->SetAsString(QStringLiteral("12,50"));
        // The native value of a decimal always uses "." for its point, while AsString follows the
        // settings and shows ",".
        QCOMPARE(m.field->AsVariant(), QVariant(QStringLiteral("12.50")));
        QCOMPARE(m.field->AsString(), QStringLiteral("12,50"));
    }

    // Under each locale's settings a date, a time, a date-time and a decimal
    // show a text (in the grid and in its editor) that, typed back, gives
    // the same value: four digits of a year, milliseconds where there are any.
    void shownTextsTypedBack_data()
    {
        // Each case gives one expected text for each of four locales, in the order of the locales
        // list. The data loop pairs them by index, so both lists must keep the same order.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        struct Case
        {
            const char *name;
            TFieldType type;
            QVariant value;
            QStringList texts;   // C, en_US, de_DE, fr_FR
        };
        // The dates are shown with four digits of a year, so typing them back does not reread 1969
        // or 2076 through the two-digit year window. Fractions show as many digits as the last
        // non-zero digit needs, but at least three: 500000 microseconds shows as ".500", 123400 as
        // ".1234".
        const QList<Case> cases{
            {"date before the window", ftDate, QDate(1969, 7, 20), {"1969-07-20", "7/20/1969", "20.07.1969", "20/07/1969"}},
            {"date after the window", ftDate, QDate(2076, 1, 2), {"2076-01-02", "1/2/2076", "02.01.2076", "02/01/2076"}},
            {"time with milliseconds", ftTime, Clock(0, 30, 5, 123000),
             {"00:30:05.123", "12:30:05.123 AM", "00:30:05,123", "00:30:05,123"}},
            {"time with microseconds", ftTime, Clock(0, 30, 5, 123456),
             {"00:30:05.123456", "12:30:05.123456 AM", "00:30:05,123456", "00:30:05,123456"}},
            {"time of whole seconds", ftTime, Clock(23, 59, 59), {"23:59:59", "11:59:59 PM", "23:59:59", "23:59:59"}},
            {"date-time with half a second", ftDateTime, Stamp(QDate(1969, 7, 20), 12, 30, 45, 500000),
             {"1969-07-20 12:30:45.500", "7/20/1969 12:30:45.500 PM", "20.07.1969 12:30:45,500", "20/07/1969 12:30:45,500"}},
            {"date-time with ten-thousandths", ftDateTime, Stamp(QDate(2024, 3, 31), 2, 30, 0, 123400),
             {"2024-03-31 02:30:00.1234", "3/31/2024 2:30:00.1234 AM", "31.03.2024 02:30:00,1234", "31/03/2024 02:30:00,1234"}},
            {"date-time at midnight", ftDateTime, Stamp(QDate(2075, 12, 31), 0, 0, 0),
             {"2075-12-31", "12/31/2075", "31.12.2075", "31/12/2075"}},
            {"decimal", ftBCD, QStringLiteral("1.234"), {"1.234", "1.234", "1,234", "1,234"}},
            {"negative decimal", ftBCD, QStringLiteral("-1234567.50"), {"-1234567.50", "-1234567.50", "-1234567,50", "-1234567,50"}},
        };
        const QStringList locales{"C", "en_US", "de_DE", "fr_FR"};
        // Every case becomes four rows, one per locale, named by the case name and the locale.
        for (const Case &c : cases) {
            for (int l = 0; l < locales.size(); ++l)
                QTest::addRow("%s, %s", c.name, qPrintable(locales.at(l))) << locales.at(l) << int(c.type) << c.value << c.texts.at(l);
        }
    }
    void shownTextsTypedBack()
    {
        QFETCH(QString, locale);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // The global settings are replaced for this row only, since init restores the defaults
        // before the next test function.
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        OneField f{TFieldType(type)};
        f.field->SetAsVariant(value);
        // The display text and the edit text must be the same here, so that the text a user sees
        // is the one typed back.
        QCOMPARE(f.field->DisplayText(), text);
        QCOMPARE(f.field->Text(), text);
        // The field is cleared before SetText, so the final comparison shows the value came from
        // the text and not from the earlier SetAsVariant.
        f.field->Clear();
        f.field->SetText(text);
        QCOMPARE(f.field->AsVariant(), value);
    }

    // What a user types: a fraction of a second is a fraction, two digits of
    // a year fall into the window, and a text the locale cannot read as one
    // number is refused with the field's message, never read as another.
    void typedTexts_data()
    {
        // A row with an error text must leave the field null, and its message must match exactly.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("half a second") << "C" << int(ftTime) << "12:30:45.5" << Clock(12, 30, 45, 500000) << "";
        QTest::newRow("quarter of a second, German") << "de_DE" << int(ftTime) << "12:30:45,25" << Clock(12, 30, 45, 250000) << "";
        QTest::newRow("microseconds, German") << "de_DE" << int(ftTime) << "12:30:45,123456" << Clock(12, 30, 45, 123456) << "";
        QTest::newRow("date-time with a tenth") << "fr_FR" << int(ftDateTime) << "05/03/2024 08:00:00,1"
                                                << Stamp(QDate(2024, 3, 5), 8, 0, 0, 100000) << "";
        QTest::newRow("date-time with a fraction, American") << "en_US" << int(ftDateTime) << "3/5/2024 8:00:00.75 PM"
                                                             << Stamp(QDate(2024, 3, 5), 20, 0, 0, 750000) << "";
        QTest::newRow("date-time in the hour Berlin skips") << "de_DE" << int(ftDateTime) << "31.03.2024 02:30:00"
                                                            << Stamp(QDate(2024, 3, 31), 2, 30, 0) << "";
        // Under en_US "69" is read as 2069, and under de_DE "30" is read as 2030.
        QTest::newRow("two digits of a year") << "en_US" << int(ftDate) << "7/20/69" << QVariant(QDate(2069, 7, 20)) << "";
        QTest::newRow("two digits of a year, German") << "de_DE" << int(ftDate) << "20.07.30" << QVariant(QDate(2030, 7, 20)) << "";
        QTest::newRow("decimal comma") << "de_DE" << int(ftBCD) << "1,234" << QVariant("1.234") << "";
        // A point under German settings is refused, not read as a thousands separator, which would
        // give 1234.
        QTest::newRow("point under German settings") << "de_DE" << int(ftBCD) << "1.234" << QVariant() << "'1.234' is not a valid BCD value";
        QTest::newRow("point under French settings") << "fr_FR" << int(ftBCD) << "1.234" << QVariant() << "'1.234' is not a valid BCD value";
        // Grouped thousands are refused in typed text even though the display text of a currency
        // uses them.
        QTest::newRow("grouped thousands") << "de_DE" << int(ftBCD) << "1.234,5" << QVariant() << "'1.234,5' is not a valid BCD value";
        QTest::newRow("comma under American settings") << "en_US" << int(ftBCD) << "1,234" << QVariant() << "'1,234' is not a valid BCD value";
        QTest::newRow("float beside it") << "de_DE" << int(ftFloat) << "1.234" << QVariant() << "'1.234' is not a valid floating point value";
        // An exponent is allowed, and a decimal comma works inside it: "1,5E3" gives the decimal
        // "1500".
        QTest::newRow("exponent") << "de_DE" << int(ftBCD) << "1,5E3" << QVariant("1500") << "";
    }
    void typedTexts()
    {
        QFETCH(QString, locale);
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        QFETCH(QString, error);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        // The field gets no size, so these rows rely on types that need none.
        OneField f{TFieldType(type)};
        try {
            f.field->SetText(typed);
            QVERIFY2(error.isEmpty(), "no error was raised");
            // Only EConvertError is caught here, so a range error would fail the row instead of
            // matching the message.
            QCOMPARE(f.field->AsVariant(), value);
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), error);
            QVERIFY(f.field->IsNull());
        }
    }

    // Every integer a column holds is shown with all its digits and taken
    // back typed so: a 64-bit unsigned one beyond the signed range too. A
    // value beyond the field's range is refused with every digit of the
    // value and of the range; a float beyond it by the float's text.
    void integersKeepEveryDigit_data()
    {
        // isUnsigned sets faUnsigned on the field, which moves the allowed range of a large
        // integer from the qint64 range to the quint64 range.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("isUnsigned");
        QTest::addColumn<QVariant>("given");   // a text is typed
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("error");
        const QString unsignedRange = QStringLiteral(" is not a valid value for field 'F'. The allowed range is 0 to 18446744073709551615");
        const QString signedRange = QStringLiteral(" is not a valid value for field 'F'. The allowed range is "
                                                   "-9223372036854775808 to 9223372036854775807");
        const QString intRange = QStringLiteral(" is not a valid value for field 'F'. The allowed range is -2147483648 to 2147483647");
        const quint64 maximum = std::numeric_limits<quint64>::max();
        // 18446744073709551615 is the largest quint64. It is stored as qulonglong with every
        // digit, without being turned into a double.
        QTest::newRow("unsigned maximum typed") << int(ftLargeint) << true << QVariant("18446744073709551615")
                                                << QVariant(qulonglong(maximum)) << "";
        QTest::newRow("unsigned maximum given") << int(ftLargeint) << true << QVariant(qulonglong(maximum))
                                                << QVariant(qulonglong(maximum)) << "";
        // Spaces round the text are trimmed. 2^63 is beyond the signed range, so it is held as
        // qulonglong.
        QTest::newRow("unsigned, 2^63 typed") << int(ftLargeint) << true << QVariant(" 9223372036854775808 ")
                                              << QVariant(qulonglong(1) << 63) << "";
        // A value within the signed range is held as qint64 even in an unsigned field, and the "+"
        // sign is accepted.
        QTest::newRow("unsigned, within the signed range") << int(ftLargeint) << true << QVariant("+42") << QVariant(qint64(42)) << "";
        // A double beyond the range is named in the message by its text with 15 significant
        // digits, not by every digit.
        QTest::newRow("unsigned, 2^64 as a float") << int(ftLargeint) << true << QVariant(0x1p64) << QVariant()
                                                   << "1.84467440737096E+19" + unsignedRange;
        QTest::newRow("unsigned, one beyond") << int(ftLargeint) << true << QVariant("18446744073709551616") << QVariant()
                                              << "18446744073709551616" + unsignedRange;
        QTest::newRow("unsigned, negative") << int(ftLargeint) << true << QVariant("-1") << QVariant() << "-1" + unsignedRange;
        // A negative qint64 given as a value is refused by an unsigned field with the same message
        // as a typed "-1".
        QTest::newRow("unsigned, negative given") << int(ftLargeint) << true << QVariant(qint64(-5)) << QVariant()
                                                  << "-5" + unsignedRange;
        QTest::newRow("signed, 2^63") << int(ftLargeint) << false << QVariant("9223372036854775808") << QVariant()
                                      << "9223372036854775808" + signedRange;
        QTest::newRow("signed, unsigned maximum given") << int(ftLargeint) << false << QVariant(qulonglong(maximum))
                                                        << QVariant() << "18446744073709551615" + signedRange;
        QTest::newRow("signed, beyond 64 bits") << int(ftLargeint) << false << QVariant("-99999999999999999999") << QVariant()
                                                << "-99999999999999999999" + signedRange;
        QTest::newRow("signed minimum") << int(ftLargeint) << false << QVariant("-9223372036854775808")
                                        << QVariant(std::numeric_limits<qint64>::min()) << "";
        // 2^53 + 1 is beyond the 32-bit range. The message shows its exact digits, with no
        // rounding through a double.
        QTest::newRow("32 bits, 2^53 + 1") << int(ftInteger) << false << QVariant("9007199254740993") << QVariant()
                                           << "9007199254740993" + intRange;
        QTest::newRow("32 bits, 2^53 + 1 given") << int(ftInteger) << false << QVariant(qint64(9007199254740993LL)) << QVariant()
                                                 << "9007199254740993" + intRange;
        // "1e3" is refused as no integer at all, rather than read as 1000.
        QTest::newRow("no integer") << int(ftLargeint) << true << QVariant("1e3") << QVariant() << "'1e3' is not a valid integer value";
        // A decimal field holds the largest quint64 with every digit.
        QTest::newRow("decimal of an unsigned maximum") << int(ftBCD) << false << QVariant(qulonglong(maximum))
                                                        << QVariant("18446744073709551615") << "";
    }
    void integersKeepEveryDigit()
    {
        QFETCH(int, type);
        QFETCH(bool, isUnsigned);
        QFETCH(QVariant, given);
        QFETCH(QVariant, value);
        QFETCH(QString, error);
        // A size of 0 is given because none of these types needs one.
        OneField f{TFieldType(type), 0, isUnsigned ? TFieldAttributes(faUnsigned) : TFieldAttributes()};
        try {
            // A text in the data stands for typing and goes through SetText. Any other variant is
            // a value and goes through SetAsVariant.
            if (given.typeId() == QMetaType::QString)
                f.field->SetText(given.toString());
            else
                f.field->SetAsVariant(given);
            QVERIFY2(error.isEmpty(), "no error was raised");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), error);
            QVERIFY(f.field->IsNull());
            return;
        }
        QCOMPARE(f.field->AsVariant(), value);
        // shown with every digit, and that text typed back is the same value
        const QString text = f.field->Text();
        QCOMPARE(f.field->DisplayText(), text);
        // The edit text must be the plain digits of the value, as QVariant's own toString gives
        // them.
        QCOMPARE(text, value.toString());
        f.field->Clear();
        // Clearing and typing the text back must give the same variant, type included, for example
        // qulonglong for values beyond the signed range.
        f.field->SetText(text);
        QCOMPARE(f.field->AsVariant(), value);
    }

    // A value beyond what the accessor's type holds is refused with its digits.
    void largeIntegerAccessors()
    {
        OneField f{ftLargeint, 0, faUnsigned};
        f.field->SetText(QStringLiteral("18446744073709551615"));
        // 2^64 - 1 has no exact double, so AsFloat gives the nearest one, 2^64.
        QCOMPARE(f.field->AsFloat(), 0x1p64);
        QCOMPARE(f.field->AsString(), QStringLiteral("18446744073709551615"));
        try {
            // AsLargeInt returns a signed 64-bit value, so the largest unsigned value is refused
            // with the signed range in the message.
            f.field->AsLargeInt();
            QFAIL("no error was raised");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("18446744073709551615 is not a valid value for field 'F'. The allowed "
                                                 "range is -9223372036854775808 to 9223372036854775807"));
        }
        // The value is within qint64 but beyond 32 bits, so only AsInteger is refused.
        f.field->SetText(QStringLiteral("9007199254740993"));
        try {
            f.field->AsInteger();
            QFAIL("no error was raised");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("9007199254740993 is not a valid value for field 'F'. The allowed "
                                                 "range is -2147483648 to 2147483647"));
        }
    }

    // A decimal given as a value (by a database, an import) has "." for
    // its point whatever the locale, and is shown in the locale's form.
    void decimalsGivenWithAPoint()
    {
        FormatSettings() = TFormatSettings::fromLocale(QLocale(QStringLiteral("de_DE")));
        OneField f{ftBCD};
        f.field->SetAsVariant(QStringLiteral("1.234"));
        QCOMPARE(f.field->AsVariant(), QVariant(QStringLiteral("1.234")));
        QCOMPARE(f.field->DisplayText(), QStringLiteral("1,234"));
        // A value given with a comma is also taken, and comes back with a point.
        f.field->SetAsVariant(QStringLiteral("1,5"));
        QCOMPARE(f.field->AsVariant(), QVariant(QStringLiteral("1.5")));
        // Leading zeros are dropped while the trailing zero stays, so the scale "12.50" shows is
        // kept.
        f.field->SetAsVariant(QStringLiteral("-0012.50"));
        QCOMPARE(f.field->AsVariant(), QVariant(QStringLiteral("-12.50")));
        QCOMPARE(f.field->DisplayText(), QStringLiteral("-12,50"));
    }

    void displayTexts()
    {
        OneField blob{ftBlob};
        // A blob shows the placeholder "(BLOB)" in display text, while its edit text is the
        // content.
        blob.field->SetAsBytes("abc");
        QCOMPARE(blob.field->DisplayText(), QStringLiteral("(BLOB)"));
        QCOMPARE(blob.field->Text(), QStringLiteral("abc"));
        OneField memo{ftMemo};
        memo.field->SetAsString(QStringLiteral("<?xml version=\"1.0\"?>"));
        // A memo's display text is its content.
        QCOMPARE(memo.field->DisplayText(), QStringLiteral("<?xml version=\"1.0\"?>"));
        OneField flag{ftBoolean};
        // SetDisplayValues belongs to TBooleanField, so the generic field pointer is cast.
        // "Yes;No" gives the texts for true, then false.
        static_cast<TBooleanField *>(flag.field)->SetDisplayValues(QStringLiteral("Yes;No"));
        // "n" is read as false once the display values are "Yes" and "No".
        flag.field->SetAsString(QStringLiteral("n"));
        QCOMPARE(flag.field->DisplayText(), QStringLiteral("No"));
        // An OnGetText handler takes over both texts, and its display argument tells DisplayText
        // from Text. The handler's own AsString still gives "No".
        flag.field->OnGetText = [](TField *sender, QString &text, bool display) {
            text = display ? QStringLiteral("[") + sender->AsString() + QStringLiteral("]") : sender->AsString();
        };
        QCOMPARE(flag.field->DisplayText(), QStringLiteral("[No]"));
        QCOMPARE(flag.field->Text(), QStringLiteral("No"));
    }

    // A view reads records beside the current one and takes each field's
    // text from the value in its record buffer: the same text as through the
    // field's value, whether the value is of the field's type or is converted.
    void displayTextOfStoredValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        const QString multiByte = QStringLiteral("Zürich – 東京 \U0001F600 \"q\"");
        QTest::newRow("text") << int(ftString) << QVariant(multiByte) << multiByte;
        // An empty stored text shows as empty, with no marker that tells it apart from null.
        QTest::newRow("empty text") << int(ftString) << QVariant(QStringLiteral("")) << QString();
        QTest::newRow("null text") << int(ftString) << Null() << QString();
        // A stored qint64 in a string field shows as its digits.
        QTest::newRow("number in a text field") << int(ftString) << QVariant(qint64(42)) << QStringLiteral("42");
        QTest::newRow("int") << int(ftInteger) << QVariant(7) << QStringLiteral("7");
        QTest::newRow("int64 into an integer field") << int(ftInteger) << QVariant(qint64(-9)) << QStringLiteral("-9");
        QTest::newRow("largeint") << int(ftLargeint) << QVariant(Q_INT64_C(-9007199254740993))
                                  << QStringLiteral("-9007199254740993");
        QTest::newRow("null largeint") << int(ftLargeint) << Null() << QString();
        QTest::newRow("float") << int(ftFloat) << QVariant(1234.5) << QStringLiteral("1234.5");
        // 0.1 + 0.2 is not exactly 0.3 as a double. Shown with fifteen significant digits it
        // becomes "0.3".
        QTest::newRow("float of 17 digits") << int(ftFloat) << QVariant(0.1 + 0.2) << QStringLiteral("0.3");
        QTest::newRow("integer into a float field") << int(ftFloat) << QVariant(qint64(3)) << QStringLiteral("3");
        // Under the default settings a currency groups with commas and shows two decimals.
        QTest::newRow("currency") << int(ftCurrency) << QVariant(-1234.5) << QStringLiteral("-1,234.50");
        QTest::newRow("boolean") << int(ftBoolean) << QVariant(true) << QStringLiteral("True");
        QTest::newRow("date") << int(ftDate) << QVariant(QDate(2024, 3, 5)) << QStringLiteral("2024-03-05");
        QTest::newRow("memo") << int(ftMemo) << QVariant(QStringLiteral("line\r\nnext")) << QStringLiteral("line\r\nnext");
        QTest::newRow("empty memo") << int(ftMemo) << QVariant(QStringLiteral("")) << QString();
        // A blob with bytes shows "(BLOB)", but a null blob shows nothing.
        QTest::newRow("blob") << int(ftBlob) << QVariant(QByteArray("\0\xff", 2)) << QStringLiteral("(BLOB)");
        QTest::newRow("null blob") << int(ftBlob) << Null() << QString();
    }
    void displayTextOfStoredValues()
    {
        QFETCH(int, type);
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        // The value is stored unconverted, so the field must convert it on reading, as a view of
        // records beside the current one does.
        StoredRows dataSet(TFieldType(type), {stored});
        TField *field = dataSet.FieldByName(QStringLiteral("F"));
        // A separate record buffer is filled by ReadNextRecord instead of moving the dataset's
        // current record.
        const auto buffer = dataSet.NewRecordBuffer();
        QVERIFY(dataSet.ReadNextRecord({}, *buffer));
        // While the scope lives, the field reads its value from this buffer. The checks below must
        // stay inside it.
        const TDataSet::TReadScope scope(dataSet, *buffer);
        QCOMPARE(field->DisplayText(), text);
        // The text read from the buffer must equal ValueText of the field's own value, with true
        // for display and false for edit text.
        QCOMPARE(field->DisplayText(), field->ValueText(field->AsVariant(), true));
        QCOMPARE(field->Text(), field->ValueText(field->AsVariant(), false));
    }

    void validationSeesTheNewValue()
    {
        OneField f{ftInteger};
        QVariant seen;
        // The handler sees the new value through the field before it is kept. An exception from it
        // refuses the write.
        f.field->OnValidate = [&seen](TField *sender) {
            seen = sender->AsVariant();
            if (sender->AsInteger() < 0)
                throw EDatabaseError(QStringLiteral("negative"));
        };
        f.field->SetAsInteger(5);
        QCOMPARE(seen, QVariant(5));
        // The refused write leaves the field at 5, the value it held before.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.field->SetAsInteger(-1));
        QCOMPARE(f.field->AsInteger(), 5);
    }

    void fieldTypeNames()
    {
        // A type name is the enumerator's name with its "ft" prefix.
        QCOMPARE(FieldTypeName(ftFixedWideChar), QStringLiteral("ftFixedWideChar"));
        QCOMPARE(FieldTypeFromName(QStringLiteral("ftLargeint")), ftLargeint);
        // A name that matches no type gives ftUnknown instead of raising.
        QCOMPARE(FieldTypeFromName(QStringLiteral("ftNothing")), ftUnknown);
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output included on the next line is what
// builds its slots.
QTEST_MAIN(TestFields)
#include "tst_fields.moc"

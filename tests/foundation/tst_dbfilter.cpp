/*
 * Drives TdsDBFilter against in-memory data sets and checks, record by record, which Ids a filter
 * text lets through or which message it raises. Each data-driven test builds a fresh data set from
 * fixture(), microsecondFixture() or its own field list and sets the global format settings. It
 * then sets the filter's options and text, and selected() walks the records and calls Evaluate on
 * each one. Evaluate raises the errors of the text, so compiling happens no later than the first
 * call; compiledItems reads the postfix list that Compile leaves behind. MatchWildcard is tested
 * on its own, apart from any data set.
 */
#include "foundation/dbfilter.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/memorydataset.h"
#include "support/timezone.h"

#include <QtTest>

namespace {

// Strings with NULL, empty and an apostrophe; integers; floats; currency;
// dates with day 0 and NULL; a time at midnight; Booleans.
std::unique_ptr<TMemoryDataSet> fixture()
{
    // One null value fills every field of record 3 but its Id, and the Alias of record 2. The
    // expected Ids leave record 3 out of every comparison except = NULL, and only NOT brings it
    // back.
    const QVariant null = Null();
    auto dataSet = std::make_unique<TMemoryDataSet>();
    dataSet->SetName(QStringLiteral("Fixture"));
    TFieldDefs &defs = dataSet->FieldDefs();
    defs.Add(QStringLiteral("Id"), ftInteger);
    defs.Add(QStringLiteral("Name"), ftString, 20);
    defs.Add(QStringLiteral("Alias"), ftString, 20);
    defs.Add(QStringLiteral("Qty"), ftInteger);
    defs.Add(QStringLiteral("Price"), ftFloat);
    defs.Add(QStringLiteral("Amount"), ftCurrency);
    defs.Add(QStringLiteral("Born"), ftDate);
    defs.Add(QStringLiteral("At"), ftTime);
    defs.Add(QStringLiteral("Flag"), ftBoolean);
    // Record 6's Name differs from record 1's only in case, and record 2's Name is a two-letter
    // prefix of it; the pattern and case rows turn on these. Record 4 holds the empty Name and
    // record 5 the apostrophe.
    const QList<QVariantList> rows = {
        {1, "Smith", "Smith", 7, 12.5, 1.2345, QDate(2006, 3, 5), QTime(12, 30), true},
        {2, "Sm", null, 5, -3.0, 0.0, QDate(1899, 12, 30), QTime(0, 0), false},
        {3, null, null, null, null, null, null, null, null},
        {4, "", "x", 0, 0.5, 10.0, QDate(1999, 12, 31), QTime(23, 59, 59), true},
        {5, "O'Brien", "O'Brien", 6, 1.5, 2.5, QDate(2030, 1, 1), QTime(8, 0), false},
        {6, "smith", "Sz", 14, 100.0, 0.0001, QDate(2000, 1, 1), QTime(12, 0), true},
    };
    // All field definitions are in place before Open, and rows are appended only after it, in list
    // order, so Ids 1 to 6 come out of selected() in that order.
    dataSet->Open();
    for (const QVariantList &row : rows)
        dataSet->AppendRecord(row);
    return dataSet;
}

// The Ids of the records the filter passes.
QList<int> selected(TDataSet &dataSet, TdsDBFilter &filter)
{
    QList<int> ids;
    // Evaluate judges the record the data set stands on, so the loop moves the cursor itself. The
    // Ids come back in record order, which the comparisons against the expected lists rely on.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        if (filter.Evaluate())
            ids << dataSet.FieldByName(QStringLiteral("Id"))->AsInteger();
    }
    return ids;
}

// Runs Evaluate once on the current record and returns the exception's message. Only Exception is
// caught, so anything else thrown escapes to the test framework.
QString errorOf(TdsDBFilter &filter)
{
    try {
        filter.Evaluate();
    } catch (const Exception &e) {
        return e.message();
    }
    // No expected message equals this text, so a filter that raises nothing shows up as a
    // mismatch.
    return QStringLiteral("(no error)");
}

// Builds a wall-clock date-time to the microsecond, wrapped as a field value; usecs defaults to 0
// for whole seconds.
QVariant wall(QDate date, int hour, int minute, int second, int usecs = 0)
{
    return QVariant::fromValue(TWallDateTime(date, TWallTime(hour, minute, second, usecs)));
}

// Date-times and times to the microsecond: three readings within one
// millisecond, two in the hour Berlin skips in spring, two at the end of
// year 9999 that no double tells apart; Ms holds the first three cut to
// the millisecond.
std::unique_ptr<TMemoryDataSet> microsecondFixture()
{
    const QVariant null = Null();
    const QDate march5(2024, 3, 5), march31(2024, 3, 31), last(9999, 12, 31);
    auto dataSet = std::make_unique<TMemoryDataSet>();
    TFieldDefs &defs = dataSet->FieldDefs();
    defs.Add(QStringLiteral("Id"), ftInteger);
    defs.Add(QStringLiteral("Dt"), ftDateTime);
    defs.Add(QStringLiteral("Ms"), ftDateTime);
    defs.Add(QStringLiteral("At"), ftTime);
    // Record 3 stores this same value in Dt, so Dt > Ms passes for records 1 and 2 only, while
    // records 4 to 7 leave Ms null.
    const QVariant ms = wall(march5, 12, 30, 15, 123000);
    const QList<QVariantList> rows = {
        {1, wall(march5, 12, 30, 15, 123456), ms, QVariant::fromValue(TWallTime(12, 30, 15, 123456))},
        {2, wall(march5, 12, 30, 15, 123999), ms, QVariant::fromValue(TWallTime(12, 30, 15, 123999))},
        {3, ms, ms, QVariant::fromValue(TWallTime(12, 30, 15, 123000))},
        {4, wall(march31, 2, 30, 0, 1), null, QVariant::fromValue(TWallTime(2, 30, 0, 1))},
        {5, wall(march31, 2, 30, 0), null, QVariant::fromValue(TWallTime(2, 30, 0))},
        {6, wall(last, 23, 59, 59, 999999), null, null},
        {7, wall(last, 23, 59, 59, 999990), null, null},
    };
    dataSet->Open();
    for (const QVariantList &row : rows)
        dataSet->AppendRecord(row);
    return dataSet;
}

} // namespace

class TestDBFilter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fixes the process-wide default locale before any test runs, so results don't follow the
        // locale of the machine running them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void init()
    {
        // selects and errors change the decimal separator, and microseconds replaces the whole
        // settings. Resetting here before every test and data row keeps one row's settings from
        // leaking into the next.
        FormatSettings() = TFormatSettings(); // "." and dates as yyyy-mm-dd
    }

    void selects_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("options");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QList<int>>("ids");
        // Options travel through the data table as plain ints, and selects turns them back into
        // TFilterOptions. With 0 the rows show case-sensitive matching with * and ? as patterns.
        const int ci = foCaseInsensitive, literal = foNoPartialCompare;
        const QChar point('.'), comma(',');
        using L = QList<int>;

        // An empty text passes every record, record 3 with its nulls included.
        QTest::newRow("empty text") << "" << 0 << point << L{1, 2, 3, 4, 5, 6};
        QTest::newRow("star") << "Name = 'Sm*'" << 0 << point << L{1, 2};
        QTest::newRow("star, any case") << "Name = 'Sm*'" << ci << point << L{1, 2, 6};
        // foNoPartialCompare makes * an ordinary character, so no Name equals 'Sm*'; the next row
        // then matches 'Sm' to record 2 exactly.
        QTest::newRow("star taken literally") << "Name = 'Sm*'" << literal << point << L{};
        QTest::newRow("literal equal") << "Name = 'Sm'" << literal << point << L{2};
        QTest::newRow("question mark") << "Name = 'S?ith'" << 0 << point << L{1};
        // A lone * matches the empty Name of record 4 but not the null one of record 3.
        QTest::newRow("lone star takes the empty text") << "Name = '*'" << 0 << point << L{1, 2, 4, 5, 6};
        // <> negates the pattern match: records 1 and 2 start with Sm, record 6 starts with sm and
        // passes, and record 3 stays out as null.
        QTest::newRow("not equal to a pattern") << "Name <> 'Sm*'" << 0 << point << L{4, 5, 6};
        QTest::newRow("partial >=") << "Name >= 'Sm*'" << 0 << point << L{1};
        QTest::newRow("partial >=, any case") << "Name >= 'Sm*'" << ci << point << L{1, 6};
        QTest::newRow("empty value < 'ab'") << "Name < 'ab'" << 0 << point << L{4};
        QTest::newRow("empty value <= 'ab'") << "Name <= 'ab'" << 0 << point << L{4};
        QTest::newRow("doubled quote is one") << "Name = 'O''Brien'" << 0 << point << L{5};
        QTest::newRow("= NULL") << "Name = NULL" << 0 << point << L{3};
        QTest::newRow("<> NULL") << "Name <> NULL" << 0 << point << L{1, 2, 4, 5, 6};
        QTest::newRow("two fields") << "Name = Alias" << 0 << point << L{1, 5};
        QTest::newRow("integer >") << "Qty > 5" << 0 << point << L{1, 5, 6};
        // An integer field is compared with a fraction as a number: 5.5 lets 7, 6 and 14 through,
        // which are records 1, 5 and 6.
        QTest::newRow("integer > fraction") << "Qty > 5.5" << 0 << point << L{1, 5, 6};
        QTest::newRow("integer = fraction") << "Qty = 6.5" << 0 << point << L{};
        // Qty <= 6.5 passes 5, 0 and 6, which are records 2, 4 and 5; the = 6.5 row above finds
        // none, since no integer equals it.
        QTest::newRow("integer <= fraction") << "Qty <= 6.5" << 0 << point << L{2, 4, 5};
        // 3000000000 does not fit in 32 bits, yet every non-null Qty is found below it.
        QTest::newRow("integer beyond 32 bits") << "Qty < 3000000000" << 0 << point << L{1, 2, 4, 5, 6};
        // The expected Ids fit a test that every bit of the constant is set in the field: 7 & 6 =
        // 6 and 14 & 6 = 6 pass, while 5 & 6 = 4 and 0 & 6 = 0 do not.
        QTest::newRow("bits") << "Qty && 6" << 0 << point << L{1, 5, 6};
        // A quoted constant is converted to the integer field's type, so '7' finds Qty 7; errors
        // shows the message for a text that isn't a number.
        QTest::newRow("string constant for an integer") << "Qty = '7'" << 0 << point << L{1};
        QTest::newRow("negative number") << "Price > -5" << 0 << point << L{1, 2, 4, 5, 6};
        QTest::newRow("decimal point") << "Price > 1.5" << 0 << point << L{1, 6};
        // With DecimalSeparator set to ',' the constant 1,5 reads as one and a half. The errors
        // table shows that a point then splits the number apart.
        QTest::newRow("decimal comma") << "Price > 1,5" << 0 << comma << L{1, 6};
        QTest::newRow("decimal comma >=") << "Price >= 1,5" << 0 << comma << L{1, 5, 6};
        QTest::newRow("currency exact") << "Amount = 1.2345" << 0 << point << L{1};
        // Currency keeps its smallest unit: 0.0001 in record 6 is above 0, while record 2's 0.0 is
        // not.
        QTest::newRow("currency smallest unit") << "Amount > 0" << 0 << point << L{1, 4, 5, 6};
        // Constants far beyond any Amount here still compare in the right direction, negative ones
        // included.
        QTest::newRow("currency below a huge constant") << "Amount < 1000000000000000" << 0 << point
                                                        << L{1, 2, 4, 5, 6};
        QTest::newRow("currency above a huge constant") << "Amount > 1000000000000000" << 0 << point << L{};
        QTest::newRow("currency above a huge negative") << "Amount >= -1000000000000000" << 0 << point
                                                        << L{1, 2, 4, 5, 6};
        QTest::newRow("date <") << "Born < \"2000-01-01\"" << 0 << point << L{2, 4};
        QTest::newRow("day 0 <=") << "Born <= \"1899-12-30\"" << 0 << point << L{2};
        // An empty date constant finds only record 2, the record holding 1899-12-30.
        QTest::newRow("empty date is day 0") << "Born = \"\"" << 0 << point << L{2};
        QTest::newRow("midnight <") << "At < \"12:00\"" << 0 << point << L{2, 5};
        // Midnight is a real value, not an empty one: it equals "00:00" and is below "12:00" along
        // with 08:00 (records 2 and 5), while record 6 at 12:00 is not below.
        QTest::newRow("midnight =") << "At = \"00:00\"" << 0 << point << L{2};
        QTest::newRow("Boolean") << "Flag = TRUE" << 0 << point << L{1, 4, 6};
        // Booleans order False before True, so Flag < true finds the False records 2 and 5 but not
        // the null one.
        QTest::newRow("False before True") << "Flag < true" << 0 << point << L{2, 5};
        // NOT binds to all that follows, so the text means NOT (Qty = 7 AND Flag = TRUE). Only
        // record 1 fails that, so record 3 with its nulls passes too.
        QTest::newRow("NOT takes the rest") << "NOT Qty = 7 AND Flag = TRUE" << 0 << point << L{2, 3, 4, 5, 6};
        QTest::newRow("NOT in parentheses") << "(NOT Qty = 7) AND Flag = TRUE" << 0 << point << L{4, 6};
        // AND binds before OR, so the text means Qty = 7 OR (Qty = 5 AND Flag = TRUE). Record 2
        // has Qty 5 but Flag false, so only record 1 passes.
        QTest::newRow("AND before OR") << "Qty = 7 OR Qty = 5 AND Flag = TRUE" << 0 << point << L{1};
        QTest::newRow("parentheses") << "(Qty = 7 OR Qty = 5) AND Flag = FALSE" << 0 << point << L{2};
        QTest::newRow("words and names in any case") << "qty = 7 or QTY = 6" << 0 << point << L{1, 5};
    }
    void selects()
    {
        QFETCH(QString, filter);
        QFETCH(int, options);
        QFETCH(QChar, decimal);
        QFETCH(QList<int>, ids);
        // Set before the text is compiled, because the reading of a number depends on it; init
        // restores '.' for the next row.
        FormatSettings().DecimalSeparator = decimal;
        const auto dataSet = fixture();
        TdsDBFilter dbFilter(dataSet.get());
        // Options are set before the text here, but textChangeRecompiles shows that a later change
        // applies too.
        dbFilter.Options = TFilterOptions(options);
        dbFilter.SetFilterText(filter);
        QCOMPARE(selected(*dataSet, dbFilter), ids);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("message");
        const QChar point('.'), comma(',');
        // A text of only blanks is not the empty text: it raises an error, where "" passes every
        // record.
        QTest::newRow("blanks") << "   " << point << "Fixture: Unexpected token ''";
        QTest::newRow("second comparison") << "Qty = 1 Flag = TRUE" << point << "Fixture: Unexpected token 'Flag'";
        QTest::newRow("stray parenthesis") << "Qty = 7)" << point << "Fixture: Unexpected token ')'";
        // With a decimal comma, 1.5 is read as the number 1 followed by the token .5.
        QTest::newRow("point with a decimal comma") << "Price > 1.5" << comma << "Fixture: Unexpected token '.5'";
        QTest::newRow("string") << "Name = 'abc" << point << "String not terminated.";
        QTest::newRow("date") << "Born = \"2006" << point << "Date not terminated.";
        QTest::newRow("unknown field") << "Nope = 1" << point << "Fixture: Field 'Nope' not found.";
        QTest::newRow("unknown right field") << "Name = Nope" << point << "Fixture: Field 'Nope' not found.";
        // A leading point begins a field name, not a number.
        QTest::newRow("point starts a name") << "Price > .5" << point << "Fixture: Field '.5' not found.";
        QTest::newRow("no operator") << "Qty 7" << point << "Fixture: Compare operator expected but '7' found.";
        QTest::newRow("no right-hand side") << "Qty = (" << point
                                           << "Fixture: NULL, FieldName, string, number, date, time or bool expected but '(' found.";
        QTest::newRow("constant on the left") << "7 = Qty" << point << "Fixture: Unexpected token '7'";
        // The quoted token may keep its trailing blank, as '7 ' and 'AND ' do here.
        QTest::newRow("unclosed parenthesis") << "(Qty = 7" << point << "Fixture: ) expected but '7 ' found.";
        QTest::newRow("AND begins a term") << "AND Qty = 7" << point << "Fixture: NOT operator expected but 'AND ' found.";
        QTest::newRow("NOT after a term") << "Qty = 7 NOT Qty = 5" << point << "Fixture: Unexpected token 'NOT'";
        QTest::newRow("incomplete AND") << "Qty = 7 OR Qty = 5 AND" << point << "Fixture: Unexpected token 'AND'";
        // Nesting 5000 levels deep, by parentheses or by NOT, ends in the same message about
        // depth.
        QTest::newRow("deep parentheses") << QString(5000, QLatin1Char('(')) + "Qty = 7" + QString(5000, QLatin1Char(')'))
                                          << point << "Fixture: Filter nested too deeply.";
        QTest::newRow("deep NOT") << QString("NOT ").repeated(5000) + "Qty = 7" << point << "Fixture: Filter nested too deeply.";
        // From here down the messages carry no data set name, unlike the syntax and field errors
        // above.
        QTest::newRow("number") << "Qty = 1-2" << point << "'1-2' is not a valid floating point value";
        QTest::newRow("date text") << "Born = \"someday\"" << point << "'someday' is not a valid date and time";
        QTest::newRow("unknown operator") << "Qty == 7" << point << "Undefined operator.";
        // && works on integer fields only; on a float or a string it raises Undefined operator.
        QTest::newRow("bits of a float") << "Price && 6" << point << "Undefined operator.";
        QTest::newRow("bits of a string") << "Name && 'a'" << point << "Undefined operator.";
        QTest::newRow("text for an integer") << "Qty = 'abc'" << point << "Could not convert 'abc' into type (Integer)";
    }
    void errors()
    {
        QFETCH(QString, filter);
        QFETCH(QChar, decimal);
        QFETCH(QString, message);
        FormatSettings().DecimalSeparator = decimal;
        const auto dataSet = fixture();
        // Evaluate reads the current record, so the cursor is put on one before errorOf runs.
        dataSet->First();
        TdsDBFilter dbFilter(dataSet.get());
        dbFilter.SetFilterText(filter);
        QCOMPARE(errorOf(dbFilter), message);
        // nothing of a failed text stays in force: the error comes again
        QCOMPARE(errorOf(dbFilter), message);
    }

    void textChangeRecompiles()
    {
        const auto dataSet = fixture();
        TdsDBFilter dbFilter(dataSet.get());
        // A text that stops after OR fails when evaluated and leaves the filter empty. The next
        // SetFilterText alone is then enough to have the new text compiled and used.
        dbFilter.SetFilterText(QStringLiteral("Qty = 7 OR"));
        QVERIFY_THROWS_EXCEPTION(Exception, dbFilter.Evaluate());
        QVERIFY(dbFilter.IsEmpty());
        dbFilter.SetFilterText(QStringLiteral("Qty = 5"));
        QCOMPARE(selected(*dataSet, dbFilter), QList<int>{2});
        // options apply without recompiling
        dbFilter.SetFilterText(QStringLiteral("Name = 'SMITH'"));
        QCOMPARE(selected(*dataSet, dbFilter), QList<int>{});
        // SMITH now finds both Smith and smith, records 1 and 6.
        dbFilter.Options = foCaseInsensitive;
        QCOMPARE(selected(*dataSet, dbFilter), (QList<int>{1, 6}));
    }

    void compiledItems()
    {
        // the postfix list other code walks by index
        const auto dataSet = fixture();
        TdsDBFilter dbFilter(dataSet.get());
        dbFilter.SetFilterText(QStringLiteral("Qty > 5 AND NOT Name = NULL"));
        // Compile is called directly, so Items can be read without evaluating any record.
        dbFilter.Compile();
        // The list is postfix: both comparisons first, then NOT, then the AND that joins them,
        // four entries in all.
        const QList<TDBFilterItem> &items = dbFilter.Items();
        QCOMPARE(items.size(), 4);
        const auto &first = std::get<TCustomExpr>(items.at(0));
        QCOMPARE(first.LeftField, dataSet->FindField(QStringLiteral("Qty")));
        QCOMPARE(first.Operator, quint8(opGreater));
        // The integer constant 5 is held as the double 5.0, although Qty is an integer field.
        QCOMPARE(first.Constant, QVariant(5.0));
        // = NULL compiles to an item of its own, opIsNull.
        QCOMPARE(std::get<TCustomExpr>(items.at(1)).Operator, quint8(opIsNull));
        QCOMPARE(std::get<TLogicExpr>(items.at(2)).Operator, quint8(opNot));
        QCOMPARE(std::get<TLogicExpr>(items.at(3)).Operator, quint8(opAnd));
    }

    void wildcards_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("prefix") << "Smith" << "Sm*" << true;
        QTest::newRow("prefix, whole") << "Sm" << "Sm*" << true;
        QTest::newRow("inner star") << "abc" << "*b*" << true;
        QTest::newRow("question marks") << "abc" << "a?c" << true;
        QTest::newRow("too short for ?") << "ab" << "a?c" << false;
        QTest::newRow("exact") << "abc" << "abc" << true;
        QTest::newRow("longer value") << "abcd" << "abc" << false;
        QTest::newRow("empty value, lone star") << "" << "*" << true;
        // A single * takes the empty value, but two stars do not; the next two rows show that two
        // stars in a row need at least one character to cover.
        QTest::newRow("empty value, two stars") << "" << "**" << false;
        QTest::newRow("trailing stars need a character") << "a" << "a**" << false;
        QTest::newRow("trailing stars with one") << "ab" << "a**" << true;
        QTest::newRow("case counts") << "abc" << "A*" << false;
        const QString many = QString(3000, QLatin1Char('a'));
        // 3000 a's against 40 '*a' pairs: the first pattern ends in b, which the value lacks, and
        // the second ends in *b, which it has.
        QTest::newRow("many stars, no match") << many << QString("*a").repeated(40) + "b" << false;
        QTest::newRow("many stars, match") << many + "b" << QString("*a").repeated(40) + "*b" << true;
    }
    void wildcards()
    {
        QFETCH(QString, value);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(MatchWildcard(value, pattern), matches);
    }

    // Dates and times compare by every digit of a second they hold, the
    // constant's too, in the machine's zone with daylight saving and in the
    // locale's notation; a number is the days it is.
    void microseconds_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("ids");
        using L = QList<int>;
        // A constant to the millisecond equals only record 3. Records 1 and 2 lie within the same
        // millisecond but differ from it in microseconds.
        QTest::newRow("milliseconds match only themselves") << "C" << "Dt = \"2024-03-05 12:30:15.123\"" << L{3};
        QTest::newRow("microseconds, de_DE") << "de_DE" << "Dt = \"05.03.2024 12:30:15,123456\"" << L{1};
        // Four decimals are kept: 15.1234 is below 15.123456 and 15.123999 but above record 3's
        // 15.123000, and records 4 to 7 fall on later dates.
        QTest::newRow("ten-thousandths") << "C" << "Dt > \"2024-03-05 12:30:15.1234\"" << L{1, 2, 4, 5, 6, 7};
        // 15,124 is above all three readings within 12:30:15.123, so records 1 to 3 pass.
        QTest::newRow("below the next millisecond") << "de_DE" << "Dt < \"05.03.2024 12:30:15,124\"" << L{1, 2, 3};
        QTest::newRow("skipped hour") << "de_DE" << "Dt = \"31.03.2024 02:30:00,000001\"" << L{4};
        // 02:30 on 2024-03-31 falls in the skipped hour yet compares as written: record 5 equals
        // it, and record 4, one microsecond later, is above it.
        QTest::newRow("skipped hour <=") << "C" << "Dt <= \"2024-03-31 02:30:00\"" << L{1, 2, 3, 5};
        // Record 7 ends in .999990, which equals the constant's .99999, so only record 6 at
        // .999999 is greater.
        QTest::newRow("year 9999") << "C" << "Dt > \"9999-12-31 23:59:59.99999\"" << L{6};
        QTest::newRow("field against field") << "C" << "Dt > Ms" << L{1, 2};
        QTest::newRow("time") << "C" << "At = \"12:30:15.123456\"" << L{1};
        // Record 5 at exactly 02:30:00 and record 1 at 15.123456 fall outside. Record 4, one
        // microsecond past 02:30, and record 3 at 15.123000 pass.
        QTest::newRow("time, de_DE") << "de_DE" << "At > \"02:30:00\" AND At < \"12:30:15,123001\"" << L{3, 4};
        QTest::newRow("text constant") << "de_DE" << "Dt = '05.03.2024 12:30:15,123999'" << L{2};
        QTest::newRow("number of days") << "C" << "Dt >= 45356.5" << L{1, 2, 3, 4, 5, 6, 7};
        // 3000000 lies beyond every record's date and -700000 before every one, by the expected
        // Ids.
        QTest::newRow("number beyond the dates") << "C" << "Dt < 3000000" << L{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("number before the dates") << "C" << "Dt < -700000" << L{};
    }
    void microseconds()
    {
        QFETCH(QString, locale);
        QFETCH(QString, filter);
        QFETCH(QList<int>, ids);
        // Holds the machine's zone at Europe/Berlin for this test, so the hour Berlin skips is the
        // one the fixture uses.
        const TimeZoneScope berlin("Europe/Berlin");
        // The whole format settings follow the row's locale: the rows write C constants as
        // yyyy-mm-dd with a point and de_DE constants as dd.mm.yyyy with a decimal comma.
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        const auto dataSet = microsecondFixture();
        TdsDBFilter dbFilter(dataSet.get());
        dbFilter.SetFilterText(filter);
        QCOMPARE(selected(*dataSet, dbFilter), ids);
    }

    // 64-bit integers compare exactly, negative ones included.
    void largeIntegers_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("above a negative number") << "Big > -5" << QList<int>{2, 3, 4};
        // 2.5 is not truncated: 3 and 2^53 + 1 pass, while 0 does not.
        QTest::newRow("above a fraction") << "Big > 2.5" << QList<int>{3, 4};
        // Record 4 holds these very digits, yet neither = nor < finds it. compiledItems shows that
        // a number constant is held as a double, and 2^53 + 1 has no double of its own.
        QTest::newRow("beyond doubles") << "Big = 9007199254740993" << QList<int>{};
        QTest::newRow("below 2^53 + 1") << "Big < 9007199254740993" << QList<int>{1, 2, 3};
        QTest::newRow("text") << "Big = '3'" << QList<int>{3};
        // && keeps the every-bit rule on 64-bit fields: -5 and 3 have the bit of value 2 set,
        // while 0 and 2^53 + 1 do not.
        QTest::newRow("bits") << "Big && 2" << QList<int>{1, 3};
        QTest::newRow("null") << "Big = NULL" << QList<int>{5};
    }

    void largeIntegers()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, ids);
        TMemoryDataSet dataSet;
        dataSet.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
        dataSet.FieldDefs().Add(QStringLiteral("Big"), ftLargeint);
        dataSet.Open();
        // -5, 0, 3, 2^53 + 1 and a null, for Ids 1 to 5.
        const QList<QVariant> values = {qint64(-5), qint64(0), qint64(3), qint64(9007199254740993LL), Null()};
        for (int i = 0; i < values.size(); ++i)
            dataSet.AppendRecord({i + 1, values[i]});
        TdsDBFilter dbFilter(&dataSet);
        dbFilter.SetFilterText(filter);
        QCOMPARE(selected(dataSet, dbFilter), ids);
    }
};

QTEST_MAIN(TestDBFilter)
#include "tst_dbfilter.moc"

/*
 * Tests the expression compiler and evaluator: operator precedence, signs, strings, booleans and
 * date arithmetic, exact date and time comparisons down to the microsecond, error messages,
 * nesting limits, variables, the unknown-identifier callback, and a provider of functions and
 * fields. Each expression is set in Expression, turned into items by Compile, and then computed by
 * Evaluate, which may be called again after variables change. Reading numbers and dates depends on
 * the global FormatSettings; init resets them to dot decimals and dd.mm.yyyy dates before each
 * test, and some rows replace them.
 */
#include "foundation/rpnexpr.h"
#include "platform/core/sysutils.h"
#include "support/timezone.h"

#include <QtTest>

namespace {

// Settings with a fixed date notation, so date literals read the same on any machine; only the
// decimal separator varies.
TFormatSettings pinned(QChar decimal)
{
    TFormatSettings s;
    s.DecimalSeparator = decimal;
    s.DateSeparator = QLatin1Char('.');
    s.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    s.LongDateFormat = s.ShortDateFormat;
    return s;
}

// Compiles and evaluates with no provider and no variables, so identifiers and fields fail.
QVariant evaluate(const QString &text)
{
    TdsRPNExpr expr;
    expr.Expression = text;
    expr.Compile();
    return expr.Evaluate();
}

// Returns the message of the Exception that run throws, or a marker text when nothing is thrown;
// other exception types pass through.
QString errorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Functions MAX(a; b) and PI, fields by name from a table.
class Provider : public TRPNProvider
{
public:
    // Returns -1 for every name except MAX, which takes two arguments, and PI, which takes none.
    int FunctionArgCount(const QString &name) const override
    {
        return name == QLatin1String("MAX") ? 2 : name == QLatin1String("PI") ? 0 : -1;
    }
    // Any name other than PI is taken as MAX and yields the larger of its two arguments, read as
    // doubles.
    QVariant CallFunction(const QString &name, const QList<QVariant> &args) override
    {
        if (name == QLatin1String("PI"))
            return 3.0;
        return qMax(args.at(0).toDouble(), args.at(1).toDouble());
    }
    QVariant FieldValue(const QString &name) override { return fields.value(name); }
    QVariantHash fields;
};

// Wraps a date and a time of day, down to microseconds, as the wall-clock variant that date
// expressions yield.
QVariant wall(QDate date, int hour = 0, int minute = 0, int second = 0, int usecs = 0)
{
    return QVariant::fromValue(TWallDateTime(date, TWallTime(hour, minute, second, usecs)));
}

} // namespace

class TestRPNExpr : public QObject
{
    Q_OBJECT
private slots:
    // FormatSettings() is global state that rows change, so each test starts again from the pinned
    // dot settings.
    void init() { FormatSettings() = pinned(QLatin1Char('.')); }

    // Both type and value are compared, so numeric results must be doubles: 2 + 3 * 4 gives 14.0,
    // not the integer 14.
    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QVariant>("expected");
        const QChar dot = QLatin1Char('.');
        QTest::newRow("precedence") << "2 + 3 * 4" << dot << QVariant(14.0);
        QTest::newRow("parentheses") << "(2 + 3) * 4" << dot << QVariant(20.0);
        QTest::newRow("leading sign") << "-5 + 2" << dot << QVariant(-3.0);
        QTest::newRow("real division") << "10 / 4" << dot << QVariant(2.5);
        QTest::newRow("sign after minus") << "2 - -3" << dot << QVariant(5.0);
        QTest::newRow("sign after times") << "2 * -3" << dot << QVariant(-6.0);
        QTest::newRow("sign after comparison") << "-1 < +1" << dot << QVariant(true);
        QTest::newRow("signed parenthesis") << "-(2 + 3) * 2" << dot << QVariant(-10.0);
        QTest::newRow("comma decimals") << "2,5 * 2" << QChar(QLatin1Char(',')) << QVariant(5.0);
        QTest::newRow("string plus number concatenates") << "'a' + 1" << dot << QVariant(QStringLiteral("a1"));
        QTest::newRow("doubled quote") << "'it''s'" << dot << QVariant(QStringLiteral("it's"));
        QTest::newRow("AND binds tighter than a comparison") << "1 < 2 AND 3 > 4" << dot << QVariant(false);
        QTest::newRow("NOT takes one factor") << "NOT 1 = 1" << dot << QVariant(false);
        QTest::newRow("boolean logic") << "NOT FALSE AND (TRUE OR false)" << dot << QVariant(true);
        QTest::newRow("TRUE") << "TRUE" << dot << QVariant(true);
        QTest::newRow("string comparison") << "'abc' < 'abd'" << dot << QVariant(true);
        QTest::newRow("not equal") << "3 <> 3" << dot << QVariant(false);
        QTest::newRow("date") << "\"05.01.2024\"" << dot << wall(QDate(2024, 1, 5));
        QTest::newRow("date plus days") << "\"05.01.2024\" + 2" << dot << wall(QDate(2024, 1, 7));
        // With comma decimals, 0,5 is half a day: 31.12.9999 plus 12 hours, still inside the last
        // day.
        QTest::newRow("last day") << "\"31.12.9999\" + 0,5" << QChar(QLatin1Char(',')) << wall(QDate(9999, 12, 31), 12);
        // Subtracting two dates gives the number of days between them as a double.
        QTest::newRow("days between dates") << "\"06.01.2024\" - \"05.01.2024\"" << dot << QVariant(1.0);
        QTest::newRow("date against its text") << "\"05.01.2024\" = '05.01.2024'" << dot << QVariant(true);
        // Compiling stops at the unmatched ) and drops the rest, so only 1 + 2 is computed.
        QTest::newRow("text after a closing parenthesis is ignored") << "1 + 2) + 3" << dot << QVariant(3.0);
        QTest::newRow("/= yields an empty value") << "7 /= 2" << dot << QVariant();
        // A numeric string is converted for arithmetic, while + with a string operand
        // concatenates, as the row 'a' + 1 shows.
        QTest::newRow("numeric string in arithmetic") << "'2' * 3" << dot << QVariant(6.0);
    }
    void values()
    {
        QFETCH(QString, text);
        QFETCH(QChar, decimal);
        QFETCH(QVariant, expected);
        FormatSettings() = pinned(decimal);
        const QVariant value = evaluate(text);
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }

    // Date operands keep every digit of a second: literals, texts read as
    // dates and [fields] holding wall-clock values, in the machine's zone
    // with daylight saving and in the locale's notation.
    void microseconds_data()
    {
        // Berlin time puts 2024-03-31 02:30 inside the hour skipped by the daylight-saving change.
        // The field must still equal a text with that time and compare below the next microsecond.
        // The de_DE rows write a comma before the fraction of a second.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        const QDate march5(2024, 3, 5);
        QTest::newRow("literal") << "de_DE" << "\"05.03.2024 12:30:15,123456\"" << wall(march5, 12, 30, 15, 123456);
        QTest::newRow("field = literal") << "C" << "[dt] = \"2024-03-05 12:30:15.123456\"" << QVariant(true);
        QTest::newRow("field = literal, de_DE") << "de_DE" << "[dt] = \"05.03.2024 12:30:15,123456\"" << QVariant(true);
        QTest::newRow("field = text") << "de_DE" << "[dt] = '05.03.2024 12:30:15,123456'" << QVariant(true);
        // The text ends at .123, a whole millisecond that lies 456 microseconds below the field,
        // so equality fails.
        QTest::newRow("field is not its milliseconds") << "C" << "[dt] = '2024-03-05 12:30:15.123'" << QVariant(false);
        QTest::newRow("field < ten-thousandths") << "C" << "[dt] < \"2024-03-05 12:30:15.1235\"" << QVariant(true);
        QTest::newRow("skipped hour") << "de_DE" << "[skipped] = '31.03.2024 02:30:00,000001'" << QVariant(true);
        QTest::newRow("skipped hour, below the next microsecond")
            << "C" << "[skipped] < \"2024-03-31 02:30:00.000002\"" << QVariant(true);
        // At year 9999, a count of days held as a double cannot keep microseconds, so a field nine
        // microseconds beyond .99999 is found greater only when the comparison keeps every digit.
        QTest::newRow("year 9999, beyond a double's digits")
            << "C" << "[late] > \"9999-12-31 23:59:59.99999\"" << QVariant(true);
        QTest::newRow("field plus a day") << "C" << "[dt] + 1" << wall(QDate(2024, 3, 6), 12, 30, 15, 123456);
        // A time-only field compares with a time literal: .123456 is one microsecond below
        // .123457.
        QTest::newRow("time field against a time") << "de_DE" << "[at] < \"12:30:15,123457\"" << QVariant(true);
    }
    void microseconds()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        // The zone is set for this test only; the locale sets the date notation and the decimal
        // separator for both literals and texts.
        const TimeZoneScope berlin("Europe/Berlin");
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        Provider provider;
        provider.fields.insert(QStringLiteral("dt"), wall(QDate(2024, 3, 5), 12, 30, 15, 123456));
        provider.fields.insert(QStringLiteral("skipped"), wall(QDate(2024, 3, 31), 2, 30, 0, 1));
        provider.fields.insert(QStringLiteral("late"), wall(QDate(9999, 12, 31), 23, 59, 59, 999999));
        provider.fields.insert(QStringLiteral("at"), QVariant::fromValue(TWallTime(12, 30, 15, 123456)));
        TdsRPNExpr expr;
        expr.Provider = &provider;
        expr.Expression = text;
        expr.Compile();
        const QVariant value = expr.Evaluate();
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }

    // Messages quote the expression between > and <. Parse errors add a position, while evaluation
    // errors name the failed operation, then CR LF, then the reason.
    void errors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("identifier") << "abc" << "Unknown ident >abc< in expression >abc<.";
        QTest::newRow("string") << "'abc" << "String not terminated in expression >'abc<.";
        QTest::newRow("date") << "\"05.01" << "Date not terminated in expression >\"05.01<.";
        QTest::newRow("field") << "[price" << "Square Bracket not terminated in expression >[price<.";
        QTest::newRow("missing parenthesis")
            << "(1 + 2" << "Token >)< expected but >EOF< found in expression >(1 + 2< at position 6.";
        QTest::newRow("two operands") << "1 2" << "Unexpected token >2< in expression >1 2< at position 3.";
        QTest::newRow("unknown character")
            << "2 # 3" << "Unexpected token ># 3< in expression >2 # 3< at position 5.";
        QTest::newRow("lone percent")
            << "5 % 2" << "Unexpected token >% 2< in expression >5 % 2< at position 5.";
        QTest::newRow("missing right operand")
            << "2 *" << "Unexpected token >EOF< in expression >2 *< at position 3.";
        QTest::newRow("missing left operand")
            << "* 2" << "Unexpected token >*< in expression >* 2< at position 1.";
        QTest::newRow("string times number")
            << "'a' * 2" << "Can't calculate a*2.\r\nCould not convert variant of type (String) into type (Double).";
        QTest::newRow("division by zero") << "1 / 0" << "Can't calculate 1/0.\r\nFloating point division by zero.";
        QTest::newRow("zero by zero") << "0 / 0" << "Can't calculate 0/0.\r\nInvalid floating point operation.";
        QTest::newRow("negated string")
            << "-'x'" << "Can't calculate - x.\r\nCould not convert variant of type (String) into type (Double).";
        // 1E+20 days lies beyond the last date, and 800000 days, about 2190 years, lies before the
        // first, so adding or subtracting them reports an overflow instead of building a date.
        QTest::newRow("date beyond the last day") << "\"05.01.2024\" + 99999999999999999999"
            << "Can't calculate 05.01.2024+1E+20.\r\nFloating point overflow.";
        QTest::newRow("date before the first day") << "\"05.01.2024\" - 800000"
            << "Can't calculate 05.01.2024-800000.\r\nFloating point overflow.";
        QTest::newRow("number with two separators") << "1.2.3" << "'1.2.3' is not a valid floating point value";
        QTest::newRow("invalid date") << "\"31.02.2024\"" << "'31.02.2024' is not a valid date and time";
        QTest::newRow("field without a provider") << "[price] * 2" << "No data for field >price<.";
        // Blank text compiles to no items, and evaluating an empty list fails on index -1.
        QTest::newRow("empty text") << "  " << "List index out of bounds (-1)";
    }
    void errors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(errorOf([&] { evaluate(text); }), message);
    }

    // 5000 nested parentheses and 5000 stacked signs are both refused with a message instead of
    // being recursed that deep.
    void deepNestingIsRefusedNotRecursed()
    {
        const QString text = QString(5000, QLatin1Char('(')) + QLatin1Char('1') + QString(5000, QLatin1Char(')'));
        QVERIFY(errorOf([&] { evaluate(text); }).startsWith(QLatin1String("Expression nested too deeply")));
        QString signs = QString(5000, QLatin1Char('-')) + QLatin1Char('1');
        QVERIFY(errorOf([&] { evaluate(signs); }).startsWith(QLatin1String("Expression nested too deeply")));
        // a long flat chain is no nesting
        QStringList terms(20000, QStringLiteral("1"));
        QCOMPARE(evaluate(terms.join(QLatin1Char('+'))), QVariant(20000.0));
    }

    void failedCompileLeavesNothingToEvaluate()
    {
        TdsRPNExpr expr;
        expr.Expression = QStringLiteral("1 + 2");
        expr.Compile();
        expr.Expression = QStringLiteral("1 + (2");
        // The failed Compile clears the items left by the earlier 1 + 2, so Evaluate throws
        // EListError instead of returning 3.
        QVERIFY_THROWS_EXCEPTION(EExprException, expr.Compile());
        QVERIFY(expr.Items().empty());
        QVERIFY_THROWS_EXCEPTION(EListError, expr.Evaluate());
    }

    void variablesAndUnknownIdentifiers()
    {
        TdsRPNExpr expr;
        // Variable names match regardless of case: Rate, rate and RATE are one variable.
        expr.Variables.Add(QStringLiteral("Rate"), 2.0);
        expr.Expression = QStringLiteral("rate * 10");
        expr.Compile();
        QCOMPARE(expr.Evaluate(), QVariant(20.0));
        // Values are looked up at each Evaluate, so a change after Compile changes the result, and
        // removing the variable makes Evaluate fail.
        expr.Variables.Find(QStringLiteral("RATE"))->Value = 3.0;
        QCOMPARE(expr.Evaluate(), QVariant(30.0));
        expr.Variables.Remove(QStringLiteral("rate"));
        QCOMPARE(errorOf([&] { expr.Evaluate(); }), QStringLiteral("Can't find Variable rate."));

        QStringList asked;
        // Compile asks the handler about each unknown identifier. A value the handler sets is kept
        // as a variable, which is why Count is back to 1 after rate was removed. When no value is
        // set, the identifier stays unknown.
        expr.OnUnknownIdent = [&](TdsRPNExpr &, const QString &name, QVariant &value) {
            asked << name;
            if (name == QLatin1String("known"))
                value = 5.0;
        };
        expr.Expression = QStringLiteral("known + 1");
        expr.Compile();
        QCOMPARE(expr.Evaluate(), QVariant(6.0));
        QCOMPARE(expr.Variables.Count(), 1);
        expr.Expression = QStringLiteral("other");
        QCOMPARE(errorOf([&] { expr.Compile(); }), QStringLiteral("Unknown ident >other< in expression >other<."));
        QCOMPARE(asked, (QStringList{"known", "other"}));
    }

    void providerFunctionsAndFields()
    {
        Provider provider;
        provider.fields.insert(QStringLiteral("price"), 4.0);
        TdsRPNExpr expr;
        expr.Provider = &provider;
        // max(1; 4 * 2) + 3 gives 11. Arguments are separated by ;, and item 1 is [price], right
        // after the literal 1.
        expr.Expression = QStringLiteral("max(1; [price] * 2) + pi");
        expr.Compile();
        QCOMPARE(expr.Evaluate(), QVariant(11.0));
        QVERIFY(expr.Items().at(1)->IsDataField());
        // A function name must be followed by (, and a comma does not separate arguments.
        expr.Expression = QStringLiteral("max 1");
        QCOMPARE(errorOf([&] { expr.Compile(); }),
                 QStringLiteral("Token >(< expected but >1< found in expression >max 1< at position 5."));
        expr.Expression = QStringLiteral("max(1, 2)");
        QCOMPARE(errorOf([&] { expr.Compile(); }),
                 QStringLiteral("Unexpected token >, 2)< in expression >max(1, 2)< at position 9."));
    }
};

QTEST_GUILESS_MAIN(TestRPNExpr)
#include "tst_rpnexpr.moc"

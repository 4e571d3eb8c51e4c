/*
 * Checks that ParseSQLParams turns each named parameter, written :name or :"quoted name", into a ?
 * and lists the names in the order they appear, while colons inside quotes, comments, casts and
 * times are left alone. It also checks that a name written by SQLParamReference parses back to the
 * same name, and that TParams finds parameters by name whatever their case, binds and clears them,
 * and takes values from another set.
 */
#include "platform/core/exceptions.h"
#include "platform/dataset/params.h"

#include <QtTest>

class TestParams : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("positional");
        QTest::addColumn<QStringList>("names");
        // Each row gives the SQL, the same text with every parameter replaced by ?, and the names
        // in order, so a repeated name is listed once per use.
        QTest::newRow("two names") << "SELECT * FROM T WHERE A = :A AND B > :b_2"
                                   << "SELECT * FROM T WHERE A = ? AND B > ?" << QStringList{"A", "b_2"};
        QTest::newRow("a name twice") << "UPDATE T SET A = :X WHERE B = :X" << "UPDATE T SET A = ? WHERE B = ?" << QStringList{"X", "X"};
        // A colon inside a string, a double-quoted name, backticks or brackets stays as written,
        // and only :e outside them becomes a parameter.
        QTest::newRow("in quotes") << "SELECT ':a', \":b\", `:c`, [:d] FROM T WHERE E = :e"
                                   << "SELECT ':a', \":b\", `:c`, [:d] FROM T WHERE E = ?" << QStringList{"e"};
        QTest::newRow("doubled quote inside") << "SELECT 'it''s :a' || :b" << "SELECT 'it''s :a' || ?" << QStringList{"b"};
        QTest::newRow("comments") << "SELECT 1 -- :a\n/* :b */ + :c" << "SELECT 1 -- :a\n/* :b */ + ?" << QStringList{"c"};
        // A cast written :: and a colon between digits are not parameters.
        QTest::newRow("cast and time") << "SELECT x::int, 12:30 FROM T" << "SELECT x::int, 12:30 FROM T" << QStringList{};
        QTest::newRow("quoted name") << "SELECT :\"my value\"" << "SELECT ?" << QStringList{"my value"};
        QTest::newRow("lone colon") << "SELECT a : b" << "SELECT a : b" << QStringList{};
        // An unclosed quote runs to the end of the text, so the :a inside it stays as written.
        QTest::newRow("unterminated quote") << "SELECT ':a" << "SELECT ':a" << QStringList{};
        // An unclosed quoted name also runs to the end of the text, which gives the name my.
        QTest::newRow("unterminated quoted name") << "SELECT :\"my" << "SELECT ?" << QStringList{"my"};
        // Inside a quoted name a doubled quote stands for one quote, so this name is a followed by
        // a quote.
        QTest::newRow("quoted name ending in a doubled quote") << "SELECT :\"a\"\"\"" << "SELECT ?" << QStringList{"a\""};
    }
    void parse()
    {
        QFETCH(QString, sql);
        QFETCH(QString, positional);
        QFETCH(QStringList, names);
        const TParsedSQL parsed = ParseSQLParams(sql);
        QCOMPARE(parsed.SQL, positional);
        QCOMPARE(parsed.Names, names);
    }

    // A name written by SQLParamReference comes back whole, whatever it holds.
    void referenceReadsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reference");
        // Letters, digits, _, $ and letters beyond ASCII stay plain, while any other character
        // puts the name in double quotes, with quotes inside doubled.
        QTest::newRow("plain") << "Price_2$" << ":Price_2$";
        QTest::newRow("letters beyond ASCII") << "Größe" << ":Größe";
        QTest::newRow("blank") << "sp ace" << ":\"sp ace\"";
        QTest::newRow("semicolon") << "a;b" << ":\"a;b\"";
        QTest::newRow("double quote") << "quo\"te" << ":\"quo\"\"te\"";
        QTest::newRow("quote at the end") << "a\"" << ":\"a\"\"\"";
        QTest::newRow("apostrophe, backtick, brackets") << "it's `x` [y]" << ":\"it's `x` [y]\"";
        QTest::newRow("comment starts") << "a--b/*c" << ":\"a--b/*c\"";
        QTest::newRow("colon, question mark, dot, tab") << "a:b?c.d\te" << ":\"a:b?c.d\te\"";
        QTest::newRow("a letter outside the BMP") << QString::fromUtf8("a\xF0\x9D\x90\x80") << QString::fromUtf8(":\"a\xF0\x9D\x90\x80\"");
    }
    void referenceReadsBack()
    {
        QFETCH(QString, name);
        QFETCH(QString, reference);
        QCOMPARE(SQLParamReference(name), reference);
        // The comma and CRLF that follow show that the parsed name stops exactly where the
        // reference ends.
        const TParsedSQL parsed = ParseSQLParams(QStringLiteral("UPDATE t SET x=") + reference + QStringLiteral(",\r\ny=:y"));
        QCOMPARE(parsed.Names, QStringList({name, QStringLiteral("y")}));
        QCOMPARE(parsed.SQL, QStringLiteral("UPDATE t SET x=?,\r\ny=?"));
    }

    void paramsByName()
    {
        TParams params;
        // Passing true makes ParseSQL create the parameters, and :A and :a count as one name,
        // which gives two parameters for three placeholders.
        QCOMPARE(params.ParseSQL(QStringLiteral("SELECT :A, :b, :a"), true), QStringLiteral("SELECT ?, ?, ?"));
        QCOMPARE(params.Count(), 2);
        QVERIFY(!params.ParamByName(QStringLiteral("a"))->Bound());
        params.ParamByName(QStringLiteral("B"))->SetValue(QDate(2024, 1, 2));
        QCOMPARE(params[1]->DataType, ftDate);
        // Clear leaves the parameter bound and null, whereas a parameter never set is not bound.
        params[0]->Clear();
        QVERIFY(params[0]->Bound() && params[0]->IsNull());
        try {
            params.ParamByName(QStringLiteral("C"));
            QFAIL("no error was raised");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Parameter 'C' not found"));
        }
        TParams other;
        other.CreateParam(ftInteger, QStringLiteral("b"))->SetAsInteger(7);
        other.CreateParam(ftInteger, QStringLiteral("z"))->SetAsInteger(8);
        // AssignValues copies the value and data type for each name found in both sets, and z,
        // which only other has, is not added.
        params.AssignValues(other);
        QCOMPARE(params.ParamByName(QStringLiteral("B"))->AsInteger(), 7);
        QCOMPARE(params.ParamByName(QStringLiteral("B"))->DataType, ftInteger);
        QVERIFY(!params.FindParam(QStringLiteral("z")));
    }
};

QTEST_MAIN(TestParams)
#include "tst_params.moc"

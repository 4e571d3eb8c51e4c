/*
 * Tests the helpers that turn script text into statements and parameters. They split a script into
 * statements, tell selects and imports apart, parse the clauses of an import, and find a saved
 * connection file. They also turn a parameter's text into a typed value and back. Most cases are
 * data-driven: a `_data` slot adds QTest rows, and its companion slot fetches each row, sets the
 * process-wide FormatSettings from a named scheme or a QLocale, and calls the function under test.
 * Dialog cases install a ScopedModalHook whose callback gets the TParametersForm that EditParams
 * opens and returns its modal result, so the dialog is driven without a user.
 */
#include "app/dialogs/paramsform.h"
#include "app/statements.h"
#include "data/connection/connectionname.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/core/wallclock.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/variants.h"
#include "platform/widgets/modal.h"
#include "support/sqlitefile.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Format settings the cases are written in: "dot" 2.5 and 05.01.2024,
// "comma" 2,5 and 05.01.2024, "iso" 2.5 and 2024-01-05.
TFormatSettings settingsNamed(const QString &name)
{
    // Only the fields the cases rely on are set; every other field keeps whatever TFormatSettings
    // default-constructs it to.
    TFormatSettings s;
    // Any name other than comma, iso included, gets a dot as decimal separator.
    s.DecimalSeparator = name == QLatin1String("comma") ? QLatin1Char(',') : QLatin1Char('.');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    if (name == QLatin1String("iso")) {
        s.DateSeparator = QLatin1Char('-');
        // The / in the format is replaced by DateSeparator, so iso writes 2024-01-05 while the
        // other two write 05.01.2024, as the comment above shows.
        s.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    } else {
        s.DateSeparator = QLatin1Char('.');
        s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    }
    // The long date form equals the short one, so a date written with either reads the same under
    // these settings.
    s.LongDateFormat = s.ShortDateFormat;
    return s;
}

// Returns the message of an Exception the callable throws, or the marker text (no error) when it
// returns normally, so QCOMPARE can check the exact wording of an error; an exception of any other
// type is not caught and fails the test.
QString errorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// A time of day, and a date and time, as the databases' values hold them.
QVariant wallTime(int hour, int minute, int second = 0, int microsecond = 0)
{
    // fromValue gives the expected value TWallTime's own type id, which typeParamValue compares
    // before the values.
    return QVariant::fromValue(TWallTime(hour, minute, second, microsecond));
}
QVariant wallDateTime(const QDate &date, int hour, int minute, int second = 0, int microsecond = 0)
{
    return QVariant::fromValue(TWallDateTime(date, TWallTime(hour, minute, second, microsecond)));
}

TTarvelParam param(const QString &name, const QVariant &value = QVariant())
{
    // Without a value the parameter holds an invalid QVariant, which the restore test checks with
    // isValid.
    return TTarvelParam{name, value};
}

} // namespace

// Each private slot is one QTest case; QTest calls init before every case, and before each data
// row of a data-driven case.
class TestStatements : public QObject
{
    Q_OBJECT
private slots:
    // The data-driven cases below reassign the process-wide FormatSettings, so each case starts
    // again from the dot settings and no case inherits another's.
    void init() { FormatSettings() = settingsNamed(QStringLiteral("dot")); }

    void splitStatements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("statements");
        // A line holding only GO ends the statement before it, and the semicolon ending that
        // statement is dropped, giving select 1 and select 2 bare.
        QTest::newRow("GO alone ends a statement; an empty one is not sent")
            << "select 1;\nGO\nselect 2" << QStringList{"select 1", "select 2"};
        // Blanks before the first line and after the final semicolon are trimmed, but the second
        // line keeps its indentation inside the statement.
        QTest::newRow("lines keep their indentation, the last ; goes")
            << "  update t set a = 1\n     where b = 2;  \n" << QStringList{"update t set a = 1\n     where b = 2"};
        // A semicolon ends a statement only at the end of a line, so two selects on one line stay
        // one statement.
        QTest::newRow("; inside a line does not split") << "select 1; select 2" << QStringList{"select 1; select 2"};
        // Only one trailing semicolon is removed: select a;; keeps the first.
        QTest::newRow("only the one last ;") << "select a;;" << QStringList{"select a;"};
        // The semicolon inside the quotes stays; only the one at the very end of the line goes.
        QTest::newRow("a literal ending in ; on its line") << "insert into t values ('a;');"
                                                             << QStringList{"insert into t values ('a;')"};
        // Blank lines never end a statement: the two inside the quotes stay as data, and the one
        // before select 2 is trimmed as leading whitespace.
        QTest::newRow("blank lines and blanks inside a literal are data")
            << "insert into t values ('one\n\n   three');\n\nselect 2;"
            << QStringList{"insert into t values ('one\n\n   three')", "select 2"};
        // A line ending in a semicolon ends the statement even inside an open quote, so the
        // literal is cut in two and the semicolon is dropped.
        QTest::newRow("line end inside a literal splits there") << "insert into t values ('a;\nb')"
                                                                 << QStringList{"insert into t values ('a", "b')"};
        // CR LF endings split like LF, and neither the CR nor the semicolon remains.
        QTest::newRow("CR LF") << "select 1;\r\nselect 2;\r\n" << QStringList{"select 1", "select 2"};
        // The CR LF pairs and empty lines between the import's clauses stay inside its statement;
        // only the trailing line ends are trimmed.
        QTest::newRow("wizard text: CREATE, GO, IMPORT with empty clause lines")
            << "CREATE TABLE N (A INTEGER)\r\nGO\r\nIMPORT SELECT A FROM T\r\n\r\nFROM CONNECTION S\r\nINTO N\r\nFIELDS A\r\n\r\n"
            << QStringList{"CREATE TABLE N (A INTEGER)", "IMPORT SELECT A FROM T\r\n\r\nFROM CONNECTION S\r\nINTO N\r\nFIELDS A"};
        // GO is matched in any case and with blanks around it, but only alone on its line, so GO 5
        // begins the next statement.
        QTest::newRow("go in any case, GO with more on its line is SQL")
            << "a\n  go  \nGO 5\nb" << QStringList{"a", "GO 5\nb"};
        // A lone semicolon, blank lines and GO produce no statement, so the result is an empty
        // list.
        QTest::newRow("nothing to send") << "\n  \n;\nGO\n" << QStringList{};
    }
    void splitStatements()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, statements);
        QCOMPARE(SplitStatements(text), statements);
    }

    void statementKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("import");
        // Leading blanks are skipped and SELECT is matched in any case.
        QTest::newRow("select") << "  Select * from t" << true << false;
        // A SELECT with INTO before its FROM is not counted as a select, whether INTO is on the
        // first line or a later one.
        QTest::newRow("select into from") << "select a into b from c" << false << false;
        QTest::newRow("into across lines") << "SELECT a\ninto #tmp\nfrom c" << false << false;
        // INTO counts only as a whole word before FROM; one in a later literal, or inside pinto or
        // into_col, leaves the statement a select.
        QTest::newRow("into after from") << "select x from t where y = 'into'" << true << false;
        QTest::newRow("pinto is a column") << "select pinto from t" << true << false;
        QTest::newRow("into_col is a column") << "select into_col from t" << true << false;
        // SELECT must be a whole word, so selected starts no select.
        QTest::newRow("selected is no select") << "selected from t" << false << false;
        // Line comments and block comments before the first keyword are skipped.
        QTest::newRow("comment line before select") << "-- newest first\nselect * from t" << true << false;
        QTest::newRow("block comment before select") << "/* report */ select 1" << true << false;
        QTest::newRow("update") << "update t set a = 1" << false << false;
        QTest::newRow("import") << "import select 1\nfrom connection s into t fields a" << false << true;
        // IsImportStatement looks only at the leading letters, so IMPORTANT counts as an import
        // here, while ParseImportStatement rejects it (see importErrors).
        QTest::newRow("importANT passes the first test") << "IMPORTANT" << false << true;
    }
    void statementKinds()
    {
        QFETCH(QString, text);
        QFETCH(bool, select);
        QFETCH(bool, import);
        QCOMPARE(IsSelectStatement(text), select);
        QCOMPARE(IsImportStatement(text), import);
    }

    void onlySelectsRunByThemselves_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("only");
        // True only when there is at least one statement and each one is a select.
        QTest::newRow("two selects") << "select 1;\nselect 2;" << true;
        QTest::newRow("a delete among them") << "select 1;\ndelete from t;" << false;
        // An import is not a select, even though its source query begins with SELECT.
        QTest::newRow("an import") << "IMPORT SELECT A FROM T\nFROM CONNECTION S INTO N FIELDS A" << false;
        // With no statement at all the answer is false, not vacuously true.
        QTest::newRow("nothing") << "  \n" << false;
    }
    void onlySelectsRunByThemselves()
    {
        QFETCH(QString, text);
        QFETCH(bool, only);
        QCOMPARE(OnlySelectStatements(text), only);
    }

    void importClauses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("clauses");   // source SQL, connection, table, fields, key fields, mode
        // Only Mode is upper-cased (overwrite becomes OVERWRITE); the query, connection, table and
        // field lists keep their case and quotes as written.
        QTest::newRow("as the wizard writes it, values as written")
            << "IMPORT SELECT * FROM Customers WHERE name = 'Ann'\r\nFROM CONNECTION Shop\r\nINTO Clients\r\n"
               "FIELDS ID, NAME\r\nKEY FIELDS ID\r\nMODE overwrite"
            << QStringList{"SELECT * FROM Customers WHERE name = 'Ann'", "Shop", "Clients", "ID, NAME", "ID",
                           "OVERWRITE"};
        // Missing KEY FIELDS and MODE clauses give empty strings, not errors.
        QTest::newRow("lower case keywords, no key and no mode")
            << "import select a from t\nfrom connection src\ninto dst\nfields a"
            << QStringList{"select a from t", "src", "dst", "a", "", ""};
        // The source query is cut from the text unchanged, so the CR LF after its line comment
        // stays and the comment still ends where it did.
        QTest::newRow("line breaks kept after a comment")
            << "IMPORT SELECT id -- the key\r\n, name FROM t\r\nFROM CONNECTION s INTO d FIELDS id, name"
            << QStringList{"SELECT id -- the key\r\n, name FROM t", "s", "d", "id, name", "", ""};
        // The source query runs up to FROM CONNECTION, so INTO and mode inside it are not taken
        // for clauses.
        QTest::newRow("INTO and MODE inside the source query")
            << "IMPORT SELECT a, mode INTO b FROM c FROM CONNECTION s INTO d FIELDS x, y MODE SKIP"
            << QStringList{"SELECT a, mode INTO b FROM c", "s", "d", "x, y", "", "SKIP"};
        // In the field list, a MODE that follows a comma stays a field name, and the later MODE
        // starts the clause, giving SKIP.
        QTest::newRow("a field named MODE") << "IMPORT SELECT a, b FROM c FROM CONNECTION s INTO d FIELDS ID, MODE MODE SKIP"
                                            << QStringList{"SELECT a, b FROM c", "s", "d", "ID, MODE", "", "SKIP"};
        // The same holds for the key field list: mode after the comma is a key field.
        QTest::newRow("a key field named MODE") << "IMPORT SELECT a, b FROM c FROM CONNECTION s INTO d FIELDS id, mode KEY FIELDS id, mode MODE SKIP"
                                                << QStringList{"SELECT a, b FROM c", "s", "d", "id, mode", "id, mode", "SKIP"};
        // MODE may follow FIELDS directly, without a KEY FIELDS clause.
        QTest::newRow("MODE without KEY FIELDS") << "IMPORT SELECT a FROM c FROM CONNECTION s INTO d FIELDS a MODE DELETE"
                                                 << QStringList{"SELECT a FROM c", "s", "d", "a", "", "DELETE"};
        // A comment before IMPORT is skipped.
        QTest::newRow("a comment before it") << "-- import the shop\nIMPORT SELECT a FROM c FROM CONNECTION s INTO d FIELDS a"
                                             << QStringList{"SELECT a FROM c", "s", "d", "a", "", ""};
    }
    void importClauses()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, clauses);
        const TImportStatement import = ParseImportStatement(text);
        // The six parts are compared as one list, so a failure shows every clause side by side.
        QCOMPARE((QStringList{import.SourceSQL, import.ConnectionName, import.TableName, import.Fields,
                              import.KeyFields, import.Mode}),
                 clauses);
    }

    void importErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Each required clause that is absent is reported by its keyword.
        QTest::newRow("no FROM CONNECTION") << "IMPORT SELECT 1 INTO t FIELDS a" << "Can't find FROM CONNECTION keyword.";
        QTest::newRow("no INTO") << "IMPORT SELECT 1 FROM CONNECTION s FIELDS a" << "Can't find INTO keyword.";
        QTest::newRow("no FIELDS") << "IMPORT SELECT 1 FROM CONNECTION s INTO t" << "Can't find FIELDS keyword.";
        // KEY FIELDS does not count as the FIELDS clause, so the message still names FIELDS.
        QTest::newRow("KEY FIELDS is no FIELDS clause")
            << "IMPORT SELECT 1 FROM CONNECTION s INTO t KEY FIELDS a MODE SKIP" << "Can't find FIELDS keyword.";
        // Once KEY FIELDS is given, MODE is required; without KEY FIELDS it is optional (see
        // importClauses).
        QTest::newRow("KEY FIELDS without MODE")
            << "IMPORT SELECT 1 FROM CONNECTION s INTO t FIELDS a\nKEY FIELDS a" << "Can't find MODE keyword.";
        // Unlike IsImportStatement, the parser needs IMPORT as a word of its own.
        QTest::newRow("no separate IMPORT word") << "IMPORTANT FROM CONNECTION s INTO t FIELDS a"
                                                 << "Can't find IMPORT keyword.";
        // FROM CONNECTION is only found with a single blank between its words.
        QTest::newRow("two blanks in FROM CONNECTION")
            << "IMPORT SELECT 1 FROM  CONNECTION s INTO t FIELDS a" << "Can't find FROM CONNECTION keyword.";
        // INTO followed straight by FIELDS on the next line leaves the table name empty, which is
        // an error rather than an empty TableName.
        QTest::newRow("empty table") << "IMPORT SELECT 1 FROM CONNECTION s INTO\nFIELDS a" << "The INTO clause names no table.";
        // FIELDS followed straight by MODE gives an empty field list.
        QTest::newRow("empty field list") << "IMPORT SELECT 1 FROM CONNECTION s INTO t FIELDS MODE SKIP"
                                          << "The FIELDS clause names no field.";
        // The word right after KEY FIELDS is mode with no comma before it, so it is read as the
        // MODE keyword and the key list is empty.
        QTest::newRow("empty key field list, MODE taken for a key field")
            << "IMPORT SELECT 1 FROM CONNECTION s INTO t FIELDS mode, a KEY FIELDS mode MODE SKIP"
            << "The KEY FIELDS clause names no field.";
        // Connection names that are paths, relative or absolute, are refused with the message
        // ConnectionNameError builds for them.
        QTest::newRow("a path for a connection") << "IMPORT SELECT 1 FROM CONNECTION ../secret INTO t FIELDS a"
                                                 << ConnectionNameError(QStringLiteral("../secret"));
        QTest::newRow("an absolute path") << "IMPORT SELECT 1 FROM CONNECTION /etc/shop INTO t FIELDS a"
                                          << ConnectionNameError(QStringLiteral("/etc/shop"));
    }
    void importErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(errorOf([&] { ParseImportStatement(text); }), message);
    }

    void extractKeywordValueMovesOn()
    {
        const QString text = QStringLiteral("IMPORT q FROM CONNECTION s INTO t FIELDS a");
        qsizetype from = 0;
        // An absent keyword that is not required (false) gives an empty string and leaves from at
        // 0.
        QCOMPARE(ExtractKeywordValue(text, QStringLiteral("MODE"), {QString()}, false, from), QString());
        QCOMPARE(from, 0);
        // With FIELDS as the word that ends its value, INTO yields t, and from is left at the
        // start of FIELDS, so text.mid(from) is FIELDS a.
        QCOMPARE(ExtractKeywordValue(text, QStringLiteral("INTO"), {QStringLiteral("FIELDS")}, true, from),
                 QStringLiteral("t"));
        QCOMPARE(text.mid(from), QStringLiteral("FIELDS a"));
        // a keyword before from is not found again
        QCOMPARE(errorOf([&] { ExtractKeywordValue(text, QStringLiteral("INTO"), {QString()}, true, from); }),
                 QStringLiteral("Can't find INTO keyword."));
    }

    void sourceConnectionFile()
    {
        // The directory and the files made in it are removed when data goes out of scope.
        QTemporaryDir data;
        // Two names that differ only in case, one with an upper-case extension, and one file that
        // is not a connection file.
        for (const char *name : {"Shop.tvlnk", "shop.tvlnk", "Archive.TVLNK", "notes.txt"}) {
            QFile file(data.filePath(QLatin1String(name)));
            // Opening for writing creates the empty file, which QFile closes at the end of each
            // pass.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // An exact match is taken, although Shop.tvlnk also matches when case is ignored.
        QCOMPARE(SourceConnectionFile(data.path(), QStringLiteral("shop")), data.filePath(QStringLiteral("shop.tvlnk")));
        // two connections differ only in case from the name: neither is taken for it
        QCOMPARE(errorOf([&] { SourceConnectionFile(data.path(), QStringLiteral("SHOP")); }),
                 QStringLiteral("There is no saved connection SHOP, and more than one whose name differs from it "
                                "only in case (Shop.tvlnk, shop.tvlnk): give the name as it is written."));
        // Asking for Shop picks Shop.tvlnk exactly, despite its lower-case twin.
        QCOMPARE(SourceConnectionFile(data.path(), QStringLiteral("Shop")), data.filePath(QStringLiteral("Shop.tvlnk")));
        // With one match that ignores case, the file's real name is returned, upper-case extension
        // included.
        QCOMPARE(SourceConnectionFile(data.path(), QStringLiteral("archive")),
                 data.filePath(QStringLiteral("Archive.TVLNK")));
        // With no match, the path the name would have is returned, with a lower-case .tvlnk
        // extension; notes.txt is not taken for it.
        QCOMPARE(SourceConnectionFile(data.path(), QStringLiteral("notes")), data.filePath(QStringLiteral("notes.tvlnk")));
        // A name holding a slash is refused with the same message ParseImportStatement gives for a
        // path.
        QCOMPARE(errorOf([&] { SourceConnectionFile(data.path(), QStringLiteral("a/b")); }),
                 ConnectionNameError(QStringLiteral("a/b")));
    }

    void typeParamValue_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        const QDate march5(2006, 3, 5);
        // The expected variant's type matters as much as its value; each text is read under the
        // settings named in the first column.
        QTest::newRow("integer") << "dot" << "42" << QVariant(42);
        QTest::newRow("negative integer") << "dot" << "-1" << QVariant(-1);
        // 3000000000 is above 2147483647, the largest int, so it becomes a qlonglong.
        QTest::newRow("big integer") << "dot" << "3000000000" << QVariant(3000000000LL);
        QTest::newRow("decimal") << "dot" << "2.5" << QVariant(2.5);
        QTest::newRow("decimal comma") << "comma" << "2,5" << QVariant(2.5);
        // A comma is no decimal separator under the dot settings, so 2,5 stays text.
        QTest::newRow("comma where the separator is a dot") << "dot" << "2,5" << QVariant(QStringLiteral("2,5"));
        QTest::newRow("fraction") << "dot" << ".5" << QVariant(0.5);
        // No 64-bit integer holds these digits and a double would round them, so the text is kept.
        QTest::newRow("digits beyond 64 bits keep every digit")
            << "dot" << "12345678901234567890123" << QVariant(QStringLiteral("12345678901234567890123"));
        // The digits are kept as text, but the comma is replaced by a point.
        QTest::newRow("a decimal no double holds keeps every digit, with a point")
            << "comma" << "1234567890123456789012345678,1234567891"
            << QVariant(QStringLiteral("1234567890123456789012345678.1234567891"));
        // Eighteen significant digits are more than a double keeps, so the text is kept, without
        // its leading plus sign.
        QTest::newRow("eighteen digits of a decimal") << "dot" << "+12345678901234.5678"
                                                      << QVariant(QStringLiteral("12345678901234.5678"));
        // An exponent does not help a mantissa with more digits than a double holds; the comma
        // becomes a point and the E part stays.
        QTest::newRow("a decimal with an exponent no double holds")
            << "comma" << "1,00000000000000000001E5" << QVariant(QStringLiteral("1.00000000000000000001E5"));
        // The text is exactly the shortest form of the double 0.1 + 0.2, so it is read as that
        // double.
        QTest::newRow("every digit of a double") << "comma" << "0,30000000000000004" << QVariant(0.1 + 0.2);
        // Trailing zeros add no digits, so this is still the double 0.25.
        QTest::newRow("zeros after a double's digits") << "dot" << "0.2500000000000000000000" << QVariant(0.25);
        QTest::newRow("an exponent") << "comma" << "1,5E+30" << QVariant(1.5e30);
        // A leading zero keeps 0123 as text, while 0.5 just below is still a number.
        QTest::newRow("leading zero keeps a code") << "dot" << "0123" << QVariant(QStringLiteral("0123"));
        QTest::newRow("zero point five") << "dot" << "0.5" << QVariant(0.5);
        // Under dot settings 05.03.2006 is read day first, as 5 March 2006.
        QTest::newRow("date") << "dot" << "05.03.2006" << QVariant(march5);
        // Double quotes around a date are removed before reading; ParamValueText writes dates
        // inside them.
        QTest::newRow("date in quotes") << "dot" << "\"05.03.2006\"" << QVariant(march5);
        QTest::newRow("ISO date where dates are ISO") << "iso" << "2006-03-05" << QVariant(march5);
        // The ISO form is read as ISO even where the locale writes dates day first.
        QTest::newRow("ISO date where dates are written otherwise, never 1998") << "dot" << "2006-03-05" << QVariant(march5);
        // A date with a time of day becomes a TWallDateTime even at midnight, not a QDate.
        QTest::newRow("ISO date and time") << "comma" << "2006-03-05 00:00:00" << wallDateTime(march5, 0, 0);
        // Fractions of a second are held as microseconds: .250 becomes 250000.
        QTest::newRow("ISO date and time with a T and milliseconds")
            << "dot" << "2006-03-05T10:30:45.250" << wallDateTime(march5, 10, 30, 45, 250000);
        // Half a second, .5, is 500000 microseconds.
        QTest::newRow("ISO time with a fraction of a second") << "comma" << "10:30:45.5" << wallTime(10, 30, 45, 500000);
        // Zeros past the sixth fraction digit are dropped; a seventh digit that is not zero cannot
        // be held, so that text is kept.
        QTest::newRow("zeros beyond the microseconds") << "dot" << "10:30:45.1230000" << wallTime(10, 30, 45, 123000);
        QTest::newRow("a seventh digit stays text") << "dot" << "10:30:45.1234567" << QVariant(QStringLiteral("10:30:45.1234567"));
        // 24 is outside the hours 0 to 23, so the text is kept, alone or after a date.
        QTest::newRow("hour 24 is no time of day") << "dot" << "24:00:00" << QVariant(QStringLiteral("24:00:00"));
        QTest::newRow("hour 24 of a date")
            << "comma" << "2006-03-05 24:00:00" << QVariant(QStringLiteral("2006-03-05 24:00:00"));
        QTest::newRow("ISO time with microseconds") << "comma" << "10:30:45.123456" << wallTime(10, 30, 45, 123456);
        QTest::newRow("ISO date and time with a T and ten-thousandths")
            << "dot" << "2006-03-05T10:30:45.1234" << wallDateTime(march5, 10, 30, 45, 123400);
        // Kept as text, the T is replaced by a blank, unlike the parsed T form a few rows above.
        QTest::newRow("ISO date and time with seven digits stays text, a blank for the T")
            << "dot" << "2006-03-05T10:30:45.1234567" << QVariant(QStringLiteral("2006-03-05 10:30:45.1234567"));
        // Under comma settings the seconds' fraction takes the comma, while a kept text gets a
        // point, as the seven-digit row below shows.
        QTest::newRow("time with microseconds, decimal comma") << "comma" << "10:30:45,123456" << wallTime(10, 30, 45, 123456);
        QTest::newRow("date and time with microseconds, decimal comma")
            << "comma" << "05.03.2006 10:30:45,123456" << wallDateTime(march5, 10, 30, 45, 123456);
        QTest::newRow("time with seven digits, decimal comma stays text")
            << "comma" << "10:30:45,1234567" << QVariant(QStringLiteral("10:30:45.1234567"));
        QTest::newRow("time with milliseconds, decimal comma") << "comma" << "10:30:45,120" << wallTime(10, 30, 45, 120000);
        // 30 February does not exist, so the ISO-looking text stays text.
        QTest::newRow("ISO form of no date stays text") << "dot" << "2006-02-30" << QVariant(QStringLiteral("2006-02-30"));
        // Under iso settings a dotted, day-first date is not recognized.
        QTest::newRow("another locale's date stays text") << "iso" << "05.03.2006" << QVariant(QStringLiteral("05.03.2006"));
        QTest::newRow("time") << "dot" << "10:30" << wallTime(10, 30);
        QTest::newRow("date and time") << "comma" << "05.03.2006 10:30" << wallDateTime(march5, 10, 30);
        // 555-1234 is not taken for a subtraction and stays text, while the arithmetic rows below
        // are evaluated.
        QTest::newRow("phone number") << "dot" << "555-1234" << QVariant(QStringLiteral("555-1234"));
        // Single quotes are removed and a doubled quote becomes one, as in an SQL literal.
        QTest::newRow("quoted text") << "dot" << "'O''Brien'" << QVariant(QStringLiteral("O'Brien"));
        QTest::newRow("bare word") << "dot" << "abc" << QVariant(QStringLiteral("abc"));
        // Without its closing quote, the opening one stays part of the text.
        QTest::newRow("unterminated quote") << "dot" << "'abc" << QVariant(QStringLiteral("'abc"));
        QTest::newRow("Boolean") << "dot" << "true" << QVariant(true);
        // Arithmetic gives a double even when the result is whole: 2 * -3 is -6.0.
        QTest::newRow("arithmetic") << "dot" << "2 * -3" << QVariant(-6.0);
        QTest::newRow("arithmetic in parentheses") << "dot" << "(5-3)" << QVariant(2.0);
        // Blanks are not trimmed to an empty value; they come back as the same text.
        QTest::newRow("blank") << "dot" << "  " << QVariant(QStringLiteral("  "));
    }
    void typeParamValue()
    {
        QFETCH(QString, settings);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        FormatSettings() = settingsNamed(settings);
        const QVariant typed = TypeParamValue(text);
        // QVariant comparison can succeed across numeric types, so the type ids are checked first.
        QCOMPARE(typed.typeId(), expected.typeId());
        QCOMPARE(typed, expected);
    }

    void emptyValuesStayEmpty()
    {
        // A null value stays null and an invalid variant stays empty in both directions, so an
        // unset parameter is never turned into text.
        QVERIFY(VarIsNull(TypeParamValue(Null())));
        QVERIFY(VarIsEmpty(TypeParamValue(QVariant())));
        QVERIFY(VarIsNull(ParamValueText(Null())));
        QVERIFY(VarIsEmpty(ParamValueText(QVariant())));
    }

    void valuesComeBackFromTheirText_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("typed");
        // ParamValueText writes text in single quotes with its apostrophes doubled, which
        // TypeParamValue undoes.
        QTest::newRow("text with an apostrophe") << "dot" << QVariant(QStringLiteral("O'Brien"))
                                                 << "'O''Brien'" << QVariant(QStringLiteral("O'Brien"));
        // The quotes keep number-like text from being read back as a number.
        QTest::newRow("text that looks like a number") << "dot" << QVariant(QStringLiteral("0123")) << "'0123'"
                                                       << QVariant(QStringLiteral("0123"));
        // Dates are written in double quotes in the current settings' format.
        QTest::newRow("date") << "dot" << QVariant(QDate(2024, 1, 5)) << "\"05.01.2024\"" << QVariant(QDate(2024, 1, 5));
        QTest::newRow("date and time") << "iso" << wallDateTime(QDate(2024, 1, 5), 9, 15) << "\"2024-01-05 09:15:00\""
                                       << wallDateTime(QDate(2024, 1, 5), 9, 15);
        // A time is written with its seconds, even when they are zero.
        QTest::newRow("time") << "dot" << wallTime(9, 15) << "\"09:15:00\"" << wallTime(9, 15);
        // Five microseconds are written as six digits after the decimal comma, 000005.
        QTest::newRow("time with microseconds") << "comma" << wallTime(9, 15, 0, 5) << "\"09:15:00,000005\"" << wallTime(9, 15, 0, 5);
        QTest::newRow("decimal comma") << "comma" << QVariant(2.5) << "2,5" << QVariant(2.5);
        // A double is written with every digit it needs to come back the same, with the locale's
        // comma.
        QTest::newRow("every digit of a double") << "comma" << QVariant(0.1 + 0.2) << "0,30000000000000004"
                                                 << QVariant(0.1 + 0.2);
        // Past 15 digits the double is written in exponent form with 17 significant digits, which
        // reads back as the same double.
        QTest::newRow("a double beyond 15 digits") << "dot" << QVariant(1234567890123456789012345678.0)
                                                   << "1.2345678901234569e+27" << QVariant(1234567890123456789012345678.0);
        QTest::newRow("integer") << "dot" << QVariant(7) << "7" << QVariant(7);
        // Booleans are written as -1 and 0, so they come back as integers, not as Booleans.
        QTest::newRow("True comes back as -1") << "dot" << QVariant(true) << "-1" << QVariant(-1);
        QTest::newRow("False comes back as 0") << "dot" << QVariant(false) << "0" << QVariant(0);
    }
    void valuesComeBackFromTheirText()
    {
        QFETCH(QString, settings);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(QVariant, typed);
        FormatSettings() = settingsNamed(settings);
        const QVariant shown = ParamValueText(value);
        // The text is compared first, then fed back as if typed, so the round trip is checked in
        // both directions.
        QCOMPARE(shown.toString(), text);
        const QVariant back = TypeParamValue(shown.toString());
        QCOMPARE(back.typeId(), typed.typeId());
        QCOMPARE(back, typed);
    }

    // A date or time typed into the parameters dialog in ISO form, or the
    // dialog's own text of a date remembered from the last run, finds the
    // rows SQLite's date and time functions wrote, in every locale.
    void parametersFindSQLiteRows_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");   // a text as typed, or a value remembered
        QTest::addColumn<int>("id");
        // Each case runs under four locales, so a match must not depend on the locale's separators
        // or date order.
        for (const char *locale : {"C", "en_US", "de_DE", "fr_FR"}) {
            // These ISO texts equal what date(), time() and datetime() stored for id 1; id 2 is a
            // day or a minute off, and id 3 holds other texts.
            QTest::addRow("%s: ISO date", locale) << locale << "day" << QVariant(QStringLiteral("2024-03-05")) << 1;
            QTest::addRow("%s: ISO time", locale) << locale << "at" << QVariant(QStringLiteral("12:30:00")) << 1;
            QTest::addRow("%s: ISO midnight", locale) << locale << "stamp" << QVariant(QStringLiteral("2024-03-05 00:00:00")) << 1;
            // strftime with %f writes seconds with three decimals, and id 2 differs from id 1 by
            // one millisecond.
            QTest::addRow("%s: ISO date and time with milliseconds", locale)
                << locale << "precise" << QVariant(QStringLiteral("2024-03-05 12:30:45.250")) << 1;
            // The T form is kept as written, so it matches the T text of id 3 and not id 1, whose
            // value holds a blank.
            QTest::addRow("%s: the same with a T finds the text with a T", locale)
                << locale << "precise" << QVariant(QStringLiteral("2024-03-05T12:30:45.250")) << 3;
            // SQLite's time('12:30') stores 12:30:00, so 12:30 matches only the literal stored for
            // id 3.
            QTest::addRow("%s: ISO time without seconds", locale) << locale << "at" << QVariant(QStringLiteral("12:30")) << 3;
            // A remembered QDate is rendered as the dialog would show it, and that text must still
            // find id 1.
            QTest::addRow("%s: a remembered date", locale) << locale << "day" << QVariant(QDate(2024, 3, 5)) << 1;
        }
    }
    void parametersFindSQLiteRows()
    {
        QFETCH(QString, locale);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(int, id);
        // Separators and date order come from each locale through fromLocale.
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("events.db"));
        // The setup script must run with an empty result, so a failed setup shows its text here.
        QCOMPARE(SQLiteClient(file, QStringLiteral(
                                        "CREATE TABLE ev (id INTEGER PRIMARY KEY, day DATE, at TIME, stamp DATETIME, precise DATETIME);"
                                        "INSERT INTO ev VALUES (1, date('2024-03-05'), time('12:30'), datetime('2024-03-05'),"
                                        " strftime('%Y-%m-%d %H:%M:%f', '2024-03-05 12:30:45.250'));"
                                        "INSERT INTO ev VALUES (2, date('2024-03-06'), time('12:31'), datetime('2024-03-06'),"
                                        " strftime('%Y-%m-%d %H:%M:%f', '2024-03-05 12:30:45.251'));"
                                        "INSERT INTO ev VALUES (3, '2024-03-07', '12:30', '2024-03-07 00:00:00',"
                                        " '2024-03-05T12:30:45.250');")),
                 QString());
        // A text is used as typed; any other value first goes through ParamValueText, as the
        // dialog would show it.
        const QString text = value.typeId() == QMetaType::QString ? value.toString() : ParamValueText(value).toString();
        TConnectionSQLite connection;
        connection.SetDatabaseName(file);
        connection.Open();
        TTarvelParams params{param(QStringLiteral("p"))};
        // TypeParam gives the parameter its typed value from the text.
        TypeParam(params[0], text);
        // Only the column name is spliced into the SQL; the value travels as the bound parameter
        // :p.
        std::unique_ptr<TDataSet> query(
            connection.CreateQuery(nullptr, QStringLiteral("SELECT id FROM ev WHERE %1 = :p").arg(column), params));
        query->Open();
        // Exactly one row must match, and it must be the expected one.
        QCOMPARE(query->RecordCount(), 1);
        QCOMPARE(query->Fields()[0]->AsInteger(), id);
    }

    void collectParamsKeepsNewNames_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QStringList>("names");
        // Names are compared case-sensitively, so :id and :ID make two parameters.
        QTest::newRow(":id and :ID are two") << QStringList{"select * from t where a = :id", "delete from t where b = :ID"}
                                             << QStringList{"id", "ID"};
        // A name that is already in the list is not added again.
        QTest::newRow(":id twice is one") << QStringList{"select * from t where a = :id", "update t set c = 1 where a = :id"}
                                          << QStringList{"id"};
        // Parameters keep the order of first appearance across statements, not sorted.
        QTest::newRow("in order of appearance")
            << QStringList{"  select * from t where a = :b and c = :a  ", "select :c"} << QStringList{"b", "a", "c"};
        QTest::newRow("none") << QStringList{"select 1"} << QStringList{};
    }
    void collectParamsKeepsNewNames()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, names);
        TConnectionSQLite connection;
        TTarvelParams params;
        // The same list goes to every call, so each call appends only names not yet in it.
        for (const QString &statement : std::as_const(statements))
            CollectParams(connection, statement, params);
        QStringList collected;
        for (const TTarvelParam &p : std::as_const(params))
            collected << p.Name;
        QCOMPARE(collected, names);
    }

    void restoreMatchesNamesIgnoringCase()
    {
        TTarvelParams params{param(QStringLiteral("id")), param(QStringLiteral("ID")), param(QStringLiteral("name"))};
        // Names are matched ignoring case, but only the first parameter matching Id gets 7, so ID
        // stays unset; other matches nothing and is ignored.
        RestoreParamValues(params, {param(QStringLiteral("Id"), 7), param(QStringLiteral("other"), 1)});
        QCOMPARE(params.at(0).Value, QVariant(7));
        QVERIFY(!params.at(1).Value.isValid());
        QVERIFY(!params.at(2).Value.isValid());

        TTarvelParams last{param(QStringLiteral("old"), 1)};
        // The remembered list is replaced by the current parameters, so old is gone and three
        // entries remain, id with 7 first.
        RememberParams(params, last);
        QCOMPARE(last.size(), 3);
        QCOMPARE(last.at(0).Name, QStringLiteral("id"));
        QCOMPARE(last.at(0).Value, QVariant(7));
    }

    void editParamsAsksRestoresAndTypes()
    {
        TTarvelParams params{param(QStringLiteral("id")), param(QStringLiteral("name")), param(QStringLiteral("since"))};
        // ID is matched to id ignoring case, and since gets a date; name has no remembered value.
        const TTarvelParams last{param(QStringLiteral("ID"), 7), param(QStringLiteral("since"), QDate(2024, 1, 5))};
        QStringList shown;
        // The hook gets the dialog EditParams opens and returns its result code; it first records
        // each row as name=text, before any edit.
        ScopedModalHook hook([&](QDialog &dialog) {
            auto &form = static_cast<TParametersForm &>(dialog);
            for (int row = 0; row < form.RowCount(); ++row)
                shown << form.RowName(row) + QLatin1Char('=') + form.RowValue(row).toString();
            form.show();
            // eValue edits the current row: 8 goes to id, Down moves to name, O'Brien is typed
            // there, and since is left as shown.
            form.eValue->setText(QStringLiteral("8"));
            QTest::keyClick(form.eValue, Qt::Key_Down);
            form.eValue->setText(QStringLiteral("O'Brien"));
            // Clicking OK accepts the form, and its result is what the hook returns.
            QTest::mouseClick(form.btnOk, Qt::LeftButton);
            return form.result();
        });
        EditParams(params, last);
        // The remembered date is shown in double quotes in the dot settings' format.
        QCOMPARE(shown, (QStringList{"id=7", "name=", "since=\"05.01.2024\""}));
        // Typed texts become typed values: 8 an int, the bare O'Brien text, and the untouched date
        // its QDate again.
        QCOMPARE(params.at(0).Value, QVariant(8));
        QCOMPARE(params.at(1).Value, QVariant(QStringLiteral("O'Brien")));
        QCOMPARE(params.at(2).Value, QVariant(QDate(2024, 1, 5)));
    }

    // Remembered values shown in the dialog under each locale and
    // confirmed unchanged come back as the same values: four digits of a
    // year, the milliseconds of a time, the locale's decimal separator.
    void rememberedValuesConfirmedUnchanged_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("C") << "C"
                           << QStringList{"d=\"1969-07-20\"", "t=\"00:30:05.123\"", "dt=\"1969-07-20 12:30:45.500\"", "n=1.5"};
        // en_US writes dates month first with a four-digit year and 12-hour times with AM or PM,
        // milliseconds kept.
        QTest::newRow("en_US") << "en_US"
                               << QStringList{"d=\"7/20/1969\"", "t=\"12:30:05.123 AM\"",
                                              "dt=\"7/20/1969 12:30:45.500 PM\"", "n=1.5"};
        // de_DE and fr_FR differ only in the date separator and use the decimal comma for seconds
        // and numbers.
        QTest::newRow("de_DE") << "de_DE"
                               << QStringList{"d=\"20.07.1969\"", "t=\"00:30:05,123\"", "dt=\"20.07.1969 12:30:45,500\"", "n=1,5"};
        QTest::newRow("fr_FR") << "fr_FR"
                               << QStringList{"d=\"20/07/1969\"", "t=\"00:30:05,123\"", "dt=\"20/07/1969 12:30:45,500\"", "n=1,5"};
    }
    void rememberedValuesConfirmedUnchanged()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, shown);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        // 123000 microseconds is shown as .123 and 500000 as .500, as the rows above expect.
        const TTarvelParams values{param(QStringLiteral("d"), QDate(1969, 7, 20)),
                                   param(QStringLiteral("t"), wallTime(0, 30, 5, 123000)),
                                   param(QStringLiteral("dt"), wallDateTime(QDate(1969, 7, 20), 12, 30, 45, 500000)),
                                   param(QStringLiteral("n"), 1.5)};
        TTarvelParams last;
        RememberParams(values, last);
        // The second run starts from what the first remembered, so the values must survive two
        // passes through the dialog.
        for (int run = 0; run < 2; ++run) {
            TTarvelParams params{param(QStringLiteral("d")), param(QStringLiteral("t")), param(QStringLiteral("dt")),
                                 param(QStringLiteral("n"))};
            QStringList texts;
            ScopedModalHook hook([&](QDialog &dialog) {
                auto &form = static_cast<TParametersForm &>(dialog);
                for (int row = 0; row < form.RowCount(); ++row)
                    texts << form.RowName(row) + QLatin1Char('=') + form.RowValue(row).toString();
                // Returning mrOk without touching the form confirms every shown text unchanged.
                return int(mrOk);
            });
            EditParams(params, last);
            QCOMPARE(texts, shown);
            for (int i = 0; i < values.size(); ++i)
                QCOMPARE(params.at(i).Value, values.at(i).Value);
            // Remembering after each run feeds the next run the values just confirmed.
            RememberParams(params, last);
        }
    }

    // A text typed in the dialog (select-all and retype) is shown again as
    // typed the next run, and confirmed unchanged is the same value: every
    // digit of a decimal or a double, a date or time in ISO form, one that
    // no date or time holds exactly.
    void typedTextsComeBackTheNextRun_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");   // the next run
        QTest::addColumn<QVariant>("value");
        // Rows are built from each locale's own separator and date text, so the same cases run
        // under all four locales.
        for (const char *name : {"C", "en_US", "de_DE", "fr_FR"}) {
            const TFormatSettings settings = TFormatSettings::fromLocale(QLocale(name));
            const QString point(settings.DecimalSeparator);
            const QString date = DateToStr(QDate(2024, 3, 5), settings);
            const auto add = [&](const char *row, const QString &typed, const QString &shown, const QVariant &value) {
                QTest::addRow("%s: %s", name, row) << name << typed << shown << value;
            };
            const QString decimal = QStringLiteral("1234567890123456789012345678") + point + QStringLiteral("1234567891");
            // Such a decimal comes back as text with a point, whatever the locale's separator.
            add("a decimal no double holds", decimal, decimal, QStringLiteral("1234567890123456789012345678.1234567891"));
            const QString real = QStringLiteral("0") + point + QStringLiteral("30000000000000004");
            add("every digit of a double", real, real, 0.1 + 0.2);
            // The ISO form with a T is shown again exactly as typed, not reformatted.
            add("ISO date and time with a T", "2024-03-05T12:30:15.250", "2024-03-05T12:30:15.250",
                wallDateTime(QDate(2024, 3, 5), 12, 30, 15, 250000));
            add("ISO time without seconds", "12:30", "12:30", wallTime(12, 30));
            // Hour 24 stays text and is shown back unchanged.
            add("hour 24", "24:00:00", "24:00:00", QStringLiteral("24:00:00"));
            add("ISO microseconds", "2024-03-05 12:30:15.123456", "2024-03-05 12:30:15.123456",
                wallDateTime(QDate(2024, 3, 5), 12, 30, 15, 123456));
            // Seven fraction digits are more than a time holds, so the text is kept and shown as
            // typed.
            add("ISO seven digits", "2024-03-05 12:30:15.1234567", "2024-03-05 12:30:15.1234567",
                QStringLiteral("2024-03-05 12:30:15.1234567"));
            // (the C locale's dates are those of the ISO form)
            const TWallDateTime micro(QDate(2024, 3, 5), TWallTime(12, 30, 15, 123456));
            const TWallDateTime minute(QDate(2024, 3, 5), TWallTime(12, 30, 0));
            if (QLatin1String(name) != QLatin1String("C")) {
                // A date-time typed in the locale's form is shown next time as DateTimeToStr
                // writes it, inside quotes, rather than as typed.
                add("microseconds in the locale's form", date + QStringLiteral(" 12:30:15") + point + QStringLiteral("123456"),
                    QLatin1Char('"') + DateTimeToStr(micro, settings) + QLatin1Char('"'), QVariant::fromValue(micro));
                add("a date and time in the locale's form", date + QStringLiteral(" 12:30"),
                    QLatin1Char('"') + DateTimeToStr(minute, settings) + QLatin1Char('"'), QVariant::fromValue(minute));
            }
        }
    }
    void typedTextsComeBackTheNextRun()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QVariant, value);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        // The remembered 7 is what the first run shows, checked at the end.
        TTarvelParams last{param(QStringLiteral("p"), 7)};
        QStringList edited;
        for (int run = 0; run < 2; ++run) {
            TTarvelParams params{param(QStringLiteral("p"))};
            ScopedModalHook hook([&](QDialog &dialog) {
                auto &form = static_cast<TParametersForm &>(dialog);
                form.show();
                edited << form.eValue->text();
                // Only the first run edits: Ctrl+A selects the shown 7 and the typed text replaces
                // it; the second run confirms whatever is shown.
                if (run == 0) {
                    QTest::keyClick(form.eValue, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(form.eValue, typed);
                }
                QTest::mouseClick(form.btnOk, Qt::LeftButton);
                return form.result();
            });
            EditParams(params, last);
            // Both runs must give the same value, the second from the text the dialog showed.
            QCOMPARE(params.at(0).Value.typeId(), value.typeId());
            QCOMPARE(params.at(0).Value, value);
            RememberParams(params, last);
        }
        // edited holds the field text at the start of each run: 7 first, then the text kept from
        // the first run.
        QCOMPARE(edited, (QStringList{"7", shown}));
    }

    // A date and time typed in an hour that the machine's zone skips (the
    // change to summer time in Berlin) is that date and time, in ISO form
    // and in the locale's.
    void dateTimesInASkippedHour_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::newRow("ISO") << "de_DE" << "2024-03-31 02:30:00";
        QTest::newRow("ISO with a T") << "C" << "2024-03-31T02:30:00.500";
        QTest::newRow("de_DE") << "de_DE" << "31.03.2024 02:30:00,5";
        QTest::newRow("en_US") << "en_US" << "3/31/2024 2:30:00.5 AM";
    }
    void dateTimesInASkippedHour()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        // TZ is restored by the scope guard even when a check fails, since QVERIFY and QCOMPARE
        // return early.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // tzset makes the C library read the new TZ.
        tzset();
        const auto restore = qScopeGuard([&] {
            // A TZ that was unset before is unset again rather than set to an empty value.
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
            tzset();
        });
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        const QVariant value = TypeParamValue(typed);
        // A wall date-time holds the typed fields as they are, so 02:30 is kept although that hour
        // is skipped in Berlin that night.
        QVERIFY(IsWallDateTime(value));
        const TWallDateTime dateTime = WallDateTimeOf(value);
        QCOMPARE(dateTime.Date(), QDate(2024, 3, 31));
        QCOMPARE(dateTime.Time().Hour(), 2);
        QCOMPARE(dateTime.Time().Minute(), 30);
    }

    void editParamsCancelAbortsAndNoParamsAskNothing()
    {
        int asked = 0;
        // Each dialog is counted and cancelled.
        ScopedModalHook hook([&](QDialog &) {
            ++asked;
            return int(mrCancel);
        });
        TTarvelParams none;
        // With no parameters, EditParams asks nothing.
        EditParams(none, {});
        QCOMPARE(asked, 0);
        TTarvelParams params{param(QStringLiteral("id"))};
        // Cancel ends with an EAbort whose message is Operation aborted; the second call checks
        // the exception's type.
        QCOMPARE(errorOf([&] { EditParams(params, {}); }), QStringLiteral("Operation aborted"));
        QVERIFY_THROWS_EXCEPTION(EAbort, EditParams(params, {}));
        // Two cancelled calls showed two dialogs.
        QCOMPARE(asked, 2);
    }
};

// QTEST_MAIN supplies main and creates the application object the dialog cases need.
QTEST_MAIN(TestStatements)
#include "tst_statements.moc"

/*
 * Tests a connection that treats the text files of one folder as SQL tables: queries read them,
 * and statements write their changes back into the files. Each test builds its own Folder, which
 * is a temporary directory holding two files and a connection describing them, so every test
 * starts from the same bytes. Results are checked as exact file contents, and in places against
 * the sqlite3 client or Python's csv module run on the same file. Other tests cover saving the
 * connection as text and reading it back, locale-dependent display of values, and the frame and
 * import wizard. A DialogRecorder answers each modal dialog that those tests open.
 */
#include "app/rezovuzifile.h"
#include "app/statements.h"
#include "data/files/txtdataset.h"
#include "data/files/txtimportwizardform.h"
#include "data/files/txtwizard.h"
#include "data/kinds/txt/connectiontxt.h"
#include "data/kinds/txt/connectiontxtframe.h"
#include "foundation/dfmutils.h"
#include "platform/dataset/sqldataset.h"
#include "support/dialogrecorder.h"
#include "platform/core/sysutils.h"
#include "support/errormessage.h"
#include "support/exportreadback.h"
#include "support/savedfiles.h"
#include "support/scripttemplates.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Five data rows under a header. Row 2's city holds a comma and so is quoted. The scores carry 2,
// 2, 0, 2 and 1 decimals, so tests can show that values no statement touched keep their exact
// text.
const QByteArray People = "id,name,city,score\n"
                          "1,Ann,Oslo,1.50\n"
                          "2,Bob,\"Rome, IT\",2.25\n"
                          "3,Cid,Lima,3\n"
                          "4,Dee,Oslo,4.75\n"
                          "5,Eve,Rome,5.5\n";
// No header, semicolons. Its cities match those of Ann, Cid, Dee and Eve but not Bob's "Rome, IT",
// so the join in queries_data drops Bob.
const QByteArray Cities = "Oslo;Norway\nRome;Italy\nLima;Peru\n";

// A folder with people.csv (a CSV file with a header) and cities.txt
// (semicolons, no header), and a connection defining both.
struct Folder
{
    // Tables are defined before Open. people becomes item 0 and cities item 1, and refusals and
    // the frame tests address them by those indexes. Queries name each table by its file's base
    // name ("people", "cities").
    Folder()
    {
        WriteFile(path(QStringLiteral("people.csv")), People);
        WriteFile(path(QStringLiteral("cities.txt")), Cities);
        // The folder path ends in a slash.
        connection.SetDatabase(dir.path() + QLatin1Char('/'));
        TTxtTable *people = connection.Tables().Add();
        people->SetFileName(QStringLiteral("people.csv"));
        people->SetDelimiter(QLatin1Char(','));
        people->SetCsvFormat(true);
        // The first line is read as column names, not as a row.
        people->SetOptions(tfoHeader);
        people->SetDecimalSeparator(QLatin1Char('.'));
        // updateOfEveryRowWritesOnce shows changed scores written with two decimals, e.g. 4.75 * 2
        // as 9.50. floatsTheFormatWouldRoundAreRefused shows values with more decimals refused.
        people->SetFloatFormat(QStringLiteral("#0.00"));
        people->Fields().Add(QStringLiteral("id"), tdtInteger, 3);
        people->Fields().Add(QStringLiteral("name"), tdtString, 10);
        people->Fields().Add(QStringLiteral("city"), tdtString, 12);
        people->Fields().Add(QStringLiteral("score"), tdtFloat, 6);
        TTxtTable *cities = connection.Tables().Add();
        cities->SetFileName(QStringLiteral("cities.txt"));
        cities->SetDelimiter(QLatin1Char(';'));
        cities->Fields().Add(QStringLiteral("city"), tdtString, 10);
        cities->Fields().Add(QStringLiteral("country"), tdtString, 10);
        connection.Open();
    }

    // Absolute path of a file inside the temporary folder.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Raw bytes, so comparisons also check quoting, decimals and line ends.
    QByteArray people() const { return ReadFile(path(QStringLiteral("people.csv"))); }
    // Runs a query and turns each row into its values joined by '|', writing "null" for a null.
    // For example, the "typed values" row of queries_data gives "3|4.5". The query is deleted when
    // the function returns.
    QStringList rows(const QString &sql)
    {
        std::unique_ptr<TDataSet> query(connection.CreateQuery(nullptr, sql, {}));
        query->Open();
        QStringList rows;
        for (; !query->Eof(); query->Next()) {
            QStringList values;
            for (const TField *field : query->Fields())
                values << (field->IsNull() ? QStringLiteral("null") : field->AsVariant().toString());
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Declared before connection, so it is built first and destroyed last: the connection goes
    // away before the folder is removed.
    QTemporaryDir dir;
    TConnectionTXT connection;
};

// What the sqlite3 client makes of the same statement on the same CSV file:
// the table written back as CSV.
QByteArray sqlite3Result(const QString &csv, const QString &statement, const TTarvelParams &params)
{
    // Imports the CSV into a new table people, using its first line as column names. Then it sets
    // each parameter, runs the statement and prints the whole table as CSV with a header line. The
    // output is compared byte for byte with what the connection wrote.
    QStringList commands = {QStringLiteral(".import --csv %1 people").arg(csv)};
    for (const TTarvelParam &param : params)
        commands << QStringLiteral(".parameter set :%1 \"'%2'\"").arg(param.Name, param.Value.toString());
    commands << statement + QLatin1Char(';') << QStringLiteral(".headers on") << QStringLiteral(".mode csv")
             << QStringLiteral("SELECT * FROM people;");
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral(":memory:")});
    sqlite.write(commands.join(QLatin1Char('\n')).toUtf8() + '\n');
    sqlite.closeWriteChannel();
    // A hung client gives a marker text, so the comparison fails instead of blocking the test run.
    if (!sqlite.waitForFinished(60000))
        return "(sqlite3 did not finish)";
    // Line ends are normalised to '\n' to match the files. Standard error is appended, so an
    // sqlite3 error shows up in the failed comparison.
    return sqlite.readAllStandardOutput().replace("\r\n", "\n") + sqlite.readAllStandardError();
}

} // namespace

// QtTest runs the private slots in order. Each slot ending in _data supplies the rows for the slot
// of the same name without the suffix.
class TestConnectionTXT : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test.
    void initTestCase() { RegisterConnections(); }

    // Each row gives a statement, its parameters, the count ExecSQL must return and the exact
    // bytes people.csv must hold afterwards.
    void statementsWriteTheFile_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<TTarvelParams>("params");
        QTest::addColumn<int>("affected");
        QTest::addColumn<QByteArray>("file");
        // The score left out is written as an empty field, so the new line ends in a comma, while
        // the five old lines stay as they were.
        QTest::newRow("insert") << "INSERT INTO people (id, name, city) VALUES (6, 'Fay', 'Kyiv')" << TTarvelParams()
                                << 1 << People + "6,Fay,Kyiv,\n";
        // the values nobody changed keep their text: 4.75, "Rome, IT"
        QTest::newRow("update several") << "UPDATE people SET city = 'Paris' WHERE id > 3" << TTarvelParams() << 2
                                        << QByteArray("id,name,city,score\n1,Ann,Oslo,1.50\n2,Bob,\"Rome, IT\",2.25\n"
                                                      "3,Cid,Lima,3\n4,Dee,Paris,4.75\n5,Eve,Paris,5.5\n");
        // Rows 1, 4 and 5 remain, each line unchanged.
        QTest::newRow("delete rows 2 and 3") << "DELETE FROM people WHERE id IN (2, 3)" << TTarvelParams() << 2
                                             << QByteArray("id,name,city,score\n1,Ann,Oslo,1.50\n4,Dee,Oslo,4.75\n"
                                                           "5,Eve,Rome,5.5\n");
        // Rows 1 and 4 are in Oslo, hence 2 affected rows.
        QTest::newRow("parameter") << "UPDATE people SET name = :who WHERE city = :where"
                                   << TTarvelParams{{QStringLiteral("who"), QStringLiteral("Zed")},
                                                    {QStringLiteral("where"), QStringLiteral("Oslo")}}
                                   << 2
                                   << QByteArray("id,name,city,score\n1,Zed,Oslo,1.50\n2,Bob,\"Rome, IT\",2.25\n"
                                                 "3,Cid,Lima,3\n4,Zed,Oslo,4.75\n5,Eve,Rome,5.5\n");
        // A new value holding the delimiter is quoted, as Bob's city already is.
        QTest::newRow("quoting a new value") << "UPDATE people SET city = 'Lima, PE' WHERE id = 3" << TTarvelParams()
                                             << 1
                                             << QByteArray("id,name,city,score\n1,Ann,Oslo,1.50\n2,Bob,\"Rome, IT\",2.25\n"
                                                           "3,Cid,\"Lima, PE\",3\n4,Dee,Oslo,4.75\n5,Eve,Rome,5.5\n");
    }
    // The same statement runs twice: once through the connection on people.csv and once through
    // sqlite3 on a fresh copy of People. Both must give the expected bytes.
    void statementsWriteTheFile()
    {
        QFETCH(QString, sql);
        QFETCH(TTarvelParams, params);
        QFETCH(int, affected);
        QFETCH(QByteArray, file);
        // A fresh folder for each row, so earlier rows' writes cannot leak in.
        Folder f;
        QCOMPARE(f.connection.ExecSQL(sql, params), affected);
        // written when ExecSQL returns
        QCOMPARE(f.people(), file);
        // the same statement through the sqlite3 client gives the same table
        const QString original = f.path(QStringLiteral("original.csv"));
        // Written from People, because people.csv was already changed. The file is not one of the
        // connection's tables.
        WriteFile(original, People);
        QCOMPARE(sqlite3Result(original, sql, params), file);
    }

    // All five scores change, so each is rewritten by the #0.00 format: 1.50 becomes 3.00, 5.5
    // becomes 11.00 and 4.75 becomes 9.50.
    void updateOfEveryRowWritesOnce()
    {
        Folder f;
        QCOMPARE(f.connection.ExecSQL(QStringLiteral("UPDATE people SET score = score * 2"), {}), 5);
        QCOMPARE(f.people(), QByteArray("id,name,city,score\n1,Ann,Oslo,3.00\n2,Bob,\"Rome, IT\",4.50\n3,Cid,Lima,6.00\n"
                                        "4,Dee,Oslo,9.50\n5,Eve,Rome,11.00\n"));
    }

    // Row 3's id becomes 'three', which the integer field refuses. The file must keep its original
    // bytes, and the engine must still hold the old names of rows 1 and 2. So the change to the
    // earlier rows is undone in the file and in what queries see.
    void failingStatementLeavesTheFileAsItWas()
    {
        Folder f;
        // the third row's id is no number: two rows were changed by then
        const QString error = ErrorOf([&] {
            f.connection.ExecSQL(QStringLiteral("UPDATE people SET name = 'x', id = CASE WHEN id = 3 THEN 'three' "
                                                "ELSE id END"), {});
        });
        QVERIFY2(!error.isEmpty(), "the update must fail");
        QCOMPARE(f.people(), People);
        QCOMPARE(f.rows(QStringLiteral("SELECT name FROM people WHERE id < 3")), QStringList({"Ann", "Bob"}));
    }

    // Each row pairs a query with the rows it must return, as joined by Folder::rows.
    void queries_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("join of two files") << "SELECT p.name, c.country FROM people p JOIN cities c ON c.city = p.city "
                                              "ORDER BY p.id"
                                           << QStringList{"Ann|Norway", "Cid|Peru", "Dee|Norway", "Eve|Italy"};
        // Bob has id 2 and score 2.25, giving 3 and 4.5. So both columns are read as numbers, not
        // text.
        QTest::newRow("typed values") << "SELECT id + 1, score * 2 FROM people WHERE name = 'Bob'"
                                      << QStringList{"3|4.5"};
        // The bracket-quoted form that GetSelectSQL produces. LIKE 'I%' matches Italy only.
        QTest::newRow("the generated select") << "SELECT * FROM [cities] WHERE country LIKE 'I%'"
                                              << QStringList{"Rome|Italy"};
    }
    void queries()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, rows);
        Folder f;
        QCOMPARE(f.rows(sql), rows);
    }

    // The table is opened as "People" while its file is people.csv. While that dataset is open,
    // which reports it cannot be modified, an UPDATE goes through ExecSQL. After the dataset is
    // closed and deleted, the file still holds the new name.
    void aTableTabLosesNoUpdate()
    {
        Folder f;
        std::unique_ptr<TDataSet> tab(f.connection.CreateTable(nullptr, QStringLiteral("People")));
        tab->Open();
        QVERIFY(!tab->CanModify());
        QCOMPARE(f.connection.ExecSQL(QStringLiteral("UPDATE people SET name = 'Ada' WHERE id = 1"), {}), 1);
        tab->Close();
        tab.reset();
        QVERIFY(f.people().contains("1,Ada,Oslo,1.50\n"));
    }

    // After a first query has read five rows, the file is replaced by a single row. The UPDATE
    // then affects exactly 1 row, so the connection reads the file again. Score text "1" stays as
    // it was because the score did not change.
    void aFileChangedBehindIsReadAgain()
    {
        Folder f;
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM people")), QStringList{"5"});
        WriteFile(f.path(QStringLiteral("people.csv")), "id,name,city,score\n7,Gil,Oslo,1\n");
        QCOMPARE(f.connection.ExecSQL(QStringLiteral("UPDATE people SET name = 'Guy'"), {}), 1);
        QCOMPARE(f.people(), QByteArray("id,name,city,score\n7,Guy,Oslo,1\n"));
    }

    // Refusals go through CreateTable: an unknown name, and a file name reaching outside the
    // folder. A null delimiter lets CreateTable succeed but makes Open fail. A connection whose
    // folder does not exist fails on Open.
    void refusals()
    {
        Folder f;
        QCOMPARE(ErrorOf([&] { f.connection.CreateTable(nullptr, QStringLiteral("nowhere")); }),
                 QStringLiteral("Table nowhere doesn't exists."));
        // Item 1 is cities.
        f.connection.Tables().Items(1)->SetFileName(QStringLiteral("../cities.txt"));
        QVERIFY(ErrorOf([&] { f.connection.CreateTable(nullptr, QStringLiteral("cities")); }).contains("not the name of a file"));
        // The file name is restored so that only the missing delimiter is tested next.
        f.connection.Tables().Items(1)->SetFileName(QStringLiteral("cities.txt"));
        f.connection.Tables().Items(1)->SetDelimiter(QChar());
        std::unique_ptr<TDataSet> table(f.connection.CreateTable(nullptr, QStringLiteral("cities")));
        QVERIFY(ErrorOf([&] { table->Open(); }).contains(QStringLiteral("has no delimiter")));

        TConnectionTXT missing;
        missing.SetDatabase(f.path(QStringLiteral("gone")));
        QCOMPARE(ErrorOf([&] { missing.Open(); }), f.path(QStringLiteral("gone")) + QStringLiteral(" doesn't exists."));
    }

    // people.txt and people.csv share the base name people. Even a query naming no table fails, so
    // the clash is caught for every defined table, not only those a statement uses.
    void twoFilesOfOneNameCannotBothBeTables()
    {
        Folder f;
        TTxtTable *twin = f.connection.Tables().Add();
        twin->SetFileName(QStringLiteral("people.txt"));
        QCOMPARE(ErrorOf([&] { f.rows(QStringLiteral("SELECT 1")); }), QStringLiteral("Alias already exists"));
    }

    // A plain name is bracket-quoted. A name containing ']' is quoted with double quotes instead.
    // :a and :A count as one parameter, so the statement yields two: a and c.
    void selectTextsQuoteTheName()
    {
        TConnectionTXT c;
        QCOMPARE(c.GetSelectSQL(QStringLiteral("orders")), QStringLiteral("SELECT * FROM [orders]"));
        QCOMPARE(c.GetSelectSQL(QStringLiteral("a]b")), QStringLiteral("SELECT * FROM \"a]b\""));
        QCOMPARE(c.GetTypeName(), QStringLiteral("Txt Files"));
        QVERIFY(c.IsReadOnly());
        QVERIFY(!c.HasNativeEngine());
        TTarvelParams params;
        c.GetParams(QStringLiteral("SELECT * FROM t WHERE a = :a AND b = :A OR c = :c"), params);
        QCOMPARE(params.size(), 2);
    }

    // The file a]b.txt gives the table name a]b. The double-quoted select that GetSelectSQL builds
    // for it returns both lines, as there is no header.
    void aTableNameWithABracketIsQueried()
    {
        Folder f;
        WriteFile(f.path(QStringLiteral("a]b.txt")), "1\n2\n");
        TTxtTable *odd = f.connection.Tables().Add();
        odd->SetFileName(QStringLiteral("a]b.txt"));
        odd->SetDelimiter(QLatin1Char(';'));
        odd->Fields().Add(QStringLiteral("n"), tdtInteger, 4);
        QCOMPARE(f.rows(f.connection.GetSelectSQL(QStringLiteral("a]b"))), QStringList({"1", "2"}));
    }

    // The connection is written as text, checked against a fragment, read back and written again;
    // the second text must match the first line for line. Each table writes every property, with a
    // null character shown as #0. The second table, which sets only a file name, shows the
    // defaults and omits the format texts it never set.
    void savedConnectionRoundTrip()
    {
        TTarvelRezovuziFile saved;
        saved.SetConnectionType(QStringLiteral("TConnectionTXT"));
        // The cast relies on SetConnectionType having created a TConnectionTXT.
        auto &connection = static_cast<TConnectionTXT &>(*saved.Connection());
        // The connection is never opened, so this folder need not exist.
        connection.SetDatabase(QStringLiteral("/data/txt/"));
        TTxtTable *table = connection.Tables().Add();
        table->SetFileName(QStringLiteral("orders.csv"));
        table->SetFileType(tftFixed);
        table->SetDelimiter(QLatin1Char(';'));
        table->SetCsvFormat(true);
        table->SetOptions(tfoHeader);
        table->SetDecimalSeparator(QLatin1Char(','));
        table->SetFloatFormat(QStringLiteral("#0.00"));
        table->SetDateFormat(QStringLiteral("dd.mm.yyyy"));
        table->SetBoolTrue(QStringLiteral("T"));
        table->Fields().Add(QStringLiteral("id"), tdtInteger, 4);
        connection.Tables().Add()->SetFileName(QStringLiteral("empty.txt"));
        QStringList lines;
        QVERIFY(ComponentToStrings(saved, lines));
        const QString text = lines.join(QLatin1Char('\n'));
        const QString expected = QStringLiteral(
            "  Connection.Database = '/data/txt/'\n"
            "  Connection.Tables = <\n"
            "    item\n"
            "      Fields = <\n"
            "        item\n"
            "          FieldName = 'id'\n"
            "          DataType = tdtInteger\n"
            "          Size = 4\n"
            "        end>\n"
            "      FileName = 'orders.csv'\n"
            "      FileType = tftFixed\n"
            "      Delimiter = ';'\n"
            "      CsvFormat = True\n"
            "      TrimStrings = False\n"
            "      Options = [tfoHeader]\n"
            "      ThousandSeparator = #0\n"
            "      DecimalSeparator = ','\n"
            "      FloatFormat = '#0.00'\n"
            "      DateFormat = 'dd.mm.yyyy'\n"
            "      BoolTrue = 'T'\n"
            "    end\n"
            "    item\n"
            "      Fields = <>\n"
            "      FileName = 'empty.txt'\n"
            "      FileType = tftDelimiter\n"
            "      Delimiter = #0\n"
            "      CsvFormat = False\n"
            "      TrimStrings = False\n"
            "      Options = []\n"
            "      ThousandSeparator = #0\n"
            "      DecimalSeparator = #0\n"
            "    end>\n");
        // contains rather than equality, since the text also holds lines outside the connection.
        // On failure the whole text is printed.
        QVERIFY2(text.contains(expected), qPrintable(text));

        TTarvelRezovuziFile read;
        QVERIFY(StringsToComponent(read, lines, false));
        QStringList again;
        QVERIFY(ComponentToStrings(read, again));
        QCOMPARE(again, lines);
        auto &back = static_cast<TConnectionTXT &>(*read.Connection());
        QCOMPARE(back.Tables().Items(0)->DecimalSeparator(), QLatin1Char(','));
        // #0 reads back as a null character.
        QVERIFY(back.Tables().Items(1)->Delimiter().isNull());
    }

    // The INSERT and UPDATE templates run as they are, whatever the column's name.
    void templatesRunForEveryName_data() { AddTemplateColumnRows(); }
    // An empty file t.txt backs a table whose second column takes each name from
    // AddTemplateColumnRows. After the templates run, the file holds the single line u0;u1.
    void templatesRunForEveryName()
    {
        QFETCH(QString, column);
        Folder f;
        WriteFile(f.path(QStringLiteral("t.txt")), QByteArray());
        TTxtTable *t = f.connection.Tables().Add();
        t->SetFileName(QStringLiteral("t.txt"));
        t->SetDelimiter(QLatin1Char(';'));
        t->Fields().Add(QStringLiteral("id"), tdtString, 10);
        t->Fields().Add(column, tdtString, 10);
        QCOMPARE(RunScriptTemplates(f.connection, QStringLiteral("t")), ExpectedScriptTemplateRun({QStringLiteral("id"), column}));
        QCOMPARE(ReadFile(f.path(QStringLiteral("t.txt"))), QByteArray("u0;u1\n"));
    }

    // A table and columns named like SQL's key words, through every statement
    // the connection writes.
    void keyWordsAsNamesThroughEveryStatement()
    {
        // The file select.txt gives the table the key-word name select, with columns order and
        // group.
        Folder f;
        WriteFile(f.path(QStringLiteral("select.txt")), "1;a\n2;b\n");
        TTxtTable *t = f.connection.Tables().Add();
        t->SetFileName(QStringLiteral("select.txt"));
        t->SetDelimiter(QLatin1Char(';'));
        t->Fields().Add(QStringLiteral("order"), tdtString, 5);
        t->Fields().Add(QStringLiteral("group"), tdtString, 5);
        const QString table = QStringLiteral("select");
        // Both generated selects must read the two lines.
        QCOMPARE(f.rows(f.connection.GetSelectSQL(table)), QStringList({"1|a", "2|b"}));
        QCOMPARE(f.rows(f.connection.GetSelectAllSQL(table)), QStringList({"1|a", "2|b"}));
        // The expected result is the usual template run followed by two rows u0|u1.
        const QStringList templated = ExpectedScriptTemplateRun({QStringLiteral("order"), QStringLiteral("group")})
                                      + QStringList{"u0|u1", "u0|u1"};
        QCOMPARE(RunScriptTemplates(f.connection, table), templated);
        // The delete text's placeholder "conditions" is replaced by a real condition that quotes
        // the key word. Three rows are removed and the file ends empty, so after the templates
        // every row had order u0.
        const QString deleteAll = QString(f.connection.GetDeleteSQL(table))
                                      .replace(QStringLiteral("conditions"), QStringLiteral("\"order\" = 'u0'"));
        QCOMPARE(f.connection.ExecSQL(deleteAll, {}), 3);
        QCOMPARE(ReadFile(f.path(QStringLiteral("select.txt"))), QByteArray());
        // a copy of the table's columns, made and dropped in the engine
        std::unique_ptr<TDataSet> source(f.connection.CreateTable(nullptr, table));
        source->Open();
        f.connection.ExecSQL(f.connection.GetCreateTableSQL(QStringLiteral("where"), *source), {});
        const QStringList columns{"order", "group"};
        QCOMPARE(f.rows(QStringLiteral("SELECT name FROM pragma_table_info('where')")), columns);
        f.connection.ExecSQL(f.connection.GetDropSQL(QStringLiteral("where")), {});
        QCOMPARE(f.rows(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'where'")), QStringList{"0"});
    }

    // A float with more decimals than the table's format keeps is refused,
    // as a value too long for its field is; the file keeps what it had.
    void floatsTheFormatWouldRoundAreRefused()
    {
        Folder f;
        QCOMPARE(ErrorOf([&] { f.connection.ExecSQL(QStringLiteral("INSERT INTO people (id, score) VALUES (6, 1.2345)"), {}); }),
                 QStringLiteral("The value 1.2345 of field 'score' has more decimals than its format #0.00 keeps."));
        QCOMPARE(f.people(), People);
        QCOMPARE(f.connection.ExecSQL(QStringLiteral("INSERT INTO people (id, score) VALUES (6, 1.25)"), {}), 1);
        QCOMPARE(f.people(), People + "6,,,1.25\n");
    }

    // Dates, times and decimals are shown in the locale's form, dates with
    // four digits of their year, and exported so. Each value given as a
    // parameter in the dialog's text finds its row, and written back by an
    // UPDATE leaves the file as it was. A value the table's mask would write
    // as another (milliseconds, a year its two digits cannot tell) is
    // refused, the file keeping what it had.
    void valuesInEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QList<QStringList>>("shown");   // d, t, n of each row
        QTest::newRow("C") << "C"
                           << QList<QStringList>{{"1969-07-20", "00:30:05", "1.234"}, {"2075-12-31", "23:59:59", "-0.5"}};
        QTest::newRow("en_US") << "en_US"
                               << QList<QStringList>{{"7/20/1969", "12:30:05 AM", "1.234"},
                                                     {"12/31/2075", "11:59:59 PM", "-0.5"}};
        QTest::newRow("de_DE") << "de_DE"
                               << QList<QStringList>{{"20.07.1969", "00:30:05", "1,234"}, {"31.12.2075", "23:59:59", "-0,5"}};
        QTest::newRow("fr_FR") << "fr_FR"
                               << QList<QStringList>{{"20/07/1969", "00:30:05", "1,234"}, {"31/12/2075", "23:59:59", "-0,5"}};
    }
    // The file holds the dates in dd.mm.yyyy, where mm is the month because minutes are nn. Only
    // their display follows the locale under test, as the rows of valuesInEveryLocale_data show.
    void valuesInEveryLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QList<QStringList>, shown);
        const TFormatSettings before = FormatSettings();
        // The global settings are restored even when a QCOMPARE returns early, so later tests see
        // them unchanged.
        const auto restore = qScopeGuard([&] { FormatSettings() = before; });
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        QTemporaryDir dir;
        const QByteArray values = "id;d;t;n\n1;20.07.1969;00:30:05;1.234\n2;31.12.2075;23:59:59;-0.5\n";
        // A second table whose dates carry two digits of their year.
        const QByteArray twoDigits = "1;20.07.69\n";
        WriteFile(dir.filePath(QStringLiteral("v.csv")), values);
        WriteFile(dir.filePath(QStringLiteral("y.csv")), twoDigits);
        TConnectionTXT connection;
        connection.SetDatabase(dir.path() + QLatin1Char('/'));
        TTxtTable *v = connection.Tables().Add();
        v->SetFileName(QStringLiteral("v.csv"));
        v->SetDelimiter(QLatin1Char(';'));
        v->SetOptions(tfoHeader);
        v->SetDecimalSeparator(QLatin1Char('.'));
        // #0.0## keeps 1.234 with three decimals and -0.5 with one.
        v->SetFloatFormat(QStringLiteral("#0.0##"));
        v->SetDateFormat(QStringLiteral("dd.mm.yyyy"));
        v->SetTimeFormat(QStringLiteral("hh:nn:ss"));
        v->Fields().Add(QStringLiteral("id"), tdtInteger, 3);
        v->Fields().Add(QStringLiteral("d"), tdtDate, 10);
        v->Fields().Add(QStringLiteral("t"), tdtTime, 8);
        v->Fields().Add(QStringLiteral("n"), tdtFloat, 8);
        TTxtTable *y = connection.Tables().Add();
        y->SetFileName(QStringLiteral("y.csv"));
        y->SetDelimiter(QLatin1Char(';'));
        y->SetDateFormat(QStringLiteral("dd.mm.yy"));
        y->Fields().Add(QStringLiteral("id"), tdtInteger, 3);
        y->Fields().Add(QStringLiteral("d"), tdtDate, 8);
        connection.Open();

        const QStringList columns{"d", "t", "n"};
        QList<TTarvelParams> rows;
        QList<QStringList> exported{{"id", "d", "t", "n"}};
        {
            std::unique_ptr<TDataSet> table(connection.CreateTable(nullptr, QStringLiteral("v")));
            table->Open();
            // For each of the two rows, each value's display text is collected. The value is also
            // turned into parameter text and typed back, and ToNative of that must equal the
            // field's value. The typed values become the row's parameters, together with its id.
            for (int row = 0; row < 2; ++row, table->Next()) {
                QStringList texts;
                TTarvelParams params{{QStringLiteral("id"), row + 1}};
                for (const QString &column : columns) {
                    const TField *field = table->FieldByName(column);
                    texts << field->DisplayText();
                    const QVariant typed = TypeParamValue(ParamValueText(field->AsVariant()));
                    QCOMPARE(field->ToNative(typed), field->AsVariant());
                    params << TTarvelParam{column, typed};
                }
                QCOMPARE(texts, shown.at(row));
                exported << QStringList{QString::number(row + 1)} + texts;
                rows << params;
            }
            // The CSV export must hold the header and the same display texts.
            QCOMPARE(ExportedRows(*table, QStringLiteral("csv")), exported);
        }
        // The parameters of each row must find that row. Writing them back with an UPDATE must
        // leave v.csv byte for byte as it was.
        for (const TTarvelParams &params : rows) {
            std::unique_ptr<TDataSet> found(connection.CreateQuery(
                nullptr, QStringLiteral("SELECT id FROM v WHERE d = :d AND t = :t AND n = :n AND id = :id"), params));
            found->Open();
            QVERIFY2(!found->Eof(), qPrintable(params.at(0).Value.toString()));
            QCOMPARE(connection.ExecSQL(QStringLiteral("UPDATE v SET d = :d, t = :t, n = :n WHERE id = :id"), params), 1);
            QCOMPARE(ReadFile(dir.filePath(QStringLiteral("v.csv"))), values);
        }

        // 12:30:45.500 would be written 12:30:45 by hh:nn:ss and would not read back as the same
        // time, so it is refused. The message shows the value through TimeToStr.
        const QString fraction = ErrorOf([&] {
            connection.ExecSQL(QStringLiteral("UPDATE v SET t = :t WHERE id = 1"), {{QStringLiteral("t"), QTime(12, 30, 45, 500)}});
        });
        QCOMPARE(fraction, QStringLiteral("The value %1 of field 't' would be written 12:30:45 by its format hh:nn:ss, "
                                          "which does not read back as that value.")
                               .arg(TimeToStr(QTime(12, 30, 45, 500))));
        // 1969 would be written 20.07.69. 2069 is accepted and writes those same bytes, so 69
        // reads back as 2069 and 1969 is refused.
        const QString year = ErrorOf([&] {
            connection.ExecSQL(QStringLiteral("UPDATE y SET d = :d"), {{QStringLiteral("d"), QDate(1969, 7, 20)}});
        });
        QVERIFY2(year.contains(QStringLiteral(" would be written 20.07.69 by its format dd.mm.yy")), qPrintable(year));
        // Both refusals left their files untouched.
        QCOMPARE(ReadFile(dir.filePath(QStringLiteral("v.csv"))), values);
        QCOMPARE(ReadFile(dir.filePath(QStringLiteral("y.csv"))), twoDigits);
        QCOMPARE(connection.ExecSQL(QStringLiteral("UPDATE y SET d = :d"), {{QStringLiteral("d"), QDate(2069, 7, 20)}}), 1);
        QCOMPARE(ReadFile(dir.filePath(QStringLiteral("y.csv"))), twoDigits);
    }

    // The wizard's guesses, taken as they come, read the file back whole.
    void wizardTablesReadTheirFileWhole_data()
    {
        // Each row gives the file text and the rows its table must return. No header is set, so
        // the first line comes back as a row.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("a comma inside quotes") << QByteArray("id,name,zip\n7,\"Smith, John\",0150\n")
                                               << QStringList{"id|name|zip", "7|Smith, John|0150"};
        // The short line becomes abcdef with two empty values, not nulls, which rows would show as
        // "null".
        QTest::newRow("a line without a delimiter") << QByteArray("a,b,c\nc,d,e\nabcdef\n")
                                                    << QStringList{"a|b|c", "c|d|e", "abcdef||"};
    }
    // The recorder picks guess.csv in the file dialog and takes every other dialog to be the
    // wizard. If the wizard did not guess "delimited", it is cancelled, so no table is added and
    // the count check fails. Otherwise the wizard steps forward three times with its own guesses.
    void wizardTablesReadTheirFileWhole()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, rows);
        Folder f;
        WriteFile(f.path(QStringLiteral("guess.csv")), text);
        // The frame shows the connection's tables before Add is clicked.
        TConnectionTXTFrame frame(&f.connection);
        f.connection.WriteToFrame(&frame);
        DialogRecorder dialogs([&](QDialog &dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                files->selectFile(f.path(QStringLiteral("guess.csv")));
                return int(QDialog::Accepted);
            }
            auto &wizard = static_cast<TTxtImportWizardForm &>(dialog);
            wizard.show();
            if (!wizard.rbDelimited->isChecked())
                return int(mrCancel);
            wizard.GoNext();
            wizard.GoNext();
            wizard.GoNext();
            return wizard.result();
        });
        // Add opens the file dialog and then the wizard. The new table follows people and cities
        // as item 2.
        QTest::mouseClick(frame.btnAdd, Qt::LeftButton);
        QCOMPARE(dialogs.Messages, QStringList());
        QCOMPARE(f.connection.Tables().Count(), 3);
        QCOMPARE(f.connection.Tables().Items(2)->Delimiter(), QLatin1Char(','));
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM guess")), rows);
    }

    // cities is removed first, so the frame lists one table. The wizard gets a header and two
    // column types, and the table it makes must read the file as Python's csv module does.
    void frameAddsATableThroughTheWizard()
    {
        Folder f;
        const QByteArray csv = "code,label,price,since\n"
                               "B2,Pear,0.5,31.12.2021\n"
                               "A1,\"Apple, red\",1.25,01.02.2020\n";
        WriteFile(f.path(QStringLiteral("fruit.csv")), csv);
        f.connection.Tables().Delete(1);
        TConnectionTXTFrame frame(&f.connection);
        f.connection.WriteToFrame(&frame);
        QCOMPARE(frame.eTables->count(), 1);
        DialogRecorder dialogs([&](QDialog &dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                files->selectFile(f.path(QStringLiteral("fruit.csv")));
                return int(QDialog::Accepted);
            }
            auto &wizard = static_cast<TTxtImportWizardForm &>(dialog);
            wizard.show();
            wizard.cbHeader->setChecked(true);
            wizard.GoNext();
            wizard.GoNext();
            // price: Currency, since: Date
            wizard.Preview->Columns()[2].TypeIndex = 3;
            wizard.Preview->Columns()[3].TypeIndex = 5;
            wizard.GoNext();
            return wizard.result();
        });
        QTest::mouseClick(frame.btnAdd, Qt::LeftButton);
        QCOMPARE(dialogs.Messages, QStringList());
        QCOMPARE(frame.eTables->count(), 2);
        QCOMPARE(frame.eTables->item(1)->text(), QStringLiteral("fruit"));
        const TTxtTable &table = *f.connection.Tables().Items(1);
        QCOMPARE(table.Delimiter(), QLatin1Char(','));
        QVERIFY(table.CsvFormat());
        // The Currency column is stored as a float.
        QCOMPARE(table.Fields().Items(2)->DataType(), tdtFloat);
        QCOMPARE(table.Fields().Items(3)->DataType(), tdtDate);

        // the table reads what python's csv module reads
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv,sys\nfor r in list(csv.reader(open(sys.argv[1])))[1:]: "
                                     "print('|'.join(r))"),
                      f.path(QStringLiteral("fruit.csv"))});
        QVERIFY(python.waitForFinished(60000));
        // Empty parts are skipped to drop the newline after the last row.
        const QStringList expected = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        std::unique_ptr<TDataSet> fruit(f.connection.CreateTable(nullptr, QStringLiteral("fruit")));
        fruit->Open();
        QStringList rows;
        for (; !fruit->Eof(); fruit->Next()) {
            QStringList values;
            // The price is printed as a plain number, e.g. 0.5 and 1.25, and the date as
            // dd.MM.yyyy (Qt's month letters), to match the file's text.
            values << fruit->Fields().Fields(0)->AsVariant().toString() << fruit->Fields().Fields(1)->AsVariant().toString()
                   << QString::number(fruit->Fields().Fields(2)->AsVariant().toDouble())
                   << fruit->Fields().Fields(3)->AsVariant().toDate().toString(QStringLiteral("dd.MM.yyyy"));
            rows << values.join(QLatin1Char('|'));
        }
        QCOMPARE(rows, expected);

        // a second table "fruit" from another file is refused before the wizard
        WriteFile(f.path(QStringLiteral("fruit.txt")), "x\n");
        // The wizard would be cancelled anyway. One message and an unchanged count show the file
        // was refused by its name.
        DialogRecorder again([&](QDialog &dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                files->selectFile(f.path(QStringLiteral("fruit.txt")));
                return int(QDialog::Accepted);
            }
            return int(mrCancel);
        });
        QTest::mouseClick(frame.btnAdd, Qt::LeftButton);
        QCOMPARE(again.Messages.size(), 1);
        QVERIFY(again.Messages.first().contains(QStringLiteral("already has a table named fruit")));
        QCOMPARE(f.connection.Tables().Count(), 2);
    }

    // A file from another folder is refused with a message. Once the folder field is cleared, Add
    // gives a message and opens no dialog. This recorder casts every dialog to QFileDialog, so
    // only file dialogs are expected to open.
    void frameRefusesAFileOutsideTheFolder()
    {
        Folder f;
        QTemporaryDir elsewhere;
        WriteFile(elsewhere.filePath(QStringLiteral("x.txt")), "1\n");
        TConnectionTXTFrame frame(&f.connection);
        f.connection.WriteToFrame(&frame);
        DialogRecorder dialogs([&](QDialog &dialog) {
            static_cast<QFileDialog &>(dialog).selectFile(elsewhere.filePath(QStringLiteral("x.txt")));
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(frame.btnAdd, Qt::LeftButton);
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY(dialogs.Messages.first().endsWith(
            QStringLiteral("Table must be in the same folder as defined for a database.")));
        // no folder yet: nothing to choose from
        frame.eDatabase->clear();
        QTest::mouseClick(frame.btnAdd, Qt::LeftButton);
        QCOMPARE(dialogs.Messages.size(), 2);
        QVERIFY(dialogs.Messages.last().contains(QStringLiteral("Choose the folder of the tables first")));
        frame.eTables->setCurrentRow(0);
        // The confirmation is answered Yes. Row 0 is people, so cities remains.
        dialogs.MessageAnswer = mrYes;
        QTest::mouseClick(frame.btnDelete, Qt::LeftButton);
        QCOMPARE(f.connection.Tables().Count(), 1);
        QCOMPARE(frame.eTables->item(0)->text(), QStringLiteral("cities"));
    }
};

// QTEST_MAIN builds the main function that runs the class. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestConnectionTXT)
#include "tst_connectiontxt.moc"

/*
 * Tests the grid export writers for csv, txt, htm, rtf, xls and xml. Each test builds an
 * ExportFixture in a fresh temporary folder, exports its grid, and checks the file: against golden
 * bytes, through outside readers, for edge cases of the delimited formats and for failure
 * messages. Other checks cover the xls row and column limits, XML element naming, and the HTML and
 * RTF markup. init and cleanup bracket every test function, so each starts with default
 * FormatSettings and an empty folder. Output runs outside programs such as xmllint and fails the
 * test if they fail.
 */
#include "platform/core/sysutils.h"
#include "platform/core/utf8text.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/sqlitedialect.h"
#include "printing/gridexport.h"
#include "printing/gridexportdoc.h"
#include "printing/gridexportxls.h"
#include "support/errormessage.h"
#include "support/exportfixture.h"
#include "support/exportreadback.h"
#include "support/savedfiles.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStringDecoder>
#include <QtTest>

namespace {

using Rows = QList<QStringList>;

// What a program prints; a failure to run it or a non-zero exit fails the test.
QByteArray Output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits at most 30 seconds. A timeout, a crash or a non-zero exit all count as failure, and
    // the message carries the program's standard error so the log shows why.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // qFail only records the failure against the running test function; the helper still has
        // to return, so it hands back an empty array.
        QTest::qFail(qPrintable(program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError())),
                     __FILE__, __LINE__);
        return {};
    }
    // Only standard output is returned; standard error serves only the failure message.
    return process.readAllStandardOutput();
}

// Adds n records to the table "rows": the select list values of i, which
// numbers them from 1.
QString RecordsOf(int n, const QString &values = QStringLiteral("'r' || i"))
{
    // The recursive CTE yields i = 1..n, so n = 3 with the default values inserts 'r1', 'r2' and
    // 'r3'. values may hold several comma-separated expressions, one per column of rows, as
    // sheetAtItsLimits passes.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO rows SELECT %2 FROM n")
        .arg(n)
        .arg(values);
}

// The fixture's rows as the grid shows them.
const Rows shown{
    {"id", "price", "name", "qty", "born", "pic"},
    {"1", "12.5", "say \"hi\"; ok", "7", "2024-02-29", "(BLOB)"},
    {"2", "0.25", "", "-1", "", ""},
    {"3", "-3.75", "", "600000000", "1999-12-31", "(BLOB)"},
    {"4", "1000000.5", "two\nlines\ttab\\", "2147483648", "", ""},
    {"5", "0.1", "Größe € <b>&amp;</b> {x}", "9007199254740992", "", ""},
    {"6", "", "last", "9007199254740993", "", ""},
};

// Collapses each run of whitespace, tabs and line breaks included, to one blank and trims the
// ends, for readers that fold whitespace. For example, "two\nlines\ttab\\" becomes "two lines
// tab\\". Takes the rows by value so the caller's list is unchanged.
Rows Simplified(Rows rows)
{
    for (QStringList &row : rows)
        for (QString &cell : row)
            cell = cell.simplified();
    return rows;
}

} // namespace

// Each private slot is a Qt Test function, and a slot ending in _data supplies the rows its
// namesake runs once per row.
class TestGridExport : public QObject
{
    Q_OBJECT
private:
    // Created in init and deleted in cleanup, so each test function writes into its own folder,
    // which is removed with the object.
    QTemporaryDir *m_dir = nullptr;
    // Valid only between init and cleanup, because m_dir is null outside them.
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        // The format settings are shared and delimitedTextsAreDisplayTexts changes the decimal
        // separator, so every test starts from a default-constructed value.
        FormatSettings() = TFormatSettings();
        m_dir = new QTemporaryDir;
    }
    void cleanup()
    {
        // Deleting the temporary directory removes everything the test wrote.
        delete m_dir;
        m_dir = nullptr;
    }

    // Every writer over the fixture, byte for byte.
    void goldenBytes_data()
    {
        QTest::addColumn<QString>("format");
        // One row per writer; currentRecordAndEditUntouched reuses this list.
        for (const char *format : {"csv", "txt", "htm", "rtf", "xls", "xml"})
            QTest::newRow(format) << QString::fromLatin1(format);
    }
    void goldenBytes()
    {
        QFETCH(QString, format);
        // failureLeavesNoFile expects the fixture to leave items.db in this folder.
        ExportFixture f(m_dir->path());
        const QString out = path(QStringLiteral("out.") + format);
        ExportGrid(f.Grid, format, out);
        // The golden file comes from the fixtures folder given by TARVEL_FIXTURES at build time,
        // one file per extension.
        const QByteArray expected = ReadFile(QStringLiteral(TARVEL_FIXTURES "/export/items.") + format);
        // An empty expectation would let an empty export pass the comparison below, so a missing
        // or empty golden file fails here.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(ReadFile(out), expected);
    }

    // Each format read back by a reader that is not ours.
    void independentReaders_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<Rows>("expected");
        // csv and txt must give back the grid texts exactly, while the htm and rtf readers fold
        // whitespace, so those expectations are simplified.
        QTest::newRow("csv, python's csv") << "csv" << shown;
        QTest::newRow("txt, split at tabs, escapes undone") << "txt" << shown;
        QTest::newRow("htm, python's html.parser") << "htm" << Simplified(shown);
        QTest::newRow("rtf, unrtf") << "rtf" << Simplified(shown);
        // Prefixes mark the kind of cell: n: number, s: string, b: blank. 9007199254740992 (2^53)
        // stays a number, but 9007199254740993, which a double cannot hold exactly, must come back
        // as a string. Row 2's empty name (s:) is told apart from row 3's (b:), which the grid
        // shows alike.
        QTest::newRow("xls, xlrd") << "xls" << Rows{
            {"s:id", "s:price", "s:name", "s:qty", "s:born", "s:pic"},
            {"n:1.0", "n:12.5", "s:say \"hi\"; ok", "n:7.0", "s:2024-02-29", "s:(BLOB)"},
            {"n:2.0", "n:0.25", "s:", "n:-1.0", "b:", "b:"},
            {"n:3.0", "n:-3.75", "b:", "n:600000000.0", "s:1999-12-31", "s:(BLOB)"},
            {"n:4.0", "n:1000000.5", "s:two\nlines\ttab\\", "n:2147483648.0", "b:", "b:"},
            {"n:5.0", "n:0.1", "s:Größe € <b>&amp;</b> {x}", "n:9007199254740992.0", "b:", "b:"},
            {"n:6.0", "b:", "s:last", "s:9007199254740993", "b:", "b:"}};
        // xml is read back as name=value pairs in column order. The pic column carries encoded
        // data instead of the grid's (BLOB) marker.
        QTest::newRow("xml, ElementTree") << "xml" << Rows{
            {"id=1", "price=12.5", "name=say \"hi\"; ok", "qty=7", "born=2024-02-29", "pic=AP8="},
            {"id=2", "price=0.25", "name=", "qty=-1", "born=", "pic="},
            {"id=3", "price=-3.75", "name=", "qty=600000000", "born=1999-12-31", "pic=QQ=="},
            {"id=4", "price=1000000.5", "name=two\nlines\ttab\\", "qty=2147483648", "born=", "pic="},
            {"id=5", "price=0.1", "name=Größe € <b>&amp;</b> {x}", "qty=9007199254740992", "born=", "pic="},
            {"id=6", "price=", "name=last", "qty=9007199254740993", "born=", "pic="}};
    }
    void independentReaders()
    {
        QFETCH(QString, format);
        QFETCH(Rows, expected);
        ExportFixture f(m_dir->path());
        const QString file = path(QStringLiteral("out.") + format);
        ExportGrid(f.Grid, format, file);
        // The HTML reader is named "html" while the file extension is htm; every other format uses
        // its own name.
        const QString reader = format == QLatin1String("htm") ? QStringLiteral("html") : format;
        // The xml file must pass xmllint before it is read, and Output fails the test otherwise.
        if (format == QLatin1String("xml"))
            Output(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
        Rows actual = ReadExport(reader, file);
        // unrtf shows a tab as blanks
        if (format == QLatin1String("rtf"))
            actual = Simplified(actual);
        // rtf output is simplified just above, because unrtf shows a tab as blanks.
        QCOMPARE(actual, expected);
    }

    // Texts whose every character the reader of a format must get back.
    void charactersReadBack_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        // Builds "a", then each control character from NUL to U+001F except tab, CR and LF, each
        // followed by "b": a, NUL, b, U+0001, b and so on. A dropped character therefore shows as
        // two letters side by side.
        QString controls = QStringLiteral("a");
        for (char16_t c = 0; c < 0x20; ++c)
            if (c != u'\t' && c != u'\r' && c != u'\n')
                controls += QChar(c) + QLatin1Char('b');
        QTest::newRow("rtf: NUL and the other control characters") << "rtf" << controls;
        QString codePage;
        // Decodes each single byte as Windows-1252, skipping the five bytes the comment in
        // failureLeavesNoFile_data names as standing for no character. The text thus holds every
        // character an xls cell can store, from NUL upward.
        QStringDecoder cp1252("windows-1252");
        for (int byte = 0; byte < 256; ++byte)
            if (!QByteArray("\x81\x8d\x8f\x90\x9d").contains(char(byte)))
                codePage += cp1252.decode(QByteArray(1, char(byte)));
        QTest::newRow("xls: every character of Windows-1252") << "xls" << codePage;
    }
    void charactersReadBack()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        ExportFixture f(m_dir->path());
        // A one-column table holding the text, so the read-back must be the title row t and one
        // data row.
        f.Exec(QStringLiteral("CREATE TABLE texts (t TEXT)"));
        f.Insert(QStringLiteral("texts"), {text});
        f.Show(QStringLiteral("texts"));
        const QString file = path(QStringLiteral("out.") + format);
        ExportGrid(f.Grid, format, file);
        // xls cells come back with their kind prefix, and both the title and the text are strings,
        // so s: precedes both.
        const QString kind = format == QLatin1String("xls") ? QStringLiteral("s:") : QString();
        QCOMPARE(ReadExport(format, file), (Rows{{kind + QLatin1Char('t')}, {kind + text}}));
    }

    void textEdges_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("titles");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QByteArray>("expected");
        // Two records; the second has a NULL b that must come out as an empty field.
        const QString two = QStringLiteral("('x', 1), ('y', NULL)");
        // Lines are joined by CRLF with none after the last, so with no records the title line
        // stands alone with no line break.
        QTest::newRow("no records: the title line alone")
            << "csv" << QString() << true << QChar(';') << QByteArray("\"a\";\"b\"");
        QTest::newRow("no titles: data lines only")
            << "csv" << two << false << QChar(';') << QByteArray("\"x\";\"1\"\r\n\"y\";\"\"");
        QTest::newRow("comma separates titles and cells alike")
            << "csv" << two << true << QChar(',') << QByteArray("\"a\",\"b\"\r\n\"x\",\"1\"\r\n\"y\",\"\"");
        // Each quote in a value is doubled and the value is wrapped in quotes. For example, the
        // one-character value " becomes four quotes, and ""é" becomes "+""""é""+" in the expected
        // bytes.
        QTest::newRow("quotes at the ends, in runs and beside wide characters doubled")
            << "csv" << QString::fromUtf8("('\"', 1), ('\"\"é\"', 2), ('€\"\"\"x', 3), ('', 4)") << false << QChar(';')
            << QByteArray("\"\"\"\";\"1\"\r\n\"\"\"\"\"\xc3\xa9\"\"\";\"2\"\r\n\"\xe2\x82\xac\"\"\"\"\"\"x\";\"3\"\r\n\"\";\"4\"");
        // Expected bytes are the UTF-8 forms, checking that text around two-, three- and four-byte
        // sequences is neither shifted nor cut.
        QTest::newRow("plain text before and after two-, three- and four-byte characters")
            << "csv" << QString::fromUtf8("('ab\u00e9 \u20ac d\U0001F600', 5), ('\U0001F600x', 6)") << false << QChar(';')
            << QByteArray("\"ab\xc3\xa9 \xe2\x82\xac d\xf0\x9f\x98\x80\";\"5\"\r\n\"\xf0\x9f\x98\x80x\";\"6\"");
        // The txt writer neither quotes nor takes a separator, so QChar() stands unused here.
        QTest::newRow("tab-separated wide characters") << "txt" << QString::fromUtf8("('x\u65e5\u672c', 7)") << false
                                                       << QChar() << QByteArray("x\xe6\x97\xa5\xe6\x9c\xac\t7");
        QTest::newRow("no titles, no records: nothing") << "txt" << QString() << false << QChar() << QByteArray();
        QTest::newRow("tab-separated") << "txt" << two << true << QChar() << QByteArray("a\tb\r\nx\t1\r\ny\t");
    }
    void textEdges()
    {
        QFETCH(QString, format);
        QFETCH(QString, rows);
        QFETCH(bool, titles);
        QFETCH(QChar, separator);
        QFETCH(QByteArray, expected);
        ExportFixture f(m_dir->path());
        f.Exec(QStringLiteral("CREATE TABLE pair (a TEXT, b INTEGER)"));
        // An empty rows string leaves the table empty, for the no-records cases.
        if (!rows.isEmpty())
            f.Exec(QStringLiteral("INSERT INTO pair VALUES ") + rows);
        f.Show(QStringLiteral("pair"));
        // Hiding the header is what drops the title line from the output.
        f.Grid.horizontalHeader()->setVisible(titles);
        // The writer is built by hand instead of through ExportGrid so the CSV separator can be
        // set. The dynamic_cast leaves the txt writer alone.
        const auto writer = NewExportWriter(format);
        if (auto *csv = dynamic_cast<TDBGridEhExportAsCSV *>(writer.get()))
            csv->Separator = separator;
        // The grid is assigned before SaveToFile.
        writer->DBGridEh = &f.Grid;
        writer->SaveToFile(path(QStringLiteral("out")));
        QCOMPARE(ReadFile(path(QStringLiteral("out"))), expected);
    }

    // A value's delimited and tab-separated texts are its DisplayText, with
    // either decimal separator and one that is no ASCII, whatever its type
    // and storage class, read as stored (the SQLite kind's way) and converted
    // to the column's type (expected: DisplayText with '.' read as stored,
    // where given).
    void delimitedTextsAreDisplayTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // A null expected means DisplayText is not pinned down for that case; the test then only
        // checks that both exports match whatever DisplayText shows. The smallest integer is
        // written as an expression because SQLite reads the literal 9223372036854775808 as a REAL.
        // Reals are expected in 15 significant digits: 0.30000000000000004 shows as 0.3 and
        // 1.234567890123456 as 1.23456789012346.
        const struct
        {
            const char *name, *type, *value, *expected;
        } cases[] = {
            {"integer", "INTEGER", "-1", "-1"},
            {"integer 2^53 + 1", "INTEGER", "9007199254740993", "9007199254740993"},
            {"integer, the largest", "INTEGER", "9223372036854775807", "9223372036854775807"},
            {"integer, the smallest", "INTEGER", "-9223372036854775807 - 1", "-9223372036854775808"},
            {"real, a fraction", "REAL", "-3.75", "-3.75"},
            {"real, shortest digits 1 (0.1)", "REAL", "0.1", "0.1"},
            {"real, 17 digits, shown in 15", "REAL", "0.30000000000000004", "0.3"},
            {"real, 16 digits", "REAL", "1.234567890123456", "1.23456789012346"},
            {"real, whole", "REAL", "12.0", "12"},
            {"real, 15 whole digits", "REAL", "123456789012345.0", "123456789012345"},
            {"real, 16 whole digits: exponent", "REAL", "1e15", "1E+15"},
            {"real, large exponent", "REAL", "1e100", "1E+100"},
            {"real, 0.0001", "REAL", "0.0001", "0.0001"},
            {"real, small: exponent", "REAL", "-1.5e-7", "-1.5E-07"},
            {"real, below the normal range", "REAL", "4.9e-324", nullptr},
            {"real, zero", "REAL", "0.0", "0"},
            {"text", "TEXT", "'plain'", "plain"},
            {"text, empty", "TEXT", "''", ""},
            {"text, quotes and separators", "TEXT", "'say \"hi\"; ok,'", "say \"hi\"; ok,"},
            {"text, tab, backslash, line breaks", "TEXT", "'a' || char(9) || 'b\\' || char(13, 10) || 'c'",
             "a\tb\\\r\nc"},
            {"text, non-ASCII", "TEXT", "'Größe € 😀'", "Größe € 😀"},
            {"text, a leading byte-order mark", "TEXT", "CAST(X'EFBBBF41' AS TEXT)", "\xEF\xBB\xBF" "A"},
            {"text, bytes that are no UTF-8", "TEXT", "CAST(X'41FF42' AS TEXT)", "A\xEF\xBF\xBD" "B"},
            {"text, an overlong form", "TEXT", "CAST(X'C0AF' AS TEXT)", nullptr},
            {"text, an encoded surrogate", "TEXT", "CAST(X'EDA080' AS TEXT)", nullptr},
            {"NULL, integer", "INTEGER", "NULL", ""},
            {"NULL, real", "REAL", "NULL", ""},
            {"NULL, text", "TEXT", "NULL", ""},
            {"text in a REAL column", "REAL", "'n/a'", "n/a"},
            {"integer in a NUMERIC column", "NUMERIC", "7", "7"},
            {"real in an INTEGER column", "INTEGER", "2.5", "2.5"},
            {"text in an INTEGER column", "INTEGER", "'abc'", "abc"},
            {"bytes in a TEXT column", "TEXT", "X'00FF'", nullptr},
            {"Boolean, 1", "BOOLEAN", "1", "True"},
            {"Boolean, 2", "BOOLEAN", "2", "2"},
            {"date as text", "DATE", "'2024-02-29'", "2024-02-29"},
            {"blob", "BLOB", "X'00FF'", nullptr},
            {"no declared type, an integer", "", "5", "5"},
        };
        // Expectations are UTF-8 bytes turned into text by TextFromUtf8 with an explicit length. A
        // null expectation stays a null QString, unlike the empty one of "text, empty".
        for (const auto &c : cases)
            QTest::newRow(c.name) << QString::fromUtf8(c.type) << QString::fromUtf8(c.value)
                                  << (c.expected ? TextFromUtf8(c.expected, qstrlen(c.expected)) : QString());
    }
    void delimitedTextsAreDisplayTexts()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        ExportFixture f(m_dir->path());
        // The type comes straight from the case, so an empty type declares x with no type.
        f.Exec(QStringLiteral("CREATE TABLE v (x %1)").arg(type));
        // Two equal records, so both data lines of each export must repeat the shown text.
        f.Exec(QStringLiteral("INSERT INTO v VALUES (%1), (%1)").arg(value));
        // First with the SQLite dialect, reading values as stored, then without it, converting
        // them to the column type.
        for (const bool asStored : {true, false}) {
            // The source is detached and the dataset closed so that Show, below, opens it again
            // under the new dialect.
            f.Source.SetDataSet(nullptr);
            f.DataSet->Close();
            f.DataSet->SetDialect(asStored ? std::make_shared<TSQLiteDialect>() : nullptr);
            // Dot, comma, and U+066B as a separator outside ASCII; the exports must follow
            // DisplayText whichever is set.
            for (const QChar point : {QChar(u'.'), QChar(u','), QChar(u'\u066B')}) {
                FormatSettings().DecimalSeparator = point;
                f.Show(QStringLiteral("v"));
                const QString shown = f.DataSet->FieldByName(QStringLiteral("x"))->DisplayText();
                // expected describes only the as-stored case with '.'; the other combinations are
                // checked only against DisplayText.
                if (asStored && point == QLatin1Char('.') && !expected.isNull())
                    QCOMPARE(shown, expected);
                for (const QString format : {QStringLiteral("csv"), QStringLiteral("txt")}) {
                    const QString file = path(QStringLiteral("out.") + format);
                    ExportGrid(f.Grid, format, file);
                    // A title row x, then the shown text twice. For example, REAL 1e15 stored and
                    // shown with '.' gives 1E+15 on both data lines of both files.
                    QCOMPARE(ReadExport(format, file), (Rows{{QStringLiteral("x")}, {shown}, {shown}}));
                }
            }
        }
    }

    // Records are read beside the current one: the user's record, what they
    // typed into it and where the grid is scrolled stay as they were.
    void currentRecordAndEditUntouched_data()
    {
        goldenBytes_data();
    }
    void currentRecordAndEditUntouched()
    {
        QFETCH(QString, format);
        ExportFixture f(m_dir->path());
        f.Exec(QStringLiteral("CREATE TABLE many (id INTEGER PRIMARY KEY, name TEXT)"));
        // 600 records, far more than the window shows, so the scroll position has room to move.
        f.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                              "INSERT INTO many SELECT i, 'row ' || i FROM n"));
        f.Show(QStringLiteral("many"));
        // The grid must be shown and exposed before its scroll bar and current index take real
        // values.
        f.Grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.Grid));
        TDataSet &dataSet = *f.DataSet;
        // From the first record, MoveBy(199) lands on record 200, which is grid row 199.
        dataSet.MoveBy(199);
        // Polls until the grid's current row has followed the dataset.
        QTRY_COMPARE(f.Grid.currentIndex().row(), 199);
        // Scrolls away from the current row, so an export that moved the view would be caught.
        f.Grid.verticalScrollBar()->setValue(150);
        // Leaves a pending edit that is not posted, which the export must neither post nor cancel.
        dataSet.Edit();
        dataSet.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("typed"));
        // Read back from the scroll bar because setValue may clamp the value.
        const int scrolled = f.Grid.verticalScrollBar()->value();

        ExportGrid(f.Grid, format, path(QStringLiteral("out")));

        QCOMPARE(dataSet.State(), dsEdit);
        QCOMPARE(dataSet.RecNo(), 200);
        QCOMPARE(dataSet.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("typed"));
        QCOMPARE(dataSet.FieldByName(QStringLiteral("id"))->AsInteger(), 200);
        QVERIFY(!dataSet.ControlsDisabled());
        QCOMPARE(f.Grid.verticalScrollBar()->value(), scrolled);
        QCOMPARE(f.Grid.currentIndex().row(), 199);
        // every record is there, the one in edit as it is stored
        const QByteArray written = ReadFile(path(QStringLiteral("out")));
        QVERIFY(written.contains("row 600"));
        QVERIFY(written.contains("row 200"));
        // The edit is not posted, so record 200 is written as stored ("row 200") and the typed
        // text does not appear.
        QVERIFY(!written.contains("typed"));
    }

    // A failed export leaves no file, and a file already there as it was.
    // The table "rows" holds the texts, in a column "name", unless sql makes
    // another table of that name.
    void failureLeavesNoFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("error");
        // Builds the xls message for a character outside the code page from where it sits, the
        // character and its code point.
        const auto notInCodePage = [](const QString &where, const QString &character, const QString &codePoint) {
            return where + QStringLiteral(" holds the character \"") + character + QStringLiteral("\" (") + codePoint
                   + QStringLiteral("), which an Excel file cannot hold: its texts are in the Windows-1252 code page. "
                                    "Export it in another format.");
        };
        // The "folder is a file" setup later aims the export at existing/out.csv, whose folder is
        // the regular file "existing".
        QTest::newRow("folder that cannot be")
            << "csv" << "folder is a file" << QStringList() << QStringList() << "Cannot create file";
        // 16,384 records plus the title row make 16,385 sheet rows, one more than the limit.
        QTest::newRow("16,385 sheet rows")
            << "xls" << "" << QStringList{RecordsOf(16384)} << QStringList()
            << "An Excel file holds at most 16,384 rows, the title row included; this grid has more. "
               "Export it in another format.";
        // Builds "c1, c2, ..., c257".
        QString columns;
        for (int i = 1; i <= 257; ++i)
            columns += (i > 1 ? QStringLiteral(", c") : QStringLiteral("c")) + QString::number(i);
        // Replaces rows with a 257-column table, one column over the limit.
        QTest::newRow("257 columns")
            << "xls" << "" << QStringList{"DROP TABLE rows", "CREATE TABLE rows (" + columns + ")"} << QStringList()
            << "An Excel file holds at most 256 columns; this grid has 257. Export it in another format.";
        // Record 1 ("ok") passes; record 2 holds ł and is the one named.
        QTest::newRow("character outside Windows-1252")
            << "xls" << "" << QStringList() << QStringList{"ok", "zł"}
            << notInCodePage("Field 'name' of record 2", "ł", "U+0142");
        // bytes 81h, 8Dh, 8Fh, 90h and 9Dh stand for no character, the other
        // bytes from 80h to 9Fh for other characters than these
        for (const char16_t c : {0x0081, 0x008D, 0x008F, 0x0090, 0x009D, 0x0080, 0x009F}) {
            // Formats the code point in four upper-case hex digits, for example 0x8D gives
            // "U+008D".
            const QString codePoint = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
            QTest::addRow("%s, which Windows-1252 has no byte for", qPrintable(codePoint))
                << "xls" << "" << QStringList() << QStringList{QStringLiteral("a") + QChar(c) + QStringLiteral("b")}
                << notInCodePage("Field 'name' of record 1", QChar(c), codePoint);
        }
        // The byte order mark sits in the third record, so the first two must pass.
        QTest::newRow("byte order mark inside a text")
            << "xls" << "" << QStringList() << QStringList{"ok", "ok", QStringLiteral("x\uFEFFy")}
            << notInCodePage("Field 'name' of record 3", QStringLiteral("\uFEFF"), "U+FEFF");
        // The emoji takes a surrogate pair in the QString, but the message must name it as one
        // code point, U+1F600.
        QTest::newRow("character beyond the basic plane")
            << "xls" << "" << QStringList() << QStringList{QStringLiteral("a\U0001F600")}
            << notInCodePage("Field 'name' of record 1", QStringLiteral("\U0001F600"), "U+1F600");
        // Renaming the column makes the title, not a field, the text that fails.
        QTest::newRow("title outside Windows-1252")
            << "xls" << "" << QStringList{"ALTER TABLE rows RENAME COLUMN name TO ł"} << QStringList()
            << notInCodePage("The title of column 'ł'", "ł", "U+0142");
        // 65,528 one-byte characters, one more than the cell limit.
        QTest::newRow("text too long for a cell")
            << "xls" << "" << QStringList() << QStringList{QString(65528, QLatin1Char('x'))}
            << "Field 'name' of record 1 is longer than the 65,527 bytes an Excel cell can hold. "
               "Export it in another format.";
        QTest::newRow("character XML cannot hold")
            << "xml" << "" << QStringList() << QStringList{QStringLiteral("a\x01")}
            << "Field 'name' of record 1 holds the character U+0001, which XML cannot hold.";
        // The "quote separator" setup sets the CSV separator to a double quote.
        QTest::newRow("quote as separator")
            << "csv" << "quote separator" << QStringList() << QStringList()
            << "A double quote or a line break cannot separate the values.";
    }
    void failureLeavesNoFile()
    {
        QFETCH(QString, format);
        QFETCH(QString, setup);
        QFETCH(QStringList, sql);
        QFETCH(QStringList, texts);
        QFETCH(QString, error);
        ExportFixture f(m_dir->path());
        // Every case starts from table rows; sql may change or replace it, and texts go into it
        // afterwards.
        f.Exec(QStringLiteral("CREATE TABLE rows (name TEXT)"));
        for (const QString &statement : sql)
            f.Exec(statement);
        f.Insert(QStringLiteral("rows"), texts);
        QString file = path(QStringLiteral("existing"));
        // A file with known content that the checks below require unchanged after the failure.
        WriteFile(file, "before");
        const auto writer = NewExportWriter(format);
        // The static_cast depends on the "quote separator" case having the csv format.
        if (setup == QLatin1String("folder is a file"))
            file = path(QStringLiteral("existing/out.csv"));
        else if (setup == QLatin1String("quote separator"))
            static_cast<TDBGridEhExportAsCSV *>(writer.get())->Separator = QLatin1Char('"');
        // Shown after the sql and inserts so the grid reflects the final table.
        f.Show(QStringLiteral("rows"));
        writer->DBGridEh = &f.Grid;
        // ErrorOf yields the text of the error SaveToFile fails with.
        const QString actual = ErrorOf([&] { writer->SaveToFile(file); });
        // Only the start is compared, so the message may go on. QVERIFY2 prints the actual message
        // on failure.
        QVERIFY2(actual.startsWith(error), qPrintable(actual));
        QCOMPARE(ReadFile(path(QStringLiteral("existing"))), QByteArray("before"));
        // Only the existing file and the fixture's database remain, so no partial or leftover file
        // is allowed.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("existing"), QStringLiteral("items.db")}));
    }

    // A sheet at the limits of rows and columns: read back whole.
    void sheetAtItsLimits_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("titles");
        // 16,383 records plus the title row fill exactly the 16,384 rows a sheet holds.
        QTest::newRow("16,383 records below the title row") << 16383 << 1 << true;
        // Without titles, 16,384 records alone reach the limit.
        QTest::newRow("16,384 records, no title row") << 16384 << 1 << false;
        // Exactly 256 columns, the limit.
        QTest::newRow("256 columns") << 2 << 256 << true;
    }
    void sheetAtItsLimits()
    {
        QFETCH(int, records);
        QFETCH(int, columns);
        QFETCH(bool, titles);
        ExportFixture f(m_dir->path());
        QStringList names;
        for (int i = 1; i <= columns; ++i)
            names << QStringLiteral("c") + QString::number(i);
        // c1 numbers the records, the other columns hold its text
        f.Exec(QStringLiteral("CREATE TABLE rows (%1)").arg(names.join(QStringLiteral(", "))));
        // c1 gets i and each other column 'v' || i. For 3 columns that is "i, 'v' || i, 'v' || i".
        QStringList values{QStringLiteral("i")};
        for (int i = 1; i < columns; ++i)
            values << QStringLiteral("'v' || i");
        f.Exec(RecordsOf(records, values.join(QStringLiteral(", "))));
        f.Show(QStringLiteral("rows"));
        f.Grid.horizontalHeader()->setVisible(titles);
        const QString file = path(QStringLiteral("out.xls"));
        ExportGrid(f.Grid, QStringLiteral("xls"), file);
        const Rows rows = ReadExport(QStringLiteral("xls"), file);
        // One row per record, plus the title row when the header is visible.
        QCOMPARE(rows.size(), records + (titles ? 1 : 0));
        // The last record comes back as a number then strings; for 2 records and 256 columns that
        // is n:2.0 followed by 255 cells s:v2.
        QStringList last{QStringLiteral("n:%1.0").arg(records)};
        for (int i = 1; i < columns; ++i)
            last << QStringLiteral("s:v%1").arg(records);
        QCOMPARE(rows.last(), last);
        // The last title checks that the final column is written too.
        if (titles)
            QCOMPARE(rows.first().last(), QStringLiteral("s:c%1").arg(columns));
    }

    void xmlElementNames_data()
    {
        QTest::addColumn<QStringList>("fieldNames");
        QTest::addColumn<QStringList>("elementNames");
        QTest::newRow("valid names stay") << QStringList{"ID", "first_name", "x-1.a", "Größe"}
                                          << QStringList{"ID", "first_name", "x-1.a", "Größe"};
        // Each character a name cannot hold becomes one "_", so "COUNT(*)" becomes "COUNT___".
        QTest::newRow("brackets, blanks, colons")
            << QStringList{"COUNT(*)", "Order Date", "ns:tag"} << QStringList{"COUNT___", "Order_Date", "ns_tag"};
        // A name that cannot start as it is gets a leading "_", and an empty name becomes "_"
        // alone.
        QTest::newRow("a leading digit, dot or hyphen")
            << QStringList{"1st", ".x", "-y", ""} << QStringList{"_1st", "_.x", "_-y", "_"};
        // Repeats get _2, _3 and so on. "a_b_2" then clashes with the name given to the second
        // field, so it becomes "a_b_2_2".
        QTest::newRow("unique within the record")
            << QStringList{"a b", "a_b", "a(b", "a_b_2"} << QStringList{"a_b", "a_b_2", "a_b_3", "a_b_2_2"};
        QTest::newRow("letters and numbers no name holds")
            << QStringList{"Fläche m²", "µm", "Nº Pedido", "½", "x①", "m³"}
            << QStringList{"Fläche_m_", "_m", "N__Pedido", "_", "x_", "m_"};
        // A character outside the basic plane becomes a single "_", not one per surrogate. U+20000
        // becomes "_", which clashes with Ƞ's "_" and so becomes "__2".
        QTest::newRow("characters only the fifth edition takes, one \"_\" each")
            << QStringList{"Ƞ", "x҂", QStringLiteral("a\U0001D538b"), QStringLiteral("\U00020000")}
            << QStringList{"_", "x_", "a_b", "__2"};
        // Letters, marks and digits stay, but a digit or a combining mark cannot start a name, so
        // "١x" and U+0301 followed by a get a leading "_".
        QTest::newRow("letters, marks and digits of other scripts stay")
            << QStringList{"이름", "नाम", "x١", "١x", QStringLiteral("\u0301a"), "a·b"}
            << QStringList{"이름", "नाम", "x١", "_١x", QStringLiteral("_\u0301a"), "a·b"};
        // readers take names of at most 50,000 bytes of UTF-8
        QTest::newRow("long names cut at a character, then made unique")
            << QStringList{QString(25001, u'ä'), QString(25001, u'ä'), QLatin1Char('x') + QString(16667, u'日')}
            << QStringList{QString(25000, u'ä'), QString(24999, u'ä') + QStringLiteral("_2"),
                           QLatin1Char('x') + QString(16666, u'日')};
    }
    void xmlElementNames()
    {
        QFETCH(QStringList, fieldNames);
        QFETCH(QStringList, elementNames);
        // ElementNames maps the field names, in order, to element names. In the long-name row,
        // 25,001 ä take 50,002 bytes and are cut to 25,000 (50,000 bytes). The repeat is cut to
        // 24,999 so that "_2" still fits: 49,998 + 2 bytes. x plus 16,667 日 take 50,002 bytes and
        // are cut to x plus 16,666 (49,999 bytes), since a three-byte character cannot be split.
        QCOMPARE(TDBGridEhExportAsXML::ElementNames(fieldNames), elementNames);
    }

    void xmlOfAwkwardFieldNames()
    {
        ExportFixture f(m_dir->path());
        // 50,001 letters, one over the 50,000-byte name limit.
        const QString longName(50001, QLatin1Char('l'));
        // Both long columns are cut to 50,000 l's and collide, so the second becomes 49,998 l's
        // plus "_2".
        f.Exec(QStringLiteral("CREATE TABLE odd (\"Order Date\" TEXT, \"1st\" INTEGER, \"a b\" TEXT, a_b TEXT, "
                              "\"Fläche m²\" REAL, \"½\" TEXT, \"Ƞ\" TEXT, \"이름\" TEXT, %1 TEXT, %1x TEXT)")
                   .arg(longName));
        f.Exec(QStringLiteral("INSERT INTO odd VALUES ('2024-01-02', 1, 'x', 'y', 2.5, 'h', 'n', 'k', 'l', 'm')"));
        f.Show(QStringLiteral("odd"));
        const QString file = path(QStringLiteral("odd.xml"));
        ExportGrid(f.Grid, QStringLiteral("xml"), file);
        // xmllint must accept the document before ElementTree reads it.
        Output(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
        const Rows expected{{"Order_Date=2024-01-02", "_1st=1", "a_b=x", "a_b_2=y", "Fläche_m_=2.5", "_=h", "__2=n",
                             "이름=k", longName.left(50000) + "=l", longName.left(49998) + "_2=m"}};
        QCOMPARE(ReadExport(QStringLiteral("xml"), file), expected);
    }

    // The names made of each character alone and after a letter are names
    // both readers take as they are.
    void xmlNamesOfEveryCharacter()
    {
        QByteArray document = "<Records><Record>";
        QStringList expected;
        // Visits every code point of the basic plane, then samples the others in steps of 0x101.
        // After 0xFFFF come 0x10100, 0x10201 and so on, up to the last one not above 0x10FFFF.
        for (char32_t c = 0; c <= 0x10FFFF; c = c < 0xFFFF ? c + 1 : c + 0x101) {
            // Surrogate code points are no characters and cannot stand alone in well-formed text.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            // (fromUcs4 would drop U+FEFF as a byte order mark)
            QString character;
            // The surrogate pair is built by hand, and the single-unit case is taken as it is.
            if (QChar::requiresSurrogates(c))
                character = QString(QChar(QChar::highSurrogate(c))) + QChar(QChar::lowSurrogate(c));
            else
                character = QChar(char16_t(c));
            // The character alone tests the rules for a name's first character, and after "a"
            // those for later characters.
            for (const QString &name : TDBGridEhExportAsXML::ElementNames({character, QLatin1Char('a') + character})) {
                // Each name becomes an empty element in one record of one document, so one bad
                // name fails the whole check.
                document += '<' + name.toUtf8() + "/>";
                // An empty element reads back as the name with an empty value.
                expected << name + QLatin1Char('=');
            }
        }
        const QString file = path(QStringLiteral("names.xml"));
        WriteFile(file, document + "</Record></Records>");
        Output(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
        // All names form a single record, in the order they were written.
        QCOMPARE(ReadExport(QStringLiteral("xml"), file), Rows{expected});
    }

    void htmlTableBorder_data()
    {
        QTest::addColumn<bool>("gridLines");
        QTest::addColumn<QByteArray>("tag");
        // Only BORDER changes with the grid lines; the other table attributes stay fixed.
        QTest::newRow("grid lines") << true << QByteArray("<table BORDER=1 CELLSPACING=0 CELLPADDING=2 BGCOLOR=#F0F0F0>\r\n\r\n");
        QTest::newRow("no grid lines") << false << QByteArray("<table BORDER=0 CELLSPACING=0 CELLPADDING=2 BGCOLOR=#F0F0F0>\r\n\r\n");
    }
    void htmlTableBorder()
    {
        QFETCH(bool, gridLines);
        QFETCH(QByteArray, tag);
        ExportFixture f(m_dir->path());
        f.Grid.setShowGrid(gridLines);
        ExportGrid(f.Grid, QStringLiteral("htm"), path(QStringLiteral("out.htm")));
        // The table tag must follow the body line directly and precede the first row.
        QVERIFY(ReadFile(path(QStringLiteral("out.htm"))).contains("<body>\r\n" + tag + "<TR>"));
    }

    // Two fonts and a colour already in the table: one new entry each.
    void rtfTables()
    {
        ExportFixture f(m_dir->path());
        // Sets italic, underline and strike-out so the title cell's RTF must carry each of them.
        QFont titles(QStringLiteral("Liberation Serif"));
        titles.setPixelSize(16);
        titles.setItalic(true);
        titles.setUnderline(true);
        titles.setStrikeOut(true);
        f.Grid.horizontalHeader()->setFont(titles);
        QPalette palette = f.Grid.horizontalHeader()->palette();
        // White title text, which the colour table already holds, so no entry is added for it.
        palette.setColor(QPalette::ButtonText, Qt::white);
        f.Grid.horizontalHeader()->setPalette(palette);
        ExportGrid(f.Grid, QStringLiteral("rtf"), path(QStringLiteral("out.rtf")));
        const QByteArray rtf = ReadFile(path(QStringLiteral("out.rtf")));
        // The colour table holds black, white and a light grey, and the font table holds the title
        // font and a second font, each entry written once.
        QVERIFY(rtf.startsWith("{\\rtf0\\ansi\r\n"
                               "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red240\\green240\\blue240;}\r\n"
                               "{\\fonttbl\\f0\\fnil Liberation Serif;\\f1\\fnil DejaVu Sans;}\r\n"));
        // The title cell refers to font 0, colour 1 (white) and background 2. \fs24 is 12 points,
        // because RTF gives sizes in half-points.
        QVERIFY(rtf.contains("\\pard\\intbl{\\qc\\sb24\\sa24\\fs24\\i\\strike\\ul\\f0\\cf1\\cb2 id\\cell}"));
        // The last row closes and the document ends with no line break after the final brace.
        QVERIFY(rtf.endsWith("\\pard\\intbl\\row}\r\n}"));
    }
};

// QTEST_MAIN creates the application object that the grid widgets need and runs every test slot.
QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"

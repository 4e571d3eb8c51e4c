/*
 * Tests TTxtWizard, the text file preview. Each test writes a small file into a temporary folder,
 * loads it and checks what the preview derives from it: the detected file type and delimiter,
 * delimited and fixed-width column widths and names, break setting by mouse clicks, and scroll bar
 * ranges. The helpers load and measure drive the widget through the same public calls a wizard
 * page would make. widthsOf and namesOf flatten the resulting Columns into lists for QCOMPARE.
 */
#include "data/files/txtwizard.h"
#include "support/savedfiles.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Widths of the current columns in order, so a whole column layout can be compared against one
// expected list.
QList<int> widthsOf(const TTxtWizard &preview)
{
    QList<int> widths;
    for (const TTxtColumn &column : preview.Columns())
        widths << column.Width;
    return widths;
}

// Column names in order, compared the same way as widthsOf.
QStringList namesOf(const TTxtWizard &preview)
{
    QStringList names;
    for (const TTxtColumn &column : preview.Columns())
        names << column.Name;
    return names;
}

} // namespace

class TestTxtWizard : public QObject
{
    Q_OBJECT
private:
    // Holds the file every test writes; load always writes to the same preview.txt path, so a
    // preview only sees the text of its latest load.
    QTemporaryDir m_dir;

    // A preview of a file holding the text.
    void load(TTxtWizard &preview, const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("preview.txt"));
        WriteFile(path, text);
        preview.LoadFile(path);
    }

    // A delimited file measured the way the delimiter page measures it.
    void measure(TTxtWizard &preview, const QByteArray &text, QChar delimiter, bool csv, bool header)
    {
        load(preview, text);
        preview.SetHasHeader(header);
        preview.ResetBreaks();
        preview.SetCsvFormat(csv);
        preview.SetDelimiterChar(delimiter);
        preview.SetViewMode(2);
        preview.MeasureColumns();
    }

private slots:
    void detectsTheFileType_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("delimiter");
        // A single line needs four fields to count as delimited: the same line with three fields
        // is expected as type 0 and is not checked for a delimiter.
        QTest::newRow("one line, four fields") << QByteArray("a;b;c;d\n") << 2 << ";";
        QTest::newRow("one line, three fields") << QByteArray("a;b;c\n") << 0 << "";
        // Both lines are 7 characters long though they hold three and two tabs, and the row
        // expects type 1; in the next row the second line is only 5 characters and the expectation
        // falls to 0.
        QTest::newRow("tabs unequal, same length") << QByteArray("a\tb\tc\td\nee\tf\tgg\n") << 1 << "";
        QTest::newRow("tabs unequal, other length") << QByteArray("a\tb\tc\td\ne\tf\tg\n") << 0 << "";
        // Each line holds two commas and one semicolon, and the comma is the delimiter expected.
        QTest::newRow("comma before semicolon") << QByteArray("a,b;c,d\n1,2;3,4\n") << 2 << ",";
        QTest::newRow("pipes") << QByteArray("a|b|c\n1|2|3\n") << 2 << "|";
        // Both lines are 8 characters long and hold no delimiter, and the row expects type 1.
        QTest::newRow("fixed width") << QByteArray("ID  NAME\n1   Ann \n") << 1 << "";
        QTest::newRow("empty") << QByteArray() << 0 << "";
        // delimiters inside a quoted value are the value's
        QTest::newRow("a comma inside quotes") << QByteArray("id,name,zip\n7,\"Smith, John\",0150\n") << 2 << ",";
        // With its quoted commas left out of the count the line has two fields, too few for a
        // single line to be taken as delimited.
        QTest::newRow("one line, commas inside quotes") << QByteArray("\"a,b,c\",d\n") << 0 << "";
        QTest::newRow("a doubled quote inside quotes") << QByteArray("a;\"say \"\"x;y\"\"\";c\n1;2;3\n") << 2 << ";";
        // a quote inside a value opens nothing
        QTest::newRow("an inch sign") << QByteArray("5\" disk;b;c\n1;2;3\n") << 2 << ";";
    }
    void detectsTheFileType()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, type);
        QFETCH(QString, delimiter);
        TTxtWizard preview;
        load(preview, text);
        QCOMPARE(preview.DetectFileType(), type);
        // Rows with an empty delimiter check the type only, since no delimiter is expected there.
        if (!delimiter.isEmpty())
            QCOMPARE(preview.DelimiterChar(), delimiter.at(0));
    }

    void measuresDelimitedColumns_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("csv");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QStringList>("names");
        // a column counts from the delimiter before it; the last reaches the longest line's end
        QTest::newRow("widths") << QByteArray("a;bb\nccc;d\n") << false << false << QList<int>{3, 3}
                                << QStringList{"Column1", "Column2"};
        QTest::newRow("quoted delimiter") << QByteArray("\"x;y\";b\nc;d\n") << true << false << QList<int>{5, 5}
                                          << QStringList{"Column1", "Column2"};
        // The doubled quote stands for one quote character in the value, so the semicolon inside
        // stays part of the first field.
        QTest::newRow("doubled quotes") << QByteArray("\"a\"\";\";b\n") << true << false << QList<int>{6, 1}
                                        << QStringList{"Column1", "Column2"};
        // a stray quote spoils its own line only, which is measured as one field
        QTest::newRow("stray quote") << QByteArray("a\";b\nc;d\n") << true << false << QList<int>{4, 2}
                                     << QStringList{"Column1", "Column2"};
        // With CSV quoting the header's quotes are dropped from the names, and the quoted "full;
        // name" stays one name despite its semicolon.
        QTest::newRow("header names unquoted") << QByteArray("\"id\";\"full; name\"\n1;Ann\n") << true << true
                                               << QList<int>{1, 3} << QStringList{"id", "full; name"};
        // a line holding no delimiter is one value from its first character on
        QTest::newRow("a line without a delimiter") << QByteArray("a;b\nabcdef\nc;d\n") << false << false
                                                    << QList<int>{6, 4} << QStringList{"Column1", "Column2"};
        QTest::newRow("header without quoting") << QByteArray("id;name\n12;Ann\n") << false << true
                                                << QList<int>{2, 3} << QStringList{"id", "name"};
    }
    void measuresDelimitedColumns()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, csv);
        QFETCH(bool, header);
        QFETCH(QList<int>, widths);
        QFETCH(QStringList, names);
        TTxtWizard preview;
        measure(preview, text, QLatin1Char(';'), csv, header);
        QCOMPARE(widthsOf(preview), widths);
        QCOMPARE(namesOf(preview), names);
        // measuring again (the advanced settings' OK) keeps the names whole
        preview.SetViewMode(4);
        preview.MeasureColumns();
        QCOMPARE(namesOf(preview), names);
    }

    void measuresAnyNumberOfColumns()
    {
        TTxtWizard preview;
        QByteArray line = "v";
        for (int i = 0; i < 700; ++i)
            line += ";v";
        // "v" followed by 700 more ";v" gives 701 fields on one line, so 701 columns are expected
        // and the last is one character wide.
        measure(preview, line + '\n', QLatin1Char(';'), false, false);
        QCOMPARE(preview.Columns().size(), 701);
        QCOMPARE(preview.Columns().last().Width, 1);
    }

    void givenNamesAndTypesStayWhileTheColumnsStay()
    {
        TTxtWizard preview;
        measure(preview, "id;name;town\n1;Ann;Oslo\n", QLatin1Char(';'), false, true);
        // The name and type are changed directly in Columns, as an editor would, to see whether a
        // second measurement with the same delimiter keeps them.
        preview.Columns()[1].Name = QStringLiteral("FullName");
        preview.Columns()[2].TypeIndex = 5;
        preview.MeasureColumns();
        QCOMPARE(namesOf(preview), QStringList({"id", "FullName", "town"}));
        QCOMPARE(preview.Columns().at(2).TypeIndex, quint8(5));
        // another delimiter: other columns, names from the header again
        preview.SetDelimiterChar(QLatin1Char(','));
        preview.MeasureColumns();
        // No line holds a comma, so each line becomes one field and the single column takes the
        // whole header line as its name.
        QCOMPARE(namesOf(preview), QStringList({"id;name;town"}));
    }

    void guessesFixedWidthBreaks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("widths");
        // Both lines are 10 characters long with blanks shared at positions 2-3 and 6-7, giving
        // breaks at 4 and 8 and widths 4, 4 and 2.
        QTest::newRow("two lines of equal length") << QByteArray("ab  cd  ef\nx   yy  z \n") << QList<int>{4, 4, 2};
        // a run broken by a position blank in one line only sets no break
        QTest::newRow("blank in one line only") << QByteArray("ab  cd\nab c d\n") << QList<int>{6};
        // The first line alone decides: its double blank before "f" sets a break at 10, while the
        // single blank between "cd" and "e" sets none, giving 4, 6 and 1.
        QTest::newRow("first line alone") << QByteArray("ab  cd e  f\nshort\n") << QList<int>{4, 6, 1};
    }
    void guessesFixedWidthBreaks()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, widths);
        TTxtWizard preview;
        load(preview, text);
        // Breaks are reset after the view mode is chosen and before guessing, so GuessBreaks
        // starts from none and BuildFixedColumns turns the guessed breaks into widths.
        preview.SetViewMode(1);
        preview.ResetBreaks();
        preview.GuessBreaks();
        preview.BuildFixedColumns();
        QCOMPARE(widthsOf(preview), widths);
    }

    void fixedWidthNamesFromTheHeader()
    {
        TTxtWizard preview;
        load(preview, "ID  NAME  \n1   Ann   \n2   Bob   \n");
        preview.SetHasHeader(true);
        // With a header the first line moves out of Lines into HeaderText, and the two remaining
        // lines are previewed.
        QCOMPARE(preview.HeaderText(), QStringLiteral("ID  NAME  "));
        QCOMPARE(preview.Lines().size(), 2);
        preview.SetViewMode(1);
        preview.ResetBreaks();
        preview.GuessBreaks();
        preview.BuildFixedColumns();
        // Names come from the header text cut at the guessed breaks, with trailing blanks dropped.
        QCOMPARE(namesOf(preview), QStringList({"ID", "NAME"}));
        // Clearing the header option puts the first line back at the top of Lines.
        preview.SetHasHeader(false);
        QCOMPARE(preview.Lines().size(), 3);
        QCOMPARE(preview.Lines().first(), QStringLiteral("ID  NAME  "));
    }

    void clicksSetBreaksAndChooseColumns()
    {
        TTxtWizard preview;
        // A fixed size gives the widget room for the clicks; the positions below are multiples of
        // CharWidth so they land on known characters.
        preview.resize(400, 120);
        load(preview, "abcdefghij\n0123456789\n");
        preview.SetViewMode(1);
        preview.ResetBreaks();
        const int cw = preview.CharWidth();
        // Half the header height keeps every click inside the header strip, where clicks act on
        // breaks and columns.
        const int y = preview.HeaderHeight() / 2;
        // One pixel into character 4 is before its middle, so the break goes at 4.
        QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(4 * cw + 1, y));
        QVERIFY(preview.Breaks().at(4));
        // past the middle of a character: the break goes after it
        QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(6 * cw + cw - 1, y));
        QVERIFY(preview.Breaks().at(7));
        // A second click at the same spot removes that break again.
        QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(4 * cw + 1, y));
        QVERIFY(!preview.Breaks().at(4));
        // no column starts before the first one
        QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(1, y));
        QVERIFY(!preview.Breaks().at(0));

        // Only the break at 7 remains, so the 10-character lines split into widths 7 and 3.
        preview.BuildFixedColumns();
        QCOMPARE(widthsOf(preview), QList<int>({7, 3}));
        preview.SetViewMode(3);
        int changes = 0;
        preview.OnActiveColumnChange = [&] { ++changes; };
        // In view mode 3 a click at character 8 falls inside the second column (positions 7 to 9),
        // which makes it active and fires OnActiveColumnChange once.
        QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(8 * cw + 1, y));
        QCOMPARE(preview.ActiveColumn(), 1);
        QCOMPARE(changes, 1);
    }

    void scrollBarsFollowTheText()
    {
        TTxtWizard preview;
        // 80 by 62 pixels, while 20 lines of 50 characters overflow both ways.
        preview.resize(10 * 8, 30 + 2 * 16);
        QByteArray text;
        for (int i = 0; i < 20; ++i)
            text += QByteArray(50, 'x') + '\n';
        load(preview, text);
        QScrollBar horizontal(Qt::Horizontal);
        QScrollBar vertical(Qt::Vertical);
        preview.UpdateScrollBars(&horizontal, &vertical);
        QVERIFY(horizontal.isEnabled());
        // The maximum is the line length less the characters that fit in the width, so the last
        // characters can be scrolled into view.
        QCOMPARE(horizontal.maximum(), 50 - preview.width() / preview.CharWidth());
        QVERIFY(vertical.isEnabled());
        // Here 30 pixels of the height are left out before lines are counted, and the maximum is
        // 20 lines less those that fit.
        QCOMPARE(vertical.maximum(), 20 - (preview.height() - 30) / preview.LineHeight());
        // Once everything fits, both bars are disabled instead of given a range.
        preview.resize(2000, 2000);
        preview.UpdateScrollBars(&horizontal, &vertical);
        QVERIFY(!horizontal.isEnabled());
        QVERIFY(!vertical.isEnabled());
    }
};

QTEST_MAIN(TestTxtWizard)
#include "tst_txtwizard.moc"

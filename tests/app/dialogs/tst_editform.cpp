/*
 * Tests the value editor that EditFieldValue opens for memo, XML, HTML, rich text and picture
 * values. Most tests build a one-record memory dataset with OneValue; one reads a SQLite table
 * instead. An EditorAnswer installs a modal hook that shows the TEditForm, runs the test's action
 * on it, answers file dialogs with a chosen path, and counts how often the editor appeared. The
 * tests cover printing through a fake printer catalog, with pages read back from the preview's
 * recording, as well as XML indenting and compacting, OK, Escape and read-only behaviour, stored
 * SQLite values, and loading and saving pictures and text. External tools check some results:
 * xmllint, djpeg and a SQLite client.
 */
#include "app/dialogs/editform.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "app/dialogs/xmlindent.h"
#include "platform/core/exceptions.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/memorydataset.h"
#include "platform/richtext/rtfreader.h"
#include "platform/widgets/modal.h"

#include "app/datapath.h"
#include "platform/ini/inifile.h"
#include "printing/dsprinter.h"
#include "printing/printpreview.h"
#include "support/errormessage.h"
#include "support/picturebytes.h"
#include "support/savedfiles.h"
#include "support/sheetsink.h"
#include "support/sqlitefile.h"
#include "support/temporaryhome.h"
#include "support/tooloutput.h"

#include <Qsci/qsciscintilla.h>

#include <QtTest>
#include <QtWidgets>

#include <functional>
#include <memory>

namespace {

// One record with one field of the type, holding the value.
struct OneValue
{
    // The single field is named "V", which error messages then quote. The record is appended and
    // made current before the source is bound, so the editor finds a value to edit.
    OneValue(TFieldType type, const QVariant &value)
    {
        data.FieldDefs().Add(QStringLiteral("V"), type);
        data.Open();
        data.AppendRecord({value});
        data.First();
        source.SetDataSet(&data);
    }
    TField *field() const { return data.Fields().Fields(0); }

    // Declared before source, so the source is destroyed first and never outlives the dataset it
    // points to.
    TMemoryDataSet data;
    TDataSource source;
};

QImage testImage(QImage::Format format = QImage::Format_RGB32)
{
    // Tests compare against 8x6 and read the red colour back at pixel (3, 3).
    QImage image(8, 6, format);
    image.fill(QColor(255, 0, 0));
    return image;
}

// Answers the dialogs of an edit: the value editor is shown and handed to
// `act` (which types into it and clicks its buttons); a file dialog opened
// from it picks `file`. Returns what the editor's buttons or keys decided,
// Cancel when they decided nothing.
class EditorAnswer
{
public:
    // File dialogs are answered without being shown: their filters are recorded joined by ";;",
    // the file is selected, and the result is Accepted. Any other non-editor dialog is cancelled.
    // The editor's result is reset to 0 before the action, so an action that neither accepts nor
    // rejects counts as Cancel.
    EditorAnswer(std::function<void(TEditForm &)> act, QString file = QString())
        : m_hook([this, act = std::move(act), file = std::move(file)](QDialog &dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                fileFilters << files->nameFilters().join(QLatin1String(";;"));
                files->selectFile(file);
                return int(QDialog::Accepted);
            }
            auto *form = qobject_cast<TEditForm *>(&dialog);
            if (!form)
                return int(mrCancel);
            // This counter stays 0 when an error is raised before the editor opens, and several
            // tests check exactly that.
            ++shown;
            form->setResult(0);
            form->show();
            if (!QTest::qWaitForWindowExposed(form))
                return int(mrCancel);
            act(*form);
            const int result = form->result();
            form->hide();
            return result ? result : int(mrCancel);
        })
    {
    }

    int shown = 0;
    QStringList fileFilters;

private:
    // Declared last, so it is built after the counters its lambda writes to and removed before
    // them. Because the lambda captures this, an EditorAnswer must not be copied or moved.
    ScopedModalHook m_hook;
};

void clickOk(TEditForm &form)
{
    // Tests pass this function directly as the action when the editor only needs to be accepted.
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
}

// The keys of a text typed into a widget, "\n" as Return.
void type(QWidget *widget, const QString &text)
{
    // ASCII characters go through keyClicks, which derives a key for them. Other characters are
    // sent as a key event that carries only the text, with Key_unknown.
    widget->setFocus();
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else if (c.unicode() < 0x80)
            QTest::keyClicks(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types at the end of the text editor's text.
void typeAtEnd(TEditForm &form, const QString &text)
{
    // Ctrl+End moves the caret to the end of the whole text, not only the current line.
    QTest::keyClick(form.SynEdit1, Qt::Key_End, Qt::ControlModifier);
    type(form.SynEdit1, text);
}

// What the print preview showed: every page's text runs and pictures, in
// the page's pixels, and the page geometry.
struct Printout
{
    struct Run
    {
        // Origin holds the run's start after the page transform has been applied, so it can be
        // compared with page rectangles in device pixels.
        QString Text;
        QPointF Origin;
    };
    QList<QList<Run>> Texts;
    QList<QList<QRectF>> Pictures;
    QRect Margins;     // the page between its margins, in pixels
    QRect Printable;   // the same, less the unprintable border taken in whole mm
};

// Rectangles come from the page's unit coordinates mapped to device pixels. `whole` cuts the
// margin and the border each down to a multiple of 10 before adding them: 157 and 42 give (15 + 4)
// * 10 = 190.
Printout recorded(TdsPrinter &printer)
{
    Printout printout;
    const TdsPageSettings &settings = printer.PageSettings();
    const TdsMargins &margins = settings.Margins();
    const QMargins unprintable = printer.GetUnprintableMargins();
    const auto rect = [&](int left, int top, int right, int bottom) {
        return QRect(QPoint(printer.UnitToDeviceX(left), printer.UnitToDeviceY(top)),
                     QPoint(printer.UnitToDeviceX(settings.OrientedWidth() - right),
                            printer.UnitToDeviceY(settings.OrientedHeight() - bottom)));
    };
    const auto whole = [](int margin, int border) { return (margin / 10 + border / 10) * 10; };
    printout.Margins = rect(margins.Left(), margins.Top(), margins.Right(), margins.Bottom());
    printout.Printable = rect(whole(margins.Left(), unprintable.left()), whole(margins.Top(), unprintable.top()),
                              whole(margins.Right(), unprintable.right()), whole(margins.Bottom(), unprintable.bottom()));
    for (int page = 1; page <= printer.PageCount(); ++page) {
        QList<Printout::Run> texts;
        QList<QRectF> pictures;
        QTransform transform;
        const PageRecording recording = printer.PreparePage(nullptr, page);
        for (const PageRecord &record : recording.records()) {
            // A transform record replaces the current transform rather than combining with it, so
            // later text and pictures are mapped by the most recent one.
            if (const auto *set = std::get_if<PageRecords::Transform>(&record))
                transform = set->transform;
            else if (const auto *text = std::get_if<PageRecords::Text>(&record))
                texts.append({text->text, transform.map(text->origin)});
            else if (const auto *image = std::get_if<PageRecords::Image>(&record))
                pictures.append(transform.mapRect(image->target));
        }
        printout.Texts << texts;
        printout.Pictures << pictures;
    }
    return printout;
}

QString canonical(const QString &xml)
{
    // Pipes the text to xmllint on standard input for its canonical form. xmlEditKeepsTheRest
    // treats output starting with "failed" as an error.
    return ToolOutput(QStringLiteral("xmllint"), {QStringLiteral("--c14n"), QStringLiteral("-")}, xml.toUtf8());
}

} // namespace

class TestEditForm : public QObject
{
    Q_OBJECT
private slots:
    void printing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("fit");
        QStringList lines;
        // 150 lines, so memo and rich text must run over more than one page. Each RTF paragraph
        // adds a bold word, which the printed text has to keep.
        for (int i = 0; i < 150; ++i)
            lines << QStringLiteral("line %1").arg(i);
        QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
        for (const QString &line : lines)
            rtf += line.toLatin1() + " \\b bold\\b0\\par ";
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QTest::newRow("memo") << int(etMemo) << QVariant(lines.join(QLatin1String("\r\n"))) << false;
        QTest::newRow("xml") << int(etXml) << QVariant(QStringLiteral("<r><a>line 0</a><b>line 1</b></r>")) << false;
        QTest::newRow("html") << int(etHtml) << QVariant(QStringLiteral("<html>line 0\nline 1</html>")) << false;
        QTest::newRow("rich text") << int(etRich) << QVariant(rtf + "}") << false;
        QTest::newRow("picture") << int(etPicture) << QVariant(PictureBytes(picture, "PNG")) << false;
        QTest::newRow("picture fitted") << int(etPicture) << QVariant(PictureBytes(picture, "PNG")) << true;
    }
    // Print records the value on pages between the margins (text between
    // them and the printer's unprintable border, as the query tab prints
    // its text), without header or page numbers, and shows the preview.
    void printing()
    {
        // Margins of 15, 25, 12 and 18 mm are written to the settings before the printer is built.
        // The fake printer runs at 300 dpi with a 50-pixel unprintable border, and the test
        // catalog is in place until the function ends.
        QFETCH(int, mode);
        QFETCH(QVariant, value);
        QFETCH(bool, fit);
        TemporaryHome home;
        EnsureDataFolder();
        TIniFile settings(GetSettingsFileName());
        for (const auto &[key, millimetres] : {std::pair{"Left", 15}, {"Top", 25}, {"Right", 12}, {"Bottom", 18}})
            settings.WriteInteger(QStringLiteral("PageSettings"), QLatin1String(key), millimetres);
        auto catalog = std::make_shared<SheetSinkCatalog>();
        FakePrinter office = OfficePrinter();
        office.DpiX = office.DpiY = 300;
        office.Unprintable = QMargins(50, 50, 50, 50);   // 4.2 mm at 300 dpi
        catalog->Printers = {office};
        ScopedPrinterCatalog printers(catalog);

        // The three text modes use a memo field, and rich text and pictures use a blob field.
        OneValue record(mode == etMemo || mode == etXml || mode == etHtml ? ftMemo : ftBlob, value);
        Printout printout;
        int previews = 0;
        EditorAnswer answer([&](TEditForm &form) {
            if (fit)
                QTest::mouseClick(form.cbFit, Qt::LeftButton);
            // The preview is recorded, not shown, and then cancelled. The hook is installed inside
            // the action so that it only covers the Print click.
            ScopedModalHook preview([&](QDialog &dialog) {
                if (auto *shown = qobject_cast<TPrintPreviewForm *>(&dialog)) {
                    ++previews;
                    printout = recorded(*shown->Preview->Printer());
                }
                return int(mrCancel);
            });
            QTest::mouseClick(form.btnPrint, Qt::LeftButton);
            // After printing, the wait cursor must have been restored.
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        });
        EditFieldValue(record.field(), TEditType(mode), &record.source);
        QCOMPARE(previews, 1);
        QStringList printed;
        for (const auto &page : printout.Texts) {
            for (const Printout::Run &run : page) {
                // Plain text has to lie inside the margins less the unprintable border, while rich
                // text only has to lie inside the margins.
                const QRect area = mode == etRich ? printout.Margins : printout.Printable;
                QVERIFY2(area.contains(run.Origin.toPoint()),
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(run.Text).arg(run.Origin.x()).arg(run.Origin.y())));
                printed << run.Text;
            }
        }
        const QString text = printed.join(QLatin1Char(' ')).simplified() + QLatin1Char(' ');
        // These words would only appear from a header or page numbers, which this print must not
        // have.
        QVERIFY(!text.contains(QLatin1String("Page ")));
        QVERIFY(!text.contains(QLatin1String("Connection")));
        switch (mode) {
        case etMemo:
        case etRich:
            QVERIFY2(printout.Texts.size() > 1, qPrintable(QString::number(printout.Texts.size())));
            for (int i = 0; i < 150; ++i)
                QVERIFY2(text.contains(QStringLiteral("line %1 ").arg(i)), qPrintable(QString::number(i)));
            QVERIFY(text.indexOf(QLatin1String("line 10 ")) < text.indexOf(QLatin1String("line 140 ")));
            break;
        case etXml:
        case etHtml:
            QCOMPARE(printout.Texts.size(), 1);
            QVERIFY2(text.contains(QLatin1String("line 1")), qPrintable(text));
            break;
        case etPicture: {
            QCOMPARE(printout.Pictures.size(), 1);
            QCOMPARE(printout.Pictures.first().size(), 1);
            // The picture has no scaling unless fitted: 300x200 image pixels become 300x200 device
            // pixels, starting at the top-left margin.
            const QRect target = printout.Pictures.first().first().toRect();
            // fitted: from the top left margins to the right and bottom margins
            if (fit)
                QCOMPARE(target, printout.Margins);
            else
                QCOMPARE(target, QRect(printout.Margins.topLeft(), QSize(300, 200)));
            break;
        }
        }
    }

    void xmlLayout_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("stored");

        // Each level indents by two more spaces, starting at two. A declaration counts as an open
        // level, so the rest sits one level deeper. Text outside tags keeps no indent, and
        // continuation lines inside text, tags, CDATA or comments are kept as typed. Compacting
        // removes only the breaks and blanks that sit between tags.
        QTest::newRow("compact: one element a line")
            << "<r><a>1</a><b/></r>" << QStringList{"  <r>", "    <a>1</a>", "    <b/>", "  </r>"}
            << "<r><a>1</a><b/></r>";
        QTest::newRow("a declaration is never closed")
            << "<?xml version=\"1.0\"?><r><a x=\"1\">t</a></r>"
            << QStringList{"  <?xml version=\"1.0\"?>", "    <r>", "      <a x=\"1\">t</a>", "    </r>"}
            << "<?xml version=\"1.0\"?><r><a x=\"1\">t</a></r>";
        QTest::newRow("an empty element on one line")
            << "<r><a></a></r>" << QStringList{"  <r>", "    <a></a>", "  </r>"} << "<r><a></a></r>";
        QTest::newRow("one empty element") << "<r/>" << QStringList{"  <r/>"} << "<r/>";
        QTest::newRow("laid out by another program")
            << "<r>\r\n  <a>1</a>\r\n\r\n  <b/>\r\n</r>\r\n"
            << QStringList{"  <r>", "    <a>1</a>", "    <b/>", "  </r>"} << "<r><a>1</a><b/></r>";
        QTest::newRow("text before the first tag and after the last")
            << "note: <r/> end" << QStringList{"note: <r/> end"} << "note: <r/> end";
        QTest::newRow("mixed content keeps its blanks")
            << "<r><p>Hello <b>big</b> <i>world</i> !</p></r>"
            << QStringList{"  <r>", "    <p>Hello <b>big</b> <i>world</i> !</p>", "  </r>"}
            << "<r><p>Hello <b>big</b> <i>world</i> !</p></r>";
        QTest::newRow("text over several lines")
            << "<r><a>line one\n   line two</a></r>"
            << QStringList{"  <r>", "    <a>line one", "   line two</a>", "  </r>"}
            << "<r><a>line one\n   line two</a></r>";
        QTest::newRow("a \">\" in an attribute, a tag over two lines")
            << "<r><a x=\"1>2\"\n   y='3'/></r>" << QStringList{"  <r>", "    <a x=\"1>2\"", "   y='3'/>", "  </r>"}
            << "<r><a x=\"1>2\"\n   y='3'/></r>";
        QTest::newRow("comments and character data keep their tags inside")
            << "<r><a><![CDATA[<x>\n<y>]]></a><!-- <b>\n<c> --></r>"
            << QStringList{"  <r>", "    <a><![CDATA[<x>", "<y>]]></a>", "    <!-- <b>", "<c> --></r>"}
            << "<r><a><![CDATA[<x>\n<y>]]></a><!-- <b>\n<c> --></r>";
        QTest::newRow("no tag at all") << "just text" << QStringList{"just text"} << "just text";
        QTest::newRow("a tag left open") << "<r><a x=\"1" << QStringList{"  <r>", "    <a x=\"1"} << "<r><a x=\"1";
        // Closing tags without an opening one leave the lines unindented, so the level never drops
        // below none.
        QTest::newRow("more closing tags than opening ones")
            << "</a></b><c/>" << QStringList{"</a>", "</b>", "<c/>"} << "</a></b><c/>";
        QTest::newRow("empty") << "" << QStringList() << "";
    }
    // The lines the XML editor shows for a value, and what it stores again.
    void xmlLayout()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, shown);
        QFETCH(QString, stored);
        // The shown lines joined with line feeds must compact back to the stored text, so an
        // unchanged edit stores the value it started with.
        const QStringList lines = IndentXml(value);
        QCOMPARE(lines, shown);
        QCOMPARE(CompactXml(lines.join(QLatin1Char('\n'))), stored);
    }

    void xmlDeeperThanTheLimit()
    {
        // 300 unclosed opening tags pass the 256 limit.
        QString deep;
        for (int i = 0; i < 300; ++i)
            deep += QStringLiteral("<a>");
        QCOMPARE(ErrorOf([&] { IndentXml(deep); }), QStringLiteral("The XML text is nested deeper than 256 elements."));
        OneValue record(ftMemo, deep);
        EditorAnswer answer(clickOk);
        QCOMPARE(ErrorOf([&] { EditFieldValue(record.field(), etXml, &record.source); }),
                 QStringLiteral("The XML text is nested deeper than 256 elements."));
        // The error is raised before the editor appears, so nothing is shown.
        QCOMPARE(answer.shown, 0);
    }

    // A value changed in the XML editor keeps everything else: xmllint's
    // canonical form of what is stored is the original's with the one change.
    void xmlEditKeepsTheRest()
    {
        // The value mixes a declaration, a namespace prefix, an escaped attribute, mixed content,
        // CDATA and a comment, and all of these must be stored as they came.
        const QString value = QStringLiteral(
            "<?xml version=\"1.0\"?><doc xmlns:n=\"urn:x\"><!--c--><n:a k=\"a&amp;b\">1</n:a>"
            "<p>Some <b>bold</b> <i>and</i> plain &lt;text&gt;.</p><![CDATA[raw <data>]]><e/></doc>");
        OneValue record(ftMemo, value);
        EditorAnswer answer([](TEditForm &form) {
            QsciScintilla *editor = form.SynEdit1;
            // The index of ">1<" plus one puts the caret on the "1" itself, so Delete removes just
            // that digit before "2" is typed.
            const int at = editor->text().indexOf(QLatin1String(">1<")) + 1;
            editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, long(at));
            QTest::keyClick(editor, Qt::Key_Delete);
            type(editor, QStringLiteral("2"));
            clickOk(form);
        });
        EditFieldValue(record.field(), etXml, &record.source);
        const QString stored = record.field()->AsString();
        QString expected = value;
        expected.replace(QLatin1String(">1<"), QLatin1String(">2<"));
        QCOMPARE(stored, expected);
        const QString canonicalStored = canonical(stored);
        QVERIFY2(!canonicalStored.startsWith(QLatin1String("failed")), qPrintable(canonicalStored));
        QCOMPARE(canonicalStored, canonical(expected));
        // The record stays in dsEdit: the editor changes the field but does not post it.
        QCOMPARE(record.data.State(), dsEdit);
    }

    void okWithoutEditWritesNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");

        // Every row is a value that compacting or re-encoding could alter: LF line breaks, blanks
        // and text around XML tags, RTF from another writer with CR LF, RTF in a memo, picture
        // bytes, and a null value.
        QTest::newRow("memo with LF") << int(etMemo) << int(ftMemo) << QVariant("one\ntwo\n");
        QTest::newRow("html") << int(etHtml) << int(ftMemo) << QVariant("<html><body>x</body></html>");
        QTest::newRow("compact xml") << int(etXml) << int(ftMemo)
                                     << QVariant("<?xml version=\"1.0\"?><r a=\"1\"><b>x y</b> <c/></r>");
        QTest::newRow("xml with text before the first tag")
            << int(etXml) << int(ftMemo) << QVariant("  a <r>\n <b>x</b>  <c/>\n</r>");
        QTest::newRow("rich text from another program")
            << int(etRich) << int(ftBlob)
            << QVariant(QByteArray("{\\rtf1\\ansi{\\*\\generator Other;}{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 x\\par\r\n}"));
        QTest::newRow("rich text in a memo") << int(etRich) << int(ftMemo) << QVariant("{\\rtf1 \\b x\\b0 y}");
        QTest::newRow("png") << int(etPicture) << int(ftBlob) << QVariant(PictureBytes(testImage(), "PNG"));
        QTest::newRow("bmp") << int(etPicture) << int(ftBlob) << QVariant(PictureBytes(testImage(), "BMP"));
        QTest::newRow("no picture") << int(etPicture) << int(ftBlob) << QVariant();
    }
    void okWithoutEditWritesNothing()
    {
        QFETCH(int, mode);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        OneValue record(TFieldType(type), value);
        const QVariant before = record.field()->AsVariant();
        EditorAnswer answer(clickOk);
        EditFieldValue(record.field(), TEditType(mode), &record.source);
        QCOMPARE(answer.shown, 1);
        // OK without an edit must not even put the dataset into edit, and must not mark it as
        // modified.
        QCOMPARE(record.data.State(), dsBrowse);
        QVERIFY(!record.data.Modified());
        QCOMPARE(record.field()->AsVariant(), before);
    }

    void memoEditsKeepTheLineBreaks_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // An edit keeps the value's own line breaks. A one-line value has none, so the typed break
        // becomes CR LF. A null value takes typed non-ASCII text.
        QTest::newRow("CR LF") << "one\r\ntwo" << "\nthree" << "one\r\ntwo\r\nthree";
        QTest::newRow("LF") << "one\ntwo" << "\nthree" << "one\ntwo\nthree";
        QTest::newRow("one line: CR LF") << "one" << "\ntwo" << "one\r\ntwo";
        QTest::newRow("null") << QString() << QStringLiteral("\u00e9t\u00e9") << QStringLiteral("\u00e9t\u00e9");
    }
    void memoEditsKeepTheLineBreaks()
    {
        QFETCH(QString, value);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // A null QString becomes a null variant, so the field starts null instead of empty.
        OneValue record(ftMemo, value.isNull() ? QVariant() : QVariant(value));
        EditorAnswer answer([&](TEditForm &form) {
            typeAtEnd(form, typed);
            clickOk(form);
        });
        EditFieldValue(record.field(), etMemo, &record.source);
        QCOMPARE(record.field()->AsString(), stored);
        QCOMPARE(record.data.State(), dsEdit);
        QVERIFY(record.data.Modified());
    }

    // Text in a binary field is UTF-8.
    void memoOfABinaryField()
    {
        // The two bytes of é are decoded as one character, and the typed è is stored as UTF-8
        // after them.
        OneValue record(ftBlob, QByteArray("caf\xc3\xa9"));
        EditorAnswer answer([](TEditForm &form) {
            QCOMPARE(form.EditorText(), QStringLiteral("caf\u00e9"));
            typeAtEnd(form, QStringLiteral("\u00e8"));
            clickOk(form);
        });
        EditFieldValue(record.field(), etMemo, &record.source);
        QCOMPARE(record.field()->AsBytes(), QByteArray("caf\xc3\xa9\xc3\xa8"));
    }

    // A value SQLite keeps in a column of another type is shown as it is
    // stored, and OK without an edit leaves it as it is.
    void storedValuesOfSQLite_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // A byte-order mark at the start is shown as the U+FEFF character, not dropped.
        const QString bom(QChar(0xFEFF));
        QTest::newRow("text in an INTEGER column") << "INTEGER" << "'abc'" << "abc";
        QTest::newRow("real in an INTEGER column") << "INTEGER" << "12.75" << "12.75";
        // 2^53 + 1 is not exactly representable as a double, so showing it through a double would
        // change its last digit.
        QTest::newRow("2^53 + 1 in a NUMERIC column") << "NUMERIC" << "9007199254740993" << "9007199254740993";
        QTest::newRow("text in a BLOB column") << "BLOB" << "'caf\u00e9'" << "caf\u00e9";
        QTest::newRow("byte-order mark at the start of a text") << "TEXT" << "CAST(X'EFBBBF616263' AS TEXT)" << bom + "abc";
        QTest::newRow("UTF-8 bytes with a byte-order mark") << "BLOB" << "X'EFBBBF616263'" << bom + "abc";
    }
    void storedValuesOfSQLite()
    {
        QFETCH(QString, declared);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("v.db"));
        // SQLiteClient runs the statements against the file outside the program, and an empty
        // output means they succeeded.
        QCOMPARE(SQLiteClient(file, QStringLiteral("CREATE TABLE t (v %1); INSERT INTO t VALUES (%2)").arg(declared, stored)),
                 QString());
        // The storage class and the quoted hex of the value are compared before and after, so any
        // change of type or bytes shows.
        const QString forms = QStringLiteral("SELECT typeof(v), hex(quote(v)) FROM t");
        const QString before = SQLiteClient(file, forms);
        TConnectionSQLite connection;
        connection.SetDatabaseName(file);
        connection.Open();
        const std::unique_ptr<TDataSet> table(connection.CreateTable(nullptr, QStringLiteral("t")));
        table->Open();
        TDataSource source;
        source.SetDataSet(table.get());
        EditorAnswer answer([&](TEditForm &form) {
            QCOMPARE(form.EditorText(), shown);
            clickOk(form);
        });
        EditFieldValue(table->Fields().Fields(0), etMemo, &source);
        QCOMPARE(answer.shown, 1);
        // Any pending edit is posted, so a change made by OK would reach the file before the
        // comparison.
        if (table->State() != dsBrowse)
            table->Post();
        QCOMPARE(SQLiteClient(file, forms), before);
        source.SetDataSet(nullptr);
    }

    void escapeCancels_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("memo") << int(etMemo) << QVariant("x");
        QTest::newRow("xml") << int(etXml) << QVariant("<a/>");
        QTest::newRow("rich") << int(etRich) << QVariant("{\\rtf1 x}");
        QTest::newRow("picture") << int(etPicture) << QVariant(PictureBytes(testImage(), "PNG"));
    }
    // Esc in the editor, after typing, closes the dialog as Cancel.
    void escapeCancels()
    {
        QFETCH(int, mode);
        QFETCH(QVariant, value);
        // Picture rows use a blob field and every other mode uses a memo field.
        OneValue record(mode == etPicture ? ftBlob : ftMemo, value);
        const QVariant before = record.field()->AsVariant();
        bool closed = false;
        EditorAnswer answer([&](TEditForm &form) {
            // Escape goes to the widget that holds focus in each mode, so the dialog, not the
            // editor, has to handle it.
            QWidget *editor = mode == etRich ? static_cast<QWidget *>(form.RichEdit1)
                              : mode == etPicture ? static_cast<QWidget *>(form.ScrollBox1)
                                                  : static_cast<QWidget *>(form.SynEdit1);
            type(editor, QStringLiteral("typed"));
            QTest::keyClick(editor, Qt::Key_Escape);
            // Read inside the action: the dialog must already be closed by the time Escape has
            // been handled.
            closed = !form.isVisible();
        });
        EditFieldValue(record.field(), TEditType(mode), &record.source);
        QVERIFY(closed);
        QCOMPARE(record.data.State(), dsBrowse);
        QCOMPARE(record.field()->AsVariant(), before);
    }

    void readOnly_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("read-only field") << 0;
        QTest::newRow("read-only dataset") << 1;
        QTest::newRow("read-only grid") << 2;
    }
    // A read-only value opens in a read-only editor whose OK writes nothing.
    void readOnly()
    {
        // Rows 0 and 1 make the field or the dataset read-only. Row 2 passes true as
        // EditFieldValue's last argument.
        QFETCH(int, what);
        OneValue record(ftMemo, QStringLiteral("fixed"));
        if (what == 0)
            record.field()->SetReadOnly(true);
        if (what == 1)
            record.data.SetReadOnly(true);
        EditorAnswer answer([](TEditForm &form) {
            QVERIFY(form.ReadOnly());
            QVERIFY(!form.btnLoad->isEnabled());
            // The typed text must be refused, and loading a file is disabled.
            typeAtEnd(form, QStringLiteral("more"));
            QCOMPARE(form.EditorText(), QStringLiteral("fixed"));
            clickOk(form);
        });
        EditFieldValue(record.field(), etMemo, &record.source, what == 2);
        QCOMPARE(answer.shown, 1);
        QCOMPARE(record.field()->AsString(), QStringLiteral("fixed"));
        QCOMPARE(record.data.State(), dsBrowse);
    }

    void richTextEdited()
    {
        // The value is a blob, so the edited text is stored as bytes.
        OneValue record(ftBlob, QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\b bold\\b0\\par}"));
        EditorAnswer answer([](TEditForm &form) {
            QCOMPARE(form.RichEdit1->toPlainText(), QStringLiteral("Hello bold"));
            form.RichEdit1->moveCursor(QTextCursor::End);
            type(form.RichEdit1, QStringLiteral(" more"));
            clickOk(form);
        });
        EditFieldValue(record.field(), etRich, &record.source);
        const QByteArray stored = record.field()->AsBytes();
        // The stored value must still be RTF and be read back by the program's own RTF reader.
        QVERIFY2(stored.startsWith("{\\rtf1"), stored.constData());
        QTextDocument document;
        ReadRtf(stored, document);
        QCOMPARE(document.toPlainText(), QStringLiteral("Hello bold more"));
    }

    void pictures_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("png") << PictureBytes(testImage(QImage::Format_ARGB32), "PNG") << QString();
        QTest::newRow("bmp") << PictureBytes(testImage(), "BMP") << QString();
        // no GIF writer here: a picture of one white pixel, written by hand
        QTest::newRow("gif") << QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                           ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35)
                             << QString();
        QTest::newRow("jpeg") << PictureBytes(testImage(), "JPEG") << QString();
        QTest::newRow("tiff") << PictureBytes(testImage(), "TIFF") << QString();
        QTest::newRow("garbage") << QByteArray("not a picture at all")
                                 << "The picture cannot be read: Unsupported image format.";
        QTest::newRow("a PNG cut short") << PictureBytes(testImage(), "PNG").left(40)
                                         << "The picture cannot be read: Unable to read image data.";
        QTest::newRow("pcx") << QByteArray("\x0a\x05\x01\x08\x00\x00\x00\x00\x07\x00\x05\x00", 12)
                             << "Pictures in PCX format cannot be shown.";
        QTest::newRow("wmf") << QByteArray("\xd7\xcd\xc6\x9a\x00\x00", 6) << "Pictures in WMF format cannot be shown.";
        QTest::newRow("avi") << QByteArray("RIFF\x10\x00\x00\x00" "AVI LIST", 16)
                             << "Pictures in AVI format cannot be shown.";
    }
    // A picture shows in the dialog, or gives its error before the dialog shows.
    void pictures()
    {
        // The action runs only when no error is raised. It records the natural size, then checks
        // that fitting fills the scroll box's viewport.
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        OneValue record(ftBlob, value);
        QSize shownSize;
        EditorAnswer answer([&](TEditForm &form) {
            QVERIFY(form.cbFit->isVisible());
            shownSize = form.Image1->size();
            // fitted, the picture fills the scroll box
            QTest::mouseClick(form.cbFit, Qt::LeftButton);
            QCOMPARE(form.Image1->size(), form.ScrollBox1->viewport()->size());
            clickOk(form);
        });
        QCOMPARE(ErrorOf([&] { EditFieldValue(record.field(), etPicture, &record.source); }), error);
        QCOMPARE(answer.shown, error.isEmpty() ? 1 : 0);
        if (error.isEmpty())
            QCOMPARE(shownSize, value.startsWith("GIF") ? QSize(1, 1) : QSize(8, 6));
        // OK after only viewing, or a refused picture, leaves the field's bytes exactly as they
        // were.
        QCOMPARE(record.field()->AsBytes(), value);
    }

    void pictureEditorNeedsABinaryField()
    {
        OneValue record(ftMemo, QStringLiteral("text"));
        EditorAnswer answer(clickOk);
        // The message names the field, and the editor is never shown.
        QCOMPARE(ErrorOf([&] { EditFieldValue(record.field(), etPicture, &record.source); }),
                 QStringLiteral("The picture editor cannot edit the field 'V': it holds no binary data."));
        QCOMPARE(answer.shown, 0);
    }

    void loadedPictureIsStoredAsJpeg_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("png with transparency") << "PNG";
        QTest::newRow("bmp") << "BMP";
        QTest::newRow("jpeg") << "JPEG";
    }
    // A picture loaded from a file is stored as JPEG (transparent parts
    // white); a JPEG file keeps its own bytes. djpeg reads what is stored.
    void loadedPictureIsStoredAsJpeg()
    {
        // The picture is 40x30, with the left half transparent and the right half blue. Only PNG
        // keeps the transparency, because the other formats are written from an RGB32 copy.
        QFETCH(QString, format);
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < 30; ++y)
            for (int x = 20; x < 40; ++x)
                image.setPixel(x, y, qRgb(0, 0, 255));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("in.") + format.toLower());
        const QByteArray fileBytes = PictureBytes(format == QLatin1String("PNG") ? image : image.convertToFormat(QImage::Format_RGB32),
                                                format.toLatin1().constData());
        WriteFile(file, fileBytes);
        // The field starts with a PNG, so the JPEG stored afterwards can only have come from the
        // loaded file.
        OneValue record(ftGraphic, PictureBytes(testImage(), "PNG"));
        EditorAnswer answer(
            [](TEditForm &form) {
                // The Load button opens a file dialog, which EditorAnswer answers with `file`.
                QTest::mouseClick(form.btnLoad, Qt::LeftButton);
                QCOMPARE(form.Image1->size(), QSize(40, 30));
                clickOk(form);
            },
            file);
        EditFieldValue(record.field(), etPicture, &record.source);
        QVERIFY(answer.fileFilters.constFirst().startsWith(QLatin1String("All graphics (*.jpg *.jpeg *.gif")));
        const QByteArray stored = record.field()->AsBytes();
        // The stored bytes must begin the way a JPEG file does, whatever format was loaded.
        QVERIFY(stored.startsWith("\xFF\xD8\xFF"));
        if (format == QLatin1String("JPEG"))
            QCOMPARE(stored, fileBytes);

        const QString jpeg = dir.filePath(QStringLiteral("stored.jpg"));
        WriteFile(jpeg, stored);
        // djpeg decodes the stored bytes outside Qt into PNM, with a 60-second limit.
        QProcess djpeg;
        djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), jpeg});
        QVERIFY(djpeg.waitForFinished(60000));
        QCOMPARE(djpeg.exitCode(), 0);
        QImage decoded;
        QVERIFY(decoded.loadFromData(djpeg.readAllStandardOutput(), "PPM"));
        QCOMPARE(decoded.size(), QSize(40, 30));
        const QColor left = decoded.pixelColor(5, 15);
        const QColor right = decoded.pixelColor(35, 15);
        // The limits allow for JPEG loss: the transparent half must come out near white, and the
        // blue half must stay mostly blue.
        if (format == QLatin1String("PNG"))
            QVERIFY2(left.lightness() > 240, qPrintable(left.name()));
        QVERIFY2(right.blue() > 200 && right.red() < 50, qPrintable(right.name()));
    }

    void savePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("png") << "out.png" << QString();
        QTest::newRow("tiff") << "out.tif" << QString();
        QTest::newRow("the field's own format keeps its bytes") << "out.bmp" << QString();
        QTest::newRow("gif") << "out.gif" << "Pictures cannot be saved as \"gif\" files.";
        QTest::newRow("pcx") << "out.pcx" << "Pictures cannot be saved as \"pcx\" files.";
    }
    void savePicture()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        // The field holds BMP bytes, so saving to a .bmp name must write those bytes unchanged.
        const QByteArray bmp = PictureBytes(testImage(), "BMP");
        OneValue record(ftBlob, bmp);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QString raised;
        EditorAnswer answer(
            [&](TEditForm &form) {
                // Calls the save handler directly to catch its error. The file dialog is answered
                // with `file`, and the format follows its extension.
                raised = ErrorOf([&] { form.btnSaveClick(); });
                clickOk(form);
            },
            file);
        EditFieldValue(record.field(), etPicture, &record.source);
        QCOMPARE(raised, error);
        // A refused format must leave no file behind.
        QCOMPARE(QFile::exists(file), error.isEmpty());
        if (!error.isEmpty())
            return;
        QImage saved(file);
        QCOMPARE(saved.size(), QSize(8, 6));
        QCOMPARE(saved.pixelColor(3, 3), QColor(255, 0, 0));
        if (name.endsWith(QLatin1String(".bmp")))
            QCOMPARE(ReadFile(file), bmp);
    }

    void loadAndSaveText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("stored");
        // Loading turns LF into CR LF in the editor, and saving writes UTF-8 with CR LF and a
        // final CR LF. A file that is not valid UTF-8, like the CP1252 row, is still read into
        // text. XML is stored compacted even though the loaded layout is shown unchanged.
        QTest::newRow("memo") << int(etMemo) << QByteArray("one\ntwo\n") << "one\r\ntwo"
                              << QByteArray("one\r\ntwo\r\n") << "one\r\ntwo";
        QTest::newRow("memo in CP1252") << int(etMemo) << QByteArray("caf\xe9") << QStringLiteral("caf\u00e9")
                                        << QByteArray("caf\xc3\xa9\r\n") << QStringLiteral("caf\u00e9");
        QTest::newRow("xml is not re-indented")
            << int(etXml) << QByteArray("<r>\n  <a>1</a>\n</r>\n") << "<r>\r\n  <a>1</a>\r\n</r>"
            << QByteArray("<r>\r\n  <a>1</a>\r\n</r>\r\n") << "<r><a>1</a></r>";
        QTest::newRow("html") << int(etHtml) << QByteArray("<html>\n</html>") << "<html>\r\n</html>"
                              << QByteArray("<html>\r\n</html>\r\n") << "<html>\r\n</html>";
    }
    // Load puts a file into the editor, Save writes the editor's lines, and
    // a loaded file reaches the field on OK.
    void loadAndSaveText()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        QFETCH(QByteArray, saved);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in"));
        const QString out = dir.filePath(QStringLiteral("out"));
        WriteFile(in, file);
        // The field starts null, so the stored value can only come from the loaded file.
        OneValue record(ftMemo, QVariant());
        EditorAnswer answer([&](TEditForm &form) {
            form.LoadFromFile(in);
            QCOMPARE(form.EditorText(), shown);
            form.SaveToFile(out);
            clickOk(form);
        });
        EditFieldValue(record.field(), TEditType(mode), &record.source);
        QCOMPARE(ReadFile(out), saved);
        QCOMPARE(record.field()->AsString(), stored);
    }

    // The save dialog of a text mode adds its extension to a name without one.
    void saveDialogAddsTheExtension()
    {
        // The file dialog is answered with a name without an extension, and the save must append
        // ".xml".
        OneValue record(ftMemo, QStringLiteral("<a/>"));
        QTemporaryDir dir;
        EditorAnswer answer([](TEditForm &form) { QTest::mouseClick(form.btnSave, Qt::LeftButton); },
                            dir.filePath(QStringLiteral("value")));
        EditFieldValue(record.field(), etXml, &record.source);
        QCOMPARE(answer.fileFilters, QStringList{"XML Files (*.xml);;All Files (*)"});
        // The saved file holds the indented line the editor shows, followed by CR LF.
        QCOMPARE(ReadFile(dir.filePath(QStringLiteral("value.xml"))), QByteArray("  <a/>\r\n"));
    }

    void loadErrorsKeepTheDialogOpen()
    {
        OneValue record(ftMemo, QStringLiteral("kept"));
        QString raised;
        EditorAnswer answer([&](TEditForm &form) {
            // A load that fails raises its error but leaves the editor open and its text
            // unchanged.
            raised = ErrorOf([&] { form.LoadFromFile(QStringLiteral("/nonexistent/x.txt")); });
            QVERIFY(form.isVisible());
            QCOMPARE(form.EditorText(), QStringLiteral("kept"));
            clickOk(form);
        });
        EditFieldValue(record.field(), etMemo, &record.source);
        QVERIFY2(raised.startsWith(QLatin1String("Cannot open file \"/nonexistent/x.txt\".")), qPrintable(raised));
        // OK after only a failed load changes nothing, so the dataset stays in browse.
        QCOMPARE(record.data.State(), dsBrowse);
    }
};

QTEST_MAIN(TestEditForm)
#include "tst_editform.moc"

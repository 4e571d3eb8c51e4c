/*
 * Drives TDatasetTab through TestTab, a subclass that takes datasets and history lines straight
 * from the test. It checks stored column layouts, Ctrl+C copying, column and row sizing, the value
 * editor chosen per field, editor and row heights, the splitter grip, the history walk, and what
 * happens to a record left in edit when its dataset is replaced. Records and Named build in-memory
 * datasets owned by the tab. OpenedEditors and ShownMessages install modal hooks that record and
 * answer dialogs for as long as they live. init resets the global format settings before each
 * test, because one test changes them.
 */
#include "app/dialogs/editform.h"
#include "app/tabs/datasettab.h"
#include "foundation/controls/extcontrols.h"
#include "foundation/msgbox.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/memorydataset.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/modal.h"

#include "support/errormessage.h"
#include "support/picturebytes.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QtTest>

namespace {

// A data tab whose rows the test hands it.
class TestTab : public TDatasetTab
{
public:
    using TDatasetTab::TDatasetTab;
    // Exposes the protected SetDataSet so a test can swap datasets. The later tests show that a
    // replaced dataset still in edit is posted first and then destroyed.
    void Show(TDataSet *dataSet) { SetDataSet(dataSet); }
    // Feeds lines to RememberInHistory as if they had just run; the history tests check the
    // merging and ordering it applies.
    void Ran(const QStringList &lines) { RememberInHistory(lines); }
    // The history texts shown, in order.
    QStringList shown;

protected:
    // Builds the dataset frame with 81 as its designed editor height; the height and splitter
    // tests expect pTop to start from that value.
    TTabFrame *CreateFrame() override { return new TDatasetFrame(this, 81); }
    // Records the text instead of displaying it, so Back and Forward can be checked by the order
    // of the texts handed over.
    void ShowHistoryEntry(const QString &text) override { shown << text; }
};

// A dataset of every kind of field the value editors care about.
TMemoryDataSet *Records(QObject *owner, const QList<QVariantList> &rows = {})
{
    // Parented to owner, usually the tab, so it goes with the tab unless the tab drops it sooner.
    auto *data = new TMemoryDataSet(owner);
    // The field order sets the column indices the tests use: 0 ID, 1 NOTE memo, 2 PIC blob, 3 WHEN
    // date, 4 NAME string of 40.
    data->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    data->FieldDefs().Add(QStringLiteral("NOTE"), ftMemo);
    data->FieldDefs().Add(QStringLiteral("PIC"), ftBlob);
    data->FieldDefs().Add(QStringLiteral("WHEN"), ftDate);
    data->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
    data->Open();
    for (const QVariantList &row : rows)
        data->AppendRecord(row);
    // Goes back to the first record after the appends, so each test starts on row 0.
    data->First();
    return data;
}

// Fields ID and NAME only, or any names given.
TMemoryDataSet *Named(QObject *owner, const QStringList &names)
{
    // Every field is a string of 10, since only the names matter to the matching tests; unlike
    // Records it appends no rows.
    auto *data = new TMemoryDataSet(owner);
    for (const QString &name : names)
        data->FieldDefs().Add(name, ftString, 10);
    data->Open();
    return data;
}

// The modes of the value editors opened while it lives; each is cancelled.
class OpenedEditors
{
public:
    // The hook sees each modal dialog while this object lives. Only TEditForm modes are recorded,
    // and every dialog is answered mrCancel, so no editor waits for input.
    OpenedEditors()
        : m_hook([this](QDialog &dialog) {
            if (auto *form = qobject_cast<TEditForm *>(&dialog))
                modes << int(form->Mode());
            return int(mrCancel);
        })
    {
    }
    QList<int> modes;

private:
    // Scoped: the hook goes away with this object, so the object must outlive the action that
    // opens the editor.
    ScopedModalHook m_hook;
};

// A 2 by 2 picture encoded as PNG, enough for a blob whose content marks it as an image.
QByteArray pngBytes()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    return PictureBytes(image, "PNG");
}

// Moving the grid's current index also moves the dataset's record, as the Ctrl+C test checks
// through RecNo.
void selectCell(TDBGridEh *grid, int row, int column)
{
    grid->setCurrentIndex(grid->model()->index(row, column));
}

// The message boxes shown while it lives, answered with OK.
class ShownMessages
{
public:
    // Every dialog is answered mrOk; only TdsMessageBox texts are kept, in the order shown.
    ShownMessages()
        : m_hook([this](QDialog &dialog) {
            if (auto *box = qobject_cast<TdsMessageBox *>(&dialog))
                texts << box->Text();
            return int(mrOk);
        })
    {
    }
    QStringList texts;

private:
    ScopedModalHook m_hook;
};

} // namespace

class TestDatasetTab : public QObject
{
    Q_OBJECT

private slots:
    // FormatSettings is global and dateColumnsFitTheirFormat changes its formats, so each test
    // starts from a default-constructed copy.
    void init() { FormatSettings() = TFormatSettings(); }

    // The stored columns are ID and NAME. The rows show that a match ignores letter case but needs
    // the same names, in the same order and in the same number.
    void savedColumnsApplyOnlyToTheSameFields_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("match");
        QTest::newRow("same fields") << QStringList{"ID", "NAME"} << true;
        QTest::newRow("other letter case") << QStringList{"id", "Name"} << true;
        QTest::newRow("other order") << QStringList{"NAME", "ID"} << false;
        QTest::newRow("one more field") << QStringList{"ID", "NAME", "CITY"} << false;
        QTest::newRow("one field less") << QStringList{"ID"} << false;
        QTest::newRow("other field") << QStringList{"ID", "TITLE"} << false;
    }
    void savedColumnsApplyOnlyToTheSameFields()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, match);
        TestTab tab;
        TDBGridEh *grid = tab.Grid();
        // Widths of 33 and 177 are ones the grid's defaults are not expected to give, so a
        // restored layout can be told apart.
        tab.Show(Named(&tab, {"ID", "NAME"}));
        grid->setColumnWidth(0, 33);
        grid->setColumnWidth(1, 177);
        // StoreColumns copies each grid column's field name and width into Columns(), here two
        // items.
        tab.StoreColumns();
        QCOMPARE(tab.Columns()->Count(), 2);
        QCOMPARE(tab.Columns()->Items(1)->FieldName, QStringLiteral("NAME"));
        QCOMPARE(tab.Columns()->Items(1)->Width, 177);

        // The stored Columns stay while the dataset is replaced; the default width is read before
        // anything is applied.
        tab.Show(Named(&tab, fields));
        const int defaultWidth = grid->columnWidth(0);
        QCOMPARE(tab.ColumnsMatch(), match);
        if (match) {
            // Applying restores the widths by position: 33 for column 0, then 177 for column 1.
            tab.ApplyColumns();
            QCOMPARE(grid->columnWidth(0), 33);
            QCOMPARE(grid->columnWidth(1), 177);
        } else {
            // Without a match, column 0 keeps a width other than the stored 33.
            QVERIFY(defaultWidth != 33);
        }
    }

    void savedLayoutSurvivesWhileNoRowsAreShown()
    {
        TestTab tab;
        // A column added by hand stands for a layout loaded from file, which BeforeSave must not
        // overwrite from an empty grid.
        TTabColumn *column = tab.Columns()->Add();
        column->FieldName = QStringLiteral("ID");
        column->Width = 50;
        // No dataset is shown yet, so BeforeSave keeps the single column and its width of 50.
        tab.BeforeSave();
        QCOMPARE(tab.Columns()->Count(), 1);
        QCOMPARE(tab.Columns()->Items(0)->Width, 50);

        TMemoryDataSet *closed = Named(&tab, {"A"});
        // A closed dataset counts as no rows shown, so the saved layout again stays.
        closed->Close();
        tab.Show(closed);
        tab.BeforeSave();
        QCOMPARE(tab.Columns()->Count(), 1);
    }

    // The copied text is the field's editing text, not the grid's. The date copies as DateToStr
    // gives it and not the long display form, and the 300000-character memo copies whole. Control
    // combined with Shift or Alt copies nothing.
    void ctrlCCopiesTheFieldsText_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("copied");
        QTest::newRow("text") << 4 << Qt::KeyboardModifiers(Qt::ControlModifier) << QStringLiteral("second");
        QTest::newRow("date, its text and not the shown one")
            << 3 << Qt::KeyboardModifiers(Qt::ControlModifier) << QStringLiteral("2024-01-05");
        QTest::newRow("number") << 0 << Qt::KeyboardModifiers(Qt::ControlModifier) << QStringLiteral("2");
        QTest::newRow("a memo the cell shows cut, whole")
            << 1 << Qt::KeyboardModifiers(Qt::ControlModifier) << QString(300000, QLatin1Char('m'));
        QTest::newRow("Ctrl+Shift+C copies nothing")
            << 4 << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << QStringLiteral("before");
        QTest::newRow("Ctrl+Alt+C copies nothing")
            << 4 << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << QStringLiteral("before");
    }
    void ctrlCCopiesTheFieldsText()
    {
        QFETCH(int, column);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, copied);
        TestTab tab;
        TMemoryDataSet *data = Records(&tab, {{1, "a", QVariant(), QDate(2023, 2, 1), "first"},
                                              {2, QString(300000, QLatin1Char('m')), QVariant(), QDate(2024, 1, 5), "second"}});
        // OnGetText gives two texts for one date: display true yields the long "d MMMM yyyy" form
        // for the grid, and display false yields DateToStr's short date. The expected 2024-01-05
        // is that short form under the default settings init restored.
        data->FieldByName(QStringLiteral("WHEN"))->OnGetText = [](TField *field, QString &text, bool display) {
            // the grid shows its own form, editing gets the short date
            text = display ? field->AsDateTime().toString(QStringLiteral("d MMMM yyyy"))
                           : DateToStr(field->AsDateTime().date());
        };
        tab.Show(data);
        TDBGridEh *grid = tab.Grid();
        // Row 1 is the second record; RecNo counts from 1, so it must read 2 before the key is
        // pressed.
        selectCell(grid, 1, column);
        QCOMPARE(data->RecNo(), 2);
        // The clipboard is seeded so that a key which copies nothing shows up as this text left
        // unchanged.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(grid, Qt::Key_C, modifiers);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    }

    void ctrlCWithoutRowsCopiesNothing()
    {
        TestTab tab;
        // Records with no rows gives an open but empty dataset.
        tab.Show(Records(&tab));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(tab.Grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // Of 600 records only record 590 holds 30 W's, so the width it gets proves that the sizing
    // reads records the view has not fetched.
    void borderDoubleClickSizesTheColumnToEveryRecord()
    {
        TestTab tab;
        TMemoryDataSet *data = Records(&tab);
        for (int i = 0; i < 600; ++i)
            data->AppendRecord({i, QVariant(), QVariant(), QVariant(), i == 590 ? QStringLiteral("W").repeated(30) : QStringLiteral("x")});
        data->First();
        tab.Show(data);
        TDBGridEh *grid = tab.Grid();
        // A fetch step of 100 keeps the model's rows short of the 600 the dataset holds.
        grid->Model()->SetFetchStep(100);
        grid->Model()->fetchMore({});   // the view fetches rows as it goes; the sizing reads them all
        grid->resize(600, 300);
        // Row 3 is record 4, which the sizing must return to after walking the dataset.
        selectCell(grid, 3, 0);
        QHeaderView *header = grid->horizontalHeader();
        header->resize(600, header->sizeHint().height());
        // One pixel inside the right edge of section 4 (NAME), at mid height. A double click there
        // hits the header's resize border, which sizes that section.
        const QPoint border(header->sectionViewportPosition(4) + header->sectionSize(4) - 1, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, border);
        // The expected width is the advance of the widest text plus 20 pixels of padding.
        QCOMPARE(grid->columnWidth(4), grid->fontMetrics().horizontalAdvance(QStringLiteral("W").repeated(30)) + 20);
        QCOMPARE(data->RecNo(), 4);   // the current record stays
    }

    // The widest text of a long memo is the cell's cut one, not a line of megabytes.
    void sizingAColumnMeasuresWhatTheCellsShow()
    {
        TestTab tab;
        // The memo holds two million characters. The model cuts cell text to CellTextLength
        // characters and adds one more, so the width is that shown text's advance plus 20.
        tab.Show(Records(&tab, {{1, QString(2000000, QLatin1Char('m'))}}));
        tab.Grid()->SizeColumnToContents(1);
        const QString shown = QString(TDataSetModel::CellTextLength, QLatin1Char('m')) + QChar(0x2026);
        QCOMPARE(tab.Grid()->columnWidth(1), tab.Grid()->fontMetrics().horizontalAdvance(shown) + 20);
    }

    void borderDoubleClickWithoutRowsLeavesTwentyPixels()
    {
        TestTab tab;
        tab.Show(Records(&tab));
        // With no records the width is only the 20 pixels of padding.
        tab.Grid()->SizeColumnToContents(1);
        QCOMPARE(tab.Grid()->columnWidth(1), 20);
    }

    // A memo's editor comes from an exact test of how its text begins: a leading blank or capital
    // tags fall back to etMemo, as does a null memo. A blob holding PNG bytes gets etPicture.
    // Integer and string fields get no editor, even when they hold HTML.
    void valueEditorChosenByTypeAndContent_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("editor");
        QTest::newRow("xml") << 1 << QVariant("<?xml version=\"1.0\"?><a/>") << int(etXml);
        QTest::newRow("html") << 1 << QVariant("<html><body>") << int(etHtml);
        QTest::newRow("rich text") << 1 << QVariant("{\\rtf1\\ansi}") << int(etRich);
        QTest::newRow("blank before <html>") << 1 << QVariant(" <html>") << int(etMemo);
        QTest::newRow("tag in capitals") << 1 << QVariant("<HTML><BODY>") << int(etMemo);
        QTest::newRow("plain text") << 1 << QVariant("some words") << int(etMemo);
        QTest::newRow("null memo") << 1 << QVariant() << int(etMemo);
        QTest::newRow("blob") << 2 << QVariant(pngBytes()) << int(etPicture);
        QTest::newRow("integer") << 0 << QVariant(7) << int(etNone);
        QTest::newRow("string") << 4 << QVariant("<html>") << int(etNone);
    }
    void valueEditorChosenByTypeAndContent()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(int, editor);
        TestTab tab;
        // Every other field is null; the value under test goes into its own column.
        QVariantList row{1, QVariant(), QVariant(), QVariant(), QVariant()};
        row[column] = value;
        tab.Show(Records(&tab, {row}));
        TDBGridEh *grid = tab.Grid();
        selectCell(grid, 0, column);
        // The hook is installed before Return, so the editor Return opens is recorded and
        // cancelled.
        OpenedEditors opened;
        QTest::keyClick(grid, Qt::Key_Return);
        const QString name = grid->SelectedField()->FieldName();
        const TEditItem *item = tab.EditItems()->FindByFieldName(name);
        // etNone: neither an item nor a dialog may appear.
        if (editor == etNone) {
            QVERIFY(!item);
            QVERIFY(opened.modes.isEmpty());
            return;
        }
        QCOMPARE(opened.modes, QList<int>{editor});
        // the automatic choice is remembered like a menu choice
        QVERIFY(item);
        // The automatic choice is stored as the field's EditItems entry, the same kind of entry a
        // menu choice writes.
        QCOMPARE(int(item->EditType), editor);
        QCOMPARE(tab.EditItems()->Count(), 1);
        // Asking again through EditCurrentField reports the stored type and adds no second item.
        QCOMPARE(int(tab.DatasetFrame()->EditCurrentField()), editor);
        QCOMPARE(tab.EditItems()->Count(), 1);
    }

    // NOTE holds XML, which alone would pick etXml. Choosing In grid first stores an explicit
    // etNone that blocks every editor on a double click.
    void menuChoiceOverridesTheAutomaticOne()
    {
        TestTab tab;
        tab.Show(Records(&tab, {{1, "<?xml?>", QVariant(), QVariant(), "a"}}));
        TDatasetFrame *frame = tab.DatasetFrame();
        TDBGridEh *grid = tab.Grid();
        selectCell(grid, 0, 1);
        // mnuInGrid writes its choice for the current field, NOTE, since selectCell put the cursor
        // there.
        frame->mnuInGrid->trigger();
        QCOMPARE(tab.EditItems()->Count(), 1);
        QCOMPARE(tab.EditItems()->Items(0)->FieldName, QStringLiteral("NOTE"));
        QCOMPARE(tab.EditItems()->Items(0)->EditType, etNone);
        OpenedEditors opened;
        QCOMPARE(frame->EditCurrentField(), etNone);
        const QPoint cell = grid->visualRect(grid->model()->index(0, 1)).center();
        // A double click on the cell opens nothing while the stored choice is etNone.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QCOMPARE(tab.EditItems()->Items(0)->EditType, etNone);
        QVERIFY(opened.modes.isEmpty());

        // Choosing HTML rewrites the same item instead of adding a second one, so the next double
        // click opens etHtml.
        frame->mnuHtml->trigger();
        QCOMPARE(tab.EditItems()->Count(), 1);
        QCOMPARE(tab.EditItems()->Items(0)->EditType, etHtml);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QCOMPARE(opened.modes, QList<int>{etHtml});
    }

    void menuShowsTheFieldsChoice()
    {
        TestTab tab;
        tab.Show(Records(&tab, {{1, "x", QVariant(), QVariant(), "a"}}));
        TDatasetFrame *frame = tab.DatasetFrame();
        TEditItem *item = tab.EditItems()->Add();
        // The item names the field "pic" in lower case while the field is PIC, so looking up the
        // choice ignores case.
        item->FieldName = QStringLiteral("pic");
        item->EditType = etRich;

        selectCell(tab.Grid(), 0, 2);
        // Opening the popup sets the menu's check marks from the current field's stored choice.
        frame->popupEditorPopup();
        QVERIFY(frame->mnuRich->isChecked());
        // a field without a choice leaves the last check as it was
        selectCell(tab.Grid(), 0, 1);
        frame->popupEditorPopup();
        QVERIFY(frame->mnuRich->isChecked());
        // NOTE has no item, so In grid is not checked as a default either.
        QVERIFY(!frame->mnuInGrid->isChecked());
    }

    void savingDropsChoicesOfMissingFields()
    {
        TestTab tab;
        // GONE has no field, and "id" differs from ID only in case.
        for (const char *name : {"NAME", "GONE", "id"}) {
            TEditItem *item = tab.EditItems()->Add();
            item->FieldName = QLatin1String(name);
            item->EditType = etMemo;
        }
        tab.BeforeSave();   // no rows shown: every choice stays
        QCOMPARE(tab.EditItems()->Count(), 3);
        tab.Show(Named(&tab, {"ID", "NAME"}));
        tab.BeforeSave();
        // Names are matched ignoring case: "id" survives beside NAME, GONE is dropped, and the
        // survivors keep their order.
        QCOMPARE(tab.EditItems()->Count(), 2);
        QCOMPARE(tab.EditItems()->Items(0)->FieldName, QStringLiteral("NAME"));
        QCOMPARE(tab.EditItems()->Items(1)->FieldName, QStringLiteral("id"));
    }

    void editorAndRowHeights_data()
    {
        QTest::addColumn<int>("savedEditor");
        QTest::addColumn<int>("editor");
        // Saved editor heights of 40 and 50 load as the designed 81, while 200 is used as saved;
        // the row height of 31 comes back in every row.
        QTest::newRow("40 keeps the designed height") << 40 << 81;
        QTest::newRow("50 keeps the designed height") << 50 << 81;
        QTest::newRow("200") << 200 << 200;
    }
    void editorAndRowHeights()
    {
        QFETCH(int, savedEditor);
        QFETCH(int, editor);
        TestTab tab;
        tab.SetEditorHeight(savedEditor);
        tab.SetRowHeight(31);
        // Turned off so AfterLoad only applies the saved layout.
        tab.SetExecuteAtLoad(false);
        tab.AfterLoad();
        // The frame is shown at 500 by 600 so it lays out and pTop takes its real height.
        tab.Frame()->resize(500, 600);
        tab.Frame()->show();
        QCOMPARE(tab.DatasetFrame()->pTop->height(), editor);
        QCOMPARE(tab.Grid()->RowHeight(), 31);
        // BeforeSave reads the heights back from the widgets, so a small saved value is stored as
        // the 81 shown.
        tab.BeforeSave();
        QCOMPARE(tab.EditorHeight(), editor);
        QCOMPARE(tab.RowHeight(), 31);
    }

    // The bar between the editor and the pages shows the splitter grip and
    // moves the editor's edge when dragged.
    void theSplitterShowsItsGripAndMoves()
    {
        // The frame has to be exposed, because the grip is checked on the pixels grabbed from the
        // handle.
        TestTab tab;
        TDatasetFrame *frame = tab.DatasetFrame();
        frame->resize(500, 400);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QSplitterHandle *handle = frame->Splitter1->handle(1);
        // Handle 1 lies between pTop and the pages below it and is 4 pixels tall.
        QCOMPARE(handle->height(), 4);
        const QImage image = handle->grab().toImage();
        const QColor shadow = handle->palette().color(QPalette::Dark);
        // Each grip dot is drawn in the palette's Dark colour, with a white pixel one step down
        // and right of it.
        for (const QPoint &dot : TSplitter::GripDots(handle->rect(), false)) {
            QCOMPARE(image.pixel(dot), shadow.rgb());
            QCOMPARE(image.pixel(dot + QPoint(1, 1)), QColor(Qt::white).rgb());
        }
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // A move event built by hand carries the held left button, so the handle takes it as a
        // drag of 40 pixels down.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(0, 40)), handle->mapToGlobal(QPointF(grip + QPoint(0, 40))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 40));
        // The 40-pixel drag grows pTop from its designed 81 to 121, and EditorHeight reports the
        // same.
        QCOMPARE(frame->pTop->height(), 81 + 40);
        QCOMPARE(frame->EditorHeight(), 81 + 40);
    }

    // Date, time and date-time columns are as wide as their format needs.
    void dateColumnsFitTheirFormat_data()
    {
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("timeFormat");
        QTest::addColumn<int>("msec");
        QTest::newRow("digits") << "dd.mm.yyyy" << "hh:nn:ss" << 0;
        // The second row spells out day and month names and the third adds 888 milliseconds, each
        // making the shown text longer.
        QTest::newRow("names of days and months") << "dddd d mmmm yyyy" << "h:nn:ss am/pm" << 0;
        QTest::newRow("milliseconds") << "dd.mm.yyyy" << "hh:nn:ss" << 888;
    }
    void dateColumnsFitTheirFormat()
    {
        QFETCH(QString, dateFormat);
        QFETCH(QString, timeFormat);
        QFETCH(int, msec);
        FormatSettings().ShortDateFormat = dateFormat;
        FormatSettings().LongTimeFormat = timeFormat;
        TestTab tab;
        auto *data = new TMemoryDataSet(&tab);
        data->FieldDefs().Add(QStringLiteral("D"), ftDate);
        data->FieldDefs().Add(QStringLiteral("T"), ftTime);
        data->FieldDefs().Add(QStringLiteral("DT"), ftDateTime);
        data->Open();
        const QDateTime late(QDate(2024, 9, 25), QTime(22, 48, 58, msec));
        data->AppendRecord({late.date(), late.time(), late});
        tab.Show(data);
        TDBGridEh *grid = tab.Grid();
        tab.Frame()->resize(900, 300);
        tab.Frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.Frame()));
        // Each column must be at least its own shown text's advance plus 6 pixels; wider columns
        // also pass.
        for (int column = 0; column < 3; ++column) {
            const QString text = grid->model()->index(0, column).data().toString();
            const int needed = grid->fontMetrics().horizontalAdvance(text) + 6;
            QVERIFY2(grid->columnWidth(column) >= needed,
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(text).arg(grid->columnWidth(column)).arg(needed)));
        }
    }

    void resizingOneRowSetsEveryRow()
    {
        TestTab tab;
        tab.Show(Records(&tab, {{1}, {2}, {3}}));
        TDBGridEh *grid = tab.Grid();
        // Resizing only row 1's section to 40 sets the grid's RowHeight, which rows 0 and 2 then
        // take as well.
        grid->verticalHeader()->resizeSection(1, 40);
        QCOMPARE(grid->RowHeight(), 40);
        QCOMPARE(grid->rowHeight(0), 40);
        QCOMPARE(grid->rowHeight(2), 40);
    }

    void historyEnablesBackAndForward_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("forward");
        // Back needs an entry before HistoryIndex and Forward one after it. An empty history at -1
        // or a single entry enables neither.
        QTest::newRow("empty") << 0 << -1 << false << false;
        QTest::newRow("at the last of three") << 3 << 2 << true << false;
        QTest::newRow("in the middle") << 3 << 1 << true << true;
        QTest::newRow("at the first") << 3 << 0 << false << true;
        QTest::newRow("one entry") << 1 << 0 << false << false;
    }
    void historyEnablesBackAndForward()
    {
        QFETCH(int, entries);
        QFETCH(int, index);
        QFETCH(bool, back);
        QFETCH(bool, forward);
        TestTab tab;
        for (int i = 0; i < entries; ++i)
            tab.History()->Add()->SetSQL({QString::number(i)});
        // HistoryIndex is a public field, set here directly without showing an entry.
        tab.HistoryIndex = index;
        QCOMPARE(tab.IsActionEnabled(taBack), back);
        QCOMPARE(tab.IsActionEnabled(taForward), forward);
        // Clearing the history turns both actions off again.
        tab.ClearHistory();
        QVERIFY(!tab.IsActionEnabled(taBack));
        QVERIFY(!tab.IsActionEnabled(taForward));
    }

    // The history both kinds of tab share: a text run again moves to the
    // end; loading shows the last entry; Back and Forward stop at the ends.
    void historyRemembersAndWalksItsEntries()
    {
        TestTab tab;
        tab.Ran({QStringLiteral("select 1")});
        tab.Ran({QStringLiteral("select 2"), QStringLiteral("from t")});
        // This text matches "select 1" after trimming and ignoring case, so no entry is added. The
        // old entry moves behind "select 2" and keeps the text "select 1", and "select 3" follows:
        // 3 entries, index 2.
        tab.Ran({QStringLiteral(" SELECT 1 ")});
        tab.Ran({QStringLiteral("select 3")});
        QCOMPARE(tab.History()->Count(), 3);
        QCOMPARE(tab.History()->Items(1)->SQL(), QStringList{QStringLiteral("select 1")});
        QCOMPARE(tab.HistoryIndex, 2);

        tab.SetExecuteAtLoad(false);
        // AfterLoad shows the entry at HistoryIndex, "select 3", which becomes the first shown
        // text.
        tab.AfterLoad();
        // From index 2 two Backs reach index 0, and the third adds nothing to shown. The Forward
        // then shows "select 1" again at index 1.
        tab.Back();
        tab.Back();
        tab.Back();
        tab.Forward();
        // A two-line entry is shown with its lines joined by CR LF.
        QCOMPARE(tab.shown, (QStringList{"select 3", "select 1", "select 2\r\nfrom t", "select 1"}));
        QCOMPARE(tab.HistoryIndex, 1);
        // The first Forward reaches "select 3" at the end; the second adds nothing, so five texts
        // in all.
        tab.Forward();
        tab.Forward();
        QCOMPARE(tab.shown.last(), QStringLiteral("select 3"));
        QCOMPARE(tab.shown.size(), 5);
    }

    void printAndExportNeedAnOpenDataset_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("print") << int(taPrint);
        QTest::newRow("export") << int(taExport);
    }
    void printAndExportNeedAnOpenDataset()
    {
        QFETCH(int, action);
        TestTab tab;
        // Print and export are off with no dataset, on while it is open, and off again once it is
        // closed.
        QVERIFY(!tab.IsActionEnabled(TTabAction(action)));
        QPointer<TMemoryDataSet> data = Records(&tab, {{1}});
        tab.Show(data);
        QVERIFY(tab.IsActionEnabled(TTabAction(action)));
        data->Close();
        QVERIFY(!tab.IsActionEnabled(TTabAction(action)));
    }

    void aRecordLeftInEditIsPostedBeforeItsDatasetGoes()
    {
        TestTab tab;
        QPointer<TMemoryDataSet> data = Records(&tab, {{1, "a"}});
        QString posted;
        // Captures NAME when the post happens, so the value seen is the one typed before the swap.
        data->AfterPost = [&](TDataSet *dataSet) { posted = dataSet->FieldByName(QStringLiteral("NAME"))->AsString(); };
        tab.Show(data);
        data->Edit();
        data->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("kept"));
        // Replacing the dataset posts the record left in edit and then destroys the old dataset,
        // which the QPointer turns to null.
        tab.Show(Records(&tab));
        QCOMPARE(posted, QStringLiteral("kept"));
        QVERIFY(data.isNull());
    }

    void aFailingPostKeepsTheRecordAndItsDataset()
    {
        TestTab tab;
        TMemoryDataSet *data = Records(&tab, {{1, "a"}});
        // ID is required and then cleared, so posting on the swap has to fail.
        data->FieldByName(QStringLiteral("ID"))->SetRequired(true);
        tab.Show(data);
        data->Edit();
        data->FieldByName(QStringLiteral("ID"))->Clear();
        data->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("typed"));
        ShownMessages shown;
        // The failed post shows the field's error box, and Show throws EAbort. The tab keeps the
        // old dataset in edit with its typed text, still wired to DataSource1.
        QVERIFY_THROWS_EXCEPTION(EAbort, tab.Show(Records(&tab)));
        QCOMPARE(shown.texts, QStringList{QStringLiteral("Field 'ID' must have a value")});
        QCOMPARE(tab.DataSet(), data);
        QCOMPARE(data->State(), dsEdit);
        QCOMPARE(data->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("typed"));
        QCOMPARE(tab.DatasetFrame()->DataSource1->DataSet(), data);
        // BeforeSave tries to post the same record and fails the same way.
        QVERIFY_THROWS_EXCEPTION(EAbort, tab.BeforeSave());
        // Cancelling drops the edit before the tab is destroyed at the end of the test.
        data->Cancel();
    }
};

// Creates the application object that the grid, the clipboard and the dialogs need, then runs
// every slot.
QTEST_MAIN(TestDatasetTab)
#include "tst_datasettab.moc"

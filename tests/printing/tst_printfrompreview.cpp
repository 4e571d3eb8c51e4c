/*
 * Tests TPrintFromPreview, the print dialog opened from the preview. It covers filling the dialog
 * from a TdsPrinter, the page range choices, the limit on copies, the collate picture, and the
 * layout for exports. init installs a catalog with two fake printers: Draft, which has no paper
 * sources, and Office, which is the default. Tests that click or type first show the dialog and
 * wait until it is exposed, so the input reaches visible widgets.
 */
#include "printing/dsprinter.h"
#include "printing/printfrompreview.h"
#include "support/errormessage.h"
#include "support/sheetsink.h"

#include <QtTest>
#include <QtWidgets>

class TestPrintFromPreview : public QObject
{
    Q_OBJECT

    std::shared_ptr<SheetSinkCatalog> m_catalog;
    std::unique_ptr<ScopedPrinterCatalog> m_scope;

private slots:
    void init()
    {
        m_catalog = std::make_shared<SheetSinkCatalog>();
        m_catalog->Printers = {OfficePrinter(QStringLiteral("Draft")), OfficePrinter(QStringLiteral("Office"))};
        // Draft loses its bins so that a printer without paper sources can be tested.
        m_catalog->Printers[0].Bins.clear();
        m_catalog->DefaultPrinter = QStringLiteral("Office");
        m_scope = std::make_unique<ScopedPrinterCatalog>(m_catalog);
    }

    void cleanup()
    {
        m_scope.reset();
        m_catalog.reset();
    }

    void fillsItselfFromThePrinter()
    {
        TdsPrinter printer;
        printer.SetCopies(3);
        printer.Collate = true;
        TPrintFromPreview dialog;
        dialog.SetPrinter(&printer);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Print"));
        QCOMPARE(dialog.cbPrinter->count(), 2);
        // The catalog's default printer is selected, not the first one in the list.
        QCOMPARE(dialog.cbPrinter->currentText(), QStringLiteral("Office"));
        QCOMPARE(dialog.cbTray->count(), 2);
        // Office has two sources. The automatic choice comes first and reports code 7, and the
        // second source reports 2.
        QCOMPARE(dialog.cbTray->currentText(), QStringLiteral("Automatically select"));
        QCOMPARE(dialog.TrayCode(), 7);
        dialog.cbTray->setCurrentIndex(1);
        QCOMPARE(dialog.TrayCode(), 2);
        QCOMPARE(dialog.udCopies->value(), 3);
        QVERIFY(dialog.cbCollate->isChecked());
        QVERIFY(dialog.pbCollate->Collate);
        QVERIFY(dialog.rbAll->isChecked());
        // 0 stands for All, 1 for the current page and 2 for a page list, as the next test shows.
        QCOMPARE(dialog.RangeKind(), 0);

        // a printer without sources: an empty list and the printer's choice
        printer.SelectPrinter(0);
        dialog.SetPrinter(&printer);
        QCOMPARE(dialog.cbPrinter->currentText(), QStringLiteral("Draft"));
        QCOMPARE(dialog.cbTray->count(), 0);
        QCOMPARE(dialog.TrayCode(), 0);

        m_catalog->Printers[0].BinsFail = true;
        printer.SelectPrinter(0);
        // When reading the sources fails, SetPrinter raises an error with this message, and
        // ErrorOf returns that message.
        QCOMPARE(ErrorOf([&] { dialog.SetPrinter(&printer); }), QStringLiteral("DevCap Error"));
    }

    void theRangeFollowsTheChoices()
    {
        TPrintFromPreview dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Clicks land 10 px in from the left, on the button's label.
        const auto onItsText = [](QWidget *button) { return QPoint(10, button->height() / 2); };
        QTest::mouseClick(dialog.rbCurrent, Qt::LeftButton, {}, onItsText(dialog.rbCurrent));
        QCOMPARE(dialog.RangeKind(), 1);
        QTest::mouseClick(dialog.rbPages, Qt::LeftButton, {}, onItsText(dialog.rbPages));
        QCOMPARE(QApplication::focusWidget(), dialog.ePagesToPrint);
        // All is checked again so the next step can show that typing alone switches the choice to
        // Pages.
        dialog.rbAll->setChecked(true);
        // typing a list chooses "Pages"; clearing it keeps that choice
        QTest::keyClicks(dialog.ePagesToPrint, QStringLiteral("1,5,6,9-11"));
        QVERIFY(dialog.rbPages->isChecked());
        QCOMPARE(dialog.RangeKind(), 2);
        dialog.ePagesToPrint->selectAll();
        QTest::keyClick(dialog.ePagesToPrint, Qt::Key_Delete);
        QCOMPARE(dialog.ePagesToPrint->text(), QString());
        // An empty list still counts as Pages; the choice does not fall back to All.
        QCOMPARE(dialog.RangeKind(), 2);
    }

    void copiesStayBetween1And99()
    {
        TPrintFromPreview dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.udCopies->setFocus();
        // Down at the lower limit leaves the value at 1.
        QTest::keyClick(dialog.udCopies, Qt::Key_Down);
        QCOMPARE(dialog.udCopies->value(), 1);
        dialog.udCopies->selectAll();
        // Typing past 99 can never give a larger value. Only the limit is checked, not how the
        // extra digits are refused.
        QTest::keyClicks(dialog.udCopies, QStringLiteral("150"));
        QVERIFY(dialog.udCopies->value() <= 99);
        dialog.udCopies->setValue(99);
        QTest::keyClick(dialog.udCopies, Qt::Key_Up);
        QCOMPARE(dialog.udCopies->value(), 99);
        // setValue clamps to the maximum, and the text shows 99.
        dialog.udCopies->setValue(1000);
        QCOMPARE(dialog.udCopies->text(), QStringLiteral("99"));
    }

    void collatePictureShowsTheOrderOfTheSheets()
    {
        QList<int> collated;
        // With collation, the whole set 3, 2, 1 comes out twice. Without it, the copies of each
        // sheet come together: 1, 1, 2, 2, 3, 3.
        for (const auto &sheet : TCollatePicture::Sheets(true))
            collated.append(sheet.Number);
        QCOMPARE(collated, QList<int>({3, 2, 1, 3, 2, 1}));
        QList<int> uncollated;
        for (const auto &sheet : TCollatePicture::Sheets(false))
            uncollated.append(sheet.Number);
        QCOMPARE(uncollated, QList<int>({1, 1, 2, 2, 3, 3}));

        TPrintFromPreview dialog;
        // Grabbing the picture before and after the click shows that it is redrawn when the
        // checkbox changes.
        const QImage before = dialog.pbCollate->grab().toImage();
        dialog.cbCollate->click();
        QVERIFY(dialog.pbCollate->Collate);
        QVERIFY(dialog.pbCollate->grab().toImage() != before);
    }

    void anExportShowsOnlyThePages()
    {
        TPrintFromPreview dialog;
        // ArrangeForExport takes the title and the button that runs the export. The printer,
        // copies and tray groups are hidden, along with the other action buttons.
        dialog.ArrangeForExport(QStringLiteral("Export to PDF"), dialog.btnPDF);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Export to PDF"));
        for (QWidget *hidden : QList<QWidget *>{dialog.grPrinter, dialog.grCopies, dialog.grTray, dialog.btnPrinter,
                                                dialog.btnJPG})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        for (QWidget *shown : QList<QWidget *>{dialog.grRange, dialog.cbOpenDoc, dialog.btnPDF, dialog.btnCancel})
            QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
        QCOMPARE(dialog.btnPDF->text(), QStringLiteral("Ex&port"));
        // Return accepts the dialog through the export button.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestPrintFromPreview)
#include "tst_printfrompreview.moc"

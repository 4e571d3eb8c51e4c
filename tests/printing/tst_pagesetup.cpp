/*
 * Tests the page setup stored under [PageSettings] in an ini file. ApplyPageSettings copies it
 * onto a TdsPrinter, and TPageSetupForm shows and edits it. The file holds the paper's list
 * position and six distances in whole millimetres, which the printer takes times ten as 0.1 mm
 * units. Each test gets a fresh temporary folder from init, so the file exists only when a row
 * writes it. showPageSetup drives the dialog through ShowPageSetup, with a DialogRecorder standing
 * in for the user and collecting message boxes, and the helpers turn printer and dialog state into
 * one line each for comparison.
 */
#include "platform/core/exceptions.h"
#include "printing/dsprinter.h"
#include "printing/pagesetup.h"
#include "support/dialogrecorder.h"
#include "support/savedfiles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using FormAction = std::function<void(TPageSetupForm &)>;
// Lets data rows carry a dialog action in a QVariant column.
Q_DECLARE_METATYPE(FormAction)

namespace {

// The page settings as one line: size, then the six distances in 0.1 mm.
QString pageOf(const TdsPrinter &printer)
{
    const TdsPageSettings &page = printer.PageSettings();
    const TdsMargins &m = page.Margins();
    // Width x height comes first, then left, top, right, bottom, header and footer, the same order
    // as the keys in the file.
    return QStringLiteral("%1x%2 %3 %4 %5 %6 %7 %8")
        .arg(page.PageWidth()).arg(page.PageHeight())
        .arg(m.Left()).arg(m.Top()).arg(m.Right()).arg(m.Bottom()).arg(m.HeaderFromEdge()).arg(m.FooterFromEdge());
}

// What the dialog shows: the paper's list position, then the six edits.
QString shownBy(const TPageSetupForm &form)
{
    // currentIndex is -1 when no item is selected, as happens for an unknown stored size.
    QStringList values{QString::number(form.ePageSize->currentIndex())};
    for (const QLineEdit *edit : {form.eLeft, form.eTop, form.eRight, form.eBottom, form.eHeader, form.eFooter})
        values << edit->text();
    return values.join(QLatin1Char(' '));
}

// Selects all the edit's text and types over it.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // Ctrl+A selects everything, so Backspace clears the old value before the new text is typed.
    // Typing, rather than setText, goes through the edit's own key handling.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestPageSetup : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_ini;

    // The message boxes shown by the last showPageSetup.
    QStringList m_messages;

    // Shows the dialog through ShowPageSetup; the action fills it in and
    // presses a button. Returns the dialog's result.
    int showPageSetup(const FormAction &action)
    {
        // Stays -1 unless a TPageSetupForm reaches the callback.
        int result = -1;
        DialogRecorder recorder([&](QDialog &dialog) {
            auto *form = qobject_cast<TPageSetupForm *>(&dialog);
            // Any other dialog is rejected at once and leaves the result at -1.
            if (!form)
                return int(QDialog::Rejected);
            form->show();
            action(*form);
            // The result is read after the action, so it shows whether a button closed the dialog.
            // A dialog that is still open reports Rejected.
            result = form->result();
            return result;
        });
        ShowPageSetup(m_ini);
        m_messages = recorder.Messages;
        return result;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        // The path sits in this test's own folder, so files from earlier tests never carry over.
        m_ini = m_folder->filePath(QStringLiteral("TarvelDbRezovuzi.ini"));
    }

    void applyPageSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("page");
        // Without a file the printer gets A4 and these margins, even though it was set to A5
        // first. In the other rows, the file's millimetres appear here times ten.
        QTest::newRow("no file: the printing defaults") << QByteArray() << "2100x2970 100 200 100 200 100 100";
        QTest::newRow("Letter and every distance")
            << QByteArray("[PageSettings]\r\nPageSize=2\r\nLeft=15\r\nTop=25\r\nRight=5\r\nBottom=12\r\nHeader=8\r\n"
                          "Footer=7\r\n")
            << "2159x2794 150 250 50 120 80 70";
        QTest::newRow("Legal, missing keys take the defaults")
            << QByteArray("[PageSettings]\r\nPageSize=3\r\nTop=30\r\n") << "2159x3556 100 300 100 200 100 100";
        // A size outside the table leaves the printer's A5 in place, while every distance still
        // takes its default.
        QTest::newRow("an unknown size keeps the printer's")
            << QByteArray("[PageSettings]\r\nPageSize=-1\r\n") << "1480x2100 100 200 100 200 100 100";
    }
    void applyPageSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, page);
        if (!ini.isEmpty())
            WriteFile(m_ini, ini);
        TdsPrinter printer;
        printer.PageSettings().SetPageSize(psA5);
        printer.PageSettings().SetOrientation(poLandscape);
        ApplyPageSettings(printer, m_ini);
        QCOMPARE(pageOf(printer), page);
        // Orientation is not stored in the file, so the landscape set beforehand survives in every
        // row.
        QCOMPARE(printer.PageSettings().Orientation(), poLandscape);
    }

    void marginsThatLeaveNoRoomAreRefused()
    {
        // Side margins of 110 + 100 mm equal A4's 210 mm width and leave no printable width, which
        // ApplyPageSettings reports by throwing.
        WriteFile(m_ini, "[PageSettings]\r\nLeft=110\r\nRight=100\r\n");
        TdsPrinter printer;
        try {
            ApplyPageSettings(printer, m_ini);
            QFAIL("margins of 210 mm on A4 were taken");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("The margins leave no room to print on a page of 210 x 297 mm."));
        }
    }

    void dialogShows_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("shown");
        // The dialog's defaults, in millimetres, are pinned separately from the printing defaults:
        // bottom 30 and footer 20 here, against 20 and 10 there.
        QTest::newRow("no file: the dialog's defaults") << QByteArray() << "0 10 20 10 30 10 20";
        QTest::newRow("stored values") << QByteArray("[PageSettings]\r\nPageSize=1\r\nLeft=5\r\nFooter=12\r\n")
                                       << "1 5 20 10 30 10 12";
        // PageSize=9 matches none of the four list entries, so nothing is selected.
        QTest::newRow("an unknown size selects nothing") << QByteArray("[PageSettings]\r\nPageSize=9\r\n")
                                                         << "-1 10 20 10 30 10 20";
    }
    void dialogShows()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, shown);
        if (!ini.isEmpty())
            WriteFile(m_ini, ini);
        TPageSetupForm form(m_ini);
        QCOMPARE(form.windowTitle(), QStringLiteral("Page setup"));
        QCOMPARE(shownBy(form), shown);
        QCOMPARE(form.ePageSize->count(), 4);
    }

    // OK writes the paper's position and the six numbers; the next printer
    // takes them.
    void okStoresTheSettings()
    {
        const int result = showPageSetup([](TPageSetupForm &form) {
            form.ePageSize->setCurrentIndex(2);
            retype(form.eLeft, QStringLiteral("15"));
            // The spaces around 25 are accepted, and the file gets the bare number.
            retype(form.eBottom, QStringLiteral(" 25 "));
            QTest::mouseClick(form.btnOk, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(m_messages, QStringList());
        // OK writes every key, including the untouched Top, Right, Header and Footer with the
        // dialog's defaults. The keys come in a fixed order with CRLF line ends.
        QCOMPARE(ReadFile(m_ini), QByteArray("[PageSettings]\r\nPageSize=2\r\nLeft=15\r\nTop=20\r\nRight=10\r\n"
                                             "Bottom=25\r\nHeader=10\r\nFooter=20\r\n"));
        TdsPrinter printer;
        ApplyPageSettings(printer, m_ini);
        // Position 2 is Letter, and each stored millimetre value comes back times ten.
        QCOMPARE(pageOf(printer), QStringLiteral("2159x2794 150 200 100 250 100 200"));
    }

    // A bad value keeps the dialog open with a message naming the field
    // and writes nothing; the same for Cancel.
    void nothingIsWritten_data()
    {
        QTest::addColumn<FormAction>("action");
        QTest::addColumn<QString>("message");
        // Takes a pointer to an edit member so each row can spoil a different field. Top is set to
        // 33 first, so any write at all would change the file.
        const auto typeAndOk = [](QLineEdit *TPageSetupForm::*edit, const QString &text) {
            return FormAction([=](TPageSetupForm &form) {
                retype(form.eTop, QStringLiteral("33"));
                retype(form.*edit, text);
                QTest::mouseClick(form.btnOk, Qt::LeftButton);
            });
        };
        // These rows are rejected against the 0 to 10000 range: the letter O, empty text, a minus
        // sign, and a number too large for 32 bits.
        QTest::newRow("letter O for zero")
            << typeAndOk(&TPageSetupForm::eRight, QStringLiteral("1O"))
            << "Error: Right: \"1O\" is not a number of millimetres from 0 to 10000.";
        QTest::newRow("empty footer")
            << typeAndOk(&TPageSetupForm::eFooter, QString())
            << "Error: Footer: \"\" is not a number of millimetres from 0 to 10000.";
        QTest::newRow("negative")
            << typeAndOk(&TPageSetupForm::eLeft, QStringLiteral("-5"))
            << "Error: Left: \"-5\" is not a number of millimetres from 0 to 10000.";
        QTest::newRow("beyond 32 bits")
            << typeAndOk(&TPageSetupForm::eHeader, QStringLiteral("99999999999"))
            << "Error: Header: \"99999999999\" is not a number of millimetres from 0 to 10000.";
        // With PageSize=1 the paper is A5, 210 mm high. Top 33 plus bottom 190 makes 223 mm, which
        // leaves no room.
        QTest::newRow("no room left on A5")
            << typeAndOk(&TPageSetupForm::eBottom, QStringLiteral("190"))
            << "Error: The margins leave no room to print on a page of 148 x 210 mm.";
        QTest::newRow("Cancel") << FormAction([](TPageSetupForm &form) {
            retype(form.eLeft, QStringLiteral("12"));
            QTest::mouseClick(form.btnCancel, Qt::LeftButton);
        }) << QString();
    }
    void nothingIsWritten()
    {
        QFETCH(FormAction, action);
        QFETCH(QString, message);
        const QByteArray before("[PageSettings]\r\nPageSize=1\r\n");
        WriteFile(m_ini, before);
        const int result = showPageSetup([&](TPageSetupForm &form) {
            action(form);
            // Checked while the dialog is still running: an error message keeps it open, and
            // Cancel closes it.
            QCOMPARE(form.isVisible(), !message.isEmpty());
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
        // The file must match the bytes written before, so neither a bad value nor Cancel writes
        // anything.
        QCOMPARE(ReadFile(m_ini), before);
    }
};

QTEST_MAIN(TestPageSetup)
#include "tst_pagesetup.moc"

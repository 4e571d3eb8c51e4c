/*
 * Drives the text import wizard page by page with simulated mouse and key events. Each test writes
 * a small file into a temporary directory and opens a fresh wizard over it. After each step the
 * tests check the page title, the preview's view mode and its measured columns. Rejected input is
 * captured by a dialog recorder, and the advanced settings dialog is answered by a modal hook
 * instead of a user.
 */
#include "data/files/txtimportwizardadvancedform.h"
#include "data/files/txtimportwizardform.h"
#include "data/files/txtwizard.h"
#include "support/dialogrecorder.h"
#include "platform/core/sysutils.h"
#include "support/savedfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gathers the column names in preview order, so a whole set can be checked in one comparison.
QStringList namesOf(const TTxtWizard &preview)
{
    QStringList names;
    for (const TTxtColumn &column : preview.Columns())
        names << column.Name;
    return names;
}

// Gathers type indices in column order; three columns with only the third set to Currency give {0,
// 0, 3}.
QList<int> typesOf(const TTxtWizard &preview)
{
    QList<int> types;
    for (const TTxtColumn &column : preview.Columns())
        types << column.TypeIndex;
    return types;
}

// A click in the middle of a column of the preview's data area.
void clickColumn(TTxtWizard &preview, int column)
{
    int start = 0;
    for (int i = 0; i < column; ++i)
        start += preview.Columns().at(i).Width;
    // The start is the sum of the widths before the column, in characters. With widths 2, 4 and 5,
    // column 2 starts at 6 and its middle is 8. That value is shifted by the scrolled first
    // character, scaled to pixels, and given 1 more pixel to land inside the cell; the y offset
    // puts the click below the header.
    const int x = (start + preview.Columns().at(column).Width / 2 - preview.LeftChar()) * preview.CharWidth() + 1;
    QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(x, preview.HeaderHeight() + 5));
}

void retype(QLineEdit *box, const QString &text)
{
    box->setFocus();
    // Ctrl+A selects the current text so the typed text replaces it; with empty text nothing is
    // typed and the old text stays selected.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

} // namespace

class TestTxtImportWizard : public QObject
{
    Q_OBJECT
private:
    // Every wizard file reuses the same name in this directory, so each test overwrites the
    // previous file.
    QTemporaryDir m_dir;

    // A wizard over a file holding text, shown on its first page.
    std::unique_ptr<TTxtImportWizardForm> wizardOver(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("wizard.txt"));
        WriteFile(path, text);
        auto wizard = std::make_unique<TTxtImportWizardForm>();
        wizard->FileName = path;
        wizard->show();
        return wizard;
    }

private slots:
    void delimitedFileStepByStep()
    {
        auto w = wizardOver("id;name;score\n1;Ann;1.5\n2;Bob;2.25\n");
        QCOMPARE(w->windowTitle(), QStringLiteral("Text import wizard (step 1 of 3)"));
        QCOMPARE(w->lblInfo->text(), QStringLiteral(" Choose the file type that best describes your data"));
        QVERIFY(w->rbDelimited->isChecked());
        // The header box starts unchecked; the click makes the first line supply the column names.
        QVERIFY(!w->cbHeader->isChecked());
        QTest::mouseClick(w->cbHeader, Qt::LeftButton);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);

        QCOMPARE(w->windowTitle(), QStringLiteral("Text import wizard (step 2 of 3)"));
        QCOMPARE(w->lblInfo->text(), QStringLiteral(" Set delimiter"));
        QVERIFY(w->pDelimited->isVisible());
        QVERIFY(w->rbSemicolon->isChecked());
        QCOMPARE(w->Preview->ViewMode(), 2);
        QCOMPARE(namesOf(*w->Preview), QStringList({"id", "name", "score"}));
        QVERIFY(w->Preview->isVisible());

        QTest::mouseClick(w->rbComma, Qt::LeftButton);
        QVERIFY(w->Preview->CsvFormat());
        // A comma appears nowhere in the semicolon-separated text, so each line stays whole as a
        // single column.
        QCOMPARE(w->Preview->Columns().size(), 1);
        QTest::mouseClick(w->rbTab, Qt::LeftButton);
        QVERIFY(!w->Preview->CsvFormat());
        QTest::mouseClick(w->rbOther, Qt::LeftButton);
        QVERIFY(w->eDelimiter->isEnabled());
        QCOMPARE(w->Preview->ViewMode(), 0);   // the box is empty
        QTest::keyClicks(w->eDelimiter, QStringLiteral(";"));
        QCOMPARE(w->Preview->ViewMode(), 2);
        QCOMPARE(w->Delimiter(), QLatin1Char(';'));
        QCOMPARE(w->Preview->Columns().size(), 3);

        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->Preview->ViewMode(), 4);
        QCOMPARE(w->btnNext->text(), QStringLiteral("&Finish"));
        QCOMPARE(w->eFieldName->text(), QStringLiteral("id"));
        clickColumn(*w->Preview, 2);
        QCOMPARE(w->Preview->ActiveColumn(), 2);
        QCOMPARE(w->eFieldName->text(), QStringLiteral("score"));
        retype(w->eFieldName, QStringLiteral("Amount"));
        w->eDataType->setFocus();
        // Each Down moves one entry from index 0, so three presses reach index 3.
        QTest::keyClick(w->eDataType, Qt::Key_Down);   // Integer
        QTest::keyClick(w->eDataType, Qt::Key_Down);   // Float
        QTest::keyClick(w->eDataType, Qt::Key_Down);   // Currency
        QCOMPARE(typesOf(*w->Preview), QList<int>({0, 0, 3}));

        // back to the delimiter and on again: the columns keep their names and types
        QTest::mouseClick(w->btnPrevious, Qt::LeftButton);
        QCOMPARE(w->Preview->ViewMode(), 2);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(namesOf(*w->Preview), QStringList({"id", "name", "Amount"}));
        QCOMPARE(typesOf(*w->Preview), QList<int>({0, 0, 3}));
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        // Next acts as Finish on the last page and closes the wizard with mrOk.
        QCOMPARE(w->result(), int(mrOk));
    }

    void refusesAMissingDelimiterAndBadNames()
    {
        auto w = wizardOver("id;name;town\n1;Ann;Oslo\n");
        DialogRecorder dialogs;
        QTest::mouseClick(w->cbHeader, Qt::LeftButton);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QTest::mouseClick(w->rbOther, Qt::LeftButton);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        // An empty Other delimiter keeps the wizard on page 2 and raises exactly one message.
        QCOMPARE(w->CurrentPage(), 2);
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY(dialogs.Messages.first().contains(QStringLiteral("delimiter")));

        QTest::keyClicks(w->eDelimiter, QStringLiteral(";"));
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->CurrentPage(), 3);
        // NAME clashes with the existing name column, so the name check ignores letter case.
        retype(w->eFieldName, QStringLiteral("NAME"));
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QVERIFY(w->isVisible());
        QVERIFY(dialogs.Messages.last().endsWith(QStringLiteral(": Two columns are named name.")));
        retype(w->eFieldName, QString());
        // The empty retype leaves the old name selected, so Space replaces it; a name of only a
        // space counts as no name, and columns are numbered from 1 in the message.
        QTest::keyClick(w->eFieldName, Qt::Key_Space);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QVERIFY(dialogs.Messages.last().endsWith(QStringLiteral(": Column 1 has no name.")));
        retype(w->eFieldName, QStringLiteral("key"));
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        // Once the names are valid, Finish hides the wizard.
        QVERIFY(!w->isVisible());
        QCOMPARE(namesOf(*w->Preview), QStringList({"key", "name", "town"}));
    }

    void advancedSettingsRoundTrip()
    {
        // The quoted header makes the wizard pick comma, and the quotes are removed from the
        // measured names.
        auto w = wizardOver("\"id\",\"name\",\"town\"\n1,\"Ann\",Oslo\n");
        QCOMPARE(w->DateFormat, QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(w->FloatFormat, QStringLiteral("#0.00"));
        QTest::mouseClick(w->cbHeader, Qt::LeftButton);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QVERIFY(w->rbComma->isChecked());
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(namesOf(*w->Preview), QStringList({"id", "name", "town"}));
        QStringList shown;
        // Records the values the advanced dialog opens with, then edits them and returns mrOk as
        // if OK were pressed; the cast assumes the modal dialog is that form.
        ScopedModalHook hook([&](QDialog &dialog) {
            auto &form = static_cast<TTxtImportWizardAdvancedForm &>(dialog);
            shown << form.eDecimalSep->text() << form.eDateFormat->text() << form.eTrue->text();
            shown << (form.eCsvFormat->isChecked() ? "csv" : "plain");
            form.eDecimalSep->clear();
            form.eThousandSep->setText(QStringLiteral("'"));
            form.eDateFormat->setText(QStringLiteral("yyyy-mm-dd"));
            form.eTrimStr->setChecked(true);
            return int(mrOk);
        });
        QTest::mouseClick(w->btnAdvanced, Qt::LeftButton);
        // The decimal separator shown comes from FormatSettings; clearing its box leaves a null
        // character in the wizard.
        QCOMPARE(shown, QStringList({QString(FormatSettings().DecimalSeparator), "dd.mm.yyyy", "T", "csv"}));
        QVERIFY(w->DecimalSeparator.isNull());
        QCOMPARE(w->ThousandSeparator, QLatin1Char('\''));
        QCOMPARE(w->DateFormat, QStringLiteral("yyyy-mm-dd"));
        QVERIFY(w->TrimStrings);
        // measuring again keeps the names whole
        QCOMPARE(namesOf(*w->Preview), QStringList({"id", "name", "town"}));
    }

    void fixedWidthBreaksByClicks()
    {
        auto w = wizardOver("1   Ann  Oslo\n22  Bob  Rome\n");
        // The space runs line up in both lines, so fixed width is chosen and breaks are guessed at
        // characters 4 and 9.
        QVERIFY(w->rbFixed->isChecked());
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->lblInfo->text(), QStringLiteral(" Set field widths"));
        QVERIFY(w->pFixed->isVisible());
        QCOMPARE(w->Preview->ViewMode(), 1);
        QVERIFY(w->Preview->Breaks().at(4));
        QVERIFY(w->Preview->Breaks().at(9));
        // a click on the ruler takes the second break away
        const int cw = w->Preview->CharWidth();
        // A y of 5 hits the ruler rather than the data area, and the click at character 9 removes
        // that break.
        QTest::mouseClick(w->Preview, Qt::LeftButton, {}, QPoint(9 * cw + 1, 5));
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->Preview->ViewMode(), 3);
        QCOMPARE(namesOf(*w->Preview), QStringList({"Column1", "Column2"}));
        // With only the break at 4 left, the second column runs to the end of the 13-character
        // line "1   Ann  Oslo", which gives 13 - 4 = 9.
        QCOMPARE(w->Preview->Columns().at(1).Width, 9);
    }
};

// QTEST_MAIN supplies main, which runs each private slot as a test.
QTEST_MAIN(TestTxtImportWizard)
#include "tst_txtimportwizard.moc"

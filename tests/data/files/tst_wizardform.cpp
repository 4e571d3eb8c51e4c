/*
 * Tests TWizardForm, the base of step-by-step dialogs. A three-page subclass records its Init,
 * BeforeChange and AfterChange hooks into calls and lets CanGoNext be switched off, and each test
 * drives it with button clicks, Escape or the modal hook. The tests check the order of pages and
 * hooks, the step count in the window title, button texts and enabling, focus on each page's edit
 * box, skipping of disabled pages, and the result the dialog closes with.
 */
#include "data/files/wizardform.h"
#include "platform/widgets/modal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {

// A wizard of three pages, each with an edit box, that records its hooks.
class ThreePageWizard : public TWizardForm
{
public:
    // Page 1 is the form's own tabStartPage; pages 2 and 3 are new widgets handed to AddPage, and
    // every page gets an edit box named after its number so focus can be checked.
    ThreePageWizard()
    {
        setWindowTitle(QStringLiteral("Text import wizard"));
        for (int page = 1; page <= 3; ++page) {
            QWidget *widget = page == 1 ? tabStartPage : new QWidget;
            auto *edit = new QLineEdit(widget);
            edit->setObjectName(QStringLiteral("edit%1").arg(page));
            if (page > 1)
                AddPage(widget);
        }
    }

    // Hook calls in order, as text such as "Before 1>2" or "After 3>2 back on 2".
    QStringList calls;
    // Returned by CanGoNext; false keeps Next on the current page.
    bool allowNext = true;

protected:
    void Init() override { calls << QStringLiteral("Init"); }
    void BeforeChange(int from, int to, bool forward) override
    {
        calls << QStringLiteral("Before %1>%2%3").arg(from).arg(to).arg(forward ? "" : " back");
    }
    void AfterChange(int from, int to, bool forward) override
    {
        // CurrentPage is appended so a test can see that the page has already changed when
        // AfterChange runs.
        calls << QStringLiteral("After %1>%2%3 on %4").arg(from).arg(to).arg(forward ? "" : " back").arg(CurrentPage());
    }
    bool CanGoNext() override { return allowNext; }
};

// The title expected on step n of m, built from the title the constructor sets.
QString step(int n, int m)
{
    return QStringLiteral("Text import wizard (step %1 of %2)").arg(n).arg(m);
}

} // namespace

class TestWizardForm : public QObject
{
    Q_OBJECT
private slots:
    void layout()
    {
        ThreePageWizard wizard;
        QCOMPARE(wizard.size(), QSize(666, 452));
        QCOMPARE(wizard.btnPrevious->text(), QStringLiteral("< &Previous"));
        QCOMPARE(wizard.btnNext->text(), QStringLiteral("&Next >"));
        QCOMPARE(wizard.btnCancel->text(), QStringLiteral("&Cancel"));
        QCOMPARE(wizard.btnNext->size(), QSize(89, 28));
        QCOMPARE(wizard.PageCount(), 3);
    }

    void stepsThroughToFinish()
    {
        ThreePageWizard wizard;
        wizard.show();
        QCOMPARE(wizard.windowTitle(), step(1, 3));
        QVERIFY(!wizard.btnPrevious->isEnabled());
        // Showing calls Init and then AfterChange from page 0 to 1 with no BeforeChange, so 0
        // stands for no page before the first.
        QCOMPARE(wizard.calls, QStringList({QStringLiteral("Init"), QStringLiteral("After 0>1 on 1")}));
        QVERIFY(wizard.focusWidget());
        QCOMPARE(wizard.focusWidget()->objectName(), QStringLiteral("edit1"));

        wizard.calls.clear();
        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
        QCOMPARE(wizard.windowTitle(), step(2, 3));
        QCOMPARE(wizard.calls, QStringList({QStringLiteral("Before 1>2"), QStringLiteral("After 1>2 on 2")}));
        QCOMPARE(wizard.focusWidget()->objectName(), QStringLiteral("edit2"));
        QVERIFY(wizard.btnPrevious->isEnabled());
        QCOMPARE(wizard.btnNext->text(), QStringLiteral("&Next >"));

        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
        QCOMPARE(wizard.windowTitle(), step(3, 3));
        // On the last page Next reads Finish.
        QCOMPARE(wizard.btnNext->text(), QStringLiteral("&Finish"));

        wizard.calls.clear();
        QTest::mouseClick(wizard.btnPrevious, Qt::LeftButton);
        QCOMPARE(wizard.calls, QStringList({QStringLiteral("Before 3>2 back"), QStringLiteral("After 3>2 back on 2")}));
        QCOMPARE(wizard.windowTitle(), step(2, 3));
        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);

        // Next on the last page finishes: the dialog hides and its result is mrOk.
        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(mrOk));
    }

    void canGoNextHoldsThePage()
    {
        ThreePageWizard wizard;
        wizard.show();
        wizard.allowNext = false;
        wizard.calls.clear();
        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
        QCOMPARE(wizard.CurrentPage(), 1);
        // A refused CanGoNext stops before any hook runs.
        QVERIFY(wizard.calls.isEmpty());
    }

    void disabledPagesAreSkippedAndNotCounted()
    {
        ThreePageWizard wizard;
        wizard.Page(2)->setEnabled(false);
        wizard.show();
        // The disabled page 2 is left out of the count, so the title reads step 1 of 2, Next jumps
        // from 1 to 3, and Finish already shows there.
        QCOMPARE(wizard.windowTitle(), step(1, 2));
        wizard.calls.clear();
        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
        QCOMPARE(wizard.CurrentPage(), 3);
        QCOMPARE(wizard.windowTitle(), step(2, 2));
        QCOMPARE(wizard.calls.first(), QStringLiteral("Before 1>3"));
        QCOMPARE(wizard.btnNext->text(), QStringLiteral("&Finish"));
        QTest::mouseClick(wizard.btnPrevious, Qt::LeftButton);
        // Previous skips the disabled page the same way.
        QCOMPARE(wizard.CurrentPage(), 1);
    }

    void escapeCancels()
    {
        ThreePageWizard wizard;
        wizard.show();
        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
        QTest::keyClick(&wizard, Qt::Key_Escape);
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(mrCancel));
    }

    void showingAgainStartsOverWithOneStepText()
    {
        ThreePageWizard wizard;
        wizard.show();
        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
        wizard.hide();
        wizard.show();
        QCOMPARE(wizard.CurrentPage(), 1);
        // Showing again returns to page 1 and rebuilds the step text from the base title, without
        // stacking a second step suffix.
        QCOMPARE(wizard.windowTitle(), step(1, 3));
        wizard.hide();
        wizard.setWindowTitle(QStringLiteral("Other"));
        wizard.show();
        // A title set while hidden becomes the new base for the step text.
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Other (step 1 of 3)"));
    }

    void runsModallyThroughTheHook()
    {
        ThreePageWizard wizard;
        // Under the hook, ExecModal is expected to return what the hook returns; three GoNext
        // calls from page 1 pass pages 2 and 3 and finish with mrOk.
        ScopedModalHook hook([](QDialog &dialog) {
            auto &w = static_cast<ThreePageWizard &>(dialog);
            w.show();
            w.GoNext();
            w.GoNext();
            w.GoNext();
            return w.result();
        });
        QCOMPARE(ExecModal(wizard), int(mrOk));
    }
};

QTEST_MAIN(TestWizardForm)
#include "tst_wizardform.moc"

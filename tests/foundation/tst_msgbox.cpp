/*
 * Tests the message box: its sizing rule, button sets and Escape results, how the text area fits
 * its text, the routines that show boxes, and the placement text that saves and restores a form's
 * geometry. Modal dialogs never wait for a user here. Each test installs a ScopedModalHook whose
 * callback receives the dialog and returns the answer, so the callback can also record titles and
 * texts. Uncaught exceptions are checked by sending an event to an object that throws, which
 * relies on the program's own application object built in main.
 */
#include "foundation/iniutils.h"
#include "foundation/msgbox.h"
#include "platform/core/exceptions.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/application.h"
#include "platform/widgets/modal.h"

#include <QtTest>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

// Object whose handling of a User event throws, so a test can see what the application does with
// an exception escaping event delivery; any other event goes to QObject as usual.
class Thrower : public QObject
{
    Q_OBJECT
public:
    // Chooses the exception: EAbort when set, otherwise an Exception carrying a message text.
    bool silent = false;
protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            if (silent)
                throw EAbort();
            throw Exception(QStringLiteral("Table not found"));
        }
        return QObject::event(e);
    }
};

class TestMsgBox : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the wrapped text height and the screen height, and the sizing MessageBoxSize
    // must return for them. The text area is capped at two thirds of the screen, computed as
    // screen / 3 * 2 with integer division, so for 901 that is 300 * 2 = 600, the same as for 900.
    // In these rows the client height is the text height plus 95, but never less than 118, so a
    // text height of 18 gives 118 rather than 113.
    void sizing_data()
    {
        QTest::addColumn<int>("wrapped");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("textHeight");
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<int>("clientHeight");
        QTest::newRow("one line keeps the designed height") << 18 << 900 << 18 << false << 118;
        QTest::newRow("grows with the text") << 200 << 900 << 200 << false << 295;
        // 3600 pixels exceed the 600 cap, so the text area is cut to 600 and needs a scroll bar;
        // the client height is 600 + 95 = 695.
        QTest::newRow("200 lines scroll at two thirds") << 3600 << 900 << 600 << true << 695;
        QTest::newRow("odd screen height") << 1000 << 901 << 600 << true << 695;
    }
    void sizing()
    {
        QFETCH(int, wrapped);
        QFETCH(int, screen);
        QFETCH(int, textHeight);
        QFETCH(bool, scrollBar);
        QFETCH(int, clientHeight);
        const MessageBoxSizing s = MessageBoxSize(wrapped, screen);
        QCOMPARE(s.textHeight, textHeight);
        QCOMPARE(s.scrollBar, scrollBar);
        QCOMPARE(s.clientHeight, clientHeight);
    }

    // Maps a set number to the captions of its visible buttons, in order, and to the result that
    // Escape leaves; only the set with a single OK button gives 1.
    void buttonSets_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<int>("escape");
        QTest::newRow("0") << 0 << QStringList{"&OK"} << 1;
        QTest::newRow("1") << 1 << QStringList{"&OK", "&Cancel"} << 2;
        QTest::newRow("2") << 2 << QStringList{"&Yes", "&No"} << 2;
        QTest::newRow("3") << 3 << QStringList{"&Yes", "&No", "&Cancel"} << 2;
        QTest::newRow("4") << 4 << QStringList{"&Yes", "&No", "&Cancel", "&All"} << 2;
    }
    void buttonSets()
    {
        QFETCH(int, set);
        QFETCH(QStringList, captions);
        QFETCH(int, escape);
        TdsMessageBox box(QStringLiteral("text"), QStringLiteral("Caption"), set, 0);
        QStringList shown;
        for (QPushButton *b : box.VisibleButtons())
            shown << b->text();
        QCOMPARE(shown, captions);
        QCOMPARE(box.windowTitle(), QStringLiteral("Caption"));
        // The box is shown before the key press so that it can receive the key and set its result.
        box.show();
        QTest::keyClick(&box, Qt::Key_Escape);
        QCOMPARE(box.result(), escape);
    }

    // The text area is as high as its text needs: no line hidden below it,
    // no scroll bar over it.
    void textFitsItsArea_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << "Table \"ORDERS\" not found.";
        QTest::newRow("words wrapped")
            << "A message that has to wrap over more than one line because it is wider than the text area "
               "of the box, which is a little less than five hundred pixels wide, so it takes three lines.";
        // The path has no blank to break at, so it must wrap inside the area without a horizontal
        // scroll bar appearing.
        QTest::newRow("path without blanks")
            << "Cannot open file \"/home/user/.local/share/TarvelDbRezovuzi/history/a_really_long_connection_"
               "name_for_the_accounting_database_server_2026-12-13_17-45-00.tvlnk\". No such file or directory";
        // The CR LF pairs and the empty line are part of the height the area must fit.
        QTest::newRow("CR LF lines") << "The rows were copied.\r\nSecond line.\r\n\r\nAfter an empty line.";
    }
    void textFitsItsArea()
    {
        QFETCH(QString, text);
        TdsMessageBox box(text, QStringLiteral("Error"), 0, 2);
        // The box must be shown and exposed before the scroll bars are checked, because the text
        // area gets its real size and wrapping only then; a vertical maximum of 0 means every line
        // fits.
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.TextArea()->verticalScrollBar()->maximum(), 0);
        QVERIFY(!box.TextArea()->horizontalScrollBar()->isVisible());
    }

    void longTextScrollsAndCanBeCopied()
    {
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("line %1").arg(i);
        // The 200 lines are meant to exceed the cap, so the height follows the screen: on a
        // 900-pixel screen the text gets 600 and the box 45 + 600 + 50 = 695.
        TdsMessageBox box(lines.join(QLatin1Char('\n')), QStringLiteral("Error"), 0, 2);
        const int screen = QGuiApplication::primaryScreen()->geometry().height();
        QCOMPARE(box.TextHeight(), screen / 3 * 2);
        QCOMPARE(box.height(), 45 + screen / 3 * 2 + 50);
        QCOMPARE(box.TextArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The area is read-only but still selectable, so the whole message can be copied;
        // selecting all starts at the first line.
        QVERIFY(box.TextArea()->isReadOnly());
        box.TextArea()->selectAll();
        QVERIFY(box.TextArea()->textCursor().selectedText().startsWith(QLatin1String("line 0")));

        // A one-line message keeps the box at its designed height, the lower bound of the sizing.
        TdsMessageBox small(QStringLiteral("One line."), QStringLiteral("Error"), 0, 2);
        QCOMPARE(small.height(), int(TdsMessageBox::DesignedHeight));
    }

    void confirmAnsweredThroughTheHook_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::newRow("yes") << int(mrYes) << true;
        QTest::newRow("no") << int(mrNo) << false;
        QTest::newRow("closed") << int(mrCancel) << false;
    }
    void confirmAnsweredThroughTheHook()
    {
        QFETCH(int, answer);
        QFETCH(bool, result);
        QString asked;
        // The hook receives the dialog that Confirm would show and returns the answer in its
        // place; only mrYes makes Confirm true, and closing counts as no.
        ScopedModalHook hook([&](QDialog &dialog) {
            // The static cast relies on Confirm showing a TdsMessageBox; the title and text are
            // recorded to check what was asked.
            auto &box = static_cast<TdsMessageBox &>(dialog);
            asked = box.windowTitle() + QLatin1Char('|') + box.Text();
            return answer;
        });
        QCOMPARE(Confirm(QStringLiteral("Delete connection?")), result);
        QCOMPARE(asked, QStringLiteral("Question|Delete connection?"));
    }

    void errorAndAbort()
    {
        QStringList shown;
        ScopedModalHook hook([&](QDialog &dialog) {
            shown << dialog.windowTitle();
            return int(mrOk);
        });
        ShowInfo(QStringLiteral("done"));
        // ShowErrorAndAbort shows its box first and then throws EAbort, so the hook still records
        // an Error title after Info.
        QVERIFY_THROWS_EXCEPTION(EAbort, ShowErrorAndAbort(QStringLiteral("bad")));
        QCOMPARE(shown, (QStringList{"Info", "Error"}));
    }

    void uncaughtErrorsReachTheStandardBox()
    {
        QStringList shown;
        ScopedModalHook hook([&](QDialog &dialog) {
            // Uncaught errors are shown in a standard QMessageBox, not a TdsMessageBox, which is
            // what the qobject_cast expects.
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            shown << box->windowTitle() + QLatin1Char('|') + box->text();
            return int(QMessageBox::Ok);
        });
        QCoreApplication::setApplicationName(QStringLiteral("Tarvel Databas Rezovuzi"));
        Thrower thrower;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &event);
        // The second event throws EAbort, which must pass without a box: the list holds only one
        // entry, titled with the application name and carrying the exception's message.
        thrower.silent = true;
        QCoreApplication::sendEvent(&thrower, &event);
        QCOMPARE(shown, QStringList{"Tarvel Databas Rezovuzi|Table not found"});
    }

    // Placement text is left, top, right and bottom, then a maximised flag, split by | or ;. Right
    // and bottom are exclusive, so 10|20|610|420 gives 600 by 400. The form starts at 300,200
    // sized 400x300, and a value that does not fit the desktop keeps the form's own value: x 5000
    // becomes 300 while y stays 20, and a width of 8990 becomes 400.
    void formPlacement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<bool>("maximised");
        const QRect designed(300, 200, 400, 300);
        QTest::newRow("pipes") << "10|20|610|420|0" << QRect(10, 20, 600, 400) << false;
        QTest::newRow("semicolons") << "10;20;610;420;0" << QRect(10, 20, 600, 400) << false;
        QTest::newRow("zero position") << "0|0|724|568|0" << QRect(0, 0, 724, 568) << false;
        QTest::newRow("off the desktop keeps position") << "5000|20|5600|420|0" << QRect(300, 20, 600, 400) << false;
        QTest::newRow("too wide keeps the width") << "10|20|9000|420|0" << QRect(10, 20, 400, 400) << false;
        QTest::newRow("too high keeps the height") << "10|20|610|9000|0" << QRect(10, 20, 600, 300) << false;
        // A field that does not parse stops the reading: the width falls back to 400 and the
        // height to 300, although the bottom of 420 alone would be valid.
        QTest::newRow("garbage after position") << "10|20|x|420|0" << QRect(10, 20, 400, 300) << false;
        QTest::newRow("empty") << "" << designed << false;
        QTest::newRow("maximised") << "10|20|610|420|1" << QRect(10, 20, 600, 400) << true;
    }
    void formPlacement()
    {
        QFETCH(QString, text);
        QFETCH(QRect, expected);
        QFETCH(bool, maximised);
        QWidget form;
        form.setObjectName(QStringLiteral("MainForm"));
        form.setGeometry(300, 200, 400, 300);
        ApplyFormPlacement(&form, text);
        QCOMPARE(QRect(form.pos(), form.size()), expected);
        QCOMPARE(bool(form.windowState() & Qt::WindowMaximized), maximised);
    }

    void formPlacementThroughTheIniFile()
    {
        QTemporaryDir dir;
        TIniFile ini(dir.filePath(QStringLiteral("TarvelDbRezovuzi.ini")));
        QWidget form;
        form.setObjectName(QStringLiteral("MainForm"));
        form.setGeometry(30, 40, 500, 350);
        // Save uses the object name as the key in the FormPlacement section, with exclusive right
        // and bottom: 30 + 500 = 530 and 40 + 350 = 390.
        SaveFormPlacement(&form, ini);
        QCOMPARE(ini.ReadString(QStringLiteral("FormPlacement"), QStringLiteral("MainForm"), QString()),
                 QStringLiteral("30|40|530|390|0"));
        QWidget other;
        other.setObjectName(QStringLiteral("MainForm"));
        // A fresh widget with the same object name reads that entry back, so the name is what
        // links a saved placement to a loaded one.
        LoadFormPlacement(&other, ini);
        QCOMPARE(QRect(other.pos(), other.size()), QRect(30, 40, 500, 350));
    }
};

int main(int argc, char **argv)
{
    // A TApplication is built in place of the standard test main, so the events sent in
    // uncaughtErrorsReachTheStandardBox go through its handling of uncaught exceptions.
    TApplication app(argc, argv);
    TestMsgBox test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_msgbox.moc"

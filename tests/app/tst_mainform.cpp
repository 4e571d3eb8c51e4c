/*
 * Shows the main form, waits until its window is exposed on screen, and checks that the window
 * caption matches the expected title.
 */
#include "app/mainform.h"

#include <QtTest>

class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void showsWithItsCaption()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarvel Database Rezovuzi"));
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"

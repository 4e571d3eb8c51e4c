/*
 * Checks ApplyFormPlacement on a two-monitor desktop. main writes a screen layout for the
 * offscreen platform before the application starts, and initTestCase confirms that layout. Each
 * row gives a saved placement as left, top, right, bottom and a fifth value, separated by | or ;.
 */
#include "foundation/iniutils.h"

#include <QtTest>

// Form placement on a desktop of two monitors: the main one at 0,0 and one to
// its left and above it, so that the desktop holds negative positions.
class TestIniUtils : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        // The virtual desktop is 1024 + 800 = 1824 wide and runs from y -100 down to 668, 768
        // high.
        QCOMPARE(QGuiApplication::primaryScreen()->virtualGeometry(), QRect(-1024, -100, 1824, 768));
    }

    void placementOnTheWholeDesktop_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("on the left monitor") << "-900|-50|-300|350|0" << QRect(-900, -50, 600, 400);
        QTest::newRow("at the desktop's corner") << "-1024;-100;-24;600;0" << QRect(-1024, -100, 1000, 700);
        // Where a placement leaves the desktop, the expected rect takes the form's own x 300 or y
        // 200 on that axis. A width above 1824 gives way to the form's own 400.
        QTest::newRow("right of the desktop") << "900|20|1300|420|0" << QRect(300, 20, 400, 400);
        QTest::newRow("above the desktop") << "10|-300|610|100|0" << QRect(10, 200, 600, 400);
        QTest::newRow("wider than the desktop") << "-1000|0|900|500|0" << QRect(-1000, 0, 400, 500);
    }
    void placementOnTheWholeDesktop()
    {
        QFETCH(QString, text);
        QFETCH(QRect, expected);
        QWidget form;
        form.setGeometry(300, 200, 400, 300);
        ApplyFormPlacement(&form, text);
        QCOMPARE(QRect(form.pos(), form.size()), expected);
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "main", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1},
        {"name": "left", "x": -1024, "y": -100, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1}]})");
    file.close();
    // Set before QApplication is built, because the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestIniUtils test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_iniutils.moc"

/*
 * Tests two pieces of the controls library with QtTest: the arrow region that
 * TdsMarker::ArrowShape builds, and the dot positions that TSplitter::GripDots returns.
 * Data-driven cases check these helpers on fixed rectangles. Widget cases then show real windows
 * and check that a shown marker's mask and a painted splitter handle match the same helpers. Those
 * widget cases wait for the window to become active or exposed before they read pixels or focus.
 */
#include "foundation/controls/dsmarker.h"
#include "foundation/controls/extcontrols.h"

#include <QtTest>
#include <QtWidgets>

class TestControls : public QObject
{
    Q_OBJECT
private slots:
    void arrowShape_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QList<QPoint>>("inside");
        QTest::addColumn<QList<QPoint>>("outside");
        // a 10 x 10 marker: the tip is the middle of the side the arrow points to
        QTest::newRow("up") << 0 << QList<QPoint>{{5, 1}, {1, 9}, {8, 9}} << QList<QPoint>{{0, 0}, {9, 0}, {1, 2}};
        QTest::newRow("down") << 1 << QList<QPoint>{{5, 8}, {1, 0}, {8, 0}} << QList<QPoint>{{0, 9}, {9, 9}, {1, 7}};
        QTest::newRow("left") << 2 << QList<QPoint>{{1, 5}, {9, 1}, {9, 8}} << QList<QPoint>{{0, 0}, {0, 9}, {2, 1}};
        QTest::newRow("right") << 3 << QList<QPoint>{{8, 5}, {0, 1}, {0, 8}} << QList<QPoint>{{9, 0}, {9, 9}, {7, 1}};
    }
    void arrowShape()
    {
        QFETCH(int, direction);
        QFETCH(QList<QPoint>, inside);
        QFETCH(QList<QPoint>, outside);
        // Direction goes in as quint8. The rows use 0 to 3 in the order up, down, left, right,
        // which matches TdsMarker::mdUp and mdDown as used below.
        const QRegion shape = TdsMarker::ArrowShape(quint8(direction), 10, 10);
        for (const QPoint &p : inside)
            QVERIFY2(shape.contains(p), qPrintable(QStringLiteral("(%1, %2) missing").arg(p.x()).arg(p.y())));
        for (const QPoint &p : outside)
            QVERIFY2(!shape.contains(p), qPrintable(QStringLiteral("(%1, %2) shown").arg(p.x()).arg(p.y())));
    }

    void markerShowsAboveItsOwnerWithoutTakingTheFocus()
    {
        QWidget window;
        auto *edit = new QLineEdit(&window);
        window.resize(300, 200);
        window.show();
        // The window must be active before focus is set, so that the later focus checks after
        // clicking the marker mean something.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();

        // The marker has the window as its parent, yet it is expected to be a window of its own,
        // placed at a global screen position.
        auto *marker = new TdsMarker(&window);
        marker->resize(10, 10);
        marker->SetMarkerColor(Qt::blue);
        marker->SetDirection(TdsMarker::mdDown);
        marker->ShowMarker(window.mapToGlobal(QPoint(40, 20)));
        QVERIFY(marker->isVisible());
        QVERIFY(marker->isWindow());
        QCOMPARE(marker->pos(), window.mapToGlobal(QPoint(40, 20)));
        QCOMPARE(marker->size(), QSize(10, 10));
        QCOMPARE(marker->mask(), TdsMarker::ArrowShape(TdsMarker::mdDown, 10, 10));
        // (5, 2) lies in the wide top part of a down-pointing 10 x 10 arrow, so it must carry the
        // marker colour.
        QCOMPARE(marker->grab().toImage().pixel(5, 2), QColor(Qt::blue).rgb());

        // Clicking the marker must leave the owner active and keep the line edit focused.
        QTest::mouseClick(marker, Qt::LeftButton, {}, QPoint(5, 2));
        QCOMPARE(QApplication::activeWindow(), &window);
        QCOMPARE(QApplication::focusWidget(), edit);

        // the shape is the one made at the first show
        marker->resize(20, 20);
        marker->ShowMarker(window.mapToGlobal(QPoint(60, 20)));
        // The mask is still the 10 x 10 one even though the marker is now 20 x 20.
        QCOMPARE(marker->mask(), TdsMarker::ArrowShape(TdsMarker::mdDown, 10, 10));
        marker->SetDirection(TdsMarker::mdUp);
        // Changing the direction rebuilds the mask at the current 20 x 20 size.
        QCOMPARE(marker->mask(), TdsMarker::ArrowShape(TdsMarker::mdUp, 20, 20));
        marker->HideMarker();
        QVERIFY(marker->isHidden());
    }

    void gripDots_data()
    {
        QTest::addColumn<QRect>("bar");
        QTest::addColumn<bool>("verticalBar");
        QTest::addColumn<QList<QPoint>>("dots");
        // A 4 x 288 upright bar gives x = 4 / 2 = 2 and a centre at y = 144. The five dots sit 3
        // px apart, from 138 to 150 around that centre.
        QTest::newRow("upright") << QRect(0, 0, 4, 288) << true
                                 << QList<QPoint>{{2, 138}, {2, 141}, {2, 144}, {2, 147}, {2, 150}};
        // A lying bar runs its dots along x: the centre is 300 / 2 = 150, so the dots go from 144
        // to 156, each at y = 2.
        QTest::newRow("lying") << QRect(0, 0, 300, 4) << false
                               << QList<QPoint>{{144, 2}, {147, 2}, {150, 2}, {153, 2}, {156, 2}};
        // The offset is added in. x = 10 + 5 / 2 = 12 and the centre is y = 20 + 31 / 2 = 35, so
        // the dots run from 29 to 41.
        QTest::newRow("odd size, moved") << QRect(10, 20, 5, 31) << true
                                         << QList<QPoint>{{12, 29}, {12, 32}, {12, 35}, {12, 38}, {12, 41}};
    }
    void gripDots()
    {
        QFETCH(QRect, bar);
        QFETCH(bool, verticalBar);
        QFETCH(QList<QPoint>, dots);
        QCOMPARE(TSplitter::GripDots(bar, verticalBar), dots);
    }

    void splitterPaintsItsGrip_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::newRow("side by side") << int(Qt::Horizontal);
        QTest::newRow("one above the other") << int(Qt::Vertical);
    }
    void splitterPaintsItsGrip()
    {
        QFETCH(int, orientation);
        TSplitter splitter{Qt::Orientation(orientation)};
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        splitter.resize(300, 300);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        QSplitterHandle *handle = splitter.handle(1);
        // Whichever way the splitter is oriented, the handle's thin side must be 4 px.
        QCOMPARE(qMin(handle->width(), handle->height()), 4);
        const QImage image = handle->grab().toImage();
        const QColor shadow = handle->palette().color(QPalette::Dark);
        // A horizontal splitter has an upright handle, so verticalBar is true exactly for
        // Qt::Horizontal.
        const QList<QPoint> dots = TSplitter::GripDots(handle->rect(), orientation == Qt::Horizontal);
        for (const QPoint &dot : dots) {
            // Each grip dot is a Dark pixel with a white pixel one step down and right, which
            // gives an engraved look.
            QCOMPARE(image.pixel(dot), shadow.rgb());
            QCOMPARE(image.pixel(dot + QPoint(1, 1)), QColor(Qt::white).rgb());
        }
        // before the first dot: the bar's own colour
        QCOMPARE(image.pixel(dots.first() - (dots.at(1) - dots.at(0))), handle->palette().color(QPalette::Button).rgb());
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"

/*
 * Tests a ruler widget through its public calls: the units and ticks CalcUnits picks for various
 * spans, fonts and margins, the refusal of start or end values that would make the span empty,
 * which side ticks and labels are painted on, and how the position hair follows moves. Every
 * widget comes from one helper that fixes the style and an Arial pixel font, so painted pixel
 * positions repeat from run to run. Pixel checks sample a grabbed image against a grey threshold.
 * Each test calls the setters first and then reads the layout through CalcUnits or a grab.
 */
#include "printing/ruler.h"

#include <QStyleFactory>
#include <QtTest>

Q_DECLARE_METATYPE(TdsRulerType)
Q_DECLARE_METATYPE(TdsRulerAlignment)

namespace {

// A pixel counts as dark when its grey value is below the midpoint 128, so anti-aliased text edges
// count only where they are mostly ink.
bool dark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// A classic-looking ruler (no styled background) with a font of the given
// pixel size.
std::unique_ptr<TdsRuler> ruler(TdsRulerType type, QSize size, int fontPixels = 12)
{
    auto made = std::make_unique<TdsRuler>();
    // The style is set on each widget instead of coming from the platform, so grabs look the same
    // on every machine.
    made->setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    made->SetRulerType(type);
    made->resize(size);
    QFont font(QStringLiteral("Arial"));
    // A pixel size, unlike a point size, keeps label widths independent of the screen's DPI, and
    // the unit each data row expects depends on those widths.
    font.setPixelSize(fontPixels);
    made->setFont(font);
    return made;
}

} // namespace

class TestRuler : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the span, margin and font and expects the long-tick unit, the tick count and
    // the pixel position of one value. E.g. "A4 across": 800 pixels over 0..210 is about 3.81
    // pixels per unit, so value 20 lands at 20 × 3.81 ≈ 76.
    void unitsGiveTheLabelsRoom_data()
    {
        QTest::addColumn<TdsRulerType>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("startMargin");
        QTest::addColumn<int>("fontPixels");
        QTest::addColumn<int>("longUnit");
        QTest::addColumn<int>("tickCount");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("position");
        // "210" is 20 pixels wide: 40 pixels between labels; 10 mm are 38
        QTest::newRow("A4 across") << rtHoriz << 800 << 0 << 210 << 0 << 12 << 20 << 10 << 20.0 << 76;
        // The smaller font narrows the labels, so a unit of 10 fits; value 5 lands at 5 × 3.81 ≈
        // 19.
        QTest::newRow("preview font") << rtHoriz << 800 << 0 << 210 << 0 << 10 << 10 << 21 << 5.0 << 19;
        // 1100 pixels over 297 units puts the last value, 297, on the last pixel.
        QTest::newRow("A4 down") << rtVert << 1100 << 0 << 297 << 0 << 12 << 10 << 29 << 297.0 << 1100;
        // The start margin moves value 0 from pixel 0 to 73.
        QTest::newRow("margins") << rtHoriz << 800 << 0 << 100 << 10 << 12 << 10 << 10 << 0.0 << 73;
        // 300 pixels over 50..150 is 3 per unit, and value 50, the start, is expected at 50 × 3 =
        // 150, not at 0.
        QTest::newRow("not from 0") << rtHoriz << 300 << 50 << 150 << 0 << 12 << 20 << 5 << 50.0 << 150;
        // no room at all, or running backwards: one unit covers the ruler
        QTest::newRow("no length") << rtHoriz << 0 << 0 << 210 << 0 << 12 << 500 << 0 << 100.0 << 0;
        QTest::newRow("backwards") << rtHoriz << 800 << 210 << 0 << 0 << 12 << 500 << 0 << 0.0 << 0;
        QTest::newRow("a margin beyond the span") << rtVert << 300 << 0 << 100 << -150 << 12 << 50 << 2 << 150.0 << 0;
    }
    // The ruler is built across or down to match its type, 33 pixels thick. The test checks the
    // layout, then checks that converting back from one pixel before a value's position rounds to
    // that same value.
    void unitsGiveTheLabelsRoom()
    {
        QFETCH(TdsRulerType, type);
        QFETCH(int, length);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, startMargin);
        QFETCH(int, fontPixels);
        auto r = ruler(type, type == rtHoriz ? QSize(length, 33) : QSize(33, length), fontPixels);
        r->SetRulerStart(start);
        r->SetRulerEnd(end);
        r->SetRulerStartMargin(startMargin);
        r->CalcUnits();
        QTEST(r->LongUnit(), "longUnit");
        QTEST(r->TickCount(), "tickCount");
        QFETCH(double, value);
        QTEST(r->ValueToPosition(value), "position");
        // With a zero scale, the reverse conversion is expected to give 0 for any position.
        if (r->PixelsPerUnit() == 0)
            QCOMPARE(r->PositionToValue(10), 0.0);
        else
            QCOMPARE(qRound(r->PositionToValue(r->ValueToPosition(value) - 1)), qRound(value));
        r->grab(); // paints, and ends
    }

    // A setter that would make start equal end is ignored. The defaults are 0 and 100, so end 0 or
    // start 100 leave them unchanged; after end becomes 50, a start of 50 is refused too.
    void anEndEqualToTheOtherIsIgnored()
    {
        TdsRuler r;
        r.SetRulerEnd(0);
        QCOMPARE(r.RulerEnd(), 100);
        r.SetRulerStart(100);
        QCOMPARE(r.RulerStart(), 0);
        r.SetRulerEnd(50);
        r.SetRulerStart(50);
        QCOMPARE(r.RulerStart(), 0);
    }

    // 0 to 210 across 800 pixels: long ticks every 20 (76 pixels), half
    // ticks between; the tick at 0 has neither tick nor label, its half
    // tick is there.
    void ticksStandOnTheAlignedSide_data()
    {
        QTest::addColumn<TdsRulerAlignment>("alignment");
        QTest::newRow("right/down") << raRightDown;
        QTest::newRow("left/up") << raLeftUp;
    }
    // The alignment decides which edge the ticks grow from. Every y is mirrored with h, so one
    // body checks both sides.
    void ticksStandOnTheAlignedSide()
    {
        QFETCH(TdsRulerAlignment, alignment);
        auto r = ruler(rtHoriz, QSize(800, 38));
        r->SetRulerEnd(210);
        r->SetRulerAlignment(alignment);
        const QImage image = r->grab().toImage();
        const bool down = alignment == raRightDown;
        const int h = 38;
        // long tick at 76: from the aligned edge to 18 (20 from the far side)
        QVERIFY(dark(image, 76, down ? 20 : h - 22));
        QVERIFY(dark(image, 76, down ? h - 3 : 2));
        // half tick at 38: 12 pixels from the aligned edge only
        QVERIFY(dark(image, 38, down ? h - 4 : 4));
        // 16 pixels in is past the 12-pixel half tick, so that pixel must be light.
        QVERIFY(!dark(image, 38, down ? h - 16 : 16));
        // the label "20" over (or under) its tick
        bool label = false;
        // Dark pixels in the box around the tick, other than the tick's own column 76, can only
        // come from the label text.
        for (int x = 66; x < 87; ++x)
            for (int y = down ? 5 : h - 18; y < (down ? 17 : h - 6); ++y)
                label = label || (dark(image, x, y) && x != 76);
        QVERIFY(label);
        // nothing at the start but the outline
        QVERIFY(!dark(image, 1, h / 2) && !dark(image, 2, h / 2) && !dark(image, 3, h / 2));
    }

    // Hair moves are expected to take effect only while hair drawing is on and the widget is
    // shown. The position is -100 before drawing is enabled, and it stays at 50 after a move made
    // while hidden.
    void theHairFollowsOnlyWhenShown()
    {
        auto r = ruler(rtVert, QSize(38, 400));
        r->show();
        r->MoveHair(50);
        QCOMPARE(r->HairPos(), -100);
        r->SetDrawPositionHair(true);
        r->MoveHair(50);
        QCOMPARE(r->HairPos(), 50);
        const QImage image = r->grab().toImage();
        // The hair is expected as a one-pixel red line at its position, with the white background
        // on the very next row.
        QCOMPARE(image.pixel(20, 50), QColor(Qt::red).rgb());
        QCOMPARE(image.pixel(20, 51), QColor(Qt::white).rgb());
        r->hide();
        r->MoveHair(70);
        QCOMPARE(r->HairPos(), 50);
    }
};

QTEST_MAIN(TestRuler)
#include "tst_ruler.moc"

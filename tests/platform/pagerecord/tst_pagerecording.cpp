/*
 * Tests that PageRecorder captures QPainter calls into a PageRecording and that playPageRecording
 * replays them to exactly the pixels of drawing directly. A Scene is drawing code run once onto a
 * white image and once through a recorder, and the two images are then compared. recordsOf pulls
 * the records of one variant alternative out of a recording, so stored fields can be checked.
 * Further tests cover the text hook that can rewrite text during replay, the byte form's round
 * trip through toByteArray and fromByteArray, and EStreamError on damaged bytes.
 */
#include "platform/core/exceptions.h"
#include "platform/pagerecord/pageplayer.h"
#include "platform/pagerecord/pagerecorder.h"

#include <QtTest>

#include <functional>

using Scene = std::function<void(QPainter &)>;
// Registering Scene lets the data-driven test pass drawing code through a QTest column.
Q_DECLARE_METATYPE(Scene)

namespace {

// The page size and resolution are shared by direct drawing and replay, so the two images can be
// compared pixel for pixel.
const QSize PageSize(1200, 900);
constexpr int Dpi = 600;

QImage blankImage(QSize size, int dpi)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Converts dots per inch to dots per metre, so 600 dpi gives qRound(23622.05) = 23622.
    // Point-sized fonts drawn on the image then get the same pixel size as in a recording at that
    // resolution.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A shared white background lets an untouched page be detected by comparing against a fresh
    // blank image.
    image.fill(Qt::white);
    return image;
}

PageRecording record(const Scene &scene, QSize size = PageSize, int dpi = Dpi)
{
    PageRecording recording(size, dpi, dpi);
    PageRecorder recorder(recording);
    // The painter is declared after the recorder, so it is destroyed first and finishes painting
    // before the recorder goes.
    QPainter painter(&recorder);
    scene(painter);
    return recording;
}

QImage drawDirectly(const Scene &scene)
{
    QImage image = blankImage(PageSize, Dpi);
    QPainter painter(&image);
    scene(painter);
    return image;
}

QImage replay(const PageRecording &recording, const QTransform &transform = QTransform(),
              const PageTextHook &hook = PageTextHook())
{
    // Every replay starts on a fresh white page. The transform and the hook default to the
    // identity transform and an empty hook.
    QImage image = blankImage(PageSize, Dpi);
    QPainter painter(&image);
    playPageRecording(recording, painter, transform, hook);
    return image;
}

QImage patternImage()
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x + y) * 3));
    return image;
}

template <typename Record>
QList<Record> recordsOf(const PageRecording &recording)
{
    QList<Record> found;
    // Each PageRecord is a std::variant, and get_if gives null for the other alternatives. The
    // result keeps records of one type in recording order.
    for (const PageRecord &record : recording.records())
        if (const auto *r = std::get_if<Record>(&record))
            found.append(*r);
    return found;
}

} // namespace

class TestPageRecording : public QObject
{
    Q_OBJECT
private slots:
    void fontsTakeTheRecordingResolution_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("pixelSize");
        // The pixel size is the point size at the recording's resolution, rounded: 10/72*600=83.3
        // gives 83, 10/72*300=41.7 gives 42, and 10/72*96=13.3 gives 13.
        QTest::newRow("600 dpi") << 600 << 83;
        QTest::newRow("300 dpi") << 300 << 42;
        QTest::newRow("96 dpi") << 96 << 13;
    }

    void fontsTakeTheRecordingResolution()
    {
        QFETCH(int, dpi);
        QFETCH(int, pixelSize);
        const PageRecording recording = record([](QPainter &p) {
            p.setFont(QFont(QStringLiteral("Arial"), 10));
            p.drawText(QPointF(100, 200), QStringLiteral("Total: 42"));
        }, PageSize, dpi);

        // One drawText yields exactly one Text record. It keeps the point size alongside the pixel
        // size and the untransformed origin.
        const auto texts = recordsOf<PageRecords::Text>(recording);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0].text, QStringLiteral("Total: 42"));
        QCOMPARE(texts[0].font.family(), QStringLiteral("Arial"));
        QCOMPARE(texts[0].font.pointSize(), 10);
        QCOMPARE(texts[0].pixelSize, pixelSize);
        QCOMPARE(texts[0].origin, QPointF(100, 200));
    }

    void replayAtScaleOneIsPixelIdentical_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::newRow("text") << Scene([](QPainter &p) {
            p.setFont(QFont(QStringLiteral("Arial"), 10));
            p.drawText(QPointF(50, 150), QStringLiteral("Ünïcode text, 10 pt"));
            p.setFont(QFont(QStringLiteral("Courier New"), 8, QFont::Bold, true));
            // Word-wrapped, right-aligned text in a rectangle must break into the same lines on
            // replay.
            p.drawText(QRectF(50, 250, 600, 500), Qt::TextWordWrap | Qt::AlignRight,
                       QStringLiteral("Several words that wrap onto more than one line here"));
        });
        QTest::newRow("shapes") << Scene([](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::blue, 7, Qt::DashLine));
            p.setBrush(Qt::yellow);
            p.drawRect(40, 40, 300, 200);
            p.drawEllipse(QRectF(400, 40, 300, 200));
            // A dash pattern would start elsewhere on the painter's own rounded outline.
            p.setPen(QPen(Qt::blue, 7));
            p.drawRoundedRect(QRectF(750, 40, 300, 200), 40, 30);
            p.setPen(QPen(Qt::darkGreen, 1));
            p.drawLine(40, 300, 1100, 350);
            p.drawPolyline(QPolygonF({{40, 400}, {300, 600}, {500, 420}}));
            p.setBrush(QBrush(Qt::red, Qt::DiagCrossPattern));
            // WindingFill with a patterned brush checks that both the fill rule and the brush
            // style are replayed.
            p.drawPolygon(QPolygonF({{600, 400}, {900, 800}, {1100, 450}, {700, 700}}), Qt::WindingFill);
            p.drawPoints(QPolygonF({{20, 850}, {30, 860}, {40, 870}}));
        });
        QTest::newRow("clip undone by restore") << Scene([](QPainter &p) {
            p.save();
            // Both clips are set inside save(), so restore() must drop them and the magenta fill
            // must appear unclipped.
            p.setClipRect(100, 100, 300, 300);
            p.setClipRegion(QRegion(200, 50, 400, 200), Qt::IntersectClip);
            p.fillRect(0, 0, 1200, 900, Qt::cyan);
            p.restore();
            p.fillRect(600, 500, 400, 300, Qt::magenta);
        });
        QTest::newRow("transforms") << Scene([](QPainter &p) {
            p.translate(600, 450);
            p.rotate(30);
            p.scale(1.5, 0.8);
            p.setPen(QPen(Qt::black, 3));
            p.drawRect(-100, -50, 200, 100);
            p.setFont(QFont(QStringLiteral("Arial"), 6));
            p.drawText(QPointF(-90, 0), QStringLiteral("turned"));
            // The clip is set after rotating and scaling, so it is recorded in those transformed
            // coordinates.
            p.setClipRect(-50, -50, 100, 100);
            p.fillRect(-200, -200, 400, 400, QColor(0, 128, 0, 90));
        });
        QTest::newRow("images") << Scene([](QPainter &p) {
            p.drawImage(QRectF(50, 50, 400, 300), patternImage());
            // Only the 20 by 15 source part of the pixmap is scaled into the 80 by 60 target.
            p.drawPixmap(QRectF(500, 50, 80, 60), QPixmap::fromImage(patternImage()),
                         QRectF(10, 5, 20, 15));
            // The tile offset of (7, 3) shifts where tiling starts inside the target rectangle.
            p.drawTiledPixmap(QRectF(50, 400, 700, 300), QPixmap::fromImage(patternImage()),
                              QPointF(7, 3));
        });
        // A translucent pen would darken an underline or strike-out drawn twice.
        QTest::newRow("decorated translucent text") << Scene([](QPainter &p) {
            QFont font(QStringLiteral("Arial"), 12);
            font.setUnderline(true);
            font.setStrikeOut(true);
            p.setFont(font);
            p.setPen(QColor(0, 0, 255, 128));
            p.drawText(QPointF(50, 300), QStringLiteral("Underlined and struck"));
        });
        QTest::newRow("opacity, composition and background") << Scene([](QPainter &p) {
            // Opacity, the composition mode and the opaque background each change pixels only if
            // they are replayed in order with the fills around them.
            p.setOpacity(0.5);
            p.fillRect(50, 50, 400, 400, Qt::red);
            p.setOpacity(1);
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            p.fillRect(250, 250, 400, 400, Qt::blue);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(Qt::yellow);
            p.setFont(QFont(QStringLiteral("Arial"), 9));
            p.drawText(QPointF(700, 700), QStringLiteral("on yellow"));
        });
    }

    void replayAtScaleOneIsPixelIdentical()
    {
        QFETCH(Scene, scene);
        const QImage direct = drawDirectly(scene);
        // If the scene drew nothing, the comparison below would pass trivially.
        QVERIFY(direct != blankImage(PageSize, Dpi));
        // The comparison is exact, with no tolerance, at the identity transform.
        QCOMPARE(replay(record(scene)), direct);
    }

    // The target's own pen, brush and clip must not leak into the replay.
    void replayStartsFromAFreshState()
    {
        const Scene scene = [](QPainter &p) {
            p.drawRect(100, 100, 400, 300);
            p.drawText(QPointF(150, 250), QStringLiteral("plain"));
        };
        QImage image = blankImage(PageSize, Dpi);
        QPainter painter(&image);
        // Pen, brush and clip are set on the target to values that would visibly change the scene.
        painter.setPen(QPen(Qt::red, 9));
        painter.setBrush(Qt::green);
        painter.setClipRect(0, 0, 120, 120);
        playPageRecording(record(scene), painter);
        // After playback the target painter still has its own pen and clipping.
        QCOMPARE(painter.pen(), QPen(Qt::red, 9));
        QVERIFY(painter.hasClipping());
        painter.end();
        QCOMPARE(image, drawDirectly(scene));
    }

    void textHookReplacesTheText()
    {
        const auto scene = [](const QString &text) {
            return Scene([text](QPainter &p) {
                p.setFont(QFont(QStringLiteral("Arial"), 10));
                p.drawText(QPointF(100, 300), text);
            });
        };
        const PageRecording recording = record(scene(QStringLiteral("Page #")));
        QStringList seen;
        // The hook gets each recorded text by reference and may change it before drawing. seen
        // shows it is called once, with the original text.
        const QImage replaced = replay(recording, QTransform(), [&seen](QString &text) {
            seen.append(text);
            text.replace(QLatin1Char('#'), QStringLiteral("12"));
        });
        QCOMPARE(seen, QStringList{QStringLiteral("Page #")});
        QCOMPARE(replaced, drawDirectly(scene(QStringLiteral("Page 12"))));

        // Clearing the text in the hook draws nothing at all, leaving a blank page.
        const QImage blanked = replay(recording, QTransform(), [](QString &text) { text.clear(); });
        QCOMPARE(blanked, blankImage(PageSize, Dpi));
    }

    void storedFormRoundTrips()
    {
        const PageRecording recording = record([](QPainter &p) {
            // The scene includes a translucent dash-dot pen, a gradient brush, a clip path then
            // switched off, a translation, image data and bold italic non-ASCII text. The byte
            // form must carry each of these.
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(10, 20, 30, 40), 2.5, Qt::DashDotLine));
            p.setBrush(QLinearGradient(0, 0, 100, 100));
            QPainterPath clip;
            clip.addEllipse(1, 2, 300, 200);
            p.setClipPath(clip);
            p.setClipping(false);
            p.translate(3, 4);
            p.drawRoundedRect(QRectF(10, 10, 100, 50), 5, 5);
            p.drawPolygon(QPolygonF({{1, 2}, {3, 4}, {5, 1}}));
            p.drawImage(QPointF(5, 5), patternImage());
            p.setFont(QFont(QStringLiteral("Courier New"), 11, QFont::Bold, true));
            p.drawText(QPointF(7, 90), QStringLiteral("Zeichen ÄÖÜ ß"));
        });
        const PageRecording copy = PageRecording::fromByteArray(recording.toByteArray());
        QCOMPARE(copy.size(), PageSize);
        QCOMPARE(copy.dpiX(), Dpi);
        QCOMPARE(copy.records().size(), recording.records().size());
        // The whole decoded recording must equal the original, not just its size and record count,
        // and it must replay to the same pixels.
        QVERIFY(copy == recording);
        QCOMPARE(replay(copy), replay(recording));
    }

    // A font made from an empty name has no family at all.
    void fontWithoutFamilyIsStored()
    {
        const Scene scene = [](QPainter &p) {
            p.setFont(QFont(QString(), 10));
            p.drawText(QPointF(100, 300), QStringLiteral("no family"));
        };
        const PageRecording recording = record(scene);
        // The recorded font keeps an empty family list, and the byte form must still decode it.
        QVERIFY(recordsOf<PageRecords::Text>(recording).at(0).font.families().isEmpty());
        const PageRecording copy = PageRecording::fromByteArray(recording.toByteArray());
        QCOMPARE(recordsOf<PageRecords::Text>(copy).at(0).text, QStringLiteral("no family"));
        QCOMPARE(replay(copy), drawDirectly(scene));
    }

    void damagedStoredFormRaises_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = record([](QPainter &p) {
            p.drawRect(1, 2, 3, 4);
            p.drawText(QPointF(5, 6), QStringLiteral("x"));
        }).toByteArray();
        QTest::newRow("empty") << QByteArray();
        // Both a shortened and a lengthened byte form must raise, so the reader checks the length
        // in both directions.
        QTest::newRow("cut short") << whole.left(whole.size() - 3);
        QTest::newRow("trailing bytes") << whole + QByteArray("junk");
        // Bytes of an unrelated kind must be refused.
        QTest::newRow("not a recording") << QByteArray("PK\x03\x04 something else entirely");
        QByteArray hugeCount = whole;
        const int countOffset = 4 + 2 + 8 + 4 + 4; // magic, version, size, resolution
        // The four bytes that follow the 22-byte header (4+2+8+4+4) are overwritten with 7f ff ff
        // ff. The reader must raise rather than trust that count.
        hugeCount.replace(countOffset, 4, QByteArray("\x7f\xff\xff\xff", 4));
        QTest::newRow("huge record count") << hugeCount;
    }

    void damagedStoredFormRaises()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(EStreamError, PageRecording::fromByteArray(bytes));
    }

    // Any byte changed anywhere, a count among them (a dash pattern, a
    // font's families, a path's elements): the recording is refused as
    // damaged, and nothing asks for memory on a damaged count.
    void everyDamagedByteIsRefused()
    {
        const QByteArray whole = record([](QPainter &p) {
            QPen pen(Qt::blue, 3);
            pen.setDashPattern({1, 2, 3, 4});
            p.setPen(pen);
            QRadialGradient gradient(10, 10, 5);
            gradient.setColorAt(0.5, Qt::red);
            p.setBrush(gradient);
            p.setClipRegion(QRegion(0, 0, 50, 50) + QRegion(60, 0, 20, 20));
            QPainterPath path;
            path.cubicTo(1, 2, 3, 4, 5, 6);
            p.drawPath(path);
            p.drawImage(QPointF(5, 5), patternImage());
            QFont font(QStringLiteral("Courier New"), 11);
            // Two families make the family list's count larger than one, so the count's bytes are
            // part of what gets damaged.
            font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono")});
            p.setFont(font);
            p.drawText(QPointF(7, 90), QStringLiteral("x"));
        }).toByteArray();
        int refused = 0;
        for (qsizetype at = 0; at < whole.size(); ++at) {
            QByteArray damaged = whole;
            // Each pass flips the top bit of one byte. refused counts the passes that raised, and
            // it must equal the number of bytes, so no single change goes through.
            damaged[at] = char(damaged.at(at) ^ 0x80);
            try {
                PageRecording::fromByteArray(damaged);
            } catch (const EStreamError &) {
                ++refused;
            }
        }
        QCOMPARE(refused, whole.size());
    }
};

QTEST_MAIN(TestPageRecording)
#include "tst_pagerecording.moc"

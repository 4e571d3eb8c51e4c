/*
 * Checks the replayer of page recordings. Play must fail until a recording is loaded,
 * FactorX/FactorY and OffsetX/OffsetY map every coordinate and length of the recording onto the
 * target painter, and OnParseText may rewrite each text before it is drawn. Each test records its
 * drawing with record, loads it, then plays it onto a white image through a painter bound to that
 * image.
 */
#include "platform/core/exceptions.h"
#include "platform/pagerecord/pagerecorder.h"
#include "printing/emfparser.h"

#include <QtTest>

namespace {

PageRecording record(const std::function<void(QPainter &)> &draw)
{
    // Every recording here is 300 x 300 pixels at 96 dpi.
    PageRecording recording(QSize(300, 300), 96, 96);
    PageRecorder recorder(recording);
    QPainter painter(&recorder);
    draw(painter);
    return recording;
}

QImage play(TEMFParser &parser, QImage &image)
{
    // Clears the image before each Play, so one image can be reused across several plays; the
    // image itself is returned.
    image.fill(Qt::white);
    parser.Play();
    return image;
}

// Columns of row y whose pixel is not white.
int inkedColumns(const QImage &image, int y)
{
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

} // namespace

class TestEMFParser : public QObject
{
    Q_OBJECT
private slots:
    void playWithoutMetafileRaises()
    {
        QImage image(10, 10, QImage::Format_RGB32);
        QPainter painter(&image);
        TEMFParser parser(painter);
        // The same failure is raised again below so that its message can be checked.
        QVERIFY_THROWS_EXCEPTION(Exception, parser.Play());
        try {
            parser.Play();
        } catch (const Exception &error) {
            QCOMPARE(error.message(), QStringLiteral("Metafile not loaded"));
        }
        // Once a recording is loaded, even an empty one plays without error.
        parser.LoadMetafile(PageRecording(QSize(10, 10), 96, 96));
        parser.Play();
    }

    // Factor 2 and offset 10: coordinates and lengths double, except that
    // a pen of one page pixel stays one target pixel.
    void factorsAndOffsetsMapEveryLength()
    {
        QImage image(800, 800, QImage::Format_RGB32);
        QPainter painter(&image);
        TEMFParser parser(painter);
        parser.FactorX = 2;
        parser.FactorY = 2;
        parser.OffsetX = 10;
        parser.OffsetY = 10;
        parser.LoadMetafile(record([](QPainter &p) {
            p.fillRect(QRect(5, 5, 15, 10), Qt::black);
            p.setPen(QPen(Qt::black, 1));
            // Page y 100 maps to 2 * 100 + 10 = 210; column 300 is page x 145 on this line, and
            // exactly one black pixel in y 200..219 shows that the hairline stays one pixel wide.
            p.drawLine(0, 100, 200, 100);
            p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(100, 150, 100, 250);
            p.setClipRect(0, 300, 50, 50);
            p.fillRect(0, 260, 300, 80, Qt::black);
        }));
        play(parser, image);

        QCOMPARE(inkedColumns(image, 25), 30);      // x 5..20 drawn from 20 to 50
        QCOMPARE(image.pixel(20, 25), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(50, 25), qRgb(255, 255, 255));
        int hairline = 0;
        for (int y = 200; y < 220; ++y)
            hairline += image.pixel(300, y) == qRgb(0, 0, 0);
        QCOMPARE(hairline, 1);
        // The 3-pixel line at page x 100 becomes a 6-pixel line at x 210; row 400 is page y 195,
        // inside the line.
        QCOMPARE(inkedColumns(image, 400), 6);       // the 3-pixel pen
        // Row 560 is page y 275, inside the fill but above the clip at y 300..350, which maps to
        // 610..710.
        QCOMPARE(inkedColumns(image, 560), 0);       // above the clip
        QCOMPARE(inkedColumns(image, 650), 100);     // the clip, x 0..50, drawn from 10 to 110
        QCOMPARE(image.pixel(10, 650), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(110, 650), qRgb(255, 255, 255));
    }

    void textHookGetsTheReplayerAndMayShortenTheText()
    {
        QImage image(300, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        TEMFParser parser(painter);
        QObject *sender = nullptr;
        QStringList seen;
        parser.OnParseText = [&](QObject *s, QString &text) {
            sender = s;
            seen.append(text);
            if (text == QLatin1String("Page 1"))
                text = QStringLiteral("X");
        };
        const auto draw = [](const QString &text) {
            return record([text](QPainter &p) {
                p.setFont(QFont(QStringLiteral("Arial"), 12));
                p.drawText(QPointF(20, 100), text);
            });
        };
        parser.LoadMetafile(draw(QStringLiteral("Page 1")));
        // copy keeps this result apart from the image that the next play clears and redraws.
        const QImage hooked = play(parser, image).copy();
        QCOMPARE(sender, &parser);
        QCOMPARE(seen, QStringList{QStringLiteral("Page 1")});

        parser.OnParseText = nullptr;
        parser.LoadMetafile(draw(QStringLiteral("X")));
        // "Page 1" replaced by "X" in the hook must draw, pixel for pixel, what a recorded "X"
        // draws, so the shortened text is what reaches the painter.
        QCOMPARE(hooked, play(parser, image));
    }
};

QTEST_MAIN(TestEMFParser)
#include "tst_emfparser.moc"

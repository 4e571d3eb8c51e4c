/*
 * Tests the rich-text reader and writer. Each RTF sample in documents_data is read into a
 * QTextDocument and summarised by describe() as alignment letters and formatted runs. That summary
 * is compared with the expected one, then the document is written with WriteRtf, whose output must
 * be pure ASCII and must read back to the same summary. Other slots cover reading from a QString,
 * the group-depth limit, pictures in both directions, a picture offered with a metafile fallback,
 * and unrtf reading what the writer emits. initTestCase must run first, because describe leaves
 * out 12 points and the application font's family as defaults.
 */
#include "platform/core/exceptions.h"
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"
#include "support/picturebytes.h"

#include <QtTest>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace {

// The document in short: paragraphs split by "|", each its alignment letter
// and ":", then its runs; a run with formatting is written as
// "[b i u s font size #colour]text" with only what differs from the default.
QString describe(const QTextDocument &document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment alignment = block.blockFormat().alignment();
        // Centre is tested before right and justify. A block with none of those bits, including
        // one with no alignment set, counts as left.
        QString text = alignment & Qt::AlignHCenter ? QStringLiteral("C:")
                       : alignment & Qt::AlignRight ? QStringLiteral("R:")
                       : alignment & Qt::AlignJustify ? QStringLiteral("J:")
                                                      : QStringLiteral("L:");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QStringList attributes;
            if (format.fontWeight() > QFont::Medium)
                attributes << QStringLiteral("b");
            if (format.fontItalic())
                attributes << QStringLiteral("i");
            if (format.fontUnderline())
                attributes << QStringLiteral("u");
            if (format.fontStrikeOut())
                attributes << QStringLiteral("s");
            const QStringList families = format.fontFamilies().toStringList();
            // A family is shown only when it differs from the document's default. Arial, set in
            // initTestCase, therefore shows nothing, so the \f0 run in "fonts, sizes and colours"
            // shows only its size.
            if (!families.isEmpty() && families.constFirst() != document.defaultFont().family())
                attributes << families.constFirst();
            // A size of zero or less means none is set, and 12 is left out as the default. RTF
            // sizes are half-points, so \fs40 shows as 20.
            if (format.fontPointSize() > 0 && format.fontPointSize() != 12)
                attributes << QString::number(format.fontPointSize());
            // NoBrush means no colour was set, so a run after \cf0 must show no colour rather than
            // black.
            if (format.foreground().style() != Qt::NoBrush)
                attributes << format.foreground().color().name();
            if (!attributes.isEmpty())
                text += QLatin1Char('[') + attributes.join(QLatin1Char(' ')) + QLatin1Char(']');
            text += it.fragment().text();
        }
        blocks << text;
    }
    return blocks.join(QLatin1Char('|'));
}

// The caller owns the returned document; the tests hold it in a std::unique_ptr.
QTextDocument *read(const QByteArray &rtf)
{
    auto *document = new QTextDocument;
    ReadRtf(rtf, *document);
    return document;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits at most 60000 ms. A timeout or a non-zero exit returns the error output prefixed with
    // "failed: ", which the unrtf test checks for.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestRtf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // sizes compare against 12 points, RTF's default
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(12);
        // New QTextDocuments take the application font as their default font, so this gives
        // describe a fixed family and size to compare with.
        QGuiApplication::setFont(font);
    }

    void documents_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("shown");

        QTest::newRow("paragraphs") << QByteArray("{\\rtf1 one\\par two}") << "L:one|L:two";
        // A final \par closes the paragraph without opening an empty one. The next row shows that
        // a second \par does add an empty paragraph.
        QTest::newRow("the last \\par ends the last paragraph")
            << QByteArray("{\\rtf1 one\\par}") << "L:one";
        QTest::newRow("an empty paragraph at the end")
            << QByteArray("{\\rtf1 one\\par\\par}") << "L:one|L:";
        QTest::newRow("empty document") << QByteArray("{\\rtf1}") << "L:";
        QTest::newRow("bold, italic, underline, strike-out")
            << QByteArray("{\\rtf1 a\\b b\\b0  c{\\i d}e\\ul f\\ulnone g\\uldb h\\ul0 \\strike s}")
            << "L:a[b]b c[i]de[u]fg[u]h[s]s";
        // \plain drops bold, italic and the 20-point size at once, so y has no attributes.
        QTest::newRow("\\plain ends every format")
            << QByteArray("{\\rtf1\\b\\i\\fs40 x\\plain y}") << "L:[b i 20]xy";
        // The colour table starts with an empty entry, so \cf1 is the first listed colour: 255,0,0
        // gives #ff0000 and 0,0,128 gives #000080. \cf0 returns to no colour, while \f1 and \fs32
        // (16 points) carry on to w.
        QTest::newRow("fonts, sizes and colours")
            << QByteArray("{\\rtf1\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern\\fcharset0 Courier New;}}"
                          "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
                          "\\f0\\fs20 x\\f1\\fs32\\cf1 y\\cf2 z\\cf0 w}")
            << "L:[10]x[Courier New 16 #ff0000]y[Courier New 16 #000080]z[Courier New 16]w";
        QTest::newRow("a font table without groups")
            << QByteArray("{\\rtf1{\\fonttbl\\f0\\froman Times New Roman;\\f1\\fswiss Arial;}\\f0 t\\f1 a}")
            << "L:[Times New Roman]ta";
        // \qj stays in force for l because no \pard came between them; only \pard returns x to
        // left.
        QTest::newRow("alignment")
            << QByteArray("{\\rtf1\\pard\\qc c\\par\\pard\\qr r\\par\\qj j\\par l\\par\\pard x}")
            << "C:c|R:r|J:j|J:l|L:x";
        // The \par inside the group ends the centred paragraph. Once the group closes, \qc is
        // undone, so l is left-aligned.
        QTest::newRow("alignment of a paragraph ended in a group")
            << QByteArray("{\\rtf1{\\pard\\qc c\\par}l}") << "C:c|L:l";
        QTest::newRow("\\u and \\'xx")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\uc1 w\\u246\\'f6rld \\'80 \\u8364?}") << "L:w\u00f6rld \u20ac \u20ac";
        QTest::newRow("\\uc2 passes over two fallback characters")
            << QByteArray("{\\rtf1\\uc2\\u8364ab c{\\uc0\\u8364 d}}") << "L:\u20ac c\u20acd";
        QTest::newRow("a character outside the first plane")
            << QByteArray("{\\rtf1\\u-10179?\\u-8704?}") << QString::fromUtf8("L:\xF0\x9F\x98\x80");
        QTest::newRow("bytes in the document's code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}") << "L:\u041f\u0440\u0438";
        // Each font's \fcharset picks the code page for \'xx in its runs, so the same \'cf gives
        // different characters under \f0 and \f1.
        QTest::newRow("bytes in the font's character set")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial Cyr;}{\\f1\\fcharset0 Arial;}}"
                          "\\f0 \\'cf\\f1 \\'cf}")
            << "L:[Arial Cyr]\u041f\u00cf";
        QTest::newRow("8-bit characters as they stand")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\xe9}") << "L:caf\u00e9";
        QTest::newRow("symbols and special characters")
            << QByteArray("{\\rtf1 \\{a\\}\\\\b\\tab c\\line d\\~e\\emdash\\endash\\bullet\\lquote\\rquote"
                          "\\ldblquote\\rdblquote}")
            << "L:{a}\\b\tc\u2028d\u00a0e\u2014\u2013\u2022\u2018\u2019\u201c\u201d";
        QTest::newRow("a group of an unknown kind keeps its text")
            << QByteArray("{\\rtf1 a{\\mytext kept} b{\\header head\\par}c}") << "L:akept bhead|L:c";
        // \* marks a destination that is dropped with all its text when it is not known.
        QTest::newRow("an ignorable group is passed over")
            << QByteArray("{\\rtf1 a{\\*\\mytext gone}b{\\*\\generator Writer 1.0;}c}") << "L:abc";
        QTest::newRow("tables without text are passed over")
            << QByteArray("{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}x}") << "L:x";
        QTest::newRow("a field keeps its shown result")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}") << "L:link";
        // \bin4 takes the next four bytes as raw data. The brace and backslash among them must
        // neither open nor close a group nor start a control word.
        QTest::newRow("binary data is passed over")
            << QByteArray("{\\rtf1 a{\\*\\blob\\bin4 {}\\x}b}") << "L:ab";
        QTest::newRow("a picture it cannot read")
            << QByteArray("{\\rtf1 a{\\pict\\wmetafile8\\picw10\\pich10 0102030405}b}") << "L:ab";
        QTest::newRow("unbalanced braces")
            << QByteArray("{\\rtf1 a}}b{c") << "L:abc";
        // Bare CR and LF in the source are ignored, but a backslash followed by a line break acts
        // as \par, giving the second paragraph.
        QTest::newRow("line breaks in the source are no text")
            << QByteArray("{\\rtf1 a\r\nb\nc\\\r\nd}") << "L:abc|L:d";
        QTest::newRow("not rich text: plain lines")
            << QByteArray("first\nsecond caf\xc3\xa9") << "L:first|L:second caf\u00e9";
        // Input without an RTF header is plain text, decoded as UTF-8 when valid and as CP1252
        // otherwise.
        QTest::newRow("not rich text, not UTF-8: CP1252")
            << QByteArray("caf\xe9 \x80") << "L:caf\u00e9 \u20ac";
    }

    // What the reader makes of the document, and the same after our writer
    // wrote it and the reader read that again.
    void documents()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, shown);
        std::unique_ptr<QTextDocument> document(read(rtf));
        QCOMPARE(describe(*document), shown);

        const QByteArray written = WriteRtf(*document);
        // Every written byte must be below 0x80, so non-ASCII text has to go out as escapes. On
        // failure, the whole output is shown as the message.
        for (const char c : written)
            QVERIFY2(uchar(c) < 0x80, written.constData());
        std::unique_ptr<QTextDocument> again(read(written));
        QCOMPARE(describe(*again), shown);
    }

    // A memo holds rich text as characters: those beyond ASCII stand for themselves.
    void readFromText()
    {
        QTextDocument document;
        ReadRtf(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252 \u041f \\'e9}"), document);
        QCOMPARE(document.toPlainText(), QStringLiteral("\u041f \u00e9"));
    }

    void tooDeep()
    {
        QTextDocument document;
        // The outer brace plus MaxRtfGroupDepth + 1 more opens MaxRtfGroupDepth + 2 groups, past
        // the limit, so the reader must throw.
        const QByteArray deep = "{\\rtf1 " + QByteArray(MaxRtfGroupDepth + 1, '{') + "x}";
        try {
            ReadRtf(deep, document);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("The rich text is nested deeper than 256 groups."));
        }
        // The outer brace plus MaxRtfGroupDepth - 2 more opens MaxRtfGroupDepth - 1 groups, which
        // is accepted. The missing closing braces lose nothing, and the same document is reused
        // after the failed read.
        ReadRtf("{\\rtf1 " + QByteArray(MaxRtfGroupDepth - 2, '{') + "x}", document);
        QCOMPARE(document.toPlainText(), QStringLiteral("x"));
    }

    void pictures()
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.setPixel(1, 1, qRgb(0, 0, 255));
        QTextDocument document;
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("x")), image);
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("a"));
        QTextImageFormat format;
        format.setName(QStringLiteral("x"));
        format.setWidth(30);
        format.setHeight(20);
        cursor.insertImage(format);
        cursor.insertText(QStringLiteral("b"));

        const QByteArray written = WriteRtf(document);
        // \picw3\pich2 carry the pixel size, and the goal sizes carry the display size at 15 per
        // unit: 30 × 15 = 450 and 20 × 15 = 300.
        QVERIFY(written.contains("\\pict\\pngblip\\picw3\\pich2\\picwgoal450\\pichgoal300"));
        QTextDocument again;
        ReadRtf(written, again);
        // The image shows in plain text as U+FFFC, the object replacement character. ++it below
        // steps from the "a" fragment to the image fragment.
        QCOMPARE(again.toPlainText(), QStringLiteral("a\ufffcb"));
        QTextBlock::iterator it = again.begin().begin();
        ++it;
        const QTextImageFormat read = it.fragment().charFormat().toImageFormat();
        QCOMPARE(read.width(), 30.0);
        QCOMPARE(read.height(), 20.0);
        const QImage back = again.resource(QTextDocument::ImageResource, QUrl(read.name())).value<QImage>();
        QCOMPARE(back.size(), QSize(3, 2));
        QCOMPARE(back.pixel(1, 1), qRgb(0, 0, 255));
    }

    // A picture as word processors write it: PNG for readers that know the
    // newer form, a metafile for the others; only the PNG is shown.
    void pictureWithAnAlternative()
    {
        QImage image(2, 1, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QByteArray png = PictureBytes(image, "PNG");
        QTextDocument document;
        // \shppict is marked with \* yet its PNG must be used. The \nonshppict metafile must add
        // no second image.
        ReadRtf("{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\picwgoal300\\pichgoal150 " + png.toHex()
                    + "}}{\\nonshppict{\\pict\\wmetafile8 0102030405}}b\\par}",
                document);
        QCOMPARE(document.toPlainText(), QStringLiteral("a\ufffcb"));
        QTextBlock::iterator it = document.begin().begin();
        ++it;
        const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
        // \picwgoal300 / 15 = 20.
        QCOMPARE(format.width(), 20.0);
        QCOMPARE(document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>().size(), QSize(2, 1));
    }

    // An independent reader of what we write: unrtf's HTML, read back by
    // Qt's HTML reader, has the same text and the same formatting.
    void unrtfReadsWhatWeWrite()
    {
        std::unique_ptr<QTextDocument> document(read(
            "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl ;\\red255\\green0\\blue0;}"
            "\\f0 Plain \\b bold\\b0  \\i italic\\i0  \\ul under\\ul0  \\cf1 red\\cf0\\par"
            "\\f1 Gr\\u252?\\'dfe \\u8364? \\u1055?\\u1088?\\u1080? {\\{braces\\}} back\\\\slash\\par}"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.rtf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(WriteRtf(*document));
        file.close();

        const QString html = run(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
        QVERIFY2(!html.startsWith(QLatin1String("failed")), qPrintable(html));
        QTextDocument shown;
        shown.setHtml(html);
        // simplified() collapses the line breaks and spacing added by the HTML conversion, so only
        // the words and their order are compared.
        QCOMPARE(shown.toPlainText().simplified(), QStringLiteral("Plain bold italic under red Gr\u00fc\u00dfe \u20ac \u041f\u0440\u0438 {braces} back\\slash"));
        QStringList styled;
        for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                const QString text = it.fragment().text().trimmed();
                if (text.isEmpty())
                    continue;
                if (format.fontWeight() > QFont::Medium)
                    styled << QStringLiteral("b:") + text;
                if (format.fontItalic())
                    styled << QStringLiteral("i:") + text;
                if (format.fontUnderline())
                    styled << QStringLiteral("u:") + text;
                if (format.foreground().style() != Qt::NoBrush && format.foreground().color() == Qt::red)
                    styled << QStringLiteral("red:") + text;
            }
        }
        // Exactly these four entries must appear, in this order; no other non-blank fragment may
        // come out bold, italic, underlined or red.
        QCOMPARE(styled, QStringList({QStringLiteral("b:bold"), QStringLiteral("i:italic"), QStringLiteral("u:under"),
                                      QStringLiteral("red:red")}));
    }
};

QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"

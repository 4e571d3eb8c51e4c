#include "platform/core/utf8text.h"

#include <QtTest>

class TestUtf8Text : public QObject
{
    Q_OBJECT

private slots:
    // Stored bytes read as a text and written back: the same bytes; shown
    // with U+FFFD for each byte that is no UTF-8, a byte-order mark kept.
    void bytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        const QString bom(QChar(0xFEFF));
        const QString bad(QChar(0xFFFD));
        QTest::newRow("ASCII") << QByteArray("plain text") << QStringLiteral("plain text");
        QTest::newRow("empty") << QByteArray("") << QString();
        QTest::newRow("multi-byte") << QByteArray("Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80")
                                    << QStringLiteral("Größe € \U0001F600");
        QTest::newRow("mark at the start") << QByteArray("\xef\xbb\xbf" "abc") << bom + "abc";
        QTest::newRow("mark alone") << QByteArray("\xef\xbb\xbf") << bom;
        QTest::newRow("two marks") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf") << bom + bom;
        QTest::newRow("mark inside") << QByteArray("a\xef\xbb\xbf" "b") << "a" + bom + "b";
        QTest::newRow("a U+FFFD of its own") << QByteArray("x\xef\xbf\xbdy") << "x" + bad + "y";
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << "caf" + bad;
        QTest::newRow("mark and a Latin-1 byte") << QByteArray("\xef\xbb\xbf" "caf\xe9") << bom + "caf" + bad;
        QTest::newRow("sequence cut at the end") << QByteArray("ab\xe2\x82") << "ab" + bad + bad;
        QTest::newRow("overlong NUL") << QByteArray("\xc0\x80") << bad + bad;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << bad + bad + bad;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << bad + bad + bad + bad;
        QTest::newRow("lone continuation bytes") << QByteArray("\x80\xbf" "z") << bad + bad + "z";
    }
    void bytesRoundTrip()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        const QString text = TextFromUtf8(stored.constData(), stored.size());
        QCOMPARE(Utf8Bytes(text), stored);
        QCOMPARE(ShownText(text), shown);
        QCOMPARE(HasUndecodedBytes(text), text != shown);
    }

    // A lone surrogate that stands for no byte (outside U+DC80 to U+DCFF),
    // as a text from elsewhere may hold, is written as U+FFFD.
    void loneSurrogatesOfOtherTexts()
    {
        const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC41);
        QCOMPARE(Utf8Bytes(text), QByteArray("a\xef\xbf\xbd" "b\xef\xbf\xbd"));
    }
};

QTEST_MAIN(TestUtf8Text)
#include "tst_utf8text.moc"

/*
 * Checks TBTRVTextConversion, which turns record bytes into QString and back according to
 * ConvertStrings. The three modes are no conversion, an OEM code page in CPData, or the SVN mode,
 * which shows the national letters of CPData as those of CPPresentation. ConvertText is
 * overloaded: given bytes it reads, and given a QString it writes and can report through a bool
 * whether every character had a byte. When OnConvertCP is set, its result replaces the code-page
 * conversion in both directions.
 */
#include "data/btrieve/btrvcodepage.h"

#include <QSet>
#include <QtTest>

namespace {

QByteArray everyByte()
{
    // Bytes 0 to 255 in order, so each conversion is checked on every possible byte.
    QByteArray bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

TBTRVTextConversion oem(TCodePage codePage)
{
    TBTRVTextConversion text;
    text.ConvertStrings = csConvertOEM;
    text.CPData = codePage;
    return text;
}

} // namespace

class TestBtrvCodePage : public QObject
{
    Q_OBJECT

private slots:
    // Every byte reads as its own character and is written back as itself.
    void roundTrip_data()
    {
        QTest::addColumn<int>("convert");
        QTest::addColumn<int>("codePage");
        QTest::newRow("cp437") << int(csConvertOEM) << int(cp437);
        QTest::newRow("cp852") << int(csConvertOEM) << int(cp852);
        QTest::newRow("cp1250") << int(csConvertOEM) << int(cp1250);
        QTest::newRow("no conversion") << int(csNoConvert) << int(cp437);
    }

    void roundTrip()
    {
        QFETCH(int, convert);
        QFETCH(int, codePage);
        TBTRVTextConversion text;
        text.ConvertStrings = TConvertStrings(convert);
        text.CPData = TCodePage(codePage);
        const QString read = text.ConvertText(everyByte());
        QCOMPARE(read.size(), 256);
        // 256 distinct characters prove that no two bytes read as the same one, which an exact
        // write back needs.
        QCOMPARE(QSet<QChar>(read.begin(), read.end()).size(), 256);
        bool exact = false;
        // Comparing as hex makes a differing byte readable in the failure output.
        QCOMPARE(text.ConvertText(read, &exact).toHex(), everyByte().toHex());
        QVERIFY(exact);
    }

    // The system converter's characters (ICU's differ on some of them).
    void characters_data()
    {
        QTest::addColumn<int>("convert");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("character");
        QTest::newRow("cp437 micro sign") << int(csConvertOEM) << int(cp437) << 0xE6 << 0x00B5;
        QTest::newRow("cp437 e acute") << int(csConvertOEM) << int(cp437) << 0x82 << 0x00E9;
        QTest::newRow("cp852 not sign") << int(csConvertOEM) << int(cp852) << 0xAA << 0x00AC;
        QTest::newRow("cp852 C caron") << int(csConvertOEM) << int(cp852) << 0xAC << 0x010C;
        QTest::newRow("cp1250 S caron") << int(csConvertOEM) << int(cp1250) << 0x8A << 0x0160;
        // A byte that cp1250 leaves undefined reads as the code point with the same number.
        QTest::newRow("cp1250 undefined byte") << int(csConvertOEM) << int(cp1250) << 0x81 << 0x0081;
        QTest::newRow("ansi e acute") << int(csNoConvert) << int(cp437) << 0xE9 << 0x00E9;
        // Without conversion CPData is not used, as 0x80 reading as the euro sign shows despite
        // cp437 being set.
        QTest::newRow("ansi euro") << int(csNoConvert) << int(cp437) << 0x80 << 0x20AC;
    }

    void characters()
    {
        QFETCH(int, convert);
        QFETCH(int, codePage);
        QFETCH(int, byte);
        QFETCH(int, character);
        TBTRVTextConversion text;
        text.ConvertStrings = TConvertStrings(convert);
        text.CPData = TCodePage(codePage);
        QCOMPARE(int(text.ConvertText(QByteArray(1, char(byte))).at(0).unicode()), character);
    }

    // The national letters of the file's code page shown as those of another.
    void nationalLetters_data()
    {
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("presentation");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cp852 as cp1250") << int(cp852) << int(cp1250) << QByteArray("\xac\xa6x") << QStringLiteral("\u010c\u017dx");
        // With cp437 data, plain 7-bit characters in the file stand for national letters, shown
        // here as cp1250 letters.
        QTest::newRow("7-bit as cp1250") << int(cp437) << int(cp1250) << QByteArray("^@[x") << QStringLiteral("\u010c\u017d\u0160x");
        QTest::newRow("cp1250 as cp852") << int(cp1250) << int(cp852) << QByteArray("\xc8\xe8") << QStringLiteral("\u010c\u010d");
        QTest::newRow("same code page") << int(cp852) << int(cp852) << QByteArray("\xac") << QStringLiteral("\u010c");
    }

    void nationalLetters()
    {
        QFETCH(int, data);
        QFETCH(int, presentation);
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        TBTRVTextConversion text;
        text.ConvertStrings = csConvertSVN;
        text.CPData = TCodePage(data);
        text.CPPresentation = TCodePage(presentation);
        QCOMPARE(text.ConvertText(file), shown);
        // Writing reverses the reading, so the shown text gives back the file bytes.
        QCOMPARE(text.ConvertText(shown).toHex(), file.toHex());
    }

    void svnBytes()
    {
        // ConvertSVN maps bytes directly between code pages; cp852 0xAC and cp1250 0xC8 are both
        // the Č of the rows above.
        QCOMPARE(ConvertSVN(cp852, cp1250, QByteArray("\xac")), QByteArray("\xc8"));
        QCOMPARE(ConvertSVN(cp1250, cp852, QByteArray("\xc8")), QByteArray("\xac"));
        QCOMPARE(ConvertSVN(cp852, cp852, QByteArray("\xac")), QByteArray("\xac"));
    }

    void event()
    {
        TBTRVTextConversion text = oem(cp852);
        QList<bool> directions;
        // toOem is false when bytes are read and true when text is written; the returned bytes
        // take the place of the code-page conversion.
        text.OnConvertCP = [&](QObject *, bool toOem, const QByteArray &bytes) {
            directions << toOem;
            QByteArray out = bytes;
            std::reverse(out.begin(), out.end());
            return out;
        };
        // The hook reversed the bytes, so the text comes back reversed.
        QCOMPARE(text.ConvertText(QByteArray("ab\xe9")), QStringLiteral("\u00e9ba"));
        QCOMPARE(text.ConvertText(QStringLiteral("\u00e9ba")), QByteArray("ab\xe9"));
        QCOMPARE(directions, (QList<bool>{false, true}));
        // An empty string never reaches the hook, as the unchanged count below shows.
        QCOMPARE(text.ConvertText(QString()), QByteArray());
        QCOMPARE(directions.size(), 2);
    }

    void unheldCharacters()
    {
        bool exact = true;
        // The euro sign has no cp437 byte, so it is written as '?' and exact turns false.
        QCOMPARE(oem(cp437).ConvertText(QStringLiteral("a\u20acb"), &exact), QByteArray("a?b"));
        QVERIFY(!exact);
    }
};

QTEST_MAIN(TestBtrvCodePage)
#include "tst_btrvcodepage.moc"

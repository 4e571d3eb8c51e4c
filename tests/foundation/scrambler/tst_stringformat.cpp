#include "foundation/scrambler/stringformat.h"

#include <QtTest>

class TestStringFormat : public QObject
{
    Q_OBJECT
private slots:
    void base64Writes_data();
    void base64Writes();
    void base64Reads_data();
    void base64Reads();
    void refusesCharactersOutsideItsTable_data();
    void refusesCharactersOutsideItsTable();
    void hexadecimalFormats_data();
    void hexadecimalFormats();
    void registryAndIds();
};

void TestStringFormat::base64Writes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("nothing") << QByteArray() << QByteArray();
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << QByteArray("AA==");
    QTest::newRow("two bytes") << QByteArray("ab") << QByteArray("YWI=");
    QTest::newRow("three bytes") << QByteArray("abc") << QByteArray("YWJj");
    QTest::newRow("high bytes") << QByteArray("\xFF\xFE\xFD\xFC") << QByteArray("//79/A==");
    QTest::newRow("no line breaks") << QByteArray(120, 'x') << QByteArray(120, 'x').toBase64();
}

void TestStringFormat::base64Writes()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, text);
    QCOMPARE(BytesToFormat(data), text);
    QCOMPARE(BytesToFormat(data, DefaultStringFormat), text);
    QCOMPARE(text.size(), (data.size() + 2) / 3 * 4);
}

void TestStringFormat::base64Reads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("data");

    QByteArray wrapped;
    const QByteArray long64 = QByteArray(300, 'q').toBase64();
    for (qsizetype i = 0; i < long64.size(); i += 76)
        wrapped += long64.mid(i, 76) + "\r\n";

    QTest::newRow("nothing") << QByteArray() << QByteArray();
    QTest::newRow("AA gives one byte") << QByteArray("AA") << QByteArray(1, '\0');
    QTest::newRow("three characters give two bytes") << QByteArray("YWI") << QByteArray("ab");
    QTest::newRow("one equals completed") << QByteArray("YQ=") << QByteArray("a");
    QTest::newRow("whole groups") << QByteArray("YWJj") << QByteArray("abc");
    QTest::newRow("padded") << QByteArray("YWJjZA==") << QByteArray("abcd");
    QTest::newRow("ignorables anywhere") << QByteArray(" Y$W(J)j[Z]A{=}=,;:-_\\*\"'\t\n\r")
                                         << QByteArray("abcd");
    QTest::newRow("ignorables complete the padding") << QByteArray("YW-I") << QByteArray("ab");
    QTest::newRow("only ignorables") << QByteArray(" \t\r\n--") << QByteArray();
    QTest::newRow("lines of 76") << wrapped << QByteArray(300, 'q');
}

void TestStringFormat::base64Reads()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, data);
    QCOMPARE(FormatToBytes(text), data);
}

void TestStringFormat::refusesCharactersOutsideItsTable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("formatId");
    QTest::addColumn<QString>("message");

    const QString base64 = QStringLiteral("Input is not an valid MIME Base 64 Format.");
    QTest::newRow("exclamation mark") << QByteArray("YWJj!") << -1 << base64;
    QTest::newRow("full stop") << QByteArray("YW.Jj") << -1 << base64;
    QTest::newRow("8-bit character") << QByteArray("YW\xE9Jj") << -1 << base64;
    QTest::newRow("zero byte") << QByteArray("YW\0Jj", 5) << -1 << base64;
    QTest::newRow("lowercase hex digit") << QByteArray("0a") << 0x10
                                         << QStringLiteral("Input is not an valid Hexadecimal Format.");
    QTest::newRow("unpaired hex digit") << QByteArray("0A1") << 0x10
                                        << QStringLiteral("Input is not an valid Hexadecimal Format.");
    QTest::newRow("unknown format") << QByteArray("YWJj") << 99
                                    << QStringLiteral("String Format \"99\" not exists.");
}

void TestStringFormat::refusesCharactersOutsideItsTable()
{
    QFETCH(QByteArray, text);
    QFETCH(int, formatId);
    QFETCH(QString, message);
    try {
        FormatToBytes(text, formatId);
        QFAIL("no error raised");
    } catch (const EStringFormat &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestStringFormat::hexadecimalFormats_data()
{
    QTest::addColumn<int>("formatId");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("copy") << 0x0001 << QByteArray("a\xFF") << QByteArray("a\xFF");
    QTest::newRow("hexadecimal") << 0x0010 << QByteArray("\x01\xAB\xFF") << QByteArray("01ABFF");
    QTest::newRow("hexadecimal lowercase") << 0x03F8 << QByteArray("\x01\xAB\xFF") << QByteArray("01abff");
}

void TestStringFormat::hexadecimalFormats()
{
    QFETCH(int, formatId);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, text);
    QCOMPARE(BytesToFormat(data, formatId), text);
    QCOMPARE(FormatToBytes(text, formatId), data);
}

void TestStringFormat::registryAndIds()
{
    const QList<std::pair<int, QString>> formats{
        {0x0001, QStringLiteral("copy Input to Output")},
        {0x0010, QStringLiteral("Hexadecimal")},
        {0x03F8, QStringLiteral("Hexadecimal lowercase")},
        {0x1064, QStringLiteral("MIME Base 64")}};
    for (const auto &[id, name] : formats) {
        const TStringFormat *format = FindStringFormat(id);
        QVERIFY(format);
        QCOMPARE(format->FormatId(), id);
        QCOMPARE(format->DisplayName(), name);
    }
    QCOMPARE(FindStringFormat(-1), &TStringFormat_MIME64::Instance());
    QCOMPARE(FindStringFormat(12345), nullptr);
    QCOMPARE(TStringFormat_MIME64::Instance().Alphabet().size(), 85);
    // format id 0 converts nothing
    QCOMPARE(BytesToFormat("abc", 0), QByteArray());
    QCOMPARE(FormatToBytes("!!", 0), QByteArray());
    try {
        BytesToFormat("abc", 77);
        QFAIL("no error raised");
    } catch (const EStringFormat &e) {
        QCOMPARE(e.message(), QStringLiteral("String Format \"77\" not exists."));
    }
}

QTEST_GUILESS_MAIN(TestStringFormat)
#include "tst_stringformat.moc"

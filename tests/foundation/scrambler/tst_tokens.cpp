#include "foundation/scrambler/stringformat.h"
#include "foundation/scrambler/tokens.h"

#include <QtTest>

class TestTokens : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void storedTexts_data();
    void storedTexts();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void storedTextMayHoldIgnorableCharacters();
    void refusesOtherCharacters_data();
    void refusesOtherCharacters();
    void passPhraseComesFromTheSettings();
};

void TestTokens::cleanup()
{
    SetScramblerPassPhrase(QString());
}

// The stored form of saved files: these texts must never change.
void TestTokens::storedTexts_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("stored");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("one character") << "a" << "pA==";
    QTest::newRow("three characters") << "abc" << "pHnW";
    QTest::newRow("password") << "secret" << "tn7W3eYN";
    QTest::newRow("punctuation") << "Pa55w0rd!" << "lXqAmvRJtr2D";
    QTest::newRow("connection string")
        << "Provider=SQLOLEDB.1;Password=x;User ID=sa;Data Source=srv"
        << "lWna2eodoauf3Ej01G16+xlvfPhf+kUh2HQveufZf7vLSBKfXdYhGIS7MydEz5HjZ7pqnlMxqj2H";
    QTest::newRow("e acute, one byte") << QStringLiteral("\u00E9") << "LA==";
    QTest::newRow("euro sign, one byte") << QStringLiteral("\u20AC") << "RQ==";
    QTest::newRow("a whole block and one byte") << QString(129, QLatin1Char('A'))
        << "Bt31bkQ6BRvhUFr3XGB+gJyCjILOWfcScFoe3xnhAy357p7+U1PdqybAOAfv7PJvxw3au3VLmg4yM1J5i7ZrNHjklb4+"
           "n3faeV+5/LKYl7REUUcO9Q/IzRb0a4gR3LVJX41dJc3uXtqLlqFyQGPj5WxlHO1ss0JFhurNqsjEtvF+";
    QTest::newRow("two whole blocks and a part") << QStringLiteral("0123456789").repeated(30)
        << "tezmwFeOrgSKiCnnyQ5zjCk0Vcr/yWghg+4u6fKoVB3mIGzqQmH0kxWQpTlEwefBAOboy0jZzGIbqUmhPGb6"
           "BSU4ibClF4nKau2FkCOPIMwzAXa84vv6v73rOhhAamqdLoN0XXx+qwzAgvCA95qStZ8XydgfHepctZrAHFMQ"
           "wBvGfB0DlsZKlJl7kOQ7sT3yf6f2xqZ3HjejplfbfXE76WWA2XT47YqPUYviDWYQ4gw/fhirng5Gxus8mg2d"
           "IXVQiuPdXk8RvOy/wz/tsMY828UU3VQdhGqh2jOKaeqF0feH7leRGSrecvHjqUFwKMIjx6yucScELBZgdIw+"
           "DJfkIRc3RciBN8c6pwWOpl+miaRi2+xIZeIM6MFMuANsNalNG9W1hXNAVKdt03M1";
}

void TestTokens::storedTexts()
{
    QFETCH(QString, plain);
    QFETCH(QString, stored);
    QCOMPARE(EncodeToken(plain), stored);
    QCOMPARE(DecodeToken(stored), plain);
}

void TestTokens::textsRoundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QByteArray>("bytes");   // what is coded

    QTest::newRow("ASCII") << "s3cr3t pass" << QByteArray("s3cr3t pass");
    QTest::newRow("Western European") << QStringLiteral("Gr\u00FC\u00DFe \u20AC") << QByteArray("Gr\xFC\xDF" "e \x80");
    QTest::newRow("Cyrillic") << QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C")
                              << QByteArray("\xEF\xBB\xBF") + QStringLiteral("\u043F\u0430\u0440\u043E\u043B\u044C").toUtf8();
    // byte 81h stands for no character of Windows-1252
    QTest::newRow("U+0081") << QStringLiteral("a\u0081") << QByteArray("\xEF\xBB\xBF" "a\xC2\x81");
    QTest::newRow("emoji") << QStringLiteral("key\U0001F511") << QByteArray("\xEF\xBB\xBFkey\xF0\x9F\x94\x91");
    QTest::newRow("starts like the UTF-8 mark") << QStringLiteral("\u00EF\u00BB\u00BFx")
                                                << QByteArray("\xEF\xBB\xBF\xC3\xAF\xC2\xBB\xC2\xBFx");
    // the mark's own character is kept, not taken for a second mark
    QTest::newRow("starts with U+FEFF") << QStringLiteral("\uFEFFa") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a");
}

void TestTokens::textsRoundTrip()
{
    QFETCH(QString, plain);
    QFETCH(QByteArray, bytes);
    const QString stored = EncodeToken(plain);
    QCOMPARE(DecodeTokenBytes(stored), bytes);
    QCOMPARE(DecodeToken(stored), plain);
}

void TestTokens::bytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("ending");

    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QTest::newRow("1 byte") << QByteArray("x") << "==";
    QTest::newRow("2 bytes") << QByteArray("xy") << "=";
    QTest::newRow("3 bytes") << QByteArray("xyz") << "";
    QTest::newRow("127 bytes, partial block") << QByteArray(127, 'p') << "==";
    QTest::newRow("128 bytes, one block") << QByteArray(128, 'p') << "=";
    QTest::newRow("129 bytes, block and one") << QByteArray(129, 'p') << "";
    QTest::newRow("every byte value") << all << "==";
    QTest::newRow("long") << all.repeated(40) << "==";
}

void TestTokens::bytesRoundTrip()
{
    QFETCH(QByteArray, plain);
    QFETCH(QString, ending);
    const QString stored = EncodeTokenBytes(plain);
    QCOMPARE(stored.size(), (plain.size() + 2) / 3 * 4);
    QVERIFY(stored.endsWith(ending));
    QVERIFY(!stored.endsWith(ending + QLatin1Char('=')));
    QCOMPARE(DecodeTokenBytes(stored), plain);
    QCOMPARE(EncodeTokenBytes(plain), stored);
}

void TestTokens::storedTextMayHoldIgnorableCharacters()
{
    const QString stored = EncodeToken(QStringLiteral("a longer password of some length"));
    QString spaced;
    for (const QChar c : stored)
        spaced += c + QStringLiteral(" \t");
    spaced.insert(10, QStringLiteral("\r\n"));
    QCOMPARE(DecodeToken(spaced), QStringLiteral("a longer password of some length"));

    // a stored text cut short is completed with "=": two characters give one byte
    QCOMPARE(DecodeTokenBytes(QStringLiteral("pA")), QByteArray("a"));
}

void TestTokens::refusesOtherCharacters_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("exclamation mark") << "pHnW!";
    QTest::newRow("full stop") << "pH.nW";
    QTest::newRow("non-ASCII letter") << QStringLiteral("pH\u00E9nW");
    QTest::newRow("beyond Latin-1") << QStringLiteral("pH\u0416nW");
}

void TestTokens::refusesOtherCharacters()
{
    QFETCH(QString, stored);
    try {
        DecodeToken(stored);
        QFAIL("no error raised");
    } catch (const EStringFormat &e) {
        QCOMPARE(e.message(), QStringLiteral("Input is not an valid MIME Base 64 Format."));
    }
}

void TestTokens::passPhraseComesFromTheSettings()
{
    QCOMPARE(ScramblerPassPhrase(), QString::fromLatin1(DefaultScramblerPassPhrase));
    const QString withDefault = EncodeToken(QStringLiteral("secret"));

    SetScramblerPassPhrase(QStringLiteral("another phrase"));
    QCOMPARE(ScramblerPassPhrase(), QStringLiteral("another phrase"));
    const QString withOther = EncodeToken(QStringLiteral("secret"));
    QVERIFY(withOther != withDefault);
    QCOMPARE(DecodeToken(withOther), QStringLiteral("secret"));

    // an empty setting keeps saved files readable
    SetScramblerPassPhrase(QString());
    QCOMPARE(EncodeToken(QStringLiteral("secret")), withDefault);
}

QTEST_GUILESS_MAIN(TestTokens)
#include "tst_tokens.moc"

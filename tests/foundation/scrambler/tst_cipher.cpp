#include "foundation/scrambler/cipherscop.h"
#include "foundation/scrambler/hash.h"
#include "foundation/scrambler/managers.h"
#include "foundation/scrambler/stringformat.h"

#include <QBuffer>
#include <QtTest>

class TestCipher : public QObject
{
    Q_OBJECT
private slots:
    void roundTrips_data();
    void roundTrips();
    void equalPrefixesGiveEqualCipherPrefixes();
    void everyCallStartsFromTheKeySetup();
    void streamChunksDoNotChangeTheResult();
    void keyLongerThanKeySizeIsCut();
    void refusesToCodeWithoutKey();
    void refusesOtherModes();
    void chainedProtections();
    void managersFindClassesByName_data();
    void managersFindClassesByName();
    void managersRefuseUnknownNames_data();
    void managersRefuseUnknownNames();
    void managersDescribeAndForget();
};

static QByteArray Sample(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 37 + i / 256);
    return data;
}

// SCOP in CTS mode keyed from a phrase through MD5, as the scrambler uses it.
static std::unique_ptr<TCipher> KeyedCipher(const QByteArray &phrase = "phrase")
{
    auto cipher = std::make_unique<TCipher_SCOP>();
    cipher->SetHashClass(&THash_MD5::StaticClass());
    cipher->SetPhrase(phrase);
    return cipher;
}

static QByteArray Encode(TCipher &cipher, const QByteArray &data)
{
    QByteArray coded = data;
    cipher.Rewind();
    cipher.EncodeData(data.constData(), coded.data(), data.size());
    cipher.Rewind();
    return coded;
}

void TestCipher::roundTrips_data()
{
    QTest::addColumn<int>("size");
    // around the 128-byte block: partial block only, whole blocks only, both
    for (const int size : {0, 1, 15, 16, 17, 127, 128, 129, 256, 4095, 4096, 4097, 10000})
        QTest::addRow("%d bytes", size) << size;
}

void TestCipher::roundTrips()
{
    QFETCH(int, size);
    const QByteArray plain = Sample(size);
    const std::unique_ptr<TCipher> cipher = KeyedCipher();

    const QByteArray text = cipher->ProcessString(plain, caEncode);
    QCOMPARE(text.size(), (size + 2) / 3 * 4);
    const QByteArray coded = FormatToBytes(text);
    QCOMPARE(coded.size(), plain.size());
    if (size > 0)
        QVERIFY(coded != plain);
    QCOMPARE(cipher->ProcessString(text, caDecode), plain);
}

void TestCipher::equalPrefixesGiveEqualCipherPrefixes()
{
    const std::unique_ptr<TCipher> cipher = KeyedCipher();
    const QByteArray a = Encode(*cipher, "shared prefix, then one ending");
    const QByteArray b = Encode(*cipher, "shared prefix, then another");
    QCOMPARE(a.left(20), b.left(20));
    QVERIFY(a.at(20) != b.at(20));

    // whole blocks code their feedback on: blocks after the first difference differ
    QByteArray first = Sample(384);
    QByteArray second = first;
    second[130] = char(~second.at(130));
    const QByteArray c = Encode(*cipher, first);
    const QByteArray d = Encode(*cipher, second);
    QCOMPARE(c.left(128), d.left(128));
    QVERIFY(c.mid(256) != d.mid(256));
}

void TestCipher::everyCallStartsFromTheKeySetup()
{
    const std::unique_ptr<TCipher> cipher = KeyedCipher();
    const QByteArray once = cipher->ProcessString("the same text", caEncode);
    QCOMPARE(cipher->ProcessString("the same text", caEncode), once);
    QCOMPARE(cipher->ProcessString(once, caDecode), QByteArray("the same text"));
    QCOMPARE(KeyedCipher()->ProcessString("the same text", caEncode), once);
    QVERIFY(KeyedCipher("other phrase")->ProcessString("the same text", caEncode) != once);
}

void TestCipher::streamChunksDoNotChangeTheResult()
{
    const QByteArray plain = Sample(9000);
    const std::unique_ptr<TCipher> cipher = KeyedCipher();
    const QByteArray whole = Encode(*cipher, plain);

    // coded in 4096-byte chunks, from one device into another
    QByteArray source = plain;
    QByteArray coded;
    QBuffer in(&source);
    QBuffer out(&coded);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    cipher->ProcessStream(&in, &out, -1, caEncode);
    QCOMPARE(coded, whole);

    // and back in place, from a position within the device
    QByteArray inPlace = "head" + coded;
    QBuffer device(&inPlace);
    device.open(QIODevice::ReadWrite);
    device.seek(4);
    cipher->ProcessStream(&device, nullptr, coded.size(), caDecode);
    QCOMPARE(inPlace, "head" + plain);
}

void TestCipher::keyLongerThanKeySizeIsCut()
{
    TCipher_SCOP longKey;
    TCipher_SCOP cutKey;
    const QByteArray key = Sample(60);
    longKey.SetKey(key);
    cutKey.SetKey(key.left(48));
    QVERIFY(longKey.HasStateFlag(TCipher::sfInitialized));
    QVERIFY(!longKey.HasStateFlag(TCipher::sfPhrase));
    QCOMPARE(Encode(longKey, Sample(200)), Encode(cutKey, Sample(200)));

    TCipher_SCOP shortKey;
    shortKey.SetKey(key.left(47));
    QVERIFY(Encode(shortKey, Sample(200)) != Encode(cutKey, Sample(200)));
}

void TestCipher::refusesToCodeWithoutKey()
{
    TCipher_SCOP cipher;
    QByteArray data("abc");
    const QString message = QStringLiteral("TCipher_SCOP is not initialized call Init() or InitKey() before.");
    try {
        cipher.ProcessString(data, caEncode);
        QFAIL("no error raised");
    } catch (const ECipherException &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.ErrorCode(), 3);
    }
    QVERIFY_THROWS_EXCEPTION(ECipherException, cipher.EncodeData(data.constData(), data.data(), 3));
    QVERIFY_THROWS_EXCEPTION(ECipherException, cipher.DecodeData(data.constData(), data.data(), 3));

    // no hash to make a key from a phrase with
    QVERIFY_THROWS_EXCEPTION(EClassNotFound, cipher.SetPhrase("phrase"));
}

void TestCipher::refusesOtherModes()
{
    const std::unique_ptr<TCipher> cipher = KeyedCipher();
    cipher->SetMode(cmCBC);
    try {
        cipher->ProcessString("abc", caEncode);
        QFAIL("no error raised");
    } catch (const ECipherException &e) {
        QCOMPARE(e.message(), QStringLiteral("Cipher mode 1 is not supported."));
    }
}

void TestCipher::chainedProtections()
{
    std::shared_ptr<TCipher> inner = KeyedCipher("inner");
    const std::unique_ptr<TCipher> outer = KeyedCipher("outer");
    outer->SetProtection(inner);

    const QByteArray plain = Sample(300);
    const QByteArray text = outer->ProcessString(plain, caEncode);
    QCOMPARE(outer->ProcessString(text, caDecode), plain);
    // encoding runs the chained protection first
    QCOMPARE(FormatToBytes(text), Encode(*outer, Encode(*inner, plain)));

    try {
        inner->SetProtection(std::shared_ptr<TProtection>(outer.get(), [](TProtection *) {}));
        QFAIL("no error raised");
    } catch (const EProtection &e) {
        QCOMPARE(e.message(), QStringLiteral("Circular Protection detected, Protection Object is invalid."));
    }
}

void TestCipher::managersFindClassesByName_data()
{
    QTest::addColumn<bool>("cipher");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("algorithm");

    QTest::newRow("SCOP") << true << "SCOP" << "SCOP";
    QTest::newRow("scop") << true << "scop" << "SCOP";
    QTest::newRow("class name") << true << "TCipher_SCOP" << "SCOP";
    QTest::newRow("MD5") << false << "MD5" << "Message Digest 5";
    QTest::newRow("md5") << false << "md5" << "Message Digest 5";
    QTest::newRow("hash class name") << false << "THash_MD5" << "Message Digest 5";
    QTest::newRow("registry name") << false << "Message Digest 5" << "Message Digest 5";
    QTest::newRow("MD4") << false << "md4" << "Message Digest 4";
}

void TestCipher::managersFindClassesByName()
{
    QFETCH(bool, cipher);
    QFETCH(QString, name);
    QFETCH(QString, algorithm);
    if (cipher) {
        TCipherManager manager;
        manager.SetAlgorithm(name);
        QCOMPARE(manager.Algorithm(), algorithm);
        QCOMPARE(&manager.Cipher().Class(), &TCipher_SCOP::StaticClass());
    } else {
        THashManager manager;
        manager.SetAlgorithm(name);
        QCOMPARE(manager.Algorithm(), algorithm);
    }
}

void TestCipher::managersRefuseUnknownNames_data()
{
    QTest::addColumn<bool>("cipher");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("cipher not built") << true << "Blowfish"
                                      << "Cipher algorithm \"Blowfish\" is not registered.";
    QTest::newRow("a hash as cipher") << true << "MD5" << "Cipher algorithm \"MD5\" is not registered.";
    QTest::newRow("empty cipher") << true << "" << "Cipher algorithm \"\" is not registered.";
    QTest::newRow("hash not built") << false << "RipeMD256"
                                    << "Hash algorithm \"RipeMD256\" is not registered.";
    QTest::newRow("a cipher as hash") << false << "SCOP" << "Hash algorithm \"SCOP\" is not registered.";
}

void TestCipher::managersRefuseUnknownNames()
{
    QFETCH(bool, cipher);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TCipherManager ciphers;
    THashManager hashes;
    ciphers.SetAlgorithm(QStringLiteral("SCOP"));
    hashes.SetAlgorithm(QStringLiteral("MD5"));
    try {
        if (cipher)
            ciphers.SetAlgorithm(name);
        else
            hashes.SetAlgorithm(name);
        QFAIL("no error raised");
    } catch (const EClassNotFound &e) {
        QCOMPARE(e.message(), message);
    }
    // the earlier choice stands
    QCOMPARE(ciphers.Algorithm(), QStringLiteral("SCOP"));
    QCOMPARE(hashes.Algorithm(), QStringLiteral("Message Digest 5"));
}

void TestCipher::managersDescribeAndForget()
{
    TCipherManager ciphers;
    QVERIFY_THROWS_EXCEPTION(EClassNotFound, ciphers.Cipher());
    ciphers.SetAlgorithm(QStringLiteral("SCOP"));
    QCOMPARE(ciphers.Description(), QStringLiteral("384bit Key"));
    QCOMPARE(ciphers.Cipher().Mode(), cmCTS);
    ciphers.SetMode(cmECB);
    QCOMPARE(ciphers.Cipher().Mode(), cmECB);
    ciphers.SetMode(cmCTS);

    auto *hashes = new THashManager(&ciphers);
    hashes->SetAlgorithm(QStringLiteral("MD5"));
    QCOMPARE(hashes->Description(), QStringLiteral("Hash, 128bit Digestsize"));
    ciphers.SetHashManager(hashes);
    ciphers.InitKey("phrase");
    QCOMPARE(ciphers.EncodeString("text"), KeyedCipher()->ProcessString("text", caEncode));
    QVERIFY(ciphers.Cipher().HasStateFlag(TCipher::sfPhrase));

    delete hashes;
    QCOMPARE(ciphers.HashManager(), nullptr);
}

QTEST_GUILESS_MAIN(TestCipher)
#include "tst_cipher.moc"

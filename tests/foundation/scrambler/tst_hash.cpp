#include "foundation/scrambler/hash.h"

#include <QProcess>
#include <QtTest>

class TestHash : public QObject
{
    Q_OBJECT
private slots:
    void rfcSuites_data();
    void rfcSuites();
    void md5AgreesWithMd5sum();
    void updateInPiecesGivesTheSameDigest();
    void resetStartsAnew();
};

static QByteArray Digest(THash &hash, const QByteArray &data)
{
    hash.Reset();
    hash.Update(data);
    hash.Finish();
    return hash.Digest();
}

void TestHash::rfcSuites_data()
{
    QTest::addColumn<bool>("md5");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("digest");

    const QByteArray digits = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    const QByteArray alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QList<QByteArray> inputs{"", "a", "abc", "message digest", "abcdefghijklmnopqrstuvwxyz", alnum, digits};
    // RFC 1321, appendix A.5
    const QList<QByteArray> md5{
        "d41d8cd98f00b204e9800998ecf8427e", "0cc175b9c0f1b6a831c399e269772661",
        "900150983cd24fb0d6963f7d28e17f72", "f96b697d7cb7938d525a2f31aaf161d0",
        "c3fcd3d76192e4007dfb496cca67e13b", "d174ab98d277d9f5a5611c2c9f419d9f",
        "57edf4a22be3c955ac49da2e2107b67a"};
    // RFC 1320, appendix A.5
    const QList<QByteArray> md4{
        "31d6cfe0d16ae931b73c59d7e0c089c0", "bde52cb31de33e46245e05fbdbd6fb24",
        "a448017aaf21d8525fc10ae87aa6729d", "d9130a8164549fe818874806e1c7014b",
        "d79e1c308aa5bbcdeea8ed63df412da9", "043f8582f241db351ce627e153e7f0e4",
        "e33b4ddc9c38f2199c3e7b164fcc0536"};
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QByteArray name = inputs.at(i).left(16);
        QTest::newRow(("MD5 \"" + name + "\"").constData()) << true << inputs.at(i) << md5.at(i);
        QTest::newRow(("MD4 \"" + name + "\"").constData()) << false << inputs.at(i) << md4.at(i);
    }
}

void TestHash::rfcSuites()
{
    QFETCH(bool, md5);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, digest);

    const std::unique_ptr<THash> hash = md5 ? THash_MD5::StaticClass().create()
                                            : THash_MD4::StaticClass().create();
    QCOMPARE(hash->DigestSize(), 16);
    QCOMPARE(Digest(*hash, input).toHex(), digest);
}

void TestHash::md5AgreesWithMd5sum()
{
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data.append(char(i * 7 + i / 3));

    QProcess md5sum;
    md5sum.start(QStringLiteral("md5sum"), {});
    QVERIFY2(md5sum.waitForStarted(), "md5sum is not installed");
    md5sum.write(data);
    md5sum.closeWriteChannel();
    QVERIFY(md5sum.waitForFinished());

    THash_MD5 hash;
    QCOMPARE(Digest(hash, data).toHex(), md5sum.readAllStandardOutput().left(32));
}

void TestHash::updateInPiecesGivesTheSameDigest()
{
    // pieces that end inside, on and across the 64-byte blocks
    QByteArray data(200, 'x');
    data[63] = 'y';
    THash_MD5 hash;
    const QByteArray whole = Digest(hash, data);

    hash.Reset();
    qsizetype done = 0;
    for (const int size : {1, 62, 2, 64, 71}) {
        hash.Update(data.mid(done, size));
        done += size;
    }
    QCOMPARE(done, data.size());
    hash.Finish();
    QCOMPARE(hash.Digest(), whole);
}

void TestHash::resetStartsAnew()
{
    THash_MD5 hash;
    QCOMPARE(hash.Digest(), QByteArray(16, '\0'));
    Digest(hash, "abc");
    hash.Reset();
    QCOMPARE(hash.Digest(), QByteArray(16, '\0'));
    hash.Update("ab");
    hash.Reset();
    hash.Update("abc");
    hash.Finish();
    QCOMPARE(hash.Digest().toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
}

QTEST_GUILESS_MAIN(TestHash)
#include "tst_hash.moc"

/*
 * Builds a Btrieve dictionary (FILE.DDF, FIELD.DDF, INDEX.DDF, FIELDEXT.DDF) and the CUST.BTR data
 * file from one Table description, then opens them through BtrieveFile and checks what the record
 * manager reads back. init runs before each test slot and calls buildDictionary on the same
 * temporary folder, so each test works on the four rows of customers(). The helpers decode the
 * little-endian fields of the returned records at fixed byte offsets, which follow the dictionary
 * and table layouts checked here.
 */
#include "support/btrievefile.h"
#include "support/btrievefixture.h"

#include "platform/recordmanager/btrcall.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

using namespace Btrieve;
using namespace BtrieveFixture;
using namespace RecordManager;

namespace {

qint16 smallInt(const QByteArray &record, int offset)
{
    // Low byte first: bytes 0x01 0x02 give 0x0201 = 513, and the cast to qint16 turns 0xFFFF into
    // -1.
    return qint16(uchar(record[offset]) | uchar(record[offset + 1]) << 8);
}

qint32 integer(const QByteArray &record, int offset)
{
    qint32 value;
    // Copies the bytes in host order; memcpy reads four bytes at any offset without needing an
    // aligned load.
    memcpy(&value, record.constData() + offset, 4);
    return value;
}

QByteArray smallInts(std::initializer_list<int> values)
{
    QByteArray out;
    // Each value becomes two bytes, low byte first; bits above the sixteenth are dropped.
    for (const int value : values)
        out.append(char(value)).append(char(value >> 8));
    return out;
}

Table customers()
{
    // The field widths give the offsets checked in dictionaryDescribesTheTable: Id 0, Name 4, City
    // 24, Balance 40, Joined 45. Key 0 is unique on Id, key 1 is a case-insensitive name key with
    // duplicates, and key 2 has the two segments City and Name.
    return Table(QStringLiteral("CUSTOMER"), QStringLiteral("CUST.BTR"))
        .field("Id", AutoIncrement, 4)
        .field("Name", String, 20)
        .field("City", ZString, 16)
        .field("Balance", Decimal, 5, 2)
        .field("Joined", Date, 4)
        .key({"Id"}, 0, 0, "ById")
        .key({"Name"}, KeyDuplicates | KeyModifiable | KeyCaseInsensitive, 0, "ByName")
        .key({"City", "Name"}, KeyDuplicates | KeyModifiable)
        .extendedType("Balance", Money)
        .row({1, "Smith", "Oslo", 120.5, QDate(2001, 5, 1)})
        .row({2, "jones", "Bergen", -3.25, QDate(1999, 12, 31)})
        .row({3, "Adams", "Oslo", 0, QDate(2010, 1, 2)})
        .row({4, "Smith", "Bergen", 7, QDate(2020, 2, 29)});
}

// Names of the records in the order a key (or physical order) gives them.
QStringList walk(BtrieveFile &file, quint16 first, quint16 next, int keyNumber)
{
    // In customers() Name occupies record bytes 4 to 23, so mid(4, 20) is that field with its
    // blank padding trimmed. Any non-zero status, end of file or an error alike, ends the walk.
    QStringList names;
    for (qint16 status = file.get(first, keyNumber); status == 0;
         status = file.get(next, keyNumber))
        names.append(QString::fromLatin1(file.data().mid(4, 20)).trimmed());
    return names;
}

} // namespace

class TestBtrieveFixture : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        QCOMPARE(buildDictionary(m_folder.path(), {customers()}), 0);
    }

    void dictionaryFilesNeedTheirOwnerName()
    {
        BtrieveFile file;
        // Without an owner name, or with the wrong one, the dictionary file stays closed.
        QCOMPARE(file.open(m_folder.filePath("FILE.DDF")), StatusInvalidOwner);
        QCOMPARE(file.open(m_folder.filePath("FILE.DDF"), OpenNormal, "WRONG"), StatusInvalidOwner);
        QCOMPARE(file.open(m_folder.filePath("FILE.DDF"), OpenNormal, DictionaryOwner), 0);
        BtrieveFile extensions;
        // FIELDEXT.DDF opens with no owner name at all.
        QCOMPARE(extensions.open(m_folder.filePath("FIELDEXT.DDF")), 0);
    }

    void dictionaryDescribesTheTable()
    {
        BtrieveFile files;
        QCOMPARE(files.open(m_folder.filePath("FILE.DDF"), OpenNormal, DictionaryOwner), 0);
        // Xf$Name ignores case
        QCOMPARE(files.get(OpGetEqual, 1, QByteArray("customer").leftJustified(20, ' ')), 0);
        // 97 is the FILE.DDF record length; the file id sits in bytes 0 and 1 and the location in
        // the 64 bytes from byte 22.
        QCOMPARE(files.data().size(), 97);
        const int fileId = smallInt(files.data(), 0);
        QCOMPARE(files.data().mid(22, 64).trimmed(), QByteArray("CUST.BTR"));

        BtrieveFile fields;
        QCOMPARE(fields.open(m_folder.filePath("FIELD.DDF"), OpenNormal, DictionaryOwner), 0);
        QStringList names;
        QList<int> offsets;
        // key 4: file, offset, decimals; index names (type 255) carry the key number as offset
        qint16 status = fields.get(OpGetGreaterOrEqual, 4, smallInts({fileId, 0}) + '\0');
        for (; status == 0 && smallInt(fields.data(), 2) == fileId;
             status = fields.get(OpGetNext, 4)) {
            // Byte 24 is the DDF type, and 255 marks an index-name record rather than a field.
            if (uchar(fields.data()[24]) == 255)
                continue;
            names.append(QString::fromLatin1(fields.data().mid(4, 20)).trimmed());
            offsets.append(smallInt(fields.data(), 25));
        }
        QCOMPARE(names, QStringList({"Id", "Name", "City", "Balance", "Joined"}));
        QCOMPARE(offsets, QList<int>({0, 4, 24, 40, 45}));
        // Key 3 is the file id plus a name; the lowercase "byname" still finds ByName, whose
        // offset slot holds key number 1.
        QCOMPARE(fields.get(OpGetEqual, 3, smallInts({fileId}) + QByteArray("byname").leftJustified(20, ' ')), 0);
        QCOMPARE(uchar(fields.data()[24]), 255);
        QCOMPARE(smallInt(fields.data(), 25), 1);

        BtrieveFile indexes;
        QCOMPARE(indexes.open(m_folder.filePath("INDEX.DDF"), OpenNormal, DictionaryOwner), 0);
        QList<QList<int>> segments; // number, part
        for (status = indexes.get(OpGetGreaterOrEqual, 2, smallInts({fileId, 0, 0}));
             status == 0 && smallInt(indexes.data(), 0) == fileId;
             status = indexes.get(OpGetNext, 2))
            segments.append({smallInt(indexes.data(), 4), smallInt(indexes.data(), 6)});
        // Pairs of key number and segment part: keys 0 and 1 have one segment each, key 2 has two.
        QCOMPARE(segments, QList<QList<int>>({{0, 0}, {1, 0}, {2, 0}, {2, 1}}));

        // Balance, the fourth field, has another DDF type in FIELDEXT.DDF
        BtrieveFile extensions;
        QCOMPARE(extensions.open(m_folder.filePath("FIELDEXT.DDF")), 0);
        QCOMPARE(extensions.get(OpGetEqual, 0, smallInts({fileId, 4})), 0);
        // Byte 4 holds the extended type and byte 5 its decimals.
        QCOMPARE(int(extensions.data()[4]), int(Money));
        QCOMPARE(int(extensions.data()[5]), 2);
    }

    void dataFileIsReadByEveryGetAndStep()
    {
        BtrieveFile file;
        QCOMPARE(file.open(m_folder.filePath("CUST.BTR")), 0);
        QCOMPARE(walk(file, OpGetFirst, OpGetNext, 0),
                 QStringList({"Smith", "jones", "Adams", "Smith"}));
        // Read backward on the case-insensitive name key, the two Smith duplicates come first,
        // then jones and Adams.
        QCOMPARE(walk(file, OpGetLast, OpGetPrevious, 1),
                 QStringList({"Smith", "Smith", "jones", "Adams"}));
        // city, then name with case: Bergen Smith, Bergen jones, Oslo Adams, Oslo Smith
        QCOMPARE(walk(file, OpGetFirst, OpGetNext, 2),
                 QStringList({"Smith", "jones", "Adams", "Smith"}));
        // Step operations follow physical order, which here is the order the rows were inserted.
        QCOMPARE(walk(file, OpStepFirst, OpStepNext, 0),
                 QStringList({"Smith", "jones", "Adams", "Smith"}));
        QCOMPARE(walk(file, OpStepLast, OpStepPrevious, 0),
                 QStringList({"Smith", "Adams", "jones", "Smith"}));

        const QByteArray smith = QByteArray("SMITH").leftJustified(20, ' ');
        QCOMPARE(file.get(OpGetEqual, 1, smith), 0);
        QCOMPARE(integer(file.data(), 0), 1); // the first of the duplicates
        // key() returns the key as stored in the record, keeping its case, padded out to the
        // 255-byte key buffer with zeros.
        QCOMPARE(file.key(), QByteArray("Smith").leftJustified(20, ' ').leftJustified(255, '\0'));
        // No name sorts after Smith on key 1, so OpGetGreater reaches the end.
        QCOMPARE(file.get(OpGetGreater, 1, smith), StatusEndOfFile);
        QCOMPARE(file.get(OpGetLess, 1, smith), 0);
        // When case is ignored, jones (Id 2) is the last name below Smith.
        QCOMPARE(integer(file.data(), 0), 2);
        QCOMPARE(file.get(OpGetLessOrEqual, 1, smith), 0);
        QCOMPARE(integer(file.data(), 0), 4); // the last of the duplicates
        // Key 0 takes the four-byte little-endian Id, so "\3\0\0\0" is Id 3.
        QCOMPARE(file.get(OpGetGreaterOrEqual, 0, QByteArray("\3\0\0\0", 4)), 0);
        QCOMPARE(integer(file.data(), 0), 3);
    }

    void dataFileIsChangedAndReadAgain()
    {
        BtrieveFile file;
        QCOMPARE(file.open(m_folder.filePath("CUST.BTR")), 0);
        const Table table = customers();
        QCOMPARE(file.get(OpGetEqual, 0, QByteArray("\2\0\0\0", 4)), 0);
        // Renames Id 2 from jones to Baker; the update applies to the record the previous get made
        // current.
        QCOMPARE(file.update(table.record({2, "Baker", "Bergen", 1, QDate(1999, 12, 31)}), 0), 0);
        QCOMPARE(file.get(OpGetFirst, 0), 0);
        // Removes Id 1, the first record on key 0.
        QCOMPARE(file.remove(), 0);
        // the autoincrement key gives a zero the next number
        QCOMPARE(file.insert(table.record({0, "Young", "Oslo", 5, QDate(2024, 1, 1)}), 0), 0);
        // The highest Id left is 4, so the zero Id becomes 5.
        QCOMPARE(integer(file.data(), 0), 5);
        QCOMPARE(file.close(), 0);

        BtrieveFile again;
        QCOMPARE(again.open(m_folder.filePath("CUST.BTR"), OpenReadOnly), 0);
        // jones became Baker and the Smith with Id 1 is gone, so only the Smith with Id 4 remains
        // among Adams, Baker and Young.
        QCOMPARE(walk(again, OpGetFirst, OpGetNext, 1),
                 QStringList({"Adams", "Baker", "Smith", "Young"}));
        // A read-only open refuses inserts.
        QCOMPARE(again.insert(table.record({0, "Zed", "Oslo", 5, QDate(2024, 1, 1)}), 0),
                 StatusAccessDenied);
    }

private:
    // Created once for the test object; every init builds into this same folder.
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestBtrieveFixture)
#include "tst_btrievefixture.moc"

/*
 * Exercises record-manager operations through BtrieveFile on files built from Table fixtures:
 * currency after changes, segmented-key searches, percentages, open modes, owner names, key rules,
 * create rules, chunks and record locks. Each case calls build() for a fresh file in its own
 * subfolder of one temporary directory, so no case sees another's changes. A second BtrieveFile
 * constructed with 1 acts as the other client on the same file. Results are checked as status
 * codes, and records are identified by le32() of the data buffer, where every table used keeps its
 * Id at offset 0.
 */
#include "support/btrievefile.h"
#include "support/btrievefixture.h"

#include "platform/recordmanager/btrcall.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace Btrieve;
using namespace BtrieveFixture;
using namespace RecordManager;

namespace {

// Id 0-3, Name 4-13, City 14-21, Age 22-23.
Table people(const QString &name = QStringLiteral("people"))
{
    // Five rows and three keys. Key 0 (Id) is unique and modifiable. Key 1 (Name) allows
    // duplicates and is modifiable. Key 2 (City then Age) allows duplicates but lacks
    // KeyModifiable, which the "move city" key rule relies on. The record length comes to 24, as
    // statistics() checks.
    return Table(name)
        .field("Id", Integer, 4)
        .field("Name", String, 10)
        .field("City", ZString, 8)
        .field("Age", Integer, 2)
        .key({"Id"}, KeyModifiable)
        .key({"Name"}, KeyDuplicates | KeyModifiable)
        .key({"City", "Age"}, KeyDuplicates)
        .row({1, "Ann", "Oslo", 30})
        .row({2, "Bob", "Bergen", 25})
        .row({3, "Cid", "Oslo", 41})
        .row({4, "Dan", "Bergen", 25})
        .row({5, "Eve", "Oslo", 30});
}

// Copies four bytes with memcpy, so an unaligned offset is harmless. The value is read in host
// byte order. Tests call it on data buffers to read the Id at offset 0, a record count, or a
// returned percentage.
qint32 le32(const QByteArray &bytes, int offset = 0)
{
    qint32 value = 0;
    memcpy(&value, bytes.constData() + offset, 4);
    return value;
}

// Builds the value explicitly from low byte at offset and high byte at offset+1. For example,
// bytes 0x00 0x10 give 4096. The uchar casts keep bytes of 0x80 and above from sign-extending into
// the result.
quint16 le16(const QByteArray &bytes, int offset)
{
    return quint16(uchar(bytes[offset]) | uchar(bytes[offset + 1]) << 8);
}

// Gives the raw four bytes of value in host order. Tests use it as an Id key value for key 0, as a
// record position for get direct, and as the words of a chunk descriptor.
QByteArray bytes32(quint32 value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), 4);
}

// Builds a key 2 value: the city zero-padded to the 8-byte ZString segment, then the age as two
// little-endian bytes, 10 bytes in all. For example, ("Oslo", 30) gives "Oslo" plus four zeros,
// then 0x1E 0x00. leftJustified does not truncate, so a city longer than 8 bytes stays whole and
// makes the buffer longer.
QByteArray cityAge(const QByteArray &city, int age)
{
    return city.leftJustified(8, '\0') + QByteArray(1, char(age)) + QByteArray(1, char(age >> 8));
}

// The ids a file gives by a key, or in physical order (key -1).
QList<int> idsOf(BtrieveFile &file, int key)
{
    // Key -1 selects the step operations, which walk physical order and ignore the key number. Any
    // other value selects get operations on that key.
    const quint16 first = key < 0 ? OpStepFirst : OpGetFirst;
    const quint16 next = key < 0 ? OpStepNext : OpGetNext;
    QList<int> ids;
    // The loop stops at the first nonzero status. That is end of file in the normal case, but any
    // error also just ends the list. An empty file gives an empty list.
    for (qint16 status = file.get(first, key); status == 0; status = file.get(next, key))
        ids.append(le32(file.data()));
    return ids;
}

// Runs a statement on a data file's database behind the record manager's back.
void damage(const QString &path, const char *sql)
{
    // The data file is itself an SQLite database, so tests can damage its tables ("records",
    // "key0") directly. The path goes through QFile::encodeName for the native file name encoding.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

QByteArray fileHash(const QString &path)
{
    // The SHA-256 of the whole content lets foreignFiles() prove that a refused file was left
    // byte-for-byte unchanged.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Each private slot is one QtTest case. A slot's _data twin supplies named rows, and QtTest runs
// the case once for each row.
class TestRecordOperations : public QObject
{
    Q_OBJECT

private:
    // Holds every file the run creates. QTemporaryDir removes it, with its contents, when the test
    // object is destroyed.
    QTemporaryDir m_folder;
    // Shared counter for every created name (f, numbered, created, foreign). It makes each file or
    // folder name unique within the run.
    int m_files = 0;

    // A fresh copy of a table's file; returns its path.
    QString build(Table table)
    {
        // Each build gets its own subfolder f<n>, so tables that share a file name, such as
        // "people", never collide.
        const QString name = QStringLiteral("f%1").arg(++m_files);
        Table copy = table;
        const QString path = m_folder.filePath(name);
        QDir().mkpath(path);
        // A nonzero result from Table::build means failure. In that case the path returned is
        // empty.
        if (table.build(path) != 0)
            return {};
        // The file lives in the new subfolder under the name the table gives it.
        return QDir(path).filePath(table.fileName());
    }

private slots:
    // Next and previous go on from where the current record was, whatever
    // happened to it, without the key buffer.
    void currencyAfterChange_data()
    {
        // key -1 means the current record is reached by physical steps, not by a key.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("expected"); // an id, or minus a status

        // In every row Cid (Id 3) is current. Deleting it leaves the cursor between 2 and 4 on key
        // 0, so next gives 4 and previous gives 2.
        QTest::newRow("delete, next") << 0 << "delete" << int(OpGetNext) << 4;
        QTest::newRow("delete, previous") << 0 << "delete" << int(OpGetPrevious) << 2;
        // The other client deletes Cid. The first client's currency still moves on from where Cid
        // stood.
        QTest::newRow("deleted by another, next") << 0 << "other delete" << int(OpGetNext) << 4;
        QTest::newRow("deleted by another, previous") << 0 << "other delete" << int(OpGetPrevious)
                                                      << 2;
        // Cid's Id becomes 10, which puts it after Eve (5) on key 0. Next from there hits end of
        // file, and previous gives 5.
        QTest::newRow("key moved, next") << 0 << "update id" << int(OpGetNext)
                                         << -int(StatusEndOfFile);
        QTest::newRow("key moved, previous") << 0 << "update id" << int(OpGetPrevious) << 5;
        // This row rewrites Cid with the values it already holds. Cid's place on key 0 is
        // unchanged, so next gives 4.
        QTest::newRow("other field, next") << 0 << "update age" << int(OpGetNext) << 4;
        // Here the other client moves Id 3 to 10. The first client still continues from Id 3's old
        // place, between 2 and 4.
        QTest::newRow("moved by another, next") << 0 << "other update id" << int(OpGetNext) << 4;
        QTest::newRow("moved by another, previous") << 0 << "other update id"
                                                    << int(OpGetPrevious) << 2;
        // a changed duplicate goes behind the duplicates it joins
        QTest::newRow("joins duplicates, next") << 1 << "rename to Ann" << int(OpGetNext) << 2;
        // Name order after the rename is Ann(1), Ann(3), Bob(2). So previous from Cid-renamed
        // gives 1 and next gives 2.
        QTest::newRow("joins duplicates, previous") << 1 << "rename to Ann" << int(OpGetPrevious)
                                                    << 1;
        // On key 1 Cid sits between Bob and Dan, so next after the delete is Dan (4).
        QTest::newRow("delete on key path, next") << 1 << "delete" << int(OpGetNext) << 4;
        // Three physical steps land on the third record, Cid. Stepping on after deleting it gives
        // 4, and stepping back gives 2.
        QTest::newRow("step after delete") << -1 << "delete" << int(OpStepNext) << 4;
        QTest::newRow("step back after delete") << -1 << "delete" << int(OpStepPrevious) << 2;
    }
    void currencyAfterChange()
    {
        QFETCH(int, key);
        QFETCH(QString, change);
        QFETCH(int, operation);
        QFETCH(int, expected);
        const Table table = people();
        const QString path = build(table);
        // other(1) opens the same file as a second client for the "other" changes.
        BtrieveFile file, other(1);
        QCOMPARE(file.open(path), 0);
        QCOMPARE(other.open(path), 0);
        // Physical path: step first, then next twice, to reach the third record in insertion
        // order.
        if (key < 0) {
            QCOMPARE(file.get(OpStepFirst, 0), 0);
            QCOMPARE(file.get(OpStepNext, 0), 0);
            QCOMPARE(file.get(OpStepNext, 0), 0);
        } else {
            // keyValue builds the key buffer for key number key from Cid's Id and Name, which is
            // all that keys 0 and 1 need.
            QCOMPARE(file.get(OpGetEqual, key, table.keyValue(key, {3, "Cid"})), 0);
        }
        // Both ways must land on Cid before the change under test.
        QCOMPARE(le32(file.data()), 3);
        // Updates need a key number for the path they keep. The physical case (-1) uses key 0.
        const int pathKey = qMax(key, 0);
        if (change == "delete") {
            QCOMPARE(file.remove(), 0);
        } else if (change == "update id") {
            QCOMPARE(file.update(table.record({10, "Cid", "Oslo", 41}), pathKey), 0);
        } else if (change == "update age") {
            QCOMPARE(file.update(table.record({3, "Cid", "Oslo", 41}), pathKey), 0);
        } else if (change == "rename to Ann") {
            QCOMPARE(file.update(table.record({3, "Ann", "Oslo", 41}), pathKey), 0);
        } else {
            // The other client needs its own currency on Cid before it can delete or update it.
            QCOMPARE(other.get(OpGetEqual, 0, bytes32(3)), 0);
            if (change == "other delete")
                QCOMPARE(other.remove(), 0);
            else
                QCOMPARE(other.update(table.record({10, "Cid", "Oslo", 41}), 0), 0);
        }
        // key is passed as given. For the step operations that is -1.
        const qint16 status = file.get(quint16(operation), key);
        if (expected < 0) {
            // A negative expected value stores a status. For example, -9 means status 9 must come
            // back.
            QCOMPARE(status, -expected);
        } else {
            QCOMPARE(status, 0);
            QCOMPARE(le32(file.data()), expected);
        }
    }

    void searchesOnSegmentedKey_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("city");
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("expected"); // an id, or minus a status
        // key order: Bergen 25 (2, 4), Oslo 30 (1, 5), Oslo 41 (3)
        QTest::newRow("equal, first duplicate") << int(OpGetEqual) << QByteArray("Oslo") << 30 << 1;
        // No key equals Oslo 31, and Equal does not move to a neighbour.
        QTest::newRow("equal, none") << int(OpGetEqual) << QByteArray("Oslo") << 31
                                     << -int(StatusKeyNotFound);
        // "Osl" padded to 8 bytes differs from "Oslo" in the fourth byte. The whole segment is
        // compared, so a prefix does not match.
        QTest::newRow("equal, prefix only") << int(OpGetEqual) << QByteArray("Osl") << 30
                                            << -int(StatusKeyNotFound);
        // Greater skips both Oslo 30 duplicates and lands on Oslo 41, Cid (3).
        QTest::newRow("greater") << int(OpGetGreater) << QByteArray("Oslo") << 30 << 3;
        QTest::newRow("greater, none") << int(OpGetGreater) << QByteArray("Oslo") << 41
                                       << -int(StatusEndOfFile);
        QTest::newRow("greater or equal") << int(OpGetGreaterOrEqual) << QByteArray("Oslo") << 30
                                          << 1;
        // Oslo 31 falls between Oslo 30 and Oslo 41, so the next key up, Cid, is found.
        QTest::newRow("greater or equal, between") << int(OpGetGreaterOrEqual)
                                                   << QByteArray("Oslo") << 31 << 3;
        // Paris sorts after every city, so nothing is greater or equal.
        QTest::newRow("greater or equal, none") << int(OpGetGreaterOrEqual) << QByteArray("Paris")
                                                << 0 << -int(StatusEndOfFile);
        // Less lands on the last key below Oslo 30. That is the second Bergen 25 duplicate, Dan
        // (4).
        QTest::newRow("less") << int(OpGetLess) << QByteArray("Oslo") << 30 << 4;
        // LessOrEqual on a duplicated value returns its last duplicate, Eve (5), not the first.
        QTest::newRow("less or equal, last duplicate") << int(OpGetLessOrEqual)
                                                       << QByteArray("Oslo") << 30 << 5;
        // Nothing is at or below Bergen 24. The status is end of file, not key not found.
        QTest::newRow("less or equal, none") << int(OpGetLessOrEqual) << QByteArray("Bergen") << 24
                                             << -int(StatusEndOfFile);
        // City ties at Oslo, so Age decides. The key below Oslo 41 is Oslo 30, whose last
        // duplicate is Eve (5).
        QTest::newRow("less, second segment decides") << int(OpGetLess) << QByteArray("Oslo")
                                                      << 41 << 5;
    }
    void searchesOnSegmentedKey()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, city);
        QFETCH(int, age);
        QFETCH(int, expected);
        BtrieveFile file;
        QCOMPARE(file.open(build(people())), 0);
        // Searches run on key 2, with the 10-byte City+Age buffer as the key.
        const qint16 status = file.get(quint16(operation), 2, cityAge(city, age));
        if (expected < 0) {
            QCOMPARE(status, -expected);
            return;
        }
        // City (offset 14, 8 bytes) and Age (offset 22, 2 bytes) are adjacent in the record. So
        // record bytes 14 to 23 are exactly the key 2 value.
        QCOMPARE(status, 0);
        QCOMPARE(le32(file.data()), expected);
        // the found record's key comes back in the key buffer
        QCOMPARE(file.key().left(10), file.data().mid(14, 10));
    }

    void percentages_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("key");
        QTest::newRow("empty, by key") << 0 << 0;
        QTest::newRow("empty, physical") << 0 << -1;
        QTest::newRow("one record") << 1 << 0;
        // Key 1 is Rank. With seven records the Ranks are 0, 5, 3, 1, 6, 4, 2, so Rank order gives
        // Ids 1, 4, 7, 3, 6, 2, 5.
        QTest::newRow("seven records, by key") << 7 << 1;
        QTest::newRow("seven records, physical") << 7 << -1;
    }
    void percentages()
    {
        QFETCH(int, records);
        QFETCH(int, key);
        Table table(QStringLiteral("percent"));
        // Both keys are unique, and neither has KeyModifiable.
        table.field("Id", Integer, 4).field("Rank", Integer, 4).key({"Id"}).key({"Rank"});
        for (int i = 0; i < records; ++i)
            table.row({i + 1, (i * 5) % 7}); // Rank orders them differently
        BtrieveFile file;
        QCOMPARE(file.open(build(table)), 0);
        if (records == 0) {
            // On an empty file, both get by percentage (0%) and find percentage report end of
            // file, by key and physically.
            QCOMPARE(file.call(OpGetByPercentage, QByteArray(2, '\0'), key), int(StatusEndOfFile));
            QCOMPARE(file.call(OpFindPercentage, bytes32(1), key, QByteArray(4, '\0')),
                     int(StatusEndOfFile));
            return;
        }
        // The reference order, by key or physical, comes from walking the file with idsOf.
        const QList<int> order = idsOf(file, key);
        for (int n = 1; n <= records; ++n) {
            // the n-th record of the order, as a grid's record number finds it
            const quint16 percentage = quint16(qRound(10000.0 * n / records));
            // The percentage goes into a two-byte data buffer, low byte first.
            QByteArray data(2, '\0');
            data[0] = char(percentage);
            data[1] = char(percentage >> 8);
            QCOMPARE(file.call(OpGetByPercentage, data, key), 0);
            QCOMPARE(le32(file.data()), order[n - 1]);
            const QByteArray keyBuffer = file.key();
            // A physical find percentage takes the record's position in the data buffer. A find by
            // key takes the key buffer just returned, with four zero bytes of data.
            const QByteArray where = key < 0 ? bytes32(file.position()) : QByteArray(4, '\0');
            QCOMPARE(file.call(OpFindPercentage, where, key, keyBuffer), 0);
            // The percentage comes back in the first four bytes. For example, 4286 * 7 / 10000.0 =
            // 3.0002, which rounds back to n = 3.
            QCOMPARE(qRound(le32(file.data()) * records / 10000.0), n);
        }
        // 0% maps to the first record of the order.
        QCOMPARE(file.call(OpGetByPercentage, QByteArray(2, '\0'), key), 0);
        QCOMPARE(le32(file.data()), order.first());
    }

    void openModes_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("status");
        QTest::newRow("normal, normal") << int(OpenNormal) << int(OpenNormal) << 0;
        QTest::newRow("read-only, normal") << int(OpenReadOnly) << int(OpenNormal) << 0;
        // An exclusive opener locks out every later open, read-only included.
        QTest::newRow("exclusive, normal") << int(OpenExclusive) << int(OpenNormal)
                                           << int(StatusFileLocked);
        QTest::newRow("exclusive, read-only") << int(OpenExclusive) << int(OpenReadOnly)
                                              << int(StatusFileLocked);
        // When a normal open already exists, a request for exclusive use is refused with a
        // different status than file locked.
        QTest::newRow("normal, exclusive") << int(OpenNormal) << int(OpenExclusive)
                                           << int(StatusIncompatibleMode);
        // The open mode -7 is not one the manager knows, and it is reported with the invalid key
        // number status.
        QTest::newRow("unknown mode") << int(OpenNormal) << -7 << int(StatusInvalidKeyNumber);
    }
    void openModes()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, status);
        const QString path = build(people());
        BtrieveFile a, b(1);
        // a always opens first, so the second open is the one judged against it.
        QCOMPARE(a.open(path, first), 0);
        QCOMPARE(b.open(path, second), status);
        // once the first is closed, the file is free again
        QCOMPARE(a.close(), 0);
        // A refused open is retried once a has closed. An unknown mode is not retried, because it
        // would be refused again.
        if (status != 0 && second != -7)
            QCOMPARE(b.open(path, second), 0);
    }

    void ownerNames_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("openStatus");
        QTest::addColumn<int>("insertStatus");
        // Owner mode 0 needs the name for any open. A missing name is refused.
        QTest::newRow("needed, none") << 0 << QByteArray() << int(StatusInvalidOwner) << 0;
        QTest::newRow("needed, wrong") << 0 << QByteArray("secret") << int(StatusInvalidOwner) << 0;
        QTest::newRow("needed, right") << 0 << QByteArray("Sesame") << 0 << 0;
        // Owner mode 1 opens without the name, but writes are then refused with access denied.
        QTest::newRow("read-only without, none") << 1 << QByteArray() << 0
                                                 << int(StatusAccessDenied);
        // Supplying a wrong name is refused even in a mode that needs none.
        QTest::newRow("read-only without, wrong") << 1 << QByteArray("x") << int(StatusInvalidOwner)
                                                  << 0;
        QTest::newRow("read-only without, right") << 1 << QByteArray("Sesame") << 0 << 0;
    }
    void ownerNames()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, name);
        QFETCH(int, openStatus);
        QFETCH(int, insertStatus);
        // owner() gives the built file an owner name and owner mode.
        const QString path = build(people().owner("Sesame", mode));
        BtrieveFile file;
        // The owner name goes with the open.
        QCOMPARE(file.open(path, OpenNormal, name), openStatus);
        if (openStatus != 0)
            return;
        // Reads work after any successful open.
        QCOMPARE(file.get(OpGetFirst, 0), 0);
        // The insert is where the modes differ: denied in mode 1 without the name, allowed
        // otherwise.
        QCOMPARE(file.insert(people().record({9, "New"})), insertStatus);
        // the name is never stored as it is
        QFile stored(path);
        // Checks that the name's bytes appear nowhere in the raw file.
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains("Sesame"));
    }

    void ownerChanges()
    {
        const QString path = build(people().owner("Sesame"));
        BtrieveFile file;
        QCOMPARE(file.open(path, OpenNormal, "Sesame"), 0);
        // Data and key buffers both carry the new name, and the key number carries the mode. A
        // file that already has an owner refuses a new one.
        QCOMPARE(file.call(OpSetOwner, "Other\0", 0, "Other", 6), int(StatusOwnerAlreadySet));
        // Clearing needs no buffers, because the file was opened with the right name.
        QCOMPARE(file.call(OpClearOwner, {}, 0), 0);
        // The name in the data buffer must match the one in the key buffer. "Mine" against "Nope"
        // is refused.
        QCOMPARE(file.call(OpSetOwner, "Mine\0", 0, "Nope", 5), int(StatusInvalidOwner));
        // With matching names, key number 2 as the mode is refused with not allowed.
        QCOMPARE(file.call(OpSetOwner, "Mine\0", 2, "Mine", 5), int(StatusNotAllowed));
        QCOMPARE(file.close(), 0);
        // All the later sets failed, so after the clear the file opens without any name.
        QCOMPARE(file.open(path), 0);
    }

    void keyRules_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("status");
        // Id 2 already exists on the unique key 0.
        QTest::newRow("duplicate on a unique key") << "insert id 2" << int(StatusDuplicateKey);
        // City belongs to key 2, which lacks KeyModifiable.
        QTest::newRow("change of an unmodifiable key") << "move city" << int(StatusKeyNotModifiable);
        QTest::newRow("change to a taken unique value") << "update id 2" << int(StatusDuplicateKey);
        QTest::newRow("no such key") << "get key 3" << int(StatusInvalidKeyNumber);
        // Records are 24 bytes. A 20-byte record is refused, and so is a 25-byte one, with the
        // same status.
        QTest::newRow("record too short") << "insert short" << int(StatusDataBufferTooShort);
        QTest::newRow("record too long") << "insert long" << int(StatusDataBufferTooShort);
        // A freshly opened file has no current record, so next, update and get position all fail.
        QTest::newRow("next without currency") << "next" << int(StatusInvalidPositioning);
        QTest::newRow("update without currency") << "update" << int(StatusInvalidPositioning);
        QTest::newRow("position without currency") << "position" << int(StatusInvalidPositioning);
        // Only five records exist, so position 999 names no record.
        QTest::newRow("no such position") << "direct 999" << int(StatusInvalidRecordAddress);
        // The other client rewrites the record after this client read it, so this client's update
        // is stale.
        QTest::newRow("changed by another since read") << "conflict" << int(StatusConflict);
        QTest::newRow("unknown operation") << "operation 99" << int(StatusInvalidOperation);
        // A lock bias on an insert makes the operation invalid.
        QTest::newRow("lock bias on a write") << "biased insert" << int(StatusInvalidOperation);
    }
    void keyRules()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        const Table table = people();
        const QString path = build(table);
        BtrieveFile file, other(1);
        QCOMPARE(file.open(path), 0);
        QCOMPARE(other.open(path), 0);
        // -1 stays only if no branch runs, and then it fails the final comparison.
        qint16 result = -1;
        if (action == "insert id 2") {
            result = file.insert(table.record({2, "Zed", "Oslo", 1}));
        } else if (action == "move city") {
            QCOMPARE(file.get(OpGetEqual, 0, bytes32(1)), 0);
            // Only City changes (Oslo to Rome), which alters key 2.
            result = file.update(table.record({1, "Ann", "Rome", 30}));
        } else if (action == "update id 2") {
            QCOMPARE(file.get(OpGetEqual, 0, bytes32(1)), 0);
            // Key 0 is modifiable, but the new Id collides with Bob's.
            result = file.update(table.record({2, "Ann", "Oslo", 30}));
        } else if (action == "get key 3") {
            // people() defines keys 0 to 2 only.
            result = file.get(OpGetFirst, 3);
        } else if (action == "insert short") {
            // record({9}) fills the unnamed fields by the table's rules. Only its length matters
            // here.
            result = file.insert(table.record({9}).left(20));
        } else if (action == "insert long") {
            result = file.insert(table.record({9}) + "x");
        } else if (action == "next") {
            result = file.get(OpGetNext, 0);
        } else if (action == "update") {
            result = file.update(table.record({9}));
        } else if (action == "position") {
            result = file.call(OpGetPosition, {}, 0);
        } else if (action == "direct 999") {
            result = file.call(OpGetDirect, bytes32(999), 0);
        } else if (action == "conflict") {
            QCOMPARE(file.get(OpGetEqual, 0, bytes32(1)), 0);
            QCOMPARE(other.get(OpGetEqual, 0, bytes32(1)), 0);
            // Bytes 4 to 6 are the start of Name, so this renames Ann to Amy in the other client.
            QCOMPARE(other.update(table.record({1, "Ann", "Oslo", 30, }).replace(4, 3, "Amy")), 0);
            // The first client's currency still reflects Ann as it read her before Amy was
            // written.
            result = file.update(table.record({1, "Ann", "Oslo", 30}).replace(4, 3, "Ada"));
        } else if (action == "operation 99") {
            result = file.get(99, 0);
        } else if (action == "biased insert") {
            // SingleNoWaitLock is added to the operation code as a bias.
            result = file.call(OpInsert + SingleNoWaitLock, table.record({9}), 0);
        }
        QCOMPARE(result, status);
    }

    // A value taken on a later unique key undoes the entries an insert made before it.
    void refusedInsertLeavesNothing()
    {
        // Both keys are unique, so an insert can pass key 0 and then fail on key 1.
        Table table(QStringLiteral("twounique"));
        table.field("Id", Integer, 4).field("Code", String, 4).key({"Id"}).key({"Code"})
            .row({1, "A"});
        BtrieveFile file;
        QCOMPARE(file.open(build(table)), 0);
        // Id 2 is free but Code "A" is taken, so the whole insert is refused.
        QCOMPARE(file.insert(table.record({2, "A"})), int(StatusDuplicateKey));
        // The key 0 entry for Id 2 must not survive the refusal.
        QCOMPARE(file.get(OpGetEqual, 0, bytes32(2)), int(StatusKeyNotFound));
        // Statistics into a 1920-byte buffer: a 16-byte header, then one 16-byte block per key
        // segment.
        QCOMPARE(file.call(OpStat, {}, 0, {}, 1920), 0);
        // The record count at offset 6 of the header stays at 1.
        QCOMPARE(le32(file.data(), 6), 1);
        QCOMPARE(le32(file.data(), 16 + 6), 1); // distinct ids
        // With a free Code, the same Id now goes in.
        QCOMPARE(file.insert(table.record({2, "B"})), 0);
        // Key 1 orders by Code: A (1), then B (2).
        QCOMPARE(idsOf(file, 1), QList<int>({1, 2}));
    }

    // Reset closes the files of one client, stop those of every client.
    void resetAndStop()
    {
        const Table table = people();
        const QString path = build(table);
        BtrieveFile mine, theirs(1);
        QCOMPARE(mine.open(path), 0);
        QCOMPARE(theirs.open(path), 0);
        // The insert is made before the reset, to show that reset does not undo written records.
        QCOMPARE(mine.insert(table.record({9, "Ivy"})), 0);
        QCOMPARE(mine.call(OpReset, {}, 0), 0);
        // After reset this client's handle is closed.
        QCOMPARE(mine.get(OpGetFirst, 0), int(StatusFileNotOpen));
        // The other client stays open and sees record 9.
        QCOMPARE(theirs.get(OpGetEqual, 0, bytes32(9)), 0);
        QCOMPARE(theirs.call(OpStop, {}, 0), 0);
        // Stop closes the remaining files too.
        QCOMPARE(theirs.get(OpGetFirst, 0), int(StatusFileNotOpen));
        // the file is free again, with what was written
        QCOMPARE(mine.open(path, OpenExclusive), 0);
        QCOMPARE(idsOf(mine, 0), QList<int>({1, 2, 3, 4, 5, 9}));
    }

    // Files that give their keys numbers of their own are used by those numbers.
    void keyNumbersOfTheFile()
    {
        // The raw create definition of people(): a 16-byte file header, then one 16-byte block per
        // key segment.
        QByteArray definition = people().createBuffer();
        // Sets the header word at offset 10 to the flag that makes the file use the key numbers in
        // its segments.
        writeU16(definition.data() + 10, FileKeyNumbersGiven);
        // Byte 14 of each segment block is its key number.
        definition[16 + 14] = 7;          // Id
        definition[32 + 14] = 3;          // Name
        // City and Age are segments of one key, so both carry the same number.
        definition[48 + 14] = definition[64 + 14] = 5; // City and Age
        const QString path = m_folder.filePath(QStringLiteral("numbered%1").arg(++m_files));
        QCOMPARE(BtrieveFile::create(path, definition), 0);
        BtrieveFile file;
        QCOMPARE(file.open(path), 0);
        const Table table = people();
        // The insert's key argument uses the file's own numbers, such as 7 here.
        QCOMPARE(file.insert(table.record({2, "Bob", "Bergen", 25}), 7), 0);
        QCOMPARE(file.insert(table.record({1, "Ann", "Oslo", 30}), 3), 0);
        QCOMPARE(idsOf(file, 7), QList<int>({1, 2}));
        // Key 5 orders by City: Bergen (2) before Oslo (1).
        QCOMPARE(idsOf(file, 5), QList<int>({2, 1}));
        // 0 is not one of this file's key numbers.
        QCOMPARE(file.get(OpGetFirst, 0), int(StatusInvalidKeyNumber));
        QCOMPARE(file.call(OpStat, {}, 0, {}, 1920), 0);
        // Statistics report the file's own numbers back in the segment blocks.
        QCOMPARE(int(file.data()[16 + 14]), 7);
        QCOMPARE(int(file.data()[64 + 14]), 5);
        // the same number twice is refused
        definition[32 + 14] = 7;
        // Name now repeats Id's 7, so the create is refused. The new path ends in "x" so it cannot
        // collide with the existing file.
        QCOMPARE(BtrieveFile::create(path + "x", definition), int(StatusInvalidKeyNumber));
    }

    void positionsAreNeverReused()
    {
        const Table table = people();
        BtrieveFile file;
        QCOMPARE(file.open(build(table)), 0);
        // Eve is last on key 0. Her position is kept, then she is deleted.
        QCOMPARE(file.get(OpGetLast, 0), 0);
        const quint32 last = file.position();
        QCOMPARE(file.remove(), 0);
        QCOMPARE(file.insert(table.record({6, "Fay"})), 0);
        // The new record does not take Eve's freed position.
        QVERIFY(file.position() > last);
        // a position that is gone stays gone
        QCOMPARE(file.call(OpGetDirect, bytes32(last), 0), int(StatusInvalidRecordAddress));
    }

    void getDirectSetsTheKeyPath()
    {
        BtrieveFile file;
        QCOMPARE(file.open(build(people())), 0);
        // Dan's position is noted and then used through get direct.
        QCOMPARE(file.get(OpGetEqual, 0, bytes32(4)), 0);
        const quint32 dan = file.position();
        // This moves currency away from Dan first, so only get direct can bring it back.
        QCOMPARE(file.get(OpGetFirst, 0), 0);
        // a four-byte buffer is too short for the record but positions all the same
        QCOMPARE(file.call(OpGetDirect, bytes32(dan), 1, {}, 4), int(StatusDataBufferTooShort));
        // The too-short get direct on key 1 still set the Name path at Dan. Next on Name is Eve.
        QCOMPARE(file.get(OpGetNext, 1), 0);
        QCOMPARE(le32(file.data()), 5); // Dan, then Eve by name
        // the key alone: no record, but the key and the currency
        QCOMPARE(file.call(OpGetFirst + GetKeyBias, {}, 2), 0);
        // The key-only first on key 2 fills the key buffer with the lowest City+Age, Bergen 25.
        QCOMPARE(file.key().left(10), cityAge("Bergen", 25));
        // Currency is at the first Bergen 25 duplicate (Bob), so next gives Dan (4).
        QCOMPARE(file.get(OpGetNext, 2), 0);
        QCOMPARE(le32(file.data()), 4);
    }

    // A damaged file whose record is shorter than the record length: the
    // reads that reach it report an I/O error and the other records still read.
    void shortRecordIsReported_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("get first") << int(OpGetFirst) << 0 << QByteArray();
        QTest::newRow("get first, key only") << int(OpGetFirst + GetKeyBias) << 0 << QByteArray();
        QTest::newRow("step first") << int(OpStepFirst) << 0 << QByteArray();
        // Get direct takes record position 1 in its data buffer.
        QTest::newRow("get direct") << int(OpGetDirect) << 1 << bytes32(1);
    }
    void shortRecordIsReported()
    {
        QFETCH(int, operation);
        QFETCH(int, key);
        QFETCH(QByteArray, data);
        const QString path = build(people());
        // Cuts the record at position 1 down to one byte, far short of the 24-byte length.
        damage(path, "UPDATE records SET data = x'01' WHERE position = 1");
        BtrieveFile file;
        QCOMPARE(file.open(path), 0);
        // Every row's operation reaches that record first and must report an I/O error with a
        // 100-byte buffer.
        QCOMPARE(file.call(quint16(operation), data, key, {}, 100), int(StatusIoError));
        // Records not damaged still read: last on key 0 is Eve.
        QCOMPARE(file.get(OpGetLast, 0), 0);
        QCOMPARE(le32(file.data()), 5);
    }

    // The highest entry of an autoincrement key, cut short in a damaged file.
    void shortAutoIncrementEntryIsReported()
    {
        // The two rows pass 0 for Id and are numbered 1 and 2, as the final check shows.
        const Table table = Table(QStringLiteral("counted")).field("Id", AutoIncrement, 4).field("Name", String, 4)
                                .key({"Id"}).row({0, "a"}).row({0, "b"});
        const QString path = build(table);
        // Cuts the highest key 0 entry, the one the next autoincrement value is taken from, to one
        // byte.
        damage(path, "UPDATE key0 SET entry = x'ff' WHERE entry = (SELECT max(entry) FROM key0)");
        BtrieveFile file;
        QCOMPARE(file.open(path), 0);
        // Without a whole highest entry, the insert cannot work out the next Id, so it reports an
        // I/O error.
        QCOMPARE(file.insert(table.record({0, "c"})), int(StatusIoError));
        // The failed insert added no record.
        QCOMPARE(idsOf(file, -1), (QList<int>{1, 2}));
    }

    void statistics()
    {
        BtrieveFile file;
        QCOMPARE(file.open(build(people())), 0);
        QCOMPARE(file.call(OpStat, {}, 0, {}, 1920), 0);
        // Only the returned bytes are kept, 16 + 4 * 16 of them, even though 1920 were offered.
        const QByteArray stat = file.data();
        QCOMPARE(stat.size(), 16 + 4 * 16); // four key segments
        QCOMPARE(le16(stat, 0), 24);        // record length
        QCOMPARE(le16(stat, 2), 4096);      // page size
        QCOMPARE(int(stat[4]), 3);          // keys
        QCOMPARE(le32(stat, 6), 5);         // records
        // key 2: City (zstring, position 15, 8 bytes), then Age (integer, 23, 2)
        const QByteArray city = stat.mid(16 + 2 * 16, 16);
        const QByteArray age = stat.mid(16 + 3 * 16, 16);
        // Positions are one-based: City starts at record offset 14 and is reported as 15.
        QCOMPARE(le16(city, 0), 15);
        QCOMPARE(le16(city, 2), 8);
        // Every segment but the last of a key carries KeySegmented. Age, last in key 2, does not.
        QVERIFY(le16(city, 4) & KeySegmented);
        QVERIFY(!(le16(age, 4) & KeySegmented));
        // Byte 10 of a segment block is the key type, and byte 14 is the key number.
        QCOMPARE(int(uchar(city[10])), int(ZString));
        QCOMPARE(int(age[14]), 2); // key number
        // The word at offset 6 of a segment block counts distinct key values.
        QCOMPARE(le32(city, 6), 3); // Bergen 25, Oslo 30, Oslo 41
        // The block at 16 + 16 is key 1's Name segment. All five names differ.
        QCOMPARE(le32(stat.mid(16 + 16, 16), 6), 5); // five names
        // a short buffer gets what fits
        QCOMPARE(file.call(OpStat, {}, 0, {}, 20), int(StatusDataBufferTooShort));
        // A short buffer still receives the first 20 bytes.
        QCOMPARE(file.data().size(), 20);
    }

    void createRules_data()
    {
        QTest::addColumn<int>("offset"); // where to change the definition
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        // people(): header, then key segments at 16 (Id), 32 (Name), 48 (City), 64 (Age)
        QTest::newRow("valid") << 0 << QByteArray() << 0;
        // Each row patches the definition at offset with bytes. An empty patch leaves it as built.
        QTest::newRow("record length 0") << 0 << QByteArray("\0\0", 2) << int(StatusRecordLength);
        QTest::newRow("page size 100") << 2 << QByteArray("\x64\0", 2) << int(StatusPageSize);
        QTest::newRow("120 keys") << 4 << QByteArray("\x78", 1) << int(StatusNumberOfKeys);
        // Patches Id's one-based position to 0x16, 22. Four bytes from 22 run to 25, past the
        // 24-byte record.
        QTest::newRow("key beyond the record") << 16 << QByteArray("\x16\0", 2)
                                               << int(StatusKeyPosition);
        // Integer keys must not be 3 bytes long.
        QTest::newRow("integer of 3 bytes") << 18 << QByteArray("\3\0", 2) << int(StatusKeyLength);
        QTest::newRow("bit key") << 26 << QByteArray("\x10", 1) << int(StatusInvalidKeyType);
        // Patches the flag word of City's segment so that it no longer agrees with its key's other
        // segment.
        QTest::newRow("segments disagree") << 52 << QByteArray("\x13\x01", 2)
                                           << int(StatusInconsistentKeyFlags);
        // Patches the flag word of Name's segment to ask for a collating sequence that the
        // definition does not supply.
        QTest::newRow("collation missing") << 36 << QByteArray("\x23\x01", 2)
                                           << int(StatusInvalidAcs);
    }
    void createRules()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QByteArray definition = people().createBuffer();
        // bytes and the range it replaces have the same size, so it overwrites in place without
        // shifting the later segments.
        definition.replace(offset, bytes.size(), bytes);
        const QString path = m_folder.filePath(QStringLiteral("created%1").arg(++m_files));
        QCOMPARE(BtrieveFile::create(path, definition), status);
        // A refused create leaves no file behind.
        QCOMPARE(QFile::exists(path), status == 0);
    }

    void createOverwrites_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("records");
        // Mode 0 replaces the built file with an empty one.
        QTest::newRow("replace") << 0 << 0 << 0;
        // Mode -1 keeps an existing file and reports that it exists, so all five records remain.
        QTest::newRow("keep") << -1 << int(StatusFileExists) << 5;
    }
    void createOverwrites()
    {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(int, records);
        const QString path = build(people());
        // path is the file build() just wrote, so the create meets an existing file.
        QCOMPARE(BtrieveFile::create(path, people().createBuffer(), mode), status);
        BtrieveFile file;
        QCOMPARE(file.open(path), 0);
        // idsOf counts what survived the create attempt.
        QCOMPARE(idsOf(file, 0).size(), records);
        // not while it is open
        QCOMPARE(BtrieveFile::create(path, people().createBuffer()), int(StatusFileLocked));
    }

    // Files of any other kind get a status and are never changed.
    void foreignFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("just some text\n");
        // A header of some other format followed by filler.
        QTest::newRow("record manager file of another make")
            << (QByteArray("FC\0\0\0\0", 6) + QByteArray(4090, '\x55'));
        // A genuine SQLite header, but not a file the record manager made.
        QTest::newRow("some other SQLite database")
            << (QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'));
    }
    void foreignFiles()
    {
        QFETCH(QByteArray, content);
        const QString path = m_folder.filePath(QStringLiteral("foreign%1").arg(++m_files));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const QByteArray before = fileHash(path);
        BtrieveFile btrieve;
        // Both normal and exclusive opens reject the file.
        QCOMPARE(btrieve.open(path), int(StatusNotRecordManagerFile));
        QCOMPARE(btrieve.open(path, OpenExclusive), int(StatusNotRecordManagerFile));
        // The create check is made only for files with content. Either way, the final hash shows
        // nothing was written.
        if (!content.isEmpty())
            QCOMPARE(BtrieveFile::create(path, people().createBuffer()), int(StatusFileExists));
        QCOMPARE(fileHash(path), before);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << "missing.btr" << int(StatusFileNotFound);
        QTest::newRow("missing folder") << "nowhere/x.btr" << int(StatusFileNotFound);
        // "." names the temporary folder itself, which is not a file.
        QTest::newRow("a folder") << "." << int(StatusInvalidFileName);
        // a path and its terminating zero fill at most the key buffer
        QTest::newRow("254 bytes") << QString(254, 'x') << int(StatusFileNotFound);
        QTest::newRow("255 bytes") << QString(255, 'x') << int(StatusInvalidFileName);
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        BtrieveFile file;
        // Long names are passed as they stand, so their length is exactly what is measured.
        const QString path = name.size() >= 254 ? name : m_folder.filePath(name);
        QCOMPARE(file.open(path), status);
    }

    void variableRecords()
    {
        Table table(QStringLiteral("variable"));
        // The fixed part is Id plus Size, 8 bytes. variableRecords() allows bytes past it.
        table.field("Id", Integer, 4).field("Size", Integer, 4).key({"Id"}).variableRecords();
        BtrieveFile file;
        QCOMPARE(file.open(build(table)), 0);
        // 8 fixed bytes plus 100 letters make a 108-byte record.
        QByteArray record = table.record({1, 100});
        for (int i = 0; i < 100; ++i)
            record.append(char('a' + i % 26));
        QCOMPARE(file.insert(record), 0);
        // a shorter buffer gets that many bytes
        QCOMPARE(file.call(OpGetFirst, {}, 0, {}, 50), int(StatusDataBufferTooShort));
        QCOMPARE(file.data(), record.left(50));
        QCOMPARE(file.call(OpGetFirst, {}, 0, {}, 200), 0);
        QCOMPARE(file.data(), record);
        const quint32 position = file.position();

        // The descriptor holds the position, the subfunction, a chunk count of 1, then offset,
        // length and a zero word. ChunkKeyNumber tells get direct to read a chunk instead of the
        // whole record.
        auto readChunk = [&](quint32 offset, quint32 length, QByteArray *out) {
            const QByteArray descriptor = bytes32(position) + bytes32(ChunkDirectRandom)
                + bytes32(1) + bytes32(offset) + bytes32(length) + bytes32(0);
            const qint16 status = file.call(OpGetDirect, descriptor, ChunkKeyNumber, {}, 12288);
            *out = file.data();
            return status;
        };
        QByteArray chunk;
        QCOMPARE(readChunk(10, 20, &chunk), 0);
        QCOMPARE(chunk, record.mid(10, 20));
        // Offset 100 with length 50 reaches past the 108-byte end, so it returns the 8 bytes up to
        // the end.
        QCOMPARE(readChunk(100, 50, &chunk), 0); // to the end of the record
        QCOMPARE(chunk, record.mid(100));
        // Offset 200 lies past the end of the record.
        QCOMPARE(readChunk(200, 1, &chunk), int(StatusChunkOffsetTooBig));

        // write over the end, and somewhere inside, in one call
        const QByteArray write = bytes32(ChunkDirectRandom) + bytes32(2) + bytes32(100)
            + bytes32(30) + bytes32(0) + bytes32(8) + bytes32(2) + bytes32(0)
            + QByteArray(30, 'Z') + "yy";
        // Two chunks: 30 bytes at 100 and 2 bytes at 8, with their data following. The first
        // overwrites bytes 100 to 107 and grows the record to 130.
        QCOMPARE(file.call(OpUpdateChunk, write, 0, {}, int(write.size())), 0);
        QCOMPARE(file.call(OpGetDirect, bytes32(position), 0, {}, 500), 0);
        QCOMPARE(file.data(), record.left(100).replace(8, 2, "yy") + QByteArray(30, 'Z'));
        // truncate, but never into the fixed part or past the end
        QCOMPARE(file.call(OpUpdateChunk, bytes32(ChunkTruncate) + bytes32(50), 0, {}, 8), 0);
        QCOMPARE(file.call(OpGetDirect, bytes32(position), 0, {}, 500), 0);
        QCOMPARE(file.data().size(), 50);
        // Offset 4 lies inside the 8-byte fixed part.
        QCOMPARE(file.call(OpUpdateChunk, bytes32(ChunkTruncate) + bytes32(4), 0, {}, 8),
                 int(StatusChunkOffsetTooBig));
        // 60 is beyond the current 50-byte end.
        QCOMPARE(file.call(OpUpdateChunk, bytes32(ChunkTruncate) + bytes32(60), 0, {}, 8),
                 int(StatusChunkOffsetTooBig));
    }

    void chunksOfFixedRecords()
    {
        BtrieveFile file;
        QCOMPARE(file.open(build(people())), 0);
        QCOMPARE(file.get(OpGetFirst, 0), 0);
        // a chunk that changes a key is an update like any other
        const QByteArray rename = bytes32(ChunkDirectRandom) + bytes32(1) + bytes32(4) + bytes32(3)
            + bytes32(0) + "Zoe";
        QCOMPARE(file.call(OpUpdateChunk, rename, 0, {}, int(rename.size())), 0);
        // Zoe now sorts last by Name, and she is Id 1.
        QCOMPARE(file.get(OpGetLast, 1), 0);
        QCOMPARE(le32(file.data()), 1);
        // Bytes 22 to 25 run past the 24-byte fixed record, which a chunk cannot grow.
        const QByteArray beyond = bytes32(ChunkDirectRandom) + bytes32(1) + bytes32(22)
            + bytes32(4) + bytes32(0) + "abcd";
        QCOMPARE(file.call(OpUpdateChunk, beyond, 0, {}, int(beyond.size())),
                 int(StatusChunkOffsetTooBig));
    }

    void recordLocks_data()
    {
        QTest::addColumn<int>("firstBias");
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("status");
        // The first bias locks Ann. A locked read by the other client is refused, but a plain read
        // is not.
        QTest::newRow("locked read") << int(SingleNoWaitLock) << "other locked read"
                                     << int(StatusRecordLocked);
        QTest::newRow("plain read") << int(SingleNoWaitLock) << "other read" << 0;
        // A multiple lock also blocks another client's writes.
        QTest::newRow("update") << int(MultipleNoWaitLock) << "other update"
                                << int(StatusRecordLocked);
        QTest::newRow("delete") << int(SingleWaitLock) << "other delete" << int(StatusRecordLocked);
        QTest::newRow("after unlock") << int(SingleNoWaitLock) << "unlock, other locked read" << 0;
        QTest::newRow("after unlocking all") << int(MultipleNoWaitLock)
                                             << "unlock all, other locked read" << 0;
        // A client holding multiple locks cannot take a single lock.
        QTest::newRow("single after multiple") << int(MultipleNoWaitLock) << "own single lock"
                                               << int(StatusIncompatibleLock);
        // A new single lock by the same client moves off Ann, freeing her for the other client.
        QTest::newRow("moved single lock") << int(SingleNoWaitLock)
                                           << "own lock elsewhere, other locked read" << 0;
        QTest::newRow("released by closing") << int(SingleNoWaitLock)
                                             << "close, other locked read" << 0;
    }
    void recordLocks()
    {
        QFETCH(int, firstBias);
        QFETCH(QString, then);
        QFETCH(int, status);
        const Table table = people();
        const QString path = build(table);
        BtrieveFile file, other(1);
        QCOMPARE(file.open(path), 0);
        QCOMPARE(other.open(path), 0);
        // The bias is added to the operation code. The first client reads Ann with the row's lock.
        QCOMPARE(file.get(quint16(OpGetEqual + firstBias), 0, bytes32(1)), 0);
        // UnlockAllMultiple travels as the key number of the unlock.
        if (then.startsWith("unlock all"))
            QCOMPARE(file.call(OpUnlock, {}, UnlockAllMultiple), 0);
        else if (then.startsWith("unlock"))
            QCOMPARE(file.call(OpUnlock, {}, 0), 0);
        else if (then.startsWith("own lock elsewhere"))
            QCOMPARE(file.get(quint16(OpGetEqual + firstBias), 0, bytes32(2)), 0);
        else if (then.startsWith("close"))
            QCOMPARE(file.close(), 0);
        // -1 remains only if no branch sets a result.
        qint16 result = -1;
        if (then == "own single lock") {
            result = file.get(OpGetEqual + SingleNoWaitLock, 0, bytes32(2));
        } else if (then.endsWith("locked read")) {
            result = other.get(OpGetEqual + SingleNoWaitLock, 0, bytes32(1));
        } else {
            // The plain read must succeed even while Ann is locked. The write that follows is what
            // gets refused.
            QCOMPARE(other.get(OpGetEqual, 0, bytes32(1)), 0);
            if (then == "other update")
                result = other.update(table.record({1, "Amy", "Oslo", 30}));
            else if (then == "other delete")
                result = other.remove();
            else
                result = 0;
        }
        QCOMPARE(result, status);
    }
};

// Runs the tests under a QCoreApplication, with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRecordOperations)
#include "tst_recordoperations.moc"

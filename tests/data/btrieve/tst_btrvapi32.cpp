/*
 * Checks the loading layer that BtrvCall and BtrvCallId put in front of the record manager
 * library. That layer searches BtrieveLibrarySearchPath and reports StatusInactive when the
 * library is missing or lacks its entry points. It also tries again after a failed load, rejects
 * null buffers before calling the library, passes only the low byte of the key number and keeps
 * data lengths within 16 bits. provide() frees the library and sets the search path for each
 * scenario, and cleanup puts the default back after every test so later tests load normally.
 */
#include "support/btrievefile.h"
#include "support/btrievefixture.h"

#include "data/btrieve/btrvapi32.h"
#include "platform/recordmanager/btrcall.h"

#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <sqlite3.h>

using namespace Btrieve;

namespace {

// A shared library that loads but has none of the record manager's entry points.
QString foreignLibrary()
{
    // dladdr reports the file from which sqlite3_libversion was loaded, a shared library this test
    // is linked against.
    Dl_info info;
    dladdr(reinterpret_cast<void *>(&sqlite3_libversion), &info);
    return QString::fromLocal8Bit(info.dli_fname);
}

} // namespace

class TestBtrvApi32 : public QObject
{
    Q_OBJECT

private:
    QStringList m_defaultPath;
    QTemporaryDir m_folder;

    // Makes the door find the library, find nothing, or find one without the entry points.
    void provide(const QString &library)
    {
        // Freeing first makes the next call load again under the new search path.
        FreeBtrieveLibrary();
        BtrieveLibrarySearchPath() = m_defaultPath;
        // "present" keeps the default path, while "absent" gets an empty folder to search.
        if (library == "present")
            return;
        const QString folder = m_folder.filePath(library);
        QDir().mkpath(folder);
        // The folder outlives a single row, so the copy is made only once; the copied file has the
        // library's file name but none of its entry points.
        if (library == "lacking" && !QFile::exists(folder + "/libWBTRV32.so"))
            QVERIFY(QFile::copy(foreignLibrary(), folder + "/libWBTRV32.so"));
        BtrieveLibrarySearchPath() = {folder};
    }

private slots:
    // Saved before any test changes the path.
    void initTestCase() { m_defaultPath = BtrieveLibrarySearchPath(); }
    void cleanup() { provide("present"); }

    void loading_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("status");
        QTest::newRow("present") << "present" << 0;
        QTest::newRow("absent") << "absent" << int(StatusInactive);
        QTest::newRow("without entry points") << "lacking" << int(StatusInactive);
    }
    void loading()
    {
        QFETCH(QString, library);
        QFETCH(int, status);
        provide(library);
        QCOMPARE(LoadBtrieveLibrary(), status);
        // a call on a position block that holds no open file
        char position[128] = {};
        char data[16] = {};
        char key[256] = {};
        quint16 length = sizeof data;
        // With the library loaded, a zeroed position block reaches it and it answers
        // StatusFileNotOpen; without the library, the load status comes back instead.
        QCOMPARE(BtrvCall(OpStat, position, data, length, key, 0),
                 status ? status : int(StatusFileNotOpen));
    }

    void failedLoadIsTriedAgain()
    {
        provide("absent");
        char position[128] = {};
        char data[16] = {};
        char key[256] = {};
        quint16 length = sizeof data;
        QCOMPARE(BtrvCallId(OpStat, position, data, length, key, 0, data), int(StatusInactive));
        // The library was not freed here, so this call loads again from the restored path instead
        // of repeating the earlier failure.
        BtrieveLibrarySearchPath() = m_defaultPath;
        QCOMPARE(BtrvCallId(OpStat, position, data, length, key, 0, data), int(StatusFileNotOpen));
    }

    void missingBuffers_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("missing"); // 0 position block, 1 data buffer, 2 key buffer
        QTest::addColumn<int>("status");
        QTest::newRow("no position block") << "present" << 0 << int(StatusInvalidOperation);
        QTest::newRow("no data buffer") << "present" << 1 << int(StatusInvalidOperation);
        QTest::newRow("no key buffer") << "present" << 2 << int(StatusInvalidOperation);
        // With the library missing, the load failure is reported ahead of the missing key buffer.
        QTest::newRow("no key buffer, no library") << "absent" << 2 << int(StatusInactive);
    }
    void missingBuffers()
    {
        QFETCH(QString, library);
        QFETCH(int, missing);
        QFETCH(int, status);
        provide(library);
        BtrieveFile file;
        const QString path = m_folder.filePath("buffers.btr");
        // Only with the library can a real file be opened, giving a valid position block and
        // client id.
        if (library == "present") {
            BtrieveFixture::Table table(QStringLiteral("buffers"));
            table.field("Id", BtrieveFixture::Integer, 4).key({"Id"}).row({1});
            QCOMPARE(table.build(m_folder.path()), 0);
            QCOMPARE(file.open(m_folder.filePath("buffers.BTR")), 0);
        }
        char data[64] = {};
        char key[256] = {};
        quint16 length = sizeof data;
        void *buffers[3] = {file.positionBlock(), data, key};
        // Replaces the buffer the row names with a null pointer while the other two stay valid.
        buffers[missing] = nullptr;
        QCOMPARE(BtrvCallId(OpGetFirst, buffers[0], buffers[1], length, buffers[2], 0,
                            file.clientId()),
                 status);
        // BtrvCallId returned before the library could write the length back.
        QCOMPARE(length, quint16(sizeof data)); // the library was not called
    }

    void keyNumberPassesItsLowByte()
    {
        BtrieveFixture::Table table(QStringLiteral("low"));
        table.field("Id", BtrieveFixture::Integer, 4).key({"Id"});
        QCOMPARE(table.build(m_folder.path()), 0);
        BtrieveFile file;
        // 0x1FE passes as 0xFE: the read-only open mode -2
        QCOMPARE(file.open(m_folder.filePath("low.BTR"), 0x1FE), 0);
        // The refused insert shows the file was opened read-only, so 0xFE and not 0x1FE reached
        // the library.
        QCOMPARE(file.insert(table.record({1})), int(StatusAccessDenied));
    }

    void dataLengths_data()
    {
        QTest::addColumn<int>("recordLength");
        QTest::addColumn<int>("status");
        QTest::newRow("65535 bytes") << 65535 << 0;
        QTest::newRow("70000 bytes") << 70000 << int(StatusDataBufferTooShort);
    }
    void dataLengths()
    {
        QFETCH(int, recordLength);
        QFETCH(int, status);
        BtrieveFixture::Table table(QStringLiteral("long%1").arg(recordLength));
        // Both record lengths are inserted into a file with variable-length records.
        table.field("Id", BtrieveFixture::Integer, 4).key({"Id"}).variableRecords();
        QCOMPARE(table.build(m_folder.path()), 0);
        BtrieveFile file;
        QCOMPARE(file.open(m_folder.filePath(table.fileName())), 0);
        // the library itself takes 32-bit lengths
        void *library = dlopen(TARVEL_BINARY_DIR "/lib/libWBTRV32.so", RTLD_NOW);
        QVERIFY(library);
        // BTRCALLID takes the data length through a pointer to a 32-bit value, so this insert is
        // not held to 65535 bytes.
        auto call = reinterpret_cast<BTRCALLIDFUNC>(dlsym(library, "BTRCALLID"));
        QByteArray record(recordLength, 'x');
        // The first four bytes hold Id 1, the key; the rest is filler.
        record.replace(0, 4, QByteArray("\1\0\0\0", 4));
        char key[256] = {};
        quint32 longLength = quint32(record.size());
        QCOMPARE(call(OpInsert, file.positionBlock(), record.data(), &longLength, key, 255, 0,
                      file.clientId()),
                 0);
        dlclose(library);

        QByteArray buffer(65535, '\0');
        quint16 length = 65535;
        // The 16-bit call can ask for at most 65535 bytes, so a longer record gives
        // StatusDataBufferTooShort.
        QCOMPARE(BtrvCallId(OpGetFirst, file.positionBlock(), buffer.data(), length, key, 0,
                            file.clientId()),
                 status);
        // Both rows fill the buffer with 65535 bytes; the longer record is cut to its first 65535.
        QCOMPARE(length, quint16(65535));
        QCOMPARE(buffer, record.left(65535));
    }
};

QTEST_GUILESS_MAIN(TestBtrvApi32)
#include "tst_btrvapi32.moc"

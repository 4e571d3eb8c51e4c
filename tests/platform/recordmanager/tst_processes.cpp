#include "support/btrievefile.h"
#include "support/btrievefixture.h"
#include "support/killedsaves.h"
#include "support/sqlitefile.h"

#include "platform/recordmanager/btrcall.h"

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

using namespace Btrieve;
using namespace BtrieveFixture;
using namespace RecordManager;

namespace {

Table counters()
{
    return Table(QStringLiteral("counters"))
        .field("Id", Integer, 4)
        .field("Count", Integer, 4)
        .field("Text", String, 40)
        .key({"Id"})
        .key({"Count", "Id"}, KeyModifiable | KeyDuplicates)
        .row({1, 0, "first"});
}

qint32 le32(const QByteArray &bytes, int offset = 0)
{
    qint32 value = 0;
    memcpy(&value, bytes.constData() + offset, 4);
    return value;
}

// ---- what the child processes do ---------------------------------------------

// Inserts records 2, 3, ... for ever, each time also changing the one before.
int insertForEver(const QString &path)
{
    const Table table = counters();
    BtrieveFile file;
    if (file.open(path) != 0)
        return 1;
    for (int id = 2;; ++id) {
        if (file.insert(table.record({id, id, QStringLiteral("record %1").arg(id)})) != 0)
            return 2;
        if (file.get(OpGetEqual, 0, table.keyValue(0, {id - 1})) != 0
            || file.update(table.record({id - 1, id, "changed"})) != 0)
            return 3;
        if (id == 2)
            std::cout << "ready" << std::endl;
    }
}

// The records (by id) after operation n of changeInBundles: two inserts, an
// update of the second and a deletion of the first, in turn.
void applyOperation(QMap<int, QByteArray> &records, int n)
{
    const Table table = counters();
    switch (n % 4) {
    case 1:
    case 2: records[n + 1] = table.record({n + 1, n % 5, QStringLiteral("record %1").arg(n)}); break;
    case 3: records[n] = table.record({n, 100 + n, QStringLiteral("updated %1").arg(n)}); break;
    default: records.remove(n - 2); break;
    }
}

// Makes the changes of applyOperation for ever, in bundles of 40 operations
// that end with closing the file or with a pause long enough for them to be
// committed; says "begin n" before operation n, "commit n" before a bundle's
// end and "saved n" once the file that holds operations 1..n is closed.
int changeInBundles(const QString &path)
{
    const Table table = counters();
    ReportSave("ready");
    for (int n = 1;;) {
        BtrieveFile file;
        if (file.open(path) != 0)
            return 1;
        for (const int end = n + 40; n < end; ++n) {
            ReportSave("begin", n);
            qint16 status = 0;
            switch (n % 4) {
            case 1:
            case 2:
                status = file.insert(table.record({n + 1, n % 5, QStringLiteral("record %1").arg(n)}));
                break;
            case 3:
                status = file.get(OpGetEqual, 0, table.keyValue(0, {n}));
                if (status == 0)
                    status = file.update(table.record({n, 100 + n, QStringLiteral("updated %1").arg(n)}));
                break;
            default:
                status = file.get(OpGetEqual, 0, table.keyValue(0, {n - 2}));
                if (status == 0)
                    status = file.remove();
                break;
            }
            if (status != 0)
                return 2;
        }
        ReportSave("commit", n - 1);
        if (n % 80 == 1) {
            if (file.close() != 0)
                return 3;
            ReportSave("saved", n - 1);
        } else {
            QThread::msleep(60);
        }
    }
}

// Inserts records 2 and 3, says so, and either waits to be killed or ends
// without closing the file.
int insertAndStop(const QString &path, bool wait)
{
    auto *file = new BtrieveFile; // never closed
    if (file->open(path) != 0)
        return 1;
    for (int id = 2; id <= 3; ++id)
        if (file->insert(counters().record({id, id})) != 0)
            return 2;
    std::cout << "inserted" << std::endl;
    if (wait) {
        std::string line;
        std::getline(std::cin, line);
    }
    return 0;
}

// Opens the file (and locks record 1 when asked), says so, and waits for a line.
int holdOpen(const QString &path, int mode, bool lock)
{
    BtrieveFile file;
    const qint16 status = file.open(path, mode);
    if (status == 0 && lock)
        std::cout << "locked " << file.get(OpGetFirst + SingleNoWaitLock, 0) << std::endl;
    else
        std::cout << "open " << status << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

// Whether another process would find the byte SQLite locks for a pending
// write (its reserved lock) locked: asked from a forked child, since a
// process never sees its own locks.
bool writeLockSeenElsewhere(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(name.constData(), O_RDONLY);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000001; // SQLite's reserved byte
        lock.l_len = 1;
        _exit(fd >= 0 && fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

struct Waiting
{
    QProcess *child = nullptr;
    int calls = 0;
};

// The wait callback: tells the child, once, to end.
uint16_t releaseChild(uint16_t, void *userData)
{
    auto *waiting = static_cast<Waiting *>(userData);
    if (waiting->calls++ == 0) {
        waiting->child->write("done\n");
        waiting->child->waitForBytesWritten();
    }
    return 0;
}

} // namespace

class TestProcesses : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    int m_files = 0;

    QString build()
    {
        const QString folder = m_folder.filePath(QString::number(++m_files));
        QDir().mkpath(folder);
        if (counters().build(folder) != 0)
            return {};
        return QDir(folder).filePath(counters().fileName());
    }

    void start(QProcess &child, const QStringList &arguments, const QByteArray &expected)
    {
        child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + arguments);
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(60000));
        QCOMPARE(child.readLine().trimmed(), expected);
    }

private slots:
    // A process killed while it inserts leaves a file that opens, with each
    // operation done or not done: the records are 1..n and every key has them all.
    void killedDuringInserts_data()
    {
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("at once") << 0;
        QTest::newRow("after a while") << 170;
        QTest::newRow("later") << 650;
    }
    void killedDuringInserts()
    {
        QFETCH(int, milliseconds);
        const QString path = build();
        QProcess child;
        start(child, {"insert", path}, "ready");
        QThread::msleep(milliseconds);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());

        BtrieveFile file;
        QCOMPARE(file.open(path), 0);
        QList<int> byId, byCount, physical;
        for (qint16 s = file.get(OpGetFirst, 0); s == 0; s = file.get(OpGetNext, 0))
            byId.append(le32(file.data()));
        for (qint16 s = file.get(OpGetFirst, 1); s == 0; s = file.get(OpGetNext, 1))
            byCount.append(le32(file.data()));
        for (qint16 s = file.get(OpStepFirst, 0); s == 0; s = file.get(OpStepNext, 0))
            physical.append(le32(file.data()));
        QVERIFY(!byId.isEmpty());
        for (int i = 0; i < byId.size(); ++i)
            QCOMPARE(byId[i], i + 1);
        std::sort(byCount.begin(), byCount.end());
        QCOMPARE(byCount, byId);
        QCOMPARE(physical, byId);
        QCOMPARE(file.call(OpStat, {}, 0, {}, 1920), 0);
        QCOMPARE(le32(file.data(), 6), int(byId.size()));
        // the next change clears what the killed process left beside the file
        QCOMPARE(file.insert(counters().record({int(byId.size()) + 1})), 0);
        QCOMPARE(file.close(), 0);

        // SQLite itself finds the file sound
        QCOMPARE(SQLiteClient(path, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        // and nothing is left beside it
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
                 QStringList{QFileInfo(path).fileName()});
    }

    // A process killed while it changes the file, commits a bundle or closes
    // it leaves the file as it was after some whole number of operations, and
    // never before those of a bundle it closed: every key and the record
    // count agree with the records.
    void killedDuringBundles()
    {
        int interrupted = 0;
        for (int kill = 0; kill < 8; ++kill) {
            const QString path = build();
            // half the kills at a random moment, half as a bundle is committed
            const KilledSaves killed = KillWhileSaving({"--child", "bundles", path}, 300,
                                                       kill % 2 ? "commit" : "");
            if (QTest::currentTestFailed())
                return;

            BtrieveFile file;
            QCOMPARE(file.open(path), 0);
            QMap<int, QByteArray> found;
            for (qint16 s = file.get(OpGetFirst, 0); s == 0; s = file.get(OpGetNext, 0))
                found[le32(file.data())] = file.data();
            QList<int> byCount;
            for (qint16 s = file.get(OpGetFirst, 1); s == 0; s = file.get(OpGetNext, 1))
                byCount.append(le32(file.data()));
            QCOMPARE(file.call(OpStat, {}, 0, {}, 1920), 0);
            QCOMPARE(le32(file.data(), 6), int(found.size()));
            QCOMPARE(file.close(), 0);

            QMap<int, QByteArray> expected{{1, counters().record({1, 0, "first"})}};
            int operations = 0;
            for (; operations < killed.saved; )
                applyOperation(expected, ++operations);
            while (expected != found && operations < killed.begun)
                applyOperation(expected, ++operations);
            QVERIFY2(expected == found, qPrintable(QStringLiteral("begun %1, closed after %2, %3 records")
                                                       .arg(killed.begun).arg(killed.saved).arg(found.size())));
            // the kill lost operations of a bundle not committed yet
            interrupted += operations < killed.begun;
            QList<int> ordered = found.keys();
            std::sort(ordered.begin(), ordered.end(), [&](int a, int b) {
                const int countA = le32(found[a], 4), countB = le32(found[b], 4);
                return countA != countB ? countA < countB : a < b;
            });
            QCOMPARE(byCount, ordered);
        }
        QVERIFY(interrupted > 0);
    }

    // Changes are committed a moment after the last call, and when the
    // program ends without closing its files.
    void changesOutliveTheProcess_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("killed after a quiet moment") << "insert-wait";
        QTest::newRow("ended without closing") << "insert-end";
    }
    void changesOutliveTheProcess()
    {
        QFETCH(QString, role);
        const QString path = build();
        QProcess child;
        start(child, {role, path}, "inserted");
        if (role == "insert-wait") {
            QThread::msleep(2500);
            ::kill(pid_t(child.processId()), SIGKILL);
        }
        QVERIFY(child.waitForFinished());
        BtrieveFile file;
        QCOMPARE(file.open(path), 0);
        QList<int> ids;
        for (qint16 s = file.get(OpGetFirst, 0); s == 0; s = file.get(OpGetNext, 0))
            ids.append(le32(file.data()));
        QCOMPARE(ids, QList<int>({1, 2, 3}));
    }

    void exclusiveOpens_data()
    {
        QTest::addColumn<int>("childMode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::newRow("open elsewhere, exclusive here") << int(OpenNormal) << int(OpenExclusive)
                                                        << int(StatusIncompatibleMode);
        QTest::newRow("exclusive elsewhere, open here") << int(OpenExclusive) << int(OpenNormal)
                                                        << int(StatusFileLocked);
        QTest::newRow("read-only elsewhere, open here") << int(OpenReadOnly) << int(OpenNormal)
                                                        << 0;
    }
    void exclusiveOpens()
    {
        QFETCH(int, childMode);
        QFETCH(int, mode);
        QFETCH(int, status);
        const QString path = build();
        QProcess child;
        start(child, {"hold", path, QString::number(childMode)}, "open 0");
        BtrieveFile file;
        QCOMPARE(file.open(path, mode), status);
        child.write("done\n");
        QVERIFY(child.waitForFinished());
        if (status != 0)
            QCOMPARE(file.open(path, mode), 0);
    }

    // A second open of a file this process has open keeps the locks other
    // processes rely on while a bundle of changes is pending.
    void secondOpenKeepsTheLocks()
    {
        const QString path = build();
        BtrieveFile first;
        QCOMPARE(first.open(path), 0);
        // a bundle is committed once the file has been idle for a moment:
        // try again when it was before one of the looks
        bool kept = false;
        for (int id = 2; id < 60 && !kept; ++id) {
            QCOMPARE(first.insert(counters().record({id, id})), 0);
            if (!writeLockSeenElsewhere(path))
                continue;
            BtrieveFile second;
            QCOMPARE(second.open(path), 0);
            kept = writeLockSeenElsewhere(path);
        }
        QVERIFY(kept);
    }

    // A file that another program keeps locked beyond the wait is reported
    // as locked, not as a file of another kind.
    void fileHeldByAnotherProgram()
    {
        const QString path = build();
        QProcess holder;
        holder.start("python3", {"-c",
                                 "import sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                 "db.execute('BEGIN EXCLUSIVE')\n"
                                 "print('held', flush=True)\n"
                                 "sys.stdin.readline()\n"
                                 "db.execute('COMMIT')\n",
                                 path});
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(60000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        BtrieveFile file;
        QCOMPARE(file.open(path), int(StatusFileLocked));
        holder.write("done\n");
        QVERIFY(holder.waitForFinished());
        QCOMPARE(file.open(path), 0);
    }

    void recordLockedElsewhere()
    {
        const QString path = build();
        QProcess child;
        start(child, {"lock", path, "0"}, "locked 0");
        BtrieveFile file;
        QCOMPARE(file.open(path), 0);
        QCOMPARE(file.get(OpGetFirst + SingleNoWaitLock, 0), int(StatusRecordLocked));
        QCOMPARE(file.get(OpGetFirst, 0), 0);
        QCOMPARE(file.update(counters().record({1, 5, "mine"})), int(StatusRecordLocked));

        // a waiting read waits until the other process lets go; the wait
        // callback is how this one tells it to
        void *library = dlopen(TARVEL_BINARY_DIR "/lib/libWBTRV32.so", RTLD_NOW);
        QVERIFY(library);
        auto registerCallback = reinterpret_cast<BTRCALLBACKREGFUNC>(
            dlsym(library, "BTRCALLBACK"));
        Waiting waiting{&child};
        QCOMPARE(registerCallback(1, 0, releaseChild, nullptr, &waiting, nullptr,
                                  file.clientId()),
                 0);
        QCOMPARE(file.get(OpGetFirst + SingleWaitLock, 0), 0);
        QVERIFY(waiting.calls > 0);
        QCOMPARE(registerCallback(2, 0, nullptr, nullptr, nullptr, nullptr, file.clientId()), 0);
        dlclose(library);
        QVERIFY(child.waitForFinished());
        QCOMPARE(file.update(counters().record({1, 5, "mine"})), 0);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && QByteArray(argv[1]) == "--child") {
        const QString role = QString::fromLocal8Bit(argv[2]);
        const QString path = QString::fromLocal8Bit(argv[3]);
        if (role == "insert")
            return insertForEver(path);
        if (role == "bundles")
            return changeInBundles(path);
        if (role.startsWith("insert-"))
            return insertAndStop(path, role == "insert-wait");
        return holdOpen(path, argc > 4 ? atoi(argv[4]) : 0, role == "lock");
    }
    TestProcesses test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processes.moc"

#include "platform/core/exceptions.h"
#include "platform/core/wholefile.h"
#include "support/errormessage.h"
#include "support/fulldisk.h"
#include "support/savedfiles.h"

#include <QtTest>

#include <cerrno>
#include <climits>
#include <csignal>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The bytes of a file of n bytes, different for every seed.
QByteArray content(qsizetype n, char seed)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char(seed + i % 61);
    return bytes;
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QString cannotCreate(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

// Writes bytes in pieces of the given size (0: all at once) through the
// device's own write, as QPdfWriter and QImageWriter do; false when a write
// was refused.
bool writePieces(WholeFile &file, const QByteArray &bytes, qsizetype piece)
{
    if (piece == 0)
        piece = qMax<qsizetype>(1, bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const qsizetype n = qMin(piece, bytes.size() - at);
        if (file.write(bytes.constData() + at, n) != n)
            return false;
    }
    return true;
}

// A 16-bit checksum of a host name and of the process id space of this
// process: what names the machine to a process.
quint16 machineChecksum(const QByteArray &host)
{
    char space[64] = {};
    const ssize_t length = ::readlink("/proc/self/ns/pid", space, sizeof space - 1);
    return qChecksum(host + '/' + QByteArray(space, length > 0 ? length : 0));
}

QByteArray hostName()
{
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

void sendLine(int fd, const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    [[maybe_unused]] const ssize_t sent = ::write(fd, bytes.constData(), size_t(bytes.size()));
}

// A writer of a file whose new file is written and waits, finished, under
// a name of its own until Commit: in this process, or in another that runs
// on until then.
class TLiveWriter
{
public:
    enum TWhere {
        ThisProcess,
        OtherProcess,
        // in a process forked off after the new file was named, whose parent,
        // that named it, has ended
        ProcessIdGone,
        // in a process with a process id space and a host name of its own,
        // named so that a checksum of the two is this process's, and with a
        // process id that names no process here
        Sandbox,
    };
    // Start's answer when no sandbox can be made here.
    static inline const QString NoSandbox = QStringLiteral("no sandbox");

    TLiveWriter(const QString &target, const QByteArray &bytes, TWhere where)
        : m_target(target)
        , m_bytes(bytes)
        , m_where(where)
    {
    }
    ~TLiveWriter()
    {
        if (m_toWriter >= 0)
            ::close(m_toWriter);   // a writer still waiting ends without its commit
        if (m_fromWriter >= 0)
            ::close(m_fromWriter);
        reap();
    }
    TLiveWriter(const TLiveWriter &) = delete;
    TLiveWriter &operator=(const TLiveWriter &) = delete;

    // Starts the writer and waits until its new file waits: empty, else why
    // it did not.
    QString Start()
    {
        if (m_where == ThisProcess) {
            return ErrorOf([this] {
                m_here = std::make_unique<WholeFile>(m_target);
                m_here->Open();
                m_here->Write(m_bytes);
                m_here->Finish();
            });
        }
        int toWriter[2];
        int fromWriter[2];
        if (::pipe2(toWriter, O_CLOEXEC) != 0 || ::pipe2(fromWriter, O_CLOEXEC) != 0)
            return qt_error_string(errno);
        m_child = ::fork();
        if (m_child == 0) {
            ::close(toWriter[1]);
            ::close(fromWriter[0]);
            runWriter(toWriter[0], fromWriter[1]);
        }
        ::close(toWriter[0]);
        ::close(fromWriter[1]);
        m_toWriter = toWriter[1];
        m_fromWriter = fromWriter[0];
        const QString answer = receive();
        if (m_where == ProcessIdGone)
            reap();
        return answer == QLatin1String("waiting") ? QString() : answer;
    }

    // Lets the writer commit: empty when it did, else its error.
    QString Commit()
    {
        if (m_where == ThisProcess)
            return ErrorOf([this] { m_here->Commit(); });
        sendLine(m_toWriter, "commit");
        const QString answer = receive();
        reap();
        return answer == QLatin1String("committed") ? QString() : answer;
    }

private:
    // The writer's side, in the child.
    [[noreturn]] void runWriter(int fromTest, int toTest)
    {
        if (m_where == Sandbox && !enterSandbox(toTest))
            ::_exit(0);
        try {
            WholeFile file(m_target);
            file.Open();
            file.Write(m_bytes);
            file.Finish();
            if (m_where == ProcessIdGone && ::fork() != 0)
                ::_exit(0);
            sendLine(toTest, "waiting");
            char go = 0;
            if (::read(fromTest, &go, 1) != 1)
                ::_exit(1);
            file.Commit();
            sendLine(toTest, "committed");
        } catch (const std::exception &error) {
            sendLine(toTest, error.what());
        }
        ::_exit(0);
    }

    // Goes on in the first process of a process id space of its own, with a
    // host name whose checksum with it is this process's; false, having
    // said so, when there is no sandbox.
    static bool enterSandbox(int toTest)
    {
        const quint16 here = machineChecksum(hostName());
        if (::unshare(CLONE_NEWPID | CLONE_NEWUTS) != 0) {
            sendLine(toTest, NoSandbox.toUtf8());
            return false;
        }
        const pid_t first = ::fork();
        if (first != 0) {
            int status = 0;
            ::waitpid(first, &status, 0);
            ::_exit(0);
        }
        for (int i = 0;; ++i) {
            const QByteArray host = "sandbox-" + QByteArray::number(i);
            if (machineChecksum(host) != here)
                continue;
            if (::sethostname(host.constData(), size_t(host.size())) != 0) {
                sendLine(toTest, "no host name of its own");
                return false;
            }
            break;
        }
        // the writer: a process of the sandbox whose id names no process
        // outside (the /proc mounted is the outside's)
        for (;;) {
            const pid_t writer = ::fork();
            if (writer == 0) {
                if (::access(("/proc/" + QByteArray::number(::getpid())).constData(), F_OK) != 0)
                    return true;
                ::_exit(3);
            }
            int status = 0;
            if (::waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 3)
                ::_exit(0);
        }
    }

    // The writer's next line, or why there is none.
    QString receive()
    {
        QByteArray line;
        char c = 0;
        pollfd ready{m_fromWriter, POLLIN, 0};
        while (::poll(&ready, 1, 60000) == 1 && ::read(m_fromWriter, &c, 1) == 1 && c != '\n')
            line += c;
        return c == '\n' ? QString::fromUtf8(line) : QStringLiteral("the writer gave no answer");
    }

    void reap()
    {
        int status = 0;
        if (m_child > 0)
            ::waitpid(std::exchange(m_child, -1), &status, 0);
    }

    QString m_target;
    QByteArray m_bytes;
    TWhere m_where;
    std::unique_ptr<WholeFile> m_here;
    pid_t m_child = -1;
    int m_toWriter = -1;
    int m_fromWriter = -1;
};

} // namespace

class TestWholeFile : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<NamedFilesOnly> m_namedOnly;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    // Every case where new files can be made without a name, and where the
    // new file has a name of its own from the start.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("unnamed files") << true;
        QTest::newRow("named files only") << false;
    }
    void init()
    {
        QFETCH_GLOBAL(bool, unnamed);
        if (unnamed) {
            m_dir = std::make_unique<QTemporaryDir>();
            return;
        }
        if (!m_namedOnly)
            m_namedOnly = std::make_unique<NamedFilesOnly>();
        if (!m_namedOnly->IsMounted())
            QSKIP("a file system without unnamed files is mounted only by root, with bindfs");
        m_dir = std::make_unique<QTemporaryDir>(m_namedOnly->path() + QStringLiteral("/XXXXXX"));
    }
    void cleanupTestCase() { m_namedOnly.reset(); }

    // New content takes the name whole, however it was written, and nothing
    // else is left in the folder.
    void writesTheFileWhole_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: no file yet
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("piece");
        QTest::newRow("a new file") << QByteArray() << qsizetype(1000) << qsizetype(0);
        QTest::newRow("replacing a longer file") << content(300000, 'a') << qsizetype(10) << qsizetype(0);
        QTest::newRow("an empty file") << content(10, 'a') << qsizetype(0) << qsizetype(0);
        QTest::newRow("in small pieces") << content(10, 'a') << qsizetype(200000) << qsizetype(7);
        QTest::newRow("in pieces beyond the buffer") << QByteArray() << qsizetype(1000000) << qsizetype(100000);
    }
    void writesTheFileWhole()
    {
        QFETCH(QByteArray, before);
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, piece);
        const QString target = path(QStringLiteral("out.txt"));
        if (!before.isEmpty())
            WriteFile(target, before);
        const QByteArray bytes = content(size, 'k');
        WholeFile file(target);
        file.Open();
        writePieces(file, bytes, piece);
        // nothing is in place before the commit
        QCOMPARE(ReadFile(target), before);
        file.Commit();
        QCOMPARE(ReadFile(target), bytes);
        QCOMPARE(FilesIn(m_dir->path()), QStringList{QStringLiteral("out.txt")});
    }

    // Any name the file system takes is written, a new file or one replaced,
    // up to the longest (its new file's name is cut to fit beside it).
    void namesAsTheyCome_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("replaced");
        const QString longest = QString(NAME_MAX - 4, QLatin1Char('n')) + QStringLiteral(".txt");
        QTest::newRow("blanks and quotes") << QStringLiteral(" a \"quoted\" name's.txt") << true;
        QTest::newRow("beyond ASCII") << QStringLiteral("Überweisungen – März ✓.csv") << true;
        QTest::newRow("the longest, new") << longest << false;
        QTest::newRow("the longest, replaced") << longest << true;
        QTest::newRow("the longest in letters of two bytes")
            << QString(NAME_MAX / 2, QChar(0x00E9)) << true;
    }
    void namesAsTheyCome()
    {
        QFETCH(QString, name);
        QFETCH(bool, replaced);
        const QString target = path(name);
        if (replaced)
            WriteFile(target, "old");
        WholeFile::Save("new", target);
        QCOMPARE(ReadFile(target), QByteArray("new"));
        QCOMPARE(FilesIn(m_dir->path()), QStringList{name});
    }

    // A new file gets what the umask leaves, a replaced one keeps its mode,
    // and permissions given replace both.
    void modes_data()
    {
        QTest::addColumn<int>("existing"); // 0: no file yet
        QTest::addColumn<int>("permissions");
        QTest::addColumn<int>("expected");
        const int ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        QTest::newRow("new: the umask's") << 0 << 0 << 0640;
        QTest::newRow("replaced: its own") << 0604 << 0 << 0604;
        QTest::newRow("new with permissions") << 0 << ownerOnly << 0600;
        QTest::newRow("replaced with permissions") << 0644 << ownerOnly << 0600;
    }
    void modes()
    {
        QFETCH(int, existing);
        QFETCH(int, permissions);
        QFETCH(int, expected);
        const mode_t oldMask = ::umask(027);
        const auto restore = qScopeGuard([oldMask] { ::umask(oldMask); });
        const QString target = path(QStringLiteral("out.txt"));
        if (existing) {
            WriteFile(target, "old");
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(existing)), 0);
        }
        WholeFile::Save("new", target, QFile::Permissions(permissions));
        QCOMPARE(ReadFile(target), QByteArray("new"));
        QCOMPARE(int(modeOf(target)), expected);
    }

    // A file root replaces stays its owner's, in its group, with its mode.
    void replacedKeepsItsOwner()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const QString target = path(QStringLiteral("out.txt"));
        WriteFile(target, "old");
        const QByteArray name = QFile::encodeName(target);
        QCOMPARE(::chown(name.constData(), 12345, 23456), 0);
        QCOMPARE(::chmod(name.constData(), 0640), 0);
        WholeFile::Save("new", target);
        struct stat st {};
        QCOMPARE(::stat(name.constData(), &st), 0);
        QCOMPARE(st.st_uid, uid_t(12345));
        QCOMPARE(st.st_gid, gid_t(23456));
        QCOMPARE(int(st.st_mode & 07777), 0640);
    }

    // A write that fails, at once or only when the last bytes go out, leaves
    // the old file as it was, nothing beside it, and says why in the
    // system's words.
    void failuresKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("piece");
        QTest::addColumn<QString>("reason");
        const QString tooLarge = FileSizeLimit::Reason();
        const QString out = QStringLiteral("out.txt");
        QTest::newRow("one write past the limit") << out << qsizetype(100000) << qsizetype(0) << tooLarge;
        QTest::newRow("a write that ends on the limit's other side")
            << out << qsizetype(10001) << qsizetype(0) << tooLarge;
        QTest::newRow("small writes, failing at the last flush")
            << out << qsizetype(20000) << qsizetype(100) << tooLarge;
        QTest::newRow("large writes, failing in the middle")
            << out << qsizetype(900000) << qsizetype(70000) << tooLarge;
        QTest::newRow("a missing folder") << QStringLiteral("none/out.txt") << qsizetype(10) << qsizetype(0)
                                          << qt_error_string(ENOENT);
        QTest::newRow("a folder in the way") << QStringLiteral("folder") << qsizetype(10) << qsizetype(0)
                                             << qt_error_string(EISDIR);
    }
    void failuresKeepTheOldFile()
    {
        QFETCH(QString, name);
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, piece);
        QFETCH(QString, reason);
        const QString target = path(name);
        const QByteArray old = content(3000, 'o');
        if (name == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        else if (QFileInfo(target).dir().exists())
            WriteFile(target, old);
        const QStringList before = FilesIn(m_dir->path());
        QString error;
        {
            const FileSizeLimit limit(10000);
            WholeFile file(target);
            error = ErrorOf([&] {
                file.Open();
                // a writer through the device learns of a failure from every later write
                if (!writePieces(file, content(size, 'n'), piece)) {
                    QCOMPARE(file.write("x", 1), qint64(-1));
                    QCOMPARE(file.errorString(), reason);
                }
                file.Commit();
            });
        }
        QCOMPARE(error, cannotCreate(target, reason));
        if (QFileInfo(target).isFile())
            QCOMPARE(ReadFile(target), old);
        QCOMPARE(FilesIn(m_dir->path()), before);
    }

    // On a disk that is really full: "No space left on device", the old file
    // as it was; a file that fits is then still written.
    void aFullDisk()
    {
        SmallDisk disk;
        if (!disk.IsMounted())
            QSKIP("a small tmpfs can be mounted only by root");
        const QString target = disk.filePath(QStringLiteral("out.txt"));
        const QByteArray old = content(3000, 'o');
        WriteFile(target, old);
        disk.Fill(16 * 1024);
        QCOMPARE(ErrorOf([&] { WholeFile::Save(content(100000, 'n'), target); }),
                 cannotCreate(target, SmallDisk::Reason()));
        QCOMPARE(ReadFile(target), old);
        QCOMPARE(FilesIn(disk.path()), QStringList({QStringLiteral("filler"), QStringLiteral("out.txt")}));
        WholeFile::Save("fits", target);
        QCOMPARE(ReadFile(target), QByteArray("fits"));
    }

    // A file dropped before its commit, written or finished, goes; the old
    // one stays.
    void droppedWithoutCommit_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::newRow("written") << false;
        QTest::newRow("finished") << true;
    }
    void droppedWithoutCommit()
    {
        QFETCH(bool, finished);
        const QString target = path(QStringLiteral("out.txt"));
        WriteFile(target, "old");
        {
            WholeFile file(target);
            file.Open();
            file.Write(content(100000, 'n'));
            if (finished) {
                file.Finish();
                // waiting under a name of its own, whole
                QCOMPARE(FilesIn(m_dir->path()).size(), 2);
            }
        }
        QCOMPARE(ReadFile(target), QByteArray("old"));
        QCOMPARE(FilesIn(m_dir->path()), QStringList{QStringLiteral("out.txt")});
    }

    // No bytes at all, as a null view, make an empty file.
    void nothingToWrite()
    {
        const QString target = path(QStringLiteral("out.txt"));
        WriteFile(target, "old");
        WholeFile::Save(QByteArrayView(), target);
        QVERIFY(QFileInfo(target).isFile());
        QCOMPARE(ReadFile(target), QByteArray());
    }

    // A writer killed while its new file has a name of its own (waiting for
    // its commit, or from the start where the file system has no unnamed
    // files) leaves it behind; the next write of the same file removes it,
    // and a write of another file never looks at it.
    void leftBehindByAKilledWriter_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::newRow("killed while writing") << false;
        QTest::newRow("killed before its commit") << true;
    }
    void leftBehindByAKilledWriter()
    {
        QFETCH_GLOBAL(bool, unnamed);
        QFETCH(bool, finished);
        const QString target = path(QStringLiteral("out.txt"));
        WriteFile(target, "old");
        const pid_t writer = ::fork();
        QVERIFY(writer >= 0);
        if (writer == 0) {
            try {
                WholeFile file(target);
                file.Open();
                file.Write(content(100000, 'n'));
                if (finished)
                    file.Finish();
                ::raise(SIGKILL);
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(writer, &status, 0), writer);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(ReadFile(target), QByteArray("old"));
        const int left = finished || !unnamed ? 1 : 0;
        QCOMPARE(FilesIn(m_dir->path()).size(), 1 + left);

        WholeFile::Save("other", path(QStringLiteral("other.txt")));
        QCOMPARE(FilesIn(m_dir->path()).size(), 2 + left);
        WholeFile::Save("new", target);
        QCOMPARE(FilesIn(m_dir->path()), QStringList({QStringLiteral("other.txt"), QStringLiteral("out.txt")}));
        QCOMPARE(ReadFile(target), QByteArray("new"));
    }

    // A writer's new file, waiting under its own name for its commit, stays
    // while others write the same file, wherever the writer runs: in this
    // process, in another, in one whose process id this machine does not
    // know (as on another machine that shares the folder), and in a sandbox
    // with process ids of its own. Each write of the others then commits,
    // and the writer's commit comes last.
    void aLiveWritersNewFileStays_data()
    {
        QTest::addColumn<int>("where");
        QTest::newRow("in this process") << int(TLiveWriter::ThisProcess);
        QTest::newRow("in another process") << int(TLiveWriter::OtherProcess);
        QTest::newRow("in a process whose id is gone here") << int(TLiveWriter::ProcessIdGone);
        QTest::newRow("in a sandbox of its own") << int(TLiveWriter::Sandbox);
    }
    void aLiveWritersNewFileStays()
    {
        QFETCH(int, where);
        const QString target = path(QStringLiteral("out.txt"));
        WriteFile(target, "old");
        const QByteArray bytes = content(100000, 'w');
        TLiveWriter writer(target, bytes, TLiveWriter::TWhere(where));
        const QString started = writer.Start();
        if (started == TLiveWriter::NoSandbox)
            QSKIP("a sandbox with process ids of its own is made only by root");
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QCOMPARE(FilesIn(m_dir->path()).size(), 2);

        for (int i = 0; i < 3; ++i) {
            WholeFile::Save(content(10, char('a' + i)), target);
            QCOMPARE(ReadFile(target), content(10, char('a' + i)));
        }
        WholeFile::Save("other", path(QStringLiteral("other.txt")));
        QCOMPARE(FilesIn(m_dir->path()).size(), 3);

        QCOMPARE(writer.Commit(), QString());
        QCOMPARE(ReadFile(target), bytes);
        QCOMPARE(FilesIn(m_dir->path()), QStringList({QStringLiteral("other.txt"), QStringLiteral("out.txt")}));
    }

    // The mounts whose flock() locks stay on this machine, where a writer on
    // another one holds a lock this one never sees: NFS with local locks for
    // flock (nolock among them), SMB without byte-range locks.
    void locksKeptOnOneMachine_data()
    {
        QTest::addColumn<QByteArray>("mount");
        QTest::addColumn<bool>("local");
        const QByteArray nfs = "612 29 0:58 / /srv/shared rw,relatime shared:310 - nfs4 server:/export rw,vers=4.2,"
                               "rsize=1048576,hard,proto=tcp,timeo=600,sec=sys,local_lock=";
        QTest::newRow("NFS, locks on the server") << nfs + "none,addr=10.0.0.2" << false;
        QTest::newRow("NFS, POSIX locks local") << nfs + "posix,addr=10.0.0.2" << false;
        QTest::newRow("NFS, flock local") << nfs + "flock,addr=10.0.0.2" << true;
        QTest::newRow("NFS, nolock") << QByteArray("612 29 0:58 / /srv/shared rw - nfs server:/export rw,vers=3,"
                                                   "nolock,local_lock=all,addr=10.0.0.2") << true;
        QTest::newRow("SMB, locks on the server")
            << QByteArray("612 29 0:58 / /srv/shared rw - cifs //server/share rw,vers=3.1.1,cache=strict") << false;
        QTest::newRow("SMB, nobrl")
            << QByteArray("612 29 0:58 / /srv/shared rw - cifs //server/share rw,vers=3.1.1,nobrl") << true;
        QTest::newRow("another device's mount")
            << QByteArray("612 29 0:59 / /srv/other rw - nfs server:/other rw,local_lock=all") << false;
    }
    void locksKeptOnOneMachine()
    {
        QFETCH(QByteArray, mount);
        QFETCH(bool, local);
        const QByteArray mountInfo = "1 0 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n" + mount
            + "\n700 612 0:60 / /srv/shared/sub rw - tmpfs tmpfs rw\n";
        QCOMPARE(MountKeepsLocksLocal(mountInfo, makedev(0, 58)), local);
    }

    // Through a symbolic link the file it names is replaced; the link stays.
    void linksAreFollowed()
    {
        const QString target = path(QStringLiteral("target.txt"));
        const QString link = path(QStringLiteral("link.txt"));
        WriteFile(target, "old");
        QVERIFY(QFile::link(target, link));
        WholeFile::Save("new", link);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadFile(target), QByteArray("new"));
    }

    // CommitNew never replaces a file: the one there stays.
    void commitNewNeverReplaces()
    {
        const QString target = path(QStringLiteral("backup.~1~"));
        const auto commitNew = [&](const QByteArray &bytes) {
            WholeFile file(target);
            file.Open();
            file.Write(bytes);
            file.CommitNew();
        };
        commitNew("first");
        QCOMPARE(ErrorOf([&] { commitNew("second"); }), cannotCreate(target, qt_error_string(EEXIST)));
        QCOMPARE(ReadFile(target), QByteArray("first"));
        QCOMPARE(FilesIn(m_dir->path()), QStringList{QStringLiteral("backup.~1~")});
    }
};

QTEST_MAIN(TestWholeFile)
#include "tst_wholefile.moc"

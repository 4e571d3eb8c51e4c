#include "platform/core/exceptions.h"
#include "platform/core/wholefile.h"
#include "support/errormessage.h"
#include "support/fulldisk.h"
#include "support/savedfiles.h"

#include <QtTest>

#include <cerrno>
#include <climits>

#include <csignal>

#include <sys/stat.h>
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
    // files) leaves it behind; the next file written in the folder removes
    // it, but never the file another writer still has waiting.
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
        QCOMPARE(FilesIn(m_dir->path()).size(), finished || !unnamed ? 2 : 1);

        WholeFile waiting(path(QStringLiteral("waiting.txt")));
        waiting.Open();
        waiting.Write("waits");
        waiting.Finish();
        WholeFile::Save("other", path(QStringLiteral("other.txt")));
        QStringList left = FilesIn(m_dir->path());
        QCOMPARE(left.size(), 3);
        QCOMPARE(left.mid(0, 2), QStringList({QStringLiteral("other.txt"), QStringLiteral("out.txt")}));
        QVERIFY2(left.at(2).startsWith(QLatin1String("waiting.txt.")), qPrintable(left.at(2)));
        waiting.Commit();
        QCOMPARE(FilesIn(m_dir->path()),
                 QStringList({QStringLiteral("other.txt"), QStringLiteral("out.txt"), QStringLiteral("waiting.txt")}));
        QCOMPARE(ReadFile(path(QStringLiteral("waiting.txt"))), QByteArray("waits"));
        QCOMPARE(ReadFile(target), QByteArray("old"));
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

#include "platform/core/wholefile.h"

#include "platform/core/exceptions.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <climits>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Writes of at least this size go to the file at once; smaller ones are
// gathered up to it.
constexpr qsizetype BufferSize = 64 * 1024;
// Symbolic links followed before the name itself is taken as the file.
constexpr int MaxLinkDepth = 128;

mode_t modeOf(QFile::Permissions permissions)
{
    static constexpr struct
    {
        QFile::Permission permission;
        mode_t mode;
    } bits[] = {
        {QFile::ReadOwner, S_IRUSR}, {QFile::WriteOwner, S_IWUSR}, {QFile::ExeOwner, S_IXUSR},
        {QFile::ReadGroup, S_IRGRP}, {QFile::WriteGroup, S_IWGRP}, {QFile::ExeGroup, S_IXGRP},
        {QFile::ReadOther, S_IROTH}, {QFile::WriteOther, S_IWOTH}, {QFile::ExeOther, S_IXOTH},
    };
    mode_t mode = 0;
    for (const auto &bit : bits) {
        if (permissions.testFlag(bit.permission))
            mode |= bit.mode;
    }
    return mode;
}

// Gives a new file the owner and group of the one it replaces where the
// system lets us: root any, others a group of their own. Where it does not,
// the new file is ours, as every file we make.
void keepOwner(int fd, const struct stat &existing)
{
    if (::fchown(fd, existing.st_uid, existing.st_gid) == 0)
        return;
    [[maybe_unused]] const int groupOnly = ::fchown(fd, uid_t(-1), existing.st_gid);
}

// The file a name stands for: symbolic links followed, even to a file that
// does not exist yet.
QString followLinks(const QString &fileName)
{
    QFileInfo info(fileName);
    for (int depth = 0; depth < MaxLinkDepth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.filePath();
}

// New files that need a name before Commit get target's name with
// ".writing-<n>.tmp" added, n the first number free: so a writer looks only
// at the names of the writers of its own file, however many files its
// folder holds. Each writer holds an exclusive lock on its new file from
// before the file has that name until it is renamed or removed; the system
// lets the lock go only when every descriptor of that opening is closed, the
// writer's end included. flock() locks belong to the opening, not to a
// process, so they hold across process id spaces (sandboxes), and NFS
// (since Linux 2.6.12) and SMB pass them to the server, so they hold across
// machines. A name whose file nobody holds the lock of is a file left
// behind, and the writer that comes to its number removes it.
constexpr char WritingMark[] = ".writing-";
constexpr char NewFileEnd[] = ".tmp";
// Writers of one file at once, and files of others under its new names.
constexpr int MaxNewNames = 1000;

QByteArray newName(const QByteArray &target, int number)
{
    const QByteArray end = WritingMark + QByteArray::number(number) + NewFileEnd;
    const qsizetype nameStart = target.lastIndexOf('/') + 1;
    const qsizetype room = NAME_MAX - end.size();
    return target.left(nameStart + qMin(target.size() - nameStart, room)) + end;
}

// Takes the lock a writer holds on its new file for the file's life; false
// only when another holds it. Where the file system has no locks at all
// the file goes without one, and no sweep can take it either.
bool lockForLife(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// Whether a lock on the file is seen by every writer that can reach it: on
// local file systems always; on network ones unless they are mounted to
// keep locks on each machine.
bool locksSeenByEveryWriter(int fd)
{
    constexpr unsigned long networkTypes[] = {0x6969 /* NFS */, 0x517b /* SMB */, 0xff534d42 /* CIFS */,
                                              0xfe534d42 /* SMB2 */};
    struct statfs fs {};
    struct stat st {};
    if (::fstatfs(fd, &fs) != 0 || ::fstat(fd, &st) != 0)
        return false;
    if (std::find(std::begin(networkTypes), std::end(networkTypes), static_cast<unsigned long>(fs.f_type))
        == std::end(networkTypes))
        return true;
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    return mounts.open(QIODevice::ReadOnly) && !MountKeepsLocksLocal(mounts.readAll(), st.st_dev);
}

// Removes the file under a new name when its writer is gone: a regular file
// of ours whose lock nobody holds. True when the name is free again.
bool removeLeftBehind(const char *name)
{
    struct stat named {};
    if (::lstat(name, &named) != 0)
        return errno == ENOENT;
    if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
        return false;
    // an exclusive lock needs an opening for writing on NFS
    int fd = ::open(name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat opened {};
    // the name must still be the file locked: another sweep may have
    // removed it, and a new writer taken the name, meanwhile
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && locksSeenByEveryWriter(fd)
        && ::fstat(fd, &opened) == 0 && ::lstat(name, &named) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino && ::unlink(name) == 0;
    ::close(fd);
    return removed;
}

// Gives the first new name beside target under which create (a new file or
// link of that name) succeeds, removing on the way the files left behind
// under the names before it; empty when none did, with errno saying why.
template <typename Create>
QByteArray createBeside(const QByteArray &target, Create create)
{
    for (int number = 0, removed = 0; number < MaxNewNames;) {
        QByteArray name = newName(target, number);
        if (create(name.constData()))
            return name;
        if (errno != EEXIST)
            return {};
        // a name freed is tried again (another writer may take it first);
        // removals are counted, so that no loop goes on for ever
        if (removed < MaxNewNames && removeLeftBehind(name.constData()))
            ++removed;
        else
            ++number;
    }
    errno = EEXIST;
    return {};
}

} // namespace

bool MountKeepsLocksLocal(const QByteArray &mountInfo, dev_t device)
{
    const QByteArray id = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    for (const QByteArray &line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (fields.size() < 3 || fields.at(2) != id || separator < 0 || separator + 3 >= fields.size())
            continue;
        const QList<QByteArray> options = fields.at(separator + 3).split(',');
        return options.contains("local_lock=flock") || options.contains("local_lock=all")
            || options.contains("nobrl");
    }
    return false;
}

WholeFile::WholeFile(const QString &fileName, QFile::Permissions permissions)
    : m_fileName(fileName)
    , m_permissions(permissions)
{
}

WholeFile::~WholeFile()
{
    if (!m_committed)
        discard();
}

void WholeFile::Open()
{
    m_target = QFile::encodeName(followLinks(m_fileName));
    struct stat existing {};
    const bool exists = ::stat(m_target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        fail(EISDIR);
    else if (exists && ::access(m_target.constData(), W_OK) != 0)
        fail(errno);   // a file its owner made read-only stays so
    if (!m_reason.isEmpty())
        raise();
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).absolutePath());
    // a file without a name until Finish: a process killed while writing
    // leaves nothing behind
    m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        if (!createNamed())
            raise();
    } else if (m_fd < 0) {
        fail(errno);
        raise();
    } else {
        lockForLife(m_fd);
    }
    if (exists)
        keepOwner(m_fd, existing);
    const bool modeSet = m_permissions ? ::fchmod(m_fd, modeOf(m_permissions)) == 0
                         : exists     ? ::fchmod(m_fd, existing.st_mode & 0777) == 0
                                      : true;
    if (!modeSet) {
        fail(errno);
        discard();
        raise();
    }
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool WholeFile::createNamed()
{
    // the file system has no unnamed files: a named one from the start
    m_newName = createBeside(m_target, [this](const char *name) {
        m_fd = ::open(name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return false;
        // a sweep that came between the two may have removed it, or be
        // about to: the name is ours once locked and still this file's
        struct stat opened {};
        struct stat named {};
        if (lockForLife(m_fd) && ::fstat(m_fd, &opened) == 0 && ::lstat(name, &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            return true;
        ::close(std::exchange(m_fd, -1));
        errno = EEXIST;
        return false;
    });
    if (m_newName.isEmpty())
        fail(errno);
    return !m_newName.isEmpty();
}

void WholeFile::Write(QByteArrayView bytes)
{
    if (write(bytes.data(), bytes.size()) != bytes.size())
        raise();
}

qint64 WholeFile::readData(char *, qint64)
{
    return -1;
}

qint64 WholeFile::writeData(const char *data, qint64 size)
{
    if (m_fd < 0 || m_finished || !m_reason.isEmpty())
        return -1;
    // no bytes may come as no pointer at all
    if (size == 0)
        return 0;
    if (m_used + size > BufferSize) {
        if (!flushBuffer())
            return -1;
        if (size >= BufferSize)
            return writeOut(data, size) ? size : -1;
    }
    if (m_buffer.isEmpty())
        m_buffer.resize(BufferSize);
    std::memcpy(m_buffer.data() + m_used, data, size_t(size));
    m_used += size;
    return size;
}

bool WholeFile::writeOut(const char *data, qint64 size)
{
    // a short write is followed by another, whose failure names the reason
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(qMin<qint64>(size, 1 << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail(written < 0 ? errno : EIO);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool WholeFile::flushBuffer()
{
    const qsizetype used = m_used;
    m_used = 0;
    return writeOut(m_buffer.constData(), used);
}

void WholeFile::Finish()
{
    if (m_finished)
        return;
    if (m_fd < 0 || !m_reason.isEmpty() || !flushBuffer())
        raise();
    // the descriptor stays open, holding the lock, until the file has its
    // final name or is gone; the sync has reported every write
    if (::fsync(m_fd) != 0)
        fail(errno);
    else
        m_finished = nameTheNewFile();
    m_buffer = QByteArray();
    QIODevice::close();
    if (!m_reason.isEmpty()) {
        discard();
        raise();
    }
}

bool WholeFile::nameTheNewFile()
{
    if (!m_newName.isEmpty())
        return true;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    m_newName = createBeside(m_target, [this, &self](const char *name) {
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0)
            return true;
        // without /proc: the privileged way
        return errno == ENOENT && ::linkat(m_fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0;
    });
    if (m_newName.isEmpty())
        fail(errno);
    return !m_newName.isEmpty();
}

void WholeFile::Commit()
{
    commit(true);
}

void WholeFile::CommitNew()
{
    commit(false);
}

void WholeFile::commit(bool replace)
{
    Finish();
    const char *from = m_newName.constData();
    const char *to = m_target.constData();
    int renamed = replace ? ::rename(from, to) : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    if (renamed != 0 && !replace && errno == EINVAL) {
        // a file system without that rename: a second link, never over a file, then the first goes
        renamed = ::link(from, to);
        if (renamed == 0)
            ::unlink(from);
    }
    if (renamed != 0) {
        fail(errno);
        discard();
        raise();
    }
    m_newName.clear();
    ::close(std::exchange(m_fd, -1));
    m_committed = true;
}

void WholeFile::Save(QByteArrayView bytes, const QString &fileName, QFile::Permissions permissions)
{
    WholeFile file(fileName, permissions);
    file.Open();
    file.Write(bytes);
    file.Commit();
}

void WholeFile::fail(int error)
{
    if (!m_reason.isEmpty())
        return;
    m_reason = qt_error_string(error);
    setErrorString(m_reason);
}

void WholeFile::raise() const
{
    throw EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(m_fileName, errorString()));
}

void WholeFile::discard()
{
    // removed while its lock is held
    if (!m_newName.isEmpty())
        ::unlink(std::exchange(m_newName, QByteArray()).constData());
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    m_finished = false;
    m_buffer = QByteArray();
    m_used = 0;
    if (isOpen())
        QIODevice::close();
}

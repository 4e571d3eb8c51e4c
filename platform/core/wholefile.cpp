#include "platform/core/wholefile.h"

#include "platform/core/exceptions.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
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

// A key of this host's name and of the space its process ids are in (a
// sandbox has one of its own): four hexadecimal digits.
QByteArray hostKey()
{
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    char space[64] = {};
    const ssize_t length = ::readlink("/proc/self/ns/pid", space, sizeof space - 1);
    const QByteArray key = QByteArray(host) + '/' + QByteArray(space, length > 0 ? length : 0);
    return QByteArray::number(qChecksum(key), 16).rightJustified(4, '0');
}

// New files that need a name before Commit get target's name with
// ".<process id>-<host key>-xxxxxx.tmp" added (the x's random): when such a
// file's writer is gone without taking it away, the next WholeFile opened in
// its folder on the same host can tell, and removes it.
constexpr int RandomLetters = 6;

// Gives the first of some random names beside target under which create (a
// new file or link of that name) succeeds; empty when none did, with errno
// saying why. Target's own name is cut where the file system's longest name
// would not take what is added.
template <typename Create>
QByteArray createBeside(const QByteArray &target, Create create)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray mark = '.' + QByteArray::number(::getpid()) + '-' + hostKey() + '-';
    const QByteArray end = ".tmp";
    const qsizetype nameStart = target.lastIndexOf('/') + 1;
    const qsizetype room = NAME_MAX - mark.size() - RandomLetters - end.size();
    const QByteArray start = target.left(nameStart + qMin(target.size() - nameStart, room)) + mark;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = start;
        for (int i = 0; i < RandomLetters; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        name += end;
        if (create(name.constData()))
            return name;
        if (errno != EEXIST)
            break;
    }
    return {};
}

// Whether a file of the folder is a new file that a process of this host
// gave a name and left behind when it ended: only regular files of ours,
// never one whose writer may still run.
bool leftBehind(int folder, const char *name, const QString &host)
{
    const qsizetype length = qsizetype(std::strlen(name));
    if (length < 4 || std::memcmp(name + length - 4, ".tmp", 4) != 0)
        return false;
    static const QRegularExpression pattern(
        QStringLiteral("\\.([1-9][0-9]{0,9})-([0-9a-f]{4})-[A-Za-z0-9]{%1}\\.tmp$").arg(RandomLetters));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(name, length));
    if (!match.hasMatch() || match.captured(2) != host)
        return false;
    const pid_t writer = pid_t(match.captured(1).toLongLong());
    if (writer <= 0 || writer == ::getpid())
        return false;
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return ::kill(writer, 0) != 0 && errno == ESRCH;
}

// Removes the new files their writers left behind in the folder.
void removeLeftBehind(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int fd = ::dirfd(dir);
    const QString host = QString::fromLatin1(hostKey());
    while (const struct dirent *entry = ::readdir(dir)) {
        if (leftBehind(fd, entry->d_name, host))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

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
    removeLeftBehind(folder);
    // a file without a name until Finish: a process killed while writing
    // leaves nothing behind
    m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        if (!createNamed())
            raise();
    } else if (m_fd < 0) {
        fail(errno);
        raise();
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
        return m_fd >= 0;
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
    if (m_fd < 0 || !m_reason.isEmpty())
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
    if (m_fd < 0 && m_reason.isEmpty() && !m_newName.isEmpty())
        return;
    if (m_fd < 0 || !m_reason.isEmpty() || !flushBuffer())
        raise();
    if (::fsync(m_fd) != 0)
        fail(errno);
    else if (nameTheNewFile() && ::close(std::exchange(m_fd, -1)) != 0)
        fail(errno);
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
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_newName.isEmpty())
        ::unlink(std::exchange(m_newName, QByteArray()).constData());
    m_buffer = QByteArray();
    m_used = 0;
    if (isOpen())
        QIODevice::close();
}

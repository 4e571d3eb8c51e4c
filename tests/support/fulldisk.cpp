/*
 * Creates disk trouble for tests: a lowered per-process file size limit, a small tmpfs mounted in
 * a temporary folder, and a bindfs mount. Each class restores the limit or unmounts in its
 * destructor, and the Reason functions give the system error texts a test can expect.
 */
#include "fulldisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cerrno>

#include <unistd.h>

// SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of ending the process;
// the previous handler is kept for the destructor.
FileSizeLimit::FileSizeLimit(qint64 bytes)
    : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN))
{
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limited = m_old;
    // Only the soft limit is lowered, so the destructor can raise it back to the saved value.
    limited.rlim_cur = rlim_t(bytes);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

QString FileSizeLimit::Reason()
{
    return qt_error_string(EFBIG);
}

SmallDisk::SmallDisk(qint64 size)
    : m_folder(m_dir.filePath(QStringLiteral("disk")))
{
    QDir().mkpath(m_folder);
    // Mounting needs privileges; when it fails m_mounted stays false and the folder is a plain
    // directory.
    m_mounted = QProcess::execute(QStringLiteral("mount"),
                                  {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                   QStringLiteral("size=%1").arg(size), QStringLiteral("tmpfs"), m_folder})
                == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
}

void SmallDisk::Fill(qint64 left)
{
    QFile filler(filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    // Unbuffered 4096-byte writes go on until one comes up short, then the file is shrunk by left
    // bytes so that exactly that much space is free.
    while (filler.write(block) == block.size()) {
    }
    QVERIFY(filler.resize(qMax<qint64>(0, filler.size() - left)));
}

QString SmallDisk::Reason()
{
    return qt_error_string(ENOSPC);
}

NamedFilesOnly::NamedFilesOnly()
    : m_folder(m_dir.filePath(QStringLiteral("named")))
{
    const QString source = m_dir.filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    QDir().mkpath(m_folder);
    // bindfs is tried only when running as root.
    m_mounted = ::geteuid() == 0 && QProcess::execute(QStringLiteral("bindfs"), {source, m_folder}) == 0;
}

NamedFilesOnly::~NamedFilesOnly()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

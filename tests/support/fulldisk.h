#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>

// Writes that fail as they do on a full disk, without root: while a
// FileSizeLimit lives, no file this process writes may grow beyond its
// limit (RLIMIT_FSIZE, with SIGXFSZ ignored), so a write that would take a
// file past it writes what fits and the next fails with EFBIG. Files
// already larger stay as they are. Set it after the fixtures are written.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // What the system says when a file may not grow: "File too large".
    static QString Reason();

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

// A disk that is really full: a tmpfs of a few pages mounted on a fresh
// folder, which only root can do (IsMounted says whether it worked). Fill
// takes its room but for the bytes left; it goes when the object goes.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 size = 256 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool IsMounted() const { return m_mounted; }
    QString path() const { return m_folder; }
    QString filePath(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    void Fill(qint64 left);

    // What the system says when no room is left: "No space left on device".
    static QString Reason();

private:
    QTemporaryDir m_dir;
    QString m_folder;
    bool m_mounted = false;
};

// A folder whose file system has no unnamed files (O_TMPFILE), as FUSE and
// some network file systems: a bindfs mount of a fresh folder, which needs
// root and bindfs (IsMounted says whether it worked).
class NamedFilesOnly
{
public:
    NamedFilesOnly();
    ~NamedFilesOnly();
    NamedFilesOnly(const NamedFilesOnly &) = delete;
    NamedFilesOnly &operator=(const NamedFilesOnly &) = delete;

    bool IsMounted() const { return m_mounted; }
    QString path() const { return m_folder; }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    bool m_mounted = false;
};

// The files of a folder, hidden ones too: what a failed write must not leave.
QStringList FilesIn(const QString &folder);

#pragma once

// One file per fuzz process, rewritten for every input: making a file per
// input would cost far more than the parser that reads it. It lives in
// /dev/shm when there is one, so that a parser's fsync costs nothing.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

class ScratchFile
{
public:
    explicit ScratchFile(const QString &name)
        : m_dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tarvel-fuzz-XXXXXX")
                                                           : QDir::tempPath() + QStringLiteral("/tarvel-fuzz-XXXXXX"))
        , m_fileName(m_dir.filePath(name))
    {
    }

    const QString &fileName() const { return m_fileName; }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Makes the file hold exactly these bytes (a parser may have replaced
    // it by a new one since the last input).
    void write(const uint8_t *data, size_t size) const
    {
        const int fd = ::open(QFile::encodeName(m_fileName).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            abort();
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0)
                abort();
            done += size_t(n);
        }
        ::close(fd);
    }

private:
    QTemporaryDir m_dir;
    QString m_fileName;
};

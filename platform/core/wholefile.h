#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <sys/types.h>

// A file written whole or not at all. What is written goes into a new file
// in the folder of the named one; Commit checks that all of it reached the
// disk (every write's count, the last flush, the sync) and then puts the new
// file in place of the old one with one rename, so the name always holds
// either the old content or the new one, never a part of it. On any failure,
// and when the object goes without Commit, the old file stays as it was and
// the new one goes. A new file has no name while it is written where the
// file system allows; one that waits under a name of its own for Commit
// (beside the old one, the old one's name with ".writing-<n>.tmp" added) and
// whose writer ended first (killed) is removed by a later WholeFile of the
// same name, when that comes to its number; a writer holds a lock on its new
// file for the file's life, and only a file whose lock nobody holds is
// removed. A write looks at no other file of its folder.
//
// Failures raise EStreamError "Cannot create file "x". reason", with the
// reason in the system's own words ("No space left on device"). Writers that
// take a QIODevice (QPdfWriter, QImageWriter) write through this one: after a
// failure their writes return -1 with the reason as errorString(), and
// Commit raises it.
//
// A new file gets the mode the umask leaves of 0666; a file replaced keeps
// its own mode, and its owner and group where the system lets us give them;
// permissions, when given, replace either mode. A symbolic link is
// followed: the file it names is replaced.
class WholeFile : public QIODevice
{
    Q_OBJECT
public:
    explicit WholeFile(const QString &fileName, QFile::Permissions permissions = {});
    ~WholeFile() override;
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    QString FileName() const { return m_fileName; }

    // Creates the new file, open for writing.
    void Open();
    // Writes all the bytes, or raises.
    void Write(QByteArrayView bytes);
    // Raises unless everything written is on the disk; then the new file is
    // closed (it takes no more writes) and waits beside the old one, under a
    // name of its own, for Commit.
    void Finish();
    // Finish, then the new file takes the name of the old one.
    void Commit();
    // Finish, then the new file takes a name no file may have yet: raises
    // when one has it, which stays as it was.
    void CommitNew();

    // Opens, writes and commits the bytes as fileName.
    static void Save(QByteArrayView bytes, const QString &fileName, QFile::Permissions permissions = {});

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool writeOut(const char *data, qint64 size);
    bool flushBuffer();
    bool nameTheNewFile();
    bool createNamed();
    void fail(int error);
    [[noreturn]] void raise() const;
    void discard();
    void commit(bool replace);

    QString m_fileName;   // as given, for messages
    QByteArray m_target;  // the file replaced, symbolic links followed
    QByteArray m_newName; // the new file's own name once it has one
    QFile::Permissions m_permissions;
    int m_fd = -1;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    QString m_reason;     // why it failed; empty while nothing failed
    bool m_finished = false;   // on the disk, waiting under its own name
    bool m_committed = false;
};

// Whether the mount of a device, as /proc/self/mountinfo's text gives it,
// keeps flock() locks on this machine (NFS with local_lock=flock or all, as
// nolock has it; SMB with nobrl): a writer on another machine then holds a
// lock this one never sees, and no new file there is taken for left behind.
bool MountKeepsLocksLocal(const QByteArray &mountInfo, dev_t device);

#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

// A Firebird database of its own (a copy of the test servers' template, see
// REQUIRE_FIREBIRD), opened by the embedded engine: set up and checked
// through a connection of the test's own, as a second user would, and read by
// isql-fb (which takes a second to start).
class FirebirdFile
{
public:
    // The database after the statements ran on the second connection.
    explicit FirebirdFile(const QStringList &statements = {});
    ~FirebirdFile();
    FirebirdFile(const FirebirdFile &) = delete;
    FirebirdFile &operator=(const FirebirdFile &) = delete;

    const QString &Path() const { return m_path; }
    // isql-fb's output of the input script, with extra arguments (-x
    // extracts the metadata); a failure fails the test program.
    QByteArray Isql(const QByteArray &input, const QStringList &arguments = {}) const;
    // Runs a statement on the second connection, committed at once.
    void Exec(const QString &sql) const;
    // What the database holds, as the second connection sees it now: one
    // text per row, values joined by "|", NULL for null.
    QStringList Rows(const QString &select) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_connectionName;
};

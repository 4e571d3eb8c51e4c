#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TSqlDataSet;
class TSqlDialect;

// A SQLite file in a folder of its own, with two connections to it: the one
// the datasets use, and a second one that sets the file up and checks what
// reached it.
class SQLiteFile
{
public:
    // The file after statements ran on it, in one transaction.
    explicit SQLiteFile(const QStringList &statements = {});
    ~SQLiteFile();
    SQLiteFile(const SQLiteFile &) = delete;
    SQLiteFile &operator=(const SQLiteFile &) = delete;

    // The file, for a connection of the program's own.
    QString Path() const { return m_db.databaseName(); }
    // The dataset on the first connection, speaking dialect (SQLite's when none is given).
    void Bind(TSqlDataSet &dataSet, std::shared_ptr<const TSqlDialect> dialect = {}) const;
    // Runs a statement on the second connection; a failure fails the test.
    void Exec(const QString &sql);
    // What the file holds, as the second connection sees it: one text per
    // row, values joined by "|", NULL for null; the error's text when the
    // statement fails.
    QStringList Rows(const QString &sql);

private:
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    QSqlDatabase m_check;
};

// Runs the sqlite3 client on a database file and gives what it prints
// (rows one a line, values joined by "|"); "sqlite3 failed: " and its error
// when it fails.
QString SQLiteClient(const QString &database, const QString &sql);

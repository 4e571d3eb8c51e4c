#pragma once

#include "platform/dataset/sqlitedialect.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

// Our stand-in for a single-file embedded database engine with password
// protected files: a SQLite database file that carries a mark of its own,
// the table "abs$database" (one row: the format, and a salted PBKDF2 digest
// of the file's password, never the password itself). A file without the
// mark is no database of this engine; a connection may read nothing of a
// file before its password was checked against the mark.
namespace AbsoluteDatabase {

// Makes a new database file; an empty password makes a file without one.
// Raises EDatabaseError when the file exists or cannot be made.
void Create(const QString &fileName, const QString &password);

// Right after the QSQLITE connection opened the file: raises EDatabaseError
// when the file is no database of this engine, or when password is not the
// file's password. The mark is the only thing it reads.
void CheckAccess(const QSqlDatabase &database, const QString &password);

// A database name unique within the process, by which the engine's query
// and table components find an open database ("ABSDatabase1", ...).
QString NewDatabaseName();

// The digest a password is checked against, for a given salt.
QByteArray PasswordDigest(const QString &password, const QByteArray &salt);

} // namespace AbsoluteDatabase

// The SQL of the stand-in engine: SQLite's, with the engine's mark kept out
// of the catalogue.
class TAbsoluteDialect : public TSQLiteDialect
{
public:
    QStringList TableNames(const QSqlDatabase &database) const override;
};

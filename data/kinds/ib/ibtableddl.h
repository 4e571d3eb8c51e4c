#pragma once

#include <QSqlDatabase>
#include <QString>

class TSqlDialect;

// The CREATE TABLE statement of a Firebird or InterBase table, from its
// system tables: the columns in their order, each with its type as a table
// definition writes it (lengths in characters, precision and scale, blob sub
// types and segment sizes, array bounds, a user domain by its name), its
// character set where it is not the database's, identity, default, NOT NULL
// and collation, then the primary key and the unique constraints. Names are
// quoted the dialect's way. "Unable to retrieve struct" when the table has no
// columns (no such table).
QString FirebirdTableDDL(const QSqlDatabase &database, const TSqlDialect &dialect, const QString &table);

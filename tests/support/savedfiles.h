#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class TConnection;

// Writes a fixture file whole; a failure fails the running test.
void WriteFile(const QString &path, const QByteArray &bytes);

// The bytes of a file; empty when it cannot be read.
QByteArray ReadFile(const QString &path);

// A saved connection of a SQLite database in the object text form, as a user
// could write it by hand: `lines` follow the database name, `tabs` the active
// tab.
QByteArray SavedSQLiteText(const QString &database, const QByteArray &tabs = {}, int activeTab = 0,
                           const QByteArray &lines = {});

// The lines of a saved file that holds a copy of connection, its kind named
// by its class; a failure to write it ends the test program.
QStringList SavedConnectionLines(const TConnection &connection);
// Of those, the connection's own properties, trimmed ("Connection.Host = 'db'").
QStringList SavedConnectionProperties(const TConnection &connection);

#pragma once

#include <QByteArray>
#include <QString>

// Writes a fixture file whole; a failure fails the running test.
void WriteFile(const QString &path, const QByteArray &bytes);

// The bytes of a file; empty when it cannot be read.
QByteArray ReadFile(const QString &path);

// A saved connection of a SQLite database in the object text form, as a user
// could write it by hand: `lines` follow the database name, `tabs` the active
// tab.
QByteArray SavedSQLiteText(const QString &database, const QByteArray &tabs = {}, int activeTab = 0,
                           const QByteArray &lines = {});

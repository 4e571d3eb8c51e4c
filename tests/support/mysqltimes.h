#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TDataSet;

// A table of MySQL's and MariaDB's TIME values as the server holds them:
// beyond a day either way, negative within a day, a time of day and NULL.
QStringList MySQLTimesTable(const QString &table);

// Checks an open table dataset over that table, held giving the server's
// rows ("id|text of the time", by id): each time beyond a day is shown and
// edited as the server writes it, and exported so; every edit text typed
// back leaves the rows as they were; a time beyond a day typed is stored as
// the server reads it, and one beyond the server's range is refused and
// stores nothing. A failure fails the running test.
void CheckMySQLTimes(TDataSet &table, const std::function<QStringList()> &held);

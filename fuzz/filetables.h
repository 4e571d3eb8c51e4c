#pragma once

// A folder of files as a database: a saved connection whose tables are
// files, read as the program reads a saved file, its folder replaced by a
// scratch folder holding the first table's file from the input, and every
// table read by the statements a user runs on it.

#include "fuzzsupport.h"

#include "app/rezovuzifile.h"
#include "data/files/fileconnection.h"
#include "data/files/filetable.h"
#include "foundation/dfmutils.h"
#include "foundation/fileutils.h"

#include <memory>

namespace Fuzz {

inline void Query(TConnection &connection, const QString &sql)
{
    Try([&] {
        std::unique_ptr<TDataSet> query(connection.CreateQuery(nullptr, sql, {}));
        ReadRows(*query);
    });
}

// The saved connection (object text) with its tables' files: the first
// table's file holds `data`. Returns the connection when it is of class C.
template <class C>
C *OpenSavedFolder(TTarvelRezovuziFile &saved, const QByteArray &text, const QByteArray &data)
{
    const QString folder = ScratchFolder();
    const QString savedFile = folder + QStringLiteral("saved.tvlnk");
    if (!WriteScratchFile(folder, QStringLiteral("saved.tvlnk"), text))
        abort();
    try {
        StringsToComponent(saved, LoadStringsFromFile(savedFile), false);
    } catch (const Exception &) {
        return nullptr;
    }
    QFile::remove(savedFile);
    auto *connection = qobject_cast<C *>(saved.Connection());
    if (!connection)
        return nullptr;
    connection->SetDatabase(folder);
    if (connection->Tables().Count() > 0)
        WriteScratchFile(folder, connection->Tables().Items(0)->FileName(), data);
    Try([&] { connection->Open(); });
    return connection;
}

// What a user does with each table: the table tab's rows, the generated
// SELECT, sorted and aggregated queries over each field; and, where the
// kind writes its files, a change of each kind followed by a read.
inline void QueryEveryTable(TFileConnection &connection, bool changes)
{
    QStringList tables;
    connection.GetTableNames(tables);
    for (const QString &table : std::as_const(tables)) {
        Try([&] {
            std::unique_ptr<TDataSet> tab(connection.CreateTable(nullptr, table));
            ReadRows(*tab);
        });
        const QString name = connection.QuoteName(table);
        Query(connection, connection.GetSelectSQL(table));
        QStringList fields;
        Try([&] { connection.GetFieldNames(table, fields); });
        for (const QString &field : std::as_const(fields).mid(0, 4)) {
            const QString column = connection.QuoteName(field);
            Query(connection, QStringLiteral("SELECT %1, COUNT(*), MIN(%1), MAX(%1) FROM %2 GROUP BY %1 ORDER BY %1 DESC")
                                  .arg(column, name));
        }
        if (!changes)
            continue;
        Try([&] { connection.ExecSQL(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(name), {}); });
        if (!fields.isEmpty()) {
            const QString first = connection.QuoteName(fields.constFirst());
            Try([&] {
                connection.ExecSQL(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE rowid % 2 = 0").arg(name, first), {});
            });
            Try([&] {
                connection.ExecSQL(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE rowid IN (SELECT MAX(rowid) FROM %1)")
                                       .arg(name, first), {});
            });
        }
        Try([&] {
            connection.ExecSQL(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM %1 LIMIT 1 OFFSET 1)")
                                   .arg(name), {});
        });
        Query(connection, connection.GetSelectSQL(table));
    }
}

// One input of a target over folders of kind C: the saved connection, a
// "--8<--" line and the first table's file, read and queried (and changed
// where the kind writes its files).
template <class C>
void QuerySavedFolder(const uint8_t *data, size_t size, bool changes)
{
    static const bool started = [] {
        StartApplication();
        RegisterConnections();
        return true;
    }();
    Q_UNUSED(started);
    const QList<QByteArray> parts = SplitInput(data, size, 2);
    TTarvelRezovuziFile saved;
    if (C *connection = OpenSavedFolder<C>(saved, parts.at(0), parts.at(1)))
        QueryEveryTable(*connection, changes);
}

} // namespace Fuzz

#pragma once

#include "platform/dataset/rowstore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>

#include <memory>

// A statement of database prepared with its parameters bound in order;
// raises EDatabaseError when the connection is closed or the statement wrong.
QSqlQuery PrepareSqlQuery(const QSqlDatabase &database, const QString &statement, const QVariantList &parameters);
// SQLite runs the first statement of a text and ignores the rest without a
// word: raises EDatabaseError when the text holds more than one statement,
// and gives the statement without the blanks and comments after it. Other
// drivers refuse such texts themselves: the text comes back as it is.
QString CheckOneStatement(const QSqlDatabase &database, const QString &statement);
// Raises EDatabaseError with the database's own message (the driver's when
// the database gives none), without the blanks around it.
[[noreturn]] void RaiseSqlError(const QSqlError &error);

// The rows of an executed SELECT, read one by one into a row store. Opening
// one runs the statement; the statement is finished when the cursor goes
// (which must happen before its connection closes).
class TSqlCursor
{
public:
    // A cursor for statement (with "?" for parameters) on database: SQLite's
    // own statements for QSQLITE connections, which hand over values without
    // converting them twice; a forward-only QSqlQuery for every other driver.
    // Raises EDatabaseError with the database's message, and when the
    // statement returns no rows.
    static std::unique_ptr<TSqlCursor> Open(const QSqlDatabase &database, const QString &statement,
                                            const QVariantList &parameters);

    virtual ~TSqlCursor() = default;
    // The columns: names and the types their values have.
    virtual QSqlRecord Record() const = 0;
    // Appends the next row to store; false after the last one.
    virtual bool Fetch(TRowStore &store) = 0;
};

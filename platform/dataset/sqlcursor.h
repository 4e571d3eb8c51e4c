#pragma once

#include "platform/dataset/rowstore.h"
#include "platform/dataset/statementvalues.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

// A statement of database prepared with its parameters bound in order
// (forward only: its rows can be read once, in order, and are not kept);
// raises EDatabaseError when the connection is closed or the statement wrong.
QSqlQuery PrepareSqlQuery(const QSqlDatabase &database, const QString &statement, const QVariantList &parameters,
                          bool forwardOnly = false);
// The database's own message of an error (the driver's when the database
// gives none), without the blanks around it.
QString SqlErrorText(const QSqlError &error);
// Raises EDatabaseError with SqlErrorText.
[[noreturn]] void RaiseSqlError(const QSqlError &error);

// The rows of an executed SELECT, read one by one into a row store. The
// statement is finished when the cursor goes (which must happen before its
// connection closes). A dialect opens the cursors of its database
// (TSqlDialect::OpenCursor).
class TSqlCursor
{
public:
    virtual ~TSqlCursor() = default;
    // The columns: names and the types their values have.
    virtual QSqlRecord Record() const = 0;
    // Appends the next row to store; false after the last one.
    virtual bool Fetch(TRowStore &store) = 0;
    // Before the cursor goes with rows still to come, when they are not
    // wanted: stops them as soon as the database can, so that letting the
    // cursor go costs little whatever their number. The base does nothing.
    virtual void Cancel() {}
};

// A forward-only QSqlQuery of statement (with "?" for parameters), executed;
// raises EDatabaseError with the database's message, and when the statement
// returns no rows.
QSqlQuery ExecuteSelectQuery(const QSqlDatabase &database, const QString &statement, const QVariantList &parameters);
// The first column of each row a query of database gives, as texts (a
// catalogue's names); raises EDatabaseError with the database's message.
QStringList FirstColumnValues(const QSqlDatabase &database, const QString &statement,
                              const QVariantList &parameters = {});
// A cursor over an executed forward-only QSqlQuery: each row's values go into
// the row store as Value gives them. A dialect whose driver reads some
// columns otherwise than the database has them mends those in a subclass
// (Value, and the columns it gives SetRecord).
class TQueryCursor : public TSqlCursor
{
public:
    explicit TQueryCursor(QSqlQuery executed);

    QSqlRecord Record() const override { return m_record; }
    bool Fetch(TRowStore &store) override;

protected:
    void SetRecord(const QSqlRecord &record) { m_record = record; }
    const QSqlQuery &Query() const { return m_query; }
    // A column's value in the row the query stands on; the base gives the query's.
    virtual QVariant Value(int column) const { return m_query.value(column); }

private:
    QSqlQuery m_query;
    QSqlRecord m_record;
};

// A cursor over a forward-only QSqlQuery of statement (with "?" for
// parameters); raises EDatabaseError with the database's message, and when
// the statement returns no rows.
std::unique_ptr<TSqlCursor> OpenQueryCursor(const QSqlDatabase &database, const QString &statement,
                                            const QVariantList &parameters);
// A statement prepared once and run many times, each time with other
// parameters bound in order ("?"): a row writer's INSERT, UPDATE and DELETE
// and its keyed SELECT. Raises EDatabaseError with the database's message.
// A dialect prepares the statements of its database (TSqlDialect::PrepareStatement).
class TSqlStatement
{
public:
    virtual ~TSqlStatement() = default;
    // Runs it with these parameters; a SELECT then stands before its first row.
    virtual void Exec(const QVariantList &parameters) = 0;
    // The same with values in their stored forms, which a SELECT needs until
    // its rows are read; the base reads them as QVariants.
    virtual void ExecValues(const TStatementValues &parameters) { Exec(parameters.Variants()); }
    // An INSERT of one row run for rows rows at once, as one statement (its
    // values those of each row in turn), where the dialect offers it
    // (TSqlDialect::TInsertBatch::ArrayRows): a value may be the column's
    // default. Raises EDatabaseError where it does not.
    virtual void ExecRows(const TStatementValues &rows, int count);
    // The next row of a SELECT; false after the last one.
    virtual bool Next() = 0;
    // A column of the row Next went to; a null value is Null().
    virtual QVariant Value(int column) const = 0;
    // The rows the last INSERT, UPDATE or DELETE changed.
    virtual int RowsAffected() const = 0;
    // Lets the rest of a SELECT's rows go.
    virtual void Finish() = 0;
};

// A statement over a forward-only QSqlQuery, for any driver; bindValues
// gives the parameters as the driver is to be given them.
std::unique_ptr<TSqlStatement> PrepareQueryStatement(const QSqlDatabase &database, const QString &statement,
                                                     std::function<QVariantList(const QVariantList &)> bindValues);

// Raises EDatabaseError "The statement returns no rows".
[[noreturn]] void NoRowsError();

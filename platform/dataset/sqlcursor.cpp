/*
 * Wraps Qt SQL queries for the dataset layer: it prepares a statement with positional parameters,
 * executes a SELECT, turns driver errors into EDatabaseError and reads rows into a TRowStore.
 * PrepareSqlQuery is the common first step: ExecuteSelectQuery and FirstColumnValues build on it,
 * OpenQueryCursor wraps the executed query in a TQueryCursor, and PrepareQueryStatement keeps a
 * prepared query in a TQueryStatement that binds fresh parameters on each Exec. A failure in
 * prepare, exec or next is raised at once rather than returned.
 */
#include "platform/dataset/sqlcursor.h"

#include "platform/dataset/dataset.h"

namespace {

// Binds the parameters in order; an Unassigned one binds as NULL.
void BindInOrder(QSqlQuery &query, const QVariantList &parameters)
{
    // Parameter i goes to the i-th "?", counting from zero; a value VarIsNullOrEmpty accepts is
    // bound as Null(), so the driver is never handed an unassigned QVariant.
    for (int i = 0; i < parameters.size(); ++i)
        query.bindValue(i, VarIsNullOrEmpty(parameters.at(i)) ? Null() : parameters.at(i));
}

} // namespace

QSqlQuery PrepareSqlQuery(const QSqlDatabase &database, const QString &statement, const QVariantList &parameters,
                          bool forwardOnly)
{
    if (!database.isOpen())
        DatabaseError(QStringLiteral("The database connection is not open"));
    QSqlQuery query(database);
    // Set before prepare, so that the prepared statement is created with the forward-only setting.
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(statement))
        RaiseSqlError(query.lastError());
    BindInOrder(query, parameters);
    return query;
}

QString SqlErrorText(const QSqlError &error)
{
    // The database's own text wins and the driver's text is the fallback. For example, an empty
    // databaseText and a text of " no such table " give "no such table".
    const QString text = (error.databaseText().isEmpty() ? error.text() : error.databaseText()).trimmed();
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

void RaiseSqlError(const QSqlError &error)
{
    DatabaseError(SqlErrorText(error));
}

TQueryCursor::TQueryCursor(QSqlQuery executed)
    : m_query(std::move(executed))
    , m_record(m_query.record())
{
}

bool TQueryCursor::Fetch(TRowStore &store)
{
    // next() returns false both at the end of the rows and on a failure; lastError tells the two
    // apart, so a read error is not taken for the last row.
    if (!m_query.next()) {
        if (m_query.lastError().isValid())
            RaiseSqlError(m_query.lastError());
        return false;
    }
    store.BeginRow();
    // Reads one value per store column through the virtual Value, so a subclass's corrections
    // reach the store; the store must have been made with the query's column count.
    for (int c = 0; c < store.Columns(); ++c)
        store.AddValue(Value(c));
    store.EndRow();
    return true;
}

namespace {

class TQueryStatement : public TSqlStatement
{
public:
    TQueryStatement(QSqlQuery query, std::function<QVariantList(const QVariantList &)> bindValues)
        : m_query(std::move(query)), m_bindValues(std::move(bindValues))
    {
        // The query is prepared once and run again for every Exec; rows are only stepped through
        // forwards.
        m_query.setForwardOnly(true);
    }

    void Exec(const QVariantList &given) override
    {
        // bindValues turns the caller's values into the driver's form on every call, and every
        // position is bound again.
        BindInOrder(m_query, m_bindValues(given));
        if (!m_query.exec())
            RaiseSqlError(m_query.lastError());
    }
    bool Next() override { return m_query.next(); }
    QVariant Value(int column) const override
    {
        // SQL NULL comes back as Null(), whatever null QVariant the driver gives.
        return m_query.isNull(column) ? Null() : m_query.value(column);
    }
    int RowsAffected() const override { return m_query.numRowsAffected(); }
    void Finish() override { m_query.finish(); }

private:
    QSqlQuery m_query;
    std::function<QVariantList(const QVariantList &)> m_bindValues;
};

} // namespace

std::unique_ptr<TSqlStatement> PrepareQueryStatement(const QSqlDatabase &database, const QString &statement,
                                                     std::function<QVariantList(const QVariantList &)> bindValues)
{
    // Prepared without parameters; they are bound on each Exec instead.
    return std::make_unique<TQueryStatement>(PrepareSqlQuery(database, statement, {}), std::move(bindValues));
}

QSqlQuery ExecuteSelectQuery(const QSqlDatabase &database, const QString &statement, const QVariantList &parameters)
{
    // forward only before it is prepared: ODBC chooses its cursor then
    QSqlQuery query = PrepareSqlQuery(database, statement, parameters, true);
    if (!query.exec())
        RaiseSqlError(query.lastError());
    // The statement ran but produced no result set (an UPDATE, for example), which a cursor cannot
    // read.
    if (!query.isSelect())
        NoRowsError();
    return query;
}

QStringList FirstColumnValues(const QSqlDatabase &database, const QString &statement, const QVariantList &parameters)
{
    QSqlQuery query = PrepareSqlQuery(database, statement, parameters);
    query.setForwardOnly(true);
    if (!query.exec())
        RaiseSqlError(query.lastError());
    QStringList values;
    // Each row's first column is converted with toString, so a NULL comes out as an empty text.
    while (query.next())
        values << query.value(0).toString();
    return values;
}

std::unique_ptr<TSqlCursor> OpenQueryCursor(const QSqlDatabase &database, const QString &statement,
                                            const QVariantList &parameters)
{
    // The statement has already run, so the cursor stands before its first row.
    return std::make_unique<TQueryCursor>(ExecuteSelectQuery(database, statement, parameters));
}

void NoRowsError()
{
    DatabaseError(QStringLiteral("The statement returns no rows"));
}

void TSqlStatement::ExecRows(const TStatementValues &, int)
{
    // The base refuses the batch; a dialect offering array rows overrides this.
    DatabaseError(QStringLiteral("The database cannot run a statement for many rows at once"));
}

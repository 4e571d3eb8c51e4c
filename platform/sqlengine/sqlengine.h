#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TDataSet;
class TSqlDialect;
class TSqlQueryDataSet;
struct TEngineTable;

// Named parameter values of a statement; names compare ignoring case.
using TSqlEngineParams = QList<QPair<QString, QVariant>>;

// SQL over datasets held in memory: a private in-memory SQLite connection
// on which every registered dataset is a table of its own name (SQLite's
// dialect; "[name]" and "\"name\"" quote identifiers, ":name" marks a
// parameter). SELECT reads the rows through the dataset; INSERT, UPDATE and
// DELETE go through its Insert, Edit, Post and Delete.
//
// A registered dataset's bookmarks must be integer bookmarks
// (TDataSet::IntToBookmark) that stay with their row while rows around it
// come and go: they are the rows' SQLite row ids. The dataset is opened
// when a statement first names its table (and again when a statement reads
// it after its owner closed it), and is the engine's alone while
// registered: nothing else may move or change it.
//
// A statement that changes a table runs as one transaction: the table's
// hooks hear Begin before its first change and Commit when the statement
// ends well (Commit may raise: the statement then fails and is rolled back),
// or Rollback when it fails, which must put the rows back as they were at
// Begin. A statement run between BEGIN and COMMIT is part of that
// transaction instead.
class TSqlEngine : public QObject
{
    Q_OBJECT

public:
    struct TTableHooks
    {
        std::function<void()> Begin;
        std::function<void()> Commit;
        std::function<void()> Rollback;
    };

    explicit TSqlEngine(QObject *parent = nullptr);
    // Closes the connection; tables are unregistered first, so a result
    // still being read past this point fails instead of reading freed rows.
    ~TSqlEngine() override;

    // Registers dataSet as the table name. Raises EDatabaseError "Alias
    // already exists" when a table of that name (ignoring case) is
    // registered. A read-only table refuses statements that change it.
    void RegisterDataSet(const QString &name, TDataSet *dataSet, const TTableHooks &hooks = {}, bool readOnly = false);
    bool IsRegistered(const QString &name) const;

    // The connection statements run on.
    QSqlDatabase Database() const;
    // A query over the statement, owned by owner and unopened, its
    // parameters given the values of the same name.
    TSqlQueryDataSet *CreateQuery(QObject *owner, const QString &sql, const TSqlEngineParams &params);
    // Runs one statement to its end. Returns the rows an INSERT, UPDATE or
    // DELETE (REPLACE) changed, -1 for any other statement. Raises
    // EDatabaseError with SQLite's or the dataset's message.
    int ExecSQL(const QString &sql, const TSqlEngineParams &params);
    // For tables that are only read: raises "Table x is read-only" when the
    // statement would change, create or drop a table x, and SQLite's error
    // when it cannot be read (or holds more than one statement); runs nothing.
    void RefuseChanges(const QString &sql) const;

private:
    QString m_connectionName;
    std::shared_ptr<const TSqlDialect> m_dialect;
    QList<std::shared_ptr<TEngineTable>> m_tables;
};

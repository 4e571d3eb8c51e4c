#pragma once

#include "platform/dataset/params.h"
#include "platform/dataset/rowdataset.h"
#include "platform/dataset/sqlcursor.h"
#include "platform/dataset/sqldialect.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>

#include <functional>
#include <memory>

// Runs work, which only reads from a database; when it fails with
// EDatabaseError and reconnect answers true (the connection was lost and is
// made anew), runs it once more.
void RetryAfterReconnect(const std::function<void()> &work, const std::function<bool()> &reconnect);
// Runs change, which changes a database, once: first prepare (reading rows
// still pending, retried as RetryAfterReconnect does), then reconnect makes
// a connection known to be lost anew. A connection lost while change runs
// is left to the next statement: the change may have taken effect, and
// running it again could make it twice.
void ChangeAfterReconnect(const std::function<void()> &prepare, const std::function<void()> &change,
                          const std::function<bool()> &reconnect);

// A dataset over the result of a statement on a Qt SQL connection. Rows are
// fetched from the query in steps as they are needed (the first step when
// the dataset opens, the rest as navigation or a view reaches them) and kept
// in a compact row store. The query stays open until its last row is read.
// What the database does its own way (names, types, cursors, keys, counts)
// is the dialect's that the connection kind hands over; standard SQL without.
//
// The dataset keeps the connection's name, not the connection: the object
// that owns the connection closes its datasets before it closes it.
class TSqlDataSet : public TRowDataSet
{
    Q_OBJECT

public:
    explicit TSqlDataSet(QObject *owner = nullptr);
    ~TSqlDataSet() override;

    QSqlDatabase Database() const;
    void SetDatabase(const QSqlDatabase &database);
    const QString &ConnectionName() const { return m_connectionName; }
    const TSqlDialect &Dialect() const { return *m_dialect; }
    void SetDialect(std::shared_ptr<const TSqlDialect> dialect);

    // For a dialect with one active statement per connection: the datasets
    // of that connection whose statements still have rows to give fetch them
    // to the end, so that another statement can run. When one cannot, its
    // error is raised, and reading on in that dataset says why its rows end.
    // except, when given, is left as it is.
    static void FinishPendingRows(const QSqlDatabase &database, const TSqlDataSet *except = nullptr);
    // Before a lost connection is made anew: the datasets of that connection
    // whose statements still had rows to give keep the rows they have, and
    // reading on says that the rest was lost.
    static void AbandonPendingRows(const QSqlDatabase &database);
    // Before the connection closes: the datasets of that connection whose
    // statements still have rows to give end them (the statements go, so
    // that the database can close); each keeps the rows it has, and reading
    // on says that the connection was closed.
    static void EndPendingRows(const QSqlDatabase &database);

    // Asked when a statement of the dataset failed: the connection's owner
    // answers true when it found the connection lost and made it anew (the
    // statement then runs once more), false when the statement's error
    // stands, or raises an error of its own.
    using TReconnect = std::function<bool()>;
    void SetReconnect(TReconnect reconnect) { m_reconnect = std::move(reconnect); }

protected:
    // The statement that gives the rows, with "?" for its parameters, and
    // their values in order.
    virtual QString SelectStatement() const = 0;
    virtual QVariantList SelectParameters() const { return {}; }
    // Columns at the end of the result that are no fields (a row id).
    virtual int HiddenColumns() const { return 0; }

    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return HasStore(); }
    void InternalInitFieldDefs() override;
    void InternalRefresh() override;
    bool GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value) override;
    QVariant TypedValue(const TField &field, const QString &text, const QVariant &native) const override;
    QVariant KeptText(const TField &field, const QString &text) const override;
    QString KeptTextShown(const TField &field, const QString &kept) const override;
    bool FetchRows(int count) override;
    bool MoreRows() const override { return m_cursor != nullptr || m_runAgain; }
    // While rows are still to come: the dialect's count of the statement's
    // rows, -1 when it fails or the connection has one active statement.
    int GetKnownRecordCount() override;

    // Runs the statement again: the rows are fetched anew.
    void Requery();
    // Ends the statement before its last row, so that another can run on the
    // connection without the rest being read first (the dialect's cursor
    // stops the rows as soon as the database can). The rows still to come
    // are fetched, when wanted, from the statement run again, passing over
    // those whose RowKey the store holds already. For datasets whose RowKey
    // tells every row apart.
    void SetRestAside();
    // What tells this row of store apart from every other row of the
    // dataset (its key's values); empty when nothing does.
    virtual QString RowKey(const TRowStore &store, int index) const { return QString(); }
    // The columns of the result, hidden ones included.
    const QSqlRecord &ResultRecord() const { return m_record; }
    // A statement of this dataset's connection, prepared, its parameters bound.
    QSqlQuery Prepare(const QString &statement, const QVariantList &parameters = {}) const;
    // Raises EDatabaseError with the query's error.
    [[noreturn]] static void QueryError(const QSqlQuery &query) { RaiseSqlError(query.lastError()); }
    // Runs work, which only reads; when it fails and the connection is made
    // anew (TReconnect), runs it once more.
    void Reconnecting(const std::function<void()> &work);
    // Runs change, which changes the database, once (ChangeAfterReconnect).
    void Changing(const std::function<void()> &change);

private:
    void ExecuteSelect();
    // ExecuteSelect for a dataset already open: its columns must stay the same.
    void ExecuteSelectAgain();
    void SetSqlCursor(std::unique_ptr<TSqlCursor> cursor);
    // The datasets of database whose statements still have rows to give
    // stop reading them (cancelled first, when cancel is set): their rows
    // end there, reading on says why.
    static void StopPendingRows(const QSqlDatabase &database, const QString &reason, bool cancel);
    // The statement set aside runs again; the rows the store holds are to be passed over.
    void RunAgain();
    // The next row of the statement run again, unless the store holds it;
    // false when it does, or when no row is left.
    bool FetchUnlessHeld();

    QString m_connectionName;
    std::shared_ptr<const TSqlDialect> m_dialect;
    std::unique_ptr<TSqlCursor> m_cursor;
    QSqlRecord m_record;
    TReconnect m_reconnect;
    bool m_runAgain = false;    // the statement ended before its last row: it runs again for the rest
    QSet<QString> m_heldKeys;   // running again: the keys of rows the store holds, not met yet
};

// The rows of one statement, read-only. SQL's ":name" parameters become
// Params; values of names that stay in a changed statement are kept.
class TSqlQueryDataSet : public TSqlDataSet
{
    Q_OBJECT

public:
    explicit TSqlQueryDataSet(QObject *owner = nullptr);

    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql);
    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }
    TParam *ParamByName(const QString &name) const { return m_params.ParamByName(name); }
    // Runs a statement that returns no rows (one statement: a text of
    // several is refused where the database would drop the rest); returns
    // the rows it affected, -1 when the driver does not tell.
    int ExecSQL();

protected:
    QString SelectStatement() const override { return m_parsed.SQL; }
    QVariantList SelectParameters() const override;
    bool GetCanModify() const override { return false; }

private:
    QString m_sql;
    TParsedSQL m_parsed;
    TParams m_params;
};

// A whole table, editable: inserts, edits and deletes are written with
// statements keyed by the table's primary key (or by the dialect's row id
// when the table has none, or else by all the row's values, one row at most
// where the dialect can limit a statement to one), identifiers quoted the dialect's way and values
// bound as parameters. An edit writes only the columns it changed; the row
// is then read back (a new one by the key the dialect learns), so defaults
// and conversions of the database show. A table without a key (a view) is
// read-only.
//
// Filter, when Filtered, is an SQL condition on the table's columns: the
// rows are selected WHERE (Filter). OnFilterRecord still filters on this side.
//
// A record appended (Append) goes after every row: the rest of the rows is
// fetched first. One inserted (Insert) goes where the current record was,
// before it, and stays there. An insert there, an edit or a delete reads no
// further: the statement still reading the table ends (SetRestAside), and
// the rows after those read come from it run again, the rows at hand (the
// new one among them) passed over by their key, so that a row is never read
// twice; unless the key of a new row cannot be learnt, which has the rest
// read first. A table written by all the values of its rows,
// which may be alike, or whose rows read have NULLs in their key, reads the
// rest first here too.
class TSqlTableDataSet : public TSqlDataSet
{
    Q_OBJECT

public:
    explicit TSqlTableDataSet(QObject *owner = nullptr);

    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &name);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // The columns rows are written by, once open (the dialect's row id by
    // its name); empty when the table cannot be written.
    const QStringList &KeyFields() const { return m_keyColumns; }

protected:
    QString SelectStatement() const override;
    int HiddenColumns() const override { return m_rowIdColumn.isEmpty() ? 0 : 1; }
    bool ClientFiltered() const override { return bool(OnFilterRecord); }
    void InternalOpen() override;
    void InternalPost() override;
    void InternalDelete() override;
    bool GetCanModify() const override;
    void FilterChanged() override;
    QString RowKey(const TRowStore &store, int index) const override;

private:
    void FindKey();
    // Before an edit or a delete is written: no statement may still be reading the table.
    void StopReading();
    // Whether a row read has a NULL in its key (SQLite lets a primary key
    // hold them): such rows are not told apart, and the rest is read first.
    bool HoldsNullKey() const;
    QString Quoted(const QString &identifier) const;
    int ColumnIndex(const QString &column) const;
    QString KeyCondition(const QVariantList &row, QVariantList &parameters) const;
    bool ReadRow(const QVariantList &keyRow, QVariantList &row) const;
    void PostEdit(TValueRecordBuffer &buffer);
    // Writes a new row and puts it into the store before index (-1: after every row).
    void PostInsert(TValueRecordBuffer &buffer, int index);
    // The columns of the key that the database fills in when a row is
    // inserted with the given columns (the row id always).
    QList<int> GeneratedKeys(const QBitArray &given) const;
    // Whether the dialect learns the key of a row inserted with the given columns.
    bool NewRowKeyKnown(const QBitArray &given) const;
    // Learns the key of the row an insert just wrote into keyRow, the
    // dialect's way; false when a key value stays unknown.
    bool NewRowKey(QSqlQuery &insert, const QBitArray &given, QVariantList &keyRow) const;
    QString QuotedTable() const;
    // Runs statement on the row with those values (by its key); a row that
    // is no longer there raises.
    void ExecKeyed(const QString &statement, const QVariantList &row, QVariantList parameters) const;

    QString m_tableName;
    bool m_readOnly = false;
    QStringList m_columns;       // every selected column, the row id last
    QStringList m_keyColumns;
    QString m_rowIdColumn;       // the dialect's row id, selected as the hidden last column
    bool m_byValues = false;     // no key and no row id: rows are written by all their values
};

#pragma once

#include "platform/dataset/fielddefs.h"
#include "platform/dataset/sqlcursor.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class TField;

// Everything that differs between the SQL of one kind of database and
// another's, in one object: a connection kind owns its dialect and hands it
// to the datasets it creates, and nothing else in the data layer asks which
// database or driver it speaks to. The base is standard SQL over any Qt SQL
// driver; a kind derives its own dialect and overrides what its database does
// otherwise (platform/dataset/sqlitedialect.h is SQLite's).
//
// A dialect holds no connection and no state: every operation that needs the
// database is given it, and one dialect object may serve many connections.
// Errors are raised with RaiseSqlError (EDatabaseError, the database's text).
//
// What a kind's dialect decides:
//
// - Names. QuoteName leaves a plain name as it is and quotes any other; a
//   kind sets its quote characters (" " by default; ` ` for MySQL; [ ] for
//   SQL Server), its reserved words, and whether its database folds unquoted
//   names (Firebird and Oracle to capitals, so a name with small letters
//   must be quoted there). QuoteTableName quotes a table's name as a whole by
//   default; a database whose table names have schema parts ("dbo.T") quotes
//   each part ([dbo].[T]).
// - The empty insert: a row of nothing but defaults ("INSERT INTO t DEFAULT
//   VALUES"; MySQL: "INSERT INTO t () VALUES ()"; Oracle has neither and sets
//   one column to DEFAULT).
// - How the key of a row just inserted is learned, so that it can be read
//   back with its defaults: RETURNING in the insert (SQLite, Firebird), the
//   driver's last insert id (MySQL's LAST_INSERT_ID), a query run right after
//   the insert on the same connection (SQL Server's "SELECT SCOPE_IDENTITY()"),
//   or not at all (the row then shows what was written).
// - What the count of an UPDATE means: the rows it matched (most databases)
//   or only the rows it changed (MySQL, unless the kind connects with
//   CLIENT_FOUND_ROWS). With a changed-rows count, an UPDATE that affects no
//   row is checked with a SELECT before it is reported as a lost row, so that
//   retyping a cell's own value is no error.
// - Types: the field definition of a result column, from what the driver
//   reports.
// - Running statements: the cursor a SELECT's rows are read through (the
//   base reads a forward-only QSqlQuery; a dialect can read its database's own
//   statements), the check that a text holds one statement, and whether a
//   connection can have only one statement with rows pending (FreeTDS): then
//   the rows of a partly read result are fetched to the end before another
//   statement runs on that connection.
// - The catalogue: the names of the tables and of a table's columns, its key
//   columns, and for a table without a key, a row id that identifies its rows.
//
// Rows are read through the cursor one at a time, and the datasets fetch them
// in steps as they are needed, so a reader may stop between any two rows: a
// time-bounded step with a progress report, or Esc, stops there and goes on
// later with the same cursor. An open that takes long is the cursor's
// creation (OpenCursor), which a kind may start on its own terms.
class TSqlDialect
{
public:
    virtual ~TSqlDialect();

    // --- names ---

    // The characters that open and close a quoted name.
    virtual QChar OpenQuote() const { return QLatin1Char('"'); }
    virtual QChar CloseQuote() const { return QLatin1Char('"'); }
    // A word the SQL reserves, which must be quoted when it is a name. The
    // base knows the reserved words of standard SQL that most databases share.
    virtual bool IsReservedWord(const QString &word) const;
    // How the database reads an unquoted name: as written, or folded to
    // capitals or small letters (a name not already in that form is quoted).
    enum class TNameCase { AsWritten, Upper, Lower };
    virtual TNameCase UnquotedCase() const { return TNameCase::AsWritten; }
    // The name quoted whole, a closing quote inside it doubled.
    QString QuoteIdentifier(const QString &name) const;
    // The name as it goes into a statement: as it is when it is a plain
    // identifier the database reads as written, quoted otherwise.
    QString QuoteName(const QString &name) const;
    // A table's name as it goes into a statement; the base takes it whole.
    virtual QString QuoteTableName(const QString &name) const { return QuoteName(name); }

    // --- statements ---

    // The statement that inserts a row of defaults only into table (quoted);
    // columns are the table's columns (quoted), for databases that need one.
    virtual QString EmptyInsert(const QString &table, const QStringList &columns) const;

    // --- rows just inserted ---

    enum class TNewRowKey {
        None,           // not learned: the row shows what was written
        Returning,      // the INSERT ends with RETURNING and the key columns
        LastInsertId,   // the driver's last insert id (one generated key column)
        Query           // NewRowKeyQuery, run right after the insert (one generated key column)
    };
    virtual TNewRowKey NewRowKey() const { return TNewRowKey::None; }
    // For TNewRowKey::Query: the statement whose first value is the key just generated.
    virtual QString NewRowKeyQuery() const { return QString(); }

    // --- row counts ---

    // True when an UPDATE counts only the rows whose values it changed.
    virtual bool CountsChangedRows() const { return false; }

    // --- types ---

    // The field definition of a result column, its type mapped from the driver's.
    virtual TFieldDef FieldDefFor(const QSqlField &column) const;
    // The value a field reads for a value of its column as the cursor stored
    // it (not null): the base converts it to the field's type, and keeps it
    // as it is when it cannot be converted (the field reads it as what it is).
    // A value already of the field's type comes back as it is: fields read
    // such values in place (TField::GetStoredValue) without asking.
    virtual QVariant FieldValue(const TField &field, const QVariant &stored) const;
    // The value a text typed into a field of a column writes, native being
    // the field's reading of it: the base writes that.
    virtual QVariant TypedValue(const TField &field, const QString &text, const QVariant &native) const
    {
        return native;
    }
    // A text typed into a field that its column takes as it is, where the
    // field would refuse it (a time beyond a day); an invalid QVariant for
    // the field's own reading. The base keeps none.
    virtual QVariant KeptText(const TField &field, const QString &text) const { return QVariant(); }
    // The text such a kept text is shown and edited as; the base shows it as it is.
    virtual QString KeptTextShown(const TField &field, const QString &kept) const { return kept; }
    // A database that keeps any value in any column, whatever its declared
    // type (SQLite), holds the values of its own kinds as they are given:
    // whether a value is of such a kind. An import writes such a value as it
    // is where its source held it in a type of its own (a text in a number
    // column) and into a column that converts no value. The base keeps none.
    virtual bool KeepsAsGiven(const QVariant &value) const { return false; }
    // Whether a text column holds a text given with bytes that are no UTF-8
    // (platform/core/utf8text.h) as those bytes, as SQLite does; the base
    // holds none: a database that keeps its texts as UTF-8 refuses them, or
    // its client turns them into other characters.
    virtual bool HoldsTextBytes() const { return false; }
    // Whether a column of such a database converts no value given to it.
    virtual bool ConvertsNoValue(const QSqlDatabase &database, const QString &table, const QString &column) const
    {
        return false;
    }

    // --- running statements ---

    // A cursor over the rows of statement (with "?" for parameters), its first
    // row not yet read. Raises with the database's message, and when the
    // statement returns no rows.
    virtual std::unique_ptr<TSqlCursor> OpenCursor(const QSqlDatabase &database, const QString &statement,
                                                   const QVariantList &parameters) const;
    // How many rows one INSERT ... VALUES (...), (...) may write into table
    // when each has that many columns, and about how many bytes of values it
    // may carry (0: no limit of its own). Many rows a statement only where a
    // statement that fails leaves nothing of itself; the base writes one row
    // a statement. With ArrayRows the rows go as the INSERT of one row run
    // for all of them at once (TSqlStatement::ExecRows), one statement all
    // the same, in which a row may give a column its default.
    struct TInsertBatch
    {
        int Rows = 1;
        qint64 Bytes = 0;
        bool ArrayRows = false;
    };
    // The columns of table whose default is NULL, each of which a row that
    // gives it NULL leaves as a row that leaves it out does: nullable,
    // without a default of their own, not generated or counting; an import
    // writes rows that differ only in which of them they leave out in one
    // statement. The base knows none.
    virtual QStringList NullDefaultColumns(const QSqlDatabase &database, const QString &table) const { return {}; }
    // The most bytes one statement may carry to the server, and the name
    // the server gives that limit; no bytes where it has none: a row whose
    // statement would take more is not sent (a server ends the connection
    // over such a statement).
    struct TStatementLimit
    {
        qint64 Bytes = 0;
        QString Name;
    };
    virtual TStatementLimit StatementLimit(const QSqlDatabase &database) const { return {}; }
    // Whether a transaction's rollback undoes what it wrote into table; the
    // base answers true (MySQL's MyISAM and Aria tables keep their rows).
    virtual bool RollsBack(const QSqlDatabase &database, const QString &table) const { return true; }
    // Whether an import looks the keys of many rows up in one statement
    // (WHERE key IN (...)): where each statement's way to the database costs
    // more than telling the keys apart on the client.
    virtual bool LooksUpKeysTogether() const { return true; }
    // The rows a batch is cut at, where the database takes more: larger
    // statements gain little, and a failing one is written again row by row.
    static constexpr int MaxRowsPerInsert = 1000;
    virtual TInsertBatch InsertBatch(const QSqlDatabase &database, const QString &table, int columns) const
    {
        return {};
    }
    // Whether, in a table, the update of a row found by the key columns keys
    // and the inserts of rows of other keys leave the same whichever runs
    // first: no trigger and no foreign key can see the order, and every
    // UNIQUE constraint holds the keys, compared in a way that keys told
    // apart by their letters' case and trailing blanks stay apart. The base
    // cannot tell and answers false: an import writes its rows in their order.
    virtual bool KeyedWritesCommute(const QSqlDatabase &database, const QString &table, const QStringList &keys) const
    {
        return false;
    }
    // Where such writes commute (KeyedWritesCommute): whether an INSERT ...
    // VALUES ending in UpsertClause writes each row that gives every column
    // of table (each once, or NULL in one of NullDefaultColumns, which the
    // clause keeps where NULL), its key columns keys holding integers, over the
    // row whose keys hold the same integers (updating; else it leaves that
    // row as it is), or as a new row where none does, leaving what finding
    // that row and then updating it (or nothing) or inserting the row
    // leaves, where the statement does not fail: keys are a unique key of
    // the table on their own. The base has no such statement.
    virtual bool UpsertsByKey(const QSqlDatabase &database, const QString &table, const QStringList &keys, bool updating) const
    {
        return false;
    }
    // The clause that makes an INSERT ... VALUES setting columns do so by the
    // key columns keys (all quoted); with no columns, one that leaves the row
    // there as it is. Of the columns, those of keptWhereNull keep the row's
    // value where the statement gives NULL (a row leaving them out, which
    // gives the default NULL to a new row, NullDefaultColumns).
    virtual QString UpsertClause(const QStringList &keys, const QStringList &columns,
                                 const QStringList &keptWhereNull) const
    {
        return QString();
    }
    // A statement to run many times with other parameters ("?", bound in
    // order); raises with the database's message. The base goes through a
    // QSqlQuery.
    virtual std::unique_ptr<TSqlStatement> PrepareStatement(const QSqlDatabase &database, const QString &statement) const;
    // The statement a text holds, for a database that would run the first of
    // several and drop the rest without a word (raises then); the base gives
    // the text as it is, since its drivers refuse such texts themselves.
    virtual QString OneStatement(const QSqlDatabase &database, const QString &statement) const;
    // True when a connection can have only one statement with rows pending.
    virtual bool OneActiveStatement() const { return false; }
    // A statement with parameters ("?") as it is to be prepared, so that the
    // values bound reach the database whole; the base gives it as it is.
    virtual QString ExactParameters(const QSqlDatabase &database, const QString &statement) const { return statement; }
    // The parameter values of a statement as the driver is to be given them;
    // the base gives times and date-times (TWallTime, TWallDateTime) as a
    // QTime and a QDateTime in Qt::UTC, which Qt's drivers bind by the
    // readings they hold (to the millisecond), and the rest as they are.
    virtual QVariantList BindValues(const QVariantList &values) const;
    // The value a parameter binds whose value the user typed as text, typed
    // being that text where it was kept beside the value (a number no double
    // holds, a date or time no value holds exactly or written in ISO form;
    // empty otherwise). The base binds the value.
    virtual QVariant TypedParameter(const QVariant &value, const QString &typed) const { return value; }
    // A statement a dataset runs on its own (a row's INSERT, UPDATE or
    // DELETE, a query that returns no rows), prepared, its parameters ("?")
    // bound in order; raises with the database's message. The base prepares
    // a QSqlQuery of the connection's driver with ExactParameters and BindValues.
    virtual QSqlQuery PrepareQuery(const QSqlDatabase &database, const QString &statement,
                                   const QVariantList &parameters) const;
    // Whether a transaction is open on the connection, as the database sees
    // it: after some errors a database ends one on its own. The base cannot
    // tell and answers true.
    virtual bool TransactionOpen(const QSqlDatabase &database) const { return true; }
    // The statement whose one value is the number of rows statement (a
    // SELECT) gives; the base counts over it as a derived table.
    virtual QString CountStatement(const QString &statement) const;
    // Whether the connection may still reach its database, told without
    // asking the server: false once it is known to be gone (a server that
    // restarted closed it); the base cannot tell and answers true.
    virtual bool ConnectionAlive(const QSqlDatabase &database) const { return true; }
    // What a connection's session holds that a new connection would not
    // have, as the server last told it.
    struct TSession
    {
        // a transaction is open: begun by a statement, or autocommit off
        bool InTransaction = false;
        // the database chosen last (USE), empty when unknown
        QString Database;
    };
    // The base cannot tell and knows nothing.
    virtual TSession Session(const QSqlDatabase &database) const { return {}; }
    // A new connection goes on where a lost one's session stood: its
    // database is chosen again. Raises the database's error.
    virtual void ResumeSession(const QSqlDatabase &database, const TSession &session) const {}

    // --- new tables ---

    // The SQL type of a new table's column that holds the values of field
    // (the import wizard's CREATE TABLE), where the database's own types
    // differ from the ones most databases share; empty where those serve.
    virtual QString ColumnType(const TField &field) const { return QString(); }

    // --- the catalogue ---

    virtual QStringList TableNames(const QSqlDatabase &database) const;
    virtual QStringList FieldNames(const QSqlDatabase &database, const QString &table) const;
    // The columns of the table's primary key, in order; empty when it has none.
    virtual QStringList KeyColumns(const QSqlDatabase &database, const QString &table) const;
    // For a table without a key: a name under which a SELECT gives a value that
    // identifies each row (and that no column of the table has); empty when
    // the database has none or the name is no table (a view).
    virtual QString RowIdColumn(const QSqlDatabase &database, const QString &table) const { return QString(); }
    // For a table with neither key nor row id: the clause that limits an
    // UPDATE or DELETE to one row (MySQL's " LIMIT 1"), so that a row can be
    // written by all its values; empty when the database has none, and such
    // a table is then read-only.
    virtual QString OneRowLimit() const { return QString(); }

protected:
    // DECIMAL(p,s) for a BCD field's digits, of which the database holds at most maxDigits.
    static QString DecimalType(const TField &field, int maxDigits);
};

// The dialect of datasets that were given none: standard SQL.
std::shared_ptr<const TSqlDialect> StandardSqlDialect();

#pragma once

#include "data/connection/importtarget.h"
#include "platform/dataset/sqldialect.h"

#include <QBitArray>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TDataSet;
class TField;
class TSqlDialect;
class TSqlStatement;
class TSqlTableDataSet;

// The import's target on a SQL connection: rows are found and written by
// key with statements prepared once per import (per set of columns given)
// on the target connection, and nothing of the table is read into memory.
//
// The keys of the rows ahead are looked up together, many in one statement
// (WHERE key IN (...)), as far as no row written before them can change
// what they find: up to a key that may be the same to the database as one
// before it (see AddAheadForm), and apart from texts beyond ASCII's
// printable characters, whose comparison is the database's collation's. A
// row found for two of them ends them at the second. Other keys are looked
// up alone.
//
// A key is looked up alone with WHERE key = ?, which an index of the key serves.
// When that finds nothing and a key value is a text with letters, the
// letters' case is ignored as the import's rules want: a text with few
// letters is looked up as all its case variants (WHERE key IN (...), still
// by the index); a longer one with UPPER(key) IN (UPPER(?), ...), which a
// database that compares case-sensitively answers by reading the table (the
// variants are those of its letters beyond ASCII, which the UPPER of some
// databases leaves as they are). A row found is checked again on the client,
// with Qt's rules for letter case.
//
// A row found is written by the table's key (or the dialect's row id), so
// that a key column that is not the table's key still changes one row; a
// table with neither is written by the import's key columns. Each row is one
// statement: a row that fails leaves nothing behind, the database's
// statement atomicity sees to that. Rows inserted are held back and written
// up to the dialect's InsertBatch of them in one statement, in their order
// all the same: an update (where the table lets the order show) and a row
// written alone write those held back first, and a lookup where one of them
// may have its key. Rows that differ only in which columns they leave out
// (a NULL source value) share the statement where it gives those columns
// what leaving them out would: NULL where that is the column's default
// (TSqlDialect::NullDefaultColumns), or the column's default where the
// dialect's batch can give one (ArrayRows). When that fails,
// the rows are written again one by one, each as it gives its values, so
// that only those that fail are lost. A row whose statement would carry
// more than the server takes (TSqlDialect::StatementLimit) is not sent and
// fails alone. Where the dialect has an upsert that leaves the same (see
// TSqlDialect::UpsertsByKey), a row that gives every column (but ones
// whose default is NULL, which the upsert keeps where it is NULL) and
// integer keys is not looked up: an overwrite is held back and written by the
// upsert, in order with the rows around it; a skip is inserted at once
// unless its keys are there. Values are converted to the columns'
// field types as the table dataset converts them, with its messages, save
// that a value goes into a text column, and a decimal text into a number
// column, in one form whatever the user's locale: ISO dates and times,
// numbers with "." and all their digits. A database that keeps any value in
// any column (SQLite) is given a value as it is where the source held it in a
// type of its own (a text in a number column), bytes, a text the column's
// type reads as no value (an empty text), an integer text into a float
// column as the integer, and any value into a column that converts none
// (TSqlDialect::KeepsAsGiven).
class TSqlImportTarget : public TImportTarget
{
public:
    // table: the kind's table dataset of the target, open; its rows need not
    // be read (its fields give the columns, its key fields the row's key).
    // source: the dataset whose fields give the values, in the import's order.
    TSqlImportTarget(TSqlTableDataSet &table, const TDataSet &source);
    ~TSqlImportTarget() override;

    void Prepare(const QStringList &fields, const QStringList &keys, ImportMode mode) override;
    qsizetype RowsAhead() const override;
    qsizetype LookAhead(const QList<QVariantList> &keys) override;
    bool Find(const QVariantList &keyValues) override;
    void Insert(const TStatementValues &values) override;
    void Update(const TStatementValues &values) override;
    bool Overwrite(const TStatementValues &values) override;
    std::optional<bool> InsertUnlessFound(const TStatementValues &values) override;
    void Delete() override;
    QStringList Flush() override;
    void AtSourceRow(qint64 position) override { m_sourceRow = position; }

    // The rows the import wrote (inserted, changed or deleted) so far.
    qint64 RowsWritten() const { return m_rowsWritten; }
    // The rows of the statement whose error stopped the import: a table
    // that cannot roll back holds them where the database wrote them
    // before the error (a connection lost while the statement ran).
    qint64 RowsCutOff() const { return m_rowsCutOff; }
    // Whether the transaction that was open when the import began has
    // ended (the database ended it after an error, or the connection was
    // lost): nothing of the import can be written any more.
    bool TransactionEnded() const;

    // Letters of a text key up to which its case variants are looked up by the index.
    static constexpr int VariantLetters = 5;
    // Parameters of a statement that looks keys up together.
    static constexpr int LookupParameters = 500;

private:
    // A statement of the import, prepared on first use.
    TSqlStatement &Statement(const QString &key, const std::function<QString()> &text);
    // A lookup, and a statement that writes rows rows.
    void Exec(TSqlStatement &statement, const QVariantList &parameters);
    void Exec(TSqlStatement &statement, const TStatementValues &parameters, int rows);
    // Runs a statement that writes rows rows (none: a lookup); an error
    // after which nothing more can be written stops the import.
    void Stopping(const std::function<void()> &run, int rows);
    // Whether a column takes a stored value of that kind as it is, by the
    // rules of ColumnValue: a value of the column's own type, or any value
    // into a column that converts none.
    bool TakesAsStored(int column, TStoredValue::TKind kind) const;
    // What a row gives: the columns, whether one of them NULL (a value that
    // is no value of it), and about how many bytes the values take in a
    // statement (at most, each text's characters counted three bytes; where
    // a limit asks for them).
    struct TGiven
    {
        int Columns = 0;
        bool Null = false;
        qint64 Bytes = 0;
    };
    // The values converted into the columns they go to; set marks the columns
    // given. Raises for a row whose statement would take more than the
    // server takes: with byIdentity, the statement also carries the found
    // row's identity (an UPDATE's WHERE).
    TGiven Convert(const TStatementValues &values, QBitArray &set, bool byIdentity = false);
    // The bytes the found row's identity takes in a statement: at most
    // (each text's characters counted three bytes), or exactly.
    qint64 IdentityBytes(bool exact) const;
    // Raises when the statement of the row of the columns of set (and with
    // byIdentity, the found row's identity) would take more than the server
    // takes, naming its largest value's field.
    void CheckStatementSize(const QBitArray &set, bool byIdentity) const;
    // Raises for a text with bytes that are no UTF-8 into a column of a
    // database that cannot hold them (TSqlDialect::HoldsTextBytes), naming the row and the field.
    [[noreturn]] void UndecodedTextError(int column) const;
    // The value of the import's field (by its position) as its column takes it.
    QVariant ColumnValue(int field, int column, const QVariant &value) const;
    // Whether a database that keeps any value in any column is given the
    // value of a source field (none: a field of the value's own type) as it is.
    bool KeptAsGiven(const TField *from, int column, const QVariant &value) const;
    // The values of the row being written, which gives the columns of set,
    // for a statement setting the columns of written (set and maybe some of
    // m_fill): a column it leaves out is NULL, or its default where the
    // batch gives defaults. With refer, a text's or bytes' value is the
    // source row's own, for a statement run before the source moves on.
    void TakeValues(const QBitArray &set, const QBitArray &written, TStatementValues &parameters, bool refer = false);
    // Whether a row giving the columns of set is written with those of
    // written: set and m_fill. Widen makes written so.
    bool WrittenWith(const QBitArray &set, const QBitArray &written) const;
    void Widen(const QBitArray &set, QBitArray &written) const;
    // The kind of a column's value in the row being written, for a batch
    // whose columns take one kind each (ArrayRows): an integer (of 64 bits
    // and less, signed), a float, a text or bytes however it is held (never
    // 0), or any other value by its QVariant's type.
    int ValueKind(int column) const;
    // What an INSERT does with a row whose keys are there already
    // (TSqlDialect::UpsertsByKey): fails, overwrites that row, or leaves it.
    enum class Conflict { Fails, Overwrites, Skips };
    // The INSERT of rows rows setting the columns of set; with filled, some
    // of them leave out columns of m_fill, which an overwrite keeps then.
    TSqlStatement &InsertStatement(const QBitArray &set, int rows, Conflict conflict = Conflict::Fails, bool filled = false);
    // The INSERT of one row setting the columns of set.
    TSqlStatement &SingleInsert(const QBitArray &set);
    // Whether the row being written, which gives that, is written by an
    // upsert: it gives every column but some whose default is NULL, none
    // NULL, and integer keys.
    bool Upserts(const TGiven &given) const;
    // Holds a row back (its values in m_values, bytes about their size), to
    // be written with the rows held back before it, by an upsert or an insert.
    void HoldBack(const QBitArray &set, qint64 bytes, bool upsert);
    // Writes the rows held back in one statement; when it fails, each alone.
    void WriteHeldBack();
    // Writes the rows held back each alone, as it gives its values; the
    // errors go to m_failures.
    void WriteHeldBackAlone(const TStatementValues &values, int rows);
    // The found row's identity: the condition, its shape and its values.
    QString IdentityCondition() const;
    QString IdentityShape() const;
    void AddIdentity(TStatementValues &parameters) const;
    // An update or delete that reached no row raises.
    void CheckOneRowChanged(const TSqlStatement &statement, bool update) const;
    bool NativeKeys(const QVariantList &keyValues, QVariantList &keys) const;
    QString LookupColumns() const;
    QVariantList FoundIdentity(const TSqlStatement &lookup) const;
    bool Lookup(const QVariantList &keys, bool ignoringCase, QVariantList &identity);
    // The statement that looks keys up as Lookup does, and its parameters.
    TSqlStatement &LookupStatement(const QVariantList &keys, bool ignoringCase, QVariantList &parameters);
    bool LookUpAhead(const QList<QVariantList> &keys, const QHash<QString, int> &forms);
    bool LookUpAheadIgnoringCase(const QList<QVariantList> &keys);
    static QString In(const QString &column, int count);
    static QString UpperIn(const QString &column, int count);
    QString Column(int column) const;

    const TSqlDialect &m_dialect;
    QSqlDatabase m_database;
    QString m_tableName;
    QString m_quotedTable;
    const TDataSet &m_source;
    QList<TField *> m_columns;         // the table's fields
    QList<bool> m_convertsNone;        // by column: the column takes every value as it is given
    QList<quint8> m_takesAsStored;     // by column: the kinds of stored values it takes as they are, a bit each
    QStringList m_fieldNames;          // the import's target names
    QList<int> m_fieldColumns;         // the column of each, -1 when the table has none
    QStringList m_keyNames;
    QList<int> m_keyColumns;
    QList<int> m_keyFields;            // the import's field of each key, -1 when it has none
    QStringList m_identity;            // the columns a found row is written by, as they go into statements
    QVariantList m_found;              // the identity of the row found
    struct TFoundAhead
    {
        bool found = false;
        QVariantList identity;
    };
    QList<TFoundAhead> m_ahead;        // what the keys looked up ahead found, in order
    qsizetype m_aheadAt = 0;           // the next of them
    // A column's value in the row being written: as the source stored it
    // (its text or bytes in the source row's values), or else (Other) the
    // QVariant the column takes.
    struct TColumnValue
    {
        TStoredValue Stored;
        QVariant Variant;
    };
    std::vector<TColumnValue> m_values; // the row being written, by column
    QBitArray m_set;                   // the columns it gives
    QList<int> m_required;             // the columns that need a value
    QBitArray m_nullDefault;           // by column: NULL is its default (TSqlDialect::NullDefaultColumns)
    // by column: a row held back that leaves it out (while another gives it)
    // is written in the same statement, the column NULL or its default
    QBitArray m_fill;
    bool m_fillsColumns = false;       // m_fill has a column
    std::unordered_map<QString, std::unique_ptr<TSqlStatement>> m_statements;
    TSqlStatement *m_lastInsert = nullptr;   // the last insert, and the columns it sets
    QBitArray m_lastInsertSet;
    TSqlStatement *m_skipInsert = nullptr;   // the insert of a row unless its keys are there
    TSqlStatement *m_lastUpdate = nullptr;   // the last update by a whole identity, and the columns it sets
    QBitArray m_lastUpdateSet;
    TSqlStatement *m_equalLookup = nullptr;  // the lookup of keys none of which is null
    TSqlDialect::TInsertBatch m_insertBatch; // rows an insert may hold back and write together
    int m_heldBackRows = 0;
    qint64 m_heldBackBytes = 0;
    TStatementValues m_heldBack;             // their values, all setting the columns of m_heldBackSet
    TStatementValues m_writing;              // the values of the rows being written
    TStatementValues m_parameters;           // the values of a statement of one row
    QBitArray m_heldBackSet;                 // the columns their statement sets (Widen)
    std::vector<int> m_heldBackKinds;        // ArrayRows: by column, the kind of their values (ValueKind), 0 for none yet
    QBitArray m_rowSet;                      // the columns a skip's row is written with
    bool m_heldBackUpserts = false;          // they are written by an upsert
    bool m_heldBackFilled = false;           // one of them leaves out a column of m_fill
    // The keys of the rows held back by their forms (AddAheadForm): a key
    // looked up alone writes them first when it may be one of them, or when
    // one of them could not be told apart (untold).
    QSet<quint64> m_heldBackKeys;            // (by their forms' fingerprints)
    bool m_heldBackUntold = false;
    quint64 m_missedKey = 0;                 // the form of the key the last Find looked up alone and missed,
    bool m_missedKeyTold = false;            // when it could be told apart: the key of the row Insert holds back
    QStringList m_failures;                  // errors of held-back rows, for Flush
    // An update writes the rows held back first, unless the dialect tells
    // that it and they leave the same in either order.
    bool m_updatesInOrder = true;
    // An overwrite or a skip writes a row that gives every column and
    // integer keys by an upsert, without looking its key up.
    bool m_upserts = false;
    bool m_inTransaction = false;      // a transaction was open when the import began
    bool m_holdsTextBytes = false;     // the database holds texts' bytes that are no UTF-8 (TSqlDialect::HoldsTextBytes)
    TSqlDialect::TStatementLimit m_limit;
    bool m_countsBytes = false;        // a row's bytes are counted (TGiven), for a limit of the batch or the statement
    qint64 m_sourceRow = 0;            // the position of the row being written in the source
    qint64 m_rowsWritten = 0;
    qint64 m_rowsCutOff = 0;
};

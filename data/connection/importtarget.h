#pragma once

#include "platform/core/exceptions.h"
#include "platform/dataset/statementvalues.h"

#include <QStringList>
#include <QVariantList>

#include <optional>

class TDataSet;

// An error after which no row of an import can be written (the database
// ended the transaction): the import stops there and reports it.
TARVEL_EXCEPTION(EImportStopped, Exception)

// What an import does with the rows of its source: appends them; or finds
// each by key and skips, overwrites or deletes the row it finds.
enum class ImportMode { Append, Skip, Overwrite, Delete };

// Where the row import writes: a table whose rows it finds by key, inserts,
// overwrites and deletes. The import decides what happens to each source row
// (modes, counting, progress); a target only carries it out, one row at a
// time, each operation whole or not at all: one that raises leaves nothing
// of its row behind, and the import goes on with the next row.
//
// Values come in the order of the import's field list, as the source gives
// them (in their stored forms where the source has them so, see
// TStatementValues); a target converts each to its field's type (raising the
// field's own conversion errors). A Null value is no value: an inserted row
// keeps the field's default, an overwritten one its old value.
class TImportTarget
{
public:
    virtual ~TImportTarget();

    // Once, before the first row: the target field names the values go to,
    // and the names of the key fields, and what the import does with its rows.
    // Unknown names are no error here: a row that needs one fails with
    // "Field 'x' not found".
    virtual void Prepare(const QStringList &fields, const QStringList &keys, ImportMode mode) = 0;
    // How many rows ahead the import reads, in the modes that look keys up,
    // to hand their keys to LookAhead; the base none.
    virtual qsizetype RowsAhead() const { return 0; }
    // The keys of the rows whose Find comes next, in their order (an empty
    // list for a row whose values could not be read, and which has no Find):
    // a target may look them up together. Gives how many of them (the first
    // ones) it did; the import hands the rest over again once those rows are
    // done. What a row written meanwhile changes is the target's to know: it
    // looks up together only keys that no row written before their Find can
    // change.
    virtual qsizetype LookAhead(const QList<QVariantList> &keys) { return 0; }
    // Finds the row whose key fields hold keyValues (one per key name),
    // comparing texts without regard to letter case; a Null matches a null
    // field. A row found is the one Update and Delete act on.
    virtual bool Find(const QVariantList &keyValues) = 0;
    // Inserts a row; the target may hold it back, to write it together with
    // the next ones. Rows are written in their order all the same: an
    // Update and a row written at once write the rows held back first, and
    // a Find where a row held back may have its key.
    virtual void Insert(const TStatementValues &values) = 0;
    // Writes the rows held back; gives the error of each that failed, in
    // their order (a failed row leaves nothing of itself). The base holds
    // none back.
    virtual QStringList Flush() { return {}; }
    virtual void Update(const TStatementValues &values) = 0;
    // In the mode Overwrite: writes a row over the one with its keys, or as
    // a new row where there is none, in one step where the target can (as
    // Insert, it may hold the row back); false where it cannot, and the row
    // is then found and updated or inserted. The base cannot.
    virtual bool Overwrite(const TStatementValues &values) { return false; }
    // In the mode Skip: inserts a row unless there is one with its keys, in
    // one step where the target can; gives whether it inserted the row, or
    // nothing where the target cannot, and the row is then found first. The
    // base cannot.
    virtual std::optional<bool> InsertUnlessFound(const TStatementValues &values) { return std::nullopt; }
    virtual void Delete() = 0;
    // The position in the source (from 1) of the row the next operations
    // are for, which a target's own messages about the row name.
    virtual void AtSourceRow(qint64 position) {}
};

// A target over an open table dataset of any kind: Locate on the key fields,
// then Insert or Edit, the fields set by name, and Post; Delete deletes. A row
// that fails is cancelled.
class TDataSetImportTarget : public TImportTarget
{
public:
    explicit TDataSetImportTarget(TDataSet &table) : m_table(table) {}

    void Prepare(const QStringList &fields, const QStringList &keys, ImportMode mode) override;
    bool Find(const QVariantList &keyValues) override;
    void Insert(const TStatementValues &values) override;
    void Update(const TStatementValues &values) override;
    void Delete() override;

private:
    void Write(const TStatementValues &values);

    TDataSet &m_table;
    QStringList m_fields;
    QString m_locateKeys;   // the key names as Locate takes them
};

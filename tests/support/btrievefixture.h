#pragma once

#include "platform/recordmanager/filelayout.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// Test data files and DDF dictionaries built from a compact description:
// fields (laid out one after the other), keys over them, and rows of values.
namespace BtrieveFixture {

// Data types of fields and key segments: the extended type codes, which are
// also the DDF type codes.
enum Type : quint8 {
    String = 0, Integer = 1, Float = 2, Date = 3, Time = 4, Decimal = 5, Money = 6,
    Logical = 7, Numeric = 8, BFloat = 9, LString = 10, ZString = 11, Unsigned = 14,
    AutoIncrement = 15, Bit = 16, NumericSTS = 17, NumericSA = 18, Currency = 19, Timestamp = 20,
};

struct Field
{
    QByteArray name;
    quint8 type = String;
    quint16 size = 1;
    quint8 decimals = 0;   // the bit's number of a Bit field
    bool trueNull = false; // a null indicator byte in front of the value
    quint16 offset = 0;
};

struct Segment
{
    QByteArray field;
    quint16 flags = 0; // RecordManager::KeyFlag bits; key-level bits apply to the whole key
    quint8 nullValue = 0;
};

struct Key
{
    QByteArray name; // written to FIELD.DDF as an index name when given
    QList<Segment> segments;
};

class Table
{
public:
    explicit Table(const QString &name, const QString &fileName = {});

    Table &field(const QByteArray &name, quint8 type, quint16 size, quint8 decimals = 0,
                 bool trueNull = false);
    // A bit field: bit `number` of a byte, shared by bit fields added one
    // after the other.
    Table &bit(const QByteArray &name, quint8 number);
    // A key over fields, all with the same flags (key number = order added).
    Table &key(const QList<QByteArray> &fields, quint16 flags = 0, quint8 nullValue = 0,
               const QByteArray &name = {});
    // A key with flags per segment.
    Table &keySegments(const QList<Segment> &segments, const QByteArray &name = {});
    // An alternate collating sequence, used by segments flagged KeyAlternate.
    Table &alternateCollation(const QByteArray &name, const QByteArray &table);
    Table &variableRecords();
    Table &owner(const QByteArray &name, int mode = 0);
    // A FIELDEXT.DDF record giving a field another DDF type code.
    Table &extendedType(const QByteArray &field, quint8 code);
    Table &row(const QVariantList &values);

    const QString &name() const { return m_name; }
    const QString &fileName() const { return m_fileName; }
    const QList<Field> &fields() const { return m_fields; }
    const QList<Key> &keys() const { return m_keys; }
    const QList<QPair<QByteArray, quint8>> &extendedTypes() const { return m_extendedTypes; }
    const QList<QVariantList> &rows() const { return m_rows; }
    quint16 recordLength() const { return m_recordLength; }
    const Field &fieldNamed(const QByteArray &name) const;

    // The Create data buffer of the file.
    QByteArray createBuffer() const;
    // A record holding these values, field by field.
    QByteArray record(const QVariantList &values) const;
    // The key value of a record for key `number`, as a key buffer holds it.
    QByteArray keyValue(int number, const QVariantList &values) const;

    // Creates the file in the folder and inserts the rows; returns the first
    // status that is not 0.
    qint16 build(const QString &folder) const;

private:
    QString m_name;
    QString m_fileName;
    QList<Field> m_fields;
    QList<Key> m_keys;
    QList<QPair<QByteArray, QByteArray>> m_collations;
    QList<QPair<QByteArray, quint8>> m_extendedTypes;
    QList<QVariantList> m_rows;
    quint16 m_recordLength = 0;
    quint16 m_fileFlags = 0;
    QByteArray m_owner;
    int m_ownerMode = 0;
};

// People by Id and name: Id INTEGER 4, Name CHAR 5 holding (1, Smith) and
// (2, Jones); keys ById, ByName (case-insensitive, duplicates),
// ByNameAndId (the same, then Id) and ByNameDown (descending,
// case-insensitive, duplicates).
Table peopleTable();

// The owner name of the dictionary files.
inline const QByteArray DictionaryOwner = "__QV____";

// The dictionary describing the tables, its rows filled in: FILE, FIELD,
// INDEX (owned by DictionaryOwner) and FIELDEXT, in this order.
QList<Table> dictionary(const QList<Table> &tables, bool withReserved = true);
// Writes the data files of the tables and a dictionary describing them:
// FILE.DDF, FIELD.DDF, INDEX.DDF (owned by DictionaryOwner) and FIELDEXT.DDF.
// FILE.DDF records have 97 bytes, or 87 without the reserved field.
qint16 buildDictionary(const QString &folder, const QList<Table> &tables, bool withReserved = true);

// The dictionary files' own descriptions.
Table fileDictionary(bool withReserved = true);
Table fieldDictionary();
Table indexDictionary();
Table fieldExtensionDictionary();

} // namespace BtrieveFixture

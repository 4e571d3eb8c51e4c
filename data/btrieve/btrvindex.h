#pragma once

#include "data/btrieve/btrvconst.h"
#include "data/btrieve/btrvexception.h"
#include "platform/streaming/persistent.h"

#include <QString>
#include <QStringList>

class TBTRVIndex;

// One alternate collating sequence file of a table.
class TACSItem : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TCollectionItem::TCollectionItem;

    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    QString DisplayName() const;

private:
    QString m_fileName;
};

class TACS : public TCollectionOf<TACSItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TACSItem>::TCollectionOf;
};

// One segment of a key: the field it covers and its flags.
class TBTRVSegment : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TCollectionItem::TCollectionItem;

    const QString &Field() const { return m_field; }
    void SetField(const QString &field) { m_field = field; }
    TBTIIndexFlags Flags() const { return m_flags; }
    // Keeps the owning index's flags as well.
    void SetFlags(TBTIIndexFlags flags);
    quint8 NullValue() const { return m_nullValue; }
    void SetNullValue(quint8 value) { m_nullValue = value; }
    QString DisplayName() const;
    TBTRVIndex *Index() const;

    uint FlagBits() const { return m_flags.toInt(); }
    void SetFlagBits(uint bits) { SetFlags(TBTIIndexFlags(int(bits))); }

private:
    QString m_field;
    TBTIIndexFlags m_flags;
    quint8 m_nullValue = 0;
};

class TBTRVSegments : public TCollectionOf<TBTRVSegment>
{
    Q_OBJECT
public:
    explicit TBTRVSegments(TBTRVIndex *index);

    TBTRVIndex *Index() const { return m_index; }
    // Appends a segment and updates the index's field list.
    TBTRVSegment *AddSegment(const QString &field, TBTIIndexFlags flags, quint8 nullValue);

private:
    TBTRVIndex *m_index;
};

// One key of a table: its record manager key number, flags, name and segments.
class TBTRVIndex : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TBTRVIndex(QObject *parent = nullptr);

    // The segments' field names joined by ";".
    const QString &Fields() const { return m_fields; }
    TBTIIndexFlags IndexFlags() const { return m_indexFlags; }
    // Keeps only the key-level flags.
    void SetIndexFlags(TBTIIndexFlags flags);
    const QString &Name() const { return m_name; }
    // Raises Exception "Index with name X already exists." when another
    // index of the list has exactly this name.
    void SetName(const QString &name);
    TBTRVSegments *Segments() const { return m_segments; }
    quint8 ACS() const { return m_acs; }
    void SetACS(quint8 acs) { m_acs = acs; }
    int Number() const { return m_number; }
    void SetNumber(int number) { m_number = number; }
    QString DisplayName() const;

    void Assign(const TPersistent &source) override;
    // Rebuilds Fields from the segments.
    void UpdateFields();

    uint IndexFlagBits() const { return m_indexFlags.toInt(); }
    void SetIndexFlagBits(uint bits) { SetIndexFlags(TBTIIndexFlags(int(bits))); }

private:
    QString m_fields;
    TBTIIndexFlags m_indexFlags;
    QString m_name;
    TBTRVSegments *m_segments;
    quint8 m_acs = 0;
    int m_number = 0;
};

// The keys of a table.
class TBTRVIndexes : public TCollectionOf<TBTRVIndex>
{
    Q_OBJECT
public:
    explicit TBTRVIndexes(const TBTRVTableInfo *table = nullptr, QObject *parent = nullptr);

    // Names remembered by key number ("number=name"); they outlive Clear.
    const QStringList &NamesByNumber() const { return m_namesByNumber; }

    // The first index of that name ignoring case; raises Exception "Can't
    // find index with name X on table T" when there is none.
    TBTRVIndex *FindIndex(const QString &name) const;
    // Adds a segment to the index of that exact name, appending the index
    // when there is none yet; raises Exception for an empty field name.
    TBTRVIndex *AddIndexSegment(const QString &name, int number, quint8 acs, quint8 nullValue,
                                const QString &field, TBTIIndexFlags flags);
    // The name of the index with that key number, else the name remembered
    // for it, else the number itself.
    QString IndexNameByNumber(int number) const;
    // Renames the index with that key number (when there is one) and
    // remembers the name for the number.
    void SetIndexNameByNumber(int number, const QString &name);

    // The index with that exact name other than `except`.
    TBTRVIndex *NamedExactly(const QString &name, const TBTRVIndex *except = nullptr) const;

private:
    const TBTRVTableInfo *m_table;
    QStringList m_namesByNumber;
};

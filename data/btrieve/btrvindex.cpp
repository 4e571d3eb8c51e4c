/*
 * Holds a Btrieve table's key definitions as published, streamable collections. Each index holds
 * its segments, and each segment is a field plus flags. An index keeps its segments' field names
 * joined in Fields, and AddSegment rebuilds that list after each append. AddIndexSegment is called
 * once per segment: the first call for a name appends the index, and later calls add segments to
 * it and overwrite its number, flags and ACS. Names must be unique only by exact comparison within
 * the list, yet FindIndex looks them up ignoring case. A separate "number=name" list remembers
 * names by key number.
 */
#include "data/btrieve/btrvindex.h"

// --- TACSItem ---

const PropertyList &TACSItem::properties()
{
    using T = TACSItem;
    static const PropertyList list = Published<T>(TCollectionItem::properties())
        .string("FileName", &T::FileName, &T::SetFileName);
    return list;
}

QString TACSItem::DisplayName() const
{
    // An unnamed item shows its class name, so editors never list an empty entry.
    return m_fileName.isEmpty() ? ClassName() : m_fileName;
}

// --- TBTRVSegment ---

const PropertyList &TBTRVSegment::properties()
{
    using T = TBTRVSegment;
    static const PropertyList list = Published<T>(TCollectionItem::properties())
        .string("Field", &T::Field, &T::SetField)
        .set("Flags", &T::FlagBits, &T::SetFlagBits, BTIIndexFlagNames())
        .integer("NullValue", &T::NullValue, &T::SetNullValue);
    return list;
}

TBTRVIndex *TBTRVSegment::Index() const
{
    const auto *segments = qobject_cast<const TBTRVSegments *>(Collection());
    return segments ? segments->Index() : nullptr;
}

void TBTRVSegment::SetFlags(TBTIIndexFlags flags)
{
    const TBTRVIndex *index = Index();
    // The owning index's key-level flags are merged into every segment. A segment outside a
    // TBTRVSegments collection has no index and keeps only the flags given.
    m_flags = index ? flags | index->IndexFlags() : flags;
}

QString TBTRVSegment::DisplayName() const
{
    return m_field.isEmpty() ? ClassName() : m_field;
}

// --- TBTRVSegments ---

TBTRVSegments::TBTRVSegments(TBTRVIndex *index) : TCollectionOf<TBTRVSegment>(index), m_index(index)
{
}

TBTRVSegment *TBTRVSegments::AddSegment(const QString &field, TBTIIndexFlags flags, quint8 nullValue)
{
    TBTRVSegment *segment = Add();
    segment->SetField(field);
    segment->SetFlags(flags);
    segment->SetNullValue(nullValue);
    // Keeps Fields in step with the segments: segments on Name and City give "Name;City".
    m_index->UpdateFields();
    return segment;
}

// --- TBTRVIndex ---

const PropertyList &TBTRVIndex::properties()
{
    using T = TBTRVIndex;
    static const PropertyList list = Published<T>(TCollectionItem::properties())
        .set("IndexFlags", &T::IndexFlagBits, &T::SetIndexFlagBits, BTIIndexFlagNames())
        .string("Name", &T::Name, &T::SetName)
        .collection("Segments", &T::Segments)
        .integer("ACS", &T::ACS, &T::SetACS)
        .integer("Number", &T::Number, &T::SetNumber);
    return list;
}

TBTRVIndex::TBTRVIndex(QObject *parent) : TCollectionItem(parent), m_segments(new TBTRVSegments(this))
{
}

void TBTRVIndex::SetIndexFlags(TBTIIndexFlags flags)
{
    // Only the IndexLevelFlags bits stay on the index. Segment-level bits given here are dropped,
    // but AddIndexSegment still passes them whole to the segment.
    m_indexFlags = flags & IndexLevelFlags;
}

void TBTRVIndex::SetName(const QString &name)
{
    // The index itself is excluded, so reassigning its own name never raises. The test is exact,
    // so "Code" and "code" can coexist, and FindIndex then returns the earlier one.
    if (const auto *indexes = qobject_cast<const TBTRVIndexes *>(Collection());
        indexes && indexes->NamedExactly(name, this))
        throw Exception(QStringLiteral("Index with name %1 already exists.").arg(name));
    m_name = name;
}

QString TBTRVIndex::DisplayName() const
{
    return m_name.isEmpty() ? ClassName() : m_name;
}

void TBTRVIndex::UpdateFields()
{
    QStringList names;
    for (int i = 0; i < m_segments->Count(); ++i)
        names.append(m_segments->Items(i)->Field());
    m_fields = names.join(u';');
}

void TBTRVIndex::Assign(const TPersistent &source)
{
    const auto *other = qobject_cast<const TBTRVIndex *>(&source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // The name is checked against this index's own list, not the source's. Fields is copied as it
    // stands rather than rebuilt from the copied segments.
    SetIndexFlags(other->IndexFlags());
    SetName(other->Name());
    SetACS(other->ACS());
    SetNumber(other->Number());
    m_segments->Assign(*other->Segments());
    m_fields = other->Fields();
}

// --- TBTRVIndexes ---

TBTRVIndexes::TBTRVIndexes(const TBTRVTableInfo *table, QObject *parent)
    : TCollectionOf<TBTRVIndex>(parent), m_table(table)
{
}

TBTRVIndex *TBTRVIndexes::NamedExactly(const QString &name, const TBTRVIndex *except) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i) != except && Items(i)->Name() == name)
            return Items(i);
    return nullptr;
}

TBTRVIndex *TBTRVIndexes::FindIndex(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return Items(i);
    // With no table info the message carries an empty table name.
    throw Exception(QStringLiteral("Can't find index with name %1 on table %2")
                        .arg(name, m_table ? m_table->TableName() : QString()));
}

TBTRVIndex *TBTRVIndexes::AddIndexSegment(const QString &name, int number, quint8 acs, quint8 nullValue,
                                          const QString &field, TBTIIndexFlags flags)
{
    if (field.isEmpty())
        throw Exception(QStringLiteral("AField is empty string"));
    // Matched exactly, so a name differing only in case appends a second index.
    TBTRVIndex *index = NamedExactly(name);
    if (!index)
        index = Add();
    index->SetName(name);
    index->SetNumber(number);
    // Each call overwrites the flags, so the key-level part of the last segment's flags wins.
    index->SetIndexFlags(flags);
    index->SetACS(acs);
    // SetFlags runs after the index flags above are set, so this segment already carries them.
    index->Segments()->AddSegment(field, flags, nullValue);
    return index;
}

QString TBTRVIndexes::IndexNameByNumber(int number) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Number() == number)
            return Items(i)->Name();
    // For number 2 the prefix is "2=", and a line "2=ByCity" yields "ByCity". A defined index with
    // that number wins over any remembered line.
    const QString prefix = QString::number(number) + u'=';
    for (const QString &line : m_namesByNumber)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    // Neither source knows the number: its digits serve as the name.
    return QString::number(number);
}

void TBTRVIndexes::SetIndexNameByNumber(int number, const QString &name)
{
    // Only the first index with that number is renamed. If SetName raises for a clash, the name is
    // not remembered either.
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->Number() == number) {
            Items(i)->SetName(name);
            break;
        }
    }
    const QString prefix = QString::number(number) + u'=';
    // An existing line for the number is replaced, so each number keeps at most one line.
    for (QString &line : m_namesByNumber) {
        if (line.startsWith(prefix)) {
            line = prefix + name;
            return;
        }
    }
    m_namesByNumber.append(prefix + name);
}

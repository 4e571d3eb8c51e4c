/*
 * Publishes the stored fields of history items, grid columns and field editor items, and copies
 * history and editor items from items of the same class. EditTypeNames gives the enumeration's
 * names for streaming.
 */
#include "app/tabs/tabcollections.h"

const QStringList &EditTypeNames()
{
    // The order must follow TEditType, since a name's position in this list is taken as its value.
    static const QStringList names{"etNone", "etMemo", "etRich", "etXml", "etHtml", "etPicture"};
    return names;
}

const PropertyList &TTabHistoryItem::properties()
{
    static const PropertyList list = Published<TTabHistoryItem>(TCollectionItem::properties())
        .strings("SQL", &TTabHistoryItem::SQL, &TTabHistoryItem::SetSQL);
    return list;
}

void TTabHistoryItem::Assign(const TPersistent &source)
{
    const auto *item = qobject_cast<const TTabHistoryItem *>(&source);
    if (!item)
        AssignError(source);
    // Only the lines are copied.
    m_sql = item->m_sql;
}

const PropertyList &TTabColumn::properties()
{
    // FieldName and Width are plain fields, published through member pointers for both reading and
    // writing.
    static const PropertyList list = Published<TTabColumn>(TCollectionItem::properties())
        .string("FieldName", &TTabColumn::FieldName, &TTabColumn::FieldName)
        .integer("Width", &TTabColumn::Width, &TTabColumn::Width);
    return list;
}

const PropertyList &TEditItem::properties()
{
    static const PropertyList list = Published<TEditItem>(TCollectionItem::properties())
        .string("FieldName", &TEditItem::FieldName, &TEditItem::FieldName)
        .enumeration("EditType", &TEditItem::editType, &TEditItem::SetEditType, EditTypeNames());
    return list;
}

void TEditItem::Assign(const TPersistent &source)
{
    const auto *item = qobject_cast<const TEditItem *>(&source);
    if (!item)
        AssignError(source);
    FieldName = item->FieldName;
    EditType = item->EditType;
}

TEditItem *TEditItems::FindByFieldName(const QString &name) const
{
    // A linear search in item order, so the earliest match wins.
    for (int i = 0; i < Count(); ++i) {
        TEditItem *item = Items(i);
        if (item->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

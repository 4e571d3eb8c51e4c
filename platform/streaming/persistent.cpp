/*
 * Copies published properties between persistent objects and keeps collection items in an owning
 * list. AssignProperties walks this class's published list, handing object and collection
 * properties to the target's own Assign and copying the rest through get and set.
 * TCollection::Assign rebuilds its items through Add and each item's Assign. Items are parented to
 * the collection and deleted by Delete, Clear and the destructor.
 */
#include "platform/streaming/persistent.h"

#include "platform/core/exceptions.h"

// The stored callback, when present, can veto first. Objects and collections are stored when
// present, string lists when not empty, and other values when there is no default or the value
// differs from it.
bool PublishedProperty::isStored(const TPersistent &instance) const
{
    if (stored && !stored(instance))
        return false;
    switch (kind) {
    case PropertyKind::Collection:
    case PropertyKind::Object:
        return object(instance) != nullptr;
    case PropertyKind::Strings:
        return !get(instance).toStringList().isEmpty();
    default:
        return !defaultValue.isValid() || get(instance) != defaultValue;
    }
}

const PropertyList &TPersistent::properties()
{
    static const PropertyList none;
    return none;
}

// Matches names in any case and returns the first match, or null when none matches.
const PublishedProperty *TPersistent::FindProperty(const QString &name) const
{
    for (const PublishedProperty &p : publishedProperties())
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void TPersistent::Assign(const TPersistent &source)
{
    // The base class always raises; subclasses that support copying override Assign.
    AssignError(source);
}

void TPersistent::AssignError(const TPersistent &source) const
{
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(source.ClassName(), ClassName()));
}

void TPersistent::AssignProperties(const TPersistent &source)
{
    // The source must be of this class or derived from it, because its values are read through
    // this class's property list.
    if (!source.metaObject()->inherits(metaObject()))
        AssignError(source);
    for (const PublishedProperty &p : publishedProperties()) {
        switch (p.kind) {
        case PropertyKind::Collection:
        case PropertyKind::Object: {
            TPersistent *target = p.object(*this);
            const TPersistent *from = p.object(source);
            // When either side is null, the property is skipped.
            if (target && from)
                target->Assign(*from);
            break;
        }
        default:
            p.set(*this, p.get(source));
        }
    }
}

TComponent::TComponent(QObject *owner)
    : TPersistent(owner)
{
}

TComponent *TComponent::Owner() const
{
    return qobject_cast<TComponent *>(parent());
}

TCollection *TCollectionItem::Collection() const
{
    return qobject_cast<TCollection *>(parent());
}

int TCollectionItem::Index() const
{
    const TCollection *collection = Collection();
    // Gives -1 when the item belongs to no collection.
    return collection ? collection->IndexOf(this) : -1;
}

void TCollectionItem::Assign(const TPersistent &source)
{
    AssignProperties(source);
}

TCollection::TCollection(ItemFactory newItem, QObject *parent)
    : TPersistent(parent)
    , m_newItem(std::move(newItem))
{
}

TCollection::~TCollection()
{
    Clear();
}

TCollectionItem *TCollection::Add()
{
    // The factory's item is reparented to the collection and appended last.
    TCollectionItem *item = m_newItem();
    item->setParent(this);
    m_items << item;
    return item;
}

TCollectionItem *TCollection::Item(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items.at(index);
}

void TCollection::Delete(int index)
{
    // Item raises EListError for a bad index before anything is deleted.
    delete Item(index);
    m_items.removeAt(index);
}

void TCollection::Clear()
{
    qDeleteAll(m_items);
    m_items.clear();
}

void TCollection::Move(int from, int to)
{
    // Both indexes are checked through Item, which raises before the list is touched.
    Item(from);
    Item(to);
    m_items.move(from, to);
}

void TCollection::Assign(const TPersistent &source)
{
    const auto *other = qobject_cast<const TCollection *>(&source);
    if (!other)
        AssignError(source);
    // Returns before Clear, which would otherwise delete the very items being copied.
    if (other == this)
        return;
    Clear();
    for (const TCollectionItem *item : other->m_items)
        Add()->Assign(*item);
}

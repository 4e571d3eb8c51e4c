#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class TPersistent;
class TCollection;

// How a published property is streamed.
enum class PropertyKind {
    Integer,      // int
    Int64,        // qint64
    Float,        // double
    Boolean,      // bool
    String,       // QString; written when not empty
    Enumeration,  // int ordinal, written as its identifier
    Set,          // uint bit mask over identifiers, written as [a, b]
    Strings,      // QStringList, written as Name.Strings = (...) when not empty
    Collection,   // a TCollection the instance owns, written as < item ... end >
    Object        // a persistent object the instance owns, its properties written as Name.Property
};

// One published property: declared once per class, in declaration order,
// and used by the writer, the reader and Assign.
struct PublishedProperty
{
    QString name;
    PropertyKind kind = PropertyKind::Integer;
    QVariant defaultValue;       // a value equal to it is not written; none: always written
    QStringList identifiers;     // enumeration and set element names, by ordinal
    std::function<QVariant(const TPersistent &)> get;
    std::function<void(TPersistent &, const QVariant &)> set;
    std::function<TPersistent *(const TPersistent &)> object;   // Collection and Object kinds
    std::function<bool(const TPersistent &)> stored;            // written only when it holds

    // The stored rule and the default together: is the property written?
    bool isStored(const TPersistent &instance) const;
};

using PropertyList = QList<PublishedProperty>;

// Declares the published properties of a class that derives from a persistent
// class; the class defines `properties()` with a `Published<Class>` builder
// that starts from its base class's list.
#define PUBLISHED_PROPERTIES                                                     \
public:                                                                         \
    static const PropertyList &properties();                                   \
    const PropertyList &publishedProperties() const override { return properties(); }

// An object whose published properties can be streamed and assigned.
class TPersistent : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static const PropertyList &properties();
    virtual const PropertyList &publishedProperties() const { return properties(); }
    // Case-insensitive, as the streaming system looks names up.
    const PublishedProperty *FindProperty(const QString &name) const;

    QString ClassName() const { return QString::fromLatin1(metaObject()->className()); }

    // Copies what the source holds; the base raises "Cannot assign a X to a Y".
    virtual void Assign(const TPersistent &source);

protected:
    // Copies every published property of a source of this class or a subclass.
    void AssignProperties(const TPersistent &source);
    [[noreturn]] void AssignError(const TPersistent &source) const;
};

// A component: persistent, with a name and an owner that frees it. Children
// listed by GetChildren are written after the properties; on reading, the
// children named in the stream are created as components of the root.
class TComponent : public TPersistent
{
    Q_OBJECT
public:
    explicit TComponent(QObject *owner = nullptr);

    TComponent *Owner() const;
    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }

    virtual QList<TComponent *> GetChildren() const { return {}; }
    // A component just read from a stream, with the component that held it.
    virtual void SetParentComponent(TComponent *parent) {}
};

class TCollectionItem : public TPersistent
{
    Q_OBJECT
public:
    using TPersistent::TPersistent;

    TCollection *Collection() const;
    int Index() const;
    // From an item of the same class: every published property.
    void Assign(const TPersistent &source) override;
};

// An owned, ordered list of items of one class.
class TCollection : public TPersistent
{
    Q_OBJECT
public:
    using ItemFactory = std::function<TCollectionItem *()>;
    explicit TCollection(ItemFactory newItem, QObject *parent = nullptr);
    ~TCollection() override;

    int Count() const { return m_items.size(); }
    TCollectionItem *Add();
    // Raises EListError "List index out of bounds (i)".
    TCollectionItem *Item(int index) const;
    int IndexOf(const TCollectionItem *item) const { return m_items.indexOf(const_cast<TCollectionItem *>(item)); }
    void Delete(int index);
    void Clear();
    void Move(int from, int to);

    void Assign(const TPersistent &source) override;

private:
    ItemFactory m_newItem;
    QList<TCollectionItem *> m_items;
};

// A collection of items of class ItemClass, with typed access.
template <class ItemClass>
class TCollectionOf : public TCollection
{
public:
    explicit TCollectionOf(QObject *parent = nullptr)
        : TCollection([] { return new ItemClass; }, parent)
    {
    }
    ItemClass *Add() { return static_cast<ItemClass *>(TCollection::Add()); }
    ItemClass *Items(int index) const { return static_cast<ItemClass *>(TCollection::Item(index)); }
};

// Builds the property list of class T on top of its base class's list.
// Getters and setters are member functions of T (any return and argument
// types convertible to the property's value type) or its data members.
template <class T>
class Published
{
public:
    explicit Published(const PropertyList &inherited) : m_list(inherited) {}

    template <typename Get, typename Set>
    Published &integer(const char *name, Get get, Set set, std::optional<int> defaultValue = std::nullopt)
    {
        return scalar<int>(name, PropertyKind::Integer, get, set,
                           defaultValue ? QVariant(*defaultValue) : QVariant());
    }
    template <typename Get, typename Set>
    Published &int64(const char *name, Get get, Set set, std::optional<qint64> defaultValue = std::nullopt)
    {
        return scalar<qint64>(name, PropertyKind::Int64, get, set,
                              defaultValue ? QVariant(*defaultValue) : QVariant());
    }
    template <typename Get, typename Set>
    Published &floating(const char *name, Get get, Set set, double defaultValue = 0)
    {
        return scalar<double>(name, PropertyKind::Float, get, set, QVariant(defaultValue));
    }
    template <typename Get, typename Set>
    Published &boolean(const char *name, Get get, Set set, std::optional<bool> defaultValue = std::nullopt)
    {
        return scalar<bool>(name, PropertyKind::Boolean, get, set,
                            defaultValue ? QVariant(*defaultValue) : QVariant());
    }
    template <typename Get, typename Set>
    Published &string(const char *name, Get get, Set set)
    {
        return scalar<QString>(name, PropertyKind::String, get, set, QVariant(QString()));
    }
    // A character, streamed as a one-character string (#0 for none) and
    // always written.
    template <typename Get, typename Set>
    Published &character(const char *name, Get get, Set set)
    {
        PublishedProperty p;
        p.name = QString::fromLatin1(name);
        p.kind = PropertyKind::String;
        p.get = [get](const TPersistent &instance) {
            return QVariant(QString(QChar(std::invoke(get, static_cast<const T &>(instance)))));
        };
        p.set = [set](TPersistent &instance, const QVariant &value) {
            const QString text = value.toString();
            std::invoke(set, static_cast<T &>(instance), text.isEmpty() ? QChar() : text.at(0));
        };
        m_list << p;
        return *this;
    }
    template <typename Get, typename Set>
    Published &strings(const char *name, Get get, Set set)
    {
        return scalar<QStringList>(name, PropertyKind::Strings, get, set, QVariant());
    }
    // An enumeration with its identifiers by ordinal.
    template <typename Get, typename Set>
    Published &enumeration(const char *name, Get get, Set set, const QStringList &identifiers,
                           std::optional<int> defaultValue = std::nullopt)
    {
        PublishedProperty p = accessor<int>(name, PropertyKind::Enumeration, get, set);
        p.identifiers = identifiers;
        if (defaultValue)
            p.defaultValue = *defaultValue;
        m_list << p;
        return *this;
    }
    // A set as a bit mask (bit n for identifier n).
    template <typename Get, typename Set>
    Published &set(const char *name, Get get, Set set, const QStringList &identifiers, uint defaultValue = 0)
    {
        PublishedProperty p = accessor<uint>(name, PropertyKind::Set, get, set);
        p.identifiers = identifiers;
        p.defaultValue = defaultValue;
        m_list << p;
        return *this;
    }
    template <typename Get>
    Published &collection(const char *name, Get get)
    {
        return owned(name, PropertyKind::Collection, get);
    }
    template <typename Get>
    Published &object(const char *name, Get get)
    {
        return owned(name, PropertyKind::Object, get);
    }
    // The last property has no default: it is always written.
    Published &noDefault()
    {
        m_list.last().defaultValue = QVariant();
        return *this;
    }
    // The last property is written only when the rule holds.
    template <typename Rule>
    Published &storedWhen(Rule rule)
    {
        m_list.last().stored = [rule](const TPersistent &p) {
            return bool(std::invoke(rule, static_cast<const T &>(p)));
        };
        return *this;
    }

    operator PropertyList() const { return m_list; }

private:
    template <typename> struct SetterArgument;
    template <typename R, typename C, typename A>
    struct SetterArgument<R (C::*)(A)> { using type = std::decay_t<A>; };
    template <typename C, typename A>
    struct SetterArgument<A C::*> { using type = A; };

    template <typename V, typename Get, typename Set>
    static PublishedProperty accessor(const char *name, PropertyKind kind, Get get, Set set)
    {
        using Argument = typename SetterArgument<Set>::type;
        PublishedProperty p;
        p.name = QString::fromLatin1(name);
        p.kind = kind;
        p.get = [get](const TPersistent &instance) {
            return QVariant::fromValue(V(std::invoke(get, static_cast<const T &>(instance))));
        };
        p.set = [set](TPersistent &instance, const QVariant &value) {
            const auto argument = static_cast<Argument>(value.value<V>());
            if constexpr (std::is_member_object_pointer_v<Set>)
                static_cast<T &>(instance).*set = argument;
            else
                std::invoke(set, static_cast<T &>(instance), argument);
        };
        return p;
    }

    template <typename V, typename Get, typename Set>
    Published &scalar(const char *name, PropertyKind kind, Get get, Set set, const QVariant &defaultValue)
    {
        PublishedProperty p = accessor<V>(name, kind, get, set);
        p.defaultValue = defaultValue;
        m_list << p;
        return *this;
    }
    template <typename Get>
    Published &owned(const char *name, PropertyKind kind, Get get)
    {
        PublishedProperty p;
        p.name = QString::fromLatin1(name);
        p.kind = kind;
        p.object = [get](const TPersistent &instance) -> TPersistent * {
            return std::invoke(get, static_cast<const T &>(instance));
        };
        m_list << p;
        return *this;
    }

    PropertyList m_list;
};

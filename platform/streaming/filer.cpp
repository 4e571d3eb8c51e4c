/*
 * Converts components to and from the object-stream tree. TWriter walks a component's published
 * properties and flattens nested objects into dotted names ("Font.Size"). It writes string lists
 * under a trailing ".Strings" segment and collections as lists of per-item property lists, and
 * takes children from GetChildren. TReader walks the same names back, finding each segment with
 * FindProperty, and creates child objects through the class registry it was given. Each property
 * or child that fails is offered to Error; the default refuses, so the first failure is raised.
 */
#include "platform/streaming/filer.h"

#include "platform/core/exceptions.h"

#include <QWidget>

// Built on first call, so it exists whenever a caller first reaches it, whatever order static
// objects are initialized in.
TClassRegistry<TComponent> &RegisteredClasses()
{
    static TClassRegistry<TComponent> classes;
    return classes;
}

TClassRegistry<QWidget, QWidget> &RegisteredControls()
{
    static TClassRegistry<QWidget, QWidget> controls;
    return controls;
}

namespace {

// Maps a scalar property's value to its stream form. Object, Collection and Strings kinds are
// handled by writeProperties and never reach here. Integers take the smallest integer type that
// holds them (fromInteger), and floats are always written as vaExtended.
StreamValue scalarValue(const PublishedProperty &p, const QVariant &value)
{
    switch (p.kind) {
    case PropertyKind::Integer:
    case PropertyKind::Int64:
        return StreamValue::fromInteger(value.toLongLong());
    case PropertyKind::Float: {
        StreamValue v;
        v.type = TValueType::vaExtended;
        v.number = value.toDouble();
        return v;
    }
    case PropertyKind::Boolean:
        return StreamValue::fromBoolean(value.toBool());
    case PropertyKind::String:
        return StreamValue::fromString(value.toString());
    // An ordinal within identifiers is written as that identifier's name; any other ordinal is
    // written as a plain integer.
    case PropertyKind::Enumeration: {
        const int ordinal = value.toInt();
        if (ordinal >= 0 && ordinal < p.identifiers.size())
            return StreamValue::fromIdent(p.identifiers.at(ordinal));
        return StreamValue::fromInteger(ordinal);
    }
    // Bit i of the value selects identifier i: bits 5 (binary 101) over identifiers a, b, c give
    // the set [a, c]. Bits at or past the identifiers' count are dropped.
    case PropertyKind::Set: {
        StreamValue v;
        v.type = TValueType::vaSet;
        const uint bits = value.toUInt();
        for (int i = 0; i < p.identifiers.size(); ++i)
            if (bits & (1u << i))
                v.identifiers << p.identifiers.at(i);
        return v;
    }
    default:
        break;
    }
    Q_UNREACHABLE();
}

// Appends each stored property of instance to out, named with prefix. A nested object adds no
// entry of its own: its properties follow under "name.", so an object Font with Size 10 becomes
// "Font.Size". Collection items start again with an empty prefix, since each item's list holds
// only its own properties.
void writeProperties(const TPersistent &instance, const QString &prefix, std::vector<StreamProperty> &out)
{
    for (const PublishedProperty &p : instance.publishedProperties()) {
        if (!p.isStored(instance))
            continue;
        const QString name = prefix + p.name;
        switch (p.kind) {
        case PropertyKind::Object:
            writeProperties(*p.object(instance), name + QLatin1Char('.'), out);
            break;
        case PropertyKind::Collection: {
            const auto *collection = static_cast<const TCollection *>(p.object(instance));
            StreamValue value;
            value.type = TValueType::vaCollection;
            for (int i = 0; i < collection->Count(); ++i) {
                StreamValue item;
                item.type = TValueType::vaList;
                item.properties = TWriter::WriteProperties(*collection->Item(i));
                value.list.push_back(std::move(item));
            }
            out.push_back({name, std::move(value)});
            break;
        }
        case PropertyKind::Strings: {
            StreamValue value;
            value.type = TValueType::vaList;
            for (const QString &line : p.get(instance).toStringList())
                value.list.push_back(StreamValue::fromString(line));
            // ReadProperty expects this ".Strings" suffix after a string-list property's name.
            out.push_back({name + QLatin1String(".Strings"), std::move(value)});
            break;
        }
        default:
            out.push_back({name, scalarValue(p, p.get(instance))});
        }
    }
}

[[noreturn]] void invalidValue()
{
    throw EReadError(QStringLiteral("Invalid property value"));
}

[[noreturn]] void invalidPath()
{
    throw EReadError(QStringLiteral("Invalid property path"));
}

// Case-insensitive position of identifier in p's identifiers; an unknown name raises Invalid
// property value.
int identifierIndex(const PublishedProperty &p, const QString &identifier)
{
    for (int i = 0; i < p.identifiers.size(); ++i)
        if (p.identifiers.at(i).compare(identifier, Qt::CaseInsensitive) == 0)
            return i;
    invalidValue();
}

// Checks the stream type against the property kind and converts the value; any mismatch raises
// Invalid property value. Integer refuses values outside int's range, while Float also accepts an
// integer.
QVariant scalarFromStream(const PublishedProperty &p, const StreamValue &value)
{
    switch (p.kind) {
    case PropertyKind::Integer:
        if (!value.isInteger() || value.integer < INT_MIN || value.integer > INT_MAX)
            invalidValue();
        return int(value.integer);
    case PropertyKind::Int64:
        if (!value.isInteger())
            invalidValue();
        return value.integer;
    case PropertyKind::Float:
        if (value.isFloat())
            return value.number;
        if (value.isInteger())
            return double(value.integer);
        invalidValue();
    case PropertyKind::Boolean:
        if (value.type != TValueType::vaTrue && value.type != TValueType::vaFalse)
            invalidValue();
        return value.type == TValueType::vaTrue;
    case PropertyKind::String:
        if (!value.isString())
            invalidValue();
        return value.text;
    case PropertyKind::Enumeration:
        if (value.type != TValueType::vaIdent)
            invalidValue();
        return identifierIndex(p, value.text);
    // Each identifier sets the bit at its index, so [a, c] over a, b, c gives 5. A repeated
    // identifier sets the same bit again.
    case PropertyKind::Set: {
        if (value.type != TValueType::vaSet)
            invalidValue();
        uint bits = 0;
        for (const QString &identifier : value.identifiers)
            bits |= 1u << identifierIndex(p, identifier);
        return bits;
    }
    default:
        invalidValue();
    }
}

// Only a vaList whose items are all strings is accepted.
QStringList stringsFromStream(const StreamValue &value)
{
    if (value.type != TValueType::vaList)
        invalidValue();
    QStringList lines;
    for (const StreamValue &line : value.list) {
        if (!line.isString())
            invalidValue();
        lines << line.text;
    }
    return lines;
}

} // namespace

// Recursive: each child from GetChildren becomes a nested object, in the order listed.
StreamObject TWriter::WriteComponent(const TComponent &component)
{
    StreamObject object;
    object.className = component.ClassName();
    object.name = component.Name();
    object.properties = WriteProperties(component);
    for (const TComponent *child : component.GetChildren())
        object.children.push_back(WriteComponent(*child));
    return object;
}

std::vector<StreamProperty> TWriter::WriteProperties(const TPersistent &instance)
{
    std::vector<StreamProperty> properties;
    writeProperties(instance, QString(), properties);
    return properties;
}

TReader::TReader(const TClassRegistry<TComponent> &classes)
    : m_classes(classes)
{
}

// The default refuses every error, so ReadProperties and ReadChild rethrow it. A subclass returns
// true to skip the item and go on.
bool TReader::Error(const QString &)
{
    return false;
}

// Children are created with root as their owner, whatever level they stand at.
void TReader::ReadRootComponent(TComponent &root, const StreamObject &object)
{
    ReadProperties(root, object.properties);
    for (const StreamObject &child : object.children)
        ReadChild(root, root, child);
}

// EAbort is always rethrown without reaching Error. Other Exception types go to Error, and when
// Error handles one the next property is read. Any other exception passes through untouched.
void TReader::ReadProperties(TPersistent &instance, const std::vector<StreamProperty> &properties)
{
    for (const StreamProperty &property : properties) {
        try {
            ReadProperty(instance, property);
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            if (!Error(e.message()))
                throw;
        }
    }
}

// Walks the dotted name one segment at a time. "Font.Size" steps into the object Font and then
// sets Size; "Lines.Strings" sets the string list Lines and must end there. An object may not be
// the last segment, and a collection or scalar may not be followed by more segments.
void TReader::ReadProperty(TPersistent &instance, const StreamProperty &property)
{
    const QStringList path = property.name.split(QLatin1Char('.'));
    TPersistent *current = &instance;
    for (int i = 0; i < path.size(); ++i) {
        const PublishedProperty *p = current->FindProperty(path.at(i));
        if (!p)
            throw EReadError(QStringLiteral("Property %1 does not exist").arg(path.at(i)));
        const bool last = i == path.size() - 1;
        switch (p->kind) {
        case PropertyKind::Object:
            if (last)
                invalidValue();
            // A null object on the path cannot be stepped into, so the path is refused.
            current = p->object(*current);
            if (!current)
                invalidPath();
            continue;
        case PropertyKind::Strings:
            if (last)
                invalidValue();
            if (i != path.size() - 2 || path.at(i + 1).compare(QLatin1String("Strings"), Qt::CaseInsensitive) != 0)
                invalidPath();
            p->set(*current, stringsFromStream(property.value));
            return;
        case PropertyKind::Collection:
            if (!last)
                invalidPath();
            if (property.value.type != TValueType::vaCollection)
                invalidValue();
            ReadCollection(*static_cast<TCollection *>(p->object(*current)), property.value);
            return;
        default:
            if (!last)
                invalidPath();
            p->set(*current, scalarFromStream(*p, property.value));
            return;
        }
    }
}

// Clearing first makes the stream's items replace the collection's existing items instead of
// adding to them. Each item's properties are read with the same per-property error handling, and
// item order values are not used.
void TReader::ReadCollection(TCollection &collection, const StreamValue &value)
{
    collection.Clear();
    for (const StreamValue &item : value.list)
        ReadProperties(*collection.Add(), item.properties);
}

// The child is owned by root but is attached to parent only after its properties and its own
// children are read. A child that fails part way is therefore deleted before it ever joins parent,
// and when Error handles the failure that child is skipped.
void TReader::ReadChild(TComponent &root, TComponent &parent, const StreamObject &object)
{
    TComponent *child = nullptr;
    try {
        child = m_classes.Create(object.className, &root);
        child->SetName(object.name);
        ReadProperties(*child, object.properties);
        for (const StreamObject &grandchild : object.children)
            ReadChild(root, *child, grandchild);
        child->SetParentComponent(&parent);
    } catch (const EAbort &) {
        delete child;
        throw;
    } catch (const Exception &e) {
        delete child;
        if (!Error(e.message()))
            throw;
    }
}

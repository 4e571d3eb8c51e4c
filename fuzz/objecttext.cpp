// Object text as the workspace and connection files hold it: read into a
// small family of classes with every kind of property, and converted to the
// binary form and back.

#include "foundation/dfmutils.h"
#include "platform/core/exceptions.h"
#include "platform/streaming/objectstream.h"

#include <QBuffer>

namespace {

// A collection element with a string and an integer, so that item blocks under Items have
// properties to set.
class TFuzzItem : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TCollectionItem::TCollectionItem;
    QString FieldName;
    int Width = 0;
};

const PropertyList &TFuzzItem::properties()
{
    static const PropertyList list = Published<TFuzzItem>(TCollectionItem::properties())
        .string("FieldName", &TFuzzItem::FieldName, &TFuzzItem::FieldName)
        .integer("Width", &TFuzzItem::Width, &TFuzzItem::Width);
    return list;
}

// A persistent that is not a component, reached only as the root's nested Inner object.
class TFuzzInner : public TPersistent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TPersistent::TPersistent;
    QString Host;
    int Port = 0;
};

const PropertyList &TFuzzInner::properties()
{
    static const PropertyList list = Published<TFuzzInner>(TPersistent::properties())
        .string("Host", &TFuzzInner::Host, &TFuzzInner::Host)
        .integer("Port", &TFuzzInner::Port, &TFuzzInner::Port);
    return list;
}

// Its values match, in order, the names listed for Kind below.
enum TFuzzKind { fkOne, fkTwo, fkThree };

// The root the text is read into, with one published property of each kind: integer, 64-bit
// integer, boolean, string, enumeration, set, string list, collection and nested object.
class TFuzzRoot : public TComponent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TComponent::TComponent;
    int Count = 0;
    qint64 Big = 0;
    bool Enabled = true;
    QString Caption;
    TFuzzKind Kind = fkOne;
    uint Options = 0;
    QStringList Lines;
    // Items and Inner are made with the root as owner, so both exist before the text is read and
    // their properties are read into them.
    TCollectionOf<TFuzzItem> *Items = new TCollectionOf<TFuzzItem>(this);
    TFuzzInner *Inner = new TFuzzInner(this);
    TFuzzKind kind() const { return Kind; }
    void setKind(TFuzzKind k) { Kind = k; }
};

const PropertyList &TFuzzRoot::properties()
{
    using T = TFuzzRoot;
    // Built once from TComponent's list extended with the root's own; the trailing arguments of
    // some entries match the fields' initial values.
    static const PropertyList list = Published<T>(TComponent::properties())
        .integer("Count", &T::Count, &T::Count, 0)
        .int64("Big", &T::Big, &T::Big, 0)
        .boolean("Enabled", &T::Enabled, &T::Enabled, true)
        .string("Caption", &T::Caption, &T::Caption)
        .enumeration("Kind", &T::kind, &T::setKind, {"fkOne", "fkTwo", "fkThree"}, fkOne)
        .set("Options", &T::Options, &T::Options, {"foFirst", "foSecond", "foThird"})
        .strings("Lines", &T::Lines, &T::Lines)
        .collection("Items", &T::Items)
        .object("Inner", &T::Inner);
    return list;
}

class TFuzzChild : public TComponent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TComponent::TComponent;
    QString Title;
};

const PropertyList &TFuzzChild::properties()
{
    static const PropertyList list = Published<TFuzzChild>(TComponent::properties())
        .string("Title", &TFuzzChild::Title, &TFuzzChild::Title);
    return list;
}

QStringList linesOf(const QByteArray &bytes)
{
    // CRLF becomes LF first, so that lines split at LF keep no trailing carriage return.
    QString text = DecodeObjectText(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.split(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        // Registered once, so that a child object in the text naming TFuzzChild can be made by
        // class name.
        RegisteredClasses().Register<TFuzzChild>();
        return true;
    }();
    Q_UNUSED(registered);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        // A fresh root per input, so values from an earlier input never carry over.
        TFuzzRoot root;
        StringsToComponent(root, linesOf(bytes), false);
    } catch (const Exception &) {
    }
    try {
        QBuffer text;
        text.setData(bytes);
        text.open(QIODevice::ReadOnly);
        QBuffer binary;
        binary.open(QIODevice::ReadWrite);
        // Read back to text only when the binary form was produced; the buffer is rewound because
        // writing left its position at the end.
        if (TextToBinary(text, binary)) {
            binary.seek(0);
            QBuffer back;
            back.open(QIODevice::WriteOnly);
            BinaryToText(binary, back);
        }
    } catch (const Exception &) {
    }
    return 0;
}

#include "objecttext.moc"

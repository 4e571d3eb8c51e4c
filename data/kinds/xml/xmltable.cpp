/*
 * Publishes the table's settings as named properties for streaming and derives two views of its
 * path settings: the record element's name and the root's steps.
 */
#include "data/kinds/xml/xmltable.h"

// The list is built once, on first call. It starts from the base item's properties and adds these
// in this order. Fields is reached through a const_cast because the getter is const.
const PropertyList &TXmlTable::properties()
{
    using T = TXmlTable;
    // no defaults: every property but an empty text is written
    static const PropertyList list = Published<T>(TCollectionItem::properties())
        .string("FileName", &T::FileName, &T::SetFileName)
        .string("Root", &T::Root, &T::SetRoot)
        .collection("Fields", [](const T &t) { return const_cast<TTxtFields *>(&t.Fields()); })
        .string("RecordNode", &T::RecordNode, &T::SetRecordNode)
        .boolean("AttributesAsFields", &T::AttributesAsFields, &T::SetAttributesAsFields)
        .boolean("ExpandNodeAsFields", &T::ExpandNodeAsFields, &T::SetExpandNodeAsFields)
        .character("ThousandSeparator", &T::ThousandSeparator, &T::SetThousandSeparator)
        .character("DecimalSeparator", &T::DecimalSeparator, &T::SetDecimalSeparator)
        .string("DateFormat", &T::DateFormat, &T::SetDateFormat)
        .string("EmptyDate", &T::EmptyDate, &T::SetEmptyDate)
        .string("TimeFormat", &T::TimeFormat, &T::SetTimeFormat)
        .string("EmptyTime", &T::EmptyTime, &T::SetEmptyTime)
        .string("BoolTrue", &T::BoolTrue, &T::SetBoolTrue)
        .string("BoolFalse", &T::BoolFalse, &T::SetBoolFalse);
    return list;
}

QString TXmlTable::RecordName() const
{
    // When there is no "/", lastIndexOf gives -1, so the whole text is kept: "/a/b/record" gives
    // "record" and "record" stays "record". A trailing "/" or an empty RecordNode gives an empty
    // name.
    return m_recordNode.mid(m_recordNode.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList TXmlTable::RootSteps() const
{
    // "/a/b" gives ["a", "b"]. Doubled or edge slashes add no empty steps, and an empty Root gives
    // an empty list.
    return m_root.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

/*
 * Keeps a statement's parameter values in order. Each copied text or bytes value goes into one
 * shared byte buffer, and its item records an offset there instead of a pointer, because the
 * buffer can move as it grows. At rebuilds the pointer from that offset on every read. Values held
 * as QVariants sit in a separate list, which their item's At indexes instead. Variant and Variants
 * turn any item into the QVariant the row store would read.
 */
#include "platform/dataset/statementvalues.h"

#include "platform/core/utf8text.h"
#include "platform/dataset/variants.h"

#include <QByteArray>

#include <cstring>

QVariant StoredVariant(const TStoredValue &value)
{
    switch (value.Kind) {
    case TStoredValue::Integer: return value.IntValue;
    case TStoredValue::Float: return value.FloatValue;
    case TStoredValue::Text: return TextFromUtf8(value.Data, value.Size);
    case TStoredValue::Bytes: return QByteArray(value.Data, value.Size);
    default: return Null();
    }
}

void TStatementValues::Append(const TStoredValue &value)
{
    Q_ASSERT(value.Kind != TStoredValue::Other);
    if (value.Kind != TStoredValue::Text && value.Kind != TStoredValue::Bytes) {
        m_items.push_back(TItem{value, -1});
        return;
    }
    // The offset is taken before the insert. An empty text still gets an offset, even though no
    // bytes are added.
    m_items.push_back(TItem{value, qsizetype(m_bytes.size())});
    if (value.Size > 0)
        m_bytes.insert(m_bytes.end(), value.Data, value.Data + value.Size);
}

void TStatementValues::Append(const QVariant &value)
{
    TStoredValue other;
    other.Kind = TStoredValue::Other;
    // Here At indexes m_variants, not m_bytes. The Other kind tells At to leave Data alone.
    m_items.push_back(TItem{other, m_variants.size()});
    m_variants.append(value);
}

void TStatementValues::Append(const TStatementValues &other, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i) {
        const TStoredValue value = other.At(i);
        // Default is checked first, so a default is copied as a default rather than as the Null
        // its stored value reads as.
        if (other.IsDefault(i))
            AppendDefault();
        else if (value.Kind == TStoredValue::Other)
            Append(other.VariantAt(i));
        else
            Append(value);
    }
}

TStoredValue TStatementValues::At(qsizetype i) const
{
    const TItem &item = m_items[size_t(i)];
    TStoredValue value = item.Value;
    if (value.Kind != TStoredValue::Text && value.Kind != TStoredValue::Bytes)
        return value;
    // an empty text has data too: a text of no data would read as no value
    if (value.Size == 0)
        value.Data = "";
    else if (item.At >= 0)
        value.Data = m_bytes.data() + item.At;
    return value;
}

QVariant TStatementValues::Variant(qsizetype i) const
{
    const TStoredValue value = At(i);
    return value.Kind == TStoredValue::Other ? VariantAt(i) : StoredVariant(value);
}

QVariantList TStatementValues::Variants() const
{
    QVariantList values;
    values.reserve(Count());
    for (qsizetype i = 0; i < Count(); ++i)
        values << Variant(i);
    return values;
}

void TStatementValues::Clear()
{
    m_items.clear();
    m_bytes.clear();
    m_variants.clear();
}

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
    TItem item{value.Kind, {0}, 0, 0};
    switch (value.Kind) {
    case TStoredValue::Integer:
        item.IntValue = value.IntValue;
        break;
    case TStoredValue::Float:
        item.FloatValue = value.FloatValue;
        break;
    case TStoredValue::Text: case TStoredValue::Bytes:
        item.At = qsizetype(m_bytes.size());
        item.Size = value.Size;
        m_bytes.resize(m_bytes.size() + size_t(value.Size));
        if (value.Size > 0)
            std::memcpy(m_bytes.data() + item.At, value.Data, size_t(value.Size));
        break;
    default:
        break;
    }
    m_items.push_back(item);
}

void TStatementValues::Append(const QVariant &value)
{
    m_items.push_back(TItem{TStoredValue::Other, {0}, m_variants.size(), 0});
    m_variants.append(value);
}

void TStatementValues::Append(const TStatementValues &other, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i) {
        const TStoredValue value = other.At(i);
        if (value.Kind == TStoredValue::Other)
            Append(other.VariantAt(i));
        else
            Append(value);
    }
}

TStoredValue TStatementValues::At(qsizetype i) const
{
    const TItem &item = m_items[size_t(i)];
    TStoredValue value;
    value.Kind = item.Kind;
    switch (item.Kind) {
    case TStoredValue::Integer:
        value.IntValue = item.IntValue;
        break;
    case TStoredValue::Float:
        value.FloatValue = item.FloatValue;
        break;
    case TStoredValue::Text: case TStoredValue::Bytes:
        // an empty text has data too: a text of no data would read as no value
        value.Data = item.Size > 0 ? m_bytes.data() + item.At : "";
        value.Size = item.Size;
        break;
    default:
        break;
    }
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

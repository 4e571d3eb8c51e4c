#pragma once

#include "platform/dataset/storedvalue.h"

#include <QVariant>
#include <QVariantList>

#include <vector>

// The values of a statement's parameters, in order, held for as long as the
// statement needs them: each in the form a row store keeps it (TStoredValue,
// its text or bytes copied into the list's own memory), or a QVariant where
// it has none. A statement of a database that takes such forms (SQLite's)
// binds them without a QVariant in between; any other reads Variant(). A
// parameter may also be the column's default, for a statement that can
// give it (TSqlStatement::ExecRows).
class TStatementValues
{
public:
    qsizetype Count() const { return qsizetype(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Appends a value in its stored form (not Other), copying its text or bytes.
    void Append(const TStoredValue &value);
    // The same without a copy: its text or bytes must stay until the list is cleared.
    void Refer(const TStoredValue &value) { m_items.push_back(TItem{value, -1}); }
    void Append(const QVariant &value);
    // Appends the column's default: what the column holds when a row leaves it out.
    void AppendDefault() { m_items.push_back(TItem{TStoredValue{}, DefaultAt}); }
    bool IsDefault(qsizetype i) const { return m_items[size_t(i)].At == DefaultAt; }
    // count values of another list, from its value from on.
    void Append(const TStatementValues &other, qsizetype from, qsizetype count);
    // The value at i as stored; Other for one held as a QVariant, Null for a
    // default. A text's or bytes' data stays valid until the list changes.
    TStoredValue At(qsizetype i) const;
    // The QVariant of a value held as one (At gives Other).
    const QVariant &VariantAt(qsizetype i) const { return m_variants.at(m_items[size_t(i)].At); }
    // Any value as a QVariant; a stored one as the row store reads it (a text
    // byte for byte, see platform/core/utf8text.h).
    QVariant Variant(qsizetype i) const;
    QVariantList Variants() const;
    // Empties the list; its memory serves again.
    void Clear();

private:
    struct TItem
    {
        TStoredValue Value;   // a copied text's or bytes' Data is at At in m_bytes
        qsizetype At;         // a copied text's or bytes' place in m_bytes, a QVariant's in m_variants; -1 for none
    };
    static constexpr qsizetype DefaultAt = -2;   // the At of a default

    std::vector<TItem> m_items;
    std::vector<char> m_bytes;
    QVariantList m_variants;
};

// A stored value as a QVariant, as the row store reads it.
QVariant StoredVariant(const TStoredValue &value);

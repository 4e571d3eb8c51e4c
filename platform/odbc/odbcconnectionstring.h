#pragma once

#include <QList>
#include <QString>

// An ODBC connection string: "key=value" entries separated by ";". A value
// that holds ";", braces or blanks at its ends is written between braces, a
// closing brace inside it doubled ("PWD={a;b}}c}" is the value a;b}c). Keys
// are compared without regard to letter case; the entries keep their order.
class TOdbcConnectionString
{
public:
    struct TEntry
    {
        QString Key;
        QString Value;
    };
    // An entry and where its value stands in the text: from its first
    // character that is no blank up to the ";" that ends the entry (or the
    // text's end); a value in braces or quotes is written from InnerStart to
    // InnerEnd, its closing character doubled. Whatever stands between the
    // closing brace or quote and the ";" belongs to the value's place, though
    // not to the value.
    struct TSpan
    {
        QString Key;
        QString Value;
        int ValueStart;
        int ValueEnd;
        int InnerStart;
        int InnerEnd;
    };

    TOdbcConnectionString() = default;
    // Reads a string; empty entries are dropped, an entry without "=" is a
    // key with an empty value, and an unclosed brace runs to the end.
    static TOdbcConnectionString Parse(const QString &text);
    // The places of the entries of a string, in their order; empty entries
    // and keys without a value are passed over. With quotes, a value may also
    // stand in double or single quotes as OLE DB reads it (a quote doubled
    // inside stands for itself), else only in braces as ODBC reads it.
    static QList<TSpan> Spans(const QString &text, bool quotes);
    // The entries written out; a driver's name is always braced, as is usual.
    QString ToString() const;

    const QList<TEntry> &Entries() const { return m_entries; }
    bool Contains(const QString &key) const { return IndexOf(key) >= 0; }
    // The value of the first entry of that key; empty when there is none.
    QString Value(const QString &key) const;
    // The value of the first of the keys that has a non-empty value.
    QString FirstValue(const QStringList &keys) const;
    // Replaces the value of the key's entry, or appends one.
    void SetValue(const QString &key, const QString &value);
    // Removes every entry of the key.
    void Remove(const QString &key);

private:
    int IndexOf(const QString &key) const;

    QList<TEntry> m_entries;
};

// The keys by which connection strings name a user and a password.
const QStringList &OdbcUserKeys();
const QStringList &OdbcPasswordKeys();

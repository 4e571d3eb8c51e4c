/*
 * Parses and writes ODBC connection strings. ReadEntries walks the text one entry at a time,
 * splits each at its first "=", and hands the value part to ReadValue, which gives back the value
 * and its character positions. Parse keeps only keys and values, while Spans keeps the positions
 * so the text can be edited in place. ToString writes the entries back, bracing where needed.
 * Lookups ignore letter case and act on the first matching entry, except Remove, which drops them
 * all.
 */
#include "platform/odbc/odbcconnectionstring.h"

#include <functional>

namespace {

// Reads the value that follows the "=" at position i - 1: its place, and its
// text with doubled closing characters undone; i is left after the ";" that
// ends the entry.
void ReadValue(const QString &text, int &i, bool quotes, TOdbcConnectionString::TSpan &span)
{
    int start = i;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    span.ValueStart = start;
    const QChar open = start < text.size() ? text.at(start) : QChar();
    QChar close;
    if (open == QLatin1Char('{'))
        close = QLatin1Char('}');
    else if (quotes && (open == QLatin1Char('"') || open == QLatin1Char('\'')))
        close = open;
    // An unbraced value runs to the next ";" and is trimmed, and its inner and outer places
    // coincide. For example, in "UID= bob ;PWD=x" with i at 4, start is 5, ValueEnd is 9, Value is
    // "bob" and i becomes 10.
    if (close.isNull()) {
        const int end = text.indexOf(QLatin1Char(';'), i);
        span.ValueEnd = end < 0 ? int(text.size()) : end;
        span.InnerStart = span.ValueStart;
        span.InnerEnd = span.ValueEnd;
        i = end < 0 ? int(text.size()) : end + 1;
        span.Value = text.mid(start, span.ValueEnd - start).trimmed();
        return;
    }
    QString &value = span.Value;
    int j = start + 1;
    span.InnerStart = j;
    // If the closing character never comes, InnerEnd stays at the text's end, and the value takes
    // in every ";" up to there.
    span.InnerEnd = int(text.size());
    while (j < text.size()) {
        const QChar c = text.at(j);
        if (c == close) {
            // A doubled closing character stands for one: "{a}}b}" gives the value a}b, with
            // InnerEnd at the last brace.
            if (j + 1 < text.size() && text.at(j + 1) == close) {
                value += c;
                j += 2;
                continue;
            }
            span.InnerEnd = j;
            ++j;
            break;
        }
        value += c;
        ++j;
    }
    // whatever stands between the closing character and the ";" is dropped
    const int end = text.indexOf(QLatin1Char(';'), j);
    span.ValueEnd = end < 0 ? int(text.size()) : end;
    i = end < 0 ? int(text.size()) : end + 1;
}

// Reads the string's entries from the start: each with its place.
void ReadEntries(const QString &text, bool quotes, const std::function<void(const TOdbcConnectionString::TSpan &)> &entry)
{
    int i = 0;
    while (i < text.size()) {
        const int equals = text.indexOf(QLatin1Char('='), i);
        const int semicolon = text.indexOf(QLatin1Char(';'), i);
        TOdbcConnectionString::TSpan span{};
        // When no "=" comes before the next ";", the entry is a key alone. Its places are set to
        // -1, which is how Spans passes it over.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // a key without a value
            const int end = semicolon < 0 ? int(text.size()) : semicolon;
            span.Key = text.mid(i, end - i).trimmed();
            span.ValueStart = span.ValueEnd = span.InnerStart = span.InnerEnd = -1;
            if (!span.Key.isEmpty())
                entry(span);
            i = end + 1;
            continue;
        }
        span.Key = text.mid(i, equals - i).trimmed();
        i = equals + 1;
        ReadValue(text, i, quotes, span);
        // Empty keys, as from ";;" or "=x", are dropped, but their text is still consumed.
        if (!span.Key.isEmpty())
            entry(span);
    }
}

// A value without braces is cut at ";" and trimmed when it is read back, so these values would not
// survive a round trip unbraced.
bool NeedsBraces(const QString &value)
{
    return value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) || value.contains(QLatin1Char('}'))
        || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
}

} // namespace

TOdbcConnectionString TOdbcConnectionString::Parse(const QString &text)
{
    TOdbcConnectionString result;
    // Parse reads without quotes, so a quoted value keeps its quote characters as part of its
    // text.
    ReadEntries(text, false, [&](const TSpan &span) { result.m_entries.append({span.Key, span.Value}); });
    return result;
}

QList<TOdbcConnectionString::TSpan> TOdbcConnectionString::Spans(const QString &text, bool quotes)
{
    QList<TSpan> spans;
    ReadEntries(text, quotes, [&](const TSpan &span) {
        if (span.ValueStart >= 0)
            spans.append(span);
    });
    return spans;
}

QString TOdbcConnectionString::ToString() const
{
    QStringList parts;
    for (const TEntry &entry : m_entries) {
        // A non-empty DRIVER value is braced unless it starts with "/", in which case it is
        // written bare.
        const bool braced = NeedsBraces(entry.Value)
            || (entry.Key.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0 && !entry.Value.isEmpty()
                && !entry.Value.startsWith(QLatin1Char('/')));
        // Only "}" is doubled, because "}" is the only character that closes a braced value.
        parts << entry.Key + QLatin1Char('=')
                + (braced ? QLatin1Char('{') + QString(entry.Value).replace(QLatin1String("}"), QLatin1String("}}"))
                           + QLatin1Char('}')
                          : entry.Value);
    }
    return parts.join(QLatin1Char(';'));
}

int TOdbcConnectionString::IndexOf(const QString &key) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).Key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TOdbcConnectionString::Value(const QString &key) const
{
    const int index = IndexOf(key);
    return index < 0 ? QString() : m_entries.at(index).Value;
}

QString TOdbcConnectionString::FirstValue(const QStringList &keys) const
{
    for (const QString &key : keys) {
        // A key that is present but has an empty value is passed over like a missing one.
        const QString value = Value(key);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

void TOdbcConnectionString::SetValue(const QString &key, const QString &value)
{
    const int index = IndexOf(key);
    // Only the first entry of the key changes; any later duplicates keep their old values.
    if (index < 0)
        m_entries.append({key, value});
    else
        m_entries[index].Value = value;
}

void TOdbcConnectionString::Remove(const QString &key)
{
    m_entries.removeIf([&](const TEntry &entry) { return entry.Key.compare(key, Qt::CaseInsensitive) == 0; });
}

const QStringList &OdbcUserKeys()
{
    // The order decides which key FirstValue prefers when several are present.
    static const QStringList keys{QStringLiteral("UID"), QStringLiteral("User ID"), QStringLiteral("User")};
    return keys;
}

const QStringList &OdbcPasswordKeys()
{
    static const QStringList keys{QStringLiteral("PWD"), QStringLiteral("Password")};
    return keys;
}

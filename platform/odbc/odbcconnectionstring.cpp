#include "platform/odbc/odbcconnectionstring.h"

namespace {

// The value's text from position i of text (just after "="), up to the ";"
// that ends it; i is left after that ";".
QString ReadValue(const QString &text, int &i)
{
    int start = i;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    if (start < text.size() && text.at(start) == QLatin1Char('{')) {
        QString value;
        int j = start + 1;
        while (j < text.size()) {
            const QChar c = text.at(j);
            if (c == QLatin1Char('}')) {
                if (j + 1 < text.size() && text.at(j + 1) == QLatin1Char('}')) {
                    value += c;
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            value += c;
            ++j;
        }
        // whatever stands between the closing brace and the ";" is dropped
        const int end = text.indexOf(QLatin1Char(';'), j);
        i = end < 0 ? text.size() : end + 1;
        return value;
    }
    const int end = text.indexOf(QLatin1Char(';'), i);
    const QString value = text.mid(i, end < 0 ? -1 : end - i).trimmed();
    i = end < 0 ? text.size() : end + 1;
    return value;
}

bool NeedsBraces(const QString &value)
{
    return value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) || value.contains(QLatin1Char('}'))
        || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
}

} // namespace

TOdbcConnectionString TOdbcConnectionString::Parse(const QString &text)
{
    TOdbcConnectionString result;
    int i = 0;
    while (i < text.size()) {
        const int equals = text.indexOf(QLatin1Char('='), i);
        const int semicolon = text.indexOf(QLatin1Char(';'), i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // a key without a value
            const int end = semicolon < 0 ? text.size() : semicolon;
            const QString key = text.mid(i, end - i).trimmed();
            if (!key.isEmpty())
                result.m_entries.append({key, QString()});
            i = end + 1;
            continue;
        }
        const QString key = text.mid(i, equals - i).trimmed();
        i = equals + 1;
        const QString value = ReadValue(text, i);
        if (!key.isEmpty())
            result.m_entries.append({key, value});
    }
    return result;
}

QString TOdbcConnectionString::ToString() const
{
    QStringList parts;
    for (const TEntry &entry : m_entries) {
        const bool braced = NeedsBraces(entry.Value)
            || (entry.Key.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0 && !entry.Value.isEmpty()
                && !entry.Value.startsWith(QLatin1Char('/')));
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
        const QString value = Value(key);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

void TOdbcConnectionString::SetValue(const QString &key, const QString &value)
{
    const int index = IndexOf(key);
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
    static const QStringList keys{QStringLiteral("UID"), QStringLiteral("User ID"), QStringLiteral("User")};
    return keys;
}

const QStringList &OdbcPasswordKeys()
{
    static const QStringList keys{QStringLiteral("PWD"), QStringLiteral("Password")};
    return keys;
}

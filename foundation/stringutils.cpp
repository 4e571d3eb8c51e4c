#include "foundation/stringutils.h"

int RPos(const QString &sub, const QString &text, int start)
{
    int from = start == 0 ? text.size() : start - 1;
    for (int i = from; i >= 1; --i)
        if (QStringView(text).mid(i - 1).startsWith(sub))
            return i;
    return 0;
}

int TokenCount(const QString &text, QChar separator)
{
    if (text.isEmpty())
        return 0;
    return 1 + int(QStringView(text).left(text.size() - 1).count(separator));
}

QString GetToken(const QString &text, QChar separator, int index)
{
    if (index < 0)
        return QString();
    int start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.indexOf(separator, start);
        if (start < 0)
            return QString();
        ++start;
    }
    const int end = text.indexOf(separator, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

QChar CharAt(const QString &text, int index)
{
    return index >= 1 && index <= text.size() ? text.at(index - 1) : QChar(0);
}

namespace {

const QChar quote(QLatin1Char('"'));

// A field read with quoting loses its opening quote, and its last character
// when that is the quote that closed it; a doubled quote stands for one.
QString unquote(const QString &raw, bool inQuotes)
{
    const bool closed = !inQuotes && raw.size() > 1 && raw.endsWith(quote);
    QString inner = raw.mid(1, closed ? raw.size() - 2 : -1);
    return inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

} // namespace

void ReadField(const QString &line, QChar separator, int &position, QString &field, bool quoted)
{
    const int start = position;
    bool wasQuoted = false;
    bool inQuotes = false;
    const int length = line.size();
    while (position <= length) {
        const QChar c = line.at(position - 1);
        if (quoted && c == quote) {
            if (position == start)
                wasQuoted = inQuotes = true;
            else if (position < length && line.at(position) == quote)
                ++position;
            else
                inQuotes = false;
        } else if (c == separator && !inQuotes) {
            const QString raw = line.mid(start - 1, position - start);
            field = wasQuoted ? unquote(raw, false) : raw;
            ++position;
            return;
        }
        ++position;
    }
    const QString raw = start < position ? line.mid(start - 1) : QString();
    field = wasQuoted ? unquote(raw, inQuotes) : raw;
    position = length + 1;
}

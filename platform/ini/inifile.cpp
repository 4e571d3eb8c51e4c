/*
 * Reads and edits an ini file as a list of text lines, reloading the whole file on every call. The
 * anonymous helpers locate a section as a half-open range of lines and a key line inside that
 * range; the public methods are built on those two lookups. Each write is load, edit the line
 * list, then save the whole list back. Lines that aren't headers or "key=value", such as comments
 * and blanks, are kept untouched. Line endings are detected on load and reused on save.
 */
#include "platform/ini/inifile.h"

#include "platform/core/wholefile.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool isSectionLine(const QString &line, QString *name = nullptr)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    if (name) {
        // For "[Main]" the ']' is at 5, so mid(1, 4) gives "Main"; with no ']' the rest of the
        // line after '[' is taken.
        const int end = trimmed.indexOf(QLatin1Char(']'));
        *name = trimmed.mid(1, end < 0 ? -1 : end - 1).trimmed();
    }
    return true;
}

// "key = value" -> key and value; false for lines that hold no key.
bool splitKeyLine(const QString &line, QString &key, QString &value)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char(';')))
        return false;
    const int equals = trimmed.indexOf(QLatin1Char('='));
    // A line with no '=' gives -1 and one starting with '=' gives 0, so both are rejected as
    // having no key.
    if (equals <= 0)
        return false;
    key = trimmed.left(equals).trimmed();
    value = trimmed.mid(equals + 1).trimmed();
    // Only a matching pair is stripped: "\"a b\"" becomes a b, while a lone quote or "'x\"" stays
    // as written.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return !key.isEmpty();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The lines of a section: [first, last) after its header; first < 0 when missing.
struct SectionRange
{
    int header = -1;
    int first = -1;
    int last = -1;
};

SectionRange findSection(const QStringList &lines, const QString &section)
{
    SectionRange range;
    QString name;
    for (int i = 0; i < lines.size(); ++i) {
        if (!isSectionLine(lines.at(i), &name))
            continue;
        // Once the wanted header has been found, the next header of any name closes the range, so
        // a later duplicate section is never reached.
        if (range.header >= 0) {
            range.last = i;
            return range;
        }
        if (sameName(name, section)) {
            range.header = i;
            range.first = i + 1;
        }
    }
    if (range.header >= 0)
        range.last = lines.size();
    return range;
}

int findKeyLine(const QStringList &lines, const SectionRange &range, const QString &key)
{
    QString name, value;
    // The range.first >= 0 test stops at once when the section is missing.
    for (int i = range.first; range.first >= 0 && i < range.last; ++i)
        if (splitKeyLine(lines.at(i), name, value) && sameName(name, key))
            return i;
    return -1;
}

} // namespace

TIniFile::TIniFile(const QString &fileName)
    : m_fileName(fileName)
{
}

TIniFile::Lines TIniFile::load() const
{
    Lines content;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return content;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are read again as windows-1252, which decodes every byte.
    if (utf8.hasError())
        text = QStringDecoder("windows-1252").decode(bytes);
    // A file that contains any CRLF, or has no line break at all, keeps the default CRLF when
    // saved.
    if (!text.contains(QLatin1String("\r\n")) && text.contains(QLatin1Char('\n')))
        content.lineEnd = QStringLiteral("\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    content.lines = text.split(QLatin1Char('\n'));
    // A final line break leaves an empty last element after split; it is dropped so that save,
    // which adds a line end after every line, doesn't add a blank line each time.
    if (!content.lines.isEmpty() && content.lines.last().isEmpty())
        content.lines.removeLast();
    return content;
}

void TIniFile::save(const Lines &content) const
{
    QString text;
    // The text is always written as UTF-8, so a file that was read as windows-1252 is converted on
    // its first write.
    for (const QString &line : content.lines)
        text += line + content.lineEnd;
    WholeFile file(m_fileName);
    try {
        file.Open();
        file.Write(text.toUtf8());
        file.Commit();
    } catch (const EStreamError &) {
        throw EIniFileException(QStringLiteral("Unable to write to %1: %2").arg(m_fileName, file.errorString()));
    }
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Lines content = load();
    const int line = findKeyLine(content.lines, findSection(content.lines, section), key);
    if (line < 0)
        return defaultValue;
    QString name, value;
    splitKeyLine(content.lines.at(line), name, value);
    return value;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    bool ok = false;
    // "$1F" gives 31 and "42" gives 42; a missing key gives an empty text, which fails toInt and
    // returns the default.
    const int value = text.startsWith(QLatin1Char('$')) ? text.mid(1).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // The default is passed on as 1 or 0, so a missing or non-numeric value returns it unchanged.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    const Lines content = load();
    const SectionRange range = findSection(content.lines, section);
    QStringList keys;
    QString name, value;
    // Comment lines and lines without a key are skipped; a key repeated inside the section is
    // listed each time.
    for (int i = range.first; range.first >= 0 && i < range.last; ++i)
        if (splitKeyLine(content.lines.at(i), name, value))
            keys << name;
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList sections;
    QString name;
    for (const QString &line : load().lines)
        if (isSectionLine(line, &name))
            sections << name;
    return sections;
}

bool TIniFile::SectionExists(const QString &section) const
{
    return findSection(load().lines, section).header >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const Lines content = load();
    return findKeyLine(content.lines, findSection(content.lines, section), key) >= 0;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Lines content = load();
    const SectionRange range = findSection(content.lines, section);
    const QString entry = key + QLatin1Char('=') + value;
    if (range.header < 0) {
        // A blank line separates the new section from the existing content unless the file already
        // ends with one.
        if (!content.lines.isEmpty() && !content.lines.last().trimmed().isEmpty())
            content.lines << QString();
        content.lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    } else if (const int line = findKeyLine(content.lines, range, key); line >= 0) {
        // The whole line is replaced, so quotes or spacing around the old value are not kept.
        content.lines[line] = entry;
    } else {
        // The new key goes before the section's trailing blank lines: with lines [A], x=1, blank,
        // [B], range.last is 3, at moves back to 2, and the entry is inserted at 2, keeping the
        // blank line before [B].
        int at = range.last;
        while (at > range.first && content.lines.at(at - 1).trimmed().isEmpty())
            --at;
        content.lines.insert(at, entry);
    }
    save(content);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::EraseSection(const QString &section)
{
    Lines content = load();
    const SectionRange range = findSection(content.lines, section);
    if (range.header < 0)
        return;
    // Removes the header and every line up to the next header, including comments and blank lines
    // inside the section; only the first section of that name is erased.
    content.lines.erase(content.lines.begin() + range.header, content.lines.begin() + range.last);
    save(content);
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    Lines content = load();
    const int line = findKeyLine(content.lines, findSection(content.lines, section), key);
    if (line < 0)
        return;
    // Only the first matching key line is removed; a later duplicate of the key then becomes the
    // one that is read.
    content.lines.removeAt(line);
    save(content);
}

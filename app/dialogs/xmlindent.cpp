/*
 * Splits XML text into gaps and markup and either lays it out one tag a line or joins it up again.
 * markupEnd finds where a comment, character data, processing instruction or tag ends. IndentXml
 * tracks the nesting depth and whether the last tag closed an element, and Layout turns the pieces
 * into lines. CompactXml trims the text and drops the layout gaps between tags. Both keep all text
 * other than layout white space exactly as it stands.
 */
#include "app/dialogs/xmlindent.h"

#include "foundation/safexml.h"

namespace {

bool isBlank(QChar c)
{
    // Only space, tab, CR and LF count as blank; other Unicode spaces are text.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// White space between two tags that only lays them out: none at all, or
// blanks that hold a line break.
bool isLayout(QStringView gap)
{
    bool lineBreak = false;
    for (const QChar c : gap) {
        if (!isBlank(c))
            return false;
        lineBreak = lineBreak || isLineBreak(c);
    }
    // An empty gap counts as layout, so "<a><b/>" puts <b/> on a new line. Two spaces without a
    // line break are not layout, and stay beside their tags.
    return gap.isEmpty() || lineBreak;
}

qsizetype endAfter(const QString &text, qsizetype from, QLatin1StringView close)
{
    const qsizetype at = text.indexOf(close, from);
    // An unclosed comment, character data or instruction runs to the end of the text.
    return at < 0 ? text.size() : at + close.size();
}

// Where the markup that begins with the "<" at start ends (one past its last
// character; the end of the text when it is not closed).
qsizetype markupEnd(const QString &text, qsizetype start)
{
    const QStringView rest = QStringView(text).mid(start);
    if (rest.startsWith(QLatin1String("<!--")))
        return endAfter(text, start + 4, QLatin1String("-->"));
    if (rest.startsWith(QLatin1String("<![CDATA[")))
        return endAfter(text, start + 9, QLatin1String("]]>"));
    if (rest.startsWith(QLatin1String("<?")))
        return endAfter(text, start + 2, QLatin1String("?>"));
    // elements and declarations: the first ">" outside quotes and brackets
    QChar quote;
    // Brackets cover a declaration's internal subset, whose inner ">" must not end it.
    int brackets = 0;
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes a ">" does not end the tag. For example, in <a t="x>y"> the tag ends after
        // the last ">".
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++brackets;
        } else if (c == QLatin1Char(']')) {
            --brackets;
        } else if (c == QLatin1Char('>') && brackets <= 0) {
            return i + 1;
        }
    }
    return text.size();
}

class Layout
{
public:
    QStringList lines;

    // Text as it stands: its first line goes on at the end of the last line.
    void addText(QStringView text)
    {
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!isLineBreak(text.at(i)))
                continue;
            appendToLast(text.mid(start, i - start));
            // CR followed by LF counts as one line break, not two.
            if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            lines << QString();
            start = i + 1;
        }
        appendToLast(text.mid(start));
    }

    void appendToLast(QStringView text)
    {
        // The first text goes onto a line of its own, so the list never stays empty once anything
        // is added.
        if (lines.isEmpty())
            lines << QString();
        lines.last() += text;
    }

    // Markup on a line of its own, indented for its depth.
    void newLine(int depth, QStringView markup)
    {
        // Two blanks per level: depth 1 gives "  ", depth 2 gives "    ".
        lines << QString(2 * depth, QLatin1Char(' '));
        addText(markup);
    }
};

} // namespace

QStringList IndentXml(const QString &text)
{
    Layout layout;
    int depth = 0;
    // closed is true after a closing or self-closing tag. Traced on "<a><b></b></a>": <a> goes to
    // depth 1 and a line of its own, <b> to depth 2, </b> follows an opening tag so it joins <b>'s
    // line, and </a> follows a closed element so it drops to depth 1. The lines are "  <a>", "
    // <b></b>" and "  </a>".
    bool closed = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype start = text.indexOf(QLatin1Char('<'), pos);
        const QStringView gap = QStringView(text).mid(pos, (start < 0 ? text.size() : start) - pos);
        const bool lineBreak = isLayout(gap);
        // A gap that is not layout is text and stays exactly as it stands.
        if (!lineBreak)
            layout.addText(gap);
        if (start < 0)
            break;
        const qsizetype end = markupEnd(text, start);
        const QString markup = text.mid(start, end - start);
        if (markup.startsWith(QLatin1String("<![CDATA["))) {
            // character data: text beside its tags
            layout.addText(markup);
        } else if (markup.startsWith(QLatin1String("</"))) {
            if (closed)
                depth = qMax(0, depth - 1);
            if (closed && lineBreak)
                layout.newLine(depth, markup);
            else
                layout.addText(markup);
            closed = true;
        } else {
            // A sibling after a closed element keeps the depth, and only a tag after an open one
            // goes a level deeper.
            if (!closed)
                CheckXmlDepth(++depth);
            if (lineBreak)
                layout.newLine(depth, markup);
            else
                layout.addText(markup);
            // Comments and processing instructions do not end in "/>", so they count as open, as
            // an opening tag does.
            closed = markup.endsWith(QLatin1String("/>"));
        }
        pos = end;
    }
    return layout.lines;
}

QString CompactXml(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Blanks at either end are trimmed before any gap is looked at.
    while (first < last && isBlank(text.at(first)))
        ++first;
    while (last > first && isBlank(text.at(last - 1)))
        --last;
    const QString kept = text.mid(first, last - first);
    QString compact;
    compact.reserve(kept.size());
    bool afterMarkup = false;
    qsizetype pos = 0;
    while (pos < kept.size()) {
        const qsizetype start = kept.indexOf(QLatin1Char('<'), pos);
        const QStringView gap = QStringView(kept).mid(pos, (start < 0 ? kept.size() : start) - pos);
        // A gap is dropped only when it lies between two pieces of markup and is layout. "<a>\n
        // <b/>" becomes "<a><b/>", while "<a> <b/>" keeps its space, and text before the first tag
        // is always kept.
        if (!(afterMarkup && start >= 0 && isLayout(gap)))
            compact += gap;
        if (start < 0)
            break;
        const qsizetype end = markupEnd(kept, start);
        compact += QStringView(kept).mid(start, end - start);
        afterMarkup = true;
        pos = end;
    }
    return compact;
}

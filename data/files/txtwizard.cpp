/*
 * Draws a character-grid preview of a text file's lines for the text table wizard and turns the
 * user's choices into column widths and names. LoadFile reads the lines and ResetBreaks sets
 * m_maxWidth and the break flags. DetectFileType picks fixed width or a delimiter. Then
 * GuessBreaks and BuildFixedColumns, or MeasureColumns, turn breaks or delimiters into widths that
 * SetColumns names. On screen and in m_breaks, cell positions count from 0, but field scanning
 * counts from 1. The view mode decides both what paintEvent draws and what a mouse click does, and
 * painters map cells to pixels through TextX, so the font must stay monospaced.
 */
#include "data/files/txtwizard.h"

#include "foundation/fileutils.h"
#include "foundation/stringutils.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <numeric>

namespace {

// Tried in this order by DetectFileType, and the first that fits wins, so a line whose tabs fit is
// taken as tab-delimited even if its commas fit too.
const QList<QChar> DelimiterCandidates = {QLatin1Char('\t'), QLatin1Char(','), QLatin1Char(';'), QLatin1Char('|')};

// A position past the end counts as blank, so a shorter line reads as spaces there; only a space
// is blank, a tab is not.
bool isBlank(const QString &line, int position)
{
    return position >= line.size() || line.at(position) == QLatin1Char(' ');
}

// The fields of a delimited line, unquoted with csvFormat.
QStringList splitFields(const QString &line, QChar delimiter, bool csvFormat)
{
    // Position is 1-based and the loop relies on ReadField moving it forward; an empty line gives
    // an empty list, not one empty field.
    QStringList fields;
    int position = 1;
    while (position <= line.size()) {
        QString field;
        ReadField(line, delimiter, position, field, csvFormat);
        fields << field;
    }
    return fields;
}

// How many times delimiter separates the fields of line: a value that opens
// with a double quote runs to its closing quote, delimiters inside it included.
qsizetype delimitersOutsideQuotes(const QString &line, QChar delimiter)
{
    // Example: in a,"b,c",d the quoted middle value hides its comma, so the comma count is 2.
    qsizetype count = 0;
    int position = 1;
    while (position <= line.size()) {
        const TFieldSpan span = ReadFieldSpan(line, delimiter, position, true);
        if (span.start + span.length <= line.size())
            ++count;   // the field ended at a delimiter
    }
    return count;
}

} // namespace

// Built once on the first call; a column's TypeIndex indexes this list, so index 0, Text, is the
// type every new column starts with.
const QStringList &TxtWizardTypeNames()
{
    static const QStringList names = {QStringLiteral("Text"), QStringLiteral("Integer"), QStringLiteral("Float"),
                                      QStringLiteral("Currency"), QStringLiteral("Boolean"), QStringLiteral("Date"),
                                      QStringLiteral("Time")};
    return names;
}

TTxtWizard::TTxtWizard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TxtWizard"));
    // Every cell is m_charWidth pixels wide, measured from 'A', which only holds for a monospaced
    // font.
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    // paintEvent fills the whole widget itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Gives m_charWidth and m_lineHeight real values before the first LoadFile or paint.
    MeasureFont();
}

void TTxtWizard::SetHeaderHeight(int height)
{
    m_headerHeight = height;
    update();
}

void TTxtWizard::MeasureFont()
{
    const QFontMetrics metrics(font());
    // Clamped to 1 because UpdateScrollBars and mousePressEvent divide by the cell width and line
    // height.
    m_charWidth = qMax(1, metrics.horizontalAdvance(QLatin1Char('A')));
    m_lineHeight = qMax(1, metrics.height());
}

void TTxtWizard::LoadFile(const QString &fileName)
{
    // The font may have been changed since construction.
    MeasureFont();
    // A new file starts scrolled to its top-left corner.
    m_leftChar = 0;
    m_topLine = 0;
    m_lines = LoadStringsFromFile(fileName);
    // a last line break gives no empty record
    while (!m_lines.isEmpty() && m_lines.constLast().isEmpty())
        m_lines.removeLast();
    // The previous file's header, columns and built names are dropped, so ResetBreaks measures the
    // longest line rather than summing old columns.
    m_hasHeader = false;
    m_headerText.clear();
    m_columns.clear();
    m_builtNames.clear();
    ResetBreaks();
    update();
}

int TTxtWizard::DetectFileType()
{
    // No lines: unknown (0).
    if (m_lines.isEmpty())
        return 0;
    const QString &first = m_lines.constFirst();
    for (const QChar candidate : DelimiterCandidates) {
        const qsizetype count = delimitersOutsideQuotes(first, candidate);
        // One line needs at least three delimiters; two or more lines need at least two in the
        // first line and the same count in the second. Example: "a,b,c" over "1,2,3" gives 2 and 2
        // and is comma-delimited, while "a,b" over "1,2" (1 each) is not.
        const bool found = m_lines.size() == 1 ? count > 2
                                               : count > 1 && delimitersOutsideQuotes(m_lines.at(1), candidate) == count;
        if (found) {
            m_delimiterChar = candidate;
            return 2;
        }
    }
    // Otherwise two lines of equal length suggest fixed width; a single line never does.
    return m_lines.size() >= 2 && first.size() == m_lines.at(1).size() ? 1 : 0;
}

void TTxtWizard::ResetBreaks()
{
    // Without columns the width is the longest line, each line capped at MaxLineLength; with
    // columns it is the sum of their widths.
    if (m_columns.isEmpty()) {
        m_maxWidth = 0;
        for (const QString &line : std::as_const(m_lines))
            m_maxWidth = qMax(m_maxWidth, int(qMin<qsizetype>(line.size(), MaxLineLength)));
    } else {
        m_maxWidth = 0;
        for (const TTxtColumn &column : std::as_const(m_columns))
            m_maxWidth += column.Width;
    }
    // Resizes the flags to one per cell and clears every break.
    m_breaks.fill(false, m_maxWidth);
}

void TTxtWizard::GuessBreaks()
{
    // Breaks are only added here, never cleared.
    if (m_lines.isEmpty())
        return;
    const QString &first = m_lines.constFirst();
    // Position 0 and cells past the last flag are never set.
    const auto setBreak = [this](int position) {
        if (position > 0 && position < m_breaks.size())
            m_breaks[position] = true;
    };
    // Two lines of equal length: a break goes where both lines resume text after cells blank in
    // both. Example: "ab  cd" over "xy  zw" has cells 2 and 3 blank in both, so cell 4 gets a
    // break.
    if (m_lines.size() >= 2 && m_lines.at(1).size() == first.size()) {
        const QString &second = m_lines.at(1);
        bool blankRun = false;
        for (int p = 0; p < first.size(); ++p) {
            const bool blank1 = isBlank(first, p);
            const bool blank2 = isBlank(second, p);
            if (blank1 && blank2) {
                blankRun = true;
                continue;
            }
            if (!blank1 && !blank2 && blankRun)
                setBreak(p);
            blankRun = false;
        }
    } else {
        // Otherwise the first line alone decides: text after two blanks starts a column. Example:
        // "ab  cd" breaks at 4, while "a b" with one blank gets none.
        for (int p = 2; p < first.size(); ++p)
            if (!isBlank(first, p) && isBlank(first, p - 1) && isBlank(first, p - 2))
                setBreak(p);
    }
}

void TTxtWizard::BuildFixedColumns()
{
    // m_breaks must hold m_maxWidth flags, as ResetBreaks leaves it. Widths run between
    // consecutive breaks and the last reaches m_maxWidth, so they always sum to it. Example:
    // m_maxWidth 10 with breaks at 4 and 7 gives 4, 3, 3.
    QList<int> widths;
    int previous = 0;
    for (int p = 1; p < m_maxWidth; ++p) {
        if (m_breaks.at(p)) {
            widths << p - previous;
            previous = p;
        }
    }
    widths << m_maxWidth - previous;
    SetColumns(widths);
}

void TTxtWizard::MeasureColumns()
{
    // every line starts outside quotes: a stray quote spoils its own line only
    QList<int> widths;
    // Each column keeps the largest width any line gives it; a line with more fields adds columns,
    // starting at 0.
    const auto record = [&widths](int column, int width) {
        if (widths.size() <= column)
            widths.resize(column + 1, 0);
        widths[column] = qMax(widths.at(column), width);
    };
    const QChar quote = QLatin1Char('"');
    for (const QString &line : std::as_const(m_lines)) {
        int column = 0;
        int fieldStart = 1;
        bool inQuotes = false;
        // Outside quotes, a quote followed by another is taken as a pair and opens no quoted
        // value; inside quotes, a quote closes the value and a following quote reopens it.
        bool pendingPair = false;
        // Lines longer than MaxLineLength are scanned only up to that length.
        const int length = int(qMin<qsizetype>(line.size(), MaxLineLength));
        for (int position = 1; position <= length; ++position) {
            const QChar c = line.at(position - 1);
            if (m_csvFormat && c == quote) {
                if (pendingPair)
                    pendingPair = false;
                else if (inQuotes)
                    inQuotes = false;
                else if (position < length && line.at(position) == quote)
                    pendingPair = true;
                else
                    inQuotes = true;
            } else if (c == m_delimiterChar && !inQuotes) {
                // Widths run from one delimiter position to the next, so every column after the
                // first includes its leading delimiter. Example: "ab,cde,f" records 2 for column 0
                // (ab) and 4 for column 1 (,cde).
                record(column, position - fieldStart);
                fieldStart = position;
                ++column;
            }
        }
        // the last field reaches to the end of the longest line; a line
        // without a delimiter is one field from its first character
        if (length == 0 || line.at(length - 1) != m_delimiterChar)
            record(column, m_maxWidth - (column == 0 ? 0 : fieldStart));
    }
    // The last field's width comes from m_maxWidth as ResetBreaks last set it; an empty file gives
    // no widths and so no columns.
    SetColumns(widths);
}

int TTxtWizard::ColumnStart(int index) const
{
    // Sum of the widths before index; an index past the end gives the total width.
    int start = 0;
    for (int i = 0; i < index && i < m_columns.size(); ++i)
        start += m_columns.at(i).Width;
    return start;
}

QString TTxtWizard::ColumnName(int index, const QString &currentName) const
{
    // No header: numbered from 1, so index 0 is Column1.
    if (!m_hasHeader)
        return QStringLiteral("Column") + QString::number(index + 1);
    switch (m_viewMode) {
    case 1:
    case 3:
        // Fixed width: the header's characters under the column, trimmed. Example: header "Name
        // Age" with widths 6 and 3 gives Name and Age.
        return m_headerText.mid(ColumnStart(index), m_columns.value(index).Width).trimmed();
    // Delimited: the header's field with this index, or an empty name when the header has fewer
    // fields.
    case 2:
    case 4:
        // header names lose their quotes once, here
        return splitFields(m_headerText, m_delimiterChar, m_csvFormat).value(index);
    default:
        // Other modes leave the current name.
        return currentName;
    }
}

void TTxtWizard::SetColumns(const QList<int> &widths)
{
    // The old columns and their starts are copied before m_columns is resized.
    const QList<TTxtColumn> old = m_columns;
    QList<int> oldStarts;
    for (int i = 0, start = 0; i < old.size(); start += old.at(i++).Width)
        oldStarts << start;
    m_columns.resize(widths.size());
    for (int i = 0; i < widths.size(); ++i)
        m_columns[i].Width = widths.at(i);
    // Resizing keeps the old built names at their indexes, which the loop reads before replacing
    // them.
    m_builtNames.resize(widths.size());
    for (int i = 0, start = 0; i < widths.size(); start += widths.at(i++)) {
        TTxtColumn &column = m_columns[i];
        const bool stays = i < old.size() && oldStarts.at(i) == start && old.at(i).Width == column.Width;
        // A name differing from the one it was built with came from the user; it survives only if
        // the column kept both start and width. Example: a column at 5 of width 3 renamed Price
        // stays Price, but widened to 4 it gets the built name again.
        const bool named = i < old.size() && old.at(i).Name != m_builtNames.at(i);
        const QString built = ColumnName(i, i < old.size() ? old.at(i).Name : QString());
        column.Name = stays && named ? old.at(i).Name : built;
        // Types stay with the index, even when the column moved; new columns start at index 0.
        column.TypeIndex = i < old.size() ? old.at(i).TypeIndex : 0;
        m_builtNames[i] = built;
    }
    // Any rebuild selects the first column and notifies the form.
    m_activeColumn = 0;
    if (OnActiveColumnChange)
        OnActiveColumnChange();
    update();
}

void TTxtWizard::SetHasHeader(bool hasHeader)
{
    // Repeated calls do nothing, so the first line is never taken out twice.
    if (hasHeader == m_hasHeader)
        return;
    m_hasHeader = hasHeader;
    // The header line leaves m_lines, so painting and measuring see only data lines.
    if (hasHeader && !m_lines.isEmpty()) {
        m_headerText = m_lines.takeFirst();
    } else if (!hasHeader && !m_headerText.isEmpty()) {
        m_lines.prepend(m_headerText);
        m_headerText.clear();
    }
}

void TTxtWizard::SetViewMode(int mode)
{
    m_viewMode = mode;
    update();
}

void TTxtWizard::SetLeftChar(int leftChar)
{
    m_leftChar = leftChar;
    update();
}

void TTxtWizard::SetTopLine(int topLine)
{
    m_topLine = topLine;
    update();
}

void TTxtWizard::SetActiveColumn(int column)
{
    if (column == m_activeColumn)
        return;
    m_activeColumn = column;
    if (OnActiveColumnChange)
        OnActiveColumnChange();
    update();
}

void TTxtWizard::UpdateScrollBars(QScrollBar *horizontal, QScrollBar *vertical) const
{
    // Example: width 400 and m_charWidth 8 show 50 cells; m_maxWidth 120 then gives a range of 0
    // to 70 and a page step of 49.
    const int visibleChars = width() / m_charWidth;
    // Content no wider than the widget disables the bar and resets its range.
    if (m_maxWidth * m_charWidth - width() < 1) {
        horizontal->setEnabled(false);
        horizontal->setRange(0, 0);
    } else {
        horizontal->setEnabled(true);
        horizontal->setRange(0, m_maxWidth - visibleChars);
        horizontal->setSingleStep(1);
        horizontal->setPageStep(qMax(1, visibleChars - 1));
    }
    // Rows fill only the area under the header strip, so the vertical bar counts lines against
    // that height.
    const int dataHeight = height() - m_headerHeight;
    const int visibleLines = dataHeight / m_lineHeight;
    if (int(m_lines.size()) * m_lineHeight - dataHeight < 1) {
        vertical->setEnabled(false);
        vertical->setRange(0, 0);
    } else {
        vertical->setEnabled(true);
        vertical->setRange(0, int(m_lines.size()) - visibleLines);
        vertical->setSingleStep(1);
        vertical->setPageStep(qMax(1, visibleLines - 1));
    }
}

void TTxtWizard::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // x is the click's pixel offset in the content, including the cells scrolled off to the left.
    const int x = int(event->position().x()) + m_leftChar * m_charWidth;
    const int position = x / m_charWidth;
    const int remainder = x % m_charWidth;
    if (m_viewMode == 1) {
        // Mode 1 rounds to the nearest cell edge. Example: m_charWidth 8, unscrolled, click at x
        // 21: cell 2 with remainder 5, more than 4, so the break at 3 toggles.
        const int at = remainder > m_charWidth / 2 ? position + 1 : position;
        // no column starts before the first one
        if (at > 0 && at < m_breaks.size()) {
            m_breaks[at] = !m_breaks.at(at);
            update();
        }
    } else if (m_viewMode == 3 || m_viewMode == 4) {
        // Modes 3 and 4 select the column whose cells contain the click; a click right of the last
        // column selects nothing.
        int end = 0;
        for (int i = 0; i < m_columns.size(); ++i) {
            end += m_columns.at(i).Width;
            if (end > position) {
                SetActiveColumn(i);
                break;
            }
        }
    }
}

void TTxtWizard::paintEvent(QPaintEvent *)
{
    // Cell size is measured again so a font change shows at the next paint.
    MeasureFont();
    QPainter painter(this);
    painter.setFont(font());
    // Header strip in the button colour and data area in the base colour together cover the whole
    // widget, as WA_OpaquePaintEvent requires.
    const QRect header(0, 0, width(), m_headerHeight);
    painter.fillRect(header, palette().color(QPalette::Button));
    painter.fillRect(QRect(0, m_headerHeight, width(), height() - m_headerHeight), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::WindowText));
    switch (m_viewMode) {
    case 0:
        painter.drawText(QRect(3, 0, width() - 3, m_headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Preview"));
        PaintLines(painter);
        break;
    case 1:
        PaintRuler(painter);
        PaintLines(painter);
        break;
    case 2:
        PaintFields(painter);
        break;
    case 3:
        PaintColumnHeads(painter);
        PaintActiveColumn(painter);
        PaintLines(painter);
        // A closing line at the right end of the last column.
        painter.drawLine(TextX(m_maxWidth), m_headerHeight, TextX(m_maxWidth), height());
        break;
    case 4:
        PaintColumnHeads(painter);
        PaintActiveColumn(painter);
        PaintFields(painter);
        break;
    default:
        break;
    }
    // A one-pixel frame around the whole widget in every mode.
    painter.setPen(palette().color(QPalette::Shadow));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TTxtWizard::PaintRuler(QPainter &painter) const
{
    const int bottom = m_headerHeight - 1;
    painter.drawLine(0, bottom, width(), bottom);
    QFont small = font();
    small.setPointSize(7);
    painter.setFont(small);
    // One tick per visible cell, a taller one with its number every tenth cell; ticks stop at the
    // widget's right edge.
    for (int p = m_leftChar; p <= m_maxWidth; ++p) {
        const int x = TextX(p);
        if (x > width())
            break;
        if (p % 10 == 0) {
            painter.drawLine(x, m_headerHeight - 5, x, bottom);
            painter.drawText(QRect(x - 20, 1, 40, m_headerHeight - 7), Qt::AlignHCenter | Qt::AlignTop,
                             QString::number(p));
        } else {
            painter.drawLine(x, m_headerHeight - 3, x, bottom);
        }
    }
    painter.setFont(font());
    // Filled arrows on the ruler and a line down the data area mark each break.
    painter.setBrush(painter.pen().color());
    for (int p = 1; p < m_breaks.size(); ++p) {
        if (!m_breaks.at(p))
            continue;
        const int x = TextX(p);
        QPainterPath arrow;
        arrow.moveTo(x - 4, m_headerHeight - 5);
        arrow.lineTo(x + 4, m_headerHeight - 5);
        arrow.lineTo(x, m_headerHeight - 9);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        painter.drawLine(x - 1, m_headerHeight, x - 1, height());
    }
    painter.setBrush(Qt::NoBrush);
}

void TTxtWizard::PaintColumnHeads(QPainter &painter) const
{
    for (int i = 0, start = 0; i < m_columns.size(); start += m_columns.at(i++).Width) {
        // Each head box starts at its column's first cell and spans its width, with the name
        // inside.
        const QRect box(TextX(start) - 1, 0, m_columns.at(i).Width * m_charWidth, m_headerHeight - 1);
        painter.drawRect(box);
        painter.drawText(box.adjusted(3, 3, -2, 0), Qt::AlignLeft | Qt::AlignTop, m_columns.at(i).Name);
    }
}

void TTxtWizard::PaintActiveColumn(QPainter &painter) const
{
    // An active column out of range, as when there are no columns, paints nothing.
    if (m_activeColumn < 0 || m_activeColumn >= m_columns.size())
        return;
    const int x = TextX(ColumnStart(m_activeColumn));
    painter.fillRect(QRect(x - 2, m_headerHeight, m_columns.at(m_activeColumn).Width * m_charWidth + 2,
                           height() - m_headerHeight),
                     palette().color(QPalette::ToolTipBase));
}

void TTxtWizard::PaintLines(QPainter &painter) const
{
    const QFontMetrics metrics(font());
    for (int k = m_topLine; k < m_lines.size(); ++k) {
        const int y = m_headerHeight + (k - m_topLine) * m_lineHeight;
        if (y >= height())
            break;
        // Only the visible slice is drawn, one cell more than fits to cover a partly shown cell;
        // tabs become single spaces so each character keeps one cell.
        const QString visible = m_lines.at(k).mid(m_leftChar, width() / m_charWidth + 1).replace(QLatin1Char('\t'), QLatin1Char(' '));
        painter.drawText(0, y + metrics.ascent(), visible);
    }
    // Break lines are drawn over the text in modes 1 and 3.
    if (m_viewMode == 1 || m_viewMode == 3) {
        for (int p = 1; p < m_breaks.size(); ++p)
            if (m_breaks.at(p))
                painter.drawLine(TextX(p) - 1, m_headerHeight, TextX(p) - 1, height());
    }
}

void TTxtWizard::PaintFields(QPainter &painter) const
{
    const QFontMetrics metrics(font());
    QList<int> starts;
    for (int i = 0, start = 0; i < m_columns.size(); start += m_columns.at(i++).Width)
        starts << start;
    for (int k = m_topLine; k < m_lines.size(); ++k) {
        const int y = m_headerHeight + (k - m_topLine) * m_lineHeight;
        if (y >= height())
            break;
        // Fields are split afresh for each line and drawn at the column starts, so values line up
        // even when raw lines differ in length.
        const QStringList fields = splitFields(m_lines.at(k), m_delimiterChar, m_csvFormat);
        // A line with more fields than columns drops the extra ones.
        for (int i = 0; i < fields.size() && i < starts.size(); ++i) {
            // a column holds its delimiter in front: its value starts one further
            const int x = TextX(starts.at(i) + (i > 0 ? 1 : 0));
            if (x > width())
                break;
            // a value ends at the next column's delimiter; the last one is not cut
            const bool last = i == starts.size() - 1;
            painter.save();
            // The clip stops a long value from running into the next column.
            painter.setClipRect(QRect(x, y, last ? width() : TextX(starts.at(i) + m_columns.at(i).Width) - x,
                                      m_lineHeight));
            painter.drawText(x, y + metrics.ascent(), fields.at(i));
            painter.restore();
        }
    }
    // Separator lines at each boundary between columns, none after the last.
    for (int i = 0, end = 0; i + 1 < m_columns.size(); ++i) {
        end += m_columns.at(i).Width;
        painter.drawLine(TextX(end), m_headerHeight, TextX(end), height());
    }
}

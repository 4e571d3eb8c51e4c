/*
 * Writes the grid as an HTML page or an RTF document, each holding one table, through the base
 * writer's hooks and its buffered output. The HTML writer wraps title and data rows in a fixed
 * header and trailer, and gives each cell a width, an alignment and a FONT element for its text.
 * An RTF document must list its colours and fonts before the body, so the RTF StartRun fills
 * m_colors and m_fonts from the title cells and the column defaults before WriteHeader writes
 * those tables. Rows then refer to colours and fonts by their index through ColorIndex and
 * FontIndex. Data cells are collected in m_row by WriteCell and written as one table row by
 * WriteRow.
 */
#include "printing/gridexportdoc.h"

#include "platform/widgets/dbgrideh.h"

#include <QHeaderView>

namespace {

QByteArray Number(qint64 value)
{
    return QByteArray::number(value);
}

// RRGGBB in upper case; no colour gives black.
QByteArray HtmlColor(const QColor &color)
{
    if (!color.isValid())
        return "000000";
    // Each component is padded to two hex digits, so QColor(10, 200, 255) gives "0AC8FF".
    return QStringLiteral("%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper()
        .toLatin1();
}

QByteArray HtmlAlignment(Qt::Alignment alignment)
{
    // Right is tested before centre, so it wins when both flags are set; every other alignment,
    // justify included, comes out as LEFT.
    if (alignment & Qt::AlignRight)
        return "RIGHT";
    if (alignment & Qt::AlignHCenter)
        return "CENTER";
    return "LEFT";
}

QByteArray RtfAlignment(Qt::Alignment alignment)
{
    // The same order of tests as HtmlAlignment, giving RTF paragraph alignment words instead.
    if (alignment & Qt::AlignRight)
        return "\\qr";
    if (alignment & Qt::AlignHCenter)
        return "\\qc";
    return "\\ql";
}

// Text for an HTML page: the markup characters as entities.
QString HtmlEscaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Text for an RTF document: backslashes and braces escaped, line breaks and
// tabs as their control words, other characters below a blank and those
// beyond ASCII as {\uN?} (N the signed 16-bit UTF-16 unit; the group keeps
// lax readers from taking the following letters into the control word).
QByteArray RtfEscaped(const QString &text)
{
    QByteArray escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == '\\' || c == '{' || c == '}') {
            escaped += '\\';
            escaped += char(c);
        } else if (c == '\r') {
            escaped += "\\line ";
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == '\n') {
            escaped += "\\line ";
        } else if (c == '\t') {
            escaped += "\\tab ";
        } else if (c >= 0x20 && c < 0x80) {
            escaped += char(c);
        } else {
            escaped += "{\\u" + Number(qint16(c)) + "?}";
        }
    }
    return escaped;
}

} // namespace

// --- HTML ---

void TDBGridEhExportAsHTML::WriteHeader()
{
    WriteLine("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">");
    WriteLine("<html>");
    WriteLine("<head>");
    WriteLine("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
    WriteLine("<title>");
    // The page title is the grid's objectName; the empty WriteLine after it only ends that line.
    WriteUtf8(HtmlEscaped(DBGridEh->objectName()));
    WriteLine("");
    WriteLine("</title>");
    WriteLine("</head>");
    WriteLine("<body>");
    // Cell borders are drawn only when the grid shows its grid lines.
    const QByteArray border = DBGridEh->showGrid() ? "BORDER=1 CELLSPACING=0 CELLPADDING=" : "BORDER=0 CELLSPACING=0 CELLPADDING=";
    // The table background is the header's button colour, which title cells show because they set
    // no BGCOLOR of their own.
    WriteLine("<table " + border + "2 BGCOLOR=#" + HtmlColor(DBGridEh->horizontalHeader()->palette().color(QPalette::Button))
              + ">\r\n");
}

void TDBGridEhExportAsHTML::WriteTrailer()
{
    WriteLine("</table>");
    WriteLine("</body>");
    WriteLine("</html>");
}

void TDBGridEhExportAsHTML::WriteStyledText(const TExportFont &font, const QString &text)
{
    // The family, the size in whole points and the text colour go into an inline style; bold,
    // italic, underline and strike-out become tags written before and after the text.
    Write("<FONT STYLE=\"font-family: ");
    WriteUtf8(HtmlEscaped(font.Font.family()));
    Write("; font-size: " + Number(PointSize(font.Font)) + "pt; color: #" + HtmlColor(font.Color) + "\">");
    const QFont &f = font.Font;
    const std::initializer_list<std::pair<bool, const char *>> styles{
        {f.bold(), "B>"}, {f.italic(), "I>"}, {f.underline(), "U>"}, {f.strikeOut(), "STRIKE>"}};
    for (const auto &[on, tag] : styles)
        if (on)
            Write(QByteArray("<") + tag);
    // An empty text is written as &nbsp; so the cell is not left empty.
    if (text.isEmpty())
        Write("&nbsp;");
    else
        WriteUtf8(HtmlEscaped(text));
    for (const auto &[on, tag] : styles)
        if (on)
            Write(QByteArray("</") + tag);
    Write("</FONT>");
}

void TDBGridEhExportAsHTML::WriteTitleRow(const QList<TColumnEh> &columns)
{
    WriteLine("<TR>");
    for (const TColumnEh &column : columns) {
        Write("  <TD WIDTH=" + Number(column.Width) + " ALIGN=\"" + HtmlAlignment(column.Title.Alignment) + "\">");
        WriteStyledText(column.Title.Font, column.Title.Caption);
        WriteLine("</TD>");
    }
    WriteLine("</TR>");
}

void TDBGridEhExportAsHTML::WriteDataRow(const QList<TColumnEh> &columns)
{
    WriteLine("<TR>");
    TDBGridEhExport::WriteDataRow(columns);
    WriteLine("</TR>");
}

void TDBGridEhExportAsHTML::WriteCell(const TColumnEh &column, const TColCellParamsEh &params)
{
    // The width comes from the column; the alignment and background come from this record's
    // params.
    Write("  <TD WIDTH=" + Number(column.Width) + " ALIGN=\"" + HtmlAlignment(params.Alignment) + "\" BGCOLOR=#"
          + HtmlColor(params.Background) + ">");
    WriteStyledText(params.Font, params.Text);
    WriteLine("</TD>");
}

// --- RTF ---

void TDBGridEhExportAsRTF::StartRun(const QList<TColumnEh> &columns)
{
    // Pixel widths are turned into twips in WriteRow by way of this DPI.
    m_dpi = DBGridEh->logicalDpiX();
    // The colour table starts with black, white and the button colour at 0, 1 and 2; WriteRow
    // relies on index 0 being black for its borders (\brdrcf0).
    m_colors = {qRgb(0, 0, 0), qRgb(255, 255, 255), DBGridEh->palette().color(QPalette::Button).rgb()};
    m_fonts.clear();
    // The tables precede the body, so they are made from the columns first.
    if (TitlesShown())
        AddToTables(TitleCells(columns));
    // Data cells are entered with the column's own colour standing for both shading and
    // background, and the column's font.
    QList<Cell> cells;
    for (const TColumnEh &column : columns)
        cells << Cell{column.Width, column.Color, column.Alignment, column.Font, QString(), column.Color};
    AddToTables(cells);
}

void TDBGridEhExportAsRTF::WriteHeader()
{
    WriteLine("{\\rtf0\\ansi");
    Write("{\\colortbl");
    for (const QRgb color : std::as_const(m_colors))
        Write("\\red" + Number(qRed(color)) + "\\green" + Number(qGreen(color)) + "\\blue" + Number(qBlue(color)) + ';');
    WriteLine("}");
    Write("{\\fonttbl");
    for (int i = 0; i < m_fonts.size(); ++i)
        Write("\\f" + Number(i) + "\\fnil " + RtfEscaped(m_fonts.at(i)) + ';');
    WriteLine("}");
}

void TDBGridEhExportAsRTF::WriteTrailer()
{
    // Closes the group opened by "{\rtf0" in the header.
    Write("}");
}

QList<TDBGridEhExportAsRTF::Cell> TDBGridEhExportAsRTF::TitleCells(const QList<TColumnEh> &columns)
{
    QList<Cell> cells;
    for (const TColumnEh &column : columns)
        cells << Cell{column.Width, column.Title.Color, column.Title.Alignment, column.Title.Font,
                      column.Title.Caption, column.Title.Color};
    return cells;
}

void TDBGridEhExportAsRTF::WriteTitleRow(const QList<TColumnEh> &columns)
{
    WriteRow(TitleCells(columns));
}

void TDBGridEhExportAsRTF::WriteDataRow(const QList<TColumnEh> &columns)
{
    m_row.clear();
    TDBGridEhExport::WriteDataRow(columns);
    WriteRow(m_row);
}

void TDBGridEhExportAsRTF::WriteCell(const TColumnEh &column, const TColCellParamsEh &params)
{
    m_row << Cell{column.Width, column.Color, params.Alignment, params.Font, params.Text, params.Background};
}

void TDBGridEhExportAsRTF::AddToTables(const QList<Cell> &cells)
{
    // All shadings are entered first, then each cell's font, text colour and background, because
    // WriteRow writes every cell's shading in the row definition before any text; indexes thus
    // come out in the order of first use.
    for (const Cell &cell : cells)
        ColorIndex(cell.Shading);
    for (const Cell &cell : cells) {
        FontIndex(cell.Font.Font.family());
        ColorIndex(cell.Font.Color);
        ColorIndex(cell.Background);
    }
}

void TDBGridEhExportAsRTF::WriteRow(const QList<Cell> &cells)
{
    // Twips above and below each cell's paragraph.
    const QByteArray spacing = "24";
    WriteLine("\\trowd\\trgaph40");
    qint64 x = 0;
    for (const Cell &cell : cells) {
        for (const char *side : {"l", "t", "b", "r"})
            WriteLine(QByteArray("\\clbrdr") + side + "\\brdrs\\brdrcf0");
        // \cellx gives each cell's right edge, so x accumulates: a 96-pixel column at 96 dpi adds
        // 1440 twips, and a second such column ends at 2880.
        x += qint64(cell.Width * 1440.0 / m_dpi);
        // Full shading (10000) makes the pattern colour fill the whole cell.
        WriteLine("\\clshdng10000\\clcfpat" + Number(ColorIndex(cell.Shading)) + "\\cellx" + Number(x));
    }
    WriteLine("{\\trrh0");
    for (const Cell &cell : cells) {
        Write("\\pard\\intbl{" + RtfAlignment(cell.Alignment) + "\\sb" + spacing + "\\sa" + spacing);
        WriteStyledText(cell.Font, cell.Text, cell.Background);
        WriteLine("\\cell}");
    }
    WriteLine("\\pard\\intbl\\row}");
}

void TDBGridEhExportAsRTF::WriteStyledText(const TExportFont &font, const QString &text, const QColor &background)
{
    const QFont &f = font.Font;
    // \fs counts half-points, so a 10-point font gives \fs20.
    QByteArray styled = "\\fs" + Number(2 * PointSize(f));
    if (f.bold())
        styled += "\\b";
    if (f.italic())
        styled += "\\i";
    if (f.strikeOut())
        styled += "\\strike";
    if (f.underline())
        styled += "\\ul";
    // The trailing blank ends the last control word, so a text that starts with a letter or digit
    // is not read as part of it.
    styled += "\\f" + Number(FontIndex(f.family())) + "\\cf" + Number(ColorIndex(font.Color)) + "\\cb"
              + Number(ColorIndex(background)) + ' ';
    Write(styled);
    Write(RtfEscaped(text));
}

int TDBGridEhExportAsRTF::ColorIndex(const QColor &color)
{
    // An invalid colour is taken as black, which shares index 0 with the entry StartRun puts
    // first.
    const QRgb rgb = (color.isValid() ? color : QColor(Qt::black)).rgb();
    const int index = int(m_colors.indexOf(rgb));
    if (index >= 0)
        return index;
    m_colors << rgb;
    return int(m_colors.size() - 1);
}

int TDBGridEhExportAsRTF::FontIndex(const QString &name)
{
    // Names are compared without regard to case, so "Sans" and "sans" share one entry, kept in the
    // spelling met first.
    for (int i = 0; i < m_fonts.size(); ++i)
        if (m_fonts.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    m_fonts << name;
    return int(m_fonts.size() - 1);
}

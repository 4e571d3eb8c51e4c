/*
 * Writes the open dataset behind a grid as text. The base exporter collects the visible columns in
 * on-screen order and walks the records with the dataset's controls disabled. For each part
 * (header, title row, each data row, trailer) it calls a virtual step, and these steps append
 * bytes to a growing buffer that is flushed to the stream. The tab-separated writer escapes
 * control characters with backslashes and ends rows with CRLF. The delimited writer reuses it,
 * quoting every value and doubling quotes. Both use a field's ready UTF-8 text where they can and
 * otherwise encode its QString.
 */
#include "printing/gridexport.h"

#include "platform/core/exceptions.h"
#include "platform/core/wholefile.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbgrideh.h"

#include <QHeaderView>
#include <QScopeGuard>

#include <cmath>

// Read when a delimited writer is constructed; changing it later does not affect writers that
// already exist.
QChar CSVDefaultSeparator = QLatin1Char(';');

namespace {

QString writeError(const QIODevice &stream)
{
    return QStringLiteral("Cannot write the export: %1").arg(stream.errorString());
}

constexpr Qt::Alignment horizontal = Qt::AlignHorizontal_Mask;

// The controls of the dataset stay quiet for the run.
class ControlsDisabled
{
public:
    // Pairs DisableControls with EnableControls, also when the run ends with an exception.
    explicit ControlsDisabled(TDataSet &dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~ControlsDisabled() { m_dataSet.EnableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    TDataSet &m_dataSet;
};

} // namespace

// --- the run ---

void TDBGridEhExport::SaveToFile(const QString &fileName)
{
    WholeFile file(fileName);
    file.Open();
    WriteToStream(file);
    try {
        file.Commit();
    } catch (const EStreamError &) {
        // the run's last bytes reach the disk here: their failure reads as one during the run
        throw EStreamError(writeError(file));
    }
}

void TDBGridEhExport::WriteToStream(QIODevice &stream)
{
    // A missing grid and a closed dataset both lead to the DataSetClosed error.
    TDataSet *dataSet = DBGridEh ? DBGridEh->OpenDataSet() : nullptr;
    if (!dataSet)
        DatabaseError(DbMessages::DataSetClosed);
    m_stream = &stream;
    // The buffer starts at twice flushSize, with m_used at 0. The guard below resets the stream
    // pointer, the buffer and the count on every exit, exceptions included, so a failed run leaves
    // no pointer to the stream behind.
    m_buffer.resize(2 * flushSize);
    m_used = 0;
    const auto forget = qScopeGuard([this] {
        m_stream = nullptr;
        m_buffer.clear();
        m_used = 0;
    });
    // Declared after the guard, so the controls are re-enabled before the buffer state is cleared.
    const ControlsDisabled quiet(*dataSet);
    const QList<TColumnEh> columns = ExportedColumns(*DBGridEh);
    // a cell takes its look from its column
    m_cellParams.clear();
    for (const TColumnEh &column : columns)
        m_cellParams << TColCellParamsEh{QString(), column.Alignment, column.Font, column.Color};
    // The steps run in this order: StartRun, header, title row (only when the grid's header is
    // visible), records, trailer. The final Flush sends whatever is still in the buffer.
    StartRun(columns);
    WriteHeader();
    if (TitlesShown())
        WriteTitleRow(columns);
    WriteRecords(columns);
    WriteTrailer();
    Flush();
}

void TDBGridEhExport::WriteRecords(const QList<TColumnEh> &columns)
{
    TDataSet &dataSet = *DBGridEh->OpenDataSet();
    const auto buffer = dataSet.NewRecordBuffer();
    buffer->ReadsInPlace = true;   // each record is written before the next is read
    TBookmark at;
    m_recordNo = 0;
    // Each pass reads the next record, continuing from `at`, into the reused buffer and then moves
    // `at` to that record. m_recordNo counts from 0 during the loop and is -1 after it.
    while (dataSet.ReadNextRecord(at, *buffer)) {
        const TDataSet::TReadScope scope(dataSet, *buffer);
        WriteDataRow(columns);
        at = buffer->Bookmark;
        ++m_recordNo;
    }
    m_recordNo = -1;
}

void TDBGridEhExport::WriteDataRow(const QList<TColumnEh> &columns)
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Only Text is replaced for each record. The params list is indexed like `columns`,
        // because WriteToStream built it from the same list.
        TColCellParamsEh &params = m_cellParams[i];
        params.Text = columns.at(i).Field->DisplayText();
        WriteCell(columns.at(i), params);
    }
}

bool TDBGridEhExport::TitlesShown() const
{
    return !DBGridEh->horizontalHeader()->isHidden();
}

QList<TColumnEh> TDBGridEhExport::ExportedColumns(const TDBGridEh &grid)
{
    const QHeaderView *header = grid.horizontalHeader();
    const QPalette palette = grid.palette();
    const TExportFont cellFont{grid.font(), palette.color(QPalette::Text)};
    const TExportFont titleFont{header->font(), header->palette().color(QPalette::ButtonText)};
    QList<TColumnEh> columns;
    // Walks visual positions, so the export follows the on-screen column order. With section 2
    // dragged to the front and section 1 hidden, the columns come out as 2, then 0.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        TColumnEh column;
        column.Field = grid.ColumnField(logical);
        column.Width = header->sectionSize(logical);
        // Only the horizontal bits are kept; the vertical alignment is dropped.
        column.Alignment = column.Field->Alignment() & horizontal;
        column.Font = cellFont;
        column.Color = palette.color(QPalette::Base);
        column.Title.Caption = column.Field->DisplayLabel();
        column.Title.Alignment = header->defaultAlignment() & horizontal;
        column.Title.Font = titleFont;
        column.Title.Color = header->palette().color(QPalette::Button);
        columns << column;
    }
    return columns;
}

int TDBGridEhExport::PointSize(const QFont &font)
{
    // A positive point size is used as it is. Otherwise, for example, a 16-pixel font gives 16 *
    // 72 / 96 = 12 points.
    if (font.pointSize() > 0)
        return font.pointSize();
    // a font set in pixels, at the screen's 96 dots per inch
    return int(std::lround(font.pixelSize() * 72.0 / 96.0));
}

// --- output ---

void TDBGridEhExport::Grow(qsizetype n)
{
    // The buffer at least doubles: with a buffer of 1024 bytes, 1000 used and a request for 50, it
    // grows to 2048.
    m_buffer.resize(qMax(m_used + n, 2 * m_buffer.size()));
}

char *TDBGridEhExport::PutUtf8(char *to, QStringView text)
{
    // ASCII is its own UTF-8: copied while the encoder holds nothing, up to
    // the first other character; the encoder takes the rest
    if (text.isEmpty())
        return to;
    // The fast path runs only when the encoder holds no high surrogate; bytes copied past the
    // encoder would otherwise land ahead of the held half. For "ab" followed by an accented
    // letter, "ab" is copied and the encoder takes the rest.
    if (!m_pendingHalf) {
        const char16_t *from = text.utf16();
        const char16_t *const end = from + text.size();
        while (from < end && *from < 0x80)
            *to++ = char(*from++);
        if (from == end)
            return to;
        text = QStringView(from, end);
    }
    // Taken from the last unit given to the encoder, so the next call knows whether the encoder is
    // holding half of a pair.
    m_pendingHalf = QChar::isHighSurrogate(text.back().unicode());
    return m_utf8.appendToBuffer(to, text);
}

bool TDBGridEhExport::DisplayUtf8(const TField &field, QByteArrayView &text)
{
    // a half pair the encoder holds goes out with the next text it is given
    return !m_pendingHalf && field.DisplayUtf8(text, m_textRoom);
}

void TDBGridEhExport::WriteUtf8(QStringView text)
{
    Written(PutUtf8(Room(m_utf8.requiredSpace(text.size())), text));
}

void TDBGridEhExport::Flush()
{
    if (m_used == 0)
        return;
    if (m_stream->write(m_buffer.constData(), m_used) != m_used)
        throw EStreamError(writeError(*m_stream));
    m_used = 0;   // the buffer's memory serves the next part
}

// --- tab-separated text ---

void TDBGridEhExportAsText::StartRun(const QList<TColumnEh> &)
{
    m_firstRow = true;
}

void TDBGridEhExportAsText::WriteRowSeparator()
{
    // The line break goes before every row but the first, so the output ends without one.
    if (m_firstRow)
        m_firstRow = false;
    else
        Write("\r\n");
}

void TDBGridEhExportAsText::WriteCellSeparator()
{
    if (m_firstCell)
        m_firstCell = false;
    else
        Write('\t');
}

void TDBGridEhExportAsText::WriteTitleRow(const QList<TColumnEh> &columns)
{
    WriteRowSeparator();
    m_firstCell = true;
    for (const TColumnEh &column : columns) {
        WriteCellSeparator();
        WriteValue(column.Title.Caption);
    }
}

void TDBGridEhExportAsText::WriteDataRow(const QList<TColumnEh> &columns)
{
    WriteRowSeparator();
    m_firstCell = true;
    // the cells' look is not written: their texts go out without a QString where they can
    for (const TColumnEh &column : columns) {
        WriteCellSeparator();
        QByteArrayView utf8;
        if (DisplayUtf8(*column.Field, utf8))
            WriteValue(utf8);
        else
            WriteValue(column.Field->DisplayText());
    }
}

void TDBGridEhExportAsText::WriteValue(const QString &text)
{
    static const auto needsEscape = [](QChar c) {
        return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\\');
    };
    // Text without any of the four characters is encoded unchanged. Otherwise each of them is
    // written as a backslash pair: "a", tab, "b" becomes the four characters a, backslash, t, b.
    if (std::none_of(text.cbegin(), text.cend(), needsEscape)) {
        WriteUtf8(text);
        return;
    }
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\t': escaped += QLatin1String("\\t"); break;
        case '\r': escaped += QLatin1String("\\r"); break;
        case '\n': escaped += QLatin1String("\\n"); break;
        case '\\': escaped += QLatin1String("\\\\"); break;
        default: escaped += c;
        }
    }
    WriteUtf8(escaped);
}

void TDBGridEhExportAsText::WriteValue(QByteArrayView utf8)
{
    // Each byte becomes at most two. The four escaped bytes are ASCII and never occur inside a
    // multi-byte UTF-8 sequence, so scanning byte by byte is enough.
    char *to = Room(2 * utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '\t': *to++ = '\\'; *to++ = 't'; break;
        case '\r': *to++ = '\\'; *to++ = 'r'; break;
        case '\n': *to++ = '\\'; *to++ = 'n'; break;
        case '\\': *to++ = '\\'; *to++ = '\\'; break;
        default: *to++ = c;
        }
    }
    Written(to);
}

// --- delimited text ---

TDBGridEhExportAsCSV::TDBGridEhExportAsCSV()
    : Separator(CSVDefaultSeparator)
{
}

void TDBGridEhExportAsCSV::StartRun(const QList<TColumnEh> &columns)
{
    // A quote or a line break as the separator would clash with the value quoting and the CRLF
    // rows. The separator is encoded once, so a non-ASCII separator goes out as all of its UTF-8
    // bytes.
    if (Separator == QLatin1Char('"') || Separator == QLatin1Char('\r') || Separator == QLatin1Char('\n'))
        throw Exception(QStringLiteral("A double quote or a line break cannot separate the values."));
    m_separator = QString(Separator).toUtf8();
    TDBGridEhExportAsText::StartRun(columns);
}

void TDBGridEhExportAsCSV::WriteCellSeparator()
{
    if (m_firstCell)
        m_firstCell = false;
    else
        Write(m_separator);
}

void TDBGridEhExportAsCSV::WriteValue(const QString &text)
{
    // a doubled quote takes 2 bytes, any other UTF-16 unit at most 3 (and the
    // half of a pair held from a text before one more)
    char *const open = Room(3 * text.size() + 4);
    *open = '"';
    // Every value is quoted, empty ones included, which come out as "".
    char *const first = open + 1;
    char *end = PutUtf8(first, text);
    // a quote's byte stands for nothing else in UTF-8: the quotes are doubled
    // from the back, in place
    const qsizetype quotes = std::count(first, end, '"');
    // Trace for a"b: the bytes written are a, a quote and b, so quotes is 1. Copying from the back
    // moves b one place right, writes the quote twice and leaves a where it is, giving a""b.
    // Working backwards never overwrites a byte that has not been read yet.
    if (quotes > 0) {
        char *to = end + quotes;
        for (char *from = end; from > first;) {
            const char c = *--from;
            *--to = c;
            if (c == '"')
                *--to = '"';
        }
        end += quotes;
    }
    *end++ = '"';
    Written(end);
}

void TDBGridEhExportAsCSV::WriteValue(QByteArrayView utf8)
{
    // Two bytes per input byte cover a doubled quote, and 2 more cover the surrounding quotes.
    char *to = Room(2 * utf8.size() + 2);
    *to++ = '"';
    for (const char c : utf8) {
        if (c == '"')
            *to++ = '"';
        *to++ = c;
    }
    *to++ = '"';
    Written(to);
}

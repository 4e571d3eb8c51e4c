#include "data/files/txtdataset.h"

#include "foundation/datemask.h"
#include "foundation/stringutils.h"
#include "platform/core/formatfloat.h"
#include "platform/core/sysutils.h"

#include <QBitArray>
#include <QFile>
#include <QVarLengthArray>

#include <cmath>

// A record: the line it was read from with where each field stands in it,
// and the texts of the fields written since. Where the fields stand is
// worked out when a field is first read or the line is rebuilt: records
// read only to position the dataset or to keep as old values never need it.
class TTxtRecordBuffer : public TRecordBuffer
{
public:
    int LineIndex = -1;
    QString Line;
    mutable bool SpansRead = false;
    mutable QVarLengthArray<TFieldSpan, 16> Spans;  // one per text field
    mutable int TailStart = 0;   // where the text after the defined fields begins (0-based)
    QStringList Written;
    QBitArray Changed;
    bool AnyChanged = false;

    bool written(int index) const { return AnyChanged && Changed.testBit(index); }

    void reset(int fieldCount)
    {
        LineIndex = -1;
        Line.clear();
        SpansRead = false;
        if (AnyChanged || Changed.size() != fieldCount) {
            Changed.fill(false, fieldCount);
            Written.resize(fieldCount);
            AnyChanged = false;
        }
    }
};

namespace {

TTxtRecordBuffer &txtBuffer(TRecordBuffer &buffer)
{
    return static_cast<TTxtRecordBuffer &>(buffer);
}

const TTxtRecordBuffer &txtBuffer(const TRecordBuffer &buffer)
{
    return static_cast<const TTxtRecordBuffer &>(buffer);
}

QStringView withoutTrailingBlanks(QStringView text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

} // namespace

TdsTxtDataset::TdsTxtDataset(QObject *owner)
    : TDataSet(owner),
      m_txtFields(this),
      m_filter(this),
      m_thousandSeparator(FormatSettings().ThousandSeparator),
      m_decimalSeparator(FormatSettings().DecimalSeparator)
{
}

TdsTxtDataset::~TdsTxtDataset()
{
    // closing writes the file with AutoSave; a destructor cannot raise, so
    // owners that want to hear of a failed save close the dataset first
    try {
        Close();
    } catch (const Exception &e) {
        qWarning("%s", e.what());
    } catch (...) {
    }
    if (m_autoSave && m_dirty)
        qWarning("Changed rows of %s were not saved.", qPrintable(m_fileName));
}

void TdsTxtDataset::SetReadOnly(bool readOnly)
{
    CheckInactive();
    m_readOnly = readOnly;
}

void TdsTxtDataset::InternalOpen()
{
    // rows that AutoSave could not write yet are kept, not replaced by the
    // file's; without AutoSave closing drops the changes and the file is read
    // again, and so are the rows of another file
    if (!m_isMemory && !(m_autoSave && m_dirty && m_linesFileName == m_fileName)) {
        if (!QFile::exists(m_fileName))
            throw ETxtException(QStringLiteral("TdsTxtDataset.InternalOpen: File : \"%1\" doesn't exists.").arg(m_fileName));
        // a line of no delimiter would hold its values run together
        if (m_fileType == tftDelimiter && m_delimiter.isNull())
            throw ETxtException(QStringLiteral("The delimited text table \"%1\" has no delimiter.").arg(m_fileName));
        m_lines.LoadFromFile(m_fileName);
        m_linesFileName = m_fileName;
        m_dirty = false;
        m_headerLine.clear();
        // only a file has a header: the rows of a table in memory are all records
        if (m_options.testFlag(tfoHeader) && !m_lines.IsEmpty())
            m_headerLine = m_lines.TakeFirst();
    }
    m_currentLine = -1;
    InitFieldDefs();
    m_cursorOpen = true;
    m_filter.Options = FilterOptions();
    m_filter.SetFilterText(Filter());
}

void TdsTxtDataset::InternalClose()
{
    m_currentLine = -1;
    m_cursorOpen = false;
    // the rows stay with the dataset when this fails: the next close tries again
    if (m_autoSave && m_dirty)
        SaveTable();
}

void TdsTxtDataset::InternalInitFieldDefs()
{
    m_dataSize = 0;
    for (int i = 0; i < m_txtFields.Count(); ++i) {
        TTxtField &field = *m_txtFields.Items(i);
        const TFieldType type = TxtDataTypeToFieldType(field.DataType());
        FieldDefs().Add(field.FieldName(), type, type == ftString ? field.Size() : 0);
        field.SetOffset(m_dataSize);
        m_dataSize += field.Size();
    }
}

std::unique_ptr<TRecordBuffer> TdsTxtDataset::AllocRecordBuffer()
{
    auto buffer = std::make_unique<TTxtRecordBuffer>();
    buffer->reset(m_txtFields.Count());
    return buffer;
}

void TdsTxtDataset::InternalInitRecord(TRecordBuffer &buffer)
{
    txtBuffer(buffer).reset(m_txtFields.Count());
    buffer.Bookmark.clear();
}

void TdsTxtDataset::lineToRecord(TTxtRecordBuffer &buffer, int lineIndex) const
{
    buffer.reset(m_txtFields.Count());
    buffer.LineIndex = lineIndex;
    buffer.Line = m_lines.Line(lineIndex);
    IntToBookmark(m_lines.Id(lineIndex), buffer.Bookmark);
    buffer.BookmarkFlag = bfCurrent;
}

void TdsTxtDataset::readSpans(const TTxtRecordBuffer &buffer) const
{
    if (buffer.SpansRead)
        return;
    buffer.SpansRead = true;
    const int count = m_txtFields.Count();
    buffer.Spans.resize(count);
    const int length = int(buffer.Line.size());
    if (m_fileType == tftFixed) {
        for (int i = 0; i < count; ++i) {
            const TTxtField &field = txtField(i);
            const int start = qMin(field.Offset(), length);
            buffer.Spans[i] = {start + 1, qMin(int(field.Size()), length - start), false, false};
        }
        buffer.TailStart = qMin(m_dataSize, length);
        return;
    }
    int position = 1;
    for (int i = 0; i < count; ++i) {
        buffer.Spans[i] = position > length ? TFieldSpan{length + 1, 0, false, false}
                                            : ReadFieldSpan(buffer.Line, m_delimiter, position, m_csvFormat);
    }
    // what follows the last defined field (further values) stays with the line
    buffer.TailStart = count > 0 ? buffer.Spans.last().start - 1 + buffer.Spans.last().length : 0;
}

TGetResult TdsTxtDataset::GetRecord(TRecordBuffer &buffer, TGetMode getMode, bool doCheck)
{
    const int count = int(m_lines.Count());
    if (count == 0)
        return grEOF;
    for (;;) {
        switch (getMode) {
        case gmCurrent:
            if (m_currentLine < 0 || m_currentLine >= count) {
                if (doCheck)
                    throw ETxtException(QStringLiteral("GetRecord: Invalid record"));
                return grError;
            }
            break;
        case gmNext:
            if (m_currentLine >= count - 1)
                return grEOF;
            ++m_currentLine;
            break;
        case gmPrior:
            if (m_currentLine < 1)
                return grBOF;
            --m_currentLine;
            break;
        }
        lineToRecord(txtBuffer(buffer), m_currentLine);
        GetCalcFields(buffer);
        if (FilterRecord(buffer))
            return grOK;
        if (getMode == gmCurrent)
            return grError;
    }
}

bool TdsTxtDataset::GetRecordAt(int index, TRecordBuffer &buffer)
{
    if (index < 0 || index >= m_lines.Count())
        return false;
    m_currentLine = index;
    lineToRecord(txtBuffer(buffer), index);
    GetCalcFields(buffer);
    return true;
}

const TTxtField &TdsTxtDataset::txtField(int index) const
{
    return *m_txtFields.Items(index);
}

// The field's text in the record, cut to its size as its slot holds it: a
// view of the record's line where it can be, else of owned.
QStringView TdsTxtDataset::slotText(const TTxtRecordBuffer &buffer, int index, QString &owned) const
{
    const TTxtField &field = txtField(index);
    QStringView text;
    if (buffer.written(index)) {
        text = buffer.Written.at(index);
    } else {
        readSpans(buffer);
        const TFieldSpan &span = buffer.Spans.at(index);
        if (span.quoted) {
            owned = FieldSpanText(buffer.Line, span);
            text = owned;
        } else {
            text = QStringView(buffer.Line).mid(span.start - 1, span.length);
        }
        if (m_options.testFlag(tfoTrimStrFields) && field.DataType() == tdtString)
            text = text.trimmed();
    }
    return text.left(field.Size());
}

TFormatSettings TdsTxtDataset::numberSettings() const
{
    TFormatSettings settings = FormatSettings();
    if (!m_decimalSeparator.isNull())
        settings.DecimalSeparator = m_decimalSeparator;
    settings.ThousandSeparator = m_thousandSeparator == settings.DecimalSeparator ? QChar() : m_thousandSeparator;
    return settings;
}

bool TdsTxtDataset::GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value)
{
    const int index = field->FieldNo() - 1;
    const TTxtField &txt = txtField(index);
    QString owned;
    QStringView text = slotText(txtBuffer(buffer), index, owned);
    // the event sees, and may change, the text before it is converted
    const auto corrected = [&](QStringView prepared) -> QStringView {
        if (!OnGetFieldDataCorrect)
            return prepared;
        QString changed = prepared.toString();
        OnGetFieldDataCorrect(field, txt, changed);
        owned = changed;
        return owned;
    };
    if (txt.DataType() == tdtString) {
        if (m_fileType == tftFixed) {
            text = withoutTrailingBlanks(text);
            // an empty slot is null, an empty delimited value an empty text
            if (text.isEmpty())
                return false;
        }
        value = corrected(text).left(txt.Size()).toString();
        return true;
    }
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    switch (txt.DataType()) {
    case tdtInteger: {
        int number = 0;
        if (!TextToInt(corrected(text), number))
            return false;
        value = number;
        return true;
    }
    case tdtFloat:
    case tdtCurrency: {
        const QChar decimal = m_decimalSeparator.isNull() ? FormatSettings().DecimalSeparator : m_decimalSeparator;
        const QChar thousands = m_thousandSeparator == decimal ? QChar() : m_thousandSeparator;
        QStringView number = text;
        QString withoutThousands; // what the event sees
        if (OnGetFieldDataCorrect) {
            withoutThousands = text.toString();
            if (!thousands.isNull())
                withoutThousands.remove(thousands);
            number = corrected(withoutThousands);
        }
        double result = 0;
        if (!TextToNumber(number, decimal, thousands, result))
            return false;
        value = txt.DataType() == tdtCurrency ? std::round(result * 10000) / 10000 : result;
        return true;
    }
    case tdtDate:
    case tdtTime:
        try {
            if (txt.DataType() == tdtDate)
                value = DateByMask(corrected(text), m_dateFormat);
            else
                value = QVariant::fromValue(TWallTime::FromTime(TimeByMask(corrected(text), m_timeFormat)));
            return true;
        } catch (const Exception &) {
            return false; // a text that is no date reads as null
        }
    case tdtBool:
        value = text == m_boolTrue;
        return true;
    default:
        throw ETxtException(QStringLiteral("Unsuported data type %1 in GetFieldData.").arg(FieldTypeName(field->DataType())));
    }
}

QString TdsTxtDataset::valueText(const TTxtField &txt, const QVariant &value) const
{
    if (VarIsNullOrEmpty(value))
        return QString();
    // the masks' separators are written as they stand in the mask
    const auto maskSettings = [] {
        TFormatSettings settings = FormatSettings();
        settings.DateSeparator = QLatin1Char('/');
        settings.TimeSeparator = QLatin1Char(':');
        return settings;
    };
    const bool fixed = m_fileType == tftFixed;
    switch (txt.DataType()) {
    case tdtString:
        return value.toString().left(txt.Size());
    case tdtInteger: {
        const QString text = QString::number(value.toInt());
        return fixed ? text.rightJustified(txt.Size()) : text;
    }
    case tdtFloat:
    case tdtCurrency: {
        const bool currency = txt.DataType() == tdtCurrency;
        const double number = currency ? std::round(value.toDouble() * 10000) / 10000 : value.toDouble();
        const QString &format = currency ? m_currencyFormat : m_floatFormat;
        const TFormatSettings settings = numberSettings();
        const QString text = FormatFloat(format, number, settings);
        // the file keeps what the format writes: a value it would write
        // otherwise than a float field shows it (15 digits) is refused
        const QString shown = QString::number(number, 'g', 15);
        double written = 0;
        if (!TextToNumber(text, settings.DecimalSeparator, settings.ThousandSeparator, written))
            DatabaseError(QStringLiteral("The value %1 of field '%2' would be written %3 by its format %4, which does "
                                         "not read back as a number.")
                              .arg(shown, txt.FieldName(), text, format),
                          this);
        if (written != number && written != shown.toDouble())
            DatabaseError(QStringLiteral("The value %1 of field '%2' has more decimals than its format %3 keeps.")
                              .arg(shown, txt.FieldName(), format),
                          this);
        return fixed ? text.rightJustified(txt.Size()) : text;
    }
    case tdtDate:
    case tdtTime: {
        const bool date = txt.DataType() == tdtDate;
        const QString &format = date ? m_dateFormat : m_timeFormat;
        const TWallTime time = ToWallTime(value);
        const QString text = date ? FormatDateTime(format, value.toDate(), QTime(0, 0), maskSettings())
                                  : FormatDateTime(format, ZeroDate(), time, maskSettings());
        // the file keeps what the mask writes: a value it would read back as
        // another (a fraction of a second, a year of two digits beyond their
        // window) is refused
        bool same = false;
        try {
            same = date ? DateByMask(text, format) == value.toDate()
                        : TWallTime::FromTime(TimeByMask(text, format)) == time;
        } catch (const Exception &) {
        }
        if (!same)
            DatabaseError(QStringLiteral("The value %1 of field '%2' would be written %3 by its format %4, which does "
                                         "not read back as that value.")
                              .arg(date ? DateToStr(value.toDate()) : TimeToStr(time), txt.FieldName(), text,
                                   format),
                          this);
        return text;
    }
    case tdtBool:
        return value.toBool() ? m_boolTrue : m_boolFalse;
    }
    throw ETxtException(QStringLiteral("Unsuported data type %1 in SetFieldData.")
                            .arg(FieldTypeName(TxtDataTypeToFieldType(txt.DataType()))));
}

void TdsTxtDataset::SetFieldData(TField *field, TRecordBuffer &buffer, const QVariant &value)
{
    const int index = field->FieldNo() - 1;
    const TTxtField &txt = txtField(index);
    QString text = valueText(txt, value);
    if (OnSetFieldDataCorrect)
        OnSetFieldDataCorrect(field, txt, text);
    if (txt.DataType() == tdtString)
        text.truncate(txt.Size());
    TTxtRecordBuffer &record = txtBuffer(buffer);
    record.Written[index] = text;
    record.Changed.setBit(index);
    record.AnyChanged = true;
}

QString TdsTxtDataset::csvQuote(const QString &value) const
{
    const QChar quote = QLatin1Char('"');
    if (!m_csvFormat || !(value.contains(quote) || value.contains(QLatin1Char(',')) || value.contains(m_delimiter)))
        return value;
    return quote + QString(value).replace(quote, QStringLiteral("\"\"")) + quote;
}

// Refuses a record whose line would read back as a different row.
void TdsTxtDataset::checkRecord(const TTxtRecordBuffer &buffer) const
{
    for (int i = 0; i < m_txtFields.Count(); ++i) {
        if (!buffer.written(i))
            continue;
        const TTxtField &field = txtField(i);
        const QString &text = buffer.Written.at(i);
        if (!m_isMemory && std::any_of(text.cbegin(), text.cend(), isLineBreak))
            DatabaseError(QStringLiteral("Field '%1' holds a line break, which a line of a text file cannot hold.")
                              .arg(field.FieldName()), this);
        if (m_fileType == tftDelimiter && !m_csvFormat && text.contains(m_delimiter))
            DatabaseError(QStringLiteral("Field '%1' holds the delimiter of the file; the value would split the row.")
                              .arg(field.FieldName()), this);
        if (field.DataType() != tdtString && text.size() > field.Size())
            DatabaseError(QStringLiteral("The value '%1' of field '%2' is longer than its %3 characters.")
                              .arg(text, field.FieldName()).arg(field.Size()), this);
    }
}

// Fields nobody changed go out as the line has them, in runs of the line's
// text; a changed field, a quote left open and a field missing from a
// short line break the run.
QString TdsTxtDataset::recordToLine(const TTxtRecordBuffer &buffer) const
{
    const QStringView line(buffer.Line);
    readSpans(buffer);
    QString result;
    result.reserve(line.size() + 16);
    qsizetype runStart = 0;   // where the text not yet appended begins
    qsizetype runEnd = 0;     // where the last field read ends
    for (int i = 0; i < m_txtFields.Count(); ++i) {
        const bool changed = buffer.written(i);
        const TFieldSpan &span = buffer.Spans.at(i);
        const qsizetype start = span.start - 1;
        const QStringView kept = line.sliced(start, span.length);
        if (m_fileType == tftFixed) {
            const int size = txtField(i).Size();
            if (!changed && span.length == size) {
                runEnd = start + span.length;
                continue;
            }
            result += line.sliced(runStart, runEnd - runStart);
            const qsizetype end = result.size() + size;
            result += changed ? QStringView(buffer.Written.at(i)) : kept;
            if (result.size() < end)
                result.resize(end, QLatin1Char(' '));
        } else {
            // a field after another one stands after its delimiter, unless the line ended before it
            const bool delimited = i == 0 || runEnd < start;
            // a quote the file left open would take in the fields after it;
            // closed, the field keeps its value
            const bool openQuote = span.quoted && !span.closed;
            if (!changed && delimited && !openQuote) {
                runEnd = start + span.length;
                continue;
            }
            result += line.sliced(runStart, runEnd - runStart);
            if (i > 0)
                result += m_delimiter;
            if (changed) {
                result += csvQuote(buffer.Written.at(i));
            } else {
                result += kept;
                if (openQuote)
                    result += QLatin1Char('"');
            }
        }
        runStart = runEnd = start + span.length;
    }
    result += line.sliced(runStart, runEnd - runStart);
    return result += line.mid(buffer.TailStart);
}

void TdsTxtDataset::changed(const std::function<void()> &undo)
{
    m_dirty = true;
    if (!m_options.testFlag(tfoSaveTableAfterPost))
        return;
    try {
        SaveTable();
    } catch (...) {
        undo();
        throw;
    }
}

void TdsTxtDataset::InternalPost()
{
    TTxtRecordBuffer &buffer = txtBuffer(*ActiveBuffer());
    checkRecord(buffer);
    const QString line = recordToLine(buffer);
    int index = buffer.LineIndex;
    if (State() == dsEdit) {
        const QByteArray old = m_lines.RawLine(index);
        m_lines.SetLine(index, line);
        changed([&] { m_lines.SetRawLine(index, old); });
    } else {
        // inserted anywhere, a record is added at the end
        m_lines.Append(line);
        index = int(m_lines.Count()) - 1;
        changed([&] { m_lines.Remove(index); });
    }
    m_currentLine = index;
    // the framework reads the record again; it needs to know only where it is
    buffer.LineIndex = index;
    IntToBookmark(m_lines.Id(index), buffer.Bookmark);
}

void TdsTxtDataset::InternalDelete()
{
    const int index = m_currentLine;
    const QByteArray old = m_lines.RawLine(index);
    const qint64 id = m_lines.Id(index);
    m_lines.Remove(index);
    changed([&] { m_lines.InsertRaw(index, old, id); });
}

void TdsTxtDataset::InternalGotoBookmark(const TBookmark &bookmark)
{
    const qsizetype index = bookmark.isEmpty() ? -1 : m_lines.IndexOfId(BookmarkToInt(bookmark));
    if (index < 0)
        throw ETxtException(QStringLiteral("Bookmark %1 not found").arg(BookmarkToInt(bookmark)));
    m_currentLine = int(index);
}

// The record's line is found by its index while no line before it came or went.
void TdsTxtDataset::InternalSetToRecord(TRecordBuffer &buffer)
{
    const int index = txtBuffer(buffer).LineIndex;
    if (index >= 0 && index < m_lines.Count() && m_lines.Id(index) == BookmarkToInt(buffer.Bookmark))
        m_currentLine = index;
    else
        InternalGotoBookmark(buffer.Bookmark);
}

// Every change of a line goes through the dataset, which reads the record
// again after it: the active buffer holds the line as Lines has it, and no
// field written yet.
std::unique_ptr<TRecordBuffer> TdsTxtDataset::InternalGetOldRecord()
{
    auto old = std::make_unique<TTxtRecordBuffer>(txtBuffer(*ActiveBuffer()));
    old->Written = QStringList();
    old->Changed = QBitArray();
    old->AnyChanged = false;
    return old;
}

bool TdsTxtDataset::BookmarkValid(const TBookmark &bookmark)
{
    return !bookmark.isEmpty() && m_lines.IndexOfId(BookmarkToInt(bookmark)) >= 0;
}

int TdsTxtDataset::GetRecordCount()
{
    CheckActive();
    return int(m_lines.Count());
}

int TdsTxtDataset::GetRecNo()
{
    const TRecordBuffer *active = ActiveBuffer();
    return active ? qMax(1, txtBuffer(*active).LineIndex + 1) : 1;
}

void TdsTxtDataset::SetRecNo(int recNo)
{
    CheckActive();
    if (recNo < 1 || recNo > m_lines.Count())
        throw ETxtException(QStringLiteral("Bookmark %1 not found").arg(recNo - 1));
    GotoBookmark(IntToBookmark(m_lines.Id(recNo - 1)));
}

void TdsTxtDataset::SetFilterText(const QString &text)
{
    if (text == Filter())
        return;
    m_filter.Options = FilterOptions();
    m_filter.SetFilterText(text);
    TDataSet::SetFilterText(text);
}

void TdsTxtDataset::SetFilterOptions(TFilterOptions options)
{
    if (options == FilterOptions())
        return;
    m_filter.Options = options;
    TDataSet::SetFilterOptions(options);
}

// The field names as a line of the table's layout.
QString TdsTxtDataset::fieldNamesLine() const
{
    QString line;
    for (int i = 0; i < m_txtFields.Count(); ++i) {
        const TTxtField &field = txtField(i);
        if (m_fileType == tftFixed) {
            line += field.FieldName().leftJustified(field.Size(), QLatin1Char(' '), true);
        } else {
            if (i > 0)
                line += m_delimiter;
            line += csvQuote(field.FieldName());
        }
    }
    return line;
}

void TdsTxtDataset::SaveTable()
{
    if (m_readOnly)
        return;
    QString header;
    if (m_options.testFlag(tfoHeader)) {
        // rows without a header line above them would lose the first to it when read again
        header = m_headerLine.isEmpty() && !m_lines.IsEmpty() ? fieldNamesLine() : m_headerLine;
    }
    m_lines.SaveToFile(m_fileName, header);
    m_linesFileName = m_fileName;
    if (m_options.testFlag(tfoHeader))
        m_headerLine = header;
    m_dirty = false;
}

void TdsTxtDataset::Reload()
{
    m_dirty = false;
    if (Active()) {
        Close();
        Open();
    }
}

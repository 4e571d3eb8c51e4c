/*
 * Writes the grid as a BIFF worksheet stream and as a flat XML document. The spreadsheet writer
 * puts a BOF and a code-page record in the header, then one cell record per column for each row;
 * WriteCellRecord stamps each record with m_row and m_column and moves to the next row after
 * m_columnCount cells, so every row must write exactly that many cells, blank ones included.
 * Integer and float values a double holds exactly become numbers, everything else Windows-1252
 * text, and the column, row, code-page and label-length limits raise an Exception. The XML writer
 * turns the field names into unique element names in StartRun and writes one Record element per
 * record, each field holding escaped text or base64 bytes.
 */
#include "printing/gridexportxls.h"

#include "platform/core/cp1252.h"
#include "platform/core/exceptions.h"
#include "platform/dataset/field.h"
#include "printing/xmlnames.h"

#include <QtEndian>

#include <cstring>

namespace {

// BIFF record numbers.
constexpr quint16 bofRecord = 0x0809;
constexpr quint16 eofRecord = 0x000A;
constexpr quint16 codePageRecord = 0x0042;
constexpr quint16 labelRecord = 0x0204;
constexpr quint16 numberRecord = 0x0203;
constexpr quint16 rkRecord = 0x027E;
constexpr quint16 blankRecord = 0x0201;
constexpr quint16 blankFormat = 0x0017;

// The integers an RK record holds (30 bits), and those a double holds exactly.
constexpr qint64 rkMin = -536870912;
// ±2^29: an RK record keeps a signed integer in its upper 30 bits. exactInDouble is 2^53.
constexpr qint64 rkMax = 536870911;
constexpr qint64 exactInDouble = qint64(1) << 53;

// Each word goes out low byte first, as BIFF stores it: 0x0809 gives the bytes 09 08.
QByteArray Words(std::initializer_list<quint16> words)
{
    QByteArray bytes;
    bytes.reserve(int(words.size()) * 2);
    for (const quint16 word : words) {
        bytes += char(word & 0xFF);
        bytes += char(word >> 8);
    }
    return bytes;
}

QString CodePoint(char32_t c)
{
    // At least four upper-case hex digits: 0xE9 gives "U+00E9", 0x1F600 gives "U+1F600".
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

bool IsIntegerField(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc || type == ftLargeint;
}

bool IsFloatField(TFieldType type)
{
    return type == ftFloat || type == ftCurrency || type == ftBCD || type == ftFMTBcd;
}

// Whether the decimal text (digits with "." as a BCD field holds them) is the value of the double.
bool SameDecimal(QString decimal, double value)
{
    // Trailing zeros after the point and then a bare point are dropped, so "12.50" becomes "12.5"
    // and "3.000" becomes "3"; the result is compared with the shortest fixed-point text that
    // reads back as the double. A text without a point is compared as it is.
    if (decimal.contains(QLatin1Char('.'))) {
        while (decimal.endsWith(QLatin1Char('0')))
            decimal.chop(1);
        if (decimal.endsWith(QLatin1Char('.')))
            decimal.chop(1);
    }
    return decimal == QString::number(value, 'f', QLocale::FloatingPointShortest);
}

bool IsBinaryField(TFieldType type)
{
    // Bytes, VarBytes and every blob type except the memo types.
    return type == ftBytes || type == ftVarBytes || (IsBlobFieldType(type) && !IsMemoFieldType(type));
}

// The longest start of a name of the basic plane whose UTF-8 fits in bytes.
QString FittedName(const QString &name, qsizetype bytes)
{
    // Each UTF-16 unit costs 1, 2 or 3 UTF-8 bytes, and the loop stops at the unit that would
    // overdraw: "abé" with 3 bytes gives "ab" (a leaves 2, b leaves 1, é needs 2). Names here hold
    // only basic-plane characters, so each unit is a whole character.
    qsizetype length = 0;
    for (; length < name.size(); ++length) {
        const char16_t c = name.at(length).unicode();
        bytes -= c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes < 0)
            break;
    }
    return name.left(length);
}

// The characters of the basic plane XML 1.0 can carry.
bool IsXmlChar(char32_t c)
{
    // Leaves out surrogates, U+FFFE, U+FFFF and every control character but tab, LF and CR.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

} // namespace

// --- spreadsheet ---

void TDBGridEhExportAsXLS::StartRun(const QList<TColumnEh> &columns)
{
    // Checked before anything is written, so a grid that is too wide fails before the header.
    if (columns.size() > MaxColumns)
        throw Exception(QStringLiteral("An Excel file holds at most %1 columns; this grid has %2. "
                                       "Export it in another format.")
                            .arg(MaxColumns)
                            .arg(columns.size()));
    // Position counters reset for each run; m_row also counts the title row when there is one.
    m_columnCount = int(columns.size());
    m_column = 0;
    m_row = 0;
}

void TDBGridEhExportAsXLS::WriteHeader()
{
    // A worksheet stream on its own: readers take it for one of the early
    // versions, whose sheets hold MaxRows rows of MaxColumns columns.
    Write(Words({bofRecord, 0x0008, 0x0000, 0x0010, 0x0000, 0x0000}));
    // Readers take LABEL texts in this code page.
    Write(Words({codePageRecord, 0x0002, 1252}));
}

void TDBGridEhExportAsXLS::WriteTrailer()
{
    // The EOF record has an empty body and ends the worksheet.
    Write(Words({eofRecord, 0x0000}));
}

void TDBGridEhExportAsXLS::WriteCellRecord(quint16 opcode, const QByteArray &tail, quint16 format)
{
    // Checked for each cell, so a grid with too many records fails on the first cell of row
    // MaxRows (0-based), the title row counted.
    if (m_row >= MaxRows)
        throw Exception(QStringLiteral("An Excel file holds at most %1 rows, the title row included; "
                                       "this grid has more. Export it in another format.")
                            .arg(QLocale(QLocale::English).toString(MaxRows)));
    // The length word covers the six bytes of row, column and format plus the tail: a NUMBER
    // record with its 8-byte tail gives 14.
    Write(Words({opcode, quint16(6 + tail.size()), quint16(m_row), quint16(m_column), format}));
    Write(tail);
    // With 3 columns, the fourth cell goes to column 0 of the next row.
    if (++m_column >= m_columnCount) {
        m_column = 0;
        ++m_row;
    }
}

void TDBGridEhExportAsXLS::WriteLabel(const QString &text, const QString &columnName)
{
    // A negative RecordNo means no record is being written yet, which is when the title row is;
    // records are named from 1. The text is made only when an error is thrown.
    const auto where = [&] {
        return RecordNo() < 0 ? QStringLiteral("The title of column '%1'").arg(columnName)
                              : QStringLiteral("Field '%1' of record %2").arg(columnName).arg(RecordNo() + 1);
    };
    const QByteArray bytes = Cp1252Bytes(text);
    // A result shorter than the text is read as Cp1252Bytes stopping at the first character it
    // cannot encode, at index bytes.size(); that is the character the message names.
    if (bytes.size() < text.size()) {
        // the whole character of a surrogate pair; a lone half as it is
        const qsizetype i = bytes.size();
        // A surrogate pair is reported as one character with its code point, such as U+1F600; a
        // lone half is reported as its own unit.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        throw Exception(QStringLiteral("%1 holds the character \"%2\" (%3), which an Excel file cannot hold: "
                                       "its texts are in the Windows-1252 code page. "
                                       "Export it in another format.")
                            .arg(where(), text.mid(i, pair ? 2 : 1), CodePoint(c)));
    }
    if (bytes.size() > MaxLabel)
        throw Exception(QStringLiteral("%1 is longer than the %2 bytes an Excel cell can hold. "
                                       "Export it in another format.")
                            .arg(where(), QLocale(QLocale::English).toString(MaxLabel)));
    // A LABEL body is a 16-bit byte count followed by the bytes.
    WriteCellRecord(labelRecord, Words({quint16(bytes.size())}) + bytes);
}

void TDBGridEhExportAsXLS::WriteNumber(double value)
{
    char bytes[8];
    // The value's 8 IEEE bytes, little-endian.
    qToLittleEndian(value, bytes);
    WriteCellRecord(numberRecord, QByteArray(bytes, 8));
}

void TDBGridEhExportAsXLS::WriteInteger(qint64 value)
{
    // Integers outside the 30-bit range go out as a NUMBER record, which holds them exactly up to
    // 2^53.
    if (value < rkMin || value > rkMax) {
        WriteNumber(double(value));
        return;
    }
    char bytes[4];
    // The integer moves two bits left; bit 1 set marks it as an integer and bit 0 clear means it
    // is not divided by 100. So 5 is stored as 22.
    qToLittleEndian(qint32(value * 4 + 2), bytes);
    WriteCellRecord(rkRecord, QByteArray(bytes, 4));
}

void TDBGridEhExportAsXLS::WriteTitleRow(const QList<TColumnEh> &columns)
{
    // The caption also names the column in any error message.
    for (const TColumnEh &column : columns)
        WriteLabel(column.Title.Caption, column.Title.Caption);
}

void TDBGridEhExportAsXLS::WriteCell(const TColumnEh &column, const TColCellParamsEh &params)
{
    const TField *field = column.Field;
    // a value of another kind than its field's (SQLite keeps any) is written as what it is
    const QVariant value = field->AsVariant();
    const TFieldType type = field->DataTypeOf(value);
    // A blank cell still moves the column on, keeping the later cells of the row in their places.
    if (VarIsNullOrEmpty(value)) {
        WriteCellRecord(blankRecord, QByteArray(), blankFormat);
    } else if (IsIntegerField(type)) {
        // 2^53 + 1 = 9007199254740993 goes out as text, which keeps every digit; values within
        // ±2^53 go to WriteInteger, which picks RK or NUMBER.
        const qint64 value = field->AsLargeInt();
        // 64-bit integers beyond a double's exact range keep their digits as text
        if (value < -exactInDouble || value > exactInDouble)
            WriteLabel(params.Text, column.Title.Caption);
        else
            WriteInteger(value);
    } else if (IsFloatField(type)) {
        // A BCD value "0.10" trims to "0.1" and matches the double, so it is written as a number;
        // a decimal with more significant digits than the double keeps fails the match.
        const double value = field->AsFloat();
        // exact decimals with more digits than a double holds keep them as text
        if ((type == ftBCD || type == ftFMTBcd) && !SameDecimal(field->AsVariant().toString(), value))
            WriteLabel(params.Text, column.Title.Caption);
        else
            WriteNumber(value);
    } else {
        // Any other kind goes out as its display text, with the code-page and length checks of
        // WriteLabel.
        WriteLabel(params.Text, column.Title.Caption);
    }
}

// --- XML ---

QStringList TDBGridEhExportAsXML::ElementNames(const QStringList &fieldNames)
{
    // "order date" becomes "order_date", "1st" becomes "_1st", an empty name becomes "_", and a
    // second "order date" becomes "order_date_2".
    QStringList names;
    for (const QString &fieldName : fieldNames) {
        // each character that cannot stand in a name becomes "_"
        QString name;
        name.reserve(fieldName.size());
        for (const char32_t c : fieldName.toUcs4()) {
            if (IsXmlNameChar(c))
                name += QChar(char16_t(c));   // all in the basic plane
            else
                name += QLatin1Char('_');
        }
        if (name.isEmpty() || !IsXmlNameStartChar(name.at(0).unicode()))
            name.prepend(QLatin1Char('_'));
        // a long name is cut so that it fits with its number
        QString unique = FittedName(name, XmlNameMaxBytes);
        // The suffix is ASCII, so its length in units is its length in bytes, and the name is cut
        // to leave room for it; numbers are tried from 2 until one is unused.
        for (int n = 2; names.contains(unique); ++n) {
            const QString number = QLatin1Char('_') + QString::number(n);
            unique = FittedName(name, XmlNameMaxBytes - number.size()) + number;
        }
        names << unique;
    }
    return names;
}

void TDBGridEhExportAsXML::StartRun(const QList<TColumnEh> &columns)
{
    QStringList fieldNames;
    for (const TColumnEh &column : columns)
        fieldNames << column.Field->FieldName();
    m_names = ElementNames(fieldNames);
}

void TDBGridEhExportAsXML::WriteHeader()
{
    WriteLine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    WriteLine("<Records>");
}

void TDBGridEhExportAsXML::WriteTrailer()
{
    WriteLine("</Records>");
}

void TDBGridEhExportAsXML::WriteDataRow(const QList<TColumnEh> &columns)
{
    WriteLine("  <Record>");
    for (int i = 0; i < columns.size(); ++i) {
        const TField &field = *columns.at(i).Field;
        const QByteArray name = m_names.at(i).toUtf8();
        const QVariant value = field.AsVariant();
        // A null or empty value becomes an empty element, so every record lists every column.
        if (VarIsNullOrEmpty(value)) {
            WriteLine("    <" + name + "/>");
            continue;
        }
        Write("    <" + name + '>');
        // a binary column's values, and bytes in any column, as the bytes stored
        if (IsBinaryField(field.DataType()) || IsBinaryField(field.DataTypeOf(value)))
            Write(field.AsBytes().toBase64());
        else
            WriteUtf8(Escaped(field.AsString(), field));
        WriteLine("</" + name + '>');
    }
    WriteLine("  </Record>");
}

QString TDBGridEhExportAsXML::Escaped(const QString &text, const TField &field) const
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); continue;
        case '<': escaped += QLatin1String("&lt;"); continue;
        case '>': escaped += QLatin1String("&gt;"); continue;
        // An XML parser would turn a literal CR, or a CR LF pair, into LF; the character reference
        // keeps the CR.
        case '\r': escaped += QLatin1String("&#13;"); continue;
        default: break;
        }
        // A valid surrogate pair is passed on whole, as supplementary characters are allowed in
        // XML.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            escaped += c;
            escaped += text.at(++i);
            continue;
        }
        // A lone surrogate or a character XML forbids, such as U+0001, stops the run; the message
        // names the field, the record from 1 and the code point.
        if (c.isSurrogate() || !IsXmlChar(c.unicode()))
            throw Exception(QStringLiteral("Field '%1' of record %2 holds the character %3, which XML cannot hold.")
                                .arg(field.FieldName())
                                .arg(RecordNo() + 1)
                                .arg(CodePoint(c.unicode())));
        escaped += c;
    }
    return escaped;
}

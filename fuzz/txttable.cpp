// A damaged text table: every field of every row read through the
// text-file dataset (a field of each type), and every line split by
// ReadField. The first byte picks the table's settings; the rest is the
// file. With the top bit set, the first row's text field is changed and
// posted: the row must read back the same but for that field, also after
// the table is saved and read again.

#include "data/files/txtdataset.h"
#include "foundation/stringutils.h"
#include "fuzz/scratchfile.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"

namespace {

QStringList rowTexts(TDataSet &dataSet)
{
    QStringList texts;
    for (TField *field : dataSet.Fields())
        texts << (field->IsNull() ? QStringLiteral("(null)") : field->AsString());
    return texts;
}

// Splits every line into fields; each field moves the position on.
void splitLines(const TTxtLines &lines, QChar separator, bool quoted)
{
    for (qsizetype i = 0; i < lines.Count(); ++i) {
        const QString line = lines.Line(i);
        QString field;
        for (int position = 1; position <= line.size();) {
            const int before = position;
            ReadField(line, separator, position, field, quoted);
            if (position <= before)
                abort();
        }
    }
}

void setUp(TdsTxtDataset &dataSet, quint8 flags, const QString &fileName)
{
    static const QChar delimiters[] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char('|')};
    dataSet.SetFileName(fileName);
    dataSet.SetFileType(flags & 1 ? tftFixed : tftDelimiter);
    dataSet.SetCsvFormat(flags & 2);
    TTxtFileOptions options;
    if (flags & 4)
        options |= tfoHeader;
    if (flags & 8)
        options |= tfoTrimStrFields;
    dataSet.SetOptions(options);
    dataSet.SetDelimiter(delimiters[(flags >> 4) & 3]);
    if (flags & 64) {
        dataSet.SetDecimalSeparator(QLatin1Char(','));
        dataSet.SetThousandSeparator(QLatin1Char('.'));
        dataSet.SetDateFormat(QStringLiteral("d/m/yy"));
        dataSet.SetTimeFormat(QStringLiteral("h:n"));
    }
    TTxtFields &fields = dataSet.TxtFields();
    fields.Add(QStringLiteral("Name"), tdtString, 10);
    fields.Add(QStringLiteral("Qty"), tdtInteger, 6);
    fields.Add(QStringLiteral("Price"), tdtFloat, 10);
    fields.Add(QStringLiteral("Born"), tdtDate, 10);
    fields.Add(QStringLiteral("Flag"), tdtBool, 1);
    fields.Add(QStringLiteral("At"), tdtTime, 8);
    fields.Add(QStringLiteral("Amount"), tdtCurrency, 10);
}

// Changes the first row's text field; what the row holds afterwards.
void editFirstRow(TdsTxtDataset &dataSet)
{
    dataSet.First();
    if (dataSet.Eof())
        return;
    QStringList expected = rowTexts(dataSet);
    const QString value = QStringLiteral("a,b;\"c");
    expected[0] = value;
    dataSet.Edit();
    dataSet.FieldByName(QStringLiteral("Name"))->SetAsString(value);
    try {
        dataSet.Post();
    } catch (const EDatabaseError &) {
        dataSet.Cancel();
        return;
    }
    if (rowTexts(dataSet) != expected)
        abort();
    dataSet.SaveTable();
    dataSet.Reload();
    dataSet.First();
    if (rowTexts(dataSet) != expected)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const ScratchFile file(QStringLiteral("table.txt"));
    file.write(data + 1, size - 1);
    const quint8 flags = data[0];
    FormatSettings() = TFormatSettings();

    TdsTxtDataset dataSet;
    dataSet.SetName(QStringLiteral("Table"));
    setUp(dataSet, flags, file.fileName());
    try {
        dataSet.Open();
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            rowTexts(dataSet);
        splitLines(dataSet.Lines(), dataSet.Delimiter(), dataSet.CsvFormat());
        if (flags & 128)
            editFirstRow(dataSet);
    } catch (const Exception &) {
    }
    return 0;
}

// Filter expressions: tokenised, then compiled and evaluated over a small
// table with a field of each kind. The first byte picks the options and the
// decimal separator; the rest is the expression.

#include "foundation/dbfilter.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/memorydataset.h"

namespace {

// Built on the first call and kept for the process: one field of each kind and three rows, one of
// ordinary values, one of zeros, empty text and early or negative values, and one all null, so
// every expression meets each kind in each state.
TMemoryDataSet &table()
{
    static TMemoryDataSet *dataSet = [] {
        auto *set = new TMemoryDataSet;
        set->SetName(QStringLiteral("Fuzz"));
        TFieldDefs &defs = set->FieldDefs();
        defs.Add(QStringLiteral("Id"), ftInteger);
        defs.Add(QStringLiteral("Name"), ftString, 20);
        defs.Add(QStringLiteral("Big"), ftLargeint);
        defs.Add(QStringLiteral("Price"), ftFloat);
        defs.Add(QStringLiteral("Amount"), ftCurrency);
        defs.Add(QStringLiteral("Born"), ftDate);
        defs.Add(QStringLiteral("At"), ftTime);
        defs.Add(QStringLiteral("Stamp"), ftDateTime);
        defs.Add(QStringLiteral("Flag"), ftBoolean);
        set->Open();
        const QVariant null = Null();
        set->AppendRecord({1, "Smith", Q_INT64_C(5000000000), 12.5, 1.2345, QDate(2006, 3, 5), QTime(12, 30),
                           QDateTime(QDate(2006, 3, 5), QTime(1, 2)), true});
        set->AppendRecord({2, "", Q_INT64_C(-1), -0.0, 0.0, QDate(1899, 12, 30), QTime(0, 0),
                           QDateTime(QDate(1, 1, 1), QTime(0, 0)), false});
        set->AppendRecord({null, null, null, null, null, null, null, null, null});
        return set;
    }();
    return *dataSet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const quint8 flags = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    // Reset on every input, since an earlier input may have set a comma as decimal separator,
    // which would otherwise carry over into this one.
    FormatSettings() = TFormatSettings();
    if (flags & 4)
        FormatSettings().DecimalSeparator = QLatin1Char(',');
    try {
        // The tokeniser runs alone first, each token written back, so it is reached even when the
        // compiler below rejects the text; an Exception ends the loop early.
        TdsFilterParser parser(text);
        for (parser.NextToken(); parser.TokenKind != tkEnd; parser.NextToken())
            parser.WrittenToken();
    } catch (const Exception &) {
    }

    TMemoryDataSet &dataSet = table();
    TdsDBFilter filter(&dataSet);
    // Bits 0 and 1 are the filter's options; bit 2 chose the separator above.
    filter.Options = TFilterOptions(flags & 3);
    try {
        filter.SetFilterText(text);
        // Evaluated on each of the three rows, the all-null row included.
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            filter.Evaluate();
    } catch (const Exception &) {
    }
    return 0;
}

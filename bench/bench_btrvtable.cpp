// The file of bench_recordmanager read through the Btrieve table dataset:
// first to last by key with the block-read cache, with a server-side filter
// that selects a tenth of the records, and in the grid model (first rows,
// then a jump to the last row), beside the record manager's own read in
// blocks of extended gets.

#include "benchcommon.h"
#include "childrun.h"
#include "recordfile.h"

#include "data/btrieve/btrvapi32.h"
#include "data/btrieve/btrvtable.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace RecordFile;

namespace {

// Multiplies rawTime: each table read may take at most 1.5 times the record manager's own block
// read.
constexpr double Target = 1.5;
constexpr double FirstRowsTarget = 50;   // ms
constexpr double MemoryTarget = 2.0;     // times the file's size

// The fields are declared before Open, in the layout of RecordFile's records, and the index is
// chosen before Open as well.
void openTable(TBTRVTable &table, const QString &path)
{
    table.SetTableName(path);
    TBTRVFields &fields = table.BTRVFields();
    fields.AddField(QStringLiteral("Id"), btInteger);
    fields.AddField(QStringLiteral("Name"), btString, NameLength);
    fields.AddField(QStringLiteral("Rest"), btString, RestLength);
    table.SetIndexName(QStringLiteral("1"));
    table.Open();
}

// Every record from first to last, each one's Id read.
int browse(TBTRVTable &table)
{
    int count = 0;
    qint64 sum = 0;
    TField *id = table.FieldByName(QStringLiteral("Id"));
    for (table.First(); !table.Eof(); table.Next()) {
        sum += id->AsInteger();
        ++count;
    }
    // A negative sum returns -1, which then fails the count check at the end of main.
    return sum >= 0 ? count : -1;
}

// Prints one line and returns whether value stays within limit; main combines the results with &=.
bool report(const char *what, double value, double limit, const char *unit)
{
    const bool met = value <= limit;
    std::printf("%-44s %10.0f %s   (target <= %.0f %s: %s)\n", what, value, unit, limit, unit, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The record count defaults to 1,000,000 when --records is not given.
    const int records = IntOption(app.arguments(), QStringLiteral("--records"), 1000000);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.btr"));
    RecordManagerRun raw(path);
    std::printf("bench_btrvtable: %d records of %d bytes, read by the 20-byte key\n", records, RecordLength);
    const qint64 made = timed([&] { raw.insert(records); });
    std::printf("file made in %lld ms, %.1f MiB\n", made, double(QFileInfo(path).size()) / 1048576);
    int rawCount = 0;
    const qint64 rawTime = timed([&] { rawCount = raw.readByKeyInBlocks(); });
    std::printf("%-44s %10lld ms\n", "record manager, read all by key in blocks", rawTime);

    bool met = true;
    // counts[0] is the full browse and counts[1] the filtered one; both are checked against
    // records at the end.
    int counts[2] = {};
    {
        TBTRVTable table;
        openTable(table, path);
        table.SetBlockReadSize(100);
        met &= report("table, first to last by key, block reads", timed([&] { counts[0] = browse(table); }),
                      Target * rawTime, "ms");
        // Block reads are off while the filter is set, and are turned back on before the second
        // browse.
        table.SetBlockReadSize(0);
        // a tenth of the records, chosen by the record manager
        table.SetFilter(QStringLiteral("Id >= %1 AND Id < %2").arg(records / 2).arg(records / 2 + records / 10));
        table.SetFiltered(true);
        table.SetBlockReadSize(100);
        met &= report("table, a server filter selecting 10%", timed([&] { counts[1] = browse(table); }),
                      Target * rawTime, "ms");
    }

    // A second table, opened after the first one was destroyed at the closing brace, backs the
    // grid model.
    TBTRVTable table;
    openTable(table, path);
    TDataSource source;
    source.SetDataSet(&table);
    // The resident size is taken before the model exists, so the figure at the end covers the
    // first rows and the jump together.
    const double before = StatusMiB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    TDataSetModel model(&source);
    // Asks for every column of at most 100 rows, and fewer when the model holds fewer rows.
    for (int row = 0; row < 100 && row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            model.data(model.index(row, column));
    met &= report("grid, the first 100 rows", double(timer.elapsed()), FirstRowsTarget, "ms");
    timer.restart();
    // Fetches until nothing is left, so rowCount reaches every record before the last row's column
    // 1 is read.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    const QString last = model.data(model.index(model.rowCount() - 1, 1)).toString();
    const qint64 jump = timer.elapsed();
    std::printf("%-44s %10lld ms   (%d rows, last %s)\n", "grid, the jump to the last row", jump, model.rowCount(),
                qPrintable(last.trimmed()));
    const double fileMiB = double(QFileInfo(path).size()) / 1048576;
    met &= report("grid, memory for the jump (MiB)", StatusMiB("VmRSS:") - before, MemoryTarget * fileMiB, "MiB");

    // Exits with 2 for wrong counts, apart from the 1 that marks a missed target.
    if (rawCount != records || counts[0] != records || counts[1] != records / 10 || model.rowCount() != records) {
        std::fprintf(stderr, "bench_btrvtable: read %d, %d, %d and %d records\n", rawCount, counts[0], counts[1],
                     model.rowCount());
        return 2;
    }
    return met ? 0 : 1;
}

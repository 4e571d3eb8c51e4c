// SQL over a large XML table through the XML-file connection kind, beside
// xmllint counting the same records with XPath. Every measurement is a
// child process of its own (the file read included); the best of three
// runs counts, by CPU time.
//
//   bench_xmlsql [--records N]   N records (200,000 by default, about 50 MB)
//
// Targets: the SELECT within 2x xmllint's time, its peak memory under 4x
// the file's size. Exits non-zero when one is missed.

#include "data/kinds/xml/connectionxml.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"

#include "benchcommon.h"
#include "childrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <cstdio>
#include <memory>

namespace {

// The SQL statement and the XPath pick the same records, those in Oslo with qty below 500, so the
// count the connection returns can be checked against xmllint's before any time is compared.
const QString Select = QStringLiteral("SELECT COUNT(*) FROM orders WHERE city = 'Oslo' AND qty < 500");
const QByteArray XPath = "count(/shop/orders/order[city='Oslo' and qty < 500])";
// Record i gets Cities[i % 5], so every fifth record (i = 0, 5, 10, ...) is in Oslo. With qty = i
// * 31 % 1000, i = 5 gives 155 and i = 10 gives 310, so both count, while i = 20 gives 620 and
// does not.
const char *const Cities[] = {"Oslo", "Rome", "Lima", "Kyiv", "Pune"};

// The file of rowCount records in the temporary folder, made when missing.
QString xmlFile(int rowCount)
{
    // The folder name carries rowCount, so files of different sizes live side by side and later
    // runs of the same size reuse the file.
    const QString folder = QDir::temp().filePath(QStringLiteral("bench_xmlsql_%1").arg(rowCount));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/orders.xml");
    // An existing file is taken as it is. QSaveFile writes to a temporary file and renames it only
    // on commit, so a run that dies part-way leaves no partial orders.xml behind to be reused.
    if (QFileInfo::exists(path))
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop>\n<orders>\n");
    for (int i = 0; i < rowCount; ++i) {
        QByteArray record = "<order id=\"" + QByteArray::number(i) + "\">";
        // Every value is derived from i alone, so the file is the same on every run. For i = 3:
        // customer 23757, qty 93, price 0.51, day 04.04.2020, paid yes.
        record += "<customer>Customer number " + QByteArray::number(i * 7919 % 100003) + "</customer>";
        record += "<city>" + QByteArray(Cities[i % 5]) + "</city>";
        record += "<qty>" + QByteArray::number(i * 31 % 1000) + "</qty>";
        record += "<price>" + QByteArray::number((i * 17 % 100000) / 100.0, 'f', 2) + "</price>";
        // The day is written as dd.mm.2020 to match the date format selectChild gives the table.
        record += "<day>" + QByteArray::number(1 + i % 28).rightJustified(2, '0') + "."
                  + QByteArray::number(1 + i % 12).rightJustified(2, '0') + ".2020</day>";
        // paid is "no" only when i is a multiple of 3, and the words match the BoolTrue and
        // BoolFalse values set in selectChild.
        record += "<paid>" + QByteArray(i % 3 ? "yes" : "no") + "</paid>";
        // street and zip sit inside address. selectChild lists them as fields of their own and
        // turns on SetExpandNodeAsFields.
        record += "<address><street>Long street " + QByteArray::number(i % 500) + "</street><zip>"
                  + QByteArray::number(10000 + i % 90000) + "</zip></address>";
        record += "<note>A note of some length that pads the record to a realistic size</note>";
        record += "</order>\n";
        file.write(record);
    }
    file.write("</orders>\n</shop>\n");
    if (!file.commit())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Runs in the child process that main starts with "--select <folder>". It describes the table by
// hand, runs Select, and prints two lines for the parent to parse.
int selectChild(const QString &folder)
{
    TConnectionXML connection;
    // The folder comes from main with a trailing slash. The table's file name, orders.xml, is
    // relative to it.
    connection.SetDatabase(folder);
    TXmlTable &table = *connection.Tables().Add();
    table.SetFileName(QStringLiteral("orders.xml"));
    table.SetRoot(QStringLiteral("/shop/orders"));
    table.SetRecordNode(QStringLiteral("/shop/orders/order"));
    // id is an attribute of order, not a child element, so the id field depends on this setting.
    table.SetAttributesAsFields(true);
    table.SetExpandNodeAsFields(true);
    table.SetDecimalSeparator(QLatin1Char('.'));
    table.SetDateFormat(QStringLiteral("dd.mm.yyyy"));
    table.SetBoolTrue(QStringLiteral("yes"));
    table.SetBoolFalse(QStringLiteral("no"));
    table.Fields().Add(QStringLiteral("id"), tdtInteger, 10);
    table.Fields().Add(QStringLiteral("customer"), tdtString, 40);
    table.Fields().Add(QStringLiteral("city"), tdtString, 20);
    table.Fields().Add(QStringLiteral("qty"), tdtInteger, 10);
    table.Fields().Add(QStringLiteral("price"), tdtFloat, 12);
    table.Fields().Add(QStringLiteral("day"), tdtDate, 10);
    table.Fields().Add(QStringLiteral("paid"), tdtBool, 5);
    table.Fields().Add(QStringLiteral("street"), tdtString, 40);
    table.Fields().Add(QStringLiteral("zip"), tdtString, 10);
    table.Fields().Add(QStringLiteral("note"), tdtString, 100);
    connection.Open();
    // The query is owned by the unique_ptr. It is evaluated by Open on the next line.
    std::unique_ptr<TDataSet> query(connection.CreateQuery(nullptr, Select, {}));
    query->Open();
    // the first line is read as the child's own time: none of its own
    std::printf("0\n%s\n", qPrintable(query->Fields().Fields(0)->AsVariant().toString()));
    return 0;
}

// Gets the expected count once, with no time measured and no timeout. Output is trimmed so it
// compares byte for byte with the child's second line.
QByteArray xmllintCount(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QString::fromLatin1(XPath), file});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("xmllint failed: %s", process.readAllStandardError().constData());
    return process.readAllStandardOutput().trimmed();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child mode needs exactly the program name, "--select" and a folder. Anything else runs
    // the parent.
    if (args.size() == 3 && args.at(1) == QLatin1String("--select"))
        return selectChild(args.at(2));
    const int rowCount = IntOption(args, QStringLiteral("--records"), 200000);

    const QString file = xmlFile(rowCount);
    // The memory target is scaled by this size. For example, a 50 MiB file allows a peak under 200
    // MiB.
    const double fileMiB = QFileInfo(file).size() / 1048576.0;
    const QByteArray expected = xmllintCount(file);
    std::printf("bench_xmlsql: %s, %.1f MiB, %d records; the condition holds for %s\n", qPrintable(file), fileMiB,
                rowCount, expected.constData());

    // The benchmark re-runs its own executable, so the SELECT, including the file read, is timed
    // in a process of its own.
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QByteArray folder = QFileInfo(file).absolutePath().toLocal8Bit() + '/';
    const TChildRun ours = BestOfThree({self, "--select", folder}, false);
    // The count is the second printed line. If the child printed fewer lines, value(1) is empty,
    // which fails the comparison below.
    const QByteArray count = ours.printed.split('\n').value(1);
    if (count != expected)
        qFatal("the connection counts %s records, xmllint %s", count.constData(), expected.constData());
    const TChildRun xmllint = BestOfThree({"xmllint", "--xpath", XPath, file.toLocal8Bit()}, true);

    // If xmllint takes 1.5 s of CPU, the SELECT meets the target at up to 3.0 s.
    const bool timeMet = ours.cpuSeconds <= 2 * xmllint.cpuSeconds;
    const bool memoryMet = ours.peakMiB < 4 * fileMiB;
    std::printf("SELECT with WHERE, file read:  cpu %6.2f s   xmllint --xpath count  cpu %6.2f s   ratio %.2f  "
                "(target <= 2x: %s)\n",
                ours.cpuSeconds, xmllint.cpuSeconds, ours.cpuSeconds / xmllint.cpuSeconds, timeMet ? "met" : "MISSED");
    std::printf("peak memory: SELECT %.1f MiB (%.2fx the file; target < 4x: %s), xmllint %.1f MiB\n", ours.peakMiB,
                ours.peakMiB / fileMiB, memoryMet ? "met" : "MISSED", xmllint.peakMiB);
    return timeMet && memoryMet ? 0 : 1;
}

/*
 * Tests the extended filter that turns a client filter into terms the record manager evaluates
 * while reading, and checks that the rows it lets through match what the client filter alone
 * accepts. Each test builds a FilterTable over the fixture table, so the filter sees the field
 * layout and keys, while the file's records are copied into an in-memory dataset. initTestCase
 * builds the file once, init opens it and loads a new FilterTable for each test, and cleanup
 * closes it. The tests cover the analyzed filter text, parse errors, descriptor bytes, start keys
 * and range ends. The differential and random tests then compare readThrough, which reads like the
 * table, against acceptedByClient, which scans every row.
 */
#include "data/btrieve/btrvcodepage.h"
#include "data/btrieve/btrvfields.h"
#include "data/btrieve/btrvfilter.h"
#include "data/btrieve/btrvindex.h"
#include "data/btrieve/btrvvalues.h"
#include "foundation/dbfilter.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/memorydataset.h"
#include "platform/recordmanager/btrcall.h"
#include "support/btrievefile.h"
#include "support/btrievefixture.h"
#include "support/btrvlayout.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include "support/errormessage.h"

#include <QtTest>

#include <ctime>

using namespace BtrieveFixture;

namespace {

// The extended filter is given this reject/return count, so readThrough makes several extended
// calls over the 60 records and the StatusRejectCountReached branch of its loop is exercised.
constexpr int MaxRecords = 5;

// An alternate collating sequence that ignores the case of ASCII letters.
QByteArray upperCaseSequence()
{
    // Starts with every byte at zero, then fills all 256 entries, so no entry keeps that value by
    // accident.
    QByteArray table(256, '\0');
    // Each lower-case ASCII letter maps to its upper-case code, for example 'a' (97) to 'A' (65).
    // Every other byte maps to itself.
    for (int i = 0; i < 256; ++i)
        table[i] = char(i >= 'a' && i <= 'z' ? i - 32 : i);
    return table;
}

QVariant ticks(const QDateTime &local)
{
    return BTRVTicksFromDateTime(local);
}

// The people of the differential tests: texts padded with blanks and with
// zeros, letters in both cases and beyond ASCII, negative 64-bit numbers,
// times with hundredths, time stamps around the change to summer time.
Table people()
{
    // The fields are laid out one after another in the order declared. The offsets are listed in
    // descriptor_data. Opt is declared with true null, so an indicator byte comes before its
    // value.
    Table table(QStringLiteral("PEOPLE"));
    table.field("Id", Integer, 4)
        .field("Name", String, 12)
        .field("City", ZString, 10)
        .field("Code", LString, 6)
        .field("Balance", Integer, 8)
        .field("Price", Float, 8)
        .field("Ratio", Float, 4)
        .field("Amount", Decimal, 5, 2)
        .field("Money", Currency, 8)
        .field("Born", Date, 4)
        .field("At", Time, 4)
        .field("Stamp", Timestamp, 8)
        .field("Qty", Unsigned, 2)
        .field("Flag", Logical, 1)
        .field("Opt", Integer, 4, 0, true)
        .key({"Id"}, 0, 0, "ById")
        .key({"Name"}, RecordManager::KeyDuplicates | RecordManager::KeyCaseInsensitive, 0, "ByName")
        .key({"City"}, RecordManager::KeyDuplicates | RecordManager::KeyDescending, 0, "ByCityDown")
        .keySegments({{"Code", RecordManager::KeyDuplicates | RecordManager::KeyAlternate}}, "ByCode")
        .key({"Balance"}, RecordManager::KeyDuplicates, 0, "ByBalance")
        .key({"Born", "At"}, RecordManager::KeyDuplicates, 0, "ByBornAt")
        .key({"Name"}, RecordManager::KeyDuplicates, 0, "ByNameExact")
        .alternateCollation("UPPER", upperCaseSequence());
    // An empty name, a one-letter name, a name with a blank and names that differ only in case all
    // sit near the prefix 'Sm', so prefix, equality and ordering filters fall on both sides of
    // their bounds.
    const QStringList names = {"Smith", "smith", "SMITH", "Sm", "Smyth", "Sa", "Sz", "Adams", "jones",
                               "Smithson", "S", "", "Sm th", "Zed"};
    // The last city holds a byte above ASCII, so its meaning depends on the text conversion. The
    // "beyond ascii" row reads it with OEM conversion.
    const QList<QByteArray> cities = {"Oslo", "oslo", "Bergen", "", "Sm", "Smaland", "Zurich", "\x82vora"};
    const QStringList codes = {"ab", "AB", "Ab1", "b", "", "abc"};
    // Each column value is derived from the id so that rows repeat in cycles of different lengths.
    // Names cycle every 14 ids, cities every 8 and codes every 6.
    for (int id = 1; id <= 60; ++id) {
        // Ids 3, 10, 17 and so on store the raw bytes "Sm" rather than a text, so the fixture pads
        // them with zeros instead of blanks.
        const QVariant name = id % 7 == 3 ? QVariant(QByteArray("Sm")) // padded with zeros
                                          : QVariant(names[id % names.size()]);
        // Stamps move ten minutes per id from 00:30 local time. Id 9 lands on 02:00, the hour that
        // the summer-time change in the zone set by initTestCase skips.
        const QDateTime stamp = QDateTime(QDate(2021, 3, 28), QTime(0, 30)).addSecs(id * 600);
        // Balance is id - 30, multiplied by 10^12 when id is divisible by 3 (id 3 gives -27 *
        // 10^12). Stamp is zero for every tenth id. Qty wraps into 16 bits (id 60 gives 66660 %
        // 65536 = 1124). Opt is null for every fourth id and id % 5 otherwise.
        table.row({id, name, cities[id % cities.size()], codes[id % codes.size()],
                   qint64(id - 30) * (id % 3 == 0 ? 1000000000000LL : 1), (id - 20) * 0.75,
                   float((id % 9) - 4) / 3, (id - 25) * 1.005, (id - 30) * 2.5,
                   QDate(2020, 1, 1).addDays(id * 3 - 90), QTime(9, 59, 59).addMSecs(id * 10 - 300),
                   id % 10 == 0 ? QVariant(0) : ticks(stamp), id * 1111 % 65536, id % 2 == 0,
                   id % 4 == 0 ? QVariant() : QVariant(id % 5)});
    }
    return table;
}

// A Btrieve table as the extended filter sees it: the fixture's layout and
// keys, and its records in a dataset.
class FilterTable : public TBTRVFilterTable
{
public:
    // Keeps a copy of the fixture, so the table's file name, record length and key types come from
    // the same definition that built the file.
    explicit FilterTable(const Table &table) : m_table(table)
    {
        m_dataSet.SetName(QStringLiteral("T1"));
        AddFixtureFields(m_fields, table);
        AddFixtureIndexes(m_indexes, table);
        // The dataset gets one field per layout field, in layout order, and then the extra Note
        // field. Values relies on this order.
        m_fields.AddFieldDefs(m_dataSet.FieldDefs());
        // Note exists only on the client side, so any comparison on it has to stay out of the
        // record manager's terms.
        m_dataSet.FieldDefs().Add(QStringLiteral("Note"), ftString, 10); // not in the layout
    }

    QString ComponentName() const override { return QStringLiteral("T1"); }
    QString TableName() const override { return m_table.fileName(); }
    TDataSet *FilterDataSet() const override { return &m_dataSet; }
    const TBTRVFields &BTRVFields() const override { return m_fields; }
    const TBTRVIndexes &IndexDefs() const override { return m_indexes; }
    QString IndexName() const override { return m_indexName; }
    int RecordSize() const override { return m_table.recordLength(); }
    bool HasRange() const override { return Range; }
    const TBTRVTextConversion &TextConversion() const override { return Text; }
    // Only collating sequence 0, the fixture's "UPPER" table, is known, and only while KnowsAcs is
    // set. The function-local static keeps the returned pointer valid after the call.
    const uchar *AcsTable(int number) const override
    {
        static const QByteArray sequence = upperCaseSequence();
        return number == 0 && KnowsAcs ? reinterpret_cast<const uchar *>(sequence.constData()) : nullptr;
    }
    int SegmentKeyType(int keyNumber, int segment) const override
    {
        return FixtureKeyType(m_table, keyNumber, segment);
    }

    void SetIndexName(const QString &name) { m_indexName = name; }
    TMemoryDataSet &DataSet() { return m_dataSet; }
    const Table &Fixture() const { return m_table; }

    // Fills the dataset from the records of the file.
    void Load(BtrieveFile &file)
    {
        // Closing, clearing and reopening removes rows from an earlier Load, so a test that calls
        // Load again after init does not duplicate records.
        m_dataSet.Close();
        m_dataSet.ClearRows();
        m_dataSet.Open();
        // Steps through the file in physical order and stops at the first non-zero status,
        // normally end of file.
        for (qint16 status = file.get(Btrieve::OpStepFirst, 0); status == 0; status = file.get(Btrieve::OpStepNext, 0))
            m_dataSet.AppendRecord(Values(file.data()));
    }

    // Converts one raw record into dataset values with the table's current text conversion, so a
    // change to Text before Load changes how texts are decoded.
    QVariantList Values(const QByteArray &record) const
    {
        QVariantList values;
        for (int i = 0; i < m_fields.Count(); ++i) {
            QVariant value;
            // A field whose GetValue fails, such as a true-null field holding null, becomes Null()
            // rather than an invalid variant.
            values << (m_fields.Items(i)->GetValue(record, Text, value) ? value : Null());
        }
        // Supplies the value for the trailing Note field, which every row holds as "x".
        values << QStringLiteral("x");
        return values;
    }

    bool Range = false;
    bool KnowsAcs = true;
    TBTRVTextConversion Text;

private:
    const Table m_table;
    // Mutable because FilterDataSet is const but hands out a non-const pointer to the dataset.
    mutable TMemoryDataSet m_dataSet;
    TBTRVFields m_fields{this};
    TBTRVIndexes m_indexes{this};
    QString m_indexName;
};

// Builds the client filter options from the two test flags. The same two flags are set separately
// on TExtendedFilter wherever both are used.
TFilterOptions options(bool caseInsensitive, bool noPartialCompare)
{
    TFilterOptions result;
    result.setFlag(foCaseInsensitive, caseInsensitive);
    result.setFlag(foNoPartialCompare, noPartialCompare);
    return result;
}

// The extended filter text of a client filter.
QString analyzed(FilterTable &table, const QString &text, TFilterOptions filterOptions = {})
{
    // The client filter works on the table's dataset, and AnalyzeFilter reads its parsed
    // expression to find the part the record manager can evaluate.
    TdsDBFilter filter(&table.DataSet());
    filter.SetFilterText(text);
    filter.Options = filterOptions;
    TExtendedFilter extended(&table);
    // The extended filter gets the same case and partial-compare settings as the client filter.
    // Otherwise its terms could reject records the client accepts.
    extended.SetCaseInsensitive(filterOptions.testFlag(foCaseInsensitive));
    extended.SetNoPartialCompare(filterOptions.testFlag(foNoPartialCompare));
    extended.AnalyzeFilter(filter);
    return extended.Text();
}

// The key a start-key text gives an index, as the table builds it.
QByteArray startKey(const FilterTable &table, const TBTRVIndex &index, const QString &text)
{
    // The start-key text holds one value per segment, each ending in ';'. A missing or empty value
    // leaves the segment at its fill bytes.
    const QStringList values = text.split(u';');
    const TBTRVTextConversion conversion;
    QByteArray key;
    // Builds each segment in a scratch record large enough to reach the field's end, so SetValue
    // writes at the field's real offset.
    for (int s = 0; s < index.Segments()->Count(); ++s) {
        const TBTRVSegment *segment = index.Segments()->Items(s);
        const TBTRVField *field = table.BTRVFields().FieldByName(segment->Field());
        const bool down = segment->Flags().testFlag(Descending);
        // A descending segment is filled with 0xff and an ascending one with zeros. An empty value
        // therefore starts at the first position in the index's order, for example "2020-01-31;;"
        // leaves At at zero.
        QByteArray record(field->Offset() + field->PhysicalLength(), down ? '\xff' : '\0');
        const QString value = values.value(s);
        // Converts the text to the field's native type. Text fields are kept as text, and
        // integer-like types are parsed as 64-bit numbers.
        if (!value.isEmpty()) {
            QVariant native = value;
            switch (field->FieldType()) {
            case ftDate: native = StrToDateTime(value).date(); break;
            case ftTime: native = StrToDateTime(value).time(); break;
            case ftFloat: case ftCurrency: native = StrToFloat(value); break;
            case ftString: break;
            default: native = value.toLongLong(); break;
            }
            field->SetValue(record, native, conversion);
        }
        // A true-null field adds a zero indicator byte ahead of its value in the key.
        if (field->TrueNull())
            key.append('\0');
        // Appends only the field's own bytes, taken from its offset, for the key.
        key.append(record.mid(field->Offset(), field->Size()));
    }
    return key;
}

// Reads the file as the table does: positioned by the start key (or at the
// first record), then extended reads with the descriptor, the client filter
// deciding and the early end on a rejected record. Returns the ids the
// client filter accepted; `returned` counts the records the record manager
// returned.
QList<int> readThrough(FilterTable &table, BtrieveFile &file, TdsDBFilter &filter, TExtendedFilter &extended,
                       int &returned)
{
    QList<int> accepted;
    returned = 0;
    TDataSet &dataSet = table.DataSet();
    // An empty index name means reading in physical order, with no key number, start key or range
    // end.
    const QString indexName = table.IndexName();
    int keyNumber = 0;
    QString fieldNames;
    qint16 status;
    if (indexName.isEmpty()) {
        status = file.get(Btrieve::OpStepFirst, 0);
    } else {
        const TBTRVIndex *index = table.IndexDefs().FindIndex(indexName);
        keyNumber = index->Number();
        fieldNames = index->Fields();
        // With a start key the read begins at the first key greater than or equal to it. Without
        // one it begins at the index's first key.
        const QString start = extended.GetStartKey(fieldNames);
        status = start.isEmpty() ? file.get(Btrieve::OpGetFirst, keyNumber)
                                 : file.get(Btrieve::OpGetGreaterOrEqual, keyNumber, startKey(table, *index, start));
    }
    // Must be set before GetDescriptor, since the descriptor carries the reject/return count.
    extended.SetMaxRecords(MaxRecords);
    // A filter with no usable terms, or one whose descriptor is too long for the buffer, has no
    // descriptor. The else branch then reads one record at a time, and the client filter decides
    // alone.
    const bool server = extended.HasDescriptor();
    QByteArray descriptor = extended.GetDescriptor();
    // True until the first pass. The positioning get above has already read a record, so the first
    // pass must include it rather than step past it.
    bool current = true;
    while (status == 0 || status == Btrieve::StatusRejectCountReached) {
        QList<QByteArray> records;
        if (server) {
            // Bytes 2 and 3 of the descriptor hold its signature. The first extended call carries
            // "UC" while `current` is true, and later calls carry "EG".
            descriptor.replace(2, 2, current ? "UC" : "EG");
            current = false;
            status = file.call(indexName.isEmpty() ? Btrieve::OpStepNextExtended : Btrieve::OpGetNextExtended,
                               descriptor, keyNumber, {}, 12288);
            const QByteArray &data = file.data();
            // The returned buffer starts with a 16-bit little-endian record count. An empty buffer
            // or one shorter than two bytes counts as no records.
            const int count = data.size() >= 2 ? uchar(data[0]) | uchar(data[1]) << 8 : 0;
            for (int i = 0, at = 2; i < count; ++i) {
                // Each entry has a 16-bit length and four more header bytes before the record.
                // With a count of 2 and a first length of 100, the first record is bytes 8 to 107
                // and the next entry starts at 108.
                const int length = uchar(data[at]) | uchar(data[at + 1]) << 8;
                records << data.mid(at + 6, length);
                at += 6 + length;
            }
        } else {
            if (!current)
                status = file.get(indexName.isEmpty() ? Btrieve::OpStepNext : Btrieve::OpGetNext, keyNumber);
            current = false;
            if (status == 0)
                records << file.data();
        }
        // Every record the record manager returned is counted here, whichever branch read it. The
        // tests compare this count with the dataset's row count to see whether any filtering took
        // place.
        for (const QByteArray &record : std::as_const(records)) {
            ++returned;
            // Id is the first field, four bytes at offset 0, so its value finds the matching
            // dataset row.
            const int id = int(qFromLittleEndian<qint32>(record.constData()));
            // Positions the dataset on the row, because the client filter evaluates the current
            // row. A missing row would make the comparison meaningless, so the test aborts.
            if (!dataSet.Locate(QStringLiteral("Id"), id, {}))
                qFatal("record %d is missing", id);
            // A rejected record past the filter's range on the read index ends the read early,
            // like the table does. Accepted records never end it, and physical reads have no field
            // names, so they never end early.
            if (filter.Evaluate())
                accepted << id;
            else if (!fieldNames.isEmpty() && extended.IsAfterRange(fieldNames))
                return accepted;
        }
    }
    return accepted;
}

// Scans every dataset row once and returns the accepted ids in dataset order, which is the file's
// physical order. The tests use this as the expected result.
QList<int> acceptedByClient(TDataSet &dataSet, TdsDBFilter &filter)
{
    QList<int> ids;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        if (filter.Evaluate())
            ids << dataSet.FieldByName(QStringLiteral("Id"))->AsInteger();
    return ids;
}

// Declared ahead because randomComparison and randomFilter are defined in turn, and randomFilter
// calls itself.
QString randomFilter(QRandomGenerator &random, int depth);

QString randomComparison(QRandomGenerator &random)
{
    static const QStringList ops = {"=", ">", "<", "<>", ">=", "<="};
    // Text constants include wildcards at the start, in the middle and at the end, an empty text,
    // and case variants of the fixture's names, cities and codes.
    static const QStringList texts = {"'Sm*'", "'S?ith'", "'smith'", "'Smith'", "'A*'", "'?m*'", "'Sz'",
                                      "''", "'*th'", "'Sm'", "'oslo'", "'Os*'", "'ab'", "'AB*'", "'b'"};
    const QString op = ops[random.bounded(ops.size())];
    const auto pick = [&](const QStringList &list) { return list[random.bounded(list.size())]; };
    // Fourteen cases, one per field other than Name's duplicates. Case 13 falls to the default and
    // compares Opt, including values outside the stored range such as -1 and 5.
    switch (random.bounded(14)) {
    case 0: return QStringLiteral("Id %1 %2").arg(op).arg(random.bounded(-2, 63));
    case 1: return QStringLiteral("Name %1 %2").arg(op, pick(texts));
    case 2: return QStringLiteral("City %1 %2").arg(op, pick(texts));
    case 3: return QStringLiteral("Code %1 %2").arg(op, pick(texts));
    // Like the fixture's balances, the constant is either small or a multiple of 10^12, so both
    // kinds of stored balance fall on either side of it.
    case 4: return QStringLiteral("Balance %1 %2").arg(op).arg(random.bounded(-40, 40) * (random.bounded(2) ? 1 : 1000000000000LL));
    case 5: return QStringLiteral("Price %1 %2").arg(op).arg(random.bounded(-60, 60) * 0.25);
    case 6: return QStringLiteral("Ratio %1 %2").arg(op).arg(random.bounded(-5, 5) / 3.0, 0, 'f', 6);
    case 7: return QStringLiteral("Amount %1 %2").arg(op).arg(random.bounded(-40000, 40000) / 1000.0, 0, 'f', 3);
    case 8: return QStringLiteral("Money %1 %2").arg(op).arg(random.bounded(-80, 80) * 1.25);
    case 9: return QStringLiteral("Born %1 \"%2\"").arg(op, QDate(2020, 1, 1).addDays(random.bounded(-100, 100)).toString(u"yyyy-MM-dd"));
    // Produces times between 09:59:50.000 and 09:59:59.999. The fixture's times run from
    // 09:59:58.710 (id 1) to 09:59:59.300 (id 60), so many bounds fall inside that span.
    case 10: return QStringLiteral("At %1 \"09:59:5%2.%3\"").arg(op).arg(random.bounded(10)).arg(random.bounded(1000), 3, 10, QLatin1Char('0'));
    // Hours 00 to 11 on the fixture's day cover the skipped summer-time hour and the zero stamps.
    case 11: return QStringLiteral("Stamp %1 \"2021-03-28 %2:%3:00\"").arg(op).arg(random.bounded(0, 12), 2, 10, QLatin1Char('0')).arg(random.bounded(60), 2, 10, QLatin1Char('0'));
    case 12: return QStringLiteral("Flag %1 %2").arg(op, random.bounded(2) ? "TRUE" : "FALSE");
    default: return QStringLiteral("Opt %1 %2").arg(op).arg(random.bounded(-1, 6));
    }
}

QString randomFilter(QRandomGenerator &random, int depth)
{
    // Below depth 3, two of six choices give a comparison, one gives NOT, one gives OR and two
    // give AND. At depth 3 only comparisons are made, which bounds the nesting.
    const int choice = depth > 2 ? 0 : random.bounded(6);
    if (choice <= 1)
        return randomComparison(random);
    if (choice == 2)
        return QStringLiteral("NOT (%1)").arg(randomFilter(random, depth + 1));
    const QString word = choice == 3 ? QStringLiteral("OR") : QStringLiteral("AND");
    const QString text = randomFilter(random, depth + 1) + u' ' + word + u' ' + randomFilter(random, depth + 1);
    // Parentheses are added half the time, so the analysis sees both grouped expressions and ones
    // that rely on AND and OR precedence.
    return random.bounded(2) ? u'(' + text + u')' : text;
}

} // namespace

class TestBtrvFilter : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. The zone, locale and format settings must be in place before
    // people() converts its dates and times.
    void initTestCase()
    {
        // A zone with summer time, so the fixture's stamps cross the skipped hour.
        qputenv("TZ", "Europe/Ljubljana");
        tzset();
        // Resets the default locale and the format settings, so numbers and dates in filter texts
        // parse the same way on every machine.
        QLocale::setDefault(QLocale::c());
        FormatSettings() = TFormatSettings();
        QVERIFY(m_folder.isValid());
        // The file is built once in the temporary folder and reopened by every test.
        QCOMPARE(people().build(m_folder.path()), 0);
    }

    void init()
    {
        QLocale::setDefault(QLocale::c());
        // A new table for each test, because tests change Range, Text, KnowsAcs and the index
        // name, and none may leak into the next test.
        m_table = std::make_unique<FilterTable>(people());
        QCOMPARE(m_file.open(m_folder.filePath(m_table->Fixture().fileName())), 0);
        m_table->Load(m_file);
    }

    void cleanup()
    {
        // Closes the file opened by init, so the next test's open starts fresh.
        m_file.close();
    }

    // The comparisons the record manager can evaluate, in the order its
    // chain reads them.
    void analyze_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<QString>("text");
        // The expected text is empty where nothing could go to the record manager. An AND drops
        // only the operand it cannot send, because the client filter still checks every record.
        QTest::newRow("and") << "Id = 1 AND Qty = 2" << false << "Qty = 2 AND Id = 1";
        QTest::newRow("or") << "Id = 1 OR Qty = 2" << false << "Qty = 2 OR Id = 1";
        QTest::newRow("three ors") << "Id = 1 OR Qty = 2 OR Opt = 3" << false << "Qty = 2 OR Id = 1 OR Opt = 3";
        QTest::newRow("and under or keeps one") << "Id = 1 OR Qty = 2 AND Opt = 3" << false << "Qty = 2 OR Id = 1";
        QTest::newRow("or of and") << "Id = 1 AND Qty = 2 OR Opt = 3" << false << "Opt = 3 OR Qty = 2 AND Id = 1";
        QTest::newRow("parentheses") << "(Id = 1 OR Qty = 2) AND Opt = 3" << false << "Opt = 3 AND Qty = 2 OR Id = 1";
        // "OR Price = 4" would join the AND before it: the AND keeps one operand
        QTest::newRow("and before two ors") << "Id = 1 AND Qty = 2 OR Opt = 3 OR Price = 4" << false
                                            << "Opt = 3 OR Id = 1 OR Price = 4";
        QTest::newRow("not") << "NOT Id = 1" << false << "";
        QTest::newRow("and not") << "Id = 1 AND NOT Qty = 2" << false << "Id = 1";
        QTest::newRow("or not") << "Id = 1 OR NOT Qty = 2" << false << "";
        QTest::newRow("null") << "Id = 1 AND Opt = NULL" << false << "";
        QTest::newRow("field outside the layout") << "Id = 1 AND Note = 'x'" << false << "Id = 1";
        QTest::newRow("or with a field outside the layout") << "Id = 1 OR Note = 'x'" << false << "";
        QTest::newRow("bits") << "Id = 1 AND Qty && 6" << false << "Id = 1";
        QTest::newRow("two fields") << "Id = 1 AND Id = Qty" << false << "Id = 1";
        QTest::newRow("wildcard") << "Name = 'Sm*'" << false << "Name = 'Sm*'";
        QTest::newRow("not equal to a wildcard") << "Name <> 'S*' AND Id = 1" << false << "Id = 1";
        QTest::newRow("leading star") << "Name = '*th'" << false << "";
        QTest::newRow("quote") << "Name = 'O''Brien'" << false << "Name = 'O''Brien'";
        QTest::newRow("negative number") << "Balance > -5" << false << "Balance > -5";
        QTest::newRow("every digit") << "Price > 0.30000000000000004" << false << "Price > 0.30000000000000004";
        QTest::newRow("date") << "Born >= \"2020-01-31\"" << false << "Born >= \"2020-01-31 00:00:00.000\"";
        QTest::newRow("time with milliseconds") << "At < \"10:00:00.500\"" << false << "At < \"1899-12-30 10:00:00.500\"";
        QTest::newRow("time with ten-thousandths") << "At < \"10:00:00.5004\"" << false << "At < \"1899-12-30 10:00:00.500400\"";
        QTest::newRow("boolean") << "Flag = TRUE" << false << "Flag = TRUE";
        QTest::newRow("number against a text") << "Name = 5" << false << "Name = 5";
        QTest::newRow("empty") << "" << false << "";
    }

    void analyze()
    {
        QFETCH(QString, filter);
        QFETCH(bool, caseInsensitive);
        QFETCH(QString, text);
        // Only the case flag varies in these rows. Partial compare stays off.
        QCOMPARE(analyzed(*m_table, filter, options(caseInsensitive, false)), text);
    }

    void analyzeWithRange()
    {
        FilterTable &table = *m_table;
        table.Range = true;
        // With a range set on the table the analysis gives no text, even for a simple comparison.
        QCOMPARE(analyzed(table, QStringLiteral("Id = 1")), QString());
        table.Range = false;
        // An incomplete comparison raises an error prefixed with the component name, which ErrorOf
        // captures as text.
        QCOMPARE(ErrorOf([&] { analyzed(table, QStringLiteral("Id =")); }),
                 QStringLiteral("T1: NULL, FieldName, string, number, date, time or bool expected but '=' found."));
    }

    void parseErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no operator") << "Id" << "T1: Compare operator expected but 'Id' found.";
        QTest::newRow("constant first") << "1 = Id" << "T1: Unexpected token '1'";
        QTest::newRow("unknown field") << "X = 1" << "T1: Field 'X' not found.";
        QTest::newRow("field as constant") << "Id = Qty" << "T1: String, number, date, time or bool expected but 'Qty' found.";
        QTest::newRow("no connector") << "Id = 1 Qty = 2" << "T1: Unexpected token 'Qty'";
        QTest::newRow("unknown operator") << "Id == 1" << "T1: Compare operator expected but '==' found.";
        QTest::newRow("real48") << "Id = 1 AND R = 1" << "Cannot filter by Real48, Bit, BLOB or Memo";
        // An empty message means Compile raised no error.
        QTest::newRow("any word joins") << "Id = 1 NOT Qty = 2" << "";
    }

    void parseErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Table fixture = people();
        // Adds a field R of type code 255 and length 6 after the fixture's fields, which the
        // "real48" row's filter refers to.
        fixture.field("R", 255, 6);
        FilterTable table(fixture);
        // Compile looks fields up in the open dataset, so it is opened even though no records are
        // loaded.
        table.DataSet().Open();
        TExtendedFilter extended(&table);
        extended.SetText(text);
        QCOMPARE(ErrorOf([&] { extended.Compile(); }), message);
    }

    // The descriptor the record manager receives.
    void descriptor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<QByteArray>("terms"); // hex, one term after the other
        // The term expected when the filter accepts every record, as in the rows whose comparison
        // cannot be sent.
        const QByteArray acceptAll = "0001000000" "0500" "00";
        // layout: Id 0, Name 4 (12), City 16 (10), Code 26 (6), Balance 32, Price 40, Ratio 48,
        // Amount 52 (5), Money 57, Born 65, At 69, Stamp 73, Qty 81, Flag 83, Opt 85 after its indicator
        QTest::newRow("integer") << "Id = 1" << false << QByteArray("0104000000" "0100" "01000000");
        QTest::newRow("integer above a fraction") << "Id > 2.5" << false << QByteArray("0104000000" "0500" "03000000");
        QTest::newRow("integer not equal to a fraction") << "Id <> 2.5" << false << acceptAll;
        QTest::newRow("negative int64 is signed") << "Balance > -5" << false << QByteArray("0108002000" "0500" "fcffffffffffffff");
        QTest::newRow("prefix") << "Name = 'Sm*'" << false << QByteArray("0002000400" "0100" "536d");
        QTest::newRow("prefix after a character") << "Name = '?m*'" << false << QByteArray("0001000500" "0100" "6d");
        QTest::newRow("below a prefix") << "Name < 'Sm*'" << false << QByteArray("0002000400" "0600" "536d");
        QTest::newRow("above a prefix") << "Name > 'Sm*'" << false << QByteArray("0002000400" "0500" "536d");
        QTest::newRow("text equal") << "Name = 'Smith'" << false << QByteArray("0005000400" "0100" "536d697468");
        QTest::newRow("text not equal") << "Name <> 'Smith'" << false << QByteArray("000c000400" "0400" "536d69746820202020202020");
        QTest::newRow("text ignoring case") << "Name = 'Smith'" << true << QByteArray("0005000400" "8100" "536d697468");
        QTest::newRow("text cut to the field") << "Name = 'ABCDEFGHIJKLMNOP'" << false << QByteArray("000c000400" "0100" "4142434445464748494a4b4c");
        QTest::newRow("zstring") << "City = 'Oslo'" << false << QByteArray("0b0a001000" "0100" "4f736c6f000000000000");
        QTest::newRow("lstring") << "Code = 'ab'" << false << QByteArray("0a06001a00" "0100" "026162000000");
        QTest::newRow("lstring ignoring case by its sequence") << "Code = 'ab'" << true << QByteArray("0a06001a00" "2100" "026162000000");
        QTest::newRow("lstring prefix") << "Code = 'ab*'" << false << QByteArray("0002001b00" "0100" "6162");
        QTest::newRow("bcd rounded up") << "Amount >= 1.005" << false << QByteArray("0505003400" "0500" "000000101f");
        QTest::newRow("date") << "Born > \"2020-01-31\"" << false << QByteArray("0304004100" "0500" "0102e407");
        QTest::newRow("time with milliseconds") << "At < \"10:00:00.005\"" << false << QByteArray("0404004500" "0600" "0000000a");
        QTest::newRow("midnight") << "At = \"00:00:00\"" << false << QByteArray("0404004500" "0100" "01000000");
        QTest::newRow("boolean") << "Flag = TRUE" << false << QByteArray("0701005300" "0500" "01");
        QTest::newRow("word") << "Qty <= 70000" << false << QByteArray("0e02005100" "0600" "ffff");
        QTest::newRow("currency") << "Money < 1.5" << false << QByteArray("1308003900" "0600" "973a000000000000");
        QTest::newRow("connectors") << "Id > 1 OR Opt = 2" << false
                                    << QByteArray("0104000000" "0502" "02000000" "0104005500" "0100" "02000000");
        QTest::newRow("field outside the layout") << "Note = 'x'" << false << acceptAll;
    }

    void descriptor()
    {
        QFETCH(QString, text);
        QFETCH(bool, caseInsensitive);
        QFETCH(QByteArray, terms);
        const FilterTable &table = *m_table;
        TExtendedFilter extended(m_table.get());
        extended.SetCaseInsensitive(caseInsensitive);
        extended.SetText(text);
        extended.SetMaxRecords(10);
        const QByteArray body = QByteArray::fromHex(terms);
        // The expected term count is the number of connectors plus one. For "Id > 1 OR Opt = 2"
        // that gives 2.
        const int count = int(text.count(QLatin1String(" OR ")) + text.count(QLatin1String(" AND ")) + 1);
        QByteArray expected(8, '\0');
        // The total length covers the 8-byte header, the terms and an 8-byte tail. For "Id = 1"
        // the terms take 11 bytes, which gives 27.
        qToLittleEndian<quint16>(quint16(8 + body.size() + 8), expected.data());
        // GetDescriptor gives "EG" as the signature. readThrough swaps it for "UC" on its first
        // call.
        expected.replace(2, 2, "EG");
        qToLittleEndian<quint16>(quint16(count), expected.data() + 6);
        // The tail starts with 10 in little endian, the value passed to SetMaxRecords. The record
        // size is written over the tail's second-to-last two bytes, and the last two stay zero.
        expected += body + QByteArray::fromHex("0a000100") + QByteArray(2, '\0') + QByteArray(2, '\0');
        qToLittleEndian<quint16>(quint16(table.RecordSize()), expected.data() + expected.size() - 4);
        QCOMPARE(extended.GetDescriptor().toHex(), expected.toHex());
        QVERIFY(extended.HasDescriptor());
    }

    void descriptorBeyondTheBuffer()
    {
        TExtendedFilter extended(m_table.get());
        QStringList terms;
        for (int i = 0; i < 1200; ++i)
            terms << QStringLiteral("Id <> %1").arg(i);
        extended.SetText(terms.join(QLatin1String(" AND ")));
        // 1200 terms make the descriptor longer than the buffer the record manager accepts, so
        // none is offered and reading falls back to single records.
        QVERIFY(extended.GetDescriptorLength() > TExtendedFilter::BufferSize);
        QVERIFY(!extended.HasDescriptor());
        // An empty text also gives no descriptor.
        extended.SetText(QString());
        QVERIFY(!extended.HasDescriptor());
    }

    void startKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("index");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<QString>("key");
        // The key text has one value per index segment, each followed by ';'. An empty key means
        // no start key, so reading starts at the index's first key.
        QTest::newRow("smallest lower bound") << "Balance >= 10 AND Balance >= 5" << "ByBalance" << false << "5;";
        QTest::newRow("above a fraction") << "Balance > 2.5" << "ByBalance" << false << "3;";
        // An OR can accept records outside either bound, so no start key may be derived.
        QTest::newRow("or") << "Balance >= 10 OR Id = 1" << "ByBalance" << false << "";
        // On a descending index the read starts at the smallest upper bound: 'Oslo' is below
        // 'Smaland'.
        QTest::newRow("upper bound on a descending index") << "City <= 'Oslo' AND City < 'Smaland'" << "ByCityDown" << false << "Oslo;";
        QTest::newRow("lower bound on a descending index") << "City >= 'Oslo'" << "ByCityDown" << false << "";
        // The index ignores case, but the filter compares case-sensitively, so their orders differ
        // and no start key is derived.
        QTest::newRow("case-insensitive index") << "Name >= 'smith'" << "ByName" << false << "";
        QTest::newRow("blank-padded prefix") << "Name = 'Sm*'" << "ByNameExact" << false << "S;";
        QTest::newRow("ignoring case") << "Name = 'Sm*'" << "ByNameExact" << true << "";
        QTest::newRow("pinned first segment") << "Born = \"2020-01-31\" AND At >= \"10:00:00\"" << "ByBornAt" << false
                                              << "2020-01-31;10:00:00.000;";
        QTest::newRow("unpinned first segment") << "Born >= \"2020-01-31\" AND At >= \"10:00:00\"" << "ByBornAt" << false
                                                << "2020-01-31;;";
        QTest::newRow("second segment alone") << "At >= \"10:00:00\"" << "ByBornAt" << false << "";
    }

    void startKey()
    {
        QFETCH(QString, text);
        QFETCH(QString, index);
        QFETCH(bool, caseInsensitive);
        QFETCH(QString, key);
        m_table->SetIndexName(index);
        TExtendedFilter extended(m_table.get());
        extended.SetCaseInsensitive(caseInsensitive);
        extended.SetText(text);
        // The start key depends on the segment fields of the named index, which are read from the
        // table's index definitions.
        QCOMPARE(extended.GetStartKey(m_table->IndexDefs().FindIndex(index)->Fields()), key);
    }

    // Records read by the record manager's extended get and then the client
    // filter are those the client filter alone accepts.
    void differential_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("index");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("noPartialCompare");
        QTest::addColumn<int>("convert");
        QTest::addColumn<bool>("narrows"); // the record manager returns fewer records than all
        // csNoConvert leaves texts as stored, and csConvertOEM converts them with the OEM code
        // page when the records are loaded.
        const int ansi = csNoConvert, oem = csConvertOEM;
        QTest::newRow("integer by physical order") << "Id > 40" << "" << false << false << ansi << true;
        QTest::newRow("negative int64") << "Balance > -5" << "" << false << false << ansi << true;
        QTest::newRow("negative int64 by its index") << "Balance > -5 AND Balance < 3" << "ByBalance" << false << false << ansi << true;
        QTest::newRow("prefix above") << "Name > 'Sm*'" << "" << false << false << ansi << true;
        QTest::newRow("prefix above by index") << "Name > 'Sm*'" << "ByNameExact" << false << false << ansi << true;
        QTest::newRow("prefix equal by index") << "Name = 'Sm*'" << "ByNameExact" << false << false << ansi << true;
        QTest::newRow("text padded with zeros") << "Name = 'Sm'" << "" << false << false << ansi << true;
        QTest::newRow("text at or below") << "Name <= 'Sm'" << "ByNameExact" << false << false << ansi << true;
        QTest::newRow("ignoring case") << "Name = 'smith'" << "" << true << false << ansi << true;
        QTest::newRow("ignoring case by a case-insensitive index") << "Name >= 'smith'" << "ByName" << true << false << ansi << false;
        QTest::newRow("descending index") << "City <= 'Oslo' AND City >= 'Bergen'" << "ByCityDown" << false << false << ansi << true;
        QTest::newRow("descending index with a prefix") << "City = 'Sm*'" << "ByCityDown" << false << false << ansi << true;
        QTest::newRow("collating sequence") << "Code = 'ab'" << "ByCode" << true << false << ansi << true;
        // the record manager would compare past the length byte by another sequence
        QTest::newRow("collating sequence prefix") << "Code = 'ab*'" << "ByCode" << true << false << ansi << false;
        QTest::newRow("beyond ascii") << "City = '\u00e9vora' OR City = 'Zurich'" << "" << false << false << oem << true;
        QTest::newRow("literal wildcards") << "Name >= 'Sm*'" << "" << false << true << ansi << true;
        QTest::newRow("times with fractions") << "At < \"09:59:59.500\" AND At >= \"09:59:59.005\"" << "" << false << false << ansi << true;
        QTest::newRow("dates and times by index") << "Born = \"2020-01-04\" AND At > \"09:59:59\"" << "ByBornAt" << false << false << ansi << true;
        QTest::newRow("time stamps around summer time") << "Stamp >= \"2021-03-28 02:00:00\" AND Stamp < \"2021-03-28 04:10:00\"" << "" << false << false << ansi << true;
        QTest::newRow("money and amounts") << "Money > -2.5 AND Amount <= 10.05" << "" << false << false << ansi << true;
        QTest::newRow("floats") << "Ratio > 0.333333 OR Price = 6" << "" << false << false << ansi << true;
        QTest::newRow("booleans") << "Flag = TRUE AND Qty > 30000" << "" << false << false << ansi << true;
        QTest::newRow("null values") << "Opt >= 1" << "" << false << false << ansi << true;
        QTest::newRow("a field outside the layout") << "Id < 10 AND Note = 'x'" << "" << false << false << ansi << true;
        QTest::newRow("and before two ors") << "Id < 5 AND Qty > 1000 OR Id = 30 OR Id = 50" << "" << false << false << ansi << true;
    }

    void differential()
    {
        QFETCH(QString, filter);
        QFETCH(QString, index);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, noPartialCompare);
        QFETCH(int, convert);
        QFETCH(bool, narrows);
        FilterTable &table = *m_table;
        // The conversion must be set before Load, since Values decodes the texts with it.
        table.Text.ConvertStrings = TConvertStrings(convert);
        table.SetIndexName(index);
        table.Load(m_file);

        TdsDBFilter client(&table.DataSet());
        client.SetFilterText(filter);
        client.Options = options(caseInsensitive, noPartialCompare);
        // The expected ids come from a full scan before the extended filter takes part.
        const QList<int> expected = acceptedByClient(table.DataSet(), client);
        // A filter that accepts nothing would make the comparison prove little, so every row must
        // select something.
        QVERIFY(!expected.isEmpty());

        TExtendedFilter extended(&table);
        extended.SetCaseInsensitive(caseInsensitive);
        extended.SetNoPartialCompare(noPartialCompare);
        extended.AnalyzeFilter(client);
        int returned = 0;
        QList<int> accepted = readThrough(table, m_file, client, extended, returned);
        // Index order differs from physical order, so both lists are compared sorted.
        // acceptedByClient already returns ids in physical order.
        std::sort(accepted.begin(), accepted.end());
        QCOMPARE(accepted, expected);
        // The fixture has 60 rows. `narrows` states whether the record manager's terms or the
        // early end must leave out at least one of them.
        QCOMPARE(returned < table.DataSet().RecordCount(), narrows);
    }

    // Where the client filter orders texts by the user's locale, the record
    // manager's byte order is not trusted.
    void localeOrder()
    {
        // A non-C locale makes the client filter compare texts by the locale's order, so
        // byte-order bounds on Name must not give a start key.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        FilterTable &table = *m_table;
        table.SetIndexName(QStringLiteral("ByNameExact"));
        for (const QString &filter : {QStringLiteral("Name > 'Sm*'"), QStringLiteral("Name <= 'smith'"),
                                      QStringLiteral("Name >= 'a' AND Name < 'T'")}) {
            TdsDBFilter client(&table.DataSet());
            client.SetFilterText(filter);
            const QList<int> expected = acceptedByClient(table.DataSet(), client);
            TExtendedFilter extended(&table);
            extended.AnalyzeFilter(client);
            // The start key is asked for the Name field alone, the segment of ByNameExact.
            QCOMPARE(extended.GetStartKey(QStringLiteral("Name")), QString());
            int returned = 0;
            QList<int> accepted = readThrough(table, m_file, client, extended, returned);
            std::sort(accepted.begin(), accepted.end());
            QCOMPARE(accepted, expected);
        }
    }

    // Random filters over every type: the record manager never drops a
    // record the client filter accepts, read physically or by an index
    // (start key and early end included).
    void randomFilters()
    {
        // A fixed seed gives the same 400 filters on every run, so a failure can be reproduced
        // from its message.
        QRandomGenerator random(20);
        FilterTable &table = *m_table;
        const QStringList indexes = {"", "ById", "ByName", "ByCityDown", "ByCode", "ByBalance", "ByBornAt", "ByNameExact"};
        int narrowed = 0;
        for (int i = 0; i < 400; ++i) {
            const QString filter = randomFilter(random, 0);
            // About one run in three ignores case and one in five turns partial compare off. Each
            // run also draws an index from the list, where the empty name means physical order.
            const bool caseInsensitive = random.bounded(3) == 0;
            const bool noPartialCompare = random.bounded(5) == 0;
            table.SetIndexName(indexes[random.bounded(indexes.size())]);
            TdsDBFilter client(&table.DataSet());
            client.SetFilterText(filter);
            client.Options = options(caseInsensitive, noPartialCompare);
            const QList<int> expected = acceptedByClient(table.DataSet(), client);
            TExtendedFilter extended(&table);
            extended.SetCaseInsensitive(caseInsensitive);
            extended.SetNoPartialCompare(noPartialCompare);
            extended.AnalyzeFilter(client);
            int returned = 0;
            QList<int> accepted = readThrough(table, m_file, client, extended, returned);
            std::sort(accepted.begin(), accepted.end());
            // Counts runs where fewer than the 60 rows came back.
            narrowed += returned < table.DataSet().RecordCount();
            QVERIFY2(accepted == expected, qPrintable(QStringLiteral("%1 [%2%3] by %4 sent as: %5")
                                                           .arg(filter, caseInsensitive ? "i" : "", noPartialCompare ? "n" : "",
                                                                table.IndexName(), extended.Text())));
        }
        // the record manager's filter took part
        QVERIFY(narrowed > 0);
    }

    // A backward read ends where the records have passed the filter's lower bounds.
    void beforeRange()
    {
        // IsBeforeRange and IsAfterRange look at the dataset's current row, which Locate sets.
        FilterTable &table = *m_table;
        table.SetIndexName(QStringLiteral("ByBalance"));
        TExtendedFilter extended(&table);
        extended.SetText(QStringLiteral("Balance >= -3 AND Balance <= 4"));
        TDataSet &dataSet = table.DataSet();
        // Id 26 holds balance -4, just below the lower bound -3.
        QVERIFY(dataSet.Locate(QStringLiteral("Balance"), qint64(-4), {}));
        QVERIFY(extended.IsBeforeRange(QStringLiteral("Balance")));
        QVERIFY(!extended.IsAfterRange(QStringLiteral("Balance")));
        // Id 35 holds balance 5, just above the upper bound 4.
        QVERIFY(dataSet.Locate(QStringLiteral("Balance"), qint64(5), {}));
        QVERIFY(extended.IsAfterRange(QStringLiteral("Balance")));
        QVERIFY(!extended.IsBeforeRange(QStringLiteral("Balance")));
        // on a descending index the directions swap
        table.SetIndexName(QStringLiteral("ByCityDown"));
        extended.SetText(QStringLiteral("City >= 'B' AND City <= 'P'"));
        // In descending order 'Zurich' comes before the upper bound 'P', so a backward read there
        // is before the range rather than after it.
        QVERIFY(dataSet.Locate(QStringLiteral("City"), QStringLiteral("Zurich"), {}));
        QVERIFY(extended.IsBeforeRange(QStringLiteral("City")));
        QVERIFY(!extended.IsAfterRange(QStringLiteral("City")));
        // With OR neither bound holds for every accepted record, so no record counts as before the
        // range.
        extended.SetText(QStringLiteral("City >= 'B' OR City <= 'P'"));
        QVERIFY(!extended.IsBeforeRange(QStringLiteral("City")));
    }

private:
    // Holds the built file for the whole run. Its folder is removed when the test object is
    // destroyed.
    QTemporaryDir m_folder;
    std::unique_ptr<FilterTable> m_table;
    // Opened in init and closed in cleanup. Tests share it through readThrough and Load, which
    // move its position.
    BtrieveFile m_file;
};

QTEST_MAIN(TestBtrvFilter)
#include "tst_btrvfilter.moc"

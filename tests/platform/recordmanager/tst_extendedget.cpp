/*
 * Tests the record manager's extended get and step operations on a small Btrieve file that
 * initTestCase builds once. descriptor encodes a request as little-endian bytes: a start marker, a
 * reject limit, filter terms, a record count and the fields to extract. parse decodes the returned
 * buffer into record ids and extracted data. Each test opens the file, positions on the first or
 * last record, makes one or more extended calls, and checks the status and ids. The full-buffer
 * cases also check the partial last record and the current record left for the next call.
 */
#include "support/btrievefile.h"
#include "support/btrievefixture.h"

#include "platform/recordmanager/btrcall.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Btrieve;
using namespace BtrieveFixture;
using namespace RecordManager;

namespace {

// One filter term in descriptor order: the field's type, length and offset in the record, a
// comparison code with flag bits, the connector to the next term, and the value compared against.
struct Term
{
    quint8 type;
    quint16 length;
    quint16 offset;
    quint8 comparison; // 1 = > < <> >= <=, +32 collation, +64 other field, +128 no case
    quint8 connector;  // 0 last, 1 AND, 2 OR
    QByteArray value;  // the constant, or the other field's offset
};
using Terms = QList<Term>;

// Comparison codes combine with the flag bits by OR, as in Eq | NoCase.
enum : quint8 { Eq = 1, Gt = 2, Lt = 3, Ge = 5, UseCollation = 32, OtherField = 64, NoCase = 128 };
enum : quint8 { Last = 0, And = 1, Or = 2 };

// Id 0-3, Name 4-11, City 12-19, Qty 20-21, Min 22-23, Price 24-31.
Table stock()
{
    // A 256-byte collation that maps 'a'..'z' to 'A'..'Z' by subtracting 32 and leaves every other
    // byte alone. Terms flagged UseCollation use it.
    QByteArray upper(256, '\0');
    for (int i = 0; i < 256; ++i)
        upper[i] = char(i >= 'a' && i <= 'z' ? i - 32 : i);
    // Each record is 4+8+8+2+2+8 = 32 bytes. Name and City mix upper and lower case so the case
    // and collation tests give different answers.
    return Table(QStringLiteral("stock"))
        .field("Id", Integer, 4)
        .field("Name", String, 8)
        .field("City", ZString, 8)
        .field("Qty", Integer, 2)
        .field("Min", Integer, 2)
        .field("Price", Float, 8)
        .key({"Id"})
        .key({"City"}, KeyDuplicates | KeyAlternate)
        .alternateCollation("UPPER", upper)
        .row({1, "Smith", "Oslo", 10, 5, 9.5})
        .row({2, "jones", "Bergen", 3, 5, 20.0})
        .row({3, "SMITH", "oslo", 7, 7, 1.25})
        .row({4, "Brown", "Tromso", 12, 1, 15.0})
        .row({5, "smith", "Bergen", 1, 0, 3.0})
        .row({6, "Adams", "OSLO", 8, 9, 8.0});
}

QByteArray u16(int value)
{
    // Low byte first: 300 (0x012C) becomes the bytes 0x2C, 0x01.
    return QByteArray(1, char(value)) + QByteArray(1, char(value >> 8));
}

QByteArray f64(double value)
{
    // Copies the double's bytes in host byte order.
    return QByteArray(reinterpret_cast<const char *>(&value), 8);
}

Term qty(quint8 comparison, int value, quint8 connector = Last)
{
    // Each term helper fixes type, length and offset from the layout above. city pads to 8 with
    // zero bytes, and name pads to 8 with blanks.
    return {Integer, 2, 20, comparison, connector, u16(value)};
}

Term price(quint8 comparison, double value, quint8 connector = Last)
{
    return {Float, 8, 24, comparison, connector, f64(value)};
}

Term city(quint8 comparison, const QByteArray &value, quint8 connector = Last)
{
    return {ZString, 8, 12, comparison, connector, value.leftJustified(8, '\0')};
}

Term name(quint8 comparison, const QByteArray &value, quint8 connector = Last)
{
    return {String, 8, 4, comparison, connector, value.leftJustified(8, ' ')};
}

// The leading length counts its own 2 bytes, hence the +2. For "UC" with no terms, 3 records and
// the default field, the body is 2+2+2+2+2+4 = 14 bytes and the prefix says 16. The default {32,
// 0} extracts the whole record.
QByteArray descriptor(const QByteArray &start, int maxRejects, const Terms &terms, int records,
                      const QList<QPair<int, int>> &fields = {{32, 0}})
{
    QByteArray body = start + u16(maxRejects) + u16(int(terms.size()));
    for (const Term &term : terms)
        body += QByteArray(1, char(term.type)) + u16(term.length) + u16(term.offset)
            + QByteArray(1, char(term.comparison)) + QByteArray(1, char(term.connector))
            + term.value;
    body += u16(records) + u16(int(fields.size()));
    for (const auto &[length, offset] : fields)
        body += u16(length) + u16(offset);
    return u16(int(body.size()) + 2) + body;
}

struct Returned
{
    QList<int> ids;
    QList<QByteArray> data;
};

// The buffer holds a 2-byte record count, then for each record a 2-byte length, 4 bytes not read
// here, and the data. The id is taken from the first 4 data bytes, which is the Id field when the
// whole record is extracted. Shorter data fills only the low bytes.
Returned parse(const QByteArray &buffer)
{
    Returned out;
    const int count = uchar(buffer[0]) | uchar(buffer[1]) << 8;
    int at = 2;
    for (int i = 0; i < count; ++i) {
        const int length = uchar(buffer[at]) | uchar(buffer[at + 1]) << 8;
        const QByteArray data = buffer.mid(at + 6, length);
        qint32 id = 0;
        memcpy(&id, data.constData(), qMin<qsizetype>(4, data.size()));
        out.ids.append(id);
        out.data.append(data);
        at += 6 + length;
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Terms)

class TestExtendedGet : public QObject
{
    Q_OBJECT

private:
    // The folder holds the built file for all tests, and m_path is set once in initTestCase.
    QTemporaryDir m_folder;
    QString m_path;

private slots:
    void initTestCase()
    {
        // build returns 0 when the file was created.
        QCOMPARE(stock().build(m_folder.path()), 0);
        m_path = m_folder.filePath(stock().fileName());
    }

    void filters_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("maxRejects");
        QTest::addColumn<Terms>("terms");
        QTest::addColumn<int>("records");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("status");

        const int getNext = OpGetNextExtended;
        // Positioned on record 1, "EG" begins after it (2, 3, 4) while "UC" includes it (1, 2, 3).
        QTest::newRow("no filter, after the current record")
            << getNext << QByteArray("EG") << 0 << Terms{} << 3 << QList<int>{2, 3, 4} << 0;
        QTest::newRow("no filter, with the current record")
            << getNext << QByteArray("UC") << 0 << Terms{} << 3 << QList<int>{1, 2, 3} << 0;
        // Qty>5 AND Price<10 matches 1, 3 and 6, while record 4 fails on price 15. Running out of
        // records before the count gives StatusEndOfFile along with the matches found.
        QTest::newRow("and") << getNext << QByteArray("UC") << 0
                             << Terms{qty(Gt, 5, And), price(Lt, 10)} << 10
                             << QList<int>{1, 3, 6} << int(StatusEndOfFile);
        QTest::newRow("or") << getNext << QByteArray("UC") << 0
                            << Terms{city(Eq, "Tromso", Or), qty(Lt, 2)} << 10
                            << QList<int>{4, 5} << int(StatusEndOfFile);
        // strictly left to right: true before OR accepts, false before AND rejects
        QTest::newRow("or, then and") << getNext << QByteArray("UC") << 0
                                      << Terms{qty(Gt, 9, Or), qty(Lt, 2, And),
                                               city(Eq, "Bergen")}
                                      << 10 << QList<int>{1, 4, 5} << int(StatusEndOfFile);
        // Read left to right: record 1 is Oslo with qty 10, so it passes. Records 2 and 4 fail the
        // city test before AND and are rejected even though their price is over 14.
        QTest::newRow("and, then or") << getNext << QByteArray("UC") << 0
                                      << Terms{city(Eq, "Oslo", And), qty(Gt, 9, Or),
                                               price(Gt, 14)}
                                      << 10 << QList<int>{1} << int(StatusEndOfFile);
        // Only record 5 has the exact name "smith".
        QTest::newRow("case-sensitive") << getNext << QByteArray("UC") << 0
                                        << Terms{name(Eq, "smith")} << 10 << QList<int>{5}
                                        << int(StatusEndOfFile);
        // NoCase matches Smith, SMITH and smith, which are records 1, 3 and 5.
        QTest::newRow("case-insensitive") << getNext << QByteArray("UC") << 0
                                          << Terms{name(Eq | NoCase, "SMITH")} << 10
                                          << QList<int>{1, 3, 5} << int(StatusEndOfFile);
        // Under the UPPER collation, Oslo, oslo and OSLO all equal "OSLO". Without it only record
        // 6 matches exactly.
        QTest::newRow("alternate collation") << getNext << QByteArray("UC") << 0
                                             << Terms{city(Eq | UseCollation, "OSLO")} << 10
                                             << QList<int>{1, 3, 6} << int(StatusEndOfFile);
        QTest::newRow("without the collation") << getNext << QByteArray("UC") << 0
                                               << Terms{city(Eq, "OSLO")} << 10 << QList<int>{6}
                                               << int(StatusEndOfFile);
        // With OtherField the value holds Min's offset 22, so the test is Qty > Min. It passes for
        // 10>5, 12>1 and 1>0 and fails for 3<5, 7=7 and 8<9.
        QTest::newRow("field against field") << getNext << QByteArray("UC") << 0
                                             << Terms{{Integer, 2, 20, Gt | OtherField, Last,
                                                       u16(22)}}
                                             << 10 << QList<int>{1, 4, 5}
                                             << int(StatusEndOfFile);
        // Price>14 rejects record 1, accepts record 2 and rejects record 3. The second reject
        // stops the call with what was found.
        QTest::newRow("reject count") << getNext << QByteArray("UC") << 2
                                      << Terms{price(Gt, 14)} << 10 << QList<int>{2}
                                      << int(StatusRejectCountReached);
        QTest::newRow("record count") << getNext << QByteArray("UC") << 0 << Terms{} << 2
                                      << QList<int>{1, 2} << 0;
        // From the last record, "EG" goes backwards from record 5: 5 (qty 1) fails, then 4, 3, 2
        // and 1 pass.
        QTest::newRow("previous") << int(OpGetPreviousExtended) << QByteArray("EG") << 0
                                  << Terms{qty(Ge, 3)} << 10 << QList<int>{4, 3, 2, 1}
                                  << int(StatusEndOfFile);
        // Qty<8 keeps records 2, 3 and 5 (quantities 3, 7 and 1).
        QTest::newRow("step next") << int(OpStepNextExtended) << QByteArray("UC") << 0
                                   << Terms{qty(Lt, 8)} << 10 << QList<int>{2, 3, 5}
                                   << int(StatusEndOfFile);
        QTest::newRow("step previous") << int(OpStepPreviousExtended) << QByteArray("UC") << 0
                                       << Terms{} << 10 << QList<int>{6, 5, 4, 3, 2, 1}
                                       << int(StatusEndOfFile);
    }
    void filters()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, start);
        QFETCH(int, maxRejects);
        QFETCH(Terms, terms);
        QFETCH(int, records);
        QFETCH(QList<int>, ids);
        QFETCH(int, status);
        BtrieveFile file;
        QCOMPARE(file.open(m_path), 0);
        // Backward operations start from the last record and forward ones from the first. stepping
        // relies on every step operation code being at least OpStepNextExtended.
        const bool backward = operation == OpGetPreviousExtended
            || operation == OpStepPreviousExtended;
        const bool stepping = operation >= OpStepNextExtended;
        const quint16 position = stepping ? (backward ? OpStepLast : OpStepFirst)
                                          : (backward ? OpGetLast : OpGetFirst);
        QCOMPARE(file.get(position, 0), 0);
        QCOMPARE(file.call(quint16(operation), descriptor(start, maxRejects, terms, records), 0),
                 status);
        QCOMPARE(parse(file.data()).ids, ids);
    }

    // After a reject count or a full buffer the next call goes on where the
    // last one stopped.
    void goesOnWhereItStopped()
    {
        BtrieveFile file;
        QCOMPARE(file.open(m_path), 0);
        QCOMPARE(file.get(OpGetFirst, 0), 0);
        // The first call rejects 1, accepts 2 and rejects 3, then stops. "EG" resumes after 3: it
        // accepts 4 and rejects 5 and 6. The third call finds nothing after 6.
        const QByteArray expensive = descriptor("UC", 2, {price(Gt, 14)}, 10);
        QCOMPARE(file.call(OpGetNextExtended, expensive, 0), int(StatusRejectCountReached));
        QCOMPARE(parse(file.data()).ids, QList<int>{2});
        const QByteArray next = descriptor("EG", 2, {price(Gt, 14)}, 10);
        QCOMPARE(file.call(OpGetNextExtended, next, 0), int(StatusRejectCountReached));
        QCOMPARE(parse(file.data()).ids, QList<int>{4});
        QCOMPARE(file.call(OpGetNextExtended, next, 0), int(StatusEndOfFile));
        QCOMPARE(parse(file.data()).ids, QList<int>{});
    }

    // 2+38+20 = 60 leaves 20 bytes after record 1, enough for record 2's 6-byte header and 14 data
    // bytes. 2+2*38+4 = 82 leaves 4 bytes, too few for the third header.
    void fullBuffer_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("lastSize");
        QTest::addColumn<int>("current");

        // room for one record of 32 bytes and part of the next
        QTest::newRow("part of a record") << 2 + (6 + 32) + 20 << QList<int>({1, 2}) << 14 << 2;
        // the third record's header does not fit: the caller drops the second
        // as the partial one, so currency must be on it, not on the third
        QTest::newRow("no room for a header") << 2 + 2 * (6 + 32) + 4 << QList<int>({1, 2})
                                               << 32 << 2;
    }
    void fullBuffer()
    {
        QFETCH(int, capacity);
        QFETCH(QList<int>, ids);
        QFETCH(int, lastSize);
        QFETCH(int, current);
        BtrieveFile file;
        QCOMPARE(file.open(m_path), 0);
        QCOMPARE(file.get(OpGetFirst, 0), 0);
        // The buffer fills before the 10 records asked for, which gives StatusDataBufferTooShort.
        QCOMPARE(file.call(OpGetNextExtended, descriptor("UC", 0, {}, 10), 0, {}, capacity),
                 int(StatusDataBufferTooShort));
        const Returned returned = parse(file.data());
        QCOMPARE(returned.ids, ids);
        QCOMPARE(returned.data.last().size(), lastSize);
        QVERIFY(file.data().size() <= capacity);
        // Key 0 is Id, so the key buffer starts with the current record's Id as four little-endian
        // bytes. That is 2 in both rows.
        QCOMPARE(file.key().left(4), QByteArray(1, char(current)) + QByteArray(3, '\0'));
        // "UC" gets the record the caller left out whole
        QCOMPARE(file.call(OpGetNextExtended, descriptor("UC", 0, {}, 1), 0), 0);
        QCOMPARE(parse(file.data()).ids, QList<int>{current});
        // record builds the full 32-byte row, so the re-read must return record 2 complete.
        QCOMPARE(parse(file.data()).data[0], stock().record({2, "jones", "Bergen", 3, 5, 20.0}));
    }

    void extractedFields()
    {
        BtrieveFile file;
        QCOMPARE(file.open(m_path), 0);
        QCOMPARE(file.get(OpGetFirst, 0), 0);
        // name and quantity, and two bytes beyond the record, which read as zeros
        const QByteArray request = descriptor("UC", 0, {qty(Gt, 9)}, 10,
                                              {{8, 4}, {2, 20}, {2, 32}});
        // Only records 1 and 4 have Qty>9. Each data entry joins the fields in request order,
        // 8+2+2 = 12 bytes. The ids parsed here are not checked.
        QCOMPARE(file.call(OpGetNextExtended, request, 0), int(StatusEndOfFile));
        const Returned returned = parse(file.data());
        QCOMPARE(returned.data,
                 QList<QByteArray>({"Smith   " + u16(10) + u16(0), "Brown   " + u16(12) + u16(0)}));
    }

    void malformedDescriptors_data()
    {
        QTest::addColumn<QByteArray>("request");
        // Each bad row changes one part of an otherwise valid descriptor, or builds one with a
        // single part wrong.
        const QByteArray valid = descriptor("UC", 0, {qty(Gt, 1)}, 5);
        // Bytes 2-3 are the start marker, just after the 2-byte length.
        QTest::newRow("unknown start") << QByteArray(valid).replace(2, 2, "XX");
        QTest::newRow("no records asked") << descriptor("UC", 0, {}, 0);
        QTest::newRow("no fields") << descriptor("UC", 0, {}, 5, {});
        QTest::newRow("unknown comparison") << descriptor("UC", 0, {qty(0, 1)}, 5);
        QTest::newRow("unknown connector") << descriptor("UC", 0, {qty(Gt, 1, 7), qty(Gt, 2)}, 5);
        QTest::newRow("integer of 3 bytes") << descriptor("UC", 0, {{Integer, 3, 20, Gt, Last,
                                                                     "abc"}}, 5);
        // The stated length is 4 bytes short of the descriptor's real size.
        QTest::newRow("longer than said") << QByteArray(valid).replace(0, 2, u16(int(valid.size()) - 4));
        // A stated length of 9000 is larger than the buffer passed with the call.
        QTest::newRow("longer than the buffer") << QByteArray(valid).replace(0, 2, u16(9000));
    }
    void malformedDescriptors()
    {
        QFETCH(QByteArray, request);
        BtrieveFile file;
        QCOMPARE(file.open(m_path), 0);
        QCOMPARE(file.get(OpGetFirst, 0), 0);
        // The buffer capacity passed is the request's own size, so any length beyond it is out of
        // range.
        QCOMPARE(file.call(OpGetNextExtended, request, 0, {}, int(request.size())),
                 int(StatusIncorrectDescriptor));
    }
};

QTEST_GUILESS_MAIN(TestExtendedGet)
#include "tst_extendedget.moc"

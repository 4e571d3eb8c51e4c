/*
 * Checks the order in which records come back along a key, for each field type and key flag the
 * record manager supports, plus segmented keys and null handling. Each case builds a fresh file
 * whose rows carry their insertion index in a "Seq" field, then walks the key with first/next and
 * last/previous calls. The Seq values read back are compared with the expected list of indexes.
 * The `readOrder` helper does the build and both walks for the data-driven `order` test;
 * `segmentedKey` and `nullSegments` do the same inline for their own layouts.
 */
#include "support/btrievefile.h"
#include "support/btrievefixture.h"

#include "platform/recordmanager/btrcall.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

using namespace Btrieve;
using namespace BtrieveFixture;
using namespace RecordManager;

// Lets QList<int> serve as a test data column read back with QFETCH.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// An alternate collating sequence that sorts the letters in reverse.
QByteArray reverseAlphabet()
{
    // Starts from the identity mapping, so every byte that is not a letter keeps its own weight.
    QByteArray table(256, '\0');
    for (int i = 0; i < 256; ++i)
        table[i] = char(i);
    // Maps both cases of each letter to the mirrored upper-case letter: 'a' (97) and 'A' get 'Z',
    // 'M' and 'm' both get 'Z' - 12 = 'N', and 'z' gets 'A'.
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = char('Z' - (c - 'A'));
        table[c + 32] = char('Z' - (c - 'A'));
    }
    return table;
}

// Reads the 4-byte Seq field in host byte order; memcpy avoids an unaligned load. The record must
// hold at least offset + 4 bytes.
qint32 sequenceOf(const QByteArray &record, int offset)
{
    qint32 value;
    memcpy(&value, record.constData() + offset, 4);
    return value;
}

} // namespace

// Data-driven key order tests; every case writes its own file into one shared temporary folder.
class TestKeyOrder : public QObject
{
    Q_OBJECT

private:
    // Holds every file built by the tests and is removed with the test object.
    QTemporaryDir m_folder;
    // Numbers the files so each data row of `order` gets a distinct name in the shared folder.
    int m_files = 0;

    // Creates a file with one keyed field and a sequence number, inserts the
    // values in order and reads the key forwards and backwards.
    void readOrder(quint8 type, int size, int decimals, quint16 flags, bool trueNull,
                   const QVariantList &values, QList<int> &forward, QList<int> &backward)
    {
        // The pre-increment makes names start at order1 and never repeat within a run.
        Table table(QStringLiteral("order%1").arg(++m_files));
        // Seq holds the row's position in `values`, so whatever is read back is directly an index
        // into the expected order list.
        table.field("Value", type, quint16(size), quint8(decimals), trueNull)
            .field("Seq", Integer, 4)
            .keySegments({{"Value", flags, ' '}});
        // The collation table is attached only when the key asks for it.
        if (flags & KeyAlternate)
            table.alternateCollation("REVERSE", reverseAlphabet());
        for (int i = 0; i < values.size(); ++i)
            table.row({values[i], i});
        // A QCOMPARE failure here returns from this helper only; the caller's later comparisons
        // then see empty or partial lists, but the first failure is the one reported.
        QCOMPARE(table.build(m_folder.path()), 0);
        BtrieveFile file;
        QCOMPARE(file.open(m_folder.filePath(table.fileName())), 0);
        // The offset is looked up rather than computed, because the Value field's size varies by
        // row.
        const int seqOffset = table.fieldNamed("Seq").offset;
        // Any non-zero status, end of file included, ends the walk.
        for (qint16 status = file.get(OpGetFirst, 0); status == 0;
             status = file.get(OpGetNext, 0))
            forward.append(sequenceOf(file.data(), seqOffset));
        // Prepending while walking backwards yields ascending key order, so one expected list
        // serves both directions.
        for (qint16 status = file.get(OpGetLast, 0); status == 0;
             status = file.get(OpGetPrevious, 0))
            backward.prepend(sequenceOf(file.data(), seqOffset));
    }

private slots:
    void order_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("trueNull");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QList<int>>("order"); // indexes into values

        // Short alias for rows whose values collide under the key's comparison and so need
        // duplicates allowed.
        const int dup = KeyDuplicates;
        // Case-sensitive byte order: "B" (4) precedes all lower case, and "a" padded with blanks
        // precedes "ab" because a blank is below 'b'.
        QTest::newRow("string") << int(String) << 4 << 0 << 0 << false
                                << QVariantList{"b", "a", "c", "ab", "B"}
                                << QList<int>{4, 1, 3, 0, 2};
        // The plain order reversed: c, b, ab, a.
        QTest::newRow("string descending") << int(String) << 4 << 0 << int(KeyDescending) << false
                                           << QVariantList{"b", "a", "c", "ab"}
                                           << QList<int>{2, 0, 3, 1};
        // "A" and "a" compare equal and keep insertion order (1 then 2), then b (0), then C (3).
        QTest::newRow("string case-insensitive") << int(String) << 4 << 0
                                                 << int(KeyCaseInsensitive | dup) << false
                                                 << QVariantList{"b", "A", "a", "C"}
                                                 << QList<int>{1, 2, 0, 3};
        // With the mirrored letters, z weighs 'A', M and m both weigh 'N', and a weighs 'Z': hence
        // 1, then 2 and 3 in insertion order, then 0.
        QTest::newRow("string alternate collation") << int(String) << 4 << 0
                                                    << int(KeyAlternate | dup) << false
                                                    << QVariantList{"a", "z", "M", "m"}
                                                    << QList<int>{1, 2, 3, 0};
        // The empty string sorts first and a prefix before its extension: "", "ab", "abc", "b".
        QTest::newRow("zstring") << int(ZString) << 6 << 0 << 0 << false
                                 << QVariantList{"abc", "ab", "b", ""}
                                 << QList<int>{3, 1, 0, 2};
        QTest::newRow("lstring") << int(LString) << 6 << 0 << 0 << false
                                 << QVariantList{"abc", "ab", "b", ""}
                                 << QList<int>{3, 1, 0, 2};
        // Signed comparison: -128, -1, 0, 5, 127.
        QTest::newRow("integer 1") << int(Integer) << 1 << 0 << 0 << false
                                   << QVariantList{5, -1, 0, -128, 127}
                                   << QList<int>{3, 1, 2, 0, 4};
        QTest::newRow("integer 2") << int(Integer) << 2 << 0 << 0 << false
                                   << QVariantList{300, -300, 0, -32768, 32767}
                                   << QList<int>{3, 1, 2, 0, 4};
        // 256 must follow -1 and 0, which a byte-by-byte comparison of the little-endian value
        // would not give.
        QTest::newRow("integer 4") << int(Integer) << 4 << 0 << 0 << false
                                   << QVariantList{70000, -70000, 0, -1, 256}
                                   << QList<int>{1, 3, 2, 4, 0};
        QTest::newRow("integer 8") << int(Integer) << 8 << 0 << 0 << false
                                   << QVariantList{Q_INT64_C(5000000000), Q_INT64_C(-5000000000),
                                                   0, -1}
                                   << QList<int>{1, 3, 2, 0};
        QTest::newRow("integer descending") << int(Integer) << 4 << 0 << int(KeyDescending)
                                            << false << QVariantList{-5, 3, 0, 2000}
                                            << QList<int>{3, 1, 2, 0};
        // Unsigned order: 0, 1, 256, 65535.
        QTest::newRow("unsigned 2") << int(Unsigned) << 2 << 0 << 0 << false
                                    << QVariantList{65535, 0, 256, 1}
                                    << QList<int>{1, 3, 2, 0};
        // -4 sorts first, so the field compares as signed.
        QTest::newRow("autoincrement") << int(AutoIncrement) << 4 << 0 << 0 << false
                                       << QVariantList{3, 1, 2, -4} << QList<int>{3, 1, 2, 0};
        // 0.0 and -0.0 compare equal and keep insertion order (2 then 3), which is why duplicates
        // are allowed.
        QTest::newRow("float 4") << int(Float) << 4 << 0 << dup << false
                                 << QVariantList{1.5, -2.25, 0.0, -0.0, 1e10, -1e-5}
                                 << QList<int>{1, 5, 2, 3, 0, 4};
        QTest::newRow("float 8") << int(Float) << 8 << 0 << 0 << false
                                 << QVariantList{1.5, -2.25, 0.0, 1e300, -1e-300}
                                 << QList<int>{1, 4, 2, 0, 3};
        QTest::newRow("float descending") << int(Float) << 8 << 0 << int(KeyDescending) << false
                                          << QVariantList{1.5, -2.25, 0.0}
                                          << QList<int>{0, 2, 1};
        // Chronological: 1999-12-31, 2001-04-30, 2001-05-01, 2001-05-02.
        QTest::newRow("date") << int(Date) << 4 << 0 << 0 << false
                              << QVariantList{QDate(2001, 5, 1), QDate(1999, 12, 31),
                                              QDate(2001, 4, 30), QDate(2001, 5, 2)}
                              << QList<int>{1, 2, 0, 3};
        // Sub-second parts count: 13:00 precedes 13:00:00.010.
        QTest::newRow("time") << int(Time) << 4 << 0 << 0 << false
                              << QVariantList{QTime(13, 0), QTime(9, 59, 59, 990),
                                              QTime(13, 0, 0, 10), QTime(0, 0)}
                              << QList<int>{3, 1, 0, 2};
        // Two decimals in five bytes: -100, -3.25, 0, 7, 120.5.
        QTest::newRow("decimal") << int(Decimal) << 5 << 2 << 0 << false
                                 << QVariantList{-3.25, 120.5, 0, -100, 7}
                                 << QList<int>{3, 0, 2, 4, 1};
        QTest::newRow("money") << int(Money) << 4 << 2 << 0 << false
                               << QVariantList{1.25, -0.5, -12.75}
                               << QList<int>{2, 1, 0};
        QTest::newRow("currency") << int(Currency) << 8 << 0 << 0 << false
                                  << QVariantList{1.5, -2.0, 0, 922337203685.0}
                                  << QList<int>{1, 2, 0, 3};
        QTest::newRow("logical") << int(Logical) << 1 << 0 << dup << false
                                 << QVariantList{true, false, true}
                                 << QList<int>{1, 0, 2};
        // -1 is expected after the large positive value, so the key compares the 8 bytes as
        // unsigned.
        QTest::newRow("timestamp") << int(Timestamp) << 8 << 0 << 0 << false
                                   << QVariantList{Q_INT64_C(630000000000000000), 1,
                                                   Q_INT64_C(-1)}
                                   << QList<int>{1, 0, 2};
        // sign overpunched in the last digit: { A-I positive, } J-R negative
        QTest::newRow("numeric") << int(Numeric) << 3 << 0 << dup << false
                                 << QVariantList{QByteArray("01A"), QByteArray("01J"),
                                                 QByteArray("005"), QByteArray("00}"),
                                                 QByteArray("000")}
                                 << QList<int>{1, 3, 4, 2, 0};
        QTest::newRow("numeric signed ascii") << int(NumericSA) << 3 << 0 << 0 << false
                                              << QVariantList{QByteArray("012"),
                                                              QByteArray("01q"),
                                                              QByteArray("005")}
                                              << QList<int>{1, 2, 0};
        QTest::newRow("numeric trailing sign") << int(NumericSTS) << 3 << 0 << 0 << false
                                               << QVariantList{QByteArray("12+"),
                                                               QByteArray("12-"),
                                                               QByteArray("05+")}
                                               << QList<int>{1, 2, 0};
        // Microsoft binary format: 1.0, 2.0, -1.0, 0, 0.5, -2.0
        QTest::newRow("bfloat") << int(BFloat) << 4 << 0 << 0 << false
                                << QVariantList{QByteArray("\0\0\0\x81", 4),
                                                QByteArray("\0\0\0\x82", 4),
                                                QByteArray("\0\0\x80\x81", 4),
                                                QByteArray("\0\0\0\0", 4),
                                                QByteArray("\0\0\0\x80", 4),
                                                QByteArray("\0\0\x80\x82", 4)}
                                << QList<int>{5, 2, 3, 4, 0, 1};
        // Equal keys come back in insertion order: the 1s (1, 3), then the 2s (0, 2, 4).
        QTest::newRow("duplicates in insertion order") << int(Integer) << 2 << 0 << dup << false
                                                       << QVariantList{2, 1, 2, 1, 2}
                                                       << QList<int>{1, 3, 0, 2, 4};
        // Descending applies to the value only; the equal 2s still appear in insertion order (0
        // then 2).
        QTest::newRow("descending duplicates") << int(Integer) << 2 << 0
                                               << int(KeyDescending | dup) << false
                                               << QVariantList{2, 1, 2}
                                               << QList<int>{0, 2, 1};
        // a key whose value is all null bytes (blanks here) is not indexed
        QTest::newRow("null key") << int(String) << 2 << 0 << int(KeyNullAll | dup) << false
                                  << QVariantList{"b", "  ", "a", " "}
                                  << QList<int>{2, 0};
        // a true null sorts before every value, nulls among themselves in insertion order
        QTest::newRow("true null") << int(Integer) << 4 << 0 << dup << true
                                   << QVariantList{5, QVariant(), -1, QVariant()}
                                   << QList<int>{1, 3, 2, 0};
        // With true nulls and the all-null flag, the null row disappears instead of sorting first.
        QTest::newRow("true null left out") << int(Integer) << 4 << 0 << int(KeyNullAll | dup)
                                            << true << QVariantList{5, QVariant(), -1}
                                            << QList<int>{2, 0};
    }
    // Both walks must match the same expected list, since readOrder has already restored ascending
    // order in the backward list.
    void order()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, decimals);
        QFETCH(int, flags);
        QFETCH(bool, trueNull);
        QFETCH(QVariantList, values);
        QFETCH(QList<int>, order);
        QList<int> forward, backward;
        readOrder(quint8(type), size, decimals, quint16(flags), trueNull, values, forward,
                  backward);
        QCOMPARE(forward, order);
        QCOMPARE(backward, order);
    }

    // Segments of a key compare one after the other, each by its own type and flags.
    void segmentedKey()
    {
        // Each segment uses its own flags: cities compare case-insensitively ascending, and ages
        // descending within a city.
        Table table(QStringLiteral("segments"));
        table.field("City", ZString, 8)
            .field("Age", Integer, 2)
            .field("Seq", Integer, 4)
            .keySegments({{"City", KeyDuplicates | KeyCaseInsensitive},
                          {"Age", KeyDuplicates | KeyDescending}})
            .row({"oslo", 30, 0})
            .row({"Bergen", 20, 1})
            .row({"OSLO", 40, 2})
            .row({"bergen", 20, 3})
            .row({"Oslo", 35, 4});
        // A failed build stops the test before the file is opened.
        QCOMPARE(table.build(m_folder.path()), 0);
        BtrieveFile file;
        QCOMPARE(file.open(m_folder.filePath(table.fileName())), 0);
        QList<int> forward;
        for (qint16 status = file.get(OpGetFirst, 0); status == 0;
             status = file.get(OpGetNext, 0))
            forward.append(sequenceOf(file.data(), 10));
        // Bergen and bergen both have age 20 and keep insertion order (1, 3); then the Oslo rows
        // go by age 40, 35, 30 (2, 4, 0).
        QCOMPARE(forward, QList<int>({1, 3, 2, 4, 0}));
    }

    // Nulls in any segment, or in all of them, leave a record out of the key.
    void nullSegments_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QList<int>>("indexed");
        // Only row 3, where both A and B are 0, is null in every segment.
        QTest::newRow("all segments null") << int(KeyNullAll) << QList<int>{0, 1, 2};
        // Rows 1, 2 and 3 each have a zero segment, so only row 0 stays indexed.
        QTest::newRow("any segment null") << int(KeyNullAny) << QList<int>{0};
    }
    void nullSegments()
    {
        QFETCH(int, flag);
        QFETCH(QList<int>, indexed);
        // The flag value goes into the name so the two rows use separate files.
        Table table(QStringLiteral("nulls%1").arg(flag));
        table.field("A", Integer, 2)
            .field("B", Integer, 2)
            .field("Seq", Integer, 4)
            .key({"A", "B"}, quint16(flag | KeyDuplicates), 0)
            .row({1, 1, 0})
            .row({0, 2, 1})
            .row({3, 0, 2})
            .row({0, 0, 3});
        QCOMPARE(table.build(m_folder.path()), 0);
        BtrieveFile file;
        QCOMPARE(file.open(m_folder.filePath(table.fileName())), 0);
        QList<int> seen;
        for (qint16 status = file.get(OpGetFirst, 0); status == 0;
             status = file.get(OpGetNext, 0))
            seen.append(sequenceOf(file.data(), 4));
        // Sorting means only which records the key holds is checked, not their order.
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, indexed);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestKeyOrder)
#include "tst_keyorder.moc"

/*
 * Unit tests for the Btrieve index classes: flag handling, segmented keys, copying with Assign,
 * index names and collating-sequence items. Each slot builds its own index list and checks results
 * with QCOMPARE. ErrorOf reports the error text a call raises, or an empty string when the call
 * succeeds. When an index list is built with a table, its error messages can name that table.
 */
#include "data/btrieve/btrvindex.h"
#include "support/errormessage.h"

#include <QtTest>

namespace {

// Minimal table description, so that lookup errors can name a table file.
class Table : public TBTRVTableInfo
{
public:
    QString ComponentName() const override { return QStringLiteral("T1"); }
    QString TableName() const override { return QStringLiteral("CUST.BTR"); }
};

} // namespace

class TestBtrvIndex : public QObject
{
    Q_OBJECT

private slots:
    // SetIndexFlags keeps only some bits, so setting all sixteen reads back as 651.
    void flags()
    {
        TBTRVIndexes indexes;
        TBTRVIndex *index = indexes.Add();
        index->SetIndexFlags(TBTIIndexFlags(0xFFFF));
        QCOMPARE(index->IndexFlags().toInt(), 651);
        index->SetIndexFlags(Duplicates);
        TBTRVSegment *segment = index->Segments()->AddSegment(QStringLiteral("Name"), BBinary, 0);
        // A new segment's flags combine the index's Duplicates flag with the segment's own
        // BBinary.
        QCOMPARE(segment->Flags(), TBTIIndexFlags(Duplicates | BBinary));
    }

    void segmentedKey()
    {
        const Table table;
        TBTRVIndexes indexes(&table);
        // The same index name and number are used for all three calls, so each call adds a segment
        // to one index instead of creating new ones.
        for (const char *field : {"A", "B", "C"})
            indexes.AddIndexSegment(QStringLiteral("ByABC"), 3, 1, 32, QString::fromLatin1(field),
                                    TBTIIndexFlags(Modifiable | Segmented | Descending));
        QCOMPARE(indexes.Count(), 1);
        const TBTRVIndex *index = indexes.Items(0);
        QCOMPARE(index->Fields(), QStringLiteral("A;B;C"));
        QCOMPARE(index->Number(), 3);
        QCOMPARE(index->ACS(), 1);
        // The index keeps only Modifiable, while each segment keeps all three flags passed in.
        QCOMPARE(index->IndexFlags(), TBTIIndexFlags(Modifiable));
        QCOMPARE(index->Segments()->Items(2)->Flags(), TBTIIndexFlags(Modifiable | Segmented | Descending));
        // The fourth argument, 32, becomes each segment's null value.
        QCOMPARE(index->Segments()->Items(1)->NullValue(), 32);
        QCOMPARE(ErrorOf([&] { indexes.AddIndexSegment(QStringLiteral("X"), 4, 0, 0, QString(), {}); }),
                 QStringLiteral("AField is empty string"));

        TBTRVIndexes copy;
        // Assign copies the segments as well, so the copy has three segments with matching flags.
        copy.Assign(indexes);
        QCOMPARE(copy.Items(0)->Fields(), QStringLiteral("A;B;C"));
        QCOMPARE(copy.Items(0)->Segments()->Count(), 3);
        QCOMPARE(copy.Items(0)->Segments()->Items(2)->Flags(), index->Segments()->Items(2)->Flags());
    }

    void names()
    {
        const Table table;
        TBTRVIndexes indexes(&table);
        indexes.AddIndexSegment(QStringLiteral("ABC"), 0, 0, 0, QStringLiteral("A"), {});
        indexes.AddIndexSegment(QStringLiteral("Second"), 1, 0, 0, QStringLiteral("B"), {});
        indexes.AddIndexSegment(QStringLiteral("Third"), 2, 0, 0, QStringLiteral("C"), {});
        TBTRVIndex *third = indexes.Items(2);
        // A name already used by another index is rejected, but renaming an index to its current
        // name is allowed.
        QCOMPARE(ErrorOf([&] { third->SetName(QStringLiteral("ABC")); }), QStringLiteral("Index with name ABC already exists."));
        QCOMPARE(ErrorOf([&] { third->SetName(QStringLiteral("Third")); }), QString());
        QCOMPARE(ErrorOf([&] { third->SetName(QStringLiteral("abc")); }), QString());
        QCOMPARE(indexes.FindIndex(QStringLiteral("ABC")), indexes.Items(0));
        // FindIndex ignores case, so "second" finds "Second".
        QCOMPARE(indexes.FindIndex(QStringLiteral("second")), indexes.Items(1));
        // The error names the table through TableName from Table.
        QCOMPARE(ErrorOf([&] { indexes.FindIndex(QStringLiteral("None")); }),
                 QStringLiteral("Can't find index with name None on table CUST.BTR"));
    }

    // Names remembered by key number survive the list being rebuilt.
    void namesByNumber()
    {
        TBTRVIndexes indexes;
        indexes.AddIndexSegment(QStringLiteral("0"), 0, 0, 0, QStringLiteral("A"), {});
        indexes.AddIndexSegment(QStringLiteral("1"), 1, 0, 0, QStringLiteral("B"), {});
        indexes.SetIndexNameByNumber(1, QStringLiteral("ByB"));
        // Number 5 has no index yet, so the name is stored until such an index appears.
        indexes.SetIndexNameByNumber(5, QStringLiteral("Later"));
        QCOMPARE(indexes.Items(1)->Name(), QStringLiteral("ByB"));
        QCOMPARE(ErrorOf([&] { indexes.SetIndexNameByNumber(0, QStringLiteral("ByB")); }),
                 QStringLiteral("Index with name ByB already exists."));
        // NamesByNumber lists the stored names as number=name pairs.
        QCOMPARE(indexes.NamesByNumber(), (QStringList{"1=ByB", "5=Later"}));
        indexes.SetIndexNameByNumber(1, QStringLiteral("ByB2"));
        QCOMPARE(indexes.NamesByNumber(), (QStringList{"1=ByB2", "5=Later"}));

        // Clear drops the indexes but keeps the names stored by number.
        indexes.Clear();
        indexes.AddIndexSegment(QStringLiteral("Other"), 0, 0, 0, QStringLiteral("A"), {});
        QCOMPARE(indexes.IndexNameByNumber(0), QStringLiteral("Other"));
        QCOMPARE(indexes.IndexNameByNumber(1), QStringLiteral("ByB2"));
        QCOMPARE(indexes.IndexNameByNumber(5), QStringLiteral("Later"));
        // A number with no index and no stored name falls back to the number itself, so 7 gives
        // "7".
        QCOMPARE(indexes.IndexNameByNumber(7), QStringLiteral("7"));
    }

    void collatingSequences()
    {
        TACS acs;
        acs.Add()->SetFileName(QStringLiteral("UPPER.ALT"));
        TACS copy;
        copy.Assign(acs);
        QCOMPARE(copy.Count(), 1);
        QCOMPARE(copy.Items(0)->FileName(), QStringLiteral("UPPER.ALT"));
        QCOMPARE(copy.Items(0)->DisplayName(), QStringLiteral("UPPER.ALT"));
        // With no file name set, DisplayName gives "TACSItem".
        QCOMPARE(TACSItem().DisplayName(), QStringLiteral("TACSItem"));
    }
};

QTEST_MAIN(TestBtrvIndex)
#include "tst_btrvindex.moc"

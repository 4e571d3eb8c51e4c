/*
 * Exercises the in-memory dataset through Qt Test: cursor movement, edit/insert/post/cancel,
 * post-error actions, bookmarks, Locate and Lookup, filters, calculated fields, event order, data
 * links, the set-key state, blob streams, master links and records read in place. Most tests build
 * People, whose constructor opens five rows and leaves the cursor on ID 1. Each test then drives
 * the dataset and compares IDs, states and the messages ErrorOf returns. init resets
 * FormatSettings before every test, so a test that changes the decimal separator cannot affect the
 * next one. Small subclasses refuse posts, keep a key record, expose a master link, or log
 * data-link notifications in arrival order.
 */
#include "support/errormessage.h"
#include "platform/core/exceptions.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/memorydataset.h"

#include <QtTest>

namespace {

// Five people: ID, NAME, CITY (one NULL), SALARY.
class People : public TMemoryDataSet
{
public:
    People()
    {
        SetName(QStringLiteral("People"));
        // The trailing true makes ID a required field; failedPostKeepsTheValues expects posting
        // without an ID to fail with "Field 'ID' must have a value".
        FieldDefs().Add(QStringLiteral("ID"), ftInteger, 0, true);
        FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        FieldDefs().Add(QStringLiteral("CITY"), ftString, 20);
        FieldDefs().Add(QStringLiteral("SALARY"), ftFloat);
        Open();
        AppendRecord({1, "Smith", "Oslo", 100.0});
        AppendRecord({2, "Smithson", "Bergen", 200.0});
        // The lowercase name and the null CITY are deliberate: case-insensitive Locate must find
        // this row before ID 4, and the null-key Locate case and the Oslo filter both depend on
        // it.
        AppendRecord({3, "jones", Null(), 300.0});
        AppendRecord({4, "Jones", "Oslo", 400.0});
        AppendRecord({5, "Brown", "Bergen", 500.0});
        // Leaves ID 1 current with Bof set, which navigation checks first.
        First();
    }
    // Reads ID from whichever record is current, so it follows the cursor and any filter.
    int Id() { return FieldByName(QStringLiteral("ID"))->AsInteger(); }
    // Moves the cursor: it walks from First to Eof and leaves the last visible record current with
    // Eof set. Under a filter it collects only the records that pass.
    QList<int> Ids()
    {
        QList<int> ids;
        for (First(); !Eof(); Next())
            ids << Id();
        return ids;
    }
};

// Refuses to write while Refuse is set.
class RefusingPeople : public People
{
public:
    // Starts true, so the first post always fails unless a handler clears it.
    bool Refuse = true;

protected:
    void InternalPost() override
    {
        // Throwing before the base post means the row is never stored; OnPostError then decides
        // whether the post fails, aborts or is retried.
        if (Refuse)
            throw EDatabaseError(QStringLiteral("no room"));
        People::InternalPost();
    }
};

// People with a key record of their own, written in the set-key state.
class KeyedPeople : public People
{
public:
    // The key record comes from its own buffer and is initialised once. Key writes therefore never
    // touch the current record.
    KeyedPeople() : m_key(NewRecordBuffer()) { InternalInitRecord(*m_key); }
    void WriteKey(const QString &name)
    {
        // BeginSetKey returns the state it replaced, and EndSetKey restores it;
        // setKeyLeavesTheCurrentRecord expects dsBrowse afterwards.
        const TDataSetState previous = BeginSetKey(*m_key);
        FieldByName(QStringLiteral("NAME"))->SetAsString(name);
        // Read while still in the set-key state, so it returns the key record's value ("Zed"), not
        // the current record's.
        KeyName = FieldByName(QStringLiteral("NAME"))->AsString();
        EndSetKey(previous);
    }
    QString KeyName;

private:
    // Owns the key buffer for as long as the dataset lives.
    std::unique_ptr<TRecordBuffer> m_key;
};

// A detail dataset whose master is named through its link.
class Detail : public TMemoryDataSet
{
public:
    Detail()
    {
        FieldDefs().Add(QStringLiteral("CITY"), ftString, 20);
        Open();
    }
    // Reports the link's master source as the dataset's own data source. masterLink depends on
    // this when it refuses links that would form a circle.
    TDataSource *GetDataSource() const override { return Link.DataSource(); }
    // Constructed with this dataset as the detail the link drives.
    TMasterDataLink Link{this};
};

// Counts what a data link hears.
class CountingLink : public TDataLink
{
public:
    // Tests clear this between steps and compare it in order, so the sequence of notifications
    // matters, not just their count.
    QStringList Heard;

protected:
    void ActiveChanged() override { Heard << (Active() ? QStringLiteral("active") : QStringLiteral("inactive")); }
    void DataSetChanged() override { Heard << QStringLiteral("changed"); }
    void DataSetScrolled(int) override { Heard << QStringLiteral("scrolled"); }
    void EditingChanged() override { Heard << (Editing() ? QStringLiteral("editing") : QStringLiteral("browsing")); }
    // A null field is logged as a bare "record:". dataLinks expects that entry from Edit, before
    // the named "record:NAME".
    void RecordChanged(TField *field) override { Heard << QStringLiteral("record:") + (field ? field->FieldName() : QString()); }
};

} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    // recordsReadInPlace switches the decimal separator to a comma; without this reset, later
    // tests would format numbers with it.
    void init() { FormatSettings() = TFormatSettings(); }

    void navigation()
    {
        People p;
        QVERIFY(p.Bof());
        QCOMPARE(p.Id(), 1);
        // Prior on the first record does not move, and Bof stays set.
        p.Prior();
        QVERIFY(p.Bof());
        QCOMPARE(p.Id(), 1);
        // MoveBy returns how many records it actually moved: three steps from ID 1 reach ID 4.
        QCOMPARE(p.MoveBy(3), 3);
        QCOMPARE(p.Id(), 4);
        QCOMPARE(p.RecNo(), 4);
        // From ID 4 only one record is left, so MoveBy(10) returns 1, sets Eof and keeps ID 5
        // current.
        QCOMPARE(p.MoveBy(10), 1);
        QVERIFY(p.Eof());
        QCOMPARE(p.Id(), 5);
        // Next at the end keeps ID 5 current.
        p.Next();
        QCOMPARE(p.Id(), 5);
        p.Prior();   // from the end, the record before the last
        QVERIFY(!p.Eof());
        QCOMPARE(p.Id(), 4);
        // Last sets Eof as well, unlike the Prior just before it, which cleared it.
        p.Last();
        QVERIFY(p.Eof());
        QCOMPARE(p.Id(), 5);
        // Two steps back from ID 5 land on ID 3, and the full -2 is returned.
        QCOMPARE(p.MoveBy(-2), -2);
        QCOMPARE(p.Id(), 3);
        QCOMPARE(p.RecordCount(), 5);
        // SetRecNo counts from 1, so 2 selects ID 2.
        p.SetRecNo(2);
        QCOMPARE(p.Id(), 2);
    }

    void emptyAndClosed()
    {
        TMemoryDataSet d;
        d.SetName(QStringLiteral("Empty"));
        d.FieldDefs().Add(QStringLiteral("A"), ftInteger);
        // Error messages are prefixed with the name set above; a closed dataset refuses even
        // First.
        QCOMPARE(ErrorOf([&] { d.First(); }), QStringLiteral("Empty: Cannot perform this operation on a closed dataset"));
        d.Open();
        QVERIFY(d.IsEmpty() && d.Bof() && d.Eof());
        // FieldByName ignores case ("a" finds A). On an empty open dataset the field reads as
        // null.
        QVERIFY(d.FieldByName(QStringLiteral("a"))->IsNull());
        QCOMPARE(ErrorOf([&] { d.Delete(); }), QStringLiteral("Empty: Cannot perform this operation on an empty dataset"));
        // An unknown name raises an error rather than returning null.
        QCOMPARE(ErrorOf([&] { d.FieldByName(QStringLiteral("B")); }), QStringLiteral("Empty: Field 'B' not found"));
        d.Edit();   // on an empty dataset this appends
        QCOMPARE(d.State(), dsInsert);
        d.Close();
        QCOMPARE(d.State(), dsInactive);
        QCOMPARE(d.FieldCount(), 0);   // default fields go with the close
    }

    void editing()
    {
        People p;
        TField *name = p.FieldByName(QStringLiteral("NAME"));
        // Writing a field in browse state is refused with the dataset-prefixed message.
        QCOMPARE(ErrorOf([&] { name->SetAsString(QStringLiteral("x")); }), QStringLiteral("People: Dataset not in edit mode."));
        p.Next();
        p.Edit();
        QCOMPARE(p.State(), dsEdit);
        name->SetAsString(QStringLiteral("Smithers"));
        QVERIFY(p.Modified());
        // OldValue keeps the stored value until the post, while the field shows the new text.
        QCOMPARE(name->OldValue(), QVariant(QStringLiteral("Smithson")));
        p.Cancel();
        QCOMPARE(name->AsString(), QStringLiteral("Smithson"));
        p.Edit();
        name->SetAsString(QStringLiteral("Smithers"));
        p.Post();
        QCOMPARE(p.State(), dsBrowse);
        QCOMPARE(name->AsString(), QStringLiteral("Smithers"));
        // Row indexes count from 0: row 1 is ID 2 and column 1 is NAME, so the stored data carries
        // the posted value.
        QCOMPARE(p.Row(1).at(1), QVariant(QStringLiteral("Smithers")));

        // Insert puts the new record before the current one, and a cancel returns to it.
        p.Insert();
        // Cancelling an insert returns to the record it was placed before.
        p.Cancel();
        QCOMPARE(p.Id(), 2);
        p.Insert();
        p.FieldByName(QStringLiteral("ID"))->SetAsInteger(9);
        p.Post();
        QCOMPARE(p.Id(), 9);
        // The record with ID 9 was inserted before ID 2, so it sits second.
        QCOMPARE(p.Ids(), QList<int>({1, 9, 2, 3, 4, 5}));

        // Deleting the last record leaves the new last one current.
        p.Last();
        // Deleting ID 5 makes ID 4, the new last record, current.
        p.Delete();
        QCOMPARE(p.Id(), 4);
        p.First();
        // Deleting the first record (ID 1) makes the next one, ID 9, current; six rows minus two
        // leaves four.
        p.Delete();
        QCOMPARE(p.Id(), 9);
        QCOMPARE(p.RecordCount(), 4);
    }

    // A post that fails keeps the record in its edit with what was typed.
    void failedPostKeepsTheValues()
    {
        People p;
        p.Append();
        p.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Nobody"));
        // The required-field message carries no dataset prefix, unlike the dataset errors above.
        QCOMPARE(ErrorOf([&] { p.Post(); }), QStringLiteral("Field 'ID' must have a value"));
        QCOMPARE(p.State(), dsInsert);
        QCOMPARE(p.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Nobody"));

        int attempts = 0;
        // Throws only on the first attempt, so the second Post below succeeds once ID is set.
        p.BeforePost = [&](TDataSet *) {
            if (++attempts == 1)
                throw EDatabaseError(QStringLiteral("locked"));
        };
        p.FieldByName(QStringLiteral("ID"))->SetAsInteger(6);
        // An exception from BeforePost reaches the caller and leaves the record in dsInsert with
        // its typed values.
        QCOMPARE(ErrorOf([&] { p.Post(); }), QStringLiteral("locked"));
        QCOMPARE(p.State(), dsInsert);
        p.Post();
        QCOMPARE(p.Id(), 6);
        QCOMPARE(p.RowCount(), 6);
    }

    void postErrorActions_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("state");
        // daFail passes the original exception on. daAbort replaces it with "Operation aborted".
        // daRetry posts again and, because the handler cleared Refuse, succeeds with no message
        // and returns to dsBrowse.
        QTest::newRow("fail") << int(daFail) << "no room" << int(dsEdit);
        QTest::newRow("abort") << int(daAbort) << "Operation aborted" << int(dsEdit);
        QTest::newRow("retry") << int(daRetry) << "" << int(dsBrowse);
    }
    void postErrorActions()
    {
        QFETCH(int, action);
        QFETCH(QString, error);
        QFETCH(int, state);
        RefusingPeople p;
        int posted = 0;
        p.AfterPost = [&](TDataSet *) { ++posted; };
        p.OnPostError = [&](TDataSet *, const Exception &e, TDataAction &a) {
            QCOMPARE(e.message(), QStringLiteral("no room"));
            a = TDataAction(action);
            // Refuse is cleared only for a retry; a fail or abort must keep refusing.
            p.Refuse = a != daRetry;
        };
        TField *salary = p.FieldByName(QStringLiteral("SALARY"));
        p.Edit();
        salary->SetAsFloat(1.5);
        QCOMPARE(ErrorOf([&] { p.Post(); }), error);
        QCOMPARE(int(p.State()), state);
        // In all three cases the typed value survives, whether the record stays in edit or was
        // posted.
        QCOMPARE(salary->AsFloat(), 1.5);
        // AfterPost fires only when the retried post succeeds.
        QCOMPARE(posted, state == dsBrowse ? 1 : 0);
    }

    void bookmarks()
    {
        People p;
        // Two steps from ID 1 make ID 3 current.
        p.MoveBy(2);
        const TBookmark third = p.GetBookmark();
        p.Last();
        const TBookmark last = p.GetBookmark();
        QVERIFY(p.CompareBookmarks(third, last) < 0);
        QVERIFY(p.CompareBookmarks(last, third) > 0);
        QCOMPARE(p.CompareBookmarks(third, third), 0);
        // An empty bookmark compares before any real one.
        QVERIFY(p.CompareBookmarks(TBookmark(), third) < 0);
        p.GotoBookmark(third);
        QCOMPARE(p.Id(), 3);
        p.Delete();
        // Deleting a record invalidates only its own bookmark.
        QVERIFY(!p.BookmarkValid(third));
        QVERIFY(p.BookmarkValid(last));
        // Going to a deleted record's bookmark raises "Record not found" and leaves ID 4, which
        // became current after the delete.
        QCOMPARE(ErrorOf([&] { p.GotoBookmark(third); }), QStringLiteral("People: Record not found"));
        QCOMPARE(p.Id(), 4);
        p.Append();
        // A record still being appended has no bookmark yet.
        QVERIFY(p.GetBookmark().isEmpty());
        p.Cancel();
        QCOMPARE(TDataSet::BookmarkToInt(TDataSet::IntToBookmark(-7)), -7);
        // Bookmarks built from integers keep numeric order across the sign, so -1 sorts before 0.
        QVERIFY(TDataSet::IntToBookmark(-1) < TDataSet::IntToBookmark(0));
    }

    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("found");   // the ID found, 0 for none
        QTest::newRow("exact") << "NAME" << QVariant("Jones") << 0 << 4;
        QTest::newRow("case differs") << "NAME" << QVariant("JONES") << 0 << 0;
        // The lowercase field name is accepted. Case-insensitive matching finds "jones" at ID 3
        // before "Jones" at ID 4.
        QTest::newRow("case-insensitive finds the first") << "name" << QVariant("JONES") << int(loCaseInsensitive) << 3;
        // A partial key is a prefix match: "Smiths" matches "Smithson" (ID 2) but not "Smith".
        QTest::newRow("partial") << "NAME" << QVariant("Smiths") << int(loPartialKey) << 2;
        QTest::newRow("partial is not exact") << "NAME" << QVariant("Smiths") << 0 << 0;
        // Text convertible to the field's type matches: "300" finds SALARY 300.0.
        QTest::newRow("number as text") << "SALARY" << QVariant("300") << 0 << 3;
        QTest::newRow("number") << "ID" << QVariant(5.0) << 0 << 5;
        // Field names are separated by semicolons, and the values come as a list in the same
        // order.
        QTest::newRow("two keys") << "CITY;SALARY" << QVariant(QVariantList{"Oslo", 400}) << 0 << 4;
        QTest::newRow("null key finds a null") << "CITY" << Null() << 0 << 3;
        // Text that cannot be converted to the field's type never matches.
        QTest::newRow("text for a number never matches") << "ID" << QVariant("three") << 0 << 0;
    }
    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(int, found);
        People p;
        // Every case starts from ID 2, so a failed Locate can be seen keeping the cursor there.
        p.Next();
        QCOMPARE(p.Locate(fields, values, TLocateOptions(options)), found != 0);
        QCOMPARE(p.Id(), found ? found : 2);   // nothing found keeps the current record
        p.Next();
        // Next moves on from the found record: found 4 then Next gives 5, and found 5 stays at 5
        // because it is the last record (hence qMin). A miss stays at 2, so Next gives 3.
        QCOMPARE(p.Id(), found ? qMin(found + 1, 5) : 3);
    }

    void lookupNeverMoves()
    {
        People p;
        p.MoveBy(1);
        QCOMPARE(p.Lookup(QStringLiteral("ID"), 4, QStringLiteral("NAME")), QVariant(QStringLiteral("Jones")));
        // Several result fields produce a list in the order the names were given.
        QCOMPARE(p.Lookup(QStringLiteral("ID"), 4, QStringLiteral("NAME;CITY")),
                 QVariant(QVariantList{QStringLiteral("Jones"), QStringLiteral("Oslo")}));
        // No matching record gives a null, not an error.
        QVERIFY(VarIsNull(p.Lookup(QStringLiteral("ID"), 42, QStringLiteral("NAME"))));
        QCOMPARE(p.Id(), 2);
        p.Next();
        QCOMPARE(p.Id(), 3);
        // An unknown key field raises the dataset-prefixed not-found error.
        QCOMPARE(ErrorOf([&] { p.Lookup(QStringLiteral("NOPE"), 1, QStringLiteral("NAME")); }),
                 QStringLiteral("People: Field 'NOPE' not found"));
    }

    void filtering()
    {
        People p;
        p.OnFilterRecord = [](TDataSet *d, bool &accept) {
            // ID 3's null CITY does not equal "Oslo", so only IDs 1 and 4 pass.
            accept = d->FieldByName(QStringLiteral("CITY"))->AsString() == QLatin1String("Oslo");
        };
        // Setting the handler alone filters nothing; SetFiltered turns it on.
        QCOMPARE(p.Ids(), QList<int>({1, 2, 3, 4, 5}));
        p.SetFiltered(true);
        // Turning the filter on moves from the end, where Ids left the cursor, to the first
        // passing record.
        QCOMPARE(p.Id(), 1);
        QCOMPARE(p.Ids(), QList<int>({1, 4}));
        p.Last();
        // Prior from ID 4 skips the filtered-out IDs 2 and 3 and lands on ID 1.
        p.Prior();
        QCOMPARE(p.Id(), 1);
        QVERIFY(p.Locate(QStringLiteral("ID"), 4, {}));
        QVERIFY(!p.Locate(QStringLiteral("ID"), 2, {}));   // filtered out
        // An edited record that no longer passes leaves for a neighbour.
        p.First();
        p.Edit();
        p.FieldByName(QStringLiteral("CITY"))->SetAsString(QStringLiteral("Rome"));
        // ID 1 now fails the filter after the post, so ID 4 becomes current.
        p.Post();
        QCOMPARE(p.Id(), 4);
        QCOMPARE(p.Ids(), QList<int>({4}));
        p.SetFiltered(false);
        // Removing the filter shows every row again, including the edited one.
        QCOMPARE(p.Ids(), QList<int>({1, 2, 3, 4, 5}));
    }

    void calculatedFields()
    {
        TMemoryDataSet d;
        d.FieldDefs().Add(QStringLiteral("PRICE"), ftFloat);
        d.FieldDefs().Add(QStringLiteral("QTY"), ftInteger);
        auto *total = new TFloatField;
        total->SetFieldName(QStringLiteral("TOTAL"));
        // A calculated field adds a field to the dataset but has no stored column; OnCalcFields
        // supplies its value for each record.
        total->SetFieldKind(fkCalculated);
        total->SetDataSet(&d);
        int calculations = 0;
        d.OnCalcFields = [&](TDataSet *ds) {
            ++calculations;
            // TOTAL = PRICE × QTY, e.g. 2.5 × 2 = 5 for the first row.
            ds->FieldByName(QStringLiteral("TOTAL"))->SetAsFloat(ds->FieldByName(QStringLiteral("PRICE"))->AsFloat()
                                                                 * ds->FieldByName(QStringLiteral("QTY"))->AsInteger());
        };
        // The filter reads TOTAL, so it only works if calculated values exist when each record is
        // filtered.
        d.OnFilterRecord = [](TDataSet *ds, bool &accept) { accept = ds->FieldByName(QStringLiteral("TOTAL"))->AsFloat() > 10; };
        d.Open();
        // The defined fields come first and the calculated field after them.
        QCOMPARE(d.GetFieldNames(), QStringList({"PRICE", "QTY", "TOTAL"}));
        // Only PRICE and QTY are given; TOTAL comes from the handler.
        d.AppendRecord({2.5, 2});
        d.AppendRecord({2.5, 10});
        // The second row is current: 2.5 × 10 = 25.
        QCOMPARE(total->AsFloat(), 25.0);
        d.First();
        QCOMPARE(total->AsFloat(), 5.0);
        d.Edit();
        d.FieldByName(QStringLiteral("QTY"))->SetAsInteger(6);
        QCOMPARE(total->AsFloat(), 15.0);   // recalculated as the record changes
        // ErrorOf returns an empty message here, so reading the float field as an integer raises
        // no error.
        QCOMPARE(ErrorOf([&] { total->AsInteger(); }), QString());
        d.Cancel();
        d.SetFiltered(true);   // the filter sees calculated values
        // The first row's total of 5 fails the > 10 test, so the second row (25) becomes current,
        // at RecNo 2.
        QCOMPARE(d.RecNo(), 2);
        QVERIFY(calculations > 0);
        d.Close();
        QCOMPARE(d.FieldCount(), 1);   // the persistent calculated field stays
    }

    void eventsInOrder_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("events");
        // Opening also reports a scroll, because a record becomes current.
        QTest::newRow("open") << "open" << QStringList{"BeforeOpen", "AfterOpen", "AfterScroll"};
        // Append fires BeforeScroll before OnNewRecord and AfterScroll after AfterInsert; the post
        // adds only its own pair.
        QTest::newRow("append and post") << "append"
            << QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost", "AfterPost"};
        // Edit and cancel move nothing, so no scroll events appear.
        QTest::newRow("edit and cancel") << "edit" << QStringList{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"};
        QTest::newRow("delete") << "delete" << QStringList{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"};
        // With the single row already current, Next cannot move; BeforeScroll fires but
        // AfterScroll does not.
        QTest::newRow("next at the end") << "next at end" << QStringList{"BeforeScroll"};
        QTest::newRow("close") << "close" << QStringList{"BeforeClose", "AfterClose"};
    }
    void eventsInOrder()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, events);
        TMemoryDataSet d;
        d.FieldDefs().Add(QStringLiteral("A"), ftInteger);
        QStringList heard;
        // Each handler captures the literal's pointer, which stays valid for the whole test.
        auto log = [&heard](const char *name) { return [&heard, name](TDataSet *) { heard << QString::fromLatin1(name); }; };
        d.Open();
        // One row, so Edit and Delete have a record to work on, and Next is already at the end.
        d.AppendRecord({1});
        if (operation == QLatin1String("open"))
            d.Close();   // the rows stay for the next open
        // Handlers are attached only after setup, so the Open and AppendRecord above are not
        // logged.
        d.BeforeOpen = log("BeforeOpen"); d.AfterOpen = log("AfterOpen");
        d.BeforeClose = log("BeforeClose"); d.AfterClose = log("AfterClose");
        d.BeforeInsert = log("BeforeInsert"); d.AfterInsert = log("AfterInsert");
        d.BeforeEdit = log("BeforeEdit"); d.AfterEdit = log("AfterEdit");
        d.BeforePost = log("BeforePost"); d.AfterPost = log("AfterPost");
        d.BeforeCancel = log("BeforeCancel"); d.AfterCancel = log("AfterCancel");
        d.BeforeDelete = log("BeforeDelete"); d.AfterDelete = log("AfterDelete");
        d.BeforeScroll = log("BeforeScroll"); d.AfterScroll = log("AfterScroll");
        d.OnNewRecord = log("OnNewRecord");
        if (operation == QLatin1String("open")) {
            d.Open();
        } else if (operation == QLatin1String("append")) {
            d.Append();
            d.Post();
        } else if (operation == QLatin1String("edit")) {
            d.Edit();
            d.Cancel();
        } else if (operation == QLatin1String("delete")) {
            d.Delete();
        } else if (operation == QLatin1String("next at end")) {
            d.Next();
        } else {
            d.Close();
        }
        QCOMPARE(heard, events);
    }

    void dataLinks()
    {
        People p;
        TDataSource source;
        CountingLink link;
        link.SetDataSource(&source);
        source.SetDataSet(&p);
        // Attaching a source to an already open dataset activates the link once.
        QCOMPARE(link.Heard, QStringList{"active"});
        link.Heard.clear();
        p.Next();
        p.Edit();
        p.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("X"));
        p.Post();
        // Next gives "scrolled". Edit gives "editing" and a bare "record:". The field write names
        // NAME. Post gives "browsing" and then "changed".
        QCOMPARE(link.Heard, QStringList({"scrolled", "editing", "record:", "record:NAME", "browsing", "changed"}));
        link.Heard.clear();
        p.DisableControls();
        p.First();
        p.Next();
        // DisableControls nests: after two disables, one enable still leaves the controls
        // disabled.
        p.DisableControls();
        p.EnableControls();
        QVERIFY(link.Heard.isEmpty());
        p.EnableControls();
        // The last enable sends a single "changed" in place of the moves made while disabled.
        QCOMPARE(link.Heard, QStringList{"changed"});
        link.Heard.clear();
        p.Close();
        QCOMPARE(link.Heard, QStringList{"inactive"});
        p.Open();
        link.Heard.clear();
        // Detaching the dataset deactivates the link even though the dataset stays open.
        source.SetDataSet(nullptr);
        QCOMPARE(link.Heard, QStringList{"inactive"});
        QCOMPARE(source.State(), dsInactive);
    }

    // Key values written in the set-key state go into the subclass's key
    // record; the current record, its modified flag and the controls see nothing.
    void setKeyLeavesTheCurrentRecord()
    {
        KeyedPeople p;
        TDataSource source;
        source.SetDataSet(&p);
        CountingLink link;
        link.SetDataSource(&source);
        // Drops the "active" heard on attaching, so only the key write is checked.
        link.Heard.clear();
        p.WriteKey(QStringLiteral("Zed"));
        QCOMPARE(p.KeyName, QStringLiteral("Zed"));
        QCOMPARE(p.State(), dsBrowse);
        QCOMPARE(p.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Smith"));
        QVERIFY(!p.Modified());
        // Writing the key sends nothing to linked controls.
        QCOMPARE(link.Heard, QStringList());
        p.Next();
        // Moving on reads the next stored row unchanged, so the key write touched no row data.
        QCOMPARE(p.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Smithson"));
    }

    // Blob values through streams: what is read is the value; what is
    // written is stored when the stream is closed, never on its destruction.
    void blobStreams()
    {
        TMemoryDataSet d;
        d.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        d.FieldDefs().Add(QStringLiteral("DATA"), ftBlob);
        d.FieldDefs().Add(QStringLiteral("NOTE"), ftMemo);
        d.Open();
        // Both the blob and the memo field count as blob fields.
        QCOMPARE(d.BlobFieldCount(), 2);
        TField *data = d.FieldByName(QStringLiteral("DATA"));
        TField *note = d.FieldByName(QStringLiteral("NOTE"));
        d.Append();
        // The explicit length of 7 keeps every byte of the literal.
        const QByteArray bytes("\x00\x01\xFFzero", 7);
        auto stream = d.CreateBlobStream(data, bmWrite);
        QCOMPARE(stream->write(bytes), qint64(7));
        QVERIFY(data->IsNull());                 // not before the close
        stream->close();
        QCOMPARE(data->AsBytes(), bytes);
        d.CreateBlobStream(note, bmWrite)->write("lost");   // destroyed without a close
        QVERIFY(note->IsNull());
        stream = d.CreateBlobStream(note, bmWrite);
        // A memo stream carries UTF-8 bytes; AsString decodes them back below.
        stream->write(QStringLiteral("žaba").toUtf8());
        stream->close();
        d.Post();
        QCOMPARE(note->AsString(), QStringLiteral("žaba"));
        // A read stream returns the stored value exactly.
        QCOMPARE(d.CreateBlobStream(data, bmRead)->readAll(), bytes);
        QCOMPARE(d.CreateBlobStream(note, bmRead)->readAll(), QStringLiteral("žaba").toUtf8());
        // read-write starts with the value; a stream only read changes nothing
        d.Edit();
        stream = d.CreateBlobStream(data, bmReadWrite);
        // A read-write stream starts with the current value; reading to its end puts the write
        // position there, so "!" is appended.
        QCOMPARE(stream->readAll(), bytes);
        stream->write("!");
        stream->close();
        QCOMPARE(data->AsBytes(), bytes + "!");
        // Closing a stream that only read leaves the memo unchanged.
        d.CreateBlobStream(note, bmRead)->close();
        d.Post();
        QCOMPARE(data->AsBytes(), bytes + "!");
        // outside an edit a stream can be read but not stored
        stream = d.CreateBlobStream(data, bmWrite);
        stream->write("x");
        // The value is stored only on close; outside an edit that close raises the not-editing
        // message.
        QCOMPARE(ErrorOf([&] { stream->close(); }), DbMessages::NotEditing);
    }

    // A master link follows its master's record and fields and hears when it
    // closes; a link that would make a circle is refused.
    void masterLink()
    {
        People master;
        TDataSource masterSource;
        masterSource.SetDataSet(&master);
        Detail detail;
        QStringList heard;
        // Reports the value of the first linked field each time the master's record changes.
        detail.Link.OnMasterChange = [&] { heard << detail.Link.Fields().at(0)->AsString(); };
        detail.Link.OnMasterDisable = [&] { heard << QStringLiteral("disabled"); };
        // "city" matches CITY regardless of case. With no master source yet, the link reports
        // itself disabled at once.
        detail.Link.SetFieldNames(QStringLiteral("city"));
        QCOMPARE(heard, QStringList{"disabled"});   // no master yet
        heard.clear();
        detail.Link.SetMasterSource(&masterSource);
        // Connecting the master reports its current record, ID 1 in Oslo.
        QCOMPARE(heard, QStringList{"Oslo"});
        master.Next();
        QCOMPARE(heard.last(), QStringLiteral("Bergen"));
        master.Edit();
        const qsizetype heardBefore = heard.size();
        master.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Other"));
        // A change to a field outside the link is not reported.
        QCOMPARE(heard.size(), heardBefore);             // not one of the linked fields
        master.FieldByName(QStringLiteral("CITY"))->SetAsString(QStringLiteral("Rome"));
        // A linked field is reported while the master is still being edited, before any post.
        QCOMPARE(heard.last(), QStringLiteral("Rome"));
        master.Cancel();
        master.Close();
        // Closing the master disables the link and empties its field list.
        QCOMPARE(heard.last(), QStringLiteral("disabled"));
        QVERIFY(detail.Link.Fields().isEmpty());

        TDataSource detailSource;
        detailSource.SetDataSet(&detail);
        // A detail cannot use its own source as its master.
        QCOMPARE(ErrorOf([&] { detail.Link.SetMasterSource(&detailSource); }), QStringLiteral("Circular data link"));
        Detail second;
        second.Link.SetMasterSource(&detailSource);   // master -> detail -> second
        TDataSource secondSource;
        secondSource.SetDataSet(&second);
        // Linking detail to second's source would close the loop master -> detail -> second ->
        // detail, so it is refused.
        QCOMPARE(ErrorOf([&] { detail.Link.SetMasterSource(&secondSource); }), QStringLiteral("Circular data link"));
        // The refused call leaves the existing master in place.
        QCOMPARE(detail.Link.DataSource(), &masterSource);
    }

    // A buffer that reads in place gives each field what a buffer of QVariants
    // gives: values in place only where they are of the field's own type, a
    // display text without a QString only where it is DisplayText's, and the
    // QVariants when asked, also after the rows moved.
    void recordsReadInPlace()
    {
        TMemoryDataSet d;
        d.FieldDefs().Add(QStringLiteral("BIG"), ftLargeint);
        d.FieldDefs().Add(QStringLiteral("SMALL"), ftInteger);
        d.FieldDefs().Add(QStringLiteral("REAL"), ftFloat);
        d.FieldDefs().Add(QStringLiteral("MONEY"), ftCurrency);
        d.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        d.FieldDefs().Add(QStringLiteral("FLAG"), ftBoolean);
        d.FieldDefs().Add(QStringLiteral("DAY"), ftDate);
        d.Open();
        d.AppendRecord({qint64(9007199254740993), 7, 0.1, 1234.5, QString::fromUtf8("Größe \"x\""), true,
                        QDate(2024, 2, 29)});
        // The second row holds nulls and an empty string, so both null and empty handling are
        // compared.
        d.AppendRecord({Null(), Null(), 1e-7, -0.25, QString(""), false, Null()});
        // A non-default separator makes the display text depend on FormatSettings; init restores
        // the default afterwards.
        FormatSettings().DecimalSeparator = QLatin1Char(',');
        const auto inPlace = d.NewRecordBuffer();
        inPlace->ReadsInPlace = true;
        const auto plain = d.NewRecordBuffer();
        TBookmark at;
        int records = 0;
        // Reading starts from an empty bookmark. Each pass reads the same record into both
        // buffers, then continues from the in-place buffer's bookmark.
        while (d.ReadNextRecord(at, *inPlace)) {
            QVERIFY(d.ReadNextRecord(at, *plain));
            ++records;
            for (TField *field : d.Fields()) {
                const QString name = field->FieldName();
                QString shown;
                QVariant value;
                {
                    // Inside this block the fields read from the plain buffer, which never offers
                    // a stored value.
                    const TDataSet::TReadScope scope(d, *plain);
                    shown = field->DisplayText();
                    value = field->AsVariant();
                    TStoredValue stored;
                    QVERIFY2(!field->GetStoredValue(stored), qPrintable(name));
                }
                const TDataSet::TReadScope scope(d, *inPlace);
                TStoredValue stored;
                const bool hasStored = field->GetStoredValue(stored);
                // the one of a large-integer, float or string field, and a null
                const bool ownType = name == QLatin1String("BIG") || name == QLatin1String("REAL")
                    || name == QLatin1String("MONEY") || name == QLatin1String("NAME");
                // The in-place buffer offers a stored value only for the large-integer, float,
                // currency and string fields, plus any null.
                QCOMPARE(hasStored, ownType || value.isNull());
                TField::TTextRoom room;
                QByteArrayView utf8;
                // When DisplayUtf8 supplies bytes, they must equal DisplayText. When it does not,
                // the value is non-null and the field is either not of its own type or MONEY.
                if (field->DisplayUtf8(utf8, room))
                    QCOMPARE(QString::fromUtf8(utf8), shown);
                else
                    QVERIFY2(!value.isNull() && (!ownType || name == QLatin1String("MONEY")), qPrintable(name));
                QCOMPARE(field->DisplayText(), shown);
                QCOMPARE(field->AsVariant(), value);
            }
            at = inPlace->Bookmark;
        }
        QCOMPARE(records, 2);
        // the rows move before a record read in place asks for its QVariants
        QVERIFY(d.ReadNextRecord({}, *inPlace));
        d.First();
        // The insert at the front shifts the stored rows after the buffer was read.
        d.InsertRecord({qint64(1), 1, 1.0, 1.0, QStringLiteral("new"), false, Null()});
        const TDataSet::TReadScope scope(d, *inPlace);
        // The buffer still yields the values of the record it read, not of whatever now sits at
        // its old position.
        QCOMPARE(d.FieldByName(QStringLiteral("BIG"))->AsVariant(), QVariant(qint64(9007199254740993)));
        QCOMPARE(d.FieldByName(QStringLiteral("DAY"))->AsDateTime().date(), QDate(2024, 2, 29));
    }

    void dataSourceAutoEdit()
    {
        People p;
        TDataSource source;
        source.SetDataSet(&p);
        CountingLink link;
        link.SetDataSource(&source);
        source.SetAutoEdit(false);
        QVERIFY(!link.Edit());
        source.SetAutoEdit(true);
        QVERIFY(link.Edit());
        QCOMPARE(p.State(), dsEdit);
        {
            People other;
            source.SetDataSet(&other);
            QCOMPARE(source.State(), dsBrowse);
        }
        // When the dataset is destroyed, the source no longer points at it, and the link is no
        // longer active.
        QCOMPARE(source.DataSet(), nullptr);   // the dataset's end reaches its sources
        QVERIFY(!link.Active());
    }
};

QTEST_MAIN(TestDataSet)
#include "tst_dataset.moc"

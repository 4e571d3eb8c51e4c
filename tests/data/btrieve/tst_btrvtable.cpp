/*
 * Exercises TBTRVTable and TBTRVDatabase against real Btrieve files built by the BtrieveFixture
 * helpers in temporary folders. Most tests make a Folder, which writes the tables with their
 * dictionary and points a database at them. Folder::Open then returns a table named T1 whose
 * fields and indexes come from that dictionary, and helpers such as Names, Ids and Searched walk
 * or search it and report what they saw. Other tests skip the dictionary, declare fields through
 * BTRVFields, or read the file back with BtrieveFile to check the stored bytes. main either runs
 * the tests or, given --hold, becomes a second process that keeps a file open exclusively.
 */
#include "support/btrievefile.h"
#include "support/btrievefixture.h"
#include "support/btrvlayout.h"
#include "support/errormessage.h"

#include "data/btrieve/btrvdatabase.h"
#include "data/btrieve/btrvtable.h"
#include "data/btrieve/ddfmgr.h"
#include "platform/dataset/memorydataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/recordmanager/btrcall.h"
#include "platform/widgets/dbgrideh.h"

#include <QApplication>
#include <QDate>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

#include <iostream>

using namespace BtrieveFixture;

namespace {

// Ten customers: Id (auto-increment), Name, City, Balance (packed decimal), Joined.
Table customers()
{
    Table table(QStringLiteral("CUSTOMER"), QStringLiteral("CUST.BTR"));
    // Key 0 is unique on Id, and ByName allows duplicates and ignores case. The City+Name key has
    // no name, and the tests select it as "2". Without KeyCaseInsensitive that key orders by
    // bytes, so Bergen lists King and Smithson before jones.
    table.field("Id", BtrieveFixture::AutoIncrement, 4)
        .field("Name", String, 20)
        .field("City", ZString, 16)
        .field("Balance", Decimal, 5, 2)
        .field("Joined", Date, 4)
        .key({"Id"}, 0, 0, "ById")
        .key({"Name"}, RecordManager::KeyDuplicates | RecordManager::KeyModifiable | RecordManager::KeyCaseInsensitive, 0, "ByName")
        .key({"City", "Name"}, RecordManager::KeyDuplicates | RecordManager::KeyModifiable);
    const char *names[] = {"Smith", "jones", "Adams", "Smithson", "Brown", "Clark", "Young", "King", "Wright", "Baker"};
    const char *cities[] = {"Oslo", "Bergen", "Oslo", "Bergen", "Oslo", "Trondheim", "Oslo", "Bergen", "Oslo", "Trondheim"};
    // Balance is (i-4)*10.25: Smith (i=0) gets -41.00, Brown (i=4) 0 and Young (i=6) 20.50. Joined
    // starts at 1 January 2000 for Smith and moves on a year and a day per row.
    for (int i = 0; i < 10; ++i)
        table.row({i + 1, names[i], cities[i], (i - 4) * 10.25, QDate(2000 + i, 1, 1 + i)});
    return table;
}

// A folder with the customers and their dictionary, and a database over it.
class Folder
{
public:
    // A failed QVERIFY or QCOMPARE here only returns from the constructor after recording the
    // failure. withReserved goes straight to buildDictionary, and dictionarySets clears it for its
    // 87 rows.
    explicit Folder(const QList<Table> &tables = {customers()}, bool withReserved = true)
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(buildDictionary(m_dir.path(), tables, withReserved), 0);
        Database.SetDatabaseName(m_dir.path());
    }
    // With no name it gives the folder itself; otherwise it gives that file inside the folder.
    QString Path(const QString &name = {}) const { return name.isEmpty() ? m_dir.path() : m_dir.filePath(name); }
    // A table over a dictionary table, open.
    std::unique_ptr<TBTRVTable> Open(const QString &tableName = QStringLiteral("CUSTOMER"), const QString &index = {})
    {
        // The database is opened before each table, so Open can be called more than once on one
        // Folder, as dictionarySets and bitFields do after editing the dictionary.
        Database.Open();
        auto table = std::make_unique<TBTRVTable>();
        // T1 opens every error text the tests compare against, such as "T1: IndexName not
        // assigned".
        table->SetName(QStringLiteral("T1"));
        table->SetDatabase(&Database);
        table->SetStructFromDDF(true);
        table->SetTableName(tableName);
        // An empty index name leaves the table in the file's physical order.
        table->SetIndexName(index);
        table->Open();
        return table;
    }

    // Public so that tests can change its settings, or edit its FILE and FIELD dictionary tables,
    // before opening a table.
    TBTRVDatabase Database;

private:
    // The folder and its files go away with the Folder, so each test starts from freshly built
    // files.
    QTemporaryDir m_dir;
};

// Walks the whole table in the current index, forward from First or backward from Last, and leaves
// the cursor past that end. Any filter or range in force decides which names appear.
QStringList Names(TBTRVTable &table, bool backward = false)
{
    QStringList names;
    TField *name = table.FieldByName(QStringLiteral("Name"));
    if (backward) {
        for (table.Last(); !table.Bof(); table.Prior())
            names << name->AsString();
    } else {
        for (table.First(); !table.Eof(); table.Next())
            names << name->AsString();
    }
    return names;
}

QString Name(TBTRVTable &table)
{
    return table.FieldByName(QStringLiteral("Name"))->AsString();
}

// One key per field, for the key buffers of every type.
Table typed()
{
    Table table(QStringLiteral("TYPED"), QStringLiteral("TYPED.BTR"));
    table.field("Small", Integer, 2).field("Long", Integer, 4).field("Word", Unsigned, 2).field("Real", Float, 8)
        .field("Fixed", String, 6).field("Zero", ZString, 6).field("Counted", LString, 6).field("Day", Date, 4)
        .field("At", Time, 4).field("Money", Currency, 8).field("Packed", Decimal, 5, 2).field("Flag", Logical, 1);
    // Each of the twelve fields gets its own duplicate-allowing key, named after the field plus
    // "Key", so keyBuffers can test one segment type at a time.
    for (const QByteArray &name : {"Small", "Long", "Word", "Real", "Fixed", "Zero", "Counted", "Day", "At", "Money",
                                   "Packed", "Flag"})
        table.key({name}, RecordManager::KeyDuplicates, 0, name + "Key");
    return table;
}

// Payments by amount, for master-detail ranges over currency.
Table payments()
{
    Table table(QStringLiteral("PAYMENT"), QStringLiteral("PAYMENT.BTR"));
    table.field("Id", Integer, 4).field("Amount", Currency, 8)
        .key({"Id"}, 0, 0, "ById")
        .key({"Amount"}, RecordManager::KeyDuplicates, 0, "ByAmount");
    // Amounts repeat: -5.5 for Ids 1 and 3, and 0 for Ids 2, 5 and 7. A range over ByAmount can
    // therefore return several records, and -922337203685.0 sorts before all others.
    const double amounts[] = {-5.5, 0, -5.5, 7.25, 0, 100, 0, -922337203685.0};
    for (int i = 0; i < 8; ++i)
        table.row({i + 1, amounts[i]});
    return table;
}

// Prices by a currency amount (four decimals) and by a packed decimal of two.
Table prices()
{
    // Id 1 has Amount 7.25 and Price 1.00, and Id 2 has 100 and 2.50. A nearest search just above
    // the first value of either key therefore lands on Id 2.
    return Table(QStringLiteral("PRICE"), QStringLiteral("PRICE.BTR"))
        .field("Id", Integer, 4).field("Amount", Currency, 8).field("Price", Decimal, 4, 2)
        .key({"Id"}, 0, 0, "ById")
        .key({"Amount"}, RecordManager::KeyDuplicates, 0, "ByAmount")
        .key({"Price"}, RecordManager::KeyDuplicates, 0, "ByPrice")
        .row({1, 7.25, 1.0})
        .row({2, 100.0, 2.5});
}

// A data file with variable-length records: an id, a title and 8 bytes
// for a blob descriptor.
Table pictures()
{
    // The fixed part is 4+8+10 = 22 bytes. Whatever follows it in a record is the variable part
    // that the blob and note tests read back.
    return Table(QStringLiteral("PICTURE"), QStringLiteral("PICTURE.BTR"))
        .field("Id", Integer, 4).field("Pic", String, 8).field("Title", String, 10)
        .key({"Id"}).variableRecords();
}

QList<int> Ids(TBTRVTable &table)
{
    QList<int> ids;
    // Like Names, reads through the current index, filter and range from First to the end.
    for (table.First(); !table.Eof(); table.Next())
        ids << table.FieldByName(QStringLiteral("Id"))->AsInteger();
    return ids;
}

// One search by value over a table of the folder: FindKey and FindNearest
// in the index named by key, Locate (as IMPORT asks) and Lookup by the key
// fields, or a range of the index for a master holding the value. The
// values of field result of the records found; a search that finds nothing
// must leave the table on the record it was on.
QStringList Searched(Folder &folder, const QString &tableName, const QString &search, const QString &key,
                     const QVariant &value, const QString &result)
{
    if (search == QLatin1String("Range")) {
        // For a range, a one-record in-memory master holds the value in Wanted. Wanted is a
        // 20-character string for text and a float otherwise, and the detail lists every record of
        // the index whose key equals it.
        TMemoryDataSet master;
        const bool text = value.typeId() == QMetaType::QString;
        master.FieldDefs().Add(QStringLiteral("Wanted"), text ? ftString : ftFloat, text ? 20 : 0);
        master.Open();
        master.AppendRecord({value});
        TDataSource source;
        source.SetDataSet(&master);
        auto detail = folder.Open(tableName, key);
        detail->SetMasterFields(QStringLiteral("Wanted"));
        detail->SetMasterSource(&source);
        QStringList values;
        for (detail->First(); !detail->Eof(); detail->Next())
            values << detail->FieldByName(result)->AsString();
        return values;
    }
    // Only FindKey and FindNearest need the index named by key. Locate and Lookup run in physical
    // order and get field names in key instead.
    auto table = folder.Open(tableName, search.startsWith(QLatin1String("Find")) ? key : QString());
    // Starting on the last record gives a known position, so a search that should find nothing can
    // be caught moving the cursor.
    table->Last();
    const QString before = table->FieldByName(result)->AsString();
    QVariant found;
    if (search == QLatin1String("Lookup")) {
        found = table->Lookup(key, value, result);
    } else {
        bool located = false;
        if (search == QLatin1String("FindKey"))
            located = table->FindKey({value});
        else if (search == QLatin1String("FindNearest"))
            located = table->FindNearest({value});
        else
            located = table->Locate(key, value, loCaseInsensitive);
        if (located)
            found = table->FieldByName(result)->AsString();
    }
    const QString now = table->FieldByName(result)->AsString();
    // A failed search must leave the cursor where it was, and a Lookup must never move it. A move
    // is returned as text, so the comparison fails and shows both names.
    if ((found.isNull() || search == QLatin1String("Lookup")) && now != before)
        return {QStringLiteral("moved from %1 to %2").arg(before, now)};
    return found.isNull() ? QStringList() : QStringList{found.toString()};
}

QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // i*7 alone repeats every 256 bytes, and the i/251 term shifts the sequence every 251 bytes. A
    // chunk placed at the wrong offset of a large value therefore seldom reproduces the expected
    // bytes. For example, i = 251 gives (1757+1) & 0xFF = 222.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Edits a dictionary record of the folder's database.
void EditDictionary(TBTRVTable *dictionary, const QString &keyField, const QVariant &key, const QString &field,
                    const QVariant &value)
{
    // The record is found by its key field, ignoring case. The edit is posted at once, so the next
    // table opened reads the changed dictionary.
    QVERIFY(dictionary->Locate(keyField, key, loCaseInsensitive));
    dictionary->Edit();
    dictionary->FieldByName(field)->SetAsVariant(value);
    dictionary->Post();
}

} // namespace

class TestBtrvTable : public QObject
{
    Q_OBJECT

private slots:
    void opensThroughTheDictionary()
    {
        Folder folder;
        auto table = folder.Open();
        // All five dictionary fields and all three keys come through. The unnamed key reports its
        // segment fields joined by semicolons.
        QCOMPARE(table->FieldCount(), 5);
        QCOMPARE(table->RecordCount(), 10);
        QCOMPARE(table->IndexDefs().Count(), 3);
        QCOMPARE(table->IndexDefs().Items(1)->Name(), QStringLiteral("ByName"));
        QCOMPARE(table->IndexDefs().Items(2)->Fields(), QStringLiteral("City;Name"));
        // With no index the first record is the first one inserted, Smith, whose Balance is
        // (0-4)*10.25.
        QCOMPARE(Name(*table), QStringLiteral("Smith"));
        QCOMPARE(table->FieldByName(QStringLiteral("Balance"))->AsFloat(), -41.0);
        QCOMPARE(table->FieldByName(QStringLiteral("Joined"))->AsDateTime().date(), QDate(2000, 1, 1));
        QCOMPARE(table->FullPath(), folder.Path(QStringLiteral("CUST.BTR")));
        table->Close();
        QVERIFY(!table->Active());
    }

    void browsesBothWays_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("blockReadSize");
        QTest::addColumn<QStringList>("names");
        const QStringList physical = {"Smith", "jones", "Adams", "Smithson", "Brown", "Clark", "Young", "King", "Wright", "Baker"};
        const QStringList byName = {"Adams", "Baker", "Brown", "Clark", "jones", "King", "Smith", "Smithson", "Wright", "Young"};
        const QStringList byCity = {"King", "Smithson", "jones", "Adams", "Brown", "Smith", "Wright", "Young", "Baker", "Clark"};
        // Each order is read one record at a time and again in blocks of three, which leaves a
        // last block of one of the ten records.
        for (const int block : {0, 3}) {
            const QString tag = block ? QStringLiteral(" in blocks") : QString();
            QTest::newRow(qPrintable("physical" + tag)) << QString() << block << physical;
            QTest::newRow(qPrintable("by name" + tag)) << "ByName" << block << byName;
            QTest::newRow(qPrintable("by city and name" + tag)) << "2" << block << byCity;
        }
    }
    void browsesBothWays()
    {
        QFETCH(QString, index);
        QFETCH(int, blockReadSize);
        QFETCH(QStringList, names);
        Folder folder;
        auto table = folder.Open(QStringLiteral("CUSTOMER"), index);
        // Block reading applies only to the forward walk; the backward walk runs with blocks off.
        table->SetBlockReadSize(blockReadSize);
        QCOMPARE(Names(*table), names);
        QStringList reversed(names.rbegin(), names.rend());
        table->SetBlockReadSize(0);
        QCOMPARE(Names(*table, true), reversed);
        // bookmarks lead back
        table->First();
        // MoveBy(4) from the first record lands on the fifth of the order, names[4].
        table->MoveBy(4);
        const TBookmark mark = table->GetBookmark();
        table->Last();
        table->GotoBookmark(mark);
        QCOMPARE(Name(*table), names.at(4));
    }

    void indexSelectionKeepsTheRecord()
    {
        Folder folder;
        auto table = folder.Open();
        // In physical order Smith, jones and Adams come before Smithson, so three moves reach it.
        table->MoveBy(3);
        QCOMPARE(Name(*table), QStringLiteral("Smithson"));
        // Index names match without regard to case and come back in the dictionary's spelling. The
        // current record stays, so Next follows ByName from Smithson to Wright.
        table->SetIndexName(QStringLiteral("byname"));
        QCOMPARE(table->IndexName(), QStringLiteral("ByName"));
        QCOMPARE(Name(*table), QStringLiteral("Smithson"));
        table->Next();
        QCOMPARE(Name(*table), QStringLiteral("Wright"));
        // Field lists also match case-insensitively and select the City+Name key, named "2". A
        // list in another order matches no index and leaves the selection unchanged.
        table->SetIndexFieldNames(QStringLiteral("city;NAME"));
        QCOMPARE(table->IndexName(), QStringLiteral("2"));
        table->SetIndexFieldNames(QStringLiteral("Name;City"));   // no such index
        QCOMPARE(table->IndexName(), QStringLiteral("2"));
        QCOMPARE(table->IndexFieldNames(), QStringLiteral("City;Name"));
        QCOMPARE(ErrorOf([&] { table->SetIndexName(QStringLiteral("Nope")); }),
                 QStringLiteral("Can't find index with name Nope on table CUSTOMER"));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("extended");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QStringList>("names");
        // The client filter runs over physical order. Of the Oslo customers (Smith -41, Adams
        // -20.5, Brown 0, Young 20.5, Wright 41), only Young and Wright are above zero.
        QTest::newRow("client") << "City = 'Oslo' AND Balance > 0" << "" << "" << QStringList{"Young", "Wright"};
        QTest::newRow("client by name") << "City = 'Oslo'" << "" << "ByName"
                                        << QStringList{"Adams", "Brown", "Smith", "Wright", "Young"};
        // Id >= 7 over ById gives Ids 7 to 10.
        QTest::newRow("start key") << "Id >= 7" << "" << "ById" << QStringList{"Young", "King", "Wright", "Baker"};
        QTest::newRow("server only") << "" << "City = 'Bergen'" << "" << QStringList{"jones", "Smithson", "King"};
        // Bergen holds jones at -30.75, Smithson at -10.25 and King at 30.75. The record manager's
        // filter keeps Bergen, and the client's filter keeps the two negatives, listed by name.
        QTest::newRow("both") << "Balance < 0" << "City = 'Bergen'" << "ByName" << QStringList{"jones", "Smithson"};
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, extended);
        QFETCH(QString, index);
        QFETCH(QStringList, names);
        Folder folder;
        auto table = folder.Open(QStringLiteral("CUSTOMER"), index);
        // a filter text makes the table filtered
        table->SetFilter(filter.isEmpty() ? QStringLiteral("Id > 0") : filter);
        if (!extended.isEmpty())
            table->SetExtendedFilter(extended);
        table->SetFiltered(true);
        QCOMPARE(Names(*table), names);
        QCOMPARE(Names(*table, true), QStringList(names.rbegin(), names.rend()));
        // Blocks of two split the results across several reads and must still give the same list.
        table->SetBlockReadSize(2);
        QCOMPARE(Names(*table), names);
        table->SetBlockReadSize(0);
        table->SetFiltered(false);
        QCOMPARE(Names(*table).size(), 10);
    }

    // Edits, inserts and deletes keep the cursor on the record concerned.
    void editInsertDelete()
    {
        Folder folder;
        auto table = folder.Open(QStringLiteral("CUSTOMER"), QStringLiteral("ByName"));
        QVERIFY(table->Locate(QStringLiteral("Name"), QStringLiteral("Clark"), {}));
        table->Edit();
        table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Zeta"));
        // Zeta sorts last in ByName and the cursor follows the edited record there, so Prior gives
        // Young.
        table->Post();
        QCOMPARE(Name(*table), QStringLiteral("Zeta"));
        table->Prior();
        QCOMPARE(Name(*table), QStringLiteral("Young"));
        table->Append();
        // Id is left unset, and the record manager's auto-increment assigns 11, one past the ten
        // records.
        table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Miller"));
        table->FieldByName(QStringLiteral("City"))->SetAsString(QStringLiteral("Oslo"));
        table->Post();
        QCOMPARE(Name(*table), QStringLiteral("Miller"));
        QCOMPARE(table->FieldByName(QStringLiteral("Id"))->AsInteger(), 11);   // the record manager's auto-increment
        QCOMPARE(table->RecordCount(), 11);
        table->Next();
        QCOMPARE(Name(*table), QStringLiteral("Smith"));
        // Smith follows Miller in ByName. Deleting Smith leaves the cursor on the next record,
        // Smithson.
        table->Delete();
        QCOMPARE(Name(*table), QStringLiteral("Smithson"));
        // the last record deleted while reading forward: the new last one
        table->Last();
        table->Delete();
        QCOMPARE(Name(*table), QStringLiteral("Young"));
        QCOMPARE(table->RecordCount(), 9);
        table->Close();
        // The raw file confirms the changes. Key 0 reads Miller back, with Name stored after the
        // four-byte Id and padded with blanks to 20. The key of the deleted Zeta (Clark's Id 6)
        // gives status 4 rather than 0.
        BtrieveFile file;
        QCOMPARE(file.open(folder.Path(QStringLiteral("CUST.BTR"))), 0);
        QCOMPARE(file.get(Btrieve::OpGetEqual, 0, QByteArray("\x0b\0\0\0", 4)), 0);
        QCOMPARE(file.data().mid(4, 20), QByteArray("Miller").leftJustified(20, ' '));
        QCOMPARE(file.get(Btrieve::OpGetEqual, 0, QByteArray("\x06\0\0\0", 4)), 4);   // Zeta, deleted
    }

    void recordNumbers()
    {
        Folder folder;
        auto table = folder.Open(QStringLiteral("CUSTOMER"), QStringLiteral("ByName"));
        // SetRecNo counts within the current index, and the seventh name in ByName is Smith.
        table->SetRecNo(7);
        QCOMPARE(Name(*table), QStringLiteral("Smith"));
        QCOMPARE(table->RecNo(), 7);
        table->Last();
        QCOMPARE(table->RecNo(), 10);
        table->SetIndexName(QString());
        // With no index, record numbers follow physical order from 1.
        table->First();
        QCOMPARE(table->RecNo(), 1);
        // an empty table: no record number to go to, and no division by its count
        table->SetFilter(QStringLiteral("Id < 0"));
        while (table->RecordCount() > 0) {
            table->SetFiltered(false);
            table->First();
            table->Delete();
        }
        table->SetRecNo(3);
        QVERIFY(table->IsEmpty());
        QCOMPARE(table->RecNo(), 0);
    }

    void statusErrors_data()
    {
        QTest::addColumn<bool>("variable");
        QTest::addColumn<QString>("error");
        // On a fixed-record file, status 22 raises an error naming the table and the status. On a
        // variable-record file the same status is neither raised nor kept, and Status then reads
        // 0.
        QTest::newRow("fixed") << false << "T1: T1 (Status: 22 on CUSTOMER)(CUSTOMER).";
        QTest::newRow("variable") << true << "";
    }
    void statusErrors()
    {
        QFETCH(bool, variable);
        QFETCH(QString, error);
        Table fixture = customers();
        if (variable)
            fixture.variableRecords();
        Folder folder({fixture});
        auto table = folder.Open();
        QCOMPARE(table->FileFlags().testFlag(VarRecs), variable);
        QCOMPARE(ErrorOf([&] { table->CheckStatus(22); }), error);
        QCOMPARE(table->Status(), variable ? 0 : 22);
        QList<int> heard;
        // A handler that sets raise to false swallows the error but leaves the status recorded.
        table->OnStatusError = [&](TBTRVTable *, int status, bool &raise) {
            heard << status;
            raise = false;
        };
        table->CheckStatus(5);
        QCOMPARE(heard, QList<int>{5});
        QCOMPARE(table->Status(), 5);
    }

    void openRules()
    {
        Folder folder;
        TBTRVTable table;
        table.SetName(QStringLiteral("T"));
        table.SetDatabase(&folder.Database);
        // The table name here is a file name rather than a dictionary table, and it is matched to
        // CUST.BTR without regard to case.
        table.SetTableName(QStringLiteral("cust.btr"));   // found without regard to case
        table.SetFileOwner(QStringLiteral("ninechars"));
        // The owner name is checked before the file is opened, so the table stays closed.
        QCOMPARE(ErrorOf([&] { table.Open(); }),
                 QStringLiteral("T: Length of the FileOwner can't be more than 8 characters(cust.btr)."));
        QVERIFY(!table.Active());
        table.SetFileOwner(QString());
        table.Open();
        QCOMPARE(table.RecordCount(), 10);
        QVERIFY(table.FieldCount() > 0);   // fields from the file's keys
        // Changing the share mode of an open table closes it. Read-only and exclusive exclude each
        // other, and read-only, set later, wins.
        table.SetExclusive(true);
        QVERIFY(!table.Active());
        table.SetReadOnly(true);
        QVERIFY(!table.Exclusive());
        // Single and multiple locking cannot be combined: the multiple lock flag is kept, and with
        // tfWait the lock bias comes out as 300.
        table.SetLockFlags(TLockFlags(tfSingleLock | tfMultiLock | tfWait));
        QCOMPARE(table.LockFlags(), TLockFlags(tfMultiLock | tfWait));
        QCOMPARE(table.LockBias(), quint16(300));
        table.SetTableName(QStringLiteral("MISSING.BTR"));
        QCOMPARE(ErrorOf([&] { table.Open(); }),
                 QStringLiteral("T: File : \"%1\" doesn't exists(MISSING.BTR).").arg(folder.Path("MISSING.BTR")));
        // a path of 254 bytes opens (with its terminating zero it fills the
        // key buffer); of 255 it is refused
        const QString deep = folder.Path(QString(254 - folder.Path().size() - 1 - 9, QLatin1Char('d')));
        for (const int extra : {0, 1}) {
            const QString name = QString(deep).append(QString(extra, QLatin1Char('x'))) + QStringLiteral("/CUST.BTR");
            QDir().mkpath(QFileInfo(name).path());
            // Each deep path gets a copy of the customers, so the accepted length opens a valid
            // file.
            QFile::copy(folder.Path(QStringLiteral("CUST.BTR")), name);
            QCOMPARE(name.size(), 254 + extra);
            table.SetTableName(name);
            table.SetReadOnly(false);
            QCOMPARE(ErrorOf([&] { table.Open(); }),
                     extra == 0 ? QString()
                                : QStringLiteral("T: Length of the TableName can't be more than 254 bytes(%1).").arg(name));
            table.Close();
        }
    }

    void bookmarksOrder()
    {
        const TBTRVTable table;
        // Bookmarks made from positions 1 and 0x100 must order by position, whatever their bytes.
        const TBookmark first = TBTRVTable::PositionBookmark(1), later = TBTRVTable::PositionBookmark(0x100);
        QVERIFY(table.CompareBookmarks(first, later) < 0);
        QVERIFY(table.CompareBookmarks(later, first) > 0);
        QCOMPARE(table.CompareBookmarks(later, later), 0);
        // an empty bookmark orders after every other
        QCOMPARE(table.CompareBookmarks(TBookmark(), first), 1);
        QCOMPARE(table.CompareBookmarks(first, TBookmark()), -1);
        QCOMPARE(table.CompareBookmarks(TBookmark(), TBookmark()), 0);
    }

    // A folder without a dictionary still connects; its tables are found in it.
    void databaseWithoutDictionary()
    {
        QTemporaryDir dir;
        // Only the data file is built, without any DDF files.
        QCOMPARE(customers().build(dir.path()), 0);
        TBTRVDatabase database;
        database.SetDatabaseName(dir.path());
        database.Open();
        QVERIFY(database.Connected());
        QVERIFY(!database.FileDDF());
        TBTRVTable table;
        table.SetDatabase(&database);
        table.SetTableName(QStringLiteral("CUST.BTR"));
        const QString previous = QDir::currentPath();
        // Moving the working directory elsewhere shows that the file is found through the database
        // folder rather than the current directory. The previous directory is restored right
        // after.
        QDir::setCurrent(QDir::tempPath());
        table.Open();
        QDir::setCurrent(previous);
        QCOMPARE(table.RecordCount(), 10);
        QCOMPARE(table.FullPath(), QDir(dir.path()).filePath(QStringLiteral("CUST.BTR")));
        table.Close();
        // Asking for the dictionary structure fails when there is no dictionary. The table has no
        // name set, so the message starts with an empty name.
        table.SetStructFromDDF(true);
        QCOMPARE(ErrorOf([&] { table.Open(); }),
                 QStringLiteral(": Can't determine TableName from a database that does not exists(CUST.BTR)."));
    }

    void databaseSettings()
    {
        // The default database keeps client ID 0. Each new database takes the next ID, and an ID
        // freed by a destroyed database is handed out again.
        TBTRVDatabase::GetDefaultDatabase();
        TBTRVDatabase first;
        QVERIFY(first.ClientID() >= 1);
        const quint16 id = first.ClientID();
        {
            TBTRVDatabase second;
            QCOMPARE(second.ClientID(), quint16(id + 1));
        }
        TBTRVDatabase third;
        QCOMPARE(third.ClientID(), quint16(id + 1));
        QCOMPARE(TBTRVDatabase::GetDefaultDatabase()->ClientID(), quint16(0));
        QCOMPARE(TBTRVDatabase::GetDefaultDatabase()->objectName(), QStringLiteral("DefaultDatabase"));
        // Client app names are kept as two characters: "b" becomes "bA" and "1x" becomes "Ax". The
        // pair is written at offset 12 of the client ID block.
        first.SetClientApp(QStringLiteral("b"));
        QCOMPARE(first.ClientApp(), QStringLiteral("bA"));
        first.SetClientApp(QStringLiteral("1x"));
        QCOMPARE(first.ClientApp(), QStringLiteral("Ax"));
        QCOMPARE(QByteArray(static_cast<const char *>(first.ClientIdBlock()) + 12, 2), QByteArray("Ax"));
        // A trailing slash is added once and never doubled.
        first.SetDatabaseName(QStringLiteral("/data"));
        QCOMPARE(first.DatabaseName(), QStringLiteral("/data/"));
        first.SetDatabaseName(QStringLiteral("/data/"));
        QCOMPARE(first.DatabaseName(), QStringLiteral("/data/"));
        // FILE and FIELD but no INDEX: connected without a dictionary
        Folder folder;
        // With INDEX.DDF missing, the database still connects but loads no dictionary.
        QVERIFY(QFile::remove(folder.Path(QStringLiteral("INDEX.DDF"))));
        folder.Database.Open();
        QVERIFY(folder.Database.Connected());
        QVERIFY(!folder.Database.FileDDF());
        // extended types asked for without FIELDEXT.DDF
        Folder other;
        QVERIFY(QFile::remove(other.Path(QStringLiteral("FIELDEXT.DDF"))));
        // Asking for extended field types without FIELDEXT.DDF keeps the dictionary but turns the
        // option off on open.
        other.Database.SetUseExtFieldTypes(true);
        other.Database.Open();
        QVERIFY(other.Database.FileDDF());
        QVERIFY(!other.Database.UseExtFieldTypes());
        // closing the database closes its tables
        auto table = other.Open();
        other.Database.Close();
        QVERIFY(!table->Active());
    }

    void fileHeldByAnotherProcess()
    {
        Folder folder;
        QProcess holder;
        // The child is this same program run with --hold (see main). It prints "open" and its open
        // status, then waits for a line on stdin.
        holder.start(QCoreApplication::applicationFilePath(), {"--hold", folder.Path(QStringLiteral("CUST.BTR"))});
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(60000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("open 0"));
        // While the child holds CUST.BTR exclusively, opening fails with status 85 in the message.
        // Once the child exits on "done", the same Open succeeds.
        QCOMPARE(ErrorOf([&] { folder.Open(); }), QStringLiteral("T1: T1 (Status: 85 on CUSTOMER)(CUSTOMER)."));
        holder.write("done\n");
        QVERIFY(holder.waitForFinished());
        QCOMPARE(folder.Open()->RecordCount(), 10);
    }

    // --- keys ---

    void keyBuffers_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QByteArray>("key");
        // Operation codes are passed as given. For a number or packed decimal without a usable
        // value, the rows expect zero bytes with 5 and 9 and 0xff bytes with 11, while a present
        // string fills the same way for 5 and 10.
        QTest::newRow("small int") << "SmallKey" << 5 << QVariantList{-2} << QByteArray("feff");
        QTest::newRow("integer") << "LongKey" << 5 << QVariantList{258} << QByteArray("02010000");
        QTest::newRow("integer as text") << "LongKey" << 5 << QVariantList{"258"} << QByteArray("02010000");
        QTest::newRow("no number") << "LongKey" << 5 << QVariantList{"abc"} << QByteArray("00000000");
        QTest::newRow("no number backward") << "LongKey" << 11 << QVariantList{"abc"} << QByteArray("ffffffff");
        QTest::newRow("word") << "WordKey" << 5 << QVariantList{513} << QByteArray("0102");
        QTest::newRow("double") << "RealKey" << 5 << QVariantList{1.5} << QByteArray("000000000000f83f");
        QTest::newRow("string") << "FixedKey" << 5 << QVariantList{"ab"} << QByteArray("616220202020");
        QTest::newRow("zstring") << "ZeroKey" << 5 << QVariantList{"ab"} << QByteArray("616200000000");
        QTest::newRow("zstring backward") << "ZeroKey" << 10 << QVariantList{"ab"} << QByteArray("616200000000");
        QTest::newRow("lstring") << "CountedKey" << 5 << QVariantList{"ab"} << QByteArray("026162000000");
        QTest::newRow("date") << "DayKey" << 5 << QVariantList{QDate(2024, 2, 29)} << QByteArray("1d02e807");
        QTest::newRow("time") << "AtKey" << 5 << QVariantList{QTime(13, 45, 30, 120)} << QByteArray("0c1e2d0d");
        QTest::newRow("currency") << "MoneyKey" << 5 << QVariantList{12.5} << QByteArray("48e8010000000000");
        QTest::newRow("packed") << "PackedKey" << 5 << QVariantList{-1.5} << QByteArray("000000150d");
        QTest::newRow("no value") << "PackedKey" << 9 << QVariantList{} << QByteArray("0000000000");
        QTest::newRow("no value backward") << "PackedKey" << 11 << QVariantList{} << QByteArray("ffffffffff");
    }
    void keyBuffers()
    {
        QFETCH(QString, index);
        QFETCH(int, operation);
        QFETCH(QVariantList, values);
        QFETCH(QByteArray, key);
        Folder folder({typed()});
        auto table = folder.Open(QStringLiteral("TYPED"), index);
        // FillKeyBuffer turns the values into the bytes of the selected index's key for the given
        // operation. The hex text makes a mismatch show which byte differs.
        QCOMPARE(table->FillKeyBuffer(values, operation).toHex(), key);
    }

    // Segments without a value: the lowest value forward, the highest backward,
    // and the other way round on a descending segment.
    void keyBufferFillsTheRest()
    {
        Folder folder;
        auto table = folder.Open(QStringLiteral("CUSTOMER"), QStringLiteral("2"));
        const QByteArray key = table->FillKeyBuffer({QStringLiteral("Oslo")}, 9);
        // Key 2 is City (16 bytes) then Name (20 bytes), 36 in all. Only City has a value, so the
        // Name segment gets zero bytes for operation 9 and 0xff bytes for operation 11.
        QCOMPARE(key.size(), 36);
        QCOMPARE(key.left(16), QByteArray("Oslo").leftJustified(16, '\0'));
        QCOMPARE(key.mid(16), QByteArray(20, '\0'));
        QCOMPARE(table->FillKeyBuffer({QStringLiteral("Oslo")}, 11).mid(16), QByteArray(20, '\xff'));
        // With no index selected there is no key to build, and FindKey raises.
        table->SetIndexName(QString());
        QCOMPARE(ErrorOf([&] { table->FindKey({1}); }), QStringLiteral("T1: IndexName not assigned(CUSTOMER)."));
    }

    void findKeyAndNearest()
    {
        Folder folder;
        auto table = folder.Open(QStringLiteral("CUSTOMER"), QStringLiteral("ByName"));
        // FindKey on a missing name returns false and leaves the cursor on Smithson.
        QVERIFY(table->FindKey({QStringLiteral("smithson")}));   // the key ignores case
        QCOMPARE(Name(*table), QStringLiteral("Smithson"));
        QVERIFY(!table->FindKey({QStringLiteral("Nobody")}));
        QCOMPARE(Name(*table), QStringLiteral("Smithson"));
        // FindNearest takes the first key at or after the value, and Sm comes just before Smith.
        // Past the last name it fails and keeps the cursor.
        QVERIFY(table->FindNearest({QStringLiteral("Sm")}));
        QCOMPARE(Name(*table), QStringLiteral("Smith"));
        table->Next();
        QCOMPARE(Name(*table), QStringLiteral("Smithson"));
        QVERIFY(!table->FindNearest({QStringLiteral("Zz")}));
        QCOMPARE(Name(*table), QStringLiteral("Smithson"));
        // a found record the filter rejects is not taken
        table->SetFilter(QStringLiteral("City = 'Oslo'"));
        table->SetFiltered(true);
        QVERIFY(!table->FindKey({QStringLiteral("King")}));
        QVERIFY(table->FindKey({QStringLiteral("Young")}));
    }

    void locate_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("found");
        // With no index set, Locate on Name still finds Young from young through ByName, which
        // ignores case. loPartialKey does not apply there, so You finds nothing.
        QTest::newRow("by its index") << "" << "Name" << QVariant("young") << int(loPartialKey) << "Young";
        QTest::newRow("by its index, partial ignored") << "" << "Name" << QVariant("You") << int(loPartialKey) << "";
        QTest::newRow("two fields by their index") << "ByName" << "City;Name" << QVariant(QVariantList{"Bergen", "King"}) << 0 << "King";
        // A field without its own key is scanned in the table's current order. The first Trondheim
        // record in ByName is Baker, while in physical order it is Clark. oslo with
        // loCaseInsensitive finds Smith, the first record.
        QTest::newRow("scan") << "ByName" << "City" << QVariant("Trondheim") << 0 << "Baker";
        QTest::newRow("scan, partial") << "" << "City" << QVariant("Trond") << int(loPartialKey) << "Clark";
        QTest::newRow("scan, case") << "" << "City" << QVariant("oslo") << int(loCaseInsensitive) << "Smith";
        QTest::newRow("scan, no match") << "" << "City" << QVariant("Rome") << 0 << "";
        // Young's Balance is (6-4)*10.25 = 20.5.
        QTest::newRow("balance") << "" << "Balance" << QVariant(20.5) << 0 << "Young";
    }
    void locate()
    {
        QFETCH(QString, index);
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(QString, found);
        Folder folder;
        auto table = folder.Open(QStringLiteral("CUSTOMER"), index);
        // Starting on the second record gives a position that a failed search must keep.
        table->MoveBy(1);
        const QString before = Name(*table);
        QCOMPARE(table->Locate(fields, values, TLocateOptions(options)), !found.isEmpty());
        QCOMPARE(Name(*table), found.isEmpty() ? before : found);   // a failed search keeps the record
        QCOMPARE(table->IndexName(), index);
        if (!found.isEmpty()) {
            table->Next();   // in the order of the table's own index
            table->Prior();
            QCOMPARE(Name(*table), found);
        }
    }

    void lookupKeepsTheRecord()
    {
        Folder folder;
        auto table = folder.Open();
        // MoveBy(2) from Smith lands on Adams. Lookup returns values without moving, so Next still
        // goes to Smithson.
        table->MoveBy(2);
        QCOMPARE(table->Lookup(QStringLiteral("Id"), 5, QStringLiteral("Name")).toString(), QStringLiteral("Brown"));
        // Several result fields give a list. The first Trondheim record in physical order is
        // Clark, Id 6.
        QCOMPARE(table->Lookup(QStringLiteral("City"), QStringLiteral("Trondheim"), QStringLiteral("Name;Id")),
                 QVariant(QVariantList{QStringLiteral("Clark"), 6}));
        QVERIFY(table->Lookup(QStringLiteral("Id"), 99, QStringLiteral("Name")).isNull());
        QCOMPARE(Name(*table), QStringLiteral("Adams"));
        table->Next();
        QCOMPARE(Name(*table), QStringLiteral("Smithson"));
    }

    // Searches by value over the people (Smith and Jones in a CHAR 5): a
    // value the key cannot hold whole (a longer text, a number outside the
    // field's range, a fraction) reaches no record whose key only matches
    // what the field would keep of it, and a nearest search goes where the
    // whole value stands in the index's order.
    void searchesByValue_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("key");   // the index, or the key fields of Locate and Lookup
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("found");
        const QVariant beyond = qint64(4294967297LL);   // its low 32 bits are 1
        const QVariant below = qint64(-4294967295LL);   // and so are these
        const auto row = [](const char *tag, const char *search, const char *key, const QVariant &value,
                            const char *found) {
            QTest::newRow(tag) << search << key << value << found;
        };
        row("FindKey exact", "FindKey", "ByName", "Smith", "Smith");
        row("FindKey longer", "FindKey", "ByName", "Smithson", "");
        row("FindKey shorter", "FindKey", "ByName", "Smi", "");
        row("FindKey trailing blanks", "FindKey", "ByName", "Jones   ", "Jones");
        row("FindKey other case", "FindKey", "ByName", "SMITH", "Smith");
        row("FindKey longer, other case", "FindKey", "ByName", "SMITHSON", "");
        row("FindKey longer, two segments", "FindKey", "ByNameAndId", "Smithson", "");
        row("FindKey beyond the range", "FindKey", "ById", beyond, "");
        row("FindKey below the range", "FindKey", "ById", below, "");
        row("FindKey fraction", "FindKey", "ById", 1.5, "");
        row("FindKey whole double", "FindKey", "ById", 2.0, "Jones");
        row("FindKey number as text", "FindKey", "ById", "2", "Jones");
        row("FindNearest shorter", "FindNearest", "ByName", "Smi", "Smith");
        // Jonesy lies past Jones, so its nearest is the next name, Smith. Smithson lies past
        // Smith, the last name, so nothing is found.
        row("FindNearest longer", "FindNearest", "ByName", "Jonesy", "Smith");
        row("FindNearest longer, past the last", "FindNearest", "ByName", "Smithson", "");
        row("FindNearest longer, other case", "FindNearest", "ByName", "JONESY", "Smith");
        row("FindNearest longer, two segments", "FindNearest", "ByNameAndId", "Jonesy", "Smith");
        // On the descending index the order reverses: Smithson comes before Smith, and Smi after
        // Smith, before Jones.
        row("FindNearest longer, descending", "FindNearest", "ByNameDown", "Smithson", "Smith");
        row("FindNearest shorter, descending", "FindNearest", "ByNameDown", "Smi", "Jones");
        row("FindNearest beyond the range", "FindNearest", "ById", beyond, "");
        // below lies under every Id, so its nearest is the first by Id, Smith. beyond lies above
        // all of them and finds nothing, and 1.5 lies between Jones's 2 and the Id below it.
        row("FindNearest below the range", "FindNearest", "ById", below, "Smith");
        row("FindNearest fraction", "FindNearest", "ById", 1.5, "Jones");
        row("Locate by index", "Locate", "Name", "Smithson", "");
        row("Locate by index, other case", "Locate", "Name", "sMiTh", "Smith");
        row("Locate by index, beyond the range", "Locate", "Id", beyond, "");
        row("Locate by index, fraction", "Locate", "Id", 1.5, "");
        row("Locate by scan", "Locate", "Id;Name", QVariantList{1, "Smithson"}, "");
        row("Locate by scan, other case", "Locate", "Id;Name", QVariantList{1, "SMITH"}, "Smith");
        row("Lookup longer", "Lookup", "Name", "Smithers", "");
        row("Lookup other case", "Lookup", "Name", "jones", "Jones");
        row("Lookup below the range", "Lookup", "Id", below, "");
        row("range longer", "Range", "ByName", "Smithson", "");
        row("range other case", "Range", "ByName", "SMITH", "Smith");
        row("range beyond the range", "Range", "ById", beyond, "");
        row("range fraction", "Range", "ById", 1.5, "");
        row("range whole", "Range", "ById", 2.0, "Jones");
    }
    void searchesByValue()
    {
        QFETCH(QString, search);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, found);
        Folder folder({peopleTable()});
        QCOMPARE(Searched(folder, QStringLiteral("PEOPLE"), search, key, value, QStringLiteral("Name")),
                 found.isEmpty() ? QStringList() : QStringList{found});
    }

    // Decimals beyond those a currency or packed decimal key keeps: no
    // record is that value, and a nearest search goes where it stands.
    void searchesByDecimals_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("key");   // the index, or the key field of Locate and Lookup
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("found");     // the record's Id, 0 for none
        const auto row = [](const char *tag, const char *search, const char *key, double value, int found) {
            QTest::newRow(tag) << search << key << value << found;
        };
        // Currency keeps four decimals, so 7.25001 and 7.24999 are not 7.25. The nearest search
        // from just above 7.25 reaches 100.00 (Id 2), and from just below it reaches 7.25 (Id 1).
        row("currency, Locate", "Locate", "Amount", 7.25, 1);
        row("currency, Locate a fifth decimal", "Locate", "Amount", 7.25001, 0);
        row("currency, FindKey a fifth decimal below", "FindKey", "ByAmount", 7.24999, 0);
        row("currency, FindNearest a fifth decimal", "FindNearest", "ByAmount", 7.25001, 2);
        row("currency, FindNearest a fifth decimal below", "FindNearest", "ByAmount", 7.24999, 1);
        row("currency, range of a fifth decimal", "Range", "ByAmount", 7.25001, 0);
        row("packed, Lookup", "Lookup", "Price", 2.5, 2);
        // Price keeps two decimals, so 1.005 does not equal the stored 1.00, even though the field
        // would store 1.005 as 1.00.
        row("packed, Locate a third decimal", "Locate", "Price", 1.005, 0);
        row("packed, Locate a fifth decimal", "Locate", "Price", 1.00001, 0);
        row("packed, FindNearest a fifth decimal", "FindNearest", "ByPrice", 1.00001, 2);
        row("packed, FindNearest a fifth decimal below", "FindNearest", "ByPrice", 0.99999, 1);
        row("packed, Lookup a fifth decimal", "Lookup", "Price", 2.50001, 0);
    }
    void searchesByDecimals()
    {
        QFETCH(QString, search);
        QFETCH(QString, key);
        QFETCH(double, value);
        QFETCH(int, found);
        Folder folder({prices()});
        QCOMPARE(Searched(folder, QStringLiteral("PRICE"), search, key, value, QStringLiteral("Id")),
                 found ? QStringList{QString::number(found)} : QStringList());
    }

    void masterDetailRange()
    {
        Folder folder({payments()});
        TMemoryDataSet master;
        master.FieldDefs().Add(QStringLiteral("Amount"), ftCurrency);
        master.Open();
        // The master amounts in turn are -5.5 (Ids 1 and 3), 0 (Ids 2, 5 and 7), 7.25 (Id 4), 3.0
        // (none) and the large negative (Id 8).
        for (const double amount : {-5.5, 0.0, 7.25, 3.0, -922337203685.0})
            master.AppendRecord({amount});
        master.First();
        TDataSource source;
        source.SetDataSet(&master);
        auto detail = folder.Open(QStringLiteral("PAYMENT"), QStringLiteral("ByAmount"));
        detail->SetMasterFields(QStringLiteral("Amount"));
        detail->SetMasterSource(&source);
        QCOMPARE(Ids(*detail), (QList<int>{1, 3}));
        detail->Last();
        QCOMPARE(detail->FieldByName(QStringLiteral("Id"))->AsInteger(), 3);
        master.Next();
        QCOMPARE(Ids(*detail), (QList<int>{2, 5, 7}));
        // With the range exclusive, a range of one value keeps nothing.
        detail->SetKeyExclusive(true);
        QCOMPARE(Ids(*detail), QList<int>());
        detail->SetKeyExclusive(false);
        master.Next();
        QCOMPARE(Ids(*detail), QList<int>{4});
        master.Next();
        QCOMPARE(Ids(*detail), QList<int>());
        master.Next();
        QCOMPARE(Ids(*detail), QList<int>{8});
        // Without an open master the range ends, and all eight records come back in ByAmount
        // order.
        master.Close();
        QCOMPARE(Ids(*detail), (QList<int>{8, 1, 3, 2, 5, 7, 4, 6}));
        TDataSource own;
        own.SetDataSet(detail.get());
        // A table cannot be its own master through a data source.
        QCOMPARE(ErrorOf([&] { detail->SetMasterSource(&own); }), QStringLiteral("T1: Circular data link"));
        // a range and a server-side filter do not combine; the filter comes back with the range's end
        master.Open();
        detail->SetFilter(QStringLiteral("Amount >= 0"));
        detail->SetFiltered(true);
        QVERIFY(detail->ExtendedFilter().isEmpty());
        // The range and the filter together give no records. After the master closes, the filter
        // runs again as an extended filter and yields the non-negative amounts in ByAmount order.
        QCOMPARE(Ids(*detail), QList<int>());
        master.Close();
        QVERIFY(!detail->ExtendedFilter().isEmpty());
        QCOMPARE(Ids(*detail), (QList<int>{2, 5, 7, 4, 6}));
    }

    // --- blob values ---

    void blobValues_data()
    {
        QTest::addColumn<bool>("variable");
        QTest::addColumn<int>("size");
        for (const bool variable : {false, true}) {
            for (const int size : {0, 100, 12200, 12288, 12300, 30000}) {
                QTest::addRow("%s of %d bytes", variable ? "lvar" : "blob", size) << variable << size;
            }
        }
    }
    void blobValues()
    {
        QFETCH(bool, variable);
        QFETCH(int, size);
        QTemporaryDir dir;
        Table fixture = pictures();
        QCOMPARE(fixture.build(dir.path()), 0);
        TBTRVTable table;
        table.SetName(QStringLiteral("T1"));
        table.SetTableName(QDir(dir.path()).filePath(QStringLiteral("PICTURE.BTR")));
        TBTRVFields &fields = table.BTRVFields();
        // Fields are declared by hand here rather than read from the dictionary. BLOB uses the 8
        // bytes after Id. LVAR leaves those bytes as Spare and puts the long value after Title.
        fields.AddField(QStringLiteral("Id"), btInteger);
        if (variable) {
            fields.AddField(QStringLiteral("Spare"), btString, 8);
            fields.AddField(QStringLiteral("Title"), btString, 10);
            fields.AddField(QStringLiteral("Pic"), btLVAR, 30010);
        } else {
            fields.AddField(QStringLiteral("Pic"), btBLOB);
            fields.AddField(QStringLiteral("Title"), btString, 10);
        }
        table.Open();
        TField *pic = table.FieldByName(QStringLiteral("Pic"));
        TField *title = table.FieldByName(QStringLiteral("Title"));
        const QByteArray value = Pattern(size);
        // The second record holds a short value, so the test can check that the large value does
        // not carry over into it.
        for (int id = 1; id <= 2; ++id) {
            table.Append();
            table.FieldByName(QStringLiteral("Id"))->SetAsInteger(id);
            title->SetAsString(QStringLiteral("first"));
            pic->SetAsBytes(id == 1 ? value : QByteArray("other"));
            table.Post();
        }
        table.First();
        QCOMPARE(pic->AsBytes().size(), size);
        QCOMPARE(pic->AsBytes(), value);
        // An empty value reads as null.
        QCOMPARE(pic->IsNull(), size == 0);
        // an edit of another field keeps the value byte for byte
        table.Edit();
        title->SetAsString(QStringLiteral("second"));
        table.Post();
        // Closing and reopening makes the values come from the file rather than from buffers.
        table.Close();
        table.Open();
        pic = table.FieldByName(QStringLiteral("Pic"));
        title = table.FieldByName(QStringLiteral("Title"));
        QCOMPARE(title->AsString(), QStringLiteral("second"));
        QCOMPARE(pic->AsBytes(), value);
        table.Next();
        QCOMPARE(pic->AsBytes(), QByteArray("other"));
        // a stream read during an edit sees what an earlier one wrote
        table.Edit();
        // Within the edit, a read stream sees what the write stream wrote. Cancel then discards
        // it, and the stored value comes back.
        auto writer = table.CreateBlobStream(pic, bmWrite);
        writer->write(value + "tail");
        writer->close();
        QCOMPARE(table.CreateBlobStream(pic, bmRead)->readAll(), value + "tail");
        table.Cancel();
        QCOMPARE(pic->AsBytes(), QByteArray("other"));
        // a stream opened for writing outside an edit
        writer = table.CreateBlobStream(pic, bmWrite);
        writer->write("x");
        QCOMPARE(ErrorOf([&] { writer->close(); }), QStringLiteral("TBTRVStream.Destroy: ups"));
        // the raw record: the fixed part and the value behind it
        table.Close();
        BtrieveFile file(7);
        QCOMPARE(file.open(table.TableName()), 0);
        // The 40000-byte buffer holds the largest record, 22+30000+4 bytes.
        QCOMPARE(file.call(Btrieve::OpGetFirst, {}, 0, {}, 40000), 0);
        // The record is the 22-byte fixed part followed by the value, with 4 more bytes for the
        // LVAR field, whose value starts at offset 24.
        QCOMPARE(file.data().size(), 22 + size + (variable ? 4 : 0));
        QCOMPARE(file.data().mid(variable ? 24 : 22, size), value);
    }

    void lvarLimit()
    {
        QTemporaryDir dir;
        QCOMPARE(pictures().build(dir.path()), 0);
        TBTRVTable table;
        table.SetTableName(QDir(dir.path()).filePath(QStringLiteral("PICTURE.BTR")));
        TBTRVFields &fields = table.BTRVFields();
        fields.AddField(QStringLiteral("Id"), btInteger);
        // Id and Spare take 22 bytes, PICTURE's fixed part, and the note follows them.
        fields.AddField(QStringLiteral("Spare"), btString, 18);
        fields.AddField(QStringLiteral("Note"), btNOTE, 104);
        table.Open();
        table.Append();
        table.FieldByName(QStringLiteral("Note"))->SetAsString(QString(100, QLatin1Char('n')));
        // A NOTE field declared with 104 bytes takes 100 bytes of text. A 101st byte is refused as
        // it is set, while the 100-byte value posts and reads back.
        QCOMPARE(ErrorOf([&] { table.FieldByName(QStringLiteral("Note"))->SetAsString(QString(101, QLatin1Char('n'))); }),
                 QStringLiteral(": The value of field Note is longer than 100 bytes(%1).").arg(table.TableName()));
        table.Post();
        QCOMPARE(table.FieldByName(QStringLiteral("Note"))->AsString(), QString(100, QLatin1Char('n')));
    }

    // A variable part the field list does not describe survives an edit.
    void variablePartSurvivesAnEdit()
    {
        QTemporaryDir dir;
        Table fixture = pictures();
        QCOMPARE(fixture.build(dir.path()), 0);
        const QString path = QDir(dir.path()).filePath(QStringLiteral("PICTURE.BTR"));
        {
            BtrieveFile file;
            QCOMPARE(file.open(path), 0);
            // The raw record is the fixed part encoded by the fixture plus a tail that no field
            // describes.
            QCOMPARE(file.insert(fixture.record({1, "", "title"}) + "variable part"), 0);
        }
        TBTRVTable table;
        table.SetTableName(path);
        table.BTRVFields().AddField(QStringLiteral("Id"), btInteger);
        table.BTRVFields().AddField(QStringLiteral("Pic"), btString, 8);
        table.BTRVFields().AddField(QStringLiteral("Title"), btString, 10);
        table.Open();
        table.Edit();
        table.FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("changed"));
        table.Post();
        table.Close();
        BtrieveFile file;
        QCOMPARE(file.open(path), 0);
        QCOMPARE(file.get(Btrieve::OpGetFirst, 0), 0);
        // Only Title changed, and the tail is written back byte for byte.
        QCOMPARE(file.data(), fixture.record({1, "", "changed"}) + "variable part");
    }

    // --- the dictionary ---

    void dictionaryTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("zoptions");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("fieldSize");
        QTest::newRow("string") << 0 << 10 << 0 << 0 << int(btString) << 10;
        QTest::newRow("integer 8") << 1 << 8 << 0 << 0 << int(btInt64) << 8;
        QTest::newRow("integer 3") << 1 << 3 << 0 << 0 << int(btVarChar) << 2;
        QTest::newRow("float 4") << 2 << 4 << 0 << 0 << int(btSingle) << 4;
        // A 21-byte zstring maps to a VarChar of 20 unless soUseZString keeps it a ZString, whose
        // size soCorrectDDFReading then also brings to 20. Code 21 is a BLOB with flag 4096 and a
        // memo without it, and a 3-byte integer maps to a VarChar of 2.
        QTest::newRow("zstring") << 11 << 21 << 0 << 0 << int(btVarChar) << 20;
        QTest::newRow("zstring kept") << 11 << 21 << 0 << int(soUseZString) << int(btZString) << 21;
        QTest::newRow("zstring corrected") << 11 << 21 << 0 << int(soUseZString | soCorrectDDFReading) << int(btZString) << 20;
        QTest::newRow("unsigned 2") << 14 << 2 << 0 << 0 << int(btWord) << 2;
        QTest::newRow("autoinc 2") << 15 << 2 << 0 << 0 << int(btAutoIncSmall) << 2;
        QTest::newRow("blob") << 21 << 8 << 4096 << 0 << int(btBLOB) << 8;
        QTest::newRow("memo") << 21 << 8 << 0 << 0 << int(btMemo) << 8;
        QTest::newRow("real48") << 255 << 6 << 0 << 0 << int(btReal48) << 6;
        QTest::newRow("numeric") << 8 << 4 << 0 << 0 << -1 << 0;
        QTest::newRow("numeric sts") << 17 << 4 << 0 << 0 << -1 << 0;
    }
    void dictionaryTypes()
    {
        QFETCH(int, code);
        QFETCH(int, size);
        QFETCH(int, flags);
        QFETCH(int, zoptions);
        QFETCH(int, type);
        QFETCH(int, fieldSize);
        TBTRVDataType mapped;
        const TZStringOptions options(zoptions);
        // MapDDFType returns false for codes it does not map (8 and 17 here), and only those rows
        // skip the size check.
        QCOMPARE(MapDDFType(code, size, flags, options.testFlag(soUseZString), mapped), type >= 0);
        if (type >= 0) {
            QCOMPARE(int(mapped), type);
            QCOMPARE(AdjustDDFFieldSize(mapped, size, options.testFlag(soCorrectDDFReading)), fieldSize);
        }
    }

    void dictionarySets_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        // In the error texts %F stands for the folder path, which the test fills in.
        QTest::newRow("97-byte FILE records") << "" << "";
        QTest::newRow("87-byte FILE records") << "87" << "";
        QTest::newRow("87-byte records read as 97") << "87 as 97"
            << ": Bad record definition, a field's offset + size reaches beyond physical record definition(%F/FILE.DDF).";
        QTest::newRow("absolute location") << "absolute" << "";
        QTest::newRow("windows location") << "C:\\APP\\DATA\\CUST.BTR" << "";
        QTest::newRow("windows share") << "\\\\server\\data\\cust.btr" << "";
        QTest::newRow("windows location elsewhere") << "C:\\APP\\OTHER.BTR"
            << "T1: The location C:\\APP\\OTHER.BTR of CUSTOMER is not in the dictionary folder %F/(CUSTOMER).";
        QTest::newRow("lower-case files") << "lower" << "";
        QTest::newRow("unknown type") << "type 8"
            << "T1: \r\nUnknown data type.\r\nField name   :Balance\r\nDDF data type:8\r\nDDF data size:5(CUSTOMER).";
        QTest::newRow("extended type") << "real48" << "";
        QTest::newRow("table not in the dictionary") << "missing" << "T1: Can't find record for NOBODY in File.ddf(NOBODY).";
    }
    void dictionarySets()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        Table fixture = customers();
        if (change == "real48")
            fixture.extendedType("Balance", 255);
        // The 87 rows build the dictionary with withReserved cleared. Only the "87" row then sets
        // the older DDF version, so reading the same records as 97 bytes fails.
        Folder folder({fixture}, !change.startsWith(QLatin1String("87")));
        error.replace(QStringLiteral("%F"), folder.Path());
        if (change == "87")
            folder.Database.SetDDFVersion(dvSSQLv301);
        if (change == "real48")
            folder.Database.SetUseExtFieldTypes(true);
        if (change == "lower") {
            for (const QString &name : QDir(folder.Path()).entryList(QDir::Files))
                QVERIFY(QFile::rename(folder.Path(name), folder.Path(name.toLower())));
        }
        // The database is opened first so that its FILE and FIELD dictionary tables can be edited
        // before the table reads them.
        if (change == "absolute" || change.contains(QLatin1Char('\\')) || change == "type 8") {
            folder.Database.Open();
            if (change == "type 8")
                EditDictionary(folder.Database.FieldDDF(), "Xe$Name", "Balance", "Xe$DataType", 8);
            else
                EditDictionary(folder.Database.FileDDF(), "Xf$Name", "CUSTOMER", "Xf$Loc",
                               change == "absolute" ? folder.Path(QStringLiteral("CUST.BTR")) : change);
        }
        const QString tableName = change == "missing" ? QStringLiteral("NOBODY") : QStringLiteral("CUSTOMER");
        std::unique_ptr<TBTRVTable> table;
        QCOMPARE(ErrorOf([&] { table = folder.Open(tableName); }), error);
        if (!error.isEmpty())
            return;
        QCOMPARE(table->RecordCount(), 10);
        QCOMPARE(Names(*table).size(), 10);
        QCOMPARE(table->IndexDefs().Items(0)->Name(), QStringLiteral("ById"));
        // Balance maps to a packed decimal, or to a real48 when its extended type 255 is read with
        // extended types on.
        QCOMPARE(table->BTRVFields().FieldByName(QStringLiteral("Balance"))->DataType(),
                 change == "real48" ? btReal48 : btBCD);
        // The file is found whatever the case of its name on disk.
        QCOMPARE(QFileInfo(table->FullPath()).fileName().toUpper(), QStringLiteral("CUST.BTR"));
    }

    // Bit fields of the dictionary: Xe$Dec numbers the field's bit in its
    // byte, which the other bit fields of the byte share.
    void bitFields()
    {
        Table fixture(QStringLiteral("FLAGS"));
        // First, Second and Last are bits 0, 1 and 7 of the same byte, which lies between Id and
        // Tail.
        fixture.field("Id", Integer, 4).bit("First", 0).bit("Second", 1).bit("Last", 7).field("Tail", String, 2)
            .key({"Id"}, 0, 0, "ById")
            .row({1, true, false, true, "ab"})
            .row({2, false, true, false, "cd"});
        Folder folder({fixture});
        auto table = folder.Open(QStringLiteral("FLAGS"), QStringLiteral("ById"));
        const auto bits = [&] {
            QString out;
            for (const char *name : {"First", "Second", "Last"})
                out += table->FieldByName(QLatin1String(name))->AsBoolean() ? QLatin1Char('1') : QLatin1Char('0');
            return out;
        };
        // Record 1 has First and Last set, and record 2 only Second.
        QCOMPARE(bits(), QStringLiteral("101"));
        table->Next();
        QCOMPARE(bits(), QStringLiteral("010"));
        // each written by its bit, the others kept
        table->Edit();
        table->FieldByName(QStringLiteral("First"))->SetAsBoolean(true);
        table->FieldByName(QStringLiteral("Last"))->SetAsBoolean(true);
        // Record 2 now has all three bits set. Record 1 then loses First and gains Second, reading
        // 011.
        table->Post();
        table->First();
        table->Edit();
        table->FieldByName(QStringLiteral("First"))->SetAsBoolean(false);
        table->FieldByName(QStringLiteral("Second"))->SetAsBoolean(true);
        table->Post();
        QCOMPARE(bits(), QStringLiteral("011"));
        table->Close();
        BtrieveFile file;
        QCOMPARE(file.open(folder.Path(QStringLiteral("FLAGS.BTR"))), 0);
        QCOMPARE(file.get(Btrieve::OpGetFirst, 0), 0);
        // On disk each record's shared byte holds exactly those bits, and Id and Tail are
        // unchanged.
        QCOMPARE(file.data().toHex(), fixture.record({1, false, true, true, "ab"}).toHex());
        QCOMPARE(file.get(Btrieve::OpGetNext, 0), 0);
        QCOMPARE(file.data().toHex(), fixture.record({2, true, true, true, "cd"}).toHex());
        file.close();
        // a bit beyond the byte
        EditDictionary(folder.Database.FieldDDF(), "Xe$Name", "Last", "Xe$Dec", 8);
        QCOMPARE(ErrorOf([&] { table = folder.Open(QStringLiteral("FLAGS")); }),
                 QStringLiteral("T1: Field Last is bit 8 of its byte; a byte has bits 0 to 7(FLAGS)."));
    }

    // A disk that fills: every post that returned success before the one
    // that failed is on disk (the record manager commits once the file is
    // idle), and no post after the failure passes for a success.
    void diskThatFills()
    {
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("small"));
        QDir().mkpath(small);
        // mount needs root. The scope guard unmounts the tmpfs lazily however the test ends.
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=256k", "tmpfs", small}) != 0)
            QSKIP("a small tmpfs cannot be mounted here (it needs root)");
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {"-l", small}); });
        Table bulky(QStringLiteral("BULKY"), QStringLiteral("BULKY.BTR"));
        bulky.field("Id", Integer, 4);
        for (const QByteArray &name : {"T1", "T2", "T3", "T4", "T5", "T6"})
            bulky.field(name, String, 250);
        bulky.key({"Id"});
        QCOMPARE(bulky.build(small), 0);
        {
            QFile filler(small + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // The filler takes every free block, then gives back 40 KiB, so only that much room is
            // left for the data file to grow.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            QVERIFY(filler.resize(qMax<qint64>(0, filler.size() - 40 * 1024)));
        }
        TBTRVTable table;
        table.SetTableName(small + QStringLiteral("/BULKY.BTR"));
        AddFixtureFields(table.BTRVFields(), bulky);
        table.Open();
        QList<int> posted;
        QString failure;
        // Posting stops at the first error or after 399 records.
        for (int id = 1; id < 400 && failure.isEmpty(); ++id) {
            failure = ErrorOf([&] {
                table.Append();
                table.FieldByName(QStringLiteral("Id"))->SetAsInteger(id);
                for (int f = 1; f <= 6; ++f)
                    table.FieldByName(QStringLiteral("T%1").arg(f))->SetAsString(QString(250, QLatin1Char('a' + id % 26)));
                table.Post();
            });
            if (failure.isEmpty())
                posted << id;
            // The pause lets the file fall idle between posts, so some posts are committed before
            // the disk fills.
            QThread::msleep(70);
        }
        QVERIFY2(failure.contains(QStringLiteral("(Status: 18 on ")), qPrintable(failure));
        QVERIFY(posted.size() > 2);
        QVERIFY(!ErrorOf([&] { table.Post(); }).isEmpty());   // still no room, still no success
        QVERIFY(!ErrorOf([&] { table.Cancel(); table.First(); }).isEmpty());   // nor any other operation
        // Close may raise too. Its error is ignored, but the table must end inactive.
        ErrorOf([&] { table.Close(); });
        QVERIFY(!table.Active());
        // Removing the filler frees room, so the file opens again.
        QVERIFY(QFile::remove(small + QStringLiteral("/filler")));
        table.Open();
        // The changes of the bundle that met the full disk are gone, whole: how
        // many posts it held depends on when the commit timer ran, so the rows
        // kept are the posts before it, with nothing of the later ones.
        int kept = 0;
        // Counts how many posted Ids, from the first one on, are still present, stopping at the
        // first missing Id.
        while (kept < posted.size() && table.Locate(QStringLiteral("Id"), posted.at(kept), {}))
            ++kept;
        QVERIFY(kept >= 1);
        for (int i = kept; i < posted.size(); ++i)
            QVERIFY2(!table.Locate(QStringLiteral("Id"), posted.at(i), {}), qPrintable(QString::number(posted.at(i))));
        // The file holds exactly those kept records and no others.
        QCOMPARE(table.RecordCount(), kept);
    }

    // --- in a grid ---

    void inAGrid()
    {
        Folder folder;
        auto table = folder.Open(QStringLiteral("CUSTOMER"), QStringLiteral("ByName"));
        TDataSource source;
        source.SetDataSet(table.get());
        TDBGridEh grid(&source);
        grid.resize(600, 300);
        grid.show();
        TDataSetModel *model = grid.Model();
        // The grid's model fetches rows on demand, so all of them are fetched before counting.
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        QCOMPARE(model->rowCount(), 10);
        // Column 1 shows Name and column 2 City, in ByName order, where row 4 is jones.
        QCOMPARE(model->data(model->index(9, 1)).toString(), QStringLiteral("Young"));
        // Setting the model's current row moves the table's cursor to that record.
        QVERIFY(model->SetCurrentRow(9));
        QCOMPARE(Name(*table), QStringLiteral("Young"));
        QVERIFY(model->SetCurrentRow(0));
        QCOMPARE(Name(*table), QStringLiteral("Adams"));
        // setData edits the record and submit posts it. The table then reads Stavanger for jones,
        // whose row stays current.
        QVERIFY(model->setData(model->index(4, 2), QStringLiteral("Stavanger")));
        QVERIFY(model->submit());
        QCOMPARE(model->data(model->index(4, 2)).toString(), QStringLiteral("Stavanger"));
        QVERIFY(table->Locate(QStringLiteral("Name"), QStringLiteral("jones"), {}));
        QCOMPARE(table->FieldByName(QStringLiteral("City"))->AsString(), QStringLiteral("Stavanger"));
        QCOMPARE(model->CurrentRow(), 4);
        // a text longer than its field is refused with the reason; the stored value stays
        QSignalSpy errors(model, &TDataSetModel::DataError);
        // Stavanger-Sandnes has 17 characters, more than the 15 that the error names for City. The
        // model refuses it with exactly one DataError, and a later submit keeps Stavanger.
        QVERIFY(!model->setData(model->index(4, 2), QStringLiteral("Stavanger-Sandnes")));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("T1: The value 'Stavanger-Sandnes' is longer than the 15 "
                                                               "characters of field City(CUSTOMER)."));
        QVERIFY(model->submit());
        QCOMPARE(model->data(model->index(4, 2)).toString(), QStringLiteral("Stavanger"));
        table->Refresh();
        QCOMPARE(table->FieldByName(QStringLiteral("City"))->AsString(), QStringLiteral("Stavanger"));
        // filtered by the record manager and by the client, in batches of two
        model->SetFetchStep(2);
        // In ByName, the Oslo customers with Balance >= 0 are Brown (0), Wright (41) and Young
        // (20.5), fetched two at a time. Row 1 is Wright.
        table->SetFilter(QStringLiteral("City = 'Oslo' AND Balance >= 0"));
        table->SetFiltered(true);
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("Brown"));
        QCOMPARE(model->data(model->index(2, 1)).toString(), QStringLiteral("Young"));
        QVERIFY(model->SetCurrentRow(1));
        QCOMPARE(Name(*table), QStringLiteral("Wright"));
    }
};

int main(int argc, char **argv)
{
    // A QApplication rather than a core application, since inAGrid creates a widget.
    QApplication app(argc, argv);
    // When started by fileHeldByAnotherProcess, the program opens the file exclusively, reports
    // the status and holds the file until a line arrives on stdin.
    if (argc >= 3 && QByteArray(argv[1]) == "--hold") {
        // another process holding a file exclusively
        BtrieveFile file;
        std::cout << "open " << file.open(QString::fromLocal8Bit(argv[2]), Btrieve::OpenExclusive) << std::endl;
        std::string line;
        std::getline(std::cin, line);
        return 0;
    }
    // Otherwise it runs every test slot with the command-line arguments.
    TestBtrvTable test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_btrvtable.moc"

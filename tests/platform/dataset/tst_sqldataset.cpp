/*
 * Exercises the SQL datasets against a throwaway SQLite file: queries with named parameters,
 * mapping of column types, fetching in packets, error reporting, and editing through table
 * datasets. Each test builds its own Database, binds a dataset to it with Bind, sets the SQL or
 * table name and opens it. db.Rows and db.Exec then read and write the same file outside the
 * dataset, through a second connection. That is how the tests check what reached the file, or
 * change it behind the dataset's back. In the shared people table, ids run 1 to 25, names are
 * P<id>, odd ids are in Oslo and even ids in Bergen, and salary is id*10; most expected counts
 * below follow from that.
 */
#include "support/errormessage.h"
#include "support/sqlitefile.h"
#include "platform/core/exceptions.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/sqldataset.h"
#include "platform/dataset/sqlitedialect.h"

#include <QSqlError>
#include <QtTest>

namespace {

// A SQLite file with a few tables.
class Database : public SQLiteFile
{
public:
    // Builds the schema and rows the tests count on: nokey has two identical rows plus one more,
    // pair has a two-column key and no row id, loose holds two rows with NULL keys, and the quoted
    // table has a column named rowid.
    Database()
        : SQLiteFile({QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                     "city TEXT DEFAULT 'Oslo', salary REAL, photo BLOB)"),
                      QStringLiteral("CREATE TABLE nokey (a TEXT, b INTEGER)"),
                      QStringLiteral("CREATE TABLE pair (k1 TEXT, k2 INTEGER, v TEXT, PRIMARY KEY (k1, k2)) WITHOUT ROWID"),
                      // SQLite lets a primary key of a table with row ids hold NULLs
                      QStringLiteral("CREATE TABLE loose (k TEXT PRIMARY KEY, v TEXT)"),
                      QStringLiteral("CREATE TABLE \"odd \"\"name\"\"\" (\"select\" TEXT, rowid TEXT)"),
                      QStringLiteral("CREATE VIEW rich AS SELECT name, salary FROM people WHERE salary > 150"),
                      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25) "
                                     "INSERT INTO people (name, city, salary) "
                                     "SELECT 'P' || i, CASE i % 2 WHEN 1 THEN 'Oslo' ELSE 'Bergen' END, i * 10 FROM n"),
                      QStringLiteral("INSERT INTO nokey VALUES ('x', 1), ('x', 1), ('y', 2)"),
                      QStringLiteral("INSERT INTO pair VALUES ('a', 1, 'one'), ('a', 2, 'two')"),
                      QStringLiteral("INSERT INTO loose VALUES (NULL, 'a'), (NULL, 'b'), ('c', 'c'), ('d', 'd'), ('e', 'e')"),
                      QStringLiteral("INSERT INTO \"odd \"\"name\"\"\" VALUES ('s', 'r')")})
    {
    }
    // Opens a table dataset on the named table with default settings and hands ownership to the
    // caller.
    std::unique_ptr<TSqlTableDataSet> OpenTable(const QString &name)
    {
        auto table = std::make_unique<TSqlTableDataSet>();
        Bind(*table);
        table->SetTableName(name);
        table->Open();
        return table;
    }
};

} // namespace

// Each private slot is a test case; a slot with a matching _data slot runs once per row added
// there, reading its columns with QFETCH.
class TestSqlDataSet : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function, so resetting the shared format settings keeps
    // texts such as True or 12.5 independent of earlier tests.
    void init() { FormatSettings() = TFormatSettings(); }

    void queryWithParameters()
    {
        Database db;
        TSqlQueryDataSet q;
        db.Bind(q);
        // Bergen rows are the even ids, and salary above 100 leaves 12, 14 … 24: seven rows, the
        // first named P12. ':not' sits inside a string literal, so it is no parameter, and :city
        // used twice counts once, which gives two parameters.
        q.SetSQL(QStringLiteral("SELECT id, name, salary, photo, name FROM people WHERE city = :city AND salary > :min "
                                "AND ':not' <> :city ORDER BY id"));
        QCOMPARE(q.Params().Count(), 2);
        // Parameter lookup ignores case: CITY finds :city.
        q.ParamByName(QStringLiteral("CITY"))->SetAsString(QStringLiteral("Bergen"));
        q.ParamByName(QStringLiteral("min"))->SetAsFloat(100);
        q.Open();
        // The second name column gets a suffix, so every field name stays unique.
        QCOMPARE(q.GetFieldNames(), QStringList({"id", "name", "salary", "photo", "name_1"}));
        QCOMPARE(q.FieldByName(QStringLiteral("id"))->DataType(), ftLargeint);
        QCOMPARE(q.FieldByName(QStringLiteral("salary"))->DataType(), ftFloat);
        QCOMPARE(q.FieldByName(QStringLiteral("photo"))->DataType(), ftBlob);
        QCOMPARE(q.FieldByName(QStringLiteral("name"))->DataType(), ftString);
        QCOMPARE(q.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("P12"));
        QCOMPARE(q.RecordCount(), 7);
        // A query dataset is read-only, and Edit raises instead of entering edit state.
        QVERIFY(!q.CanModify());
        QCOMPARE(ErrorOf([&] { q.Edit(); }), QStringLiteral("Cannot modify a read-only dataset"));

        // A changed statement keeps the values of the names it still has.
        q.SetSQL(QStringLiteral("SELECT count(*) AS n FROM people WHERE city = :City"));
        QVERIFY(!q.Active());
        // Setting new SQL closes the dataset. :City matches the old :city despite its case, so
        // Bergen carries over, and the count is the 12 even ids from 2 to 24.
        QCOMPARE(q.ParamByName(QStringLiteral("city"))->AsString(), QStringLiteral("Bergen"));
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("n"))->AsInteger(), 12);
    }

    // Declared column types read by SQLite's affinity rules.
    void sqliteColumnTypes_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        // Each row gives the declared type, the expected field type and size, an SQL literal to
        // insert and the text AsString must return. Only VARCHAR(12) reports a size; the others
        // give 0.
        QTest::newRow("varchar keeps its length") << "VARCHAR(12)" << int(ftString) << 12 << "'abc'" << "abc";
        // The value is compared as text, so any rounding on its way through the field would show.
        QTest::newRow("bigint is 64-bit") << "BIGINT" << int(ftLargeint) << 0 << "9007199254740993" << "9007199254740993";
        QTest::newRow("int is 64-bit too") << "int" << int(ftLargeint) << 0 << "-5" << "-5";
        // A stored 1 in a BOOLEAN column reads as True.
        QTest::newRow("boolean") << "BOOLEAN" << int(ftBoolean) << 0 << "1" << "True";
        QTest::newRow("decimal") << "DECIMAL(10,2)" << int(ftFloat) << 0 << "12.5" << "12.5";
        QTest::newRow("blob") << "BLOB" << int(ftBlob) << 0 << "x'00ff'" << QString::fromLatin1("\x00\xff", 2);
        QTest::newRow("date is text") << "DATE" << int(ftString) << 0 << "'2024-03-05'" << "2024-03-05";
        // SQLite keeps 'n/a' as text despite the INTEGER affinity; the field stays ftLargeint, yet
        // AsString returns the stored text.
        QTest::newRow("text in an integer column") << "INTEGER" << int(ftLargeint) << 0 << "'n/a'" << "n/a";
    }
    void sqliteColumnTypes()
    {
        QFETCH(QString, declared);
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(QString, value);
        QFETCH(QString, text);
        Database db;
        // The declared type and the value go into the statement text as given, so value must be a
        // valid SQL literal.
        db.Exec(QStringLiteral("CREATE TABLE typed (v %1)").arg(declared));
        db.Exec(QStringLiteral("INSERT INTO typed VALUES (%1)").arg(value));
        auto table = db.OpenTable(QStringLiteral("typed"));
        TField *field = table->FieldByName(QStringLiteral("v"));
        QCOMPARE(int(field->DataType()), type);
        QCOMPARE(field->Size(), size);
        QCOMPARE(field->AsString(), text);
    }

    // An expression has no declared type: its first value gives the field's.
    void expressionTypes_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        // With ids 1 to 25 and salary id*10, count is 25 and the average is 3250/25 = 130.
        // max(name) compares text, so P9 beats P25.
        QTest::newRow("integer") << "count(*)" << int(ftLargeint) << "25";
        QTest::newRow("float") << "avg(salary)" << int(ftFloat) << "130";
        // zeroblob(3) gives three zero bytes, each read back as a NUL character.
        QTest::newRow("bytes") << "zeroblob(3)" << int(ftBlob) << QString(3, QChar());
        QTest::newRow("text") << "max(name)" << int(ftString) << "P9";
        // A NULL first value carries no type, so the field falls back to a string and reads as
        // empty.
        QTest::newRow("null says nothing") << "NULL" << int(ftString) << "";
    }
    void expressionTypes()
    {
        QFETCH(QString, expression);
        QFETCH(int, type);
        QFETCH(QString, text);
        Database db;
        TSqlQueryDataSet q;
        db.Bind(q);
        q.SetSQL(QStringLiteral("SELECT %1 AS v FROM people").arg(expression));
        q.Open();
        QCOMPARE(int(q.Fields()[0]->DataType()), type);
        QCOMPARE(q.Fields()[0]->AsString(), text);
    }

    void fetchesInSteps()
    {
        Database db;
        TSqlQueryDataSet q;
        db.Bind(q);
        // With ten rows per packet, Open reads only the first ten of 25.
        q.SetPacketRecords(10);
        q.SetSQL(QStringLiteral("SELECT id FROM people ORDER BY id"));
        q.Open();
        QCOMPARE(q.FetchedRecordCount(), 10);
        QVERIFY(q.CanFetchMore());
        // Moving from row 1 by 12 lands on row 13, past the first packet, so a second packet is
        // read and 20 rows are held.
        q.MoveBy(12);
        QCOMPARE(q.FetchedRecordCount(), 20);
        QCOMPARE(q.FieldByName(QStringLiteral("id"))->AsInteger(), 13);
        // Last reads every remaining packet, after which nothing is left to fetch.
        q.Last();
        QCOMPARE(q.FieldByName(QStringLiteral("id"))->AsInteger(), 25);
        QVERIFY(!q.CanFetchMore());
        // Going back to an earlier row uses rows already held.
        q.SetRecNo(3);
        QCOMPARE(q.FieldByName(QStringLiteral("id"))->AsInteger(), 3);
        QCOMPARE(q.RecNo(), 3);
    }

    // Read forward once, a query holds only the rows of the step at hand, and
    // tells its count from a count query without reading the rows.
    void uniDirectionalReadLetsRowsGo()
    {
        Database db;
        TSqlQueryDataSet q;
        db.Bind(q);
        q.SetPacketRecords(4);
        // id > 2 leaves 23 rows. KnownRecordCount gives that count right after Open, while only
        // the first packet of four is held.
        q.SetSQL(QStringLiteral("SELECT id FROM people WHERE id > :low ORDER BY id"));
        q.ParamByName(QStringLiteral("low"))->SetAsInteger(2);
        q.Open();
        QCOMPARE(q.KnownRecordCount(), 23);
        QCOMPARE(q.FetchedRecordCount(), 4);
        // Switched on after Open, so only rows read from here on may be let go.
        q.SetUniDirectional(true);
        QList<int> ids;
        int mostHeld = 0;
        for (; !q.Eof(); q.Next()) {
            ids << q.FieldByName(QStringLiteral("id"))->AsInteger();
            mostHeld = qMax(mostHeld, q.FetchedRecordCount());
        }
        QCOMPARE(ids.size(), 23);
        QCOMPARE(ids.first(), 3);
        QCOMPARE(ids.last(), 25);
        for (int i = 1; i < ids.size(); ++i)
            QCOMPARE(ids.at(i), ids.at(i - 1) + 1);
        // The bound is the packet of four plus one; the failure message shows the largest count
        // seen.
        QVERIFY2(mostHeld <= 5, qPrintable(QString::number(mostHeld)));
    }

    void statementErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error");
        // A failing Open reports SQLite's own text, and a statement with no result set is refused
        // with the dataset's message; either way the dataset stays closed.
        QTest::newRow("unknown table") << "SELECT * FROM nowhere" << "no such table: nowhere";
        QTest::newRow("no rows") << "UPDATE nokey SET b = b" << "The statement returns no rows";
    }
    void statementErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QString, error);
        Database db;
        TSqlQueryDataSet q;
        db.Bind(q);
        q.SetSQL(sql);
        QCOMPARE(ErrorOf([&] { q.Open(); }), error);
        QVERIFY(!q.Active());
    }

    // Datasets and connections report a failure in one form: the database's
    // text, else the driver's, trimmed; never an empty message.
    void sqlErrorMessages_data()
    {
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("databaseText");
        QTest::addColumn<QString>("message");
        // The database text wins over the driver text and loses its trailing newline.
        QTest::newRow("the database's text") << "Unable to execute statement" << "no such table: t\n"
                                             << "no such table: t";
        // An empty database text falls back to the driver text, with its surrounding blanks
        // trimmed.
        QTest::newRow("the driver's when the database gives none") << " Unable to open database " << ""
                                                                   << "Unable to open database";
        // A database text of blanks only counts as empty, and with no driver text either, the
        // fixed message is used.
        QTest::newRow("neither") << "" << "  " << "Unknown database error";
    }
    void sqlErrorMessages()
    {
        QFETCH(QString, driverText);
        QFETCH(QString, databaseText);
        QFETCH(QString, message);
        // QSqlError takes the driver text first and the database text second.
        QCOMPARE(ErrorOf([&] { RaiseSqlError(QSqlError(driverText, databaseText)); }), message);
    }

    void execSQL()
    {
        Database db;
        TSqlQueryDataSet q;
        db.Bind(q);
        // A salary below 35 matches ids 1 to 3, so three rows change.
        q.SetSQL(QStringLiteral("UPDATE people SET city = :city WHERE salary < :max"));
        // The value is bound, not pasted into the SQL: it lands verbatim in city, and the people
        // table survives.
        q.ParamByName(QStringLiteral("city"))->SetAsString(QStringLiteral("x'); DROP TABLE people; --"));
        q.ParamByName(QStringLiteral("max"))->SetAsInteger(35);
        QCOMPARE(q.ExecSQL(), 3);
        QCOMPARE(db.Rows(QStringLiteral("SELECT DISTINCT city FROM people WHERE salary < 35")),
                 QStringList{"x'); DROP TABLE people; --"});
        // SQLite would run the first statement alone
        q.SetSQL(QStringLiteral("DELETE FROM nokey; DELETE FROM people"));
        // ExecSQL refuses text holding two statements before running either, which is why nokey
        // still holds its three rows.
        QVERIFY(ErrorOf([&] { q.ExecSQL(); }).startsWith(QStringLiteral("The text holds more than one statement")));
        QCOMPARE(db.Rows(QStringLiteral("SELECT count(*) FROM nokey")), QStringList{"3"});
    }

    // Each table gets its second row edited, its first deleted and a row
    // appended, which is then edited again through the key it was read back
    // with; the second connection sees what reached the file.
    void tableEditing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("expected");
        // people loses id 1, gets id 2 renamed and gains id 26 with the Oslo default. nokey is
        // read in rowid order, and its appended row has no b. pair keeps the row (a, 2) with k1
        // edited and gains ('new 2', 3).
        QTest::newRow("primary key") << "people" << QStringList{"id"}
            << "SELECT id, name, city FROM people WHERE id IN (1, 2, 26)" << QStringList{"2|edited|Bergen", "26|new 2|Oslo"};
        QTest::newRow("row id") << "nokey" << QStringList{"rowid"}
            << "SELECT a, b FROM nokey ORDER BY rowid" << QStringList{"edited|1", "y|2", "new 2|NULL"};
        QTest::newRow("composite key without row id") << "pair" << QStringList{"k1", "k2"}
            << "SELECT k1, k2, v FROM pair ORDER BY k1, k2" << QStringList{"edited|2|two", "new 2|3|NULL"};
        // A column named rowid hides that alias, so the key is _rowid_. The table's only row is
        // edited and then deleted, which leaves just the appended one.
        QTest::newRow("quoted names, a column called rowid") << "odd \"name\"" << QStringList{"_rowid_"}
            << "SELECT \"select\", rowid FROM \"odd \"\"name\"\"\"" << QStringList{"new 2|NULL"};
    }
    void tableEditing()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, key);
        QFETCH(QString, check);
        QFETCH(QStringList, expected);
        Database db;
        TSqlTableDataSet t;
        db.Bind(t);
        t.SetTableName(table);
        t.Open();
        QCOMPARE(t.KeyFields(), key);
        QVERIFY(t.CanModify());
        // The text column is name for people and the first column elsewhere, which for pair is a
        // key column.
        TField *text = t.Fields()[table == QLatin1String("people") ? 1 : 0];
        t.Next();
        t.Edit();
        text->SetAsString(QStringLiteral("edited"));
        t.Post();
        t.First();
        t.Delete();
        t.Append();
        text->SetAsString(QStringLiteral("new"));
        // pair's key is (k1, k2), so k2 = 3 completes the key of the new row.
        if (table == QLatin1String("pair"))
            t.Fields()[1]->SetAsInteger(3);
        t.Post();
        // An appended row sits at the end.
        QCOMPARE(t.RecNo(), t.RecordCount());
        // This edit has to find the new row by the key read back after the insert, including a key
        // the database assigned.
        t.Edit();
        text->SetAsString(QStringLiteral("new 2"));
        t.Post();
        QCOMPARE(text->AsString(), QStringLiteral("new 2"));
        QCOMPARE(db.Rows(check), expected);
        if (table == QLatin1String("people"))
            QCOMPARE(t.FieldByName(QStringLiteral("city"))->AsString(), QStringLiteral("Oslo"));   // the default, read back
    }

    // An edit, a delete or an insert while rows are still to come reads no
    // further; the rest comes later, each row once, wherever the edit moved
    // its row and whatever another connection wrote meanwhile. A row
    // inserted stays where it was inserted, before the current row. Rows a
    // key cannot tell apart (NULLs in it) are read to the end first.
    void writesWhileRowsAreToCome_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("packet");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("others");
        QTest::addColumn<int>("heldAfter");
        QTest::addColumn<QStringList>("rows");
        QStringList people;
        for (int id = 1; id <= 25; ++id)
            people << QStringLiteral("%1|P%1").arg(id);
        // renamed has row 3's name edited. moved keeps row 3 where it was read, but with id 100,
        // and does not show it again at the end. deleted drops it. othersWrote also loses id 20
        // and gains id 26 at the end.
        QStringList renamed = people;
        renamed[2] = QStringLiteral("3|edited");
        QStringList moved = people;
        moved.removeAt(2);
        moved.insert(2, QStringLiteral("100|P3"));
        QStringList deleted = people;
        deleted.removeAt(2);
        QStringList othersWrote = renamed;
        othersWrote.removeAt(19);
        othersWrote << QStringLiteral("26|new");
        // A packet of 5 and row 2 put the cursor on row 3 of five held. A delete leaves four held,
        // and an insert adds one to make six.
        QTest::newRow("a cell edited") << "people" << 5 << 2 << "edit name" << "" << 5 << renamed;
        QTest::newRow("the key edited past the rows to come") << "people" << 5 << 2 << "edit id" << "" << 5 << moved;
        QTest::newRow("a row deleted") << "people" << 5 << 2 << "delete" << "" << 4 << deleted;
        QTest::newRow("rows added and deleted by another connection meanwhile")
            << "people" << 5 << 2 << "edit name"
            << "INSERT INTO people (id, name) VALUES (26, 'new'); DELETE FROM people WHERE id = 20" << 5 << othersWrote;
        // nokey's first two rows are equal, so only the row id tells which one was edited; with a
        // packet of 1, two rows are held after moving to the second.
        QTest::newRow("rows alike, told apart by their row id")
            << "nokey" << 1 << 1 << "edit a" << "" << 2 << QStringList{"x|1", "edited|1", "y|2"};
        // loose has two NULL keys among the rows already read, so the edit first reads all five
        // rows.
        QTest::newRow("NULLs in the key of rows read")
            << "loose" << 1 << 2 << "edit v" << "" << 5 << QStringList{"|a", "|b", "c|edited", "d|d", "e|e"};
        QStringList inserted = people;
        // The inserted row goes before row 3 and takes id 26 from the database.
        inserted.insert(2, QStringLiteral("26|edited"));
        QTest::newRow("a row inserted, its key given by the database")
            << "people" << 5 << 2 << "insert name" << "" << 6 << inserted;
        QStringList insertedWithKey = people;
        insertedWithKey.insert(2, QStringLiteral("100|edited"));
        QTest::newRow("a row inserted with its key")
            << "people" << 5 << 2 << "insert id name" << "" << 6 << insertedWithKey;
        QStringList insertedMeanwhile = inserted;
        // inserted has the new row at index 2, so index 20 is id 20 again, which the other
        // connection deletes.
        insertedMeanwhile.removeAt(20);
        insertedMeanwhile << QStringLiteral("27|new");
        QTest::newRow("a row inserted, rows added and deleted by another connection meanwhile")
            << "people" << 5 << 2 << "insert name"
            << "INSERT INTO people (id, name) VALUES (27, 'new'); DELETE FROM people WHERE id = 20" << 6
            << insertedMeanwhile;
        // Inserted before the second x|1; its b stays NULL and reads as empty.
        QTest::newRow("a row inserted among rows alike")
            << "nokey" << 1 << 1 << "insert a" << "" << 3 << QStringList{"x|1", "edited|", "x|1", "y|2"};
        // Again all five rows are read first; the new row then sits before c, and six rows are
        // held.
        QTest::newRow("a row inserted among NULLs in the key")
            << "loose" << 1 << 2 << "insert v" << "" << 6 << QStringList{"|a", "|b", "|edited", "c|c", "d|d", "e|e"};
    }
    void writesWhileRowsAreToCome()
    {
        QFETCH(QString, table);
        QFETCH(int, packet);
        QFETCH(int, row);
        QFETCH(QString, change);
        QFETCH(QString, others);
        QFETCH(int, heldAfter);
        QFETCH(QStringList, rows);
        Database db;
        TSqlTableDataSet t;
        db.Bind(t);
        t.SetTableName(table);
        t.SetPacketRecords(packet);
        t.Open();
        // MoveBy(row) from row 1 makes row+1 current, which RecNo checks after the write.
        t.MoveBy(row);
        // Rows must still be pending, so the write happens in the middle of the read.
        QVERIFY(t.CanFetchMore());
        if (change == QLatin1String("delete")) {
            t.Delete();
        } else {
            // The words after the first name the fields to set: id gets 100, and any other field
            // gets 'edited'.
            const QStringList fields = change.split(QLatin1Char(' ')).mid(1);
            if (change.startsWith(QLatin1String("insert")))
                t.Insert();
            else
                t.Edit();
            for (const QString &field : fields) {
                if (field == QLatin1String("id"))
                    t.FieldByName(field)->SetAsInteger(100);
                else
                    t.FieldByName(field)->SetAsString(QStringLiteral("edited"));
            }
            t.Post();
        }
        QCOMPARE(t.FetchedRecordCount(), heldAfter);
        QCOMPARE(t.RecNo(), row + 1);
        // The other connection's statements run after the write and before the rest is read.
        for (const QString &statement : others.split(QStringLiteral("; "), Qt::SkipEmptyParts))
            db.Exec(statement);
        QStringList read;
        // Reading from the start pulls in the remaining packets; the first two fields of each row
        // are compared with the expected list.
        for (t.First(); !t.Eof(); t.Next())
            read << t.Fields()[0]->AsString() + QLatin1Char('|') + t.Fields()[1]->AsString();
        QCOMPARE(read, rows);
        // The file holds exactly as many rows as the dataset read.
        QCOMPARE(db.Rows(QStringLiteral("SELECT count(*) FROM ") + table), QStringList{QString::number(rows.size())});
    }

    void viewIsReadOnly()
    {
        Database db;
        // rich is a view: a salary above 150 means ids 16 to 25, ten rows. It has no key columns,
        // so editing is refused.
        auto table = db.OpenTable(QStringLiteral("rich"));
        TSqlTableDataSet &t = *table;
        QVERIFY(t.KeyFields().isEmpty());
        QCOMPARE(t.RecordCount(), 10);
        QCOMPARE(ErrorOf([&] { t.Edit(); }), QStringLiteral("Cannot modify a read-only dataset"));
    }

    void failedPostKeepsTheRecord()
    {
        Database db;
        auto table = db.OpenTable(QStringLiteral("people"));
        TSqlTableDataSet &t = *table;
        t.Append();
        t.FieldByName(QStringLiteral("salary"))->SetAsFloat(12.5);
        // name is NOT NULL, so the insert fails with SQLite's constraint text.
        QVERIFY(ErrorOf([&] { t.Post(); }).contains(QStringLiteral("NOT NULL constraint failed: people.name")));
        // The failed Post leaves the record in insert state with its values, so it can be
        // completed and posted again; it then gets id 26.
        QCOMPARE(t.State(), dsInsert);
        QCOMPARE(t.FieldByName(QStringLiteral("salary"))->AsFloat(), 12.5);
        t.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("late"));
        t.Post();
        QCOMPARE(db.Rows(QStringLiteral("SELECT name, salary FROM people WHERE id = 26")), QStringList{"late|12.5"});
    }

    void rowGoneElsewhere()
    {
        Database db;
        auto table = db.OpenTable(QStringLiteral("people"));
        TSqlTableDataSet &t = *table;
        // Row 1 is deleted through the other connection while the dataset still shows it.
        db.Exec(QStringLiteral("DELETE FROM people WHERE id = 1"));
        t.Edit();
        t.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("ghost"));
        // The update matches no row, which Post reports as a lost row while leaving the edit open.
        QCOMPARE(ErrorOf([&] { t.Post(); }),
                 QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read."));
        QCOMPARE(t.State(), dsEdit);
        t.Cancel();
        // Refresh rereads the table: id 2 is now first, and 24 rows remain.
        t.Refresh();
        QCOMPARE(t.FieldByName(QStringLiteral("id"))->AsInteger(), 2);
        QCOMPARE(t.RecordCount(), 24);
    }

    void unchangedEditWritesNothing()
    {
        Database db;
        // The trigger adds 1 to b in each of nokey's three rows for every people row updated, so
        // the sum of b, 4 at the start, rises by 3 per row written.
        db.Exec(QStringLiteral("CREATE TRIGGER touched AFTER UPDATE ON people BEGIN UPDATE nokey SET b = b + 1; END"));
        auto table = db.OpenTable(QStringLiteral("people"));
        TSqlTableDataSet &t = *table;
        // An Edit and Post with nothing changed sends no UPDATE, so the sum stays 4.
        t.Edit();
        t.Post();
        QCOMPARE(db.Rows(QStringLiteral("SELECT sum(b) FROM nokey")), QStringList{"4"});
        t.Edit();
        // One real change writes one row: 4 + 3 = 7. The text '11' is stored as the number 11.
        t.FieldByName(QStringLiteral("salary"))->SetAsString(QStringLiteral("11"));
        t.Post();
        QCOMPARE(db.Rows(QStringLiteral("SELECT sum(b) FROM nokey")), QStringList{"7"});
        QCOMPARE(db.Rows(QStringLiteral("SELECT name, salary FROM people WHERE id = 1")), QStringList{"P1|11"});
    }

    void filterIsACondition()
    {
        Database db;
        TSqlTableDataSet t;
        db.Bind(t);
        t.SetTableName(QStringLiteral("people"));
        // The filter text becomes an SQL condition: Bergen ids with a salary above 100 give 7
        // rows.
        t.SetFilter(QStringLiteral("city = 'Bergen' AND salary > 100"));
        t.SetFiltered(true);
        t.Open();
        QCOMPARE(t.RecordCount(), 7);
        // With only the text condition, IsSequenced stays true.
        QVERIFY(t.IsSequenced());
        // Changing the filter of an open dataset rereads it: only id 25 has a salary of 250 or
        // more.
        t.SetFilter(QStringLiteral("salary >= 250"));
        QCOMPARE(t.RecordCount(), 1);
        t.SetFiltered(false);
        QCOMPARE(t.RecordCount(), 25);
        // The handler keeps ids divisible by 5; the filter text salary >= 250 is still set, and
        // the current row after filtering is id 25, which passes both.
        t.OnFilterRecord = [](TDataSet *d, bool &accept) { accept = d->FieldByName(QStringLiteral("id"))->AsInteger() % 5 == 0; };
        t.SetFiltered(true);
        // With a record handler set, IsSequenced reports false.
        QVERIFY(!t.IsSequenced());
        QCOMPARE(t.FieldByName(QStringLiteral("id"))->AsInteger(), 25);
        // A bad filter on an open, filtered dataset raises SQLite's syntax error at once.
        QCOMPARE(ErrorOf([&] { t.SetFilter(QStringLiteral("no such column = 1")); }), QStringLiteral("near \"such\": syntax error"));
        // The bad text stays set, so reopening fails the same way and leaves the dataset closed.
        QCOMPARE(ErrorOf([&] { t.Close(); t.Open(); }), QStringLiteral("near \"such\": syntax error"));
        QVERIFY(!t.Active());
    }
};

// Generates main for this test class; the moc include supplies its Q_OBJECT code.
QTEST_MAIN(TestSqlDataSet)
#include "tst_sqldataset.moc"

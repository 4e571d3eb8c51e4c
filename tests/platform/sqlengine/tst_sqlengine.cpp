/*
 * Tests an SQL engine that runs statements over in-memory datasets registered under aliases. Each
 * test builds fresh People and Cities tables and registers them. Results are checked through
 * rowsOf for queries, and through ExecSQL's row count plus the rows left in the dataset for
 * changes. Inserts must convert text to the field types, and deletes must still hit the right
 * rows. HookLog records the Begin, Commit and Rollback hooks, to require one transaction per
 * changing statement and a rollback when a statement or its commit fails. The rest covers refusals
 * and a dataset deleted while still registered.
 */
#include "platform/dataset/memorydataset.h"
#include "platform/dataset/sqldataset.h"
#include "platform/sqlengine/sqlengine.h"
#include "support/errormessage.h"

#include <QtTest>

#include <memory>

namespace {

// People(id, name, born, score, active) and Cities(person, city) in memory.
struct Tables
{
    // Each table is opened before its rows are appended. Cid's null birth date matters for the
    // ordering and aggregate cases.
    Tables()
    {
        people.FieldDefs().Add(QStringLiteral("id"), ftInteger);
        people.FieldDefs().Add(QStringLiteral("name"), ftString, 20);
        people.FieldDefs().Add(QStringLiteral("born"), ftDate);
        people.FieldDefs().Add(QStringLiteral("score"), ftFloat);
        people.FieldDefs().Add(QStringLiteral("active"), ftBoolean);
        people.Open();
        const QList<QVariantList> rows = {
            {1, QStringLiteral("Ann"), QDate(1990, 1, 2), 1.5, true},
            {2, QStringLiteral("Bob"), QDate(1985, 6, 30), 2.25, false},
            {3, QStringLiteral("Cid"), QVariant(), 3.0, true},
            {4, QStringLiteral("Dee"), QDate(2001, 12, 31), 4.75, false},
            {5, QStringLiteral("Eve"), QDate(1970, 3, 4), 5.5, true},
        };
        for (const QVariantList &row : rows)
            people.AppendRecord(row);
        cities.FieldDefs().Add(QStringLiteral("person"), ftInteger);
        // The space in "city name" is why queries write it as [city name].
        cities.FieldDefs().Add(QStringLiteral("city name"), ftString, 20);
        cities.Open();
        cities.AppendRecord({1, QStringLiteral("Oslo")});
        cities.AppendRecord({3, QStringLiteral("Rome")});
        cities.AppendRecord({5, QStringLiteral("Lima")});
    }

    // Walks people from First to Eof, so the cursor ends past the last row.
    QStringList names()
    {
        QStringList list;
        for (people.First(); !people.Eof(); people.Next())
            list << people.FieldByName(QStringLiteral("name"))->AsVariant().toString();
        return list;
    }

    TMemoryDataSet people;
    TMemoryDataSet cities;
};

// Every row of a query, its values joined by "|".
QStringList rowsOf(TSqlEngine &engine, const QString &sql, const TSqlEngineParams &params = {})
{
    // The query is created with no owner and freed by the unique_ptr when this returns.
    std::unique_ptr<TSqlQueryDataSet> query(engine.CreateQuery(nullptr, sql, params));
    query->Open();
    QStringList rows;
    for (; !query->Eof(); query->Next()) {
        QStringList values;
        for (const TField *field : query->Fields())
            values << (field->IsNull() ? QStringLiteral("null") : field->AsVariant().toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Records the hooks of a table.
struct HookLog
{
    TSqlEngine::TTableHooks hooks()
    {
        // Each hook captures this, so the log must outlive the engine it is registered with. The
        // tests declare it before the engine, so it is destroyed after it.
        return {[this] { calls << QStringLiteral("Begin"); },
                [this] {
                    calls << QStringLiteral("Commit");
                    // The call is logged before the throw, so a failed commit still shows in
                    // calls, followed by the engine's Rollback.
                    if (failCommit)
                        throw EDatabaseError(QStringLiteral("Disk full"));
                },
                [this] { calls << QStringLiteral("Rollback"); }};
    }
    QStringList calls;
    bool failCommit = false;
};

} // namespace

class TestSqlEngine : public QObject
{
    Q_OBJECT
private slots:
    void selects_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("typed values") << "SELECT id, name, born, score, active FROM people WHERE id IN (1, 3)"
                                      << QStringList{"1|Ann|1990-01-02|1.5|true", "3|Cid|null|3|true"};
        // score > 2 leaves Bob, Cid, Dee and Eve. Ordered by born descending, Cid's null sorts
        // last. "People" matches the table registered as "people".
        QTest::newRow("where and order by") << "SELECT name FROM People WHERE score > 2 ORDER BY born DESC"
                                            << QStringList{"Dee", "Bob", "Eve", "Cid"};
        // ORDER BY 2 sorts by the city column: Lima, Oslo, Rome.
        QTest::newRow("join with a bracketed name") << "SELECT p.name, c.[city name] FROM people p JOIN [cities] c "
                                                       "ON c.person = p.id ORDER BY 2"
                                                    << QStringList{"Eve|Lima", "Ann|Oslo", "Cid|Rome"};
        // count(*) counts all five rows, min(born) skips Cid's null, and sum(active) adds the
        // three true values to 3.
        QTest::newRow("aggregate over a date") << "SELECT count(*), min(born), sum(active) FROM people"
                                               << QStringList{"5|1970-03-04|3"};
        QTest::newRow("by row id") << "SELECT name FROM people WHERE rowid = (SELECT max(rowid) FROM people)"
                                   << QStringList{"Eve"};
        // A text row id matches no row rather than raising an error.
        QTest::newRow("row id given as text finds nothing") << "SELECT name FROM people WHERE rowid = 'x'"
                                                            << QStringList{};
    }
    void selects()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, rows);
        // The tables are declared before the engine, so the datasets it points to outlive it.
        Tables t;
        TSqlEngine engine;
        engine.RegisterDataSet(QStringLiteral("people"), &t.people);
        engine.RegisterDataSet(QStringLiteral("cities"), &t.cities);
        QCOMPARE(rowsOf(engine, sql), rows);
    }

    void changesGoThroughTheDataset_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("affected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("insert") << "INSERT INTO people (id, name, born) VALUES (6, 'Fay', '1999-09-09')" << 1
                                << QStringList{"Ann", "Bob", "Cid", "Dee", "Eve", "Fay"};
        // Ann, Cid and Eve are active, so three names change.
        QTest::newRow("update several") << "UPDATE people SET name = upper(name) WHERE active" << 3
                                        << QStringList{"ANN", "Bob", "CID", "Dee", "EVE"};
        // the row ids SQLite collects first must still name the same rows
        // after the first of them is deleted
        QTest::newRow("delete rows 2 and 3") << "DELETE FROM people WHERE id IN (2, 3)" << 2
                                             << QStringList{"Ann", "Dee", "Eve"};
        // id % 2 = 1 removes ids 1, 3 and 5, leaving Bob and Dee.
        QTest::newRow("delete every other row") << "DELETE FROM people WHERE id % 2 = 1" << 3
                                                << QStringList{"Bob", "Dee"};
        QTest::newRow("update matching nothing") << "UPDATE people SET name = 'x' WHERE id > 99" << 0
                                                 << QStringList{"Ann", "Bob", "Cid", "Dee", "Eve"};
        // -1 means the statement reports no row count, unlike the 0 of an update that matched
        // nothing.
        QTest::newRow("statement that changes no rows") << "CREATE TABLE scratch(a)" << -1
                                                        << QStringList{"Ann", "Bob", "Cid", "Dee", "Eve"};
    }
    void changesGoThroughTheDataset()
    {
        QFETCH(QString, sql);
        QFETCH(int, affected);
        QFETCH(QStringList, names);
        Tables t;
        TSqlEngine engine;
        engine.RegisterDataSet(QStringLiteral("people"), &t.people);
        QCOMPARE(engine.ExecSQL(sql, {}), affected);
        QCOMPARE(t.names(), names);
    }

    void insertedValuesAreTyped()
    {
        Tables t;
        TSqlEngine engine;
        engine.RegisterDataSet(QStringLiteral("people"), &t.people);
        // Parameter names match regardless of case (:id with ID, :Name with name), and the unused
        // parameter is ignored. The texts '2020-02-29' and 'true' must be stored as a date and a
        // boolean.
        engine.ExecSQL(QStringLiteral("INSERT INTO people VALUES (:id, :Name, :born, :score, 'true')"),
                       {{QStringLiteral("ID"), 7}, {QStringLiteral("name"), QStringLiteral("Gus")},
                        {QStringLiteral("born"), QStringLiteral("2020-02-29")}, {QStringLiteral("score"), 0.5},
                        {QStringLiteral("unused"), 1}});
        // Last moves to the row just appended.
        t.people.Last();
        QCOMPARE(t.people.FieldByName(QStringLiteral("id"))->AsVariant().toInt(), 7);
        QCOMPARE(t.people.FieldByName(QStringLiteral("name"))->AsVariant().toString(), QStringLiteral("Gus"));
        QCOMPARE(t.people.FieldByName(QStringLiteral("born"))->AsVariant().toDate(), QDate(2020, 2, 29));
        QCOMPARE(t.people.FieldByName(QStringLiteral("score"))->AsVariant().toDouble(), 0.5);
        QCOMPARE(t.people.FieldByName(QStringLiteral("active"))->AsVariant().toBool(), true);
        QCOMPARE(rowsOf(engine, QStringLiteral("SELECT name FROM people WHERE id = :id"), {{QStringLiteral("id"), 7}}),
                 QStringList{QStringLiteral("Gus")});
    }

    void oneBeginAndCommitPerStatement()
    {
        Tables t;
        HookLog log;
        TSqlEngine engine;
        engine.RegisterDataSet(QStringLiteral("people"), &t.people, log.hooks());
        // A SELECT must call no hooks at all.
        rowsOf(engine, QStringLiteral("SELECT * FROM people"));
        QVERIFY(log.calls.isEmpty());
        engine.ExecSQL(QStringLiteral("UPDATE people SET score = score + 1"), {});
        // Updating all five rows still gives exactly one Begin and one Commit.
        QCOMPARE(log.calls, QStringList({"Begin", "Commit"}));
    }

    void failingStatementRollsBack()
    {
        Tables t;
        HookLog log;
        TSqlEngine engine;
        engine.RegisterDataSet(QStringLiteral("people"), &t.people, log.hooks());
        // the third row's date is no date: the first two rows were changed by then
        const QString error = ErrorOf([&] {
            engine.ExecSQL(QStringLiteral("UPDATE people SET born = CASE WHEN id = 3 THEN 'soon' ELSE born END, "
                                          "name = 'x'"), {});
        });
        QVERIFY2(!error.isEmpty(), "the update must fail");
        QCOMPARE(log.calls, QStringList({"Begin", "Rollback"}));
        // The dataset must be back in browse state, not left editing the row that failed.
        QCOMPARE(t.people.State(), dsBrowse);
    }

    void failingCommitFailsTheStatement()
    {
        Tables t;
        HookLog log;
        log.failCommit = true;
        TSqlEngine engine;
        engine.RegisterDataSet(QStringLiteral("people"), &t.people, log.hooks());
        QCOMPARE(ErrorOf([&] { engine.ExecSQL(QStringLiteral("DELETE FROM people WHERE id = 1"), {}); }),
                 QStringLiteral("Disk full"));
        // Commit is called and throws, then the engine calls Rollback; the commit's message
        // reaches the caller unchanged.
        QCOMPARE(log.calls, QStringList({"Begin", "Commit", "Rollback"}));
    }

    void refusals()
    {
        Tables t;
        TSqlEngine engine;
        engine.RegisterDataSet(QStringLiteral("people"), &t.people);
        // The fourth argument makes cities read-only; the empty braces pass no hooks.
        engine.RegisterDataSet(QStringLiteral("cities"), &t.cities, {}, true);
        // Aliases are compared regardless of case, so "PEOPLE" clashes with "people".
        QCOMPARE(ErrorOf([&] { engine.RegisterDataSet(QStringLiteral("PEOPLE"), &t.cities); }),
                 QStringLiteral("Alias already exists"));
        QCOMPARE(ErrorOf([&] { engine.ExecSQL(QStringLiteral("DELETE FROM cities"), {}); }),
                 QStringLiteral("Table cities is read-only"));
        // The refused DELETE must leave all three city rows.
        QCOMPARE(t.cities.RecordCount(), 3);
        QVERIFY(ErrorOf([&] { engine.ExecSQL(QStringLiteral("UPDATE people SET rowid = 9 WHERE id = 1"), {}); })
                    .contains(QStringLiteral("cannot be set")));
        QVERIFY(!ErrorOf([&] { engine.ExecSQL(QStringLiteral("SELECT * FROM nowhere"), {}); }).isEmpty());
        // name holds 20 characters: a longer value is refused, not cut
        QCOMPARE(ErrorOf([&] { engine.ExecSQL(QStringLiteral("UPDATE people SET name = 'Bartholomew Alexander' WHERE id = 2"), {}); }),
                 QStringLiteral("The value 'Bartholomew Alexander' is longer than the 20 characters of field 'name'"));
        // The refused update leaves Bob's name unchanged.
        QCOMPARE(t.names().at(1), QStringLiteral("Bob"));
    }

    void aDatasetGoneFailsInsteadOfCrashing()
    {
        TSqlEngine engine;
        // Never opened and holding no rows, so count(*) gives 0.
        auto *people = new TMemoryDataSet;
        people->FieldDefs().Add(QStringLiteral("id"), ftInteger);
        engine.RegisterDataSet(QStringLiteral("people"), people);
        QCOMPARE(rowsOf(engine, QStringLiteral("SELECT count(*) FROM people")), QStringList{QStringLiteral("0")});
        // Deleting the dataset while it is still registered must make the next query fail with an
        // error, not reach freed memory.
        delete people;
        QCOMPARE(ErrorOf([&] { rowsOf(engine, QStringLiteral("SELECT * FROM people")); }),
                 QStringLiteral("Table people is no longer available"));
    }
};

QTEST_MAIN(TestSqlEngine)
#include "tst_sqlengine.moc"

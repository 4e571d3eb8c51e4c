/*
 * Tests how TSqlDialect variants steer the SQL the datasets build: quoting and case folding of
 * names, how a new row's key is learned after an insert, how an update's row count is read, and
 * whether a connection may have only one statement with rows pending. Small dialect subclasses
 * override single hooks, and the SQLite-based variant exposes public fields that each test sets
 * before binding a dataset with db.Bind(dataset, dialect). Each test works on its own SQLite file
 * and checks both what the dataset shows and what db.Rows reads from the file.
 */
#include "support/errormessage.h"
#include "support/sqlitefile.h"
#include "platform/core/exceptions.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/sqldataset.h"
#include "platform/dataset/sqlitedialect.h"

#include <QtTest>

namespace {

// Names as other databases quote and fold them.
class TBracketDialect : public TSqlDialect
{
public:
    // Brackets take the place of double quotes; only the closing one is doubled inside a name, as
    // in a]b giving [a]]b].
    QChar OpenQuote() const override { return QLatin1Char('['); }
    QChar CloseQuote() const override { return QLatin1Char(']'); }
    // Quotes each dot-separated part on its own, so dbo.T becomes [dbo].[T], while QuoteName
    // treats the whole name as one.
    QString QuoteTableName(const QString &name) const override
    {
        QStringList parts;
        for (const QString &part : name.split(QLatin1Char('.')))
            parts << QuoteIdentifier(part);
        return parts.join(QLatin1Char('.'));
    }
};

class TUpperDialect : public TSqlDialect
{
public:
    // Unquoted names fold to capitals, so a name with small letters must be quoted to keep its
    // case.
    TNameCase UnquotedCase() const override { return TNameCase::Upper; }
};

// SQLite, with one of the other ways of learning a new row's key, of
// counting updated rows, or of running statements.
class TVariantDialect : public TSQLiteDialect
{
public:
    // The hooks return public fields that a test sets before binding; the defaults are RETURNING,
    // no changed-row counting and several active statements.
    TNewRowKey NewRowKey() const override { return m_newRowKey; }
    // Used when the key is learned by a query after the insert; in SQLite this returns the row id
    // of the last insert.
    QString NewRowKeyQuery() const override { return QStringLiteral("SELECT last_insert_rowid()"); }
    bool CountsChangedRows() const override { return m_countsChangedRows; }
    bool OneActiveStatement() const override { return m_oneActiveStatement; }

    TNewRowKey m_newRowKey = TNewRowKey::Returning;
    bool m_countsChangedRows = false;
    bool m_oneActiveStatement = false;
};

class Database : public SQLiteFile
{
public:
    // In people, ids run 1 to 25 and city is left to its Oslo default; codes gets its key from a
    // random default expression; loose has no declared key.
    Database()
        : SQLiteFile({QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, city TEXT DEFAULT 'Oslo')"),
                      QStringLiteral("CREATE TABLE codes (code TEXT PRIMARY KEY DEFAULT ('c' || (random() & 65535)), "
                                     "name TEXT)"),
                      QStringLiteral("CREATE TABLE loose (name TEXT, city TEXT DEFAULT 'Oslo')"),
                      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25) "
                                     "INSERT INTO people (id, name) SELECT i, 'P' || i FROM n")})
    {
    }
};

// The values of the current record, joined by "|".
QString Current(const TDataSet &dataSet)
{
    // NULL fields show as the word NULL, so a value never read back differs from an empty one.
    QStringList values;
    for (const TField *field : dataSet.Fields())
        values << (field->IsNull() ? QStringLiteral("NULL") : field->AsString());
    return values.join(QLatin1Char('|'));
}

} // namespace

class TestSqlDialect : public QObject
{
    Q_OBJECT

private slots:
    void quotingNames_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("table");
        // Columns: the dialect to build, the name, QuoteName's result and QuoteTableName's. Plain
        // names stay bare; reserved words, blanks and quotes force quoting, with inner quotes
        // doubled.
        QTest::newRow("plain") << "standard" << "Orders" << "Orders" << "Orders";
        QTest::newRow("reserved word") << "standard" << "order" << "\"order\"" << "\"order\"";
        QTest::newRow("blank and quote") << "standard" << "a \"b\"" << "\"a \"\"b\"\"\"" << "\"a \"\"b\"\"\"";
        QTest::newRow("brackets: the closing one doubled") << "brackets" << "a]b" << "[a]]b]" << "[a]]b]";
        QTest::newRow("brackets: each part of a table name") << "brackets" << "dbo.T" << "[dbo.T]" << "[dbo].[T]";
        QTest::newRow("folding to capitals keeps capitals") << "upper" << "EMPLOYEE" << "EMPLOYEE" << "EMPLOYEE";
        QTest::newRow("folding to capitals quotes small letters") << "upper" << "Employee" << "\"Employee\""
                                                                   << "\"Employee\"";
        QTest::newRow("SQLite keyword") << "sqlite" << "abort" << "\"abort\"" << "\"abort\"";
        QTest::newRow("SQLite plain") << "sqlite" << "people" << "people" << "people";
    }
    void quotingNames()
    {
        QFETCH(QString, dialect);
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QFETCH(QString, table);
        // Any name other than brackets, upper or sqlite uses the base dialect.
        std::unique_ptr<TSqlDialect> d;
        if (dialect == QLatin1String("brackets"))
            d = std::make_unique<TBracketDialect>();
        else if (dialect == QLatin1String("upper"))
            d = std::make_unique<TUpperDialect>();
        else if (dialect == QLatin1String("sqlite"))
            d = std::make_unique<TSQLiteDialect>();
        else
            d = std::make_unique<TSqlDialect>();
        QCOMPARE(d->QuoteName(name), quoted);
        QCOMPARE(d->QuoteTableName(name), table);
    }

    // A row just appended is read back by its key, as the dialect learns it:
    // the database's defaults show. Without a way to learn it, the row shows
    // what was written.
    void newRowKey_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("stored");
        using K = TSqlDialect::TNewRowKey;
        // Every way that learns the key reads the row back, so city shows the database's Oslo
        // default.
        QTest::newRow("returning") << int(K::Returning) << "people" << "26|new|Oslo" << QStringList{"26|new|Oslo"};
        QTest::newRow("last insert id") << int(K::LastInsertId) << "people" << "26|new|Oslo"
                                        << QStringList{"26|new|Oslo"};
        QTest::newRow("a query after the insert") << int(K::Query) << "people" << "26|new|Oslo"
                                                  << QStringList{"26|new|Oslo"};
        // Without a key, the row is not reread: id and city stay NULL in the dataset, though the
        // file holds 26 and Oslo.
        QTest::newRow("not learned") << int(K::None) << "people" << "NULL|new|NULL" << QStringList{"26|new|Oslo"};
        // loose has no key column, so its row is found by row id, and its default still shows.
        QTest::newRow("returning a row id") << int(K::Returning) << "loose" << "new|Oslo" << QStringList{"new|Oslo"};
    }
    void newRowKey()
    {
        QFETCH(int, way);
        QFETCH(QString, table);
        QFETCH(QString, shown);
        QFETCH(QStringList, stored);
        Database db;
        auto dialect = std::make_shared<TVariantDialect>();
        // The int from the data row is cast back to the enum.
        dialect->m_newRowKey = TSqlDialect::TNewRowKey(way);
        TSqlTableDataSet t;
        db.Bind(t, dialect);
        t.SetTableName(table);
        t.Open();
        t.Append();
        t.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("new"));
        t.Post();
        QCOMPARE(Current(t), shown);
        QCOMPARE(db.Rows(QStringLiteral("SELECT * FROM %1 WHERE name = 'new'").arg(table)), stored);
    }

    // A key the database fills in that is no row id: SQLite's last insert
    // id is the row id, so only RETURNING finds the row again.
    void defaultKeyComesBack()
    {
        Database db;
        TSqlTableDataSet t;
        // The default expression picks a random code, so the test reads the code from the file
        // instead of predicting it.
        db.Bind(t, std::make_shared<TSQLiteDialect>());
        t.SetTableName(QStringLiteral("codes"));
        t.Open();
        t.Append();
        t.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("first"));
        t.Post();
        const QStringList stored = db.Rows(QStringLiteral("SELECT code FROM codes"));
        QCOMPARE(stored.size(), 1);
        // The dataset shows the code the database chose.
        QCOMPARE(t.FieldByName(QStringLiteral("code"))->AsString(), stored.first());
        // The edit finds the row through that code; the final check shows the rename reached it.
        t.Edit();
        t.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("renamed"));
        t.Post();
        QCOMPARE(db.Rows(QStringLiteral("SELECT code, name FROM codes")), QStringList{stored.first() + "|renamed"});
    }

    // An UPDATE that leaves the row as it was counts no row where a database
    // counts changed rows: that is no lost row. A row that is gone still is.
    void changedRowsCount()
    {
        Database db;
        // SQLite skips the update of a row this trigger refuses: a matched row, counted as none
        db.Exec(QStringLiteral("CREATE TRIGGER same BEFORE UPDATE ON people WHEN new.name = old.name "
                               "BEGIN SELECT RAISE(IGNORE); END"));
        // The same file and trigger serve both passes, once without and once with changed-row
        // counting.
        for (const bool countsChanged : {false, true}) {
            auto dialect = std::make_shared<TVariantDialect>();
            dialect->m_countsChangedRows = countsChanged;
            TSqlTableDataSet t;
            db.Bind(t, dialect);
            t.SetTableName(QStringLiteral("people"));
            t.Open();
            t.Edit();
            // P1 is the name already stored, so the trigger ignores the update and SQLite reports
            // zero rows; only a dialect that counts changed rows takes that as success.
            t.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("P1"));
            const QString lost = QStringLiteral(
                "Row cannot be located for updating. Some values may have been changed since it was last read.");
            // An empty string is expected when Post succeeds.
            QCOMPARE(ErrorOf([&] { t.Post(); }), countsChanged ? QString() : lost);
            t.Cancel();
            // Row 2 is deleted behind the dataset, so its update matches nothing and counts as
            // lost under either setting.
            db.Exec(QStringLiteral("DELETE FROM people WHERE id = 2"));
            t.Next();
            t.Edit();
            t.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("ghost"));
            QCOMPARE(ErrorOf([&] { t.Post(); }), lost);
            // Putting row 2 back restores the rows for the next pass.
            db.Exec(QStringLiteral("INSERT INTO people (id, name) VALUES (2, 'P2')"));
        }
    }

    // Where a connection can have one statement with rows pending, another
    // statement first has the rows of the other datasets read to the end.
    void oneActiveStatement()
    {
        Database db;
        for (const bool one : {false, true}) {
            auto dialect = std::make_shared<TVariantDialect>();
            dialect->m_oneActiveStatement = one;
            TSqlQueryDataSet first;
            TSqlQueryDataSet second;
            db.Bind(first, dialect);
            db.Bind(second, dialect);
            // Only first reads in packets, so ten of 25 rows are held after Open.
            first.SetPacketRecords(10);
            first.SetSQL(QStringLiteral("SELECT id FROM people ORDER BY id"));
            second.SetSQL(QStringLiteral("SELECT count(*) FROM people"));
            first.Open();
            QCOMPARE(first.FetchedRecordCount(), 10);
            // When only one active statement is allowed, opening second first reads all of first's
            // rows, leaving nothing to fetch; otherwise first keeps its ten rows with more
            // pending.
            second.Open();
            QCOMPARE(first.FetchedRecordCount(), one ? 25 : 10);
            QCOMPARE(first.CanFetchMore(), !one);
            // Either way, Last reaches id 25.
            first.Last();
            QCOMPARE(first.FieldByName(QStringLiteral("id"))->AsInteger(), 25);
        }
    }
};

// Generates main for the test class; the moc include adds its Q_OBJECT code.
QTEST_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"

// The row import into SQL tables: one transaction, rows found and written by
// key without reading the table, and what happens around failures.
#include "data/connection/connection.h"
#include "data/kinds/ado/connectionado.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/memorydataset.h"
#include "support/sqlitefile.h"
#include "support/testservers.h"

#include <QProcess>
#include <QtSql>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// The source and target files of an import, and what the target holds.
class Files
{
public:
    Files(const QStringList &source, const QStringList &target)
    {
        Make(SourcePath(), source);
        Make(TargetPath(), target);
    }
    QString SourcePath() const { return m_dir.filePath(QStringLiteral("s.db")); }
    QString TargetPath() const { return m_dir.filePath(QStringLiteral("t.db")); }

    // Rows of a query on the target, read on a connection of their own:
    // values joined by "|", NULL for null.
    QStringList Rows(const QString &select) const
    {
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(TargetPath());
            db.open();
            QSqlQuery q(db);
            if (!q.exec(select))
                return {q.lastError().text()};
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
                rows << values.join(QLatin1Char('|'));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return rows;
    }

private:
    static void Make(const QString &path, const QStringList &statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
            db.setDatabaseName(path);
            db.open();
            for (const QString &statement : statements) {
                QSqlQuery q(db);
                if (!q.exec(statement))
                    qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("make"));
    }

    QTemporaryDir m_dir;
};

std::unique_ptr<TConnectionSQLite> OpenSQLite(const QString &path)
{
    auto connection = std::make_unique<TConnectionSQLite>();
    connection->SetDatabaseName(path);
    connection->Open();
    return connection;
}

// The SQLite file at path through the SQLite kind, or through the ADO kind
// and SQLite's ODBC driver.
std::unique_ptr<TConnection> OpenTarget(bool odbc, const QString &path)
{
    if (!odbc)
        return OpenSQLite(path);
    auto ado = std::make_unique<TConnectionADO>();
    ado->SetPlainConnectionString(QStringLiteral("DRIVER={SQLite3};Database=") + path);
    ado->Open();
    return ado;
}

// Imports the rows of select on the source into table of the target: the
// rows written, or the error's message.
QString Import(const QString &sourcePath, TConnection &target, const QString &select, const QString &table,
               const QString &fields, const QString &keys, const QString &mode)
{
    auto source = OpenSQLite(sourcePath);
    std::unique_ptr<TDataSet> rows(source->CreateQuery(nullptr, select, {}));
    rows->Open();
    try {
        return QString::number(target.ImportData(*rows, table, fields, keys, mode));
    } catch (const Exception &e) {
        return e.message();
    }
}

// The child of importKilledLeavesTheTargetAsItWas: imports and is killed
// half-way, as a user's process may be.
int ImportAndDie(const QString &folder)
{
    OnImportProgress = [](int percent) {
        if (percent >= 50)
            std::raise(SIGKILL);
    };
    auto target = OpenSQLite(folder + QStringLiteral("/t.db"));
    Import(folder + QStringLiteral("/s.db"), *target, QStringLiteral("select k, n from s"), QStringLiteral("t"),
           QStringLiteral("id, name"), QStringLiteral("id"), QStringLiteral("OVERWRITE"));
    return 0;   // not reached
}

const char ChildFolder[] = "TARVEL_IMPORT_CHILD";

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private slots:
    // A row the database refuses is counted as failed and leaves nothing
    // behind, not even what a trigger of its statement wrote; the rows
    // before and after it are written.
    void failingRowLeavesNothingOfItself_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("target");
        QTest::newRow("append") << QString() << QStringList{"1|one", "2|taken", "3|three", "9|was"};
        QTest::newRow("overwrite") << QStringLiteral("OVERWRITE") << QStringList{"1|one", "2|taken", "3|three", "9|was"};
    }
    void failingRowLeavesNothingOfItself()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, target);
        Files files({QStringLiteral("CREATE TABLE s (k, n)"),
                     QStringLiteral("INSERT INTO s VALUES (1, 'one'), (4, 'was'), (3, 'three')")},
                    {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE)"),
                     QStringLiteral("CREATE TABLE log (id)"),
                     QStringLiteral("CREATE TRIGGER logged BEFORE INSERT ON t BEGIN INSERT INTO log VALUES (new.id); END"),
                     QStringLiteral("INSERT INTO t VALUES (2, 'taken'), (9, 'was')"),
                     QStringLiteral("DELETE FROM log")});
        auto to = OpenSQLite(files.TargetPath());
        const QString result = Import(files.SourcePath(), *to, QStringLiteral("select k, n from s"), QStringLiteral("t"),
                                      QStringLiteral("id, name"), QStringLiteral("id"), mode);
        QVERIFY2(result.startsWith(QStringLiteral("2 rows imported, 1 rows failed; the first failed with: ")), qPrintable(result));
        QVERIFY2(result.contains(QStringLiteral("UNIQUE")), qPrintable(result));
        QCOMPARE(files.Rows(QStringLiteral("select id, name from t order by id")), target);
        QCOMPARE(files.Rows(QStringLiteral("select id from log order by id")), (QStringList{"1", "3"}));
        // the import's transaction is over
        QVERIFY(!to->InTransaction());
        QCOMPARE(files.Rows(QStringLiteral("select count(*) from t")), QStringList{"4"});
    }

    // An append writes rows many at a time; rows that fail among them fail
    // alone, wherever they stand, and are counted in order.
    void failingRowsAmongManyAppended()
    {
        Files files({QStringLiteral("CREATE TABLE s (k, n)"),
                     QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 250) "
                                    "INSERT INTO s SELECT i, CASE i WHEN 200 THEN NULL ELSE 'n' || i END FROM r")},
                    {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
                     QStringLiteral("INSERT INTO t VALUES (150, 'there'), (250, 'there')")});
        auto to = OpenSQLite(files.TargetPath());
        const QString result = Import(files.SourcePath(), *to, QStringLiteral("select k, n from s"), QStringLiteral("t"),
                                      QStringLiteral("id, name"), QString(), QString());
        const QString head = QStringLiteral("247 rows imported, 3 rows failed; the first failed with: ");
        QVERIFY2(result.startsWith(head) && result.contains(QStringLiteral("UNIQUE")), qPrintable(result));
        QCOMPARE(files.Rows(QStringLiteral("select count(*), sum(id), sum(name = 'there') from t")),
                 QStringList{QStringLiteral("249|%1|2").arg(250 * 251 / 2 - 200)});
    }

    // Inside the user's transaction the import is part of it: their Commit
    // or Rollback decides whether its rows stay.
    void userTransactionDecides_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::addColumn<QStringList>("target");
        QTest::newRow("commit") << true << QStringList{"1|one", "2|two", "3|three"};
        QTest::newRow("rollback") << false << QStringList{"1|one"};
    }
    void userTransactionDecides()
    {
        QFETCH(bool, commit);
        QFETCH(QStringList, target);
        Files files({QStringLiteral("CREATE TABLE s (k, n)"), QStringLiteral("INSERT INTO s VALUES (2, 'two'), (3, 'three')")},
                    {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"),
                     QStringLiteral("INSERT INTO t VALUES (1, 'one')")});
        auto to = OpenSQLite(files.TargetPath());
        to->StartTransaction();
        QCOMPARE(Import(files.SourcePath(), *to, QStringLiteral("select k, n from s"), QStringLiteral("t"),
                        QStringLiteral("id, name"), QString(), QString()),
                 QStringLiteral("2"));
        QVERIFY(to->InTransaction());
        // nothing is visible elsewhere before the user decides
        QCOMPARE(files.Rows(QStringLiteral("select id, name from t order by id")), QStringList{"1|one"});
        commit ? to->Commit() : to->Rollback();
        QCOMPARE(files.Rows(QStringLiteral("select id, name from t order by id")), target);
    }

    // Without a transaction of the user's the import's rows are committed
    // once, at its end: another connection sees none of them before.
    void oneTransactionCommittedAtTheEnd()
    {
        Files files({QStringLiteral("CREATE TABLE s (k)"), QStringLiteral("INSERT INTO s VALUES (1), (2), (3), (4)")},
                    {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)")});
        auto to = OpenSQLite(files.TargetPath());
        QStringList seenDuring;
        OnImportProgress = [&](int percent) {
            if (percent == 75)
                seenDuring = files.Rows(QStringLiteral("select count(*) from t"));
        };
        const QString result = Import(files.SourcePath(), *to, QStringLiteral("select k from s"), QStringLiteral("t"),
                                      QStringLiteral("id"), QString(), QString());
        OnImportProgress = nullptr;
        QCOMPARE(result, QStringLiteral("4"));
        QCOMPARE(seenDuring, QStringList{"0"});
        QCOMPARE(files.Rows(QStringLiteral("select count(*) from t")), QStringList{"4"});
    }

    void sourceWithoutRows_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("append") << QString();
        QTest::newRow("skip") << QStringLiteral("SKIP");
        QTest::newRow("overwrite") << QStringLiteral("OVERWRITE");
        QTest::newRow("delete") << QStringLiteral("DELETE");
    }
    void sourceWithoutRows()
    {
        QFETCH(QString, mode);
        Files files({QStringLiteral("CREATE TABLE s (k, n)")},
                    {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"),
                     QStringLiteral("INSERT INTO t VALUES (1, 'one')")});
        auto to = OpenSQLite(files.TargetPath());
        QList<int> progress;
        OnImportProgress = [&](int percent) { progress << percent; };
        const QString result = Import(files.SourcePath(), *to, QStringLiteral("select k, n from s"), QStringLiteral("t"),
                                      QStringLiteral("id, name"), QStringLiteral("id"), mode);
        OnImportProgress = nullptr;
        QCOMPARE(result, QStringLiteral("0"));
        QVERIFY(progress.isEmpty());
        QCOMPARE(files.Rows(QStringLiteral("select id, name from t")), QStringList{"1|one"});
    }

    // A key column that is not the table's key still finds and changes one
    // row, the one found, also among rows sharing the key's value; the row
    // is written by the table's own key (or row id), which may change too.
    void keyThatIsNotTheTablesKey_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("target");
        const QStringList tables{
            QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code TEXT, name TEXT)"),
            QStringLiteral("CREATE TABLE t (id INTEGER, code TEXT, name TEXT)"),
            QStringLiteral("CREATE TABLE t (id INTEGER, code TEXT, name TEXT, PRIMARY KEY (id, code)) WITHOUT ROWID")};
        const char *names[] = {"primary key", "row id", "two-column key"};
        for (int i = 0; i < tables.size(); ++i) {
            QTest::addRow("overwrite, %s", names[i]) << tables.at(i) << QStringLiteral("OVERWRITE") << QStringLiteral("3")
                                                     << QStringList{"3|b|z", "4|c|new c", "7|B|new b", "9|A|new a"};
            QTest::addRow("skip, %s", names[i]) << tables.at(i) << QStringLiteral("SKIP") << QStringLiteral("1")
                                                << QStringList{"1|a|x", "2|b|y", "3|b|z", "4|c|new c"};
            QTest::addRow("delete, %s", names[i]) << tables.at(i) << QStringLiteral("DELETE") << QStringLiteral("2")
                                                  << QStringList{"3|b|z"};
        }
    }
    void keyThatIsNotTheTablesKey()
    {
        QFETCH(QString, create);
        QFETCH(QString, mode);
        QFETCH(QString, result);
        QFETCH(QStringList, target);
        Files files({QStringLiteral("CREATE TABLE s (c, n, i)"),
                     QStringLiteral("INSERT INTO s VALUES ('A', 'new a', 9), ('B', 'new b', 7), ('c', 'new c', 4)")},
                    {create, QStringLiteral("INSERT INTO t VALUES (1, 'a', 'x'), (2, 'b', 'y'), (3, 'b', 'z')")});
        auto to = OpenSQLite(files.TargetPath());
        QCOMPARE(Import(files.SourcePath(), *to, QStringLiteral("select c, n, i from s"), QStringLiteral("t"),
                        QStringLiteral("code, name, id"), QStringLiteral("code"), mode),
                 result);
        QCOMPARE(files.Rows(QStringLiteral("select id, code, name from t order by id")), target);
    }

    // Text keys compare without regard to letter case, short and long ones,
    // letters beyond ASCII among them; a number key matches as a number.
    void keysDifferingInCase_data()
    {
        QTest::addColumn<QString>("sourceKey");
        QTest::addColumn<QString>("targetKey");
        QTest::newRow("short") << "abc" << "ABC";
        QTest::newRow("mixed") << "aBc1" << "AbC1";
        QTest::newRow("long") << "abcdefghij" << "ABCDEFGHIJ";
        QTest::newRow("beyond ascii") << QStringLiteral("straße-éa") << QStringLiteral("STRAßE-ÉA");
        QTest::newRow("no letters") << "12-34" << "12-34";
    }
    void keysDifferingInCase()
    {
        QFETCH(QString, sourceKey);
        QFETCH(QString, targetKey);
        Files files({QStringLiteral("CREATE TABLE s (k, n)"),
                     QStringLiteral("INSERT INTO s VALUES ('%1', 'new'), ('other', 'added')").arg(sourceKey)},
                    {QStringLiteral("CREATE TABLE t (code TEXT PRIMARY KEY, name TEXT)"),
                     QStringLiteral("INSERT INTO t VALUES ('%1', 'old'), ('zz', 'kept')").arg(targetKey)});
        auto to = OpenSQLite(files.TargetPath());
        QCOMPARE(Import(files.SourcePath(), *to, QStringLiteral("select k, n from s"), QStringLiteral("t"),
                        QStringLiteral("code, name"), QStringLiteral("code"), QStringLiteral("OVERWRITE")),
                 QStringLiteral("2"));
        QCOMPARE(files.Rows(QStringLiteral("select code, name from t order by name")),
                 (QStringList{QStringLiteral("other|added"), QStringLiteral("zz|kept"), sourceKey + QStringLiteral("|new")}));
    }

    // Keys are looked up many rows ahead where a statement's way to the
    // database costs more (here through ODBC): a key that the rows before it
    // write (the same key again, in other letter case or with trailing
    // blanks) finds what they wrote, across more rows than are looked up
    // together, as when each row is looked up alone (the SQLite kind).
    void keysLookedUpAhead_data()
    {
        QTest::addColumn<bool>("odbc");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("summary");   // rows, names "old ...", names "new ..."
        QTest::addColumn<QStringList>("special");
        for (const bool odbc : {false, true}) {
            const char *kind = odbc ? "ODBC" : "SQLite";
            QTest::addRow("%s, skip", kind) << odbc << QStringLiteral("SKIP") << QStringLiteral("602")
                                            << QStringList{"1202|600|600"}
                                            << QStringList{"NULL|no key", "k100|old 100", "k301|new 301", "k700|old 700",
                                                           "k700 |blank"};
            QTest::addRow("%s, overwrite", kind) << odbc << QStringLiteral("OVERWRITE") << QStringLiteral("1204")
                                                 << QStringList{"1202|0|1198"}
                                                 << QStringList{"NULL|no key", "K100|dup", "k301|dup2", "k700|new 700",
                                                                "k700 |blank"};
            QTest::addRow("%s, delete", kind) << odbc << QStringLiteral("DELETE") << QStringLiteral("600")
                                              << QStringList{"0|NULL|NULL"} << QStringList();
        }
    }
    void keysLookedUpAhead()
    {
        QFETCH(bool, odbc);
        QFETCH(QString, mode);
        QFETCH(QString, result);
        QFETCH(QStringList, summary);
        QFETCH(QStringList, special);
        if (odbc)
            REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration");
        // the source: k0 to k1199 in order, with a key again after k100 (other
        // letters), k301 (the same), k700 (a trailing blank) and k450 (none)
        Files files({QStringLiteral("CREATE TABLE s (i, k, n)"),
                     QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM r WHERE i < 1199) "
                                    "INSERT INTO s SELECT i, 'k' || i, 'new ' || i FROM r"),
                     QStringLiteral("INSERT INTO s VALUES (100.5, 'K100', 'dup'), (301.5, 'k301', 'dup2'), "
                                    "(700.5, 'k700 ', 'blank'), (450.5, NULL, 'no key')")},
                    {QStringLiteral("CREATE TABLE t (code TEXT, name TEXT)"), QStringLiteral("CREATE INDEX tc ON t (code)"),
                     QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 0 UNION ALL SELECT i + 2 FROM r WHERE i < 1198) "
                                    "INSERT INTO t SELECT 'k' || i, 'old ' || i FROM r")});
        auto to = OpenTarget(odbc, files.TargetPath());
        QCOMPARE(Import(files.SourcePath(), *to, QStringLiteral("select k, n from s order by i"), QStringLiteral("t"),
                        QStringLiteral("code, name"), QStringLiteral("code"), mode),
                 result);
        to->Close();
        QCOMPARE(files.Rows(QStringLiteral("select count(*), sum(name like 'old %'), sum(name like 'new %') from t")), summary);
        QCOMPARE(files.Rows(QStringLiteral("select code, name from t where code in ('K100', 'k100', 'k301', 'k700', 'k700 ') "
                                           "or code is null order by code")),
                 special);
    }

    // A SKIP into SQLite holds new rows back to write them together; a key
    // looked up alone writes them first where one of them may be the same
    // key to the database, also a value of another kind than its column's
    // (an integer in a TEXT column is its text there).
    void keyOfARowHeldBack_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("the same integer") << QStringLiteral("INTEGER") << QStringLiteral("(1, 'one'), (2, 'two'), (1, 'again')")
                                          << QStringLiteral("2") << QStringList{"1|one", "2|two"};
        QTest::newRow("a text in other letters") << QStringLiteral("TEXT")
                                                 << QStringLiteral("('ab', 'one'), ('c', 'two'), ('AB', 'again')")
                                                 << QStringLiteral("2") << QStringList{"'ab'|one", "'c'|two"};
        QTest::newRow("an integer, then its text") << QStringLiteral("TEXT")
                                                   << QStringLiteral("(1, 'one'), (2, 'two'), ('1', 'again')")
                                                   << QStringLiteral("2") << QStringList{"'1'|one", "'2'|two"};
        QTest::newRow("a real, then its integer") << QStringLiteral("REAL")
                                                  << QStringLiteral("(2.0, 'one'), (3.5, 'two'), (2, 'again')")
                                                  << QStringLiteral("2") << QStringList{"2.0|one", "3.5|two"};
        QTest::newRow("keys that differ") << QStringLiteral("TEXT") << QStringLiteral("('1', 'one'), ('01', 'two'), (1.5, 'three')")
                                          << QStringLiteral("3") << QStringList{"'1'|one", "'01'|two", "'1.5'|three"};
    }
    void keyOfARowHeldBack()
    {
        QFETCH(QString, column);
        QFETCH(QString, source);
        QFETCH(QString, result);
        QFETCH(QStringList, rows);
        // a source column of no type keeps each value's own kind
        Files files({QStringLiteral("CREATE TABLE s (i INTEGER PRIMARY KEY, k BLOB, n)"),
                     QStringLiteral("INSERT INTO s (k, n) VALUES ") + source},
                    {QStringLiteral("CREATE TABLE t (code %1, name TEXT)").arg(column)});
        auto to = OpenSQLite(files.TargetPath());
        QCOMPARE(Import(files.SourcePath(), *to, QStringLiteral("select k, n from s order by i"), QStringLiteral("t"),
                        QStringLiteral("code, name"), QStringLiteral("code"), QStringLiteral("SKIP")),
                 result);
        to->Close();
        QCOMPARE(files.Rows(QStringLiteral("select quote(code), name from t order by rowid")), rows);
    }

    // Rows held back to be written together are written before a row that
    // is written at once (one that sets no column, an update of a row
    // found), so each row meets the rows before it as when every row is
    // written at once: which rows fail, and what the others hold, stays.
    void rowsWrittenInSourceOrder_data()
    {
        QTest::addColumn<bool>("odbc");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("result");   // a pattern
        QTest::addColumn<QStringList>("rows");
        for (const bool odbc : {false, true}) {
            const char *kind = odbc ? "ODBC" : "SQLite";
            // the row of key 2 is there: its update wants the code the new row 1 took
            QTest::addRow("%s, overwrite, a unique value taken before", kind)
                << odbc << QStringLiteral("OVERWRITE")
                << QStringLiteral("(1, 'x', 'new'), (2, 'x', 'changed'), (3, 'y', 'new')") << QStringLiteral("(2, 'b', 'old')")
                << QStringLiteral("^2 rows imported, 1 rows failed; the first failed with: .*UNIQUE")
                << QStringList{"1|x|new", "2|b|old", "3|y|new"};
            // the row of no values takes the next key after the row before it
            QTest::addRow("%s, append, a row of no values", kind)
                << odbc << QString() << QStringLiteral("(1, 'x', 'one'), (NULL, NULL, NULL), (3, 'z', 'three')")
                << QString() << QStringLiteral("^3$") << QStringList{"1|x|one", "2|NULL|NULL", "3|z|three"};
        }
    }
    void rowsWrittenInSourceOrder()
    {
        QFETCH(bool, odbc);
        QFETCH(QString, mode);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, result);
        QFETCH(QStringList, rows);
        if (odbc)
            REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration");
        Files files({QStringLiteral("CREATE TABLE s (i INTEGER PRIMARY KEY, k, c, n)"),
                     QStringLiteral("INSERT INTO s (k, c, n) VALUES ") + source},
                    {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code TEXT UNIQUE, name TEXT)"),
                     target.isEmpty() ? QStringLiteral("DELETE FROM t") : QStringLiteral("INSERT INTO t VALUES ") + target});
        auto to = OpenTarget(odbc, files.TargetPath());
        const QString imported = Import(files.SourcePath(), *to, QStringLiteral("select k, c, n from s order by i"),
                                        QStringLiteral("t"), QStringLiteral("id, code, name"), QStringLiteral("id"), mode);
        to->Close();
        QVERIFY2(QRegularExpression(result).match(imported).hasMatch(), qPrintable(imported));
        QCOMPARE(files.Rows(QStringLiteral("select id, code, name from t order by id")), rows);
    }

    // An OVERWRITE into SQLite writes an update before the new rows held
    // back ahead of it only where the table cannot show the order; a unique
    // value of its own, a row id's column that is not the key, a trigger and
    // a foreign key each show it.
    void updatesMeetTheRowsBeforeThem_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("session");   // run on the import's connection first
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("result");   // a pattern
        QTest::addColumn<QStringList>("rows");
        const QString plain = QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code, name TEXT)");
        // the update of key 2 wants the code the new row 1 took
        QTest::newRow("a unique index of an expression")
            << QStringList{plain, QStringLiteral("CREATE UNIQUE INDEX tc ON t (lower(code))")} << QString()
            << QStringLiteral("id") << QStringLiteral("(1, 'X', 'new'), (2, 'x', 'changed'), (3, 'y', 'new')")
            << QStringLiteral("(2, 'b', 'old')")
            << QStringLiteral("^2 rows imported, 1 rows failed; the first failed with: .*UNIQUE")
            << QStringList{"1|X|new", "2|b|old", "3|y|new"};
        // the update of code b wants the row id the new row 5 took
        QTest::newRow("a row id's column that is not the key")
            << QStringList{plain} << QString() << QStringLiteral("code")
            << QStringLiteral("(5, 'x', 'new'), (5, 'b', 'changed')") << QStringLiteral("(2, 'b', 'old')")
            << QStringLiteral("^1 rows imported, 1 rows failed; the first failed with: .*UNIQUE")
            << QStringList{"2|b|old", "5|x|new"};
        QTest::newRow("a trigger reading the rows before")
            << QStringList{plain, QStringLiteral("CREATE TRIGGER tu AFTER UPDATE ON t BEGIN "
                                                 "UPDATE t SET name = name || '+' WHERE id < NEW.id; END")}
            << QString() << QStringLiteral("id") << QStringLiteral("(1, 'x', 'new'), (2, 'y', 'changed'), (3, 'z', 'new')")
            << QStringLiteral("(2, 'b', 'old')") << QStringLiteral("^3$")
            << QStringList{"1|x|new+", "2|y|changed", "3|z|new"};
        QTest::newRow("a foreign key to the row before")
            << QStringList{QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code REFERENCES t (id), name TEXT)")}
            << QStringLiteral("PRAGMA foreign_keys = ON") << QStringLiteral("id")
            << QStringLiteral("(1, NULL, 'new'), (2, 1, 'changed'), (3, NULL, 'new')") << QStringLiteral("(2, NULL, 'old')")
            << QStringLiteral("^3$") << QStringList{"1|NULL|new", "2|1|changed", "3|NULL|new"};
        // a unique index of the key: the rows before cannot meet the update
        QTest::newRow("a unique key ignoring case")
            << QStringList{QStringLiteral("CREATE TABLE t (id INTEGER, code TEXT COLLATE NOCASE UNIQUE, name TEXT)")}
            << QString() << QStringLiteral("code") << QStringLiteral("(1, 'a', 'new'), (2, 'B', 'changed'), (3, 'c', 'new')")
            << QStringLiteral("(7, 'b', 'old')") << QStringLiteral("^3$")
            << QStringList{"1|a|new", "2|B|changed", "3|c|new"};
    }
    void updatesMeetTheRowsBeforeThem()
    {
        QFETCH(QStringList, table);
        QFETCH(QString, session);
        QFETCH(QString, key);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, result);
        QFETCH(QStringList, rows);
        Files files({QStringLiteral("CREATE TABLE s (i INTEGER PRIMARY KEY, k, c, n)"),
                     QStringLiteral("INSERT INTO s (k, c, n) VALUES ") + source},
                    table + QStringList{QStringLiteral("INSERT INTO t VALUES ") + target});
        auto to = OpenSQLite(files.TargetPath());
        if (!session.isEmpty())
            to->ExecSQL(session, {});
        const QString imported = Import(files.SourcePath(), *to, QStringLiteral("select k, c, n from s order by i"),
                                        QStringLiteral("t"), QStringLiteral("id, code, name"), key, QStringLiteral("OVERWRITE"));
        to->Close();
        QVERIFY2(QRegularExpression(result).match(imported).hasMatch(), qPrintable(imported));
        QCOMPARE(files.Rows(QStringLiteral("select id, code, name from t order by id")), rows);
    }

    // An OVERWRITE into SQLite by the table's integer primary key writes its
    // rows without looking them up, many to a statement; each still meets
    // the rows before it as when it is found and then updated or inserted:
    // a key twice, a row that fails, a row that gives a column no value
    // (which keeps the old one), a key that is no integer. Where the
    // statement could leave something else, rows are found first: an insert
    // trigger sees only the rows inserted, an AUTOINCREMENT counter only
    // their keys, a CHECK the row there, a REAL key its own value; a key or
    // field named twice and a table named like the statement's new values
    // ("excluded") change nothing.
    void overwritesByTheIntegerKey_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("session");   // run on the import's connection first
        QTest::addColumn<QString>("into");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("result");   // a pattern
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("rows");
        const QStringList plain{QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code ANY, name TEXT) STRICT")};
        const QString all = QStringLiteral("select id, code, name from t order by id");
        auto add = [&](const char *name, const QStringList &table, const QString &key, const QString &source,
                       const QString &result, const QStringList &rows, const QString &check = QString(),
                       const QString &session = QString(), const QString &into = QStringLiteral("t"),
                       const QString &given = QStringLiteral("id, code, name")) {
            QTest::newRow(name) << table << session << into << given << key << source << result
                                << (check.isEmpty() ? all : check) << rows;
        };
        add("found, new, a key twice", plain, QStringLiteral("id"),
            QStringLiteral("(1, 'a', 'new'), (2, 'b', 'changed'), (1, 'c', 'again'), (3, 'd', 'new')"), QStringLiteral("^4$"),
            {"1|c|again", "2|b|changed", "3|d|new", "7|w|old"});
        add("a row that fails", plain, QStringLiteral("id"), QStringLiteral("(1, 'a', 'one'), (2, 'b', X'00'), (3, 'c', 'three')"),
            QStringLiteral("^2 rows imported, 1 rows failed; the first failed with: .*BLOB"),
            {"1|a|one", "2|x|old", "3|c|three", "7|w|old"});
        add("a column given no value", plain, QStringLiteral("id"),
            QStringLiteral("(1, 'a', 'one'), (1, NULL, 'two'), (7, 'z', NULL), (8, 'y', 'new')"), QStringLiteral("^4$"),
            {"1|a|two", "2|x|old", "7|z|old", "8|y|new"});
        add("a key that is no integer", plain, QStringLiteral("id"),
            QStringLiteral("('x', 'a', 'one'), ('2', 'b', 'two'), (2.5, 'c', 'three')"), QStringLiteral("^1 rows imported, 2 rows failed"),
            {"2|b|two", "7|w|old"});
        add("a key of two columns", {QStringLiteral("CREATE TABLE t (id INTEGER, code INTEGER, name TEXT, PRIMARY KEY (id, code))")},
            QStringLiteral("code, id"), QStringLiteral("(2, 1, 'new'), (2, 1, 'again'), (7, 'w', 'changed')"), QStringLiteral("^3$"),
            {"2|1|again", "2|x|old", "7|w|changed"}, QStringLiteral("select id, code, name from t order by id, name"));
        add("an insert trigger",
            plain + QStringList{QStringLiteral("CREATE TABLE log (id)"),
                                QStringLiteral("CREATE TRIGGER ti BEFORE INSERT ON t BEGIN INSERT INTO log VALUES (NEW.id); END")},
            QStringLiteral("id"), QStringLiteral("(2, 'b', 'changed'), (3, 'c', 'new')"), QStringLiteral("^2$"),
            {"2", "7", "3"}, QStringLiteral("select id from log"));   // the target's own rows, then the new one
        // the counter stays below the key an update gave a row
        add("an AUTOINCREMENT counter", {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, code, name TEXT)")},
            QStringLiteral("id"), QStringLiteral("(100, 'v', 'changed'), (3, 'c', 'new')"), QStringLiteral("^2$"), {"7"},
            QStringLiteral("select seq from sqlite_sequence"), QStringLiteral("UPDATE t SET id = 100 WHERE id = 7"));
        // a new row would take the row id 3
        add("a CHECK of the row id", {QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, code, name TEXT, CHECK (rowid < 3))")},
            QStringLiteral("id"), QStringLiteral("(2, 'b', 'changed')"), QStringLiteral("^1$"), {"2|b|changed", "7|w|old"});
        // the key is no REAL there, where the REAL the column makes of it is
        add("an integer beyond a double into a REAL key", {QStringLiteral("CREATE TABLE t (id REAL PRIMARY KEY, code, name TEXT)")},
            QStringLiteral("id"), QStringLiteral("('9007199254740993', 'b', 'changed')"),
            QStringLiteral("^0 rows imported, 1 rows failed; the first failed with: .*UNIQUE"), {"big", "old", "old"},
            QStringLiteral("select name from t order by name"), QStringLiteral("INSERT INTO t VALUES (9007199254740992, 'y', 'big')"));
        add("a key named twice", plain, QStringLiteral("id, ID"), QStringLiteral("(2, 'b', 'changed'), (3, 'c', 'new')"),
            QStringLiteral("^2$"), {"2|b|changed", "3|c|new", "7|w|old"});
        // the row is found by the first of them, and takes the second's value
        add("a field named twice", plain, QStringLiteral("id"), QStringLiteral("(2, 5, 'changed')"), QStringLiteral("^1$"),
            {"5|5|changed", "7|w|old"}, QString(), QString(), QStringLiteral("t"), QStringLiteral("id, code, name, id"));
        add("a table named excluded",
            {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code, name TEXT)"),
             QStringLiteral("CREATE TABLE excluded (id INTEGER PRIMARY KEY, code, name TEXT)"),
             QStringLiteral("INSERT INTO excluded VALUES (2, 'x', 'old')")},
            QStringLiteral("id"), QStringLiteral("(2, 'b', 'changed'), (3, 'c', 'new')"), QStringLiteral("^2$"),
            {"2|b|changed", "3|c|new"}, QStringLiteral("select id, code, name from excluded order by id"), QString(),
            QStringLiteral("excluded"));
    }
    void overwritesByTheIntegerKey()
    {
        QFETCH(QStringList, table);
        QFETCH(QString, session);
        QFETCH(QString, into);
        QFETCH(QString, fields);
        QFETCH(QString, key);
        QFETCH(QString, source);
        QFETCH(QString, result);
        QFETCH(QString, check);
        QFETCH(QStringList, rows);
        Files files({QStringLiteral("CREATE TABLE s (i INTEGER PRIMARY KEY, k, c, n)"),
                     QStringLiteral("INSERT INTO s (k, c, n) VALUES ") + source},
                    table + QStringList{QStringLiteral("INSERT INTO t VALUES (2, 'x', 'old'), (7, 'w', 'old')")});
        auto to = OpenSQLite(files.TargetPath());
        if (!session.isEmpty())
            to->ExecSQL(session, {});
        // a fourth field takes the second column again
        const QString select = fields.count(QLatin1Char(',')) == 3 ? QStringLiteral("select k, c, n, c from s order by i")
                                                                   : QStringLiteral("select k, c, n from s order by i");
        const QString imported = Import(files.SourcePath(), *to, select, into, fields, key, QStringLiteral("OVERWRITE"));
        to->Close();
        QVERIFY2(QRegularExpression(result).match(imported).hasMatch(), qPrintable(imported));
        QCOMPARE(files.Rows(check), rows);
    }

    // A SKIP into SQLite by the table's integer primary key inserts each row
    // unless its key is there, without looking it up; a row there is skipped
    // as when it is found first, also where its values would not do for the
    // table (a CHECK, a STRICT type, a value the column does not convert).
    void skipsByTheIntegerKey_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("result");   // a pattern
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("found, new, a key twice")
            << QStringList{QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code, name TEXT)"),
                           QStringLiteral("INSERT INTO t VALUES (2, 'x', 'old')")}
            << QStringLiteral("(1, 'a', 'new'), (2, 'b', 'changed'), (1, 'c', 'again'), (3, 'd', 'new'), (4, 'e', 'new')")
            << QStringLiteral("^3$") << QStringList{"1|a|new", "2|x|old", "3|d|new", "4|e|new"};
        QTest::newRow("a CHECK")
            << QStringList{QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code, name TEXT CHECK (name <> 'bad'))"),
                           QStringLiteral("INSERT INTO t VALUES (2, 'x', 'old')")}
            << QStringLiteral("(2, 'b', 'bad'), (3, 'c', 'bad')")
            << QStringLiteral("^0 rows imported, 1 rows failed; the first failed with: .*CHECK") << QStringList{"2|x|old"};
        QTest::newRow("a STRICT type")
            << QStringList{QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code INTEGER, name TEXT) STRICT"),
                           QStringLiteral("INSERT INTO t VALUES (2, 1, 'old')")}
            << QStringLiteral("(2, 'zz', 'changed'), (3, 5, 'new')") << QStringLiteral("^1$")
            << QStringList{"2|1|old", "3|5|new"};
        QTest::newRow("a value the column does not convert")
            << QStringList{QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, code, name BOOLEAN)"),
                           QStringLiteral("INSERT INTO t VALUES (2, 'x', 1)")}
            << QStringLiteral("(2, 'b', 'maybe'), (3, 'c', 'maybe')") << QStringLiteral("^0 rows imported, 1 rows failed")
            << QStringList{"2|x|1"};
    }
    void skipsByTheIntegerKey()
    {
        QFETCH(QStringList, table);
        QFETCH(QString, source);
        QFETCH(QString, result);
        QFETCH(QStringList, rows);
        // a number column keeps a text that is no number as the text
        Files files({QStringLiteral("CREATE TABLE s (i INTEGER PRIMARY KEY, k, c INTEGER, n)"),
                     QStringLiteral("INSERT INTO s (k, c, n) VALUES ") + source},
                    table);
        auto to = OpenSQLite(files.TargetPath());
        const QString imported = Import(files.SourcePath(), *to, QStringLiteral("select k, c, n from s order by i"),
                                        QStringLiteral("t"), QStringLiteral("id, code, name"), QStringLiteral("id"),
                                        QStringLiteral("SKIP"));
        to->Close();
        QVERIFY2(QRegularExpression(result).match(imported).hasMatch(), qPrintable(imported));
        QCOMPARE(files.Rows(QStringLiteral("select id, code, name from t order by id")), rows);
    }

    // A source that fails part-way ends the import with its error. Within
    // the user's transaction the rows read before the failure are written,
    // also those held back to be written together, for the user's Commit.
    void sourceFailingPartWay_data()
    {
        QTest::addColumn<bool>("odbc");
        QTest::newRow("SQLite") << false;
        QTest::newRow("ODBC") << true;
    }
    void sourceFailingPartWay()
    {
        QFETCH(bool, odbc);
        if (odbc)
            REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration");
        Files files({QStringLiteral("CREATE TABLE s (k)"),
                     QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 3000) "
                                    "INSERT INTO s SELECT i FROM r")},
                    {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)")});
        // the value of row 2550 overflows as SQLite reads it
        const QString select = QStringLiteral("select case when k = 2550 then abs(k - 2550 - 9223372036854775807 - 1) "
                                              "else k end from s");
        // the rows the source gives before it fails
        int given = 0;
        {
            auto source = OpenSQLite(files.SourcePath());
            std::unique_ptr<TDataSet> rows(source->CreateQuery(nullptr, select, {}));
            rows->Open();
            try {
                for (; !rows->Eof(); rows->Next())
                    ++given;
            } catch (const Exception &) {
            }
        }
        QVERIFY(given > 1000 && given < 2550);
        auto to = OpenTarget(odbc, files.TargetPath());
        to->StartTransaction();
        QCOMPARE(Import(files.SourcePath(), *to, select, QStringLiteral("t"), QStringLiteral("id"), QString(), QString()),
                 QStringLiteral("integer overflow"));
        QVERIFY(to->InTransaction());
        to->Commit();
        to->Close();
        QCOMPARE(files.Rows(QStringLiteral("select count(*), min(id), max(id) from t")),
                 QStringList{QStringLiteral("%1|1|%1").arg(given)});
    }

    // A null key finds the row whose key is null.
    void nullKeyFindsANullField()
    {
        Files files({QStringLiteral("CREATE TABLE s (k, n)"), QStringLiteral("INSERT INTO s VALUES (NULL, 'new')")},
                    {QStringLiteral("CREATE TABLE t (code TEXT, name TEXT)"),
                     QStringLiteral("INSERT INTO t VALUES (NULL, 'old'), ('x', 'kept')")});
        auto to = OpenSQLite(files.TargetPath());
        QCOMPARE(Import(files.SourcePath(), *to, QStringLiteral("select k, n from s"), QStringLiteral("t"),
                        QStringLiteral("code, name"), QStringLiteral("code"), QStringLiteral("OVERWRITE")),
                 QStringLiteral("1"));
        QCOMPARE(files.Rows(QStringLiteral("select code, name from t order by name")), (QStringList{"x|kept", "NULL|new"}));
    }

    // An import whose process dies half-way leaves the target as it was.
    void importKilledLeavesTheTargetAsItWas()
    {
        QStringList source{QStringLiteral("CREATE TABLE s (k, n)")};
        source << QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 2000) "
                                 "INSERT INTO s SELECT i, 'new ' || i FROM r");
        Files files(source, {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"),
                             QStringLiteral("INSERT INTO t VALUES (1, 'old one'), (5000, 'old')")});
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ChildFolder), QFileInfo(files.TargetPath()).path());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(files.Rows(QStringLiteral("select id, name from t order by id")), (QStringList{"1|old one", "5000|old"}));
    }

    // Kinds without SQL hand the import an open table dataset: the same
    // modes, keys found ignoring case.
    void intoATableDataSet_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("target");
        QTest::newRow("append") << QString() << 2 << QStringList{"ABC|1", "B|2", "abc|10", "c|30"};
        QTest::newRow("skip") << QStringLiteral("SKIP") << 1 << QStringList{"ABC|1", "B|2", "c|30"};
        QTest::newRow("overwrite") << QStringLiteral("OVERWRITE") << 2 << QStringList{"abc|10", "B|2", "c|30"};
        QTest::newRow("delete") << QStringLiteral("DELETE") << 1 << QStringList{"B|2"};
    }
    void intoATableDataSet()
    {
        QFETCH(QString, mode);
        QFETCH(int, result);
        QFETCH(QStringList, target);
        auto table = [](const QList<QVariantList> &rows) {
            auto data = std::make_unique<TMemoryDataSet>();
            data->FieldDefs().Add(QStringLiteral("code"), ftString, 10);
            data->FieldDefs().Add(QStringLiteral("val"), ftInteger);
            data->Open();
            for (const QVariantList &row : rows)
                data->AppendRecord(row);
            data->First();
            return data;
        };
        auto source = table({{QStringLiteral("abc"), 10}, {QStringLiteral("c"), 30}});
        auto into = table({{QStringLiteral("ABC"), 1}, {QStringLiteral("B"), 2}});
        QCOMPARE(TConnection::ImportRows(*source, *into, QStringLiteral("code, val"), QStringLiteral("code"), mode), result);
        QStringList rows;
        for (into->First(); !into->Eof(); into->Next())
            rows << into->Fields().Fields(0)->AsString() + QLatin1Char('|') + into->Fields().Fields(1)->AsString();
        rows.sort(Qt::CaseInsensitive);
        target.sort(Qt::CaseInsensitive);
        QCOMPARE(rows, target);
    }

    // A decimal into an integer column is the integer it holds, or rounds
    // half away from zero as a float does: exactly, whatever its digits.
    void decimalsIntoIntegers_data()
    {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("stored");
        QTest::newRow("whole") << "42.0000" << "42";
        QTest::newRow("half") << "12.5" << "13";
        QTest::newRow("half below zero") << "-12.5" << "-13";
        QTest::newRow("no whole part") << ".5" << "1";
        QTest::newRow("just below a half") << "2.49999999999999999" << "2";
        QTest::newRow("beyond a double's digits") << "9007199254740993.4" << "9007199254740993";
        QTest::newRow("beyond a double's digits, below zero") << "-9007199254740993.5" << "-9007199254740994";
    }
    void decimalsIntoIntegers()
    {
        QFETCH(QString, decimal);
        QFETCH(QString, stored);
        TMemoryDataSet source;
        source.FieldDefs().Add(QStringLiteral("n"), ftBCD, 17);
        source.Open();
        source.AppendRecord({decimal});
        source.First();
        Files files({}, {QStringLiteral("CREATE TABLE t (n INTEGER)")});
        auto to = OpenSQLite(files.TargetPath());
        QCOMPARE(to->ImportData(source, QStringLiteral("t"), QStringLiteral("n"), QString(), QString()), 1);
        to->Close();
        QCOMPARE(files.Rows(QStringLiteral("SELECT typeof(n) || ' ' || n FROM t")), QStringList{"integer " + stored});
    }

    // A source that cannot tell its count cheaply: progress reports rows done,
    // the last report being every row.
    void progressInRowsWithoutACount()
    {
        class Uncounted : public TMemoryDataSet
        {
        protected:
            int GetKnownRecordCount() override { return -1; }
        } source;
        source.FieldDefs().Add(QStringLiteral("id"), ftInteger);
        source.Open();
        for (int i = 1; i <= 3; ++i)
            source.AppendRecord({i});
        source.First();
        Files files({}, {QStringLiteral("CREATE TABLE t (id)")});
        auto to = OpenSQLite(files.TargetPath());
        QList<int> percents;
        QList<int> rows;
        OnImportProgress = [&](int percent) { percents << percent; };
        OnImportRows = [&](int done) { rows << done; };
        QCOMPARE(to->ImportData(source, QStringLiteral("t"), QStringLiteral("id"), QString(), QString()), 3);
        OnImportProgress = nullptr;
        OnImportRows = nullptr;
        QVERIFY(percents.isEmpty());
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.last(), 3);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildFolder)) {
        QCoreApplication app(argc, argv);
        return ImportAndDie(qEnvironmentVariable(ChildFolder));
    }
    QApplication app(argc, argv);
    TestImport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_import.moc"

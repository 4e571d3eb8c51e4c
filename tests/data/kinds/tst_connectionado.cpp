// The ADO kind over real ODBC drivers: SQLite's (no server) and MariaDB's
// (the test server), reached by DSN-less connection strings through the
// private odbcinst.ini of scripts/test.
#include "app/rezovuzifile.h"
#include "app/tabs/infotabs.h"
#include "data/connection/defineconnectionform.h"
#include "data/connection/loginprompt.h"
#include "data/kinds/ado/connectionado.h"
#include "data/kinds/ado/connectionadoframe.h"
#include "data/kinds/ado/connectionstringform.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "foundation/dfmutils.h"
#include "foundation/scrambler/tokens.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/memorydataset.h"
#include "platform/dataset/sqldataset.h"
#include "platform/odbc/odbcconnectionstring.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "support/exportreadback.h"
#include "support/mysqltimes.h"
#include "support/testservers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtSql>
#include <QtTest>

#include <memory>

namespace {

// Skips or fails a test unless ODBCSYSINI is set, which tells the ODBC driver manager where to
// find the odbcinst.ini that registers the drivers.
#define REQUIRE_ODBC() REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration")

// One database reached twice: by the ADO kind through its ODBC driver, and
// by the database's own client (Qt's native driver), which sets it up and
// checks what reached it.
class Target
{
public:
    // Virtual so the unique_ptr<Target> built by MAKE_TARGET destroys the derived target and its
    // connection.
    virtual ~Target() = default;
    virtual QString ConnectionString() const = 0;
    virtual QSqlDatabase Native() const = 0;

    // Setup statements go through the database's own client. Any failure ends the whole run with
    // qFatal instead of failing just one test.
    void Exec(const QString &statement) const
    {
        QSqlQuery query(Native());
        if (!query.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    }
    // A name quoted for the database's own SQL.
    virtual QString Quoted(const QString &name) const = 0;
    // The rows affected the database's own client reports.
    int NativeCount(const QString &statement) const
    {
        QSqlQuery query(Native());
        if (!query.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return query.numRowsAffected();
    }
    // Each row becomes its values joined with "|", and NULL is written for a null. For example,
    // (2, 'old two') reads "2|old two". Tests compare whole string lists in this form.
    QStringList Rows(const QString &select) const
    {
        QSqlQuery query(Native());
        if (!query.exec(select))
            qFatal("%s: %s", qPrintable(select), qPrintable(query.lastError().text()));
        QStringList rows;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
};

// A fresh SQLite file in a temporary directory, opened by Qt's QSQLITE driver under a fixed
// connection name. The ADO kind opens the same file through the SQLite ODBC driver.
class SQLiteTarget : public Target
{
public:
    // m_dir is declared before m_path, so the directory exists when the path is taken from it.
    // m_name is set by its default initializer before the body uses it.
    SQLiteTarget()
        : m_path(m_dir.filePath(QStringLiteral("ado.db")))
    {
        // The connection name is fixed. A second live SQLiteTarget would make addDatabase replace
        // this connection, so one exists at a time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(m_path));
    }
    // The temporary returned by Native() dies at the end of its statement. So removeDatabase finds
    // no copy of the connection still held.
    ~SQLiteTarget() override
    {
        Native().close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QString ConnectionString() const override
    {
        // Names the driver as registered in odbcinst.ini. Database is that driver's key for the
        // file path.
        return QStringLiteral("DRIVER={SQLite3};Database=") + m_path;
    }
    // The false argument returns the connection without opening it again if it was closed.
    QSqlDatabase Native() const override { return QSqlDatabase::database(m_name, false); }
    // SQLite quotes names in double quotes, MariaDB in backticks. This lets names such as a%b or
    // \back be created as given.
    QString Quoted(const QString &name) const override { return QLatin1Char('"') + name + QLatin1Char('"'); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_name = QStringLiteral("native-sqlite");
};

class MariaDBTarget : public Target
{
public:
    // Built from the test server's host, port, user and password and this target's own database
    // name. Port takes its own arg call because it is a number.
    QString ConnectionString() const override
    {
        const MariaDBServer &server = m_database.Server();
        return QStringLiteral("DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
            .arg(server.Host).arg(server.Port).arg(m_database.Name(), server.User, server.Password);
    }
    QSqlDatabase Native() const override { return m_database.Connection(); }
    QString Quoted(const QString &name) const override { return QLatin1Char('`') + name + QLatin1Char('`'); }

private:
    MariaDBDatabase m_database;
};

// The target of a test row named "SQLite" or "MariaDB ..."; a test without
// the MariaDB server or the driver registration skips or fails there.
#define MAKE_TARGET(target)                                                        \
    REQUIRE_ODBC();                                                                \
    if (QString::fromLatin1(QTest::currentDataTag()).startsWith("MariaDB"))        \
        REQUIRE_MARIADB();                                                         \
    std::unique_ptr<Target> target;                                                \
    if (QString::fromLatin1(QTest::currentDataTag()).startsWith("MariaDB"))        \
        target = std::make_unique<MariaDBTarget>();                                \
    else                                                                           \
        target = std::make_unique<SQLiteTarget>();

// The connection comes back already open. A failed Open raises out of this helper, so tests never
// hold a closed ADO connection from it.
std::unique_ptr<TConnectionADO> openADO(const QString &connectionString)
{
    auto connection = std::make_unique<TConnectionADO>();
    connection->SetPlainConnectionString(connectionString);
    connection->Open();
    return connection;
}

// The column carries nothing. Only the row tags matter: MAKE_TARGET picks MariaDBTarget for a tag
// starting "MariaDB" and SQLiteTarget otherwise.
void addTargets()
{
    QTest::addColumn<bool>("unused");
    QTest::newRow("SQLite") << false;
    QTest::newRow("MariaDB") << false;
}

// The current row in the same "a|b" form, with NULL for nulls, that Target::Rows gives for the
// native side.
QString textOf(const TDataSet &dataSet)
{
    QStringList values;
    for (const TField *field : dataSet.Fields())
        values << (field->IsNull() ? QStringLiteral("NULL") : field->AsString());
    return values.join(QLatin1Char('|'));
}

} // namespace

class TestConnectionADO : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RegisterConnections(); }
    // the tests that pin another locale's format settings leave the defaults
    void cleanup() { FormatSettings() = TFormatSettings(); }

    void tablesFieldsAndParameters_data() { addTargets(); }
    void tablesFieldsAndParameters()
    {
        MAKE_TARGET(target);
        target->Exec(QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        target->Exec(QStringLiteral("CREATE TABLE cities (city VARCHAR(20))"));
        target->Exec(QStringLiteral("INSERT INTO people VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cy')"));
        auto ado = openADO(target->ConnectionString());

        QStringList tables;
        ado->GetTableNames(tables);
        // Sorted because the catalogue's order is not the same for both drivers.
        tables.sort();
        QCOMPARE(tables, (QStringList{"cities", "people"}));
        QStringList fields;
        ado->GetFieldNames(QStringLiteral("people"), fields);
        QCOMPARE(fields, (QStringList{"id", "name"}));

        TTarvelParams params;
        const QString sql = QStringLiteral("select name from people where id = :id or name = :name or id > :id");
        ado->GetParams(sql, params);
        // The :id that appears twice gives one parameter, and parameters keep the order they first
        // appear in.
        QCOMPARE(params.size(), 2);
        QCOMPARE(params.at(0).Name, QStringLiteral("id"));
        QCOMPARE(params.at(1).Name, QStringLiteral("name"));
        // The extra "unused" value matches no parameter and is ignored. With id 2 and name 'Ann',
        // the rows match id = 2 (Bob), name = 'Ann' (Ann) and id > 2 (Cy).
        std::unique_ptr<TDataSet> query(ado->CreateQuery(
            nullptr, sql, {{QStringLiteral("id"), 2}, {QStringLiteral("name"), QStringLiteral("Ann")},
                           {QStringLiteral("unused"), 9}}));
        query->Open();
        QStringList names;
        for (; !query->Eof(); query->Next())
            names << textOf(*query);
        // No ORDER BY in the query, so the names are sorted before comparing.
        names.sort();
        QCOMPARE(names, (QStringList{"Ann", "Bob", "Cy"}));
    }

    // Catalogue calls take a table's name as a search pattern: a name's "_",
    // "%" and "\" give the columns of that table alone, for the tree's
    // scripts and the editor's completion (which may give the name in other
    // letter case).
    void columnsOfNamesWithWildcards_data() { addTargets(); }
    void columnsOfNamesWithWildcards()
    {
        MAKE_TARGET(target);
        // Each name with "_", "%" or "\" sits beside tables its wildcard would also match, such as
        // aXb for a_b and t11 for t_1. A name taken as a pattern would list the neighbour's
        // columns as well.
        const QList<std::pair<QString, QString>> tables{
            {"a_b", "ab"}, {"aXb", "axb"}, {"a%b", "apb"}, {"t_1", "t_1c"}, {"t11", "t11c"}, {"\\back", "bk"}};
        QStringList expected;
        for (const auto &[table, column] : tables) {
            // Each table gets a column and the same name with "_2", so a listing from two tables
            // would show more than two names.
            target->Exec(QStringLiteral("CREATE TABLE %1 (%2 INTEGER, %2_2 INTEGER)").arg(target->Quoted(table), column));
            expected << table + QStringLiteral(": ") + column + QLatin1Char(',') + column + QStringLiteral("_2");
        }
        auto ado = openADO(target->ConnectionString());
        QStringList listed;
        for (const auto &[table, column] : tables) {
            QStringList fields;
            ado->GetFieldNames(table, fields);
            listed << table + QStringLiteral(": ") + fields.join(QLatin1Char(','));
        }
        QCOMPARE(listed, expected);

        // The INSERT lists the table's own two columns, with parameters named after them, all
        // joined by CRLF.
        QCOMPARE(ado->GetInsertSQL(QStringLiteral("a_b")),
                 QStringLiteral("INSERT INTO a_b(\r\nab,\r\nab_2\r\n)\r\nVALUES (\r\n:ab,\r\n:ab_2\r\n)"));
        // Completion asks with the name in other letter case and must still get only t_1's
        // columns, not t11's.
        const QStringList *completion = ado->FieldNames(QStringLiteral("T_1"));
        QVERIFY(completion);
        QCOMPARE(*completion, (QStringList{"t_1c", "t_1c_2"}));
    }

    // Where names differ only in letter case (MariaDB on Linux), the one
    // named exactly.
    void columnsOfNamesDifferingInCase()
    {
        // Two tables whose names differ only in letter case exist side by side on the server.
        REQUIRE_ODBC();
        REQUIRE_MARIADB();
        MariaDBTarget target;
        target.Exec(QStringLiteral("CREATE TABLE `a_b` (lower_one INTEGER)"));
        target.Exec(QStringLiteral("CREATE TABLE `A_B` (upper_one INTEGER)"));
        auto ado = openADO(target.ConnectionString());
        QStringList fields;
        ado->GetFieldNames(QStringLiteral("A_B"), fields);
        QCOMPARE(fields, QStringList{"upper_one"});
        fields.clear();
        // "A_b" names neither table exactly, so the list is empty even though a case-blind match
        // would find both.
        ado->GetFieldNames(QStringLiteral("A_b"), fields);
        QCOMPARE(fields, QStringList{});
    }

    // A query that has not read all its rows counts them with the text
    // parameter bound as its select binds it.
    void countOfRowsNotYetRead_data() { addTargets(); }
    // Five of seven rows are 'Ann' (ids 1, 3, 4, 6, 7). With packets of 2, Open reads 2 rows, yet
    // KnownRecordCount gives 5. A count ignoring the bound name would give 7.
    void countOfRowsNotYetRead()
    {
        MAKE_TARGET(target);
        target->Exec(QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        target->Exec(QStringLiteral("INSERT INTO people VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Ann'), (4, 'Ann'), "
                                    "(5, 'Cy'), (6, 'Ann'), (7, 'Ann')"));
        auto ado = openADO(target->ConnectionString());
        std::unique_ptr<TDataSet> query(ado->CreateQuery(nullptr, QStringLiteral("select id from people where name = :name"),
                                                         {{QStringLiteral("name"), QStringLiteral("Ann")}}));
        auto *sql = dynamic_cast<TSqlQueryDataSet *>(query.get());
        QVERIFY(sql);
        sql->SetPacketRecords(2);
        query->Open();
        QCOMPARE(sql->FetchedRecordCount(), 2);
        QCOMPARE(query->KnownRecordCount(), 5);
    }

    // The rows an UPDATE affected, as each database's own client counts
    // them: SQLite the rows matched, MariaDB the rows changed.
    void updateCounts_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("rows");
        // Tag, statement, then the expected count for SQLite and for MariaDB. Setting 'same' on
        // rows that already hold it counts 3 matched in SQLite and 0 changed in MariaDB. The
        // delete removes ids 2 and 3.
        const QList<std::tuple<const char *, QString, int, int>> cases{
            {"no row", QStringLiteral("UPDATE t SET v = 'x' WHERE id = 99"), 0, 0},
            {"one row", QStringLiteral("UPDATE t SET v = 'x' WHERE id = 1"), 1, 1},
            {"three rows", QStringLiteral("UPDATE t SET v = 'x'"), 3, 3},
            {"three rows set to what they hold", QStringLiteral("UPDATE t SET v = 'same'"), 3, 0},
            {"a delete", QStringLiteral("DELETE FROM t WHERE id > 1"), 2, 2}};
        // Each case becomes one row per target, tagged with the prefix MAKE_TARGET reads.
        for (const auto &[tag, statement, sqlite, mariadb] : cases) {
            QTest::newRow(qPrintable(QStringLiteral("SQLite, ") + QLatin1String(tag))) << statement << sqlite;
            QTest::newRow(qPrintable(QStringLiteral("MariaDB, ") + QLatin1String(tag))) << statement << mariadb;
        }
    }
    void updateCounts()
    {
        QFETCH(QString, statement);
        QFETCH(int, rows);
        MAKE_TARGET(target);
        const QString create = QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v VARCHAR(10))");
        const QString fill = QStringLiteral("INSERT INTO %1 VALUES (1, 'same'), (2, 'same'), (3, 'same')");
        target->Exec(create.arg(QLatin1Char('t')));
        target->Exec(fill.arg(QLatin1Char('t')));
        auto ado = openADO(target->ConnectionString());
        QCOMPARE(ado->ExecSQL(statement, {}), rows);
        // the same statement on the same rows through the database's own client
        target->Exec(QStringLiteral("DELETE FROM t"));
        target->Exec(fill.arg(QLatin1Char('t')));
        QCOMPARE(target->NativeCount(statement), rows);
    }

    void transactionsAreSeenFromAnotherConnection_data() { addTargets(); }
    // What the ADO connection rolls back is never seen by the native client, and what it commits
    // is. This holds because both are separate connections to one database.
    void transactionsAreSeenFromAnotherConnection()
    {
        MAKE_TARGET(target);
        target->Exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
        auto ado = openADO(target->ConnectionString());
        ado->StartTransaction();
        QVERIFY(ado->InTransaction());
        QCOMPARE(ado->ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)"), {}), 1);
        ado->Rollback();
        QVERIFY(!ado->InTransaction());
        QCOMPARE(target->Rows(QStringLiteral("SELECT count(*) FROM t")), QStringList{"0"});
        ado->StartTransaction();
        ado->ExecSQL(QStringLiteral("INSERT INTO t VALUES (2)"), {});
        ado->Commit();
        QCOMPARE(target->Rows(QStringLiteral("SELECT v FROM t")), QStringList{"2"});
    }

    void tableDatasetEdits_data() { addTargets(); }
    void tableDatasetEdits()
    {
        MAKE_TARGET(target);
        target->Exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        target->Exec(QStringLiteral("INSERT INTO t VALUES (1, 'Ann'), (2, 'Bob')"));
        auto ado = openADO(target->ConnectionString());
        std::unique_ptr<TDataSet> table(ado->CreateTable(nullptr, QStringLiteral("t")));
        // CreateTable gives a dataset that stays closed until Open.
        QVERIFY(!table->Active());
        table->Open();
        // Row 2 becomes Bert, row 3 is appended and row 1 is deleted. The dataset is destroyed
        // before the native read, which must show the two remaining rows in id order.
        QVERIFY(table->Locate(QStringLiteral("id"), {2}, {}));
        table->Edit();
        table->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("Bert"));
        table->Post();
        table->Append();
        table->FieldByName(QStringLiteral("id"))->SetAsInteger(3);
        table->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("Cy"));
        table->Post();
        QVERIFY(table->Locate(QStringLiteral("id"), {1}, {}));
        table->Delete();
        table.reset();
        QCOMPARE(target->Rows(QStringLiteral("SELECT id, name FROM t ORDER BY id")), (QStringList{"2|Bert", "3|Cy"}));
    }

    // An edit or a delete while rows are still to come reads no further;
    // the rest comes later, each row once, with what another connection
    // wrote meanwhile.
    void writesWhileRowsAreToCome_data() { addTargets(); }
    // Twenty rows are read in packets of 5. After Open the table holds the first packet, row 2 is
    // edited, and Next plus MoveBy(2) reach row 4, which is deleted. The 5 fetched rows minus the
    // deleted one give 4, showing that neither write read a further packet.
    void writesWhileRowsAreToCome()
    {
        MAKE_TARGET(target);
        target->Exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        QStringList values;
        QStringList expected;
        for (int id = 1; id <= 20; ++id) {
            values << QStringLiteral("(%1, 'n%1')").arg(id);
            expected << QStringLiteral("%1|n%1").arg(id);
        }
        target->Exec(QStringLiteral("INSERT INTO t VALUES ") + values.join(QStringLiteral(", ")));
        auto ado = openADO(target->ConnectionString());
        std::unique_ptr<TDataSet> table(ado->CreateTable(nullptr, QStringLiteral("t")));
        auto *sql = dynamic_cast<TSqlTableDataSet *>(table.get());
        QVERIFY(sql);
        sql->SetPacketRecords(5);
        table->Open();
        table->Next();
        table->Edit();
        table->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("edited"));
        table->Post();
        table->MoveBy(2);
        table->Delete();
        QCOMPARE(sql->FetchedRecordCount(), 4);
        // Written by the native client after the ADO table has stopped reading. The rows read
        // later must include 21 and leave out 15.
        target->Exec(QStringLiteral("INSERT INTO t VALUES (21, 'other')"));
        target->Exec(QStringLiteral("DELETE FROM t WHERE id = 15"));
        expected[1] = QStringLiteral("2|edited");
        // Index 14 (id 15) is removed before index 3 (id 4). Removing 3 first would shift id 15 to
        // index 13.
        expected.removeAt(14);
        expected.removeAt(3);
        expected << QStringLiteral("21|other");
        QStringList read;
        // Reading from First walks the rows already held and then the later packets, each row
        // once.
        for (table->First(); !table->Eof(); table->Next())
            read << textOf(*table);
        QCOMPARE(read, expected);
    }

    void importInEveryMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("rows");
        // target before: (1, 'old one') (2, 'old two'); source: (1, 'new one') (3, 'three'); a delete counts the rows it deleted
        const QList<std::tuple<const char *, QString, int, QStringList>> cases{
            {"skip", QStringLiteral("SKIP"), 1, {"1|old one", "2|old two", "3|three"}},
            {"overwrite", QStringLiteral("OVERWRITE"), 2, {"1|new one", "2|old two", "3|three"}},
            {"delete", QStringLiteral("DELETE"), 1, {"2|old two"}}};
        // Key column id. SKIP keeps row 1 and inserts 3, giving 1. OVERWRITE replaces 1 and
        // inserts 3, giving 2. DELETE removes row 1 and finds no 3, giving 1 and leaving only row
        // 2.
        for (const auto &[tag, mode, count, rows] : cases) {
            QTest::newRow(qPrintable(QStringLiteral("SQLite, ") + QLatin1String(tag))) << mode << count << rows;
            QTest::newRow(qPrintable(QStringLiteral("MariaDB, ") + QLatin1String(tag))) << mode << count << rows;
        }
        // An empty mode appends. Both source rows, 4 and 3, are new keys, so the count is 2.
        QTest::newRow("SQLite, append") << QString() << 2 << QStringList{"1|old one", "2|old two", "3|three", "4|new one"};
        QTest::newRow("MariaDB, append") << QString() << 2 << QStringList{"1|old one", "2|old two", "3|three", "4|new one"};
    }
    void importInEveryMode()
    {
        QFETCH(QString, mode);
        QFETCH(int, count);
        QFETCH(QStringList, rows);
        MAKE_TARGET(target);
        target->Exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        target->Exec(QStringLiteral("INSERT INTO t VALUES (1, 'old one'), (2, 'old two')"));
        QTemporaryDir dir;
        const QString sourcePath = dir.filePath(QStringLiteral("s.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
            db.setDatabaseName(sourcePath);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE s (k INTEGER, n TEXT)")));
            // appending gives the source's first row a key of its own
            QVERIFY(q.exec(mode.isEmpty() ? QStringLiteral("INSERT INTO s VALUES (4, 'new one'), (3, 'three')")
                                          : QStringLiteral("INSERT INTO s VALUES (1, 'new one'), (3, 'three')")));
            db.close();
        }
        // Called after the block, once the QSqlDatabase and its query have gone out of scope.
        QSqlDatabase::removeDatabase(QStringLiteral("source"));
        TConnectionSQLite source;
        source.SetDatabaseName(sourcePath);
        source.Open();
        std::unique_ptr<TDataSet> query(source.CreateQuery(nullptr, QStringLiteral("select k, n from s"), {}));
        query->Open();
        auto ado = openADO(target->ConnectionString());
        // ImportData returns the count of rows written, or of rows deleted in DELETE mode.
        QCOMPARE(ado->ImportData(*query, QStringLiteral("t"), QStringLiteral("id, name"), QStringLiteral("id"), mode),
                 count);
        QCOMPARE(target->Rows(QStringLiteral("SELECT id, name FROM t ORDER BY id")), rows);
    }

    // Rows appended many a statement keep every value as it was given
    // (null, integers beyond 32 bits, floats, texts beyond ASCII, bytes,
    // dates and times); a statement that fails is written again row by row,
    // so that only the failing row is lost, counted and reported.
    void appendInBatches_data()
    {
        QTest::addColumn<QString>("create");
        QTest::newRow("SQLite") << QStringLiteral("CREATE TABLE b (id INTEGER PRIMARY KEY, big BIGINT, ratio REAL, "
                                                 "name VARCHAR(20), bytes BLOB, day DATE, stamp DATETIME)");
        QTest::newRow("MariaDB") << QStringLiteral("CREATE TABLE b (id INT PRIMARY KEY, big BIGINT, ratio DOUBLE, "
                                                  "name VARCHAR(20), bytes BLOB, day DATE, stamp DATETIME(3)) ENGINE=InnoDB");
    }
    void appendInBatches()
    {
        QFETCH(QString, create);
        MAKE_TARGET(target);
        target->Exec(create);
        // Row 150 already exists, so the imported row 150 fails on its key and the other 300 rows
        // go in.
        target->Exec(QStringLiteral("INSERT INTO b (id, name) VALUES (150, 'taken')"));
        TMemoryDataSet source;
        source.FieldDefs().Add(QStringLiteral("id"), ftInteger);
        source.FieldDefs().Add(QStringLiteral("big"), ftLargeint);
        source.FieldDefs().Add(QStringLiteral("ratio"), ftFloat);
        source.FieldDefs().Add(QStringLiteral("name"), ftString, 20);
        source.FieldDefs().Add(QStringLiteral("bytes"), ftBlob);
        source.FieldDefs().Add(QStringLiteral("day"), ftDate);
        source.FieldDefs().Add(QStringLiteral("stamp"), ftDateTime);
        source.Open();
        for (int i = 1; i <= 300; ++i) {
            // << binds tighter than |, so big is 2^40 with i in the low bits; for i = 7 that is
            // 1099511627783. ratio is i/8, so 0.875. bytes is 00 FF followed by the digits of i.
            source.AppendRecord({i, qint64(1) << 40 | i, i / 8.0, QStringLiteral("Größe %1").arg(i),
                                 QByteArray::fromHex("00ff") + QByteArray::number(i), QDate(2024, 2, 29).addDays(i),
                                 QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 125))});
        }
        // Row 301 has every field null apart from its key, checked below to arrive as nulls.
        source.AppendRecord({301, Null(), Null(), Null(), Null(), Null(), Null()});
        source.First();
        auto ado = openADO(target->ConnectionString());
        QString error;
        try {
            // No key and no mode, so the rows are appended.
            ado->ImportData(source, QStringLiteral("b"), QStringLiteral("id, big, ratio, name, bytes, day, stamp"), QString(),
                            QString());
        } catch (const Exception &e) {
            error = e.message();
        }
        QVERIFY2(error.startsWith(QStringLiteral("300 rows imported, 1 rows failed; the first failed with: ")), qPrintable(error));
        // 301 rows: 300 imported plus the row 150 already there. The sum of ids 1 to 301 is 301 ×
        // 302 / 2 = 45451.
        QCOMPARE(target->Rows(QStringLiteral("SELECT COUNT(*), SUM(id) FROM b")), QStringList{"301|45451"});
        // Row 7 round-trips as 2024-02-29 plus 7 days, hex 00FF37 (the digit 7 is byte 37) and the
        // timestamp with milliseconds. MariaDB's DATETIME comes back through Qt as an ISO text
        // with T, while SQLite keeps the text it got.
        QCOMPARE(target->Rows(QStringLiteral("SELECT id, big, ratio, name, HEX(bytes), day, stamp FROM b WHERE id = 7")),
                 QStringList{QStringLiteral("7|1099511627783|0.875|Größe 7|00FF37|2024-03-07|%1")
                                 .arg(create.contains(QLatin1String("ENGINE")) ? QStringLiteral("1999-12-31T23:59:58.125")
                                                                              : QStringLiteral("1999-12-31 23:59:58.125"))});
        QCOMPARE(target->Rows(QStringLiteral("SELECT COUNT(*) FROM b WHERE id = 301 AND big IS NULL AND ratio IS NULL "
                                             "AND name IS NULL AND bytes IS NULL AND day IS NULL AND stamp IS NULL")),
                 QStringList{"1"});
        // The row that was there before keeps its value; the failed row did not overwrite it.
        QCOMPARE(target->Rows(QStringLiteral("SELECT name FROM b WHERE id = 150")), QStringList{"taken"});
    }

    // A time of day keeps its milliseconds, which ODBC's time structure
    // has no place for, written and read.
    void timesKeepTheirMilliseconds_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<QStringList>("times");
        QTest::newRow("SQLite") << QStringLiteral("CREATE TABLE tm (id INTEGER PRIMARY KEY, t TIME)")
                                << QStringList{"1|12:00:01.250", "2|08:30:00", "3|23:59:59.999"};
        // MariaDB's TIME(3) shows three fraction digits even for whole seconds. SQLite stores
        // 08:30 without a fraction.
        QTest::newRow("MariaDB") << QStringLiteral("CREATE TABLE tm (id INT PRIMARY KEY, t TIME(3))")
                                 << QStringList{"1|12:00:01.250", "2|08:30:00.000", "3|23:59:59.999"};
    }
    void timesKeepTheirMilliseconds()
    {
        QFETCH(QString, create);
        QFETCH(QStringList, times);
        MAKE_TARGET(target);
        target->Exec(create);
        TMemoryDataSet source;
        source.FieldDefs().Add(QStringLiteral("id"), ftInteger);
        source.FieldDefs().Add(QStringLiteral("t"), ftTime);
        source.Open();
        source.AppendRecord({1, QTime(12, 0, 1, 250)});
        source.AppendRecord({2, QTime(8, 30)});
        source.AppendRecord({3, QTime(23, 59, 59, 999)});
        source.First();
        auto ado = openADO(target->ConnectionString());
        // No key and no mode, so all three rows are appended.
        QCOMPARE(ado->ImportData(source, QStringLiteral("tm"), QStringLiteral("id, t"), QString(), QString()), 3);
        QCOMPARE(target->Rows(QStringLiteral("SELECT id, CAST(t AS CHAR) FROM tm ORDER BY id")), times);
        // and read back with them
        std::unique_ptr<TDataSet> read(ado->CreateQuery(nullptr, QStringLiteral("SELECT t FROM tm ORDER BY id"), {}));
        read->Open();
        // Advances both datasets together, so each time read back is compared with the one written
        // in the same row.
        for (source.First(); !source.Eof(); source.Next(), read->Next())
            QCOMPARE(read->Fields()[0]->AsVariant(), source.FieldByName(QStringLiteral("t"))->AsVariant());
    }

    // SQLite's DECIMAL columns hold numbers, which its driver reports as
    // texts: read as the SQLite kind reads the same column, shown in the
    // user's locale as the REAL beside them, and a number typed in the locale
    // is stored as that number, as sqlite3 reads it. A text SQLite holds in
    // the column stays that text.
    void sqliteDecimalsAreNumbers_data()
    {
        QTest::addColumn<QString>("locale");
        // For example, in de_DE "0.25" becomes "0,25" before it is typed.
        QTest::addColumn<QString>("typed");   // a point stands for the locale's decimal separator
        QTest::addColumn<QString>("stored");
        // In every locale: a fraction stored as real, a whole number stored as integer, and 2^53 +
        // 1, which a double cannot hold exactly, stored as that integer.
        for (const char *locale : {"C", "en_US", "de_DE", "fr_FR"}) {
            QTest::addRow("%s: a fraction", locale) << locale << "0.25" << "real|0.25";
            QTest::addRow("%s: a whole number", locale) << locale << "-1234" << "integer|-1234";
            QTest::addRow("%s: more digits than a double holds", locale)
                << locale << "9007199254740993" << "integer|9007199254740993";
        }
    }
    void sqliteDecimalsAreNumbers()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        REQUIRE_ODBC();
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        typed.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
        SQLiteTarget target;
        target.Exec(QStringLiteral("CREATE TABLE n (id INTEGER PRIMARY KEY, d DECIMAL(10,2), r REAL)"));
        // Row 3 holds a text in the DECIMAL column and row 4 a null. Both must come back
        // unchanged.
        target.Exec(QStringLiteral("INSERT INTO n VALUES (1, 1234.5, 1.5), (2, 7, 0.25), (3, 'n/a', NULL), (4, NULL, 2)"));
        // The storage type and quoted value of d for each row. The before and after comparison
        // shows whether any write changed how SQLite holds a value.
        const QString held = QStringLiteral("SELECT typeof(d) || '|' || quote(d) FROM n ORDER BY id");
        const QStringList before = target.Rows(held);
        auto ado = openADO(target.ConnectionString());
        std::unique_ptr<TDataSet> table(ado->CreateTable(nullptr, QStringLiteral("n")));
        table->Open();
        // The SQLite kind reads the same file, so its display of d is the reference for the ADO
        // kind's.
        TConnectionSQLite lite;
        lite.SetDatabaseName(target.Native().databaseName());
        lite.Open();
        std::unique_ptr<TDataSet> liteTable(lite.CreateTable(nullptr, QStringLiteral("n")));
        liteTable->Open();
        TField *d = table->FieldByName(QStringLiteral("d"));
        QCOMPARE(d->DataType(), ftFloat);
        QStringList shown;
        for (table->First(), liteTable->First(); !table->Eof(); table->Next(), liteTable->Next()) {
            shown << d->DisplayText();
            QCOMPARE(d->DisplayText(), liteTable->FieldByName(QStringLiteral("d"))->DisplayText());
            // the grid writes no text left as it was; a number's text typed again is the same number
            if (d->AsVariant().typeId() == QMetaType::QString)
                continue;
            table->Edit();
            // Every value that is not a text is re-typed from its own text and posted. The held
            // rows checked after the loop must still match.
            d->SetText(d->Text());
            table->Post();
        }
        // 1234.5 is shown in the locale's format, 7 as a whole number, the text as it is, and the
        // null as empty.
        QCOMPARE(shown, (QStringList{FloatToStr(1234.5), "7", "n/a", ""}));
        QList<QStringList> exported = ExportedRows(*table, QStringLiteral("csv"));
        QStringList exportedShown;
        // mid(1) skips the header row, and value(1) is the d column.
        for (const QStringList &row : exported.mid(1))
            exportedShown << row.value(1);
        QCOMPARE(exportedShown, shown);
        QCOMPARE(table->FieldByName(QStringLiteral("r"))->DisplayText(), FloatToStr(2));
        QCOMPARE(target.Rows(held), before);

        table->First();
        table->Edit();
        // Typed in the locale's format on row 1, the value must be stored as the number in stored
        // and shown again as typed.
        d->SetText(typed);
        table->Post();
        QCOMPARE(target.Rows(held).value(0), stored);
        QCOMPARE(d->DisplayText(), typed);
    }

    // MariaDB's TIME beyond a day or negative, which ODBC's time structure
    // cannot hold, read as its text; in every locale.
    void mariaDBTimesBeyondADay_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char *locale : {"C", "en_US", "de_DE", "fr_FR"})
            QTest::newRow(locale) << locale;
    }
    void mariaDBTimesBeyondADay()
    {
        QFETCH(QString, locale);
        REQUIRE_ODBC();
        REQUIRE_MARIADB();
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        MariaDBTarget target;
        for (const QString &statement : MySQLTimesTable(QStringLiteral("spans")))
            target.Exec(statement);
        auto ado = openADO(target.ConnectionString());
        std::unique_ptr<TDataSet> table(ado->CreateTable(nullptr, QStringLiteral("spans")));
        table->Open();
        // The lambda gives the server's own text of each time, which CheckMySQLTimes compares with
        // what the table shows.
        CheckMySQLTimes(*table, [&] { return target.Rows(QStringLiteral("SELECT id, CAST(t AS CHAR) FROM spans ORDER BY id")); });
    }

    void aMissingPasswordIsAskedFor_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("MariaDB, typed") << true;
        QTest::newRow("MariaDB, cancelled") << false;
    }
    void aMissingPasswordIsAskedFor()
    {
        QFETCH(bool, answer);
        MAKE_TARGET(target);
        // The test server's string without its PWD entry. The password and user are kept aside to
        // answer and check the prompt.
        TOdbcConnectionString entries = TOdbcConnectionString::Parse(target->ConnectionString());
        const QString password = entries.Value(QStringLiteral("PWD"));
        const QString user = entries.Value(QStringLiteral("UID"));
        entries.Remove(QStringLiteral("PWD"));
        QStringList asked;
        DialogRecorder dialogs([&](QDialog &dialog) {
            auto *prompt = qobject_cast<TLoginPrompt *>(&dialog);
            if (!prompt)
                return int(QDialog::Rejected);
            // Records the user name and password fields as the prompt shows them: the user from
            // UID and an empty password.
            asked << prompt->eUserName->text() + QLatin1Char('/') + prompt->ePassword->text();
            if (!answer)
                return int(QDialog::Rejected);
            prompt->ePassword->setText(password);
            return int(QDialog::Accepted);
        });
        TConnectionADO ado;
        ado.SetPlainConnectionString(entries.ToString());
        if (answer) {
            ado.Open();
            QVERIFY(ado.GetConnected());
            // what was typed stays out of the connection's string
            QVERIFY(!ado.PlainConnectionString().contains(password));
        } else {
            // silent: no error of the driver's
            QVERIFY_THROWS_EXCEPTION(EAbort, ado.Open());
            QVERIFY(!ado.GetConnected());
        }
        QCOMPARE(asked, QStringList{user + QLatin1Char('/')});
        QVERIFY(dialogs.Messages.isEmpty());
    }

    // Which strings reach the driver as they are and which have the login
    // prompt ask first; the description and information lines of each.
    void connectionStrings_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("prompts");
        QTest::newRow("SQLite driver by name")
            << "DRIVER={SQLite3};Database=DIR/a.db" << "Driver SQLite3, Database DIR/a.db"
            << "DRIVER={SQLite3};Database=DIR/a.db" << false;
        QTest::newRow("SQLite driver by path, a password")
            << "DRIVER=SQLITEPATH;Database=DIR/a.db;PWD=secret" << "Driver SQLITEPATH, Database DIR/a.db"
            << "DRIVER=SQLITEPATH;Database=DIR/a.db;PWD=****" << false;
        QTest::newRow("MariaDB without a password")
            << "DRIVER={MariaDB Unicode};SERVER=HOST;PORT=PORTNO;UID=USER"
            << "Driver MariaDB Unicode, Server HOST" << "DRIVER={MariaDB Unicode};SERVER=HOST;PORT=PORTNO;UID=USER"
            << true;
        QTest::newRow("MariaDB, Persist Security Info")
            << "DRIVER={MariaDB Unicode};SERVER=HOST;PORT=PORTNO;UID=USER;Persist Security Info=True"
            << "Driver MariaDB Unicode, Server HOST"
            << "DRIVER={MariaDB Unicode};SERVER=HOST;PORT=PORTNO;UID=USER;Persist Security Info=True" << false;
        QTest::newRow("MariaDB, a wrong password")
            << "DRIVER={MariaDB Unicode};SERVER=HOST;PORT=PORTNO;UID=USER;Password=wrong;DATABASE=shop"
            << "Driver MariaDB Unicode, Server HOST, Database shop"
            << "DRIVER={MariaDB Unicode};SERVER=HOST;PORT=PORTNO;UID=USER;Password=****;DATABASE=shop" << false;
        QTest::newRow("OLE DB names") << "Provider=SQLOLEDB.1;Data Source=srv1;Initial Catalog=sales"
                                      << "Provider SQLOLEDB.1, Data Source srv1, Initial Catalog sales"
                                      << "Provider=SQLOLEDB.1;Data Source=srv1;Initial Catalog=sales" << false;
        QTest::newRow("none of the parts") << "Timeout=5" << "" << "Timeout=5" << false;
    }
    void connectionStrings()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, description);
        QFETCH(QString, shown);
        QFETCH(bool, prompts);
        const bool needsServer = connectionString.contains(QLatin1String("MariaDB"));
        if (needsServer)
            REQUIRE_MARIADB();
        REQUIRE_ODBC();
        QTemporaryDir dir;
        // A default server when no MariaDB is needed. Its empty fields only replace placeholders
        // the SQLite rows do not have.
        const MariaDBServer server = needsServer ? MariaDBServer::FromEnvironment() : MariaDBServer();
        const auto fill = [&](QString text) {
            return text.replace(QLatin1String("SQLITEPATH"), SQLiteDriverPath())
                .replace(QLatin1String("DIR"), dir.path())
                .replace(QLatin1String("HOST"), server.Host)
                .replace(QLatin1String("PORTNO"), QString::number(server.Port))
                .replace(QLatin1String("USER"), server.User);
        };
        TConnectionADO ado;
        ado.SetPlainConnectionString(fill(connectionString));
        QCOMPARE(ado.GetDescription(), fill(description));
        QStringList info;
        ado.GetInfo(info);
        // MaskPasswords turns password values into ****, as the shown column expects for PWD and
        // Password.
        QCOMPARE(MaskPasswords(info), (QStringList{"Connection string:", "  " + fill(shown)}));

        // These two rows are only described; they are never opened.
        if (connectionString.startsWith(QLatin1String("Provider")) || connectionString.startsWith(QLatin1String("Timeout")))
            return;
        int prompted = 0;
        DialogRecorder dialogs([&](QDialog &) {
            ++prompted;
            return int(QDialog::Rejected);
        });
        const QString error = ErrorOf([&] { ado.Open(); });
        // Only the MariaDB string without any password prompts. With Persist Security Info, or a
        // wrong Password, it goes to the driver as it is and the server answers Access denied. The
        // SQLite rows open without error.
        QCOMPARE(prompted, prompts ? 1 : 0);
        if (prompts)
            QCOMPARE(error, QStringLiteral("Operation aborted"));
        else if (connectionString.contains(QLatin1String("MariaDB")))
            QVERIFY2(error.contains(QLatin1String("Access denied")), qPrintable(error));
        else
            QCOMPARE(error, QString());
    }

    void savedText_data()
    {
        QTest::addColumn<bool>("coded");
        QTest::newRow("plain") << false;
        QTest::newRow("coded") << true;
    }
    // With Coded on, the string is saved as EncodeToken of the plain text and the password never
    // appears. Without it, the string is saved as it is. Either way, reading back gives the plain
    // string and the same Coded flag.
    void savedText()
    {
        QFETCH(bool, coded);
        const QString plain = QStringLiteral("DRIVER={SQLite3};Database=/data/a.db;PWD=secret");
        TTarvelRezovuziFile file;
        file.SetConnectionType(QStringLiteral("TConnectionADO"));
        auto *ado = static_cast<TConnectionADO *>(file.Connection());
        ado->SetCoded(coded);
        ado->SetPlainConnectionString(plain);
        QStringList lines;
        QVERIFY(ComponentToStrings(file, lines));
        const QString text = lines.join(QLatin1Char('\n'));
        QCOMPARE(text.contains(QLatin1String("Connection.Coded = True")), coded);
        QCOMPARE(text.contains(QLatin1String("secret")), !coded);
        if (coded)
            QVERIFY(text.contains(QLatin1String("Connection.ConnectionString = '") + EncodeToken(plain) + QLatin1Char('\'')));
        // the information tab shows the string as it is stored
        QStringList info;
        ado->GetInfo(info);
        QCOMPARE(info.at(1), QStringLiteral("  ") + (coded ? EncodeToken(plain) : plain));

        TTarvelRezovuziFile back;
        QVERIFY(StringsToComponent(back, lines, false));
        auto *read = qobject_cast<TConnectionADO *>(back.Connection());
        QVERIFY(read);
        QCOMPARE(read->Coded(), coded);
        QCOMPARE(read->PlainConnectionString(), plain);
    }

    // A coded string that EncodeToken did not produce raises one "Error:" message. The connection
    // string is left empty, and loading goes on to the properties after it.
    void aCodedStringThatIsNoBase64IsReportedAndSkipped()
    {
        DialogRecorder dialogs;
        TTarvelRezovuziFile file;
        LoadComponentFromText(file, {QStringLiteral("object TTarvelRezovuziFile"),
                                     QStringLiteral("  ConnectionType = 'TConnectionADO'"),
                                     QStringLiteral("  Connection.Coded = True"),
                                     QStringLiteral("  Connection.ConnectionString = 'DRIVER=/lib/x.so;PWD=p@ss'"),
                                     QStringLiteral("  Description.Strings = ("),
                                     QStringLiteral("    'after it')"),
                                     QStringLiteral("end")});
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY2(dialogs.Messages.constFirst().startsWith(QLatin1String("Error: ")), qPrintable(dialogs.Messages.constFirst()));
        auto *ado = qobject_cast<TConnectionADO *>(file.Connection());
        QVERIFY(ado);
        QCOMPARE(ado->PlainConnectionString(), QString());
        // reading went on past it
        QCOMPARE(file.Description(), QStringList{"after it"});
    }

    // A new ADO connection starts with "Encode data" checked; a saved one
    // shows what it was saved with.
    void encodeDataInTheDialog()
    {
        TDefineConnectionForm form;
        // Choosing the SQLite kind leaves "Encode data" unchecked, and switching to ADO checks it.
        form.eConnectionType->setCurrentIndex(form.eConnectionType->findData(QStringLiteral("TConnectionSQLite")));
        QVERIFY(!form.cbEncode->isChecked());
        form.eConnectionType->setCurrentIndex(form.eConnectionType->findData(QStringLiteral("TConnectionADO")));
        QVERIFY(form.cbEncode->isChecked());

        TConnectionADO saved;
        saved.SetPlainConnectionString(QStringLiteral("DSN=x"));
        TDefineConnectionForm editing;
        // The saved connection was never set Coded, so editing it shows the box unchecked and the
        // frame holds its string.
        editing.LoadConnection(saved);
        QVERIFY(!editing.cbEncode->isChecked());
        auto *frame = editing.findChild<TConnectionADOFrame *>();
        QVERIFY(frame);
        QCOMPARE(frame->eConnectionString->text(), QStringLiteral("DSN=x"));
    }

    // The connection string editor: entries in, the string out, only a
    // changed string taken.
    void connectionStringEditor()
    {
        REQUIRE_ODBC();
        QString text = QStringLiteral("DRIVER={SQLite3};Database=/a b/x.db;PWD={p;w}");
        QString seen;
        {
            // The hook answers the editor's modal dialog. It is scoped so it ends before the next
            // hook is set.
            ScopedModalHook hook([&](QDialog &dialog) {
                auto &form = static_cast<TConnectionStringForm &>(dialog);
                // the drivers of odbcinst.ini are offered
                seen = form.cbDriver->currentText() + QLatin1Char('|')
                     + QString::number(form.cbDriver->findText(QStringLiteral("MariaDB Unicode")) >= 0);
                // the string is shown with its password masked
                seen += QLatin1Char('|') + form.eResult->text();
                return int(QDialog::Accepted);
            });
            // Accepted without a change, so EditConnectionString returns false and text keeps its
            // value with the real password.
            QVERIFY(!EditConnectionString(nullptr, text));
        }
        QCOMPARE(seen, QStringLiteral("SQLite3|1|DRIVER={SQLite3};Database=/a b/x.db;PWD=****"));
        QCOMPARE(text, QStringLiteral("DRIVER={SQLite3};Database=/a b/x.db;PWD={p;w}"));

        ScopedModalHook hook([&](QDialog &dialog) {
            auto &form = static_cast<TConnectionStringForm &>(dialog);
            QTableWidget *grid = form.gridEntries;
            // a new entry in the empty last row, then the password removed
            const int last = grid->rowCount() - 1;
            grid->item(last, 0)->setText(QStringLiteral("Timeout"));
            grid->item(last, 1)->setText(QStringLiteral("5"));
            // Going by the result, row 1 holds the PWD entry. Removing it drops the password, and
            // Timeout is written after Database.
            grid->setCurrentCell(1, 0);
            form.btnRemove->click();
            return int(QDialog::Accepted);
        });
        QVERIFY(EditConnectionString(nullptr, text));
        QCOMPARE(text, QStringLiteral("DRIVER={SQLite3};Database=/a b/x.db;Timeout=5"));

        ScopedModalHook cancel([](QDialog &dialog) {
            static_cast<TConnectionStringForm &>(dialog).rbDataSource->setChecked(true);
            return int(QDialog::Rejected);
        });
        // Switching to a data source and then cancelling takes nothing, so text stays as the
        // previous edit left it.
        QVERIFY(!EditConnectionString(nullptr, text));
        QCOMPARE(text, QStringLiteral("DRIVER={SQLite3};Database=/a b/x.db;Timeout=5"));
    }

    void connectionStringSyntax_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        // Keys are found in any letter case and spaces around keys and values are dropped. A
        // braced value keeps its ";", and "}}" stands for one "}". A driver name is written
        // braced, but a driver path is not.
        QTest::newRow("plain") << "DSN=x; UID = ann ;PWD=p" << "uid" << "ann" << "DSN=x;UID=ann;PWD=p";
        QTest::newRow("braced with ; and }}") << "PWD={a;b}}c};DSN=x" << "PWD" << "a;b}c" << "PWD={a;b}}c};DSN=x";
        QTest::newRow("driver name braced") << "Driver=SQLite3" << "DRIVER" << "SQLite3" << "Driver={SQLite3}";
        QTest::newRow("driver path as it is") << "DRIVER=/usr/lib/x.so" << "driver" << "/usr/lib/x.so"
                                              << "DRIVER=/usr/lib/x.so";
        // Empty entries are dropped. An unclosed brace takes the rest of the string and is closed
        // on writing. A key alone is written with "=".
        QTest::newRow("empty entries dropped") << ";;DSN=x;;" << "DSN" << "x" << "DSN=x";
        QTest::newRow("unclosed brace runs to the end") << "PWD={a;b" << "PWD" << "a;b" << "PWD={a;b}";
        QTest::newRow("key without value") << "Trusted;DSN=x" << "Trusted" << "" << "Trusted=;DSN=x";
    }
    void connectionStringSyntax()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, written);
        const TOdbcConnectionString entries = TOdbcConnectionString::Parse(text);
        QCOMPARE(entries.Value(key), value);
        QCOMPARE(entries.ToString(), written);
        // Parsing the written form and writing it again gives the same text.
        QCOMPARE(TOdbcConnectionString::Parse(written).ToString(), written);
    }

private:
    // The SQLite ODBC driver's file in the first of two folders that has it. If neither has it,
    // the first folder's path is returned anyway.
    static QString SQLiteDriverPath()
    {
        for (const QString &folder : {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc"), QStringLiteral("/usr/lib/odbc")}) {
            const QString path = folder + QStringLiteral("/libsqlite3odbc.so");
            if (QFileInfo::exists(path))
                return path;
        }
        return QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
    }
};

QTEST_MAIN(TestConnectionADO)
#include "tst_connectionado.moc"

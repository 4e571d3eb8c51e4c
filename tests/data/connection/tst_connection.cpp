/*
 * Qt Test cases for the connection kinds: the registry, SQL text templates, schema caches,
 * SQLite's own behaviour, transactions, refused opens, saved properties, frame controls, filtering
 * and data import. Each test makes its SQLite files in a temporary directory. The Database fixture
 * opens them on a named Qt connection of its own, so the fixture can set up rows and read results
 * apart from the connection under test. openSQLite builds that connection. TServerKind, with
 * TServerFrame and TKindTable, is a kind made here to show published properties bound to controls
 * and a kind's own datasets. initTestCase must register the kinds before the registry tests run,
 * and the import tests set and clear the shared OnImportProgress hook.
 */
#include "data/connection/connection.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "data/kinds/sqlite/connectionsqliteframe.h"
#include "data/kinds/bde/connectionbde.h"
#include "foundation/dfmutils.h"
#include "platform/dataset/memorydataset.h"
#include "foundation/scrambler/tokens.h"
#include "platform/dataset/sqldataset.h"
#include "platform/dataset/sqlitedialect.h"
#include "platform/widgets/modal.h"
#include "support/errormessage.h"
#include "support/scripttemplates.h"

#include <QtSql>
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <memory>

namespace {

// A SQLite file of its own, with statements run on a connection of the test.
class Database
{
public:
    // The Qt connection name comes from the file's name, so fixtures alive at the same time need
    // different file names, as s.db and t.db in the import tests. The statements run in the given
    // order, and any failure ends the whole run through qFatal, not just one test.
    explicit Database(const QString &path, const QStringList &statements = {})
        : m_name(QStringLiteral("fixture-") + QFileInfo(path).fileName())
    {
        // The QSQLITE connection is registered under the fixture's own name. Its reads therefore
        // see only what other connections have committed, which the transaction test relies on.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
        for (const QString &statement : statements)
            exec(statement);
    }
    // Removes the named connection when the fixture goes out of scope; each test's fixture lives
    // to the end of that test.
    ~Database() { QSqlDatabase::removeDatabase(m_name); }

    // Looks the connection up by name on each call. An SQL error aborts the process instead of
    // failing a single comparison.
    void exec(const QString &statement) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    }
    // Returns each row as its column values joined by '|', with SQL NULL written as the text NULL.
    // For example, the row (1, 'old one', 10) becomes "1|old one|10", so results can be compared
    // as string lists.
    QStringList rows(const QString &select) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(select))
            qFatal("%s", qPrintable(q.lastError().text()));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

private:
    QString m_name;
};

// Open throws EDatabaseError on a file that does not exist, so a test creates the file with a
// Database fixture first. The caller owns the returned connection.
std::unique_ptr<TConnectionSQLite> openSQLite(const QString &path)
{
    auto connection = std::make_unique<TConnectionSQLite>();
    connection->SetDatabaseName(path);
    connection->Open();
    return connection;
}

// A server kind's parameters in a frame of bound controls.
class TServerFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    // The controls have the frame as parent, so they go with it. Each BindProperty ties one
    // control to a published property of TServerKind by the same name. vfEncoded makes the
    // Password control show plain text while the property keeps the encoded token, as
    // boundFrameControls checks.
    explicit TServerFrame(TConnection *connection)
        : TConnectionParamsFrame(connection)
        , eHost(new QLineEdit(this))
        , ePort(new QLineEdit(this))
        , ePassword(new QLineEdit(this))
        , cbSavePassword(new QCheckBox(this))
        , eAuthentication(new QComboBox(this))
        , eDatabase(new QComboBox(this))
    {
        // The item order matches the two enumeration names in properties(), so a combo index is
        // the value stored in m_authentication.
        eAuthentication->addItems({QStringLiteral("Windows Authentication"), QStringLiteral("SQL Server Authentication")});
        // Editable, so a test can type a path that is not among the items and have ReadFromFrame
        // take that text.
        eDatabase->setEditable(true);
        BindProperty(QStringLiteral("Host"), eHost);
        BindProperty(QStringLiteral("Port"), ePort);
        BindProperty(QStringLiteral("Password"), ePassword, vfEncoded);
        BindProperty(QStringLiteral("SavePassword"), cbSavePassword);
        BindProperty(QStringLiteral("Authentication"), eAuthentication);
        BindProperty(QStringLiteral("DatabaseName"), eDatabase);
    }
    // The controls are public fields so tests can set and read them directly.
    QLineEdit *eHost;
    QLineEdit *ePort;
    QLineEdit *ePassword;
    QCheckBox *cbSavePassword;
    QComboBox *eAuthentication;
    QComboBox *eDatabase;
};

// A table dataset of a kind's own.
class TKindTable : public TSqlTableDataSet
{
    Q_OBJECT
public:
    using TSqlTableDataSet::TSqlTableDataSet;
};

// A kind with a server's parameters, over a SQLite file or over a driver of
// its own, whose tables are datasets of its own.
class TServerKind : public TSqlConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    // Runs on the QSQLITE driver with the SQLite dialect, so this kind can open a real file named
    // by m_databaseName.
    explicit TServerKind(QObject *parent = nullptr)
        : TSqlConnection(QStringLiteral("QSQLITE"), std::make_shared<TSQLiteDialect>(), parent)
    {
    }
    // Takes a driver object instead of a driver name; kindOverADriverOfItsOwn passes one whose
    // open always fails.
    explicit TServerKind(QSqlDriver *driver) : TSqlConnection(driver, std::make_shared<TSQLiteDialect>()) {}

    QString m_host;
    // Matches the default given to the Port entry in properties(), and is what a new frame shows.
    int m_port = 3306;
    QString m_password;
    bool m_savePassword = false;
    // Index 1 of the two enumeration names, so a fresh frame has its second item selected.
    int m_authentication = 1;
    QString m_databaseName;

    // The caller owns the frame; the tests hold it in a unique_ptr.
    TConnectionParamsFrame *CreateFrame() override { return new TServerFrame(this); }
    // Database() here is the inherited accessor, not the fixture class, whose constructor needs a
    // path. The database name is copied only at Open, so later changes to m_databaseName take
    // effect on the next Open.
    void Open() override
    {
        Database().setDatabaseName(m_databaseName);
        Connect();
    }
    // Adds no lines to the list.
    void GetInfo(QStringList &) override {}
    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return true; }
    // The host text is the description, unlike the SQLite kind, which shows its path.
    QString GetDescription() const override { return m_host; }
    QString GetTypeName() const override { return QStringLiteral("Server"); }

protected:
    // The hook through which CreateTable makes this kind's own table dataset; the owner is passed
    // through unchanged.
    TSqlTableDataSet *NewTableDataSet(QObject *owner) override { return new TKindTable(owner); }
};

// The list is built once, in a function-local static, on top of TConnection's list, which is how
// Coded is published too. Each entry pairs a name with the member it reads and writes. The names
// must match the ones the frame binds. storedWhen follows the Password entry and points at
// m_savePassword. The enumeration names are listed in index order.
const PropertyList &TServerKind::properties()
{
    using T = TServerKind;
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("Host", &T::m_host, &T::m_host)
        .string("Password", &T::m_password, &T::m_password)
        .storedWhen(&T::m_savePassword)
        .boolean("SavePassword", &T::m_savePassword, &T::m_savePassword)
        .integer("Port", &T::m_port, &T::m_port, 3306)
        .enumeration("Authentication", &T::m_authentication, &T::m_authentication,
                     {QStringLiteral("auWindows"), QStringLiteral("auServer")})
        .string("DatabaseName", &T::m_databaseName, &T::m_databaseName);
    return list;
}

// A driver that stands for a client library that is not there.
class TMissingClientDriver : public QSqlDriver
{
public:
    // Reports no features at all.
    bool hasFeature(DriverFeature) const override { return false; }
    // Always fails with a connection error. Open is expected to pass this text to the caller
    // unchanged.
    bool open(const QString &, const QString &, const QString &, const QString &, int, const QString &) override
    {
        setLastError(QSqlError(QStringLiteral("The client library libclient.so.21 was not found"), QString(),
                               QSqlError::ConnectionError));
        return false;
    }
    void close() override {}
    // Never reached in these tests, since open never succeeds.
    QSqlResult *createResult() const override { return nullptr; }
};

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before any test; the registry and create-by-name tests depend on the kinds being
    // registered.
    void initTestCase()
    {
        RegisterConnections();
    }

    void registryHoldsEveryKindInItsOrder()
    {
        // the kinds appear in the dialog's list in this order; BDE only where
        // its engine is installed
        QStringList order{"TConnectionADO", "TConnectionBDE", "TConnectionTXT", "TConnectionMySQL",
                          "TConnectionSQLite", "TConnectionIB", "TConnectionXML", "TConnectionABS",
                          "TConnectionMSSQL", "TConnectionPSQL", "TConnectionOracle"};
        // The list drops that entry when IsBDEInstalled reports false, so the comparison holds on
        // both kinds of machine.
        if (!IsBDEInstalled())
            order.removeOne(QStringLiteral("TConnectionBDE"));
        QCOMPARE(RegisteredConnections(), order);
    }

    void registryCreatesKindsByName()
    {
        QVERIFY(RegisteredConnections().contains(QStringLiteral("TConnectionSQLite")));
        // The lower-case name still finds the SQLite kind, so lookup by name ignores case.
        std::unique_ptr<TConnection> c(CreateConnection(QStringLiteral("tconnectionsqlite")));
        QCOMPARE(c->GetTypeName(), QStringLiteral("SQLite"));
        try {
            // An unknown class name throws EClassNotFound, whose message names the class.
            CreateConnection(QStringLiteral("TQueryTab"));
            QFAIL("no error");
        } catch (const EClassNotFound &e) {
            QCOMPARE(e.message(), QStringLiteral("Class TQueryTab not found"));
        }
    }

    void templates()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        // The tables must exist because the UPDATE and INSERT templates read the column list from
        // the open database.
        Database db(path, {QStringLiteral("CREATE TABLE T (A INTEGER, B TEXT)"), QStringLiteral("CREATE TABLE \"odd name\" (x)"),
                           QStringLiteral("CREATE TABLE E (z)")});
        auto c = openSQLite(path);
        // Only the plain SELECT adds LIMIT 100, and the multi-line templates join their lines with
        // CR LF.
        QCOMPARE(c->GetSelectSQL(QStringLiteral("T")), QStringLiteral("SELECT * FROM T LIMIT 100"));
        QCOMPARE(c->GetSelectAllSQL(QStringLiteral("T")), QStringLiteral("SELECT * FROM T"));
        QCOMPARE(c->GetDropSQL(QStringLiteral("T")), QStringLiteral("DROP TABLE T"));
        QCOMPARE(c->GetDeleteSQL(QStringLiteral("T")), QStringLiteral("DELETE FROM T\r\nWHERE conditions"));
        QCOMPARE(c->GetUpdateSQL(QStringLiteral("T")), QStringLiteral("UPDATE T\r\nSET A=:A,\r\nB=:B\r\nWHERE conditions"));
        QCOMPARE(c->GetInsertSQL(QStringLiteral("T")),
                 QStringLiteral("INSERT INTO T(\r\nA,\r\nB\r\n)\r\nVALUES (\r\n:A,\r\n:B\r\n)"));
        // names that are not plain identifiers, or are keywords, are quoted
        QCOMPARE(c->GetSelectSQL(QStringLiteral("odd name")), QStringLiteral("SELECT * FROM \"odd name\" LIMIT 100"));
        // order is quoted because it is a keyword, even though it is a plain identifier.
        QCOMPARE(c->GetDropSQL(QStringLiteral("order")), QStringLiteral("DROP TABLE \"order\""));
        // The embedded double quote is doubled and the whole name is quoted, so the rest stays
        // part of one identifier.
        QCOMPARE(c->GetDropSQL(QStringLiteral("x\"; DROP TABLE T; --")),
                 QStringLiteral("DROP TABLE \"x\"\"; DROP TABLE T; --\""));
        // This kind returns no DDL text for an existing table.
        QCOMPARE(c->GetTableDDL(QStringLiteral("T")), QString());
        TMemoryDataSet data;
        // The name with a space and the keyword name are both quoted. ftInteger maps to INT and
        // ftString of size 5 to VARCHAR(5).
        data.FieldDefs().Add(QStringLiteral("first name"), ftInteger);
        data.FieldDefs().Add(QStringLiteral("select"), ftString, 5);
        data.Open();
        QCOMPARE(c->GetCreateTableSQL(QStringLiteral("odd name"), data),
                 QStringLiteral("CREATE TABLE \"odd name\" (\r\n\"first name\" INT,\r\n\"select\" VARCHAR(5))"));
    }

    // The INSERT and UPDATE templates run as they are, whatever the column's name.
    void templatesRunForEveryName_data() { AddTemplateColumnRows(); }
    // Each row from AddTemplateColumnRows supplies one column name. The run is compared with the
    // shared expectation for the columns id and that name.
    void templatesRunForEveryName()
    {
        QFETCH(QString, column);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        // QuoteName lets the fixture create a column whose name needs quoting; the templates must
        // then quote it the same way to run.
        Database db(path, {QStringLiteral("CREATE TABLE t (id TEXT, %1 TEXT)").arg(TSQLiteDialect().QuoteName(column))});
        auto c = openSQLite(path);
        QCOMPARE(RunScriptTemplates(*c, QStringLiteral("t")), ExpectedScriptTemplateRun({QStringLiteral("id"), column}));
    }

    // Rows map type, size and precision to the column text. For BCD the size is the scale, so size
    // 2 and precision 12 give DECIMAL(12,2). A string of size 0 has no length and becomes TEXT,
    // and bytes have no mapping and become UNKNOWN.
    void createTableSQL_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("column");
        QTest::newRow("string") << int(ftString) << 20 << 0 << "F VARCHAR(20)";
        QTest::newRow("fixed wide") << int(ftFixedWideChar) << 10 << 0 << "F NVARCHAR(10)";
        QTest::newRow("string of no length") << int(ftString) << 0 << 0 << "F TEXT";
        QTest::newRow("wide string of no length") << int(ftWideString) << 0 << 0 << "F NTEXT";
        QTest::newRow("integer") << int(ftInteger) << 0 << 0 << "F INT";
        QTest::newRow("large integer is 64-bit") << int(ftLargeint) << 0 << 0 << "F BIGINT";
        QTest::newRow("BCD keeps precision and scale") << int(ftBCD) << 2 << 12 << "F DECIMAL(12,2)";
        QTest::newRow("date") << int(ftDate) << 0 << 0 << "F DATETIME";
        QTest::newRow("memo") << int(ftMemo) << 0 << 0 << "F TEXT";
        QTest::newRow("bytes") << int(ftBytes) << 8 << 0 << "F UNKNOWN";
    }
    void createTableSQL()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, precision);
        QFETCH(QString, column);
        TConnectionSQLite c;
        TMemoryDataSet data;
        // A leading INT column means the expected text always starts with "A INT," and the row's
        // column comes second.
        data.FieldDefs().Add(QStringLiteral("A"), ftInteger);
        // The data column holds the type as an int, so it is cast back to the enum.
        TFieldDef &def = data.FieldDefs().Add(QStringLiteral("F"), TFieldType(type), size);
        def.Precision = precision;
        data.Open();
        QCOMPARE(c.GetCreateTableSQL(QStringLiteral("T"), data),
                 QStringLiteral("CREATE TABLE T (\r\nA INT,\r\n") + column + QLatin1Char(')'));
    }

    // A dataset with no field definitions makes GetCreateTableSQL throw, with "has no fields" in
    // the message.
    void createTableWithoutFieldsIsAnError()
    {
        TConnectionSQLite c;
        TMemoryDataSet empty;
        try {
            c.GetCreateTableSQL(QStringLiteral("T"), empty);
            QFAIL("no error");
        } catch (const Exception &e) {
            QVERIFY(e.message().contains(QStringLiteral("has no fields")));
        }
    }

    // Table names and field lists are read once and cached. A table created and a column added
    // afterwards are not seen.
    void cachesAskOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        Database db(path, {QStringLiteral("CREATE TABLE T (A, B)")});
        auto c = openSQLite(path);
        QCOMPARE(c->TableNames(), QStringList{"T"});
        // A lower-case name finds table T's fields, so cache lookup ignores case.
        const QStringList *fields = c->FieldNames(QStringLiteral("t"));
        QVERIFY(fields);
        QCOMPARE(*fields, (QStringList{"A", "B"}));
        db.exec(QStringLiteral("CREATE TABLE U (x)"));
        db.exec(QStringLiteral("ALTER TABLE T ADD COLUMN C"));
        QCOMPARE(c->TableNames(), QStringList{"T"});
        QCOMPARE(*c->FieldNames(QStringLiteral("T")), (QStringList{"A", "B"}));
        // A table missing from the cache gives a null pointer, not an empty list.
        QCOMPARE(c->FieldNames(QStringLiteral("U")), nullptr);
    }

    void sqliteKind()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        Database db(path, {QStringLiteral("CREATE TABLE b (id INTEGER PRIMARY KEY, name TEXT)"),
                           QStringLiteral("CREATE TABLE a (x)"), QStringLiteral("CREATE TABLE Cities (z)")});
        auto c = openSQLite(path);
        // A temporary table made on this connection is listed with the file's tables.
        c->ExecSQL(QStringLiteral("CREATE TEMP TABLE tmp (y)"), {});
        QStringList tables;
        c->GetTableNames(tables);
        // The names come back in alphabetical order regardless of case, with Cities after b, and
        // the temp table is included.
        QCOMPARE(tables, (QStringList{"a", "b", "Cities", "tmp"}));

        TTarvelParams params;
        // Each name is listed once, in the order it first appears, and :no inside a quoted literal
        // is not a parameter, so two remain.
        c->GetParams(QStringLiteral("select * from b where id = :id or name = :Name or id > :id and x = ':no'"), params);
        QCOMPARE(params.size(), 2);
        QCOMPARE(params.at(0).Name, QStringLiteral("id"));
        QCOMPARE(params.at(1).Name, QStringLiteral("Name"));

        // names the statement does not use are ignored; -1 rows reported
        QCOMPARE(c->ExecSQL(QStringLiteral("insert into b (id, name) values (:id, :name)"),
                            {{QStringLiteral("ID"), 7}, {QStringLiteral("name"), QStringLiteral("seven")},
                             {QStringLiteral("unused"), 1}}),
                 -1);
        // The earlier insert bound ID to :id, and finding row 7 here shows that parameter names
        // match regardless of case. CreateQuery returns the dataset unopened.
        std::unique_ptr<TDataSet> query(c->CreateQuery(nullptr, QStringLiteral("select name from b where id = :id"),
                                                       {{QStringLiteral("id"), 7}}));
        QVERIFY(!query->Active());
        query->Open();
        QCOMPARE(query->Fields()[0]->AsString(), QStringLiteral("seven"));
        query.reset();

        QStringList info;
        c->GetInfo(info);
        // The SQLite kind reports one info line, with the path as given.
        QCOMPARE(info, QStringList{QStringLiteral("Database name: ") + path});
        QCOMPARE(c->GetDescription(), path);
    }

    void moreThanOneStatementIsAnError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        Database db(path, {QStringLiteral("CREATE TABLE t (v)")});
        auto c = openSQLite(path);
        // SQLite alone would run the first and drop the second without a word
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 c->ExecSQL(QStringLiteral("insert into t values (1); insert into t values (2)"), {}));
        // A count of 0 shows the first statement did not run either; the whole text was refused.
        QCOMPARE(db.rows(QStringLiteral("select count(*) from t")), QStringList{"0"});
        std::unique_ptr<TDataSet> query(c->CreateQuery(nullptr, QStringLiteral("select 1; select 2"), {}));
        // For a query, the check happens when it opens, not when it is created.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, query->Open());
        // blanks and comments after the statement are fine
        try {
            // A comment and blanks after the semicolon do not count as a second statement.
            c->ExecSQL(QStringLiteral("insert into t values (3); -- done\n /* really */ "), {});
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.message()));
        }
        // A trailing semicolon followed by spaces is allowed; the row inserted by the previous
        // step is read back.
        std::unique_ptr<TDataSet> single(c->CreateQuery(nullptr, QStringLiteral("select v from t;  "), {}));
        single->Open();
        QCOMPARE(single->Fields()[0]->AsInteger(), 3);
    }

    void transactionsAreSeenFromAnotherConnection()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        // The fixture is a second connection to the same file, so it sees only committed rows.
        Database other(path, {QStringLiteral("CREATE TABLE t (v)")});
        auto c = openSQLite(path);
        c->StartTransaction();
        QVERIFY(c->InTransaction());
        c->ExecSQL(QStringLiteral("insert into t values (1)"), {});
        // While the transaction is open, the insert is invisible from the other connection.
        QCOMPARE(other.rows(QStringLiteral("select count(*) from t")), QStringList{"0"});
        c->Rollback();
        QVERIFY(!c->InTransaction());
        QCOMPARE(other.rows(QStringLiteral("select count(*) from t")), QStringList{"0"});
        c->StartTransaction();
        c->ExecSQL(QStringLiteral("insert into t values (2)"), {});
        c->Commit();
        // Only the committed row 2 is present; the rolled-back row 1 is gone.
        QCOMPARE(other.rows(QStringLiteral("select v from t")), QStringList{"2"});
    }

    void openRefusesMissingFiles()
    {
        QTemporaryDir dir;
        TConnectionSQLite c;
        c.SetDatabaseName(dir.filePath(QStringLiteral("missing.db")));
        // The QSQLITE driver would otherwise create a missing file. This kind refuses it and
        // leaves no file behind.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.Open());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing.db"))));
        c.SetDatabaseName(QString());
        // An empty database name is refused as well.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, c.Open());
        // SQLite opens any file and only its first statement finds out: Test would report success
        const QString text = dir.filePath(QStringLiteral("notes.db"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A file of plain text, so the open fails on content and not on a missing file.
        const QByteArray notes = QByteArray("These are notes, not a database.\n").repeated(200);
        file.write(notes);
        file.close();
        c.SetDatabaseName(text);
        try {
            c.Open();
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("not a database")), qPrintable(e.message()));
        }
        // After the failed open the connection is left disconnected, and the unchanged size shows
        // the file was not written.
        QVERIFY(!c.GetConnected());
        QCOMPARE(QFileInfo(text).size(), qint64(notes.size()));
    }

    void savedText()
    {
        TConnectionSQLite c;
        c.SetDatabaseName(QStringLiteral("/data/x.db"));
        c.SetEncoding(QStringLiteral("UTF8"));
        std::vector<StreamProperty> props = TWriter::WriteProperties(c);
        // Only two properties are written here, with DatabaseName first.
        QCOMPARE(props.size(), size_t(2));
        QCOMPARE(props[0].name, QStringLiteral("DatabaseName"));
        c.SetCoded(true);
        // Once set, Coded is written first.
        QCOMPARE(TWriter::WriteProperties(c).front().name, QStringLiteral("Coded"));
        TConnectionSQLite copy;
        // Assign carries both the database name and the Coded flag.
        copy.Assign(c);
        QCOMPARE(copy.DatabaseName(), c.DatabaseName());
        QVERIFY(copy.Coded());
    }

    void frameExchange()
    {
        TConnectionSQLite c;
        std::unique_ptr<TConnectionParamsFrame> frame(c.CreateFrame());
        auto *own = qobject_cast<TConnectionSQLiteFrame *>(frame.get());
        QVERIFY(own);
        // A new frame shows UTF8 as the encoding before any exchange.
        QCOMPARE(own->eEncoding->text(), QStringLiteral("UTF8"));
        own->eDatabaseName->setText(QStringLiteral("/x/y.db"));
        // ReadFromFrame copies the controls into the properties; WriteToFrame copies them back
        // into the controls.
        c.ReadFromFrame(frame.get());
        QCOMPARE(c.DatabaseName(), QStringLiteral("/x/y.db"));
        QCOMPARE(c.Encoding(), QStringLiteral("UTF8"));
        c.SetDatabaseName(QStringLiteral("/other.db"));
        c.WriteToFrame(frame.get());
        QCOMPARE(own->eDatabaseName->text(), QStringLiteral("/other.db"));
    }

    // The frame's controls move to the properties they are bound to and
    // back: numbers as their text, the password shown plain and kept encoded,
    // a check box, a list's choice, an editable list's text.
    void boundFrameControls()
    {
        // The kind's fields are set directly, and the frame is filled only by WriteToFrame.
        TServerKind kind;
        kind.m_host = QStringLiteral("db1");
        // The property holds the encoded token; the frame must show the decoded text, checked
        // below.
        kind.m_password = EncodeToken(QStringLiteral("s3cret"));
        kind.m_savePassword = true;
        std::unique_ptr<TConnectionParamsFrame> created(kind.CreateFrame());
        auto *frame = static_cast<TServerFrame *>(created.get());
        kind.WriteToFrame(frame);
        QCOMPARE(frame->eHost->text(), QStringLiteral("db1"));
        // The integer property appears as its decimal text.
        QCOMPARE(frame->ePort->text(), QStringLiteral("3306"));
        QCOMPARE(frame->ePassword->text(), QStringLiteral("s3cret"));
        QVERIFY(frame->cbSavePassword->isChecked());
        QCOMPARE(frame->eAuthentication->currentIndex(), 1);

        // A leading blank is accepted, and the text becomes 3307.
        frame->ePort->setText(QStringLiteral(" 3307"));
        // A non-ASCII password survives the round trip through encoding.
        frame->ePassword->setText(QStringLiteral("n\u00e9w"));
        frame->cbSavePassword->setChecked(false);
        frame->eAuthentication->setCurrentIndex(0);
        frame->eDatabase->setCurrentText(QStringLiteral("/data/shop.db"));
        kind.ReadFromFrame(frame);
        QCOMPARE(kind.m_port, 3307);
        QCOMPARE(DecodeToken(kind.m_password), QStringLiteral("n\u00e9w"));
        QVERIFY(!kind.m_savePassword);
        QCOMPARE(kind.m_authentication, 0);
        QCOMPARE(kind.m_databaseName, QStringLiteral("/data/shop.db"));
    }

    void portThatIsNoNumber_data()
    {
        // Rows: empty text, text with a letter in it, and a number too large for an int.
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "33o6";
        QTest::newRow("too large") << "99999999999";
    }
    void portThatIsNoNumber()
    {
        QFETCH(QString, text);
        TServerKind kind;
        std::unique_ptr<TConnectionParamsFrame> created(kind.CreateFrame());
        auto *frame = static_cast<TServerFrame *>(created.get());
        frame->ePort->setText(text);
        // ErrorOf returns the message of the thrown error. The message quotes the text as typed.
        QCOMPARE(ErrorOf([&] { kind.ReadFromFrame(frame); }), QStringLiteral("'%1' is not a valid integer value").arg(text));
        // A port that does not convert leaves the property at its default.
        QCOMPARE(kind.m_port, 3306);
    }

    // Assign copies every published property, Coded among them; another kind is refused.
    void assignCopiesThePublishedProperties()
    {
        TServerKind kind;
        kind.SetCoded(true);
        kind.m_host = QStringLiteral("db1");
        kind.m_port = 3307;
        kind.m_password = EncodeToken(QStringLiteral("pw"));
        kind.m_authentication = 0;
        kind.m_databaseName = QStringLiteral("shop");
        TServerKind copy;
        // Every published field is copied, including the Coded flag inherited from TConnection's
        // list.
        copy.Assign(kind);
        QVERIFY(copy.Coded());
        QCOMPARE(copy.m_host, kind.m_host);
        QCOMPARE(copy.m_port, 3307);
        QCOMPARE(copy.m_password, kind.m_password);
        QCOMPARE(copy.m_authentication, 0);
        QCOMPARE(copy.m_databaseName, kind.m_databaseName);
        TConnectionSQLite other;
        // Assigning from a different kind is refused, and the message names both classes.
        QCOMPARE(ErrorOf([&] { copy.Assign(other); }), QStringLiteral("Cannot assign a TConnectionSQLite to a TServerKind"));
    }

    // A kind's own datasets come out of CreateTable, bound to its connection
    // and dialect; the import writes through them.
    void kindsMakeTheirOwnDatasets()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        Database db(path, {QStringLiteral("CREATE TABLE \"order\" (id INTEGER PRIMARY KEY, name TEXT)")});
        TServerKind kind;
        kind.m_databaseName = path;
        // Open uses m_databaseName, so the fixture must have created the file first.
        kind.Open();
        // CreateTable goes through NewTableDataSet, so the result is a TKindTable, even for the
        // keyword name order.
        std::unique_ptr<TDataSet> table(kind.CreateTable(nullptr, QStringLiteral("order")));
        QVERIFY(qobject_cast<TKindTable *>(table.get()));
        table->Open();
        table->AppendRecord({1, QStringLiteral("first")});
        TMemoryDataSet source;
        source.FieldDefs().Add(QStringLiteral("id"), ftInteger);
        source.FieldDefs().Add(QStringLiteral("name"), ftString, 10);
        source.Open();
        source.AppendRecord({2, QStringLiteral("second")});
        source.First();
        // An empty key and an empty mode append the source row, and the return value counts the
        // rows imported.
        QCOMPARE(kind.ImportData(source, QStringLiteral("order"), QStringLiteral("id,name"), QString(), QString()), 1);
        // Both the row appended through the table dataset and the imported row reached the file.
        QCOMPARE(db.rows(QStringLiteral("select name from \"order\" order by id")), (QStringList{"first", "second"}));
    }

    // A kind over a driver of its own: without its client library, Open says so.
    void kindOverADriverOfItsOwn()
    {
        TServerKind kind(new TMissingClientDriver);
        // The driver's error text comes back unchanged, and the connection stays closed.
        QCOMPARE(ErrorOf([&] { kind.Open(); }), QStringLiteral("The client library libclient.so.21 was not found"));
        QVERIFY(!kind.GetConnected());
    }

    void reopenWithFilterAndLookup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.db"));
        Database db(path, {QStringLiteral("CREATE TABLE t (id INTEGER, name TEXT)"),
                           QStringLiteral("INSERT INTO t VALUES (1, 'apple')"), QStringLiteral("INSERT INTO t VALUES (2, 'apricot')"),
                           QStringLiteral("INSERT INTO t VALUES (3, 'banana')")});
        auto c = openSQLite(path);
        std::unique_ptr<TDataSet> query(c->CreateQuery(nullptr, QStringLiteral("select * from t"), {}));
        // The query is reopened with new SQL, a filter and parameters. The wildcard ap* becomes a
        // LIKE pattern, and low binds 1. apple fails id > 1, banana fails the pattern, and apricot
        // (id 2) is the one row left.
        c->ReopenWithFilter(query.get(), QStringLiteral("select * from t where id > :low"),
                            {{QStringLiteral("name"), fioLike, ftString, QStringLiteral("ap*"), {}}},
                            {{QStringLiteral("low"), 1}});
        QVERIFY(query->Active());
        QCOMPARE(query->RecordCount(), 1);
        QCOMPARE(query->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("apricot"));
        QVariant value = 3;
        // value is in and out. It starts as key 3 and is replaced by the name column of the row
        // whose id matches, which is banana.
        c->LookupValue(QStringLiteral("select * from t"), QStringLiteral("id"), value, {}, QStringLiteral("name"));
        QCOMPARE(value.toString(), QStringLiteral("banana"));
        // the key bound from Params, as callers of the contract pass it
        value = QVariant();
        // With value cleared, the key comes from the parameter id = 2, giving apricot.
        c->LookupValue(QStringLiteral("select * from t"), QStringLiteral("id"), value, {{QStringLiteral("id"), 2}},
                       QStringLiteral("name"));
        QCOMPARE(value.toString(), QStringLiteral("apricot"));
    }

    void buildFilterWhere()
    {
        // a code without a name adds nothing
        const TFilterItems items{{QStringLiteral("A"), fioEqual, ftInteger, 1, {}},
                                 {QStringLiteral("C"), 5, ftInteger, 1, {}},
                                 {QStringLiteral("B"), fioBetween, ftInteger, 1, 2},
                                 {QStringLiteral("D"), fioLike, ftString, QStringLiteral("x"), {}}};
        // Parameter names are Flt plus the field name, BETWEEN takes From and To suffixes, and the
        // items are joined with AND.
        QCOMPARE(TConnection::BuildFilterWhere(items),
                 QStringLiteral("A = :FltA AND B BETWEEN :FltBFrom AND :FltBTo AND D LIKE :FltD"));
        // An empty filter list gives an empty clause.
        QCOMPARE(TConnection::BuildFilterWhere({}), QString());
        // Each * becomes %.
        QCOMPARE(TConnection::WildcardToLike(QStringLiteral("a*b*")), QStringLiteral("a%b%"));
    }

    void importRows_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("firstFailure");
        QTest::addColumn<QList<int>>("progress");
        // target before: (1, 'old one', 10) (2, 'old two', 20)
        // source: an existing key with a NULL value; a new key whose value does not fit,
        // failing after its other fields were set; a new key; a row breaking NOT NULL
        const QStringList appended{"1|old one|10", "2|old two|20", "3|three|30"};
        // The source rows are, in order: key 1 (existing, NULL value), key 4 ('abc' in an integer
        // column, failing after its other fields were set), key 3 (new), and key 5 (NULL name).
        // Append: key 1 breaks UNIQUE, key 4 fails, key 3 goes in and key 5 breaks NOT NULL, so 1
        // row imports and 3 fail. The progress values are percentages of the four source rows.
        QTest::newRow("append") << "" << appended << 1 << 3 << "UNIQUE constraint failed" << QList<int>{25, 50, 75, 100};
        QTest::newRow("lower-case mode appends")
            << "skip" << appended << 1 << 3 << "UNIQUE constraint failed" << QList<int>{25, 50, 75, 100};
        QTest::newRow("skip neither counts nor reports a row it skips")
            << "SKIP" << appended << 1 << 2 << "abc" << QList<int>{25, 50, 75};
        QTest::newRow("overwrite keeps values for NULLs")
            << "OVERWRITE" << QStringList{"1|new one|10", "2|old two|20", "3|three|30"} << 2 << 2 << "abc"
            << QList<int>{25, 50, 75, 100};
        // Only key 1 exists in the target, so one row is deleted and nothing fails.
        QTest::newRow("delete") << "DELETE" << QStringList{"2|old two|20"} << 1 << 0 << "" << QList<int>{50, 75, 100};
    }
    void importRows()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, target);
        QFETCH(int, count);
        QFETCH(int, failures);
        QFETCH(QString, firstFailure);
        QFETCH(QList<int>, progress);
        QTemporaryDir dir;
        Database source(dir.filePath(QStringLiteral("s.db")),
                        {QStringLiteral("CREATE TABLE s (k, n, v)"),
                         QStringLiteral("INSERT INTO s VALUES (1, 'new one', NULL)"),
                         QStringLiteral("INSERT INTO s VALUES (4, 'half', 'abc')"),
                         QStringLiteral("INSERT INTO s VALUES (3, 'three', 30)"),
                         QStringLiteral("INSERT INTO s VALUES (5, NULL, 50)")});
        Database into(dir.filePath(QStringLiteral("t.db")),
                      {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, val INTEGER)"),
                       QStringLiteral("INSERT INTO t VALUES (1, 'old one', 10)"),
                       QStringLiteral("INSERT INTO t VALUES (2, 'old two', 20)")});
        auto from = openSQLite(dir.filePath(QStringLiteral("s.db")));
        auto to = openSQLite(dir.filePath(QStringLiteral("t.db")));
        std::unique_ptr<TDataSet> query(from->CreateQuery(nullptr, QStringLiteral("select k, n, v from s"), {}));
        query->Open();
        QList<int> reported;
        // A shared hook that every import reports to. It is cleared after the call so later tests
        // see no stale capture.
        OnImportProgress = [&](int percent) { reported << percent; };
        int result = -1;
        QString error;
        try {
            // The field list may contain blanks after its commas, and id is the key column used to
            // match rows.
            result = to->ImportData(*query, QStringLiteral("t"), QStringLiteral("id, name, val"), QStringLiteral("id"), mode);
        } catch (const EImportError &e) {
            error = e.message();
        }
        OnImportProgress = nullptr;
        // a failed row is cancelled: the half-written one is not posted by the next row's step
        QCOMPARE(into.rows(QStringLiteral("select id, name, val from t order by id")), target);
        // With no failures, the import returns its count. Otherwise it throws EImportError, whose
        // message starts with the count summary and includes the first failure's text.
        if (failures == 0) {
            QCOMPARE(result, count);
            QVERIFY(error.isEmpty());
        } else {
            const QString head = QStringLiteral("%1 rows imported, %2 rows failed; the first failed with: ").arg(count).arg(failures);
            QVERIFY2(error.startsWith(head), qPrintable(error));
            QVERIFY2(error.mid(head.size()).contains(firstFailure), qPrintable(error));
        }
        QCOMPARE(reported, progress);
    }

    void importKeysIgnoreCase()
    {
        QTemporaryDir dir;
        Database source(dir.filePath(QStringLiteral("s.db")),
                        {QStringLiteral("CREATE TABLE s (k, n)"), QStringLiteral("INSERT INTO s VALUES ('abc', 'new')")});
        Database into(dir.filePath(QStringLiteral("t.db")),
                      {QStringLiteral("CREATE TABLE t (code TEXT PRIMARY KEY, name TEXT)"),
                       QStringLiteral("INSERT INTO t VALUES ('ABC', 'old')")});
        auto from = openSQLite(dir.filePath(QStringLiteral("s.db")));
        auto to = openSQLite(dir.filePath(QStringLiteral("t.db")));
        std::unique_ptr<TDataSet> query(from->CreateQuery(nullptr, QStringLiteral("select k, n from s"), {}));
        query->Open();
        // Source key 'abc' matches target key 'ABC' in OVERWRITE, so the row is updated rather
        // than added. The key column takes the source's spelling too.
        QCOMPARE(to->ImportData(*query, QStringLiteral("t"), QStringLiteral("code,name"), QStringLiteral("code"),
                                QStringLiteral("OVERWRITE")),
                 1);
        QCOMPARE(into.rows(QStringLiteral("select code, name from t")), QStringList{"abc|new"});
    }

    void importWithoutRecordCountDoesNotDivideByZero_data()
    {
        QTest::addColumn<int>("recordCount");
        QTest::newRow("unknown") << -1;
        QTest::newRow("zero") << 0;
    }
    void importWithoutRecordCountDoesNotDivideByZero()
    {
        QFETCH(int, recordCount);
        // a source that cannot tell how many rows it has, as a forward-only cursor
        class Uncounted : public TMemoryDataSet
        {
        public:
            int Count = 0;

        protected:
            // Reports whatever Count holds in place of the real number of rows.
            int GetRecordCount() override { return Count; }
        } source;
        source.Count = recordCount;
        source.FieldDefs().Add(QStringLiteral("id"), ftInteger);
        source.Open();
        source.AppendRecord({1});
        source.AppendRecord({2});
        source.First();
        QTemporaryDir dir;
        Database into(dir.filePath(QStringLiteral("t.db")), {QStringLiteral("CREATE TABLE t (id, name)")});
        auto to = openSQLite(dir.filePath(QStringLiteral("t.db")));
        QList<int> progress;
        OnImportProgress = [&](int percent) { progress << percent; };
        // With a record count of -1 or 0, both rows are still written, and no progress is
        // reported, so nothing divides by that count.
        QCOMPARE(to->ImportData(source, QStringLiteral("t"), QStringLiteral("id"), QString(), QString()), 2);
        OnImportProgress = nullptr;
        QCOMPARE(into.rows(QStringLiteral("select id from t order by id")), (QStringList{"1", "2"}));
        QVERIFY(progress.isEmpty());
    }

    void importOfNoRowsReportsNothing()
    {
        QTemporaryDir dir;
        Database into(dir.filePath(QStringLiteral("t.db")), {QStringLiteral("CREATE TABLE t (id, name)")});
        auto to = openSQLite(dir.filePath(QStringLiteral("t.db")));
        TMemoryDataSet source;
        source.FieldDefs().Add(QStringLiteral("id"), ftInteger);
        source.Open();
        QList<int> progress;
        OnImportProgress = [&](int percent) { progress << percent; };
        // An empty source imports 0 rows and reports no progress.
        QCOMPARE(to->ImportData(source, QStringLiteral("t"), QStringLiteral("id"), QString(), QString()), 0);
        OnImportProgress = nullptr;
        QVERIFY(progress.isEmpty());
    }

    void importIntoAKindWithoutImport()
    {
        TMemoryDataSet source;
        struct NoImport : TConnectionSQLite
        {
            int ImportData(TDataSet &s, const QString &t, const QString &f, const QString &k, const QString &m) override
            {
                // Forwards to the base implementation, which refuses to import.
                return TConnection::ImportData(s, t, f, k, m);
            }
        } kind;
        try {
            kind.ImportData(source, QStringLiteral("t"), QString(), QString(), QString());
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("Importing not supported."));
        }
    }

    void loadComponentFromTextShowsErrors()
    {
        QStringList shown;
        // The hook takes each modal dialog in place of showing it, records its title, and returns
        // 1 as its result.
        ScopedModalHook hook([&](QDialog &dialog) {
            shown << dialog.windowTitle();
            return 1;
        });
        TConnectionSQLite c;
        class Root : public TComponent
        {
        public:
            using TComponent::TComponent;
        } root;
        // The unknown property Nope leads to one dialog titled Error instead of an exception
        // reaching the test.
        LoadComponentFromText(root, {QStringLiteral("object TTarvelRezovuziFile"), QStringLiteral("  Nope = 1"),
                                     QStringLiteral("end")});
        QCOMPARE(shown, QStringList{"Error"});
    }
};

// Generates main for the suite; the moc include is needed because Q_OBJECT classes are declared in
// this source file.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"

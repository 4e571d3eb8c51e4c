// The Pervasive kind. Its SQL side goes through the SQLite ODBC driver (the
// private odbcinst.ini of scripts/test, DSN-less strings, and a data source
// of a private odbc.ini) to a file holding the dictionary tables X$File,
// X$Field and X$Index; its table side is record-manager files described by
// DDF files (BtrieveFixture), read back through BtrvCall.
#include "app/datapath.h"
#include "app/mainform.h"
#include "app/rezovuzifile.h"
#include "app/tabs/tabletab.h"
#include "data/btrieve/btrvdatabase.h"
#include "data/connection/defineconnectionform.h"
#include "data/kinds/psql/connectionpsql.h"
#include "data/kinds/psql/connectionpsqlframe.h"
#include "data/kinds/psql/psqlddl.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "foundation/dfmutils.h"
#include "foundation/scrambler/tokens.h"
#include "platform/dataset/field.h"
#include "platform/dataset/sqldialect.h"
#include "platform/recordmanager/btrcall.h"
#include "support/btrievefile.h"
#include "support/btrievefixture.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"
#include "support/testservers.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtSql>
#include <QtTest>
#include <QtWidgets>
#include <QtEndian>

#include <memory>
#include <optional>

namespace {

// Wraps REQUIRE_TEST_SERVER with the variable ODBCSYSINI and the label for its message, so every
// test that reaches the SQLite ODBC driver guards itself the same way; the frame, statement-text
// and saved-file tests never go through ODBC and do without it.
#define REQUIRE_ODBC() REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration")

using namespace BtrieveFixture;

// A SQLite file as the SQL side of a Pervasive database: the dictionary
// tables under their SQL names, and any tables a test adds.
class SqlSide
{
public:
    // In a file of its own, or at path.
    explicit SqlSide(const QList<Table> &dictionaryTables, const QString &path = {})
        : m_path(path.isEmpty() ? m_dir.filePath(QStringLiteral("psql.db")) : path)
    {
        // A named connection keeps this file apart from the default connection. The name is fixed,
        // so only one SqlSide should be alive at a time, as in every test here.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_path);
        // A constructor cannot use QVERIFY, which only returns from a void test function, so a
        // file that will not open aborts the whole run instead.
        if (!db.open())
            qFatal("cannot open %s", qPrintable(m_path));
        // The dictionary tables are created and filled in the order given; Shop passes them
        // straight from the dictionary the fixture builds.
        for (const Table &table : dictionaryTables)
            Write(table);
    }
    // Closes before removing: removeDatabase warns if the connection is still open or still held
    // by a QSqlDatabase copy.
    ~SqlSide()
    {
        // Passing false fetches the handle without reopening it; the handle is a temporary, so no
        // copy is left when removeDatabase runs next.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A DSN-less ODBC string that names the registered SQLite3 driver and this file, e.g.
    // "DRIVER={SQLite3};Database=/tmp/x/psql.db"; tests hand it to the connection as its database
    // name.
    QString ConnectionString() const { return QStringLiteral("DRIVER={SQLite3};Database=") + m_path; }
    const QString &Path() const { return m_path; }

    // Any failing statement aborts the run with the statement and SQLite's error, so setup errors
    // cannot pass silently.
    void Exec(const QString &statement) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    }
    // Returns -1 when the query yields no row, e.g. for a table that does not exist, so a broken
    // count never looks like 0; after the rollback in catalogueAndStatements it must be 0.
    int Count(const QString &table) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return query.next() ? query.value(0).toInt() : -1;
    }

private:
    // A dictionary file (FILE, FIELD, INDEX) as the table X$File, X$Field, X$Index.
    void Write(const Table &table) const
    {
        // Keeps the first letter and lowers the rest: "FILE" becomes "X$File", "FIELD" "X$Field",
        // "INDEX" "X$Index".
        const QString name = QStringLiteral("X$") + table.name().left(1) + table.name().mid(1).toLower();
        QStringList columns, marks;
        for (const Field &field : table.fields()) {
            // Only String fields become TEXT; every other type, ZString included, is stored as
            // INTEGER, which SQLite's type affinity still lets hold text.
            columns << QStringLiteral("\"%1\" %2").arg(QString::fromLatin1(field.name),
                                                       field.type == String ? "TEXT" : "INTEGER");
            marks << QStringLiteral("?");
        }
        Exec(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(name, columns.join(QStringLiteral(", "))));
        QSqlQuery insert(QSqlDatabase::database(m_name, false));
        // One positional "?" per column, so the row values are bound by index in field order.
        insert.prepare(QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(name, marks.join(QLatin1Char(','))));
        for (const QVariantList &row : table.rows()) {
            // a field the row leaves out (FILE's reserved one) is null
            for (int i = 0; i < columns.size(); ++i)
                insert.bindValue(i, row.value(i));
            // One exec per row reuses the prepared statement; a failing insert aborts the run.
            if (!insert.exec())
                qFatal("%s", qPrintable(insert.lastError().text()));
        }
    }

    // Declared before m_path because m_path's initializer reads it; being the first member it is
    // also destroyed last, after the destructor has removed the connection.
    QTemporaryDir m_dir;
    QString m_path;
    // The connection name used by the constructor, Exec, Count and the destructor alike.
    QString m_name = QStringLiteral("psql-sql-side");
};

// Customers of the DDF folder: a unique key on Id.
Table customers()
{
    // Record layout: Id takes 4 bytes, Name 20 blank-padded, City 16 zero-terminated. The two rows
    // are the "Old" records that the import and table tests expect to find unless they are
    // replaced or deleted.
    return Table(QStringLiteral("CUSTOMER"), QStringLiteral("CUST.BTR"))
        .field("Id", Integer, 4)
        .field("Name", String, 20)
        .field("City", ZString, 16)
        .key({"Id"}, 0, 0, "ById")
        .row({1, "Old one", "Oslo"})
        .row({2, "Old two", "Bergen"});
}

// A DDF folder with a table (the customers unless told), the SQL side with
// the same dictionary, and a Pervasive connection over both. The folder's
// path with its "/" has folderBytes bytes when they are given.
class Shop
{
public:
    // With folderBytes the folder name is folderBytes - dirLength - 2 letters "d": for a
    // 30-character temporary path and 120, that is 88 letters, 30 + 1 + 88 = 119 characters, and
    // 120 with the trailing "/". The members are initialized in declared order, so m_dir exists
    // before Folder uses it. Sql gets only the first three tables dictionary returns.
    explicit Shop(const Table &table = customers(), int folderBytes = 0)
        : m_table(table)
        , Folder(folderBytes > 0 ? m_dir.filePath(QString(folderBytes - int(m_dir.path().size()) - 2, QLatin1Char('d')))
                                 : m_dir.filePath(QStringLiteral("ddf")))
        , Sql(dictionary({table}).mid(0, 3))
    {
        // The folder must exist before buildDictionary writes the DDF and data files into it; a
        // nonzero result aborts the run.
        QDir().mkpath(Folder);
        if (buildDictionary(Folder, {table}) != 0)
            qFatal("fixture: the DDF folder could not be built");
        // The connection is only configured here, never opened: several tests change the DDF path
        // or damage the folder before calling Open themselves.
        Connection.SetUseConnectionString(true);
        Connection.SetPlainDatabaseName(Sql.ConnectionString());
        Connection.SetDDFPath(Folder);
    }
    // The table's records read through the record manager in the order of
    // its first key, their values joined by "|".
    QStringList Records() const
    {
        // Reads the data file directly rather than through the connection, so what an import wrote
        // is checked on disk.
        BtrieveFile file;
        // A file that will not open yields the one entry "cannot open", which fails any comparison
        // with real records.
        if (file.open(QDir(Folder).filePath(m_table.fileName())) != 0)
            return {QStringLiteral("cannot open")};
        QStringList records;
        // Walks key 0 from the first record until any nonzero status, which ends the list at end
        // of file and on errors alike.
        for (qint16 status = file.get(Btrieve::OpGetFirst, 0); status == 0;
             status = file.get(Btrieve::OpGetNext, 0)) {
            QStringList values;
            for (const Field &field : m_table.fields()) {
                // Each value is cut from the record buffer at the offset and size the table
                // definition gives.
                const QByteArray bytes = file.data().mid(field.offset, field.size);
                // Integers are read as 4 little-endian bytes, matching the 4-byte Id fields.
                if (field.type == Integer)
                    values << QString::number(qFromLittleEndian<qint32>(bytes.constData()));
                else if (field.type == ZString)
                    values << QString::fromLatin1(bytes.left(bytes.indexOf('\0')));
                else
                    values << QString::fromLatin1(bytes).trimmed().remove(QChar());
            }
            // Values joined as "1|Old one|Oslo", the same form rowsOf produces, so both sides
            // compare against one expected list.
            records << values.join(QLatin1Char('|'));
        }
        file.close();
        return records;
    }

    // Declared first so that Folder's initializer can use its path and so it is destroyed last,
    // after the files in it are closed.
    QTemporaryDir m_dir;
    Table m_table;
    QString Folder;
    // Declared before Connection, so the connection is destroyed first, while the SQL side's file
    // still exists.
    SqlSide Sql;
    TConnectionPSQL Connection;
};

// A SQLite file with the table s (k, n, c) and those rows, open as a source.
class Source
{
public:
    // rows is inserted verbatim after VALUES, e.g. "(4, 'New four', 'Rome'), (3, 'Three',
    // 'Paris')"; the results of these SQL calls are not checked.
    explicit Source(const QString &rows)
    {
        const QString path = m_dir.filePath(QStringLiteral("source.db"));
        {
            // The QSqlDatabase handle lives only in this inner block, so no copy is left when
            // removeDatabase runs after it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("CREATE TABLE s (k INTEGER, n TEXT, c TEXT)"));
            q.exec(QStringLiteral("INSERT INTO s VALUES ") + rows);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("source"));
        // The file is then reopened through the application's own SQLite kind, so ImportData reads
        // rows from a TDataSet as it would in use.
        m_connection.SetDatabaseName(path);
        m_connection.Open();
        // Query takes ownership of the data set returned, and it is opened so that ImportData
        // receives an open source.
        Query.reset(m_connection.CreateQuery(nullptr, QStringLiteral("select k, n, c from s"), {}));
        Query->Open();
    }

private:
    // Declared first so the database file outlives the connection and query declared after it.
    QTemporaryDir m_dir;
    TConnectionSQLite m_connection;

public:
    // declared last: gone before its connection
    std::unique_ptr<TDataSet> Query;
};

// Names in the order of the data set's Fields, e.g. {"Id", "Name", "City"}.
QStringList fieldNames(const TDataSet &dataSet)
{
    QStringList names;
    for (const TField *field : dataSet.Fields())
        names << field->FieldName();
    return names;
}

// Moves the data set to its first record and leaves it at Eof, so callers must not rely on its
// position afterwards.
QStringList rowsOf(TDataSet &dataSet)
{
    QStringList rows;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QStringList values;
        for (const TField *field : dataSet.Fields())
            values << field->AsString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// m_odbc lives for the whole run, since the driver manager keeps reading the odbc.ini path set in
// initTestCase.
class TestConnectionPSQL : public QObject
{
    Q_OBJECT
    // the data sources of this test, in place of scripts/test's empty odbc.ini
    // (set before the first ODBC call: the driver manager reads it once)
    QTemporaryDir m_odbc;
    // The odbc.ini that ODBCINI is pointed at in initTestCase.
    QString dataSources() const { return m_odbc.filePath(QStringLiteral("odbc.ini")); }
    // The database of the data source PSQLShop.
    QString shopDatabase() const { return m_odbc.filePath(QStringLiteral("shop.db")); }

private slots:
    // The data source PSQLShop names the driver SQLite3, the same driver the connection strings
    // use, and points at shopDatabase, which dataSourceName fills later. The file is written
    // before ODBCINI is set, and both happen before any test touches ODBC.
    void initTestCase()
    {
        RegisterConnections();
        WriteFile(dataSources(), "[PSQLShop]\nDriver=SQLite3\nDatabase=" + shopDatabase().toUtf8() + "\n");
        qputenv("ODBCINI", dataSources().toUtf8());
    }

    // --- the SQL side ---

    // X$Field rows ("name:type:offset:size:dec[:flags]") of the table T -> its script.
    void createScript_data()
    {
        // Each field row is name:type:offset:size:decimals with optional flags; createScript turns
        // them into X$Field rows of file 1.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("script");
        // The columns come out ordered by offset, not by row order. Per the expected text,
        // "City:11:24:30:0" gives VARCHAR(29), one less than its 30 bytes; "Balance:5:54:5:2"
        // gives DECIMAL(9,2), as 5 * 2 - 1 = 9; "Wide:26:161:22:0" gives NVARCHAR(10) and
        // "Fixed:25:183:8:0" NCHAR(4); flags 4096 turn the otherwise identical Photo into
        // LONGVARBINARY beside Notes' LONGVARCHAR.
        QTest::newRow("sized types in the order of the record")
            << "T"
            << QStringList{"City:11:24:30:0",  "Name:0:4:20:0",     "Id:15:0:4:0",      "Balance:5:54:5:2",
                           "Count:1:59:2:0",   "Rate:2:61:8:0",     "Price:8:69:6:2",   "Fee:6:75:4:2",
                           "Small:14:79:1:0",  "Day:3:80:4:0",      "At:4:84:4:0",      "Stamp:20:88:8:0",
                           "Notes:21:96:10:0", "Photo:21:106:10:0:4096", "Big:1:116:8:0", "Ratio:2:124:4:0",
                           "Sts:17:128:5:1",   "Sa:18:133:4:0",     "Cash:19:137:8:4",  "Tag:27:145:16:0",
                           "Wide:26:161:22:0", "Fixed:25:183:8:0"}
            << "CREATE TABLE T (\r\n Id IDENTITY,\r\n Name CHAR(20),\r\n City VARCHAR(29),\r\n Balance DECIMAL(9,2),\r\n"
               " Count SMALLINT,\r\n Rate DOUBLE,\r\n Price NUMERIC(6,2),\r\n Fee MONEY(7,2),\r\n Small UTINYINT,\r\n"
               " Day DATE,\r\n At TIME,\r\n Stamp TIMESTAMP,\r\n Notes LONGVARCHAR,\r\n Photo LONGVARBINARY,\r\n"
               " Big BIGINT,\r\n Ratio REAL,\r\n Sts NUMERICSTS(4,1),\r\n Sa NUMERICSA(4,0),\r\n Cash CURRENCY,\r\n"
               " Tag UNIQUEIDENTIFIER,\r\n Wide NVARCHAR(10),\r\n Fixed NCHAR(4)\r\n)";
        // Rows of types 255 and 227 share offsets with real fields but must not become columns.
        QTest::newRow("index names and other entries are no columns")
            << "T" << QStringList{"ById:255:0:0:0", "Id:1:0:4:0", "FK_Order:227:0:0:0", "Name:0:4:10:0"}
            << "CREATE TABLE T (\r\n Id INTEGER,\r\n Name CHAR(10)\r\n)";
        // Three bit fields share offset 4 and are ordered by their decimals part, 0, 1 and 2,
        // whatever their row order.
        QTest::newRow("bits of one byte by their number")
            << "T" << QStringList{"Third:16:4:1:2", "Id:1:0:4:0", "First:16:4:1:0", "Second:16:4:1:1"}
            << "CREATE TABLE T (\r\n Id INTEGER,\r\n First BIT,\r\n Second BIT,\r\n Third BIT\r\n)";
        // Type 99 matches no known type and must still yield a column, typed UNKNOWN, rather than
        // an error.
        QTest::newRow("legacy and unknown types")
            << "T" << QStringList{"Counted:10:0:11:0", "Note:12:11:50:0", "Var:13:61:100:0", "Odd:99:161:4:0"}
            << "CREATE TABLE T (\r\n Counted LSTRING(11),\r\n Note NOTE(50),\r\n Var LVAR(100),\r\n Odd UNKNOWN\r\n)";
        // A name with a quote, or the reserved word "order", is quoted and its quotes doubled; a
        // plain name stays bare.
        QTest::newRow("quotes in names doubled")
            << "my \"t\"" << QStringList{"a\"b:1:0:4:0", "order:0:4:2:0"}
            << "CREATE TABLE \"my \"\"t\"\"\" (\r\n \"a\"\"b\" INTEGER,\r\n \"order\" CHAR(2)\r\n)";
        // For this row the file entry is named "T", so "Other" matches no file and the script is
        // the error text.
        QTest::newRow("a table the dictionary does not hold") << "Other" << QStringList{"Id:1:0:4:0"}
                                                              << "Unable to retrieve struct";
        // A table whose only fields are index names has no columns left and gets the same error
        // text.
        QTest::newRow("a table of index names only") << "T" << QStringList{"ById:255:0:0:0"}
                                                     << "Unable to retrieve struct";
    }
    // Needs no DDF folder: the script is built from the SQL side's X$Field alone.
    void createScript()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QString, script);
        REQUIRE_ODBC();
        Table fieldRows = fieldDictionary();
        int id = 1;
        for (const QString &row : fields) {
            const QStringList p = row.split(QLatin1Char(':'));
            // Each row gets a running id and file id 1; p.value(5) yields an empty string, hence
            // 0, when a row has no flags part. After the loop, id is one past the last used and
            // goes to the "Extra" field of file 2, U, whose field must not leak into T's script.
            fieldRows.row({id++, 1, p[0], p[1].toInt(), p[2].toInt(), p[3].toInt(), p[4].toInt(), p.value(5).toInt()});
        }
        // the same name for two files: only the table asked for counts
        SqlSide sql({fileDictionary().row({1, table == "Other" ? "T" : table, "T.BTR", 0}).row({2, "U", "U.BTR", 0}),
                     fieldRows.row({id, 2, "Extra", 1, 0, 2, 0, 0}), indexDictionary()});
        // Opened through a connection string with no DDF path; scripting the create statement
        // still has to work.
        TConnectionPSQL psql;
        psql.SetUseConnectionString(true);
        psql.SetPlainDatabaseName(sql.ConnectionString());
        psql.Open();
        QVERIFY(psql.CanScriptCreate());
        QCOMPARE(psql.GetTableDDL(table), script);
    }

    // The user's tables of the dictionary, their columns, statements with
    // parameters and transactions.
    void catalogueAndStatements()
    {
        REQUIRE_ODBC();
        // X$File lists CUSTOMER, a system entry with flags 16 and a name padded with blanks; the
        // expected list below drops the flagged entry and trims the blanks.
        SqlSide sql({fileDictionary()
                         .row({1, "CUSTOMER", "CUST.BTR", 0})
                         .row({2, "X$File", "FILE.DDF", 16})
                         .row({3, "we\"ird   ", "WEIRD.BTR", 0}),
                     fieldDictionary(), indexDictionary()});
        // The real tables back the field list and the statements; X$Field is left empty here.
        sql.Exec(QStringLiteral("CREATE TABLE CUSTOMER (Id INTEGER, Name TEXT)"));
        sql.Exec(QStringLiteral("CREATE TABLE \"we\"\"ird\" (\"a\"\"b\" INTEGER, c TEXT)"));
        TConnectionPSQL psql;
        psql.SetUseConnectionString(true);
        psql.SetPlainDatabaseName(sql.ConnectionString());
        psql.Open();
        QVERIFY(psql.GetConnected());
        // With no DDF path set, the record-manager side stays off.
        QVERIFY(!psql.CanOpenTable());

        QStringList tables;
        psql.GetTableNames(tables);
        QCOMPARE(tables, (QStringList{"CUSTOMER", "we\"ird"}));
        QStringList fields;
        // X$Field holds no rows here, so the names expected can only match the columns of the
        // SQLite table created above.
        psql.GetFieldNames(QStringLiteral("we\"ird"), fields);
        QCOMPARE(fields, (QStringList{"a\"b", "c"}));

        TTarvelParams params;
        const QString insert = QStringLiteral("INSERT INTO CUSTOMER VALUES (:id, :name)");
        // The two named parameters :id and :name are found in the statement text.
        psql.GetParams(insert, params);
        QCOMPARE(params.size(), 2);
        psql.StartTransaction();
        QVERIFY(psql.InTransaction());
        QCOMPARE(psql.ExecSQL(insert, {{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Ann")}}), -1);
        psql.Rollback();
        // Zero rows after the rollback shows the first insert went through the open transaction
        // and was undone.
        QCOMPARE(sql.Count(QStringLiteral("CUSTOMER")), 0);
        psql.StartTransaction();
        psql.ExecSQL(insert, {{QStringLiteral("id"), 2}, {QStringLiteral("name"), QStringLiteral("Bob")}});
        psql.Commit();
        QVERIFY(!psql.InTransaction());
        // The parameterized select must find only Bob, committed above; Ann was rolled back.
        std::unique_ptr<TDataSet> query(psql.CreateQuery(nullptr, QStringLiteral("SELECT * FROM CUSTOMER WHERE Id = :id"),
                                                         {{QStringLiteral("id"), 2}}));
        query->Open();
        QCOMPARE(rowsOf(*query), QStringList{"2|Bob"});
    }

    void selectStatement_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("select");
        // Plain names stay bare; the other rows need quoting for a blank, a quote or a reserved
        // word.
        QTest::newRow("plain") << "Orders" << "SELECT TOP 100 * FROM Orders";
        QTest::newRow("blank") << "Order Lines" << "SELECT TOP 100 * FROM \"Order Lines\"";
        QTest::newRow("quote doubled") << "a\"b" << "SELECT TOP 100 * FROM \"a\"\"b\"";
        QTest::newRow("reserved word") << "order" << "SELECT TOP 100 * FROM \"order\"";
    }
    void selectStatement()
    {
        QFETCH(QString, table);
        QFETCH(QString, select);
        // A fresh, unopened connection suffices, so this test needs no ODBC.
        QCOMPARE(TConnectionPSQL().GetSelectSQL(table), select);
    }

    // A data source of odbc.ini by its name, offered by the frame's list.
    void dataSourceName()
    {
        REQUIRE_ODBC();
        // Writes the dictionary into the very file that odbc.ini's PSQLShop names, so opening by
        // that data source name reaches it.
        SqlSide sql({fileDictionary().row({1, "CUSTOMER", "CUST.BTR", 0}), fieldDictionary(), indexDictionary()},
                    shopDatabase());

        TConnectionPSQL psql;
        // Without SetUseConnectionString the name is taken as a data source name, and the
        // description shows it unchanged.
        psql.SetPlainDatabaseName(QStringLiteral("PSQLShop"));
        QCOMPARE(psql.GetDescription(), QStringLiteral("PSQLShop"));
        psql.Open();
        QStringList tables;
        psql.GetTableNames(tables);
        QCOMPARE(tables, QStringList{"CUSTOMER"});
        std::unique_ptr<TConnectionParamsFrame> frame(psql.CreateFrame());
        auto *own = static_cast<TConnectionPSQLFrame *>(frame.get());
        // The frame's list must offer PSQLShop, a name found only in the odbc.ini written in
        // initTestCase.
        QVERIFY(own->eDatabase->findText(QStringLiteral("PSQLShop")) >= 0);
    }

    // --- the Btrieve side ---

    // A table of the dictionary takes its file and fields from it, whatever
    // the case of its name.
    void tablesOfTheDictionary()
    {
        REQUIRE_ODBC();
        Shop shop;
        shop.Connection.Open();
        QVERIFY(shop.Connection.CanOpenTable());
        QVERIFY(!shop.Connection.CanFilterTable());
        QStringList tables;
        shop.Connection.GetTableNames(tables);
        QCOMPARE(tables, QStringList{"CUSTOMER"});
        // The dictionary holds "CUSTOMER"; asking for "customer" must still find its file and its
        // fields.
        std::unique_ptr<TDataSet> table(shop.Connection.CreateTable(nullptr, QStringLiteral("customer")));
        table->Open();
        QCOMPARE(fieldNames(*table), (QStringList{"Id", "Name", "City"}));
        QCOMPARE(rowsOf(*table), (QStringList{"1|Old one|Oslo", "2|Old two|Bergen"}));
    }

    // A name the dictionary does not hold is a file of the folder, and only
    // that; its fields come from its keys.
    void tablesByFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("a file of the folder") << "CUST.BTR" << QString();
        // The Shop folder is itself named "ddf", so this path reaches the same file and is still
        // refused: names may not leave the folder.
        QTest::newRow("parent folder") << "../ddf/CUST.BTR" << "is no table of the dictionary";
        QTest::newRow("parent") << ".." << "is no table of the dictionary";
        // FOLDER is replaced with the Shop folder's absolute path in tablesByFileName, making this
        // an absolute path to a file that exists.
        QTest::newRow("absolute path") << "FOLDER/CUST.BTR" << "is no table of the dictionary";
        QTest::newRow("backslash") << "..\\ddf\\CUST.BTR" << "is no table of the dictionary";
        // A drive-relative name must be refused like any path.
        QTest::newRow("drive") << "C:CUST.BTR" << "is no table of the dictionary";
        // A bare name that is no file of the folder gets a different message from a path.
        QTest::newRow("no such file") << "NOTHERE.BTR" << "is neither a table of the dictionary nor a file in";
    }
    void tablesByFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        REQUIRE_ODBC();
        Shop shop;
        shop.Connection.Open();
        name.replace(QLatin1String("FOLDER"), shop.Folder);
        std::unique_ptr<TDataSet> table;
        // ErrorOf gives the message raised inside the lambda, empty when nothing was raised, as
        // the checks below take it.
        const QString raised = ErrorOf([&] { table.reset(shop.Connection.CreateTable(nullptr, name)); });
        if (!error.isEmpty()) {
            QVERIFY2(raised.contains(error), qPrintable(raised));
            return;
        }
        QCOMPARE(raised, QString());
        table->Open();
        // the key field at its place, the rest of the record as a filler
        QCOMPARE(fieldNames(*table).value(0), QStringLiteral("Field0"));
        table->First();
        // The first record by key 0 is Id 1, the first customer.
        QCOMPARE(table->Fields().Fields(0)->AsInteger(), 1);
    }

    // The source's rows into the customers file; the file read back through
    // the record manager.
    void importInEveryMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("records");
        // No mode and no key field: both rows are appended, count 2, and they are read back in key
        // order, 3 before 4, though the source gives 4 first.
        QTest::newRow("append") << "" << "(4, 'New four', 'Rome'), (3, 'Three', 'Paris')" << 2
                                << QStringList{"1|Old one|Oslo", "2|Old two|Bergen", "3|Three|Paris", "4|New four|Rome"};
        // Id 1 exists, so that row is skipped and the old record stays; only Id 3 counts.
        QTest::newRow("skip") << "SKIP" << "(1, 'New one', 'Rome'), (3, 'Three', 'Paris')" << 1
                              << QStringList{"1|Old one|Oslo", "2|Old two|Bergen", "3|Three|Paris"};
        // Id 1 is replaced by the source row and Id 3 added, so both count.
        QTest::newRow("overwrite") << "OVERWRITE" << "(1, 'New one', 'Rome'), (3, 'Three', 'Paris')" << 2
                                   << QStringList{"1|New one|Rome", "2|Old two|Bergen", "3|Three|Paris"};
        // Rows whose key matches are deleted: Id 1 goes, Id 3 matches nothing and is not added,
        // count 1.
        QTest::newRow("delete") << "DELETE" << "(1, 'New one', 'Rome'), (3, 'Three', 'Paris')" << 1
                                << QStringList{"2|Old two|Bergen"};
    }
    void importInEveryMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, source);
        QFETCH(int, count);
        QFETCH(QStringList, records);
        REQUIRE_ODBC();
        Shop shop;
        shop.Connection.Open();
        Source rows(source);
        // A mode needs a key field, here Id; appending passes none.
        QCOMPARE(shop.Connection.ImportData(*rows.Query, QStringLiteral("CUSTOMER"), QStringLiteral("Id, Name, City"),
                                            mode.isEmpty() ? QString() : QStringLiteral("Id"), mode),
                 count);
        QCOMPARE(shop.Records(), records);
    }

    // Rows keyed by a name longer than the key field (CHAR 5): "Smithson"
    // reaches no record, so Smith stays, and it is a new key as any other,
    // which the field cannot take whole.
    void importByAKeyLongerThanItsField_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("records");
        const QString refused = QStringLiteral("; the first failed with: : The value 'Smithson' is longer than the 5 "
                                               "characters of field Name(PEOPLE).");
        QTest::newRow("delete") << "DELETE" << "" << QStringList{"1|Smith"};
        // Per the expected records, Smithson is refused, Brown (Id 4) is added, and JONES meets an
        // existing key and is skipped, so Jones stays as it was.
        QTest::newRow("skip") << "SKIP" << "1 rows imported, 1 rows failed" + refused
                              << QStringList{"1|Smith", "2|Jones", "4|Brown"};
        // Here the existing record takes JONES, so two rows count as imported while Smithson still
        // fails.
        QTest::newRow("overwrite") << "OVERWRITE" << "2 rows imported, 1 rows failed" + refused
                                   << QStringList{"1|Smith", "2|JONES", "4|Brown"};
    }
    void importByAKeyLongerThanItsField()
    {
        QFETCH(QString, mode);
        QFETCH(QString, error);
        QFETCH(QStringList, records);
        REQUIRE_ODBC();
        Shop shop(peopleTable());
        shop.Connection.Open();
        Source rows(QStringLiteral("(3, 'Smithson', ''), (4, 'Brown', ''), (2, 'JONES', '')"));
        // Starts at -1 so that a raised error leaves a value that matches no count; it is compared
        // only when no error is expected, 1 for delete.
        int count = -1;
        QCOMPARE(ErrorOf([&] {
                     count = shop.Connection.ImportData(*rows.Query, QStringLiteral("PEOPLE"), QStringLiteral("Id, Name"),
                                                        QStringLiteral("Name"), mode);
                 }),
                 error);
        if (error.isEmpty())
            QCOMPARE(count, 1);
        QCOMPARE(shop.Records(), records);
    }

    // A DDF folder of a long path connects, and its tables open.
    void longFolder()
    {
        REQUIRE_ODBC();
        Shop shop(customers(), 120);
        // Measures encoded bytes with the trailing "/", the size Shop aimed for with folderBytes
        // 120.
        QCOMPARE(QFile::encodeName(shop.Folder + QLatin1Char('/')).size(), 120);
        shop.Connection.Open();
        QVERIFY(shop.Connection.CanOpenTable());
        std::unique_ptr<TDataSet> table(shop.Connection.CreateTable(nullptr, QStringLiteral("CUSTOMER")));
        table->Open();
        QCOMPARE(rowsOf(*table), (QStringList{"1|Old one|Oslo", "2|Old two|Bergen"}));
    }

    void importErrors_data()
    {
        QTest::addColumn<QString>("ddfPath");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("error");
        // An empty DDF path leaves the record-manager side off, so importing is refused outright.
        QTest::newRow("no DDF folder") << "" << "CUSTOMER" << "Importing not supported.";
        // CUST.BTR is taken by file name, so its only field is the key's Field0 and the Name
        // column has nowhere to go.
        QTest::newRow("a file the dictionary does not describe")
            << "FOLDER" << "CUST.BTR" << "does not describe CUST.BTR, and its file gives no field Name";
        QTest::newRow("a name outside the folder") << "FOLDER" << "../x" << "is no table of the dictionary";
    }
    void importErrors()
    {
        QFETCH(QString, ddfPath);
        QFETCH(QString, table);
        QFETCH(QString, error);
        REQUIRE_ODBC();
        Shop shop;
        // replace changes ddfPath in place, so the isEmpty check below sees the replaced path; the
        // empty row stays empty.
        shop.Connection.SetDDFPath(ddfPath.replace(QLatin1String("FOLDER"), shop.Folder));
        shop.Connection.Open();
        QCOMPARE(shop.Connection.CanOpenTable(), !ddfPath.isEmpty());
        Source rows(QStringLiteral("(5, 'Five', 'Rome')"));
        const QString raised = ErrorOf([&] {
            shop.Connection.ImportData(*rows.Query, table, QStringLiteral("Field0, Name"), QString(), QString());
        });
        QVERIFY2(raised.contains(error), qPrintable(raised));
        // The customers file must be unchanged in every case: failure may not leave partial
        // writes.
        QCOMPARE(shop.Records(), (QStringList{"1|Old one|Oslo", "2|Old two|Bergen"}));
    }

    // A failure after the SQL side connected leaves nothing open.
    void aFailingFolderClosesTheConnection_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing folder") << "missing" << "The folder of the DDF files";
        // FILE.DDF is overwritten with 4096 bytes of 'x', so the record manager refuses it and the
        // message holds a status.
        QTest::newRow("FILE.DDF no Btrieve file") << "file.ddf" << "Status";
    }
    void aFailingFolderClosesTheConnection()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        REQUIRE_ODBC();
        Shop shop;
        // The missing case points the DDF path at a folder that was never created.
        if (damage == QLatin1String("missing"))
            shop.Connection.SetDDFPath(shop.Folder + QStringLiteral("/gone"));
        else
            WriteFile(QDir(shop.Folder).filePath(QStringLiteral("FILE.DDF")), QByteArray(4096, 'x'));
        const QString raised = ErrorOf([&] { shop.Connection.Open(); });
        QVERIFY2(raised.contains(error), qPrintable(raised));
        QVERIFY(!shop.Connection.GetConnected());
        QVERIFY(!shop.Connection.CanOpenTable());
        // Besides the SQL connection, the dictionary file handle must be released as well.
        QVERIFY(!shop.Connection.BtrieveDatabase()->FileDDF());
    }

    // --- the frame and the saved file ---

    void frameRoundTrip_data()
    {
        QTest::addColumn<bool>("useConnectionString");
        QTest::addColumn<QString>("databaseName");
        QTest::newRow("data source name") << false << "ShopDSN";
        // The string is taken verbatim, semicolons and password included.
        QTest::newRow("connection string") << true << "DRIVER={SQLite3};Database=/data/a.db;PWD=p;w";
    }
    void frameRoundTrip()
    {
        QFETCH(bool, useConnectionString);
        QFETCH(QString, databaseName);
        TConnectionPSQL psql;
        psql.SetUseConnectionString(useConnectionString);
        psql.SetPlainDatabaseName(databaseName);
        psql.SetDDFPath(QStringLiteral("/data/ddf/"));
        std::unique_ptr<TConnectionParamsFrame> frame(psql.CreateFrame());
        auto *own = static_cast<TConnectionPSQLFrame *>(frame.get());
        // Fills the frame from the settings; the checks below confirm each setting landed in its
        // own box.
        psql.WriteToFrame(own);
        QCOMPARE(own->cbConnectionString->isChecked(), useConnectionString);
        QCOMPARE(own->cbDatabase->isChecked(), !useConnectionString);
        QCOMPARE(useConnectionString ? own->eConnectionString->text() : own->eDatabase->currentText(), databaseName);
        QCOMPARE(own->eDDFPath->text(), QStringLiteral("/data/ddf/"));

        TConnectionPSQL back;
        // A fresh connection read back from the frame must equal the one written.
        back.ReadFromFrame(own);
        QCOMPARE(back.UseConnectionString(), useConnectionString);
        QCOMPARE(back.PlainDatabaseName(), databaseName);
        QCOMPARE(back.DDFPath(), QStringLiteral("/data/ddf/"));

        // the radio button decides which box is read, whatever the other holds
        own->eDatabase->setCurrentText(QStringLiteral("OtherDSN"));
        own->eConnectionString->setText(QStringLiteral("DSN=x;PWD=y"));
        own->cbDatabase->setChecked(true);
        back.ReadFromFrame(own);
        QVERIFY(!back.UseConnectionString());
        QCOMPARE(back.PlainDatabaseName(), QStringLiteral("OtherDSN"));
        own->cbConnectionString->setChecked(true);
        back.ReadFromFrame(own);
        QVERIFY(back.UseConnectionString());
        QCOMPARE(back.PlainDatabaseName(), QStringLiteral("DSN=x;PWD=y"));
    }

    // The folder picker starts where eDDFPath points and gives its folder
    // with a trailing "/".
    void ddfFolderPicker()
    {
        // Needs no ODBC: only the frame and the file dialog are used.
        QTemporaryDir dir;
        const QString start = dir.filePath(QStringLiteral("start"));
        const QString picked = dir.filePath(QStringLiteral("picked"));
        QDir().mkpath(start);
        QDir().mkpath(picked);
        TConnectionPSQL psql;
        std::unique_ptr<TConnectionParamsFrame> frame(psql.CreateFrame());
        auto *own = static_cast<TConnectionPSQLFrame *>(frame.get());
        own->eDDFPath->setText(start);
        QString startedIn, caption;
        {
            // The hook stands in for the dialog's exec: it records where the dialog started and
            // its title, selects picked, and returns Accepted.
            ScopedModalHook hook([&](QDialog &dialog) {
                auto &files = static_cast<QFileDialog &>(dialog);
                startedIn = files.directory().absolutePath();
                caption = files.windowTitle();
                files.selectFile(picked);
                return int(QDialog::Accepted);
            });
            // Each hook lives in its own block, so the cancelling hook below cannot meet the
            // accepting one.
            own->btnDatabaseName->click();
        }
        QCOMPARE(startedIn, start);
        QCOMPARE(caption, QStringLiteral("Select folder"));
        QCOMPARE(own->eDDFPath->text(), picked + QLatin1Char('/'));
        {
            // A cancelled dialog must leave the path as it was.
            ScopedModalHook cancel([](QDialog &) { return int(QDialog::Rejected); });
            own->btnDatabaseName->click();
        }
        QCOMPARE(own->eDDFPath->text(), picked + QLatin1Char('/'));
    }

    void savedText_data()
    {
        QTest::addColumn<bool>("coded");
        QTest::newRow("plain") << false;
        QTest::newRow("coded") << true;
    }
    void savedText()
    {
        QFETCH(bool, coded);
        // The password "secret" must not appear in the saved text when coded.
        const QString plain = QStringLiteral("DSN=Shop;UID=ann;PWD=secret");
        TTarvelRezovuziFile file;
        file.SetConnectionType(QStringLiteral("TConnectionPSQL"));
        auto *psql = static_cast<TConnectionPSQL *>(file.Connection());
        psql->SetCoded(coded);
        psql->SetUseConnectionString(true);
        psql->SetPlainDatabaseName(plain);
        psql->SetDDFPath(QStringLiteral("/data/ddf/"));
        QStringList lines;
        QVERIFY(ComponentToStrings(file, lines));
        // The info line shows the name as stored, in coded form when coded is set.
        const QString name = coded ? EncodeToken(plain) : plain;
        // Coded first, then the kind's own properties in their order
        QStringList written;
        for (const QString &line : lines)
            if (line.startsWith(QLatin1String("  Connection.")))
                written << line.section(QLatin1Char('='), 0, 0).trimmed();
        QStringList expected{"Connection.UseConnectionString", "Connection.DatabaseName", "Connection.DDFPath"};
        if (coded)
            expected.prepend(QStringLiteral("Connection.Coded"));
        QCOMPARE(written, expected);
        // The plain password appears in the saved lines only when the connection is not coded.
        QCOMPARE(lines.join(QLatin1Char('\n')).contains(QLatin1String("secret")), !coded);
        // the list shows what the string names, never its password
        QCOMPARE(psql->GetDescription(), QStringLiteral("DSN Shop"));
        QStringList info;
        psql->GetInfo(info);
        QCOMPARE(info, QStringList{QStringLiteral("Database name: ") + name});

        TTarvelRezovuziFile back;
        // Reading the lines back must restore the plain name whether or not it was stored coded.
        QVERIFY(StringsToComponent(back, lines, false));
        auto *read = qobject_cast<TConnectionPSQL *>(back.Connection());
        QVERIFY(read);
        QCOMPARE(read->Coded(), coded);
        QVERIFY(read->UseConnectionString());
        QCOMPARE(read->PlainDatabaseName(), plain);
        QCOMPARE(read->DDFPath(), QStringLiteral("/data/ddf/"));
    }

    // A new Pervasive connection starts with "Encode data" checked.
    void encodeDataInTheDialog()
    {
        TDefineConnectionForm form;
        // Chooses the Pervasive kind by the class name stored as item data in the combo box.
        form.eConnectionType->setCurrentIndex(form.eConnectionType->findData(QStringLiteral("TConnectionPSQL")));
        QVERIFY(form.cbEncode->isChecked());
        QVERIFY(form.findChild<TConnectionPSQLFrame *>());
    }

    // --- as a user sees it ---

    // The saved connection opened in the main window: the tree lists the
    // dictionary's tables, a table tab shows the file's records and no
    // filter box.
    void tableTabInTheMainWindow()
    {
        REQUIRE_ODBC();
        // The shop's connection is never opened here: only its settings are copied into the saved
        // file.
        Shop shop;
        // Created before GetDataPath is read, so the link file is written under the temporary
        // home.
        TemporaryHome home;
        TTarvelRezovuziFile saved;
        saved.SetConnectionType(QStringLiteral("TConnectionPSQL"));
        saved.Connection()->Assign(shop.Connection);
        QStringList lines;
        QVERIFY(ComponentToStrings(saved, lines));
        // Saved under the name "shop", which OpenConnection looks up below; lines are joined with
        // "\r\n".
        WriteFile(GetDataPath() + QStringLiteral("shop.tvlnk"), lines.join(QLatin1String("\r\n")).toUtf8());
        TMainForm form;
        form.show();
        form.OpenConnection(QStringLiteral("shop"));
        // The first child of the connection's top item holds the tables; the one dictionary table
        // is expected.
        QTreeWidgetItem *tables = form.treeDb->topLevelItem(0)->child(0);
        QCOMPARE(tables->childCount(), 1);
        form.treeDb->setCurrentItem(tables->child(0));
        form.acOpenTableExecute();
        auto *tab = qobject_cast<TTableTab *>(form.GetActiveTab());
        QVERIFY(tab);
        // If the data set did not open, the text of the tab's Memo1 is shown in the failure
        // message.
        QVERIFY2(tab->DataSet() && tab->DataSet()->Active(),
                 qPrintable(tab->TableFrame()->Memo1->toPlainText()));
        QCOMPARE(rowsOf(*tab->DataSet()), (QStringList{"1|Old one|Oslo", "2|Old two|Bergen"}));
        QVERIFY(tab->TableFrame()->pTop->isHidden());
    }
};

// QTEST_MAIN creates the application object that the frame, dialog and main-window tests need; the
// moc include follows because TestConnectionPSQL is declared in this source file.
QTEST_MAIN(TestConnectionPSQL)
#include "tst_connectionpsql.moc"

// The MySQL kind against the private MariaDB of scripts/test-servers.
#include "app/datapath.h"
#include "app/importrunner.h"
#include "app/mainform.h"
#include "app/rezovuzifile.h"
#include "app/tabs/infotabs.h"
#include "data/connection/defineconnectionform.h"
#include "data/connection/loginprompt.h"
#include "data/kinds/mysql/connectionmysql.h"
#include "data/kinds/mysql/connectionmysqlframe.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "foundation/scrambler/tokens.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/sqldataset.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "support/exportreadback.h"
#include "support/mysqltimes.h"
#include "support/scripttemplates.h"
#include "support/savedfiles.h"
#include "support/sqlitefile.h"
#include "support/temporaryhome.h"
#include "support/testservers.h"

#include <QTcpServer>
#include <QtSql>
#include <QtTest>
#include <QtWidgets>

#include <memory>
#include <optional>
#include <thread>

namespace {

// A table name that needs every kind of quoting.
const QString OddTable = QStringLiteral("odd `name` table");

} // namespace

class TestMySQL : public QObject
{
    Q_OBJECT
private:
    // Empty until initTestCase has passed REQUIRE_MARIADB, and reset in cleanupTestCase.
    std::optional<MariaDBDatabase> m_db;

    // A connection to the test database; its password saved unless said otherwise.
    std::unique_ptr<TConnectionMySQL> connection(bool savePassword = true) const
    {
        auto c = std::make_unique<TConnectionMySQL>();
        c->SetHost(m_db->Server().Host);
        c->SetPort(m_db->Server().Port);
        c->SetDatabaseName(m_db->Name());
        c->SetUserName(m_db->Server().User);
        c->SetSavePassword(savePassword);
        // Without saving, no password is set, so Open has to obtain one, as
        // openAsksWhenThePasswordIsNotSaved shows with its prompt.
        if (savePassword)
            c->SetPassword(EncodeToken(m_db->Server().Password));
        return c;
    }
    // Open throws on failure, so a test fails at this point when the server cannot be reached.
    std::unique_ptr<TConnectionMySQL> opened() const
    {
        auto c = connection();
        c->Open();
        return c;
    }
    // Imports the rows of select on the SQLite file source into table
    // through the connection to: the rows written, or the error's message.
    static QString importRows(TConnection &to, const SQLiteFile &source, const QString &select, const QString &table,
                              const QString &fields, const QString &keys = QString(), const QString &mode = QString())
    {
        TConnectionSQLite from;
        from.SetDatabaseName(source.Path());
        from.Open();
        // query is declared after from, so it is destroyed first, while its connection still
        // exists.
        std::unique_ptr<TDataSet> query(from.CreateQuery(nullptr, select, {}));
        query->Open();
        // Only Exception is caught, so a failure becomes the returned text and the tests compare
        // it with the summary they expect.
        try {
            return QString::number(to.ImportData(*query, table, fields, keys, mode));
        } catch (const Exception &e) {
            return e.message();
        }
    }

private slots:
    void initTestCase()
    {
        RegisterConnections();
        REQUIRE_MARIADB();
        // Created only after REQUIRE_MARIADB, at most once for the whole class.
        m_db.emplace();
    }
    void cleanupTestCase() { m_db.reset(); }
    // the tests that pin another locale's format settings leave the defaults
    void cleanup() { FormatSettings() = TFormatSettings(); }

    // Port 3306, the default, is left out of the text and any other port is written last. Password
    // is written, in encoded form, only when saved and not empty. The row with an empty password
    // shows that saving nothing writes no line.
    void savedText_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("savePassword");
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("lines");
        const QString host = QStringLiteral("Connection.Host = 'db1'");
        const QString database = QStringLiteral("Connection.DatabaseName = 'shop'");
        const QString user = QStringLiteral("Connection.UserName = 'ann'");
        QTest::newRow("default port left out, password not saved")
            << "secret" << false << 3306
            << QStringList{host, database, user, "Connection.SavePassword = False"};
        QTest::newRow("another port written, password saved encoded")
            << "secret" << true << 3307
            << QStringList{host, database, user, "Connection.Password = '" + EncodeToken("secret") + "'",
                           "Connection.SavePassword = True", "Connection.Port = 3307"};
        QTest::newRow("no password to save") << "" << true << 3306
                                             << QStringList{host, database, user, "Connection.SavePassword = True"};
    }
    // A new connection starts at port 3306, and an empty password is still passed through
    // EncodeToken.
    void savedText()
    {
        QFETCH(QString, password);
        QFETCH(bool, savePassword);
        QFETCH(int, port);
        QFETCH(QStringList, lines);
        TConnectionMySQL c;
        QCOMPARE(c.Port(), 3306);
        c.SetHost(QStringLiteral("db1"));
        c.SetDatabaseName(QStringLiteral("shop"));
        c.SetUserName(QStringLiteral("ann"));
        c.SetPassword(EncodeToken(password));
        c.SetSavePassword(savePassword);
        c.SetPort(port);
        QCOMPARE(SavedConnectionProperties(c), lines);

        // read back: a port left out is the default again
        TTarvelRezovuziFile file;
        // The saved lines are wrapped as a file body, indented by two spaces and preceded by the
        // kind's ConnectionType, so that the loader builds a TConnectionMySQL from them.
        QStringList text{"object TTarvelRezovuziFile", "  ConnectionType = 'TConnectionMySQL'"};
        for (const QString &line : lines)
            text << QStringLiteral("  ") + line;
        text << QStringLiteral("end");
        QVERIFY(file.LoadFromStrings(text));
        const auto *read = qobject_cast<TConnectionMySQL *>(file.Connection());
        QVERIFY(read);
        QCOMPARE(read->Port(), port);
        QCOMPARE(read->SavePassword(), savePassword);
        // A password that was not saved decodes to an empty text after reading back.
        QCOMPARE(DecodeToken(read->Password()), savePassword ? password : QString());
    }

    // The description names the port even when it is the default. Only a name that needs it, such
    // as "order", is quoted in backticks, and the select is limited to 100 rows. MaskPasswords
    // hides the whole stored form behind four stars.
    void texts()
    {
        TConnectionMySQL c;
        c.SetHost(QStringLiteral("db1"));
        c.SetDatabaseName(QStringLiteral("shop"));
        QCOMPARE(c.GetDescription(), QStringLiteral("shop on db1:3306"));
        QCOMPARE(c.GetTypeName(), QStringLiteral("MySQL"));
        QCOMPARE(c.GetSelectSQL(QStringLiteral("T")), QStringLiteral("SELECT * FROM T LIMIT 100"));
        QCOMPARE(c.GetSelectSQL(QStringLiteral("order")), QStringLiteral("SELECT * FROM `order` LIMIT 100"));
        QVERIFY(c.CanScriptCreate());
        c.SetUserName(QStringLiteral("ann"));
        c.SetPassword(EncodeToken(QStringLiteral("secret")));
        QStringList lines;
        c.GetInfo(lines);
        QCOMPARE(lines, QStringList({"Host: db1", "Port: 3306", "Database name: shop", "User name: ann",
                                     "Password: " + EncodeToken("secret")}));
        // the information tab shows none of the password's stored form
        QCOMPARE(MaskPasswords(lines).last(), QStringLiteral("Password: ****"));
    }

    // The frame of a new connection shows 3306. btnOkClick writes the frame into the form's
    // connection, and a password with a quote is stored encoded.
    void frameAndDialog()
    {
        // a new connection of the kind shows its default port
        TDefineConnectionForm form;
        form.SelectConnectionType(QStringLiteral("TConnectionMySQL"));
        auto *frame = qobject_cast<TConnectionMySQLFrame *>(form.Frame());
        QVERIFY(frame);
        QCOMPARE(frame->ePort->text(), QStringLiteral("3306"));
        QCOMPARE(frame->ePassword->echoMode(), QLineEdit::Password);

        frame->eHost->setText(QStringLiteral("db1"));
        frame->ePort->setText(QStringLiteral("3307"));
        frame->eDatabaseName->setText(QStringLiteral("shop"));
        frame->eUsername->setText(QStringLiteral("ann"));
        frame->ePassword->setText(QStringLiteral("pa'ss"));
        frame->cbSavePassword->setChecked(true);
        form.eName->setText(QStringLiteral("shop"));
        form.btnOkClick();
        const auto *read = qobject_cast<TConnectionMySQL *>(form.Connection());
        QCOMPARE(read->Port(), 3307);
        QCOMPARE(read->Host(), QStringLiteral("db1"));
        QCOMPARE(read->Password(), EncodeToken(QStringLiteral("pa'ss")));
        QVERIFY(read->SavePassword());

        // editing shows the password typed, and a port that is no number is refused
        TDefineConnectionForm edit;
        // Loading the connection again shows the decoded password. An empty port fails conversion
        // with the message below, and the dialog is not accepted.
        edit.LoadConnection(*read);
        frame = qobject_cast<TConnectionMySQLFrame *>(edit.Frame());
        QCOMPARE(frame->ePassword->text(), QStringLiteral("pa'ss"));
        frame->ePort->setText(QString());
        edit.eName->setText(QStringLiteral("shop"));
        QCOMPARE(ErrorOf([&] { edit.btnOkClick(); }), QStringLiteral("'' is not a valid integer value"));
        QVERIFY(edit.result() != QDialog::Accepted);
    }

    // The right password connects, a wrong one fails with the server's "Access denied", and
    // cancelling raises EAbort.
    void openAsksWhenThePasswordIsNotSaved_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<QString>("error");
        QTest::newRow("right password") << int(QDialog::Accepted) << "right" << "";
        QTest::newRow("wrong password") << int(QDialog::Accepted) << "wrong" << "Access denied";
        QTest::newRow("cancel") << int(QDialog::Rejected) << "right" << "Operation aborted";
    }
    void openAsksWhenThePasswordIsNotSaved()
    {
        QFETCH(int, answer);
        QFETCH(QString, typedPassword);
        QFETCH(QString, error);
        auto c = connection(false);
        // a password stored before the user stopped saving it is not used
        c->SetPassword(EncodeToken(QStringLiteral("stale")));
        QString shownUser;
        QString shownPassword;
        // The prompt must show the connection's user and an empty password, so the stale stored
        // password is never offered. The text "right" stands for the test server's real password.
        DialogRecorder dialogs([&](QDialog &dialog) {
            auto &prompt = static_cast<TLoginPrompt &>(dialog);
            shownUser = prompt.eUserName->text();
            shownPassword = prompt.ePassword->text();
            prompt.ePassword->setText(typedPassword == QLatin1String("right") ? m_db->Server().Password : typedPassword);
            return answer;
        });
        bool aborted = false;
        QString message;
        try {
            c->Open();
        } catch (const EAbort &) {
            aborted = true;
        } catch (const Exception &e) {
            message = e.message();
        }
        QCOMPARE(shownUser, m_db->Server().User);
        QCOMPARE(shownPassword, QString());
        QCOMPARE(aborted, answer == QDialog::Rejected);
        // In the cancel row only the abort is checked, not a message. The connection is open
        // exactly in the rows with no error, and no message box is shown.
        QVERIFY2(error == QLatin1String("Operation aborted") || message.contains(error), qPrintable(message));
        QCOMPARE(c->GetConnected(), error.isEmpty());
        QVERIFY(dialogs.Messages.isEmpty());
    }

    // The host localhost is expected to go through the local socket, and an address through TCP
    // with its port.
    void connectErrorsSayWhereTheyLooked_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("where");
        QTest::newRow("localhost is the local socket") << "localhost" << "the local socket";
        QTest::newRow("an address") << "127.0.0.1" << "127.0.0.1 port ";
    }
    // A TCP port is taken and released again, so nothing listens on it.
    void connectErrorsSayWhereTheyLooked()
    {
        QFETCH(QString, host);
        QFETCH(QString, where);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const int port = closed.serverPort();
        closed.close();
        auto c = connection();
        c->SetHost(host);
        c->SetPort(port);
        // with MYSQL_UNIX_PORT a socket that is surely missing
        qputenv("MYSQL_UNIX_PORT", QFile::encodeName(QDir::temp().filePath(QStringLiteral("no-such-socket"))));
        const QString message = ErrorOf([&] { c->Open(); });
        qunsetenv("MYSQL_UNIX_PORT");
        QVERIFY2(message.contains(where), qPrintable(message));
        // The failed attempt leaves the host as it was set.
        QCOMPARE(c->Host(), host);
        QVERIFY(!c->GetConnected());
    }

    // cat_a is listed before cat_b although created after it, so the names come sorted.
    void catalogue()
    {
        m_db->Exec(QStringLiteral("CREATE TABLE cat_b (id INT PRIMARY KEY, `select` VARCHAR(20), total DECIMAL(12,2))"));
        m_db->Exec(QStringLiteral("CREATE TABLE cat_a (x INT)"));
        auto c = opened();
        QStringList tables;
        c->GetTableNames(tables);
        QVERIFY(tables.indexOf(QStringLiteral("cat_a")) >= 0);
        QVERIFY(tables.indexOf(QStringLiteral("cat_a")) < tables.indexOf(QStringLiteral("cat_b")));
        QStringList fields;
        c->GetFieldNames(QStringLiteral("cat_b"), fields);
        QCOMPARE(fields, QStringList({"id", "select", "total"}));
        // The column list quotes `select`, but its parameter stays :select. Lines are joined with
        // CRLF.
        QCOMPARE(c->GetInsertSQL(QStringLiteral("cat_b")),
                 QStringLiteral("INSERT INTO cat_b(\r\nid,\r\n`select`,\r\ntotal\r\n)\r\nVALUES (\r\n:id,\r\n:select,\r\n:total\r\n)"));
        TTarvelParams params;
        // :id and :ID are counted once, so the three markers give two parameters, the second being
        // min.
        c->GetParams(QStringLiteral("SELECT * FROM cat_b WHERE id = :id AND total > :min OR id = :ID"), params);
        QCOMPARE(params.size(), 2);
        QCOMPARE(params.at(1).Name, QStringLiteral("min"));
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE cat_a, cat_b"));
    }

    // The DDL is run again under another name, and the two tables' names and column types from
    // information_schema must match. This covers UNSIGNED, DATETIME(3) and DECIMAL(12,3).
    void ddlFedBackToTheServer()
    {
        m_db->Exec(QStringLiteral("CREATE TABLE ddl_src (id INT UNSIGNED NOT NULL, `when` DATETIME(3), "
                                  "name VARCHAR(20) CHARACTER SET latin1, price DECIMAL(12,3), PRIMARY KEY (id))"));
        auto c = opened();
        const QString ddl = c->GetTableDDL(QStringLiteral("ddl_src"));
        QCOMPARE(ddl.split(QStringLiteral("\r\n")).first(), QStringLiteral("CREATE TABLE ddl_src("));
        QVERIFY2(ddl.contains(QStringLiteral("\r\n `when` datetime(3),")), qPrintable(ddl));
        QVERIFY(ddl.endsWith(QStringLiteral("\r\n)")));
        // the same table again under another name: DESCRIBE gives the same names and types
        m_db->Exec(QString(ddl).replace(QStringLiteral("ddl_src("), QStringLiteral("ddl_copy(")));
        const auto described = [&](const QString &table) {
            return m_db->Rows(QStringLiteral("SELECT column_name, column_type FROM information_schema.columns WHERE "
                                             "table_schema = DATABASE() AND table_name = '%1' ORDER BY ordinal_position").arg(table));
        };
        QCOMPARE(described(QStringLiteral("ddl_copy")), described(QStringLiteral("ddl_src")));
        // For a missing table, the server's error is passed on.
        QVERIFY(ErrorOf([&] { c->GetTableDDL(QStringLiteral("no_such_table")); }).contains(QStringLiteral("doesn't exist")));
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE ddl_src, ddl_copy"));
    }

    // The backticks inside the table name are doubled in the quoted form.
    void aNameNeedingQuotesThroughEveryStatement()
    {
        m_db->Exec(QStringLiteral("CREATE TABLE `odd ``name`` table` (`key col` INT AUTO_INCREMENT PRIMARY KEY, "
                                  "`v``al` VARCHAR(10) DEFAULT 'd')"));
        auto c = opened();
        QStringList tables;
        c->GetTableNames(tables);
        QVERIFY(tables.contains(OddTable));
        const QString quoted = QStringLiteral("`odd ``name`` table`");
        QCOMPARE(c->GetSelectSQL(OddTable), QStringLiteral("SELECT * FROM ") + quoted + QStringLiteral(" LIMIT 100"));
        QCOMPARE(c->GetDropSQL(OddTable), QStringLiteral("DROP TABLE ") + quoted);
        QCOMPARE(c->GetDeleteSQL(OddTable), QStringLiteral("DELETE FROM ") + quoted + QStringLiteral("\r\nWHERE conditions"));
        // The SET list quotes column names in backticks, with ` doubled. Parameter names are put
        // in double quotes with the backtick left single.
        QVERIFY(c->GetUpdateSQL(OddTable).startsWith(QStringLiteral("UPDATE ") + quoted + QStringLiteral("\r\nSET `key col`=:\"key col\",\r\n`v``al`=:\"v`al\"")));
        QCOMPARE(c->GetTableDDL(OddTable).split(QStringLiteral("\r\n")).first(), QStringLiteral("CREATE TABLE ") + quoted + QLatin1Char('('));
        // every statement the table dataset writes
        {
            std::unique_ptr<TDataSet> table(c->CreateTable(nullptr, OddTable));
            table->Open();
            table->Append();
            // A row with nothing set takes the auto-increment 1 and the default 'd', both read
            // back after the insert.
            table->Post();   // nothing but defaults
            QCOMPARE(table->FieldByName(QStringLiteral("key col"))->AsInteger(), 1);
            QCOMPARE(table->FieldByName(QStringLiteral("v`al"))->AsString(), QStringLiteral("d"));
            table->Append();
            table->FieldByName(QStringLiteral("v`al"))->SetAsString(QStringLiteral("x"));
            table->Post();
            QCOMPARE(table->FieldByName(QStringLiteral("key col"))->AsInteger(), 2);
            // The first row is edited to 'e' and the last row, id 2, is deleted, so only "1|e"
            // remains.
            table->First();
            table->Edit();
            table->FieldByName(QStringLiteral("v`al"))->SetAsString(QStringLiteral("e"));
            table->Post();
            table->Last();
            table->Delete();
        }
        ExecuteWithoutCount(*c, c->GetSelectSQL(OddTable));
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT * FROM ") + quoted), QStringList{"1|e"});
        // The drop is run through the connection, after which SHOW TABLES finds nothing.
        c->ExecSQL(c->GetDropSQL(OddTable), {});
        c->Close();
        QCOMPARE(m_db->Rows(QStringLiteral("SHOW TABLES LIKE 'odd%'")), QStringList());
    }

    // The INSERT and UPDATE templates run as they are, whatever the column's name.
    void templatesRunForEveryName_data() { AddTemplateColumnRows(); }
    void templatesRunForEveryName()
    {
        QFETCH(QString, column);
        auto c = opened();
        // The column name goes through QuoteName, so that the templates are tested against any
        // name the data rows give.
        c->ExecSQL(QStringLiteral("CREATE TABLE tpl (id VARCHAR(10), %1 VARCHAR(10))").arg(c->QuoteName(column)), {});
        const QStringList run = RunScriptTemplates(*c, QStringLiteral("tpl"));
        c->ExecSQL(QStringLiteral("DROP TABLE tpl"), {});
        QCOMPARE(run, ExpectedScriptTemplateRun({QStringLiteral("id"), column}));
    }

    // Each keyword the server lists is used, quoted by QuoteName, both as a temporary table's name
    // and as its column's name. All failures are gathered so that one run reports every word that
    // fails.
    void everyKeywordAsAName()
    {
        auto c = opened();
        QStringList failed;
        for (const QString &word : m_db->Rows(QStringLiteral("SELECT word FROM information_schema.keywords"))) {
            const QString name = c->QuoteName(word);
            const QString error = ErrorOf([&] {
                c->ExecSQL(QStringLiteral("CREATE TEMPORARY TABLE %1 (%1 INT) ENGINE=MEMORY").arg(name), {});
                c->ExecSQL(QStringLiteral("DROP TEMPORARY TABLE %1").arg(name), {});
            });
            if (!error.isEmpty())
                failed << word + QStringLiteral(": ") + error;
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
    }

    // Posting a value equal to the stored one changes no row on the server, yet it must not count
    // as a missing row. Row 2 is then deleted from another connection, the edit fails with "Row
    // cannot be located", and Cancel drops it.
    void editing()
    {
        m_db->Exec(QStringLiteral("CREATE TABLE ed (id INT PRIMARY KEY, name VARCHAR(20), qty INT DEFAULT 7)"));
        m_db->Exec(QStringLiteral("INSERT INTO ed VALUES (1, 'Ann', 1), (2, 'Bob', 2)"));
        auto c = opened();
        std::unique_ptr<TDataSet> table(c->CreateTable(nullptr, QStringLiteral("ed")));
        table->Open();
        // retyping a cell's own value changes no row on the server: no error
        table->Edit();
        table->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("Ann"));
        table->Post();
        // a row deleted meanwhile by someone else cannot be written
        table->Next();
        m_db->Exec(QStringLiteral("DELETE FROM ed WHERE id = 2"));
        table->Edit();
        table->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("Bea"));
        QVERIFY(ErrorOf([&] { table->Post(); }).contains(QStringLiteral("Row cannot be located")));
        table->Cancel();
        // an insert reads its defaults back
        table->Append();
        table->FieldByName(QStringLiteral("id"))->SetAsInteger(3);
        table->Post();
        // qty was not set, so the 7 read back is the column default.
        QCOMPARE(table->FieldByName(QStringLiteral("qty"))->AsInteger(), 7);
        table->Close();
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE ed"));
    }

    // The rows are a|1, a|1 and b|NULL. The first row becomes a|2, the second a|1 is deleted, and
    // b|NULL becomes c, found even though NULL never equals NULL in SQL. The appended d gets a
    // NULL qty. Only one of the two equal rows changes in each step, so the end state is a|2,
    // c|NULL, d|NULL.
    void aTableWithoutKeyIsWrittenRowByRow()
    {
        // no key and no row id: a row is found by its values, and a write
        // touches one row even when another holds the same values
        m_db->Exec(QStringLiteral("CREATE TABLE heap (name VARCHAR(20), qty INT)"));
        m_db->Exec(QStringLiteral("INSERT INTO heap VALUES ('a', 1), ('a', 1), ('b', NULL)"));
        auto c = opened();
        std::unique_ptr<TDataSet> table(c->CreateTable(nullptr, QStringLiteral("heap")));
        table->Open();
        QVERIFY(table->CanModify());
        table->Edit();
        table->FieldByName(QStringLiteral("qty"))->SetAsInteger(2);
        table->Post();
        table->Next();
        table->Delete();
        table->Last();
        table->Edit();
        table->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("c"));
        table->Post();
        table->Append();
        table->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("d"));
        table->Post();
        QCOMPARE(table->FieldByName(QStringLiteral("qty"))->IsNull(), true);
        table->Close();
        c->Close();
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT name, qty FROM heap ORDER BY name")),
                 QStringList({"a|2", "c|NULL", "d|NULL"}));
        m_db->Exec(QStringLiteral("DROP TABLE heap"));
    }

    // The 18446744073709551615 stored is 2^64-1, the largest BIGINT UNSIGNED. The BIT(3) value
    // b'101' reads as 5.
    void valuesAsTheyAre()
    {
        m_db->Exec(QStringLiteral(
            "CREATE TABLE vals (id INT PRIMARY KEY, big BIGINT UNSIGNED, tiny TINYINT, flags BIT(3), price DECIMAL(12,3),"
            " ratio DOUBLE, day DATE, at TIME(3), stamp DATETIME(3), name VARCHAR(20), body TEXT, bytes VARBINARY(8), nothing INT)"));
        m_db->Exec(QStringLiteral(
            "INSERT INTO vals VALUES (1, 18446744073709551615, -5, b'101', 1234.567, 0.25, '2024-02-29', '23:59:58.125',"
            " '2024-02-29 10:11:12.345', 'Zoë ✓', REPEAT('x', 9000), X'00FF7F', NULL)"));
        auto c = opened();
        // Both paths must give the same values and types. name has size 20 from VARCHAR(20), and
        // the 9000-character text comes back whole.
        for (const bool withParameter : {false, true}) {
            // without parameters the rows are read from the server as they come; with them, through the driver
            TTarvelParams params;
            if (withParameter)
                params << TTarvelParam{QStringLiteral("id"), 1};
            std::unique_ptr<TDataSet> query(c->CreateQuery(
                nullptr, QStringLiteral("SELECT * FROM vals") + (withParameter ? QStringLiteral(" WHERE id = :id") : QString()), params));
            query->Open();
            const auto value = [&](const char *name) { return query->FieldByName(QLatin1String(name))->AsVariant(); };
            QCOMPARE(value("big").toULongLong(), 18446744073709551615ULL);
            QCOMPARE(value("tiny").toInt(), -5);
            QCOMPARE(value("flags").toInt(), 5);
            QCOMPARE(value("price").toDouble(), 1234.567);
            QCOMPARE(value("ratio").toDouble(), 0.25);
            QCOMPARE(value("day").toDate(), QDate(2024, 2, 29));
            QCOMPARE(value("at").toTime(), QTime(23, 59, 58, 125));
            QCOMPARE(value("stamp").toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12, 345)));
            QCOMPARE(value("name").toString(), QStringLiteral("Zoë ✓"));
            QCOMPARE(query->FieldByName(QStringLiteral("name"))->Size(), 20);
            QCOMPARE(value("body").toString().size(), 9000);
            QCOMPARE(value("bytes").toByteArray(), QByteArray("\x00\xff\x7f", 3));
            QVERIFY(query->FieldByName(QStringLiteral("nothing"))->IsNull());
        }
        // a row written is read back with the same types
        std::unique_ptr<TDataSet> table(c->CreateTable(nullptr, QStringLiteral("vals")));
        table->Open();
        table->Edit();
        table->FieldByName(QStringLiteral("nothing"))->SetAsInteger(3);
        table->Post();
        QCOMPARE(table->FieldByName(QStringLiteral("flags"))->AsVariant().toInt(), 5);
        QCOMPARE(table->FieldByName(QStringLiteral("big"))->AsVariant().toULongLong(), 18446744073709551615ULL);
        QCOMPARE(table->FieldByName(QStringLiteral("at"))->AsVariant().toTime(), QTime(23, 59, 58, 125));
        table->Close();
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE vals"));
    }

    // DECIMAL values keep every digit in the grid, in each export (read back
    // by its own reader) and through IMPORT into MariaDB and into a SQLite
    // text column; read as the server sends them and through the driver.
    void decimalsKeepEveryDigit_data()
    {
        QTest::addColumn<bool>("withParameter");
        QTest::newRow("as the server sends them") << false;
        QTest::newRow("through the driver") << true;
    }
    // DECIMAL(30,10) becomes ftBCD with size 10, its scale. The grid shows all the digits,
    // trailing zeros included, as in "0.5000000000". After the loop, the current row is the last
    // one, so AsFloat gives 0.5.
    void decimalsKeepEveryDigit()
    {
        QFETCH(bool, withParameter);
        const QStringList values{"12345678.1234567891", "-99999999999999999999.9999999999", "0.5000000000"};
        m_db->Exec(QStringLiteral("CREATE TABLE DECS (ID INT PRIMARY KEY, AMOUNT DECIMAL(30,10))"));
        m_db->Exec(QStringLiteral("CREATE TABLE COPIES (ID INT PRIMARY KEY, AMOUNT DECIMAL(30,10))"));
        m_db->Exec(QStringLiteral("INSERT INTO DECS VALUES (1, '%1'), (2, '%2'), (3, '%3')").arg(values[0], values[1], values[2]));
        auto c = opened();
        TTarvelParams params;
        if (withParameter)
            params << TTarvelParam{QStringLiteral("low"), 0};
        std::unique_ptr<TDataSet> query(c->CreateQuery(
            nullptr, QStringLiteral("SELECT ID, AMOUNT FROM DECS") + (withParameter ? QStringLiteral(" WHERE ID > :low") : QString())
                         + QStringLiteral(" ORDER BY ID"), params));
        query->Open();
        const TField *amount = query->FieldByName(QStringLiteral("AMOUNT"));
        QCOMPARE(amount->DataType(), ftBCD);
        QCOMPARE(amount->Size(), 10);
        QStringList shown;
        for (query->First(); !query->Eof(); query->Next())
            shown << amount->DisplayText();
        QCOMPARE(shown, values);
        QCOMPARE(amount->AsFloat(), 0.5);

        QCOMPARE(ExportedRows(*query, QStringLiteral("csv")),
                 (QList<QStringList>{{"ID", "AMOUNT"}, {"1", values[0]}, {"2", values[1]}, {"3", values[2]}}));
        QCOMPARE(ExportedRows(*query, QStringLiteral("htm")),
                 (QList<QStringList>{{"ID", "AMOUNT"}, {"1", values[0]}, {"2", values[1]}, {"3", values[2]}}));
        // a number a spreadsheet cannot hold goes in as its text
        QCOMPARE(ExportedRows(*query, QStringLiteral("xls")),
                 (QList<QStringList>{{"s:ID", "s:AMOUNT"}, {"n:1.0", "s:" + values[0]}, {"n:2.0", "s:" + values[1]},
                                     {"n:3.0", "n:0.5"}}));
        QCOMPARE(ExportedRows(*query, QStringLiteral("xml")),
                 (QList<QStringList>{{"ID=1", "AMOUNT=" + values[0]}, {"ID=2", "AMOUNT=" + values[1]},
                                     {"ID=3", "AMOUNT=" + values[2]}}));

        // Each import is given the query rewound to its first row.
        query->First();
        QCOMPARE(c->ImportData(*query, QStringLiteral("COPIES"), QStringLiteral("ID, AMOUNT"), QString(), QString()), 3);
        // CAST AS CHAR shows the digits as stored, with no float rounding in between.
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT ID, CAST(AMOUNT AS CHAR) FROM COPIES ORDER BY ID")),
                 (QStringList{"1|" + values[0], "2|" + values[1], "3|" + values[2]}));
        // A SQLite TEXT column must receive the same digit strings.
        SQLiteFile lite({QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, amount TEXT)")});
        TConnectionSQLite target;
        target.SetDatabaseName(lite.Path());
        target.Open();
        query->First();
        QCOMPARE(target.ImportData(*query, QStringLiteral("t"), QStringLiteral("id, amount"), QString(), QString()), 3);
        target.Close();
        QCOMPARE(lite.Rows(QStringLiteral("SELECT id, amount FROM t ORDER BY id")),
                 (QStringList{"1|" + values[0], "2|" + values[1], "3|" + values[2]}));
        query.reset();
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE DECS, COPIES"));
    }

    // Dates and times keep every digit of their microseconds, never carried
    // into the next second, day or year, in the grid and through IMPORT into
    // MariaDB and into SQLite; read as the server sends them and through a
    // statement with a parameter. A fraction is shown with the fewest digits
    // that hold it (three for whole milliseconds).
    void fractionsKeepEveryDigit_data()
    {
        QTest::addColumn<bool>("withParameter");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("lite");
        // Every row runs on both read paths. shown keeps the fewest digits that hold the fraction,
        // but at least three: .999600 shows as .9996. copied keeps all of the column's digits.
        // lite gets the shown text. Rounding .999999 would carry into the next second, and for
        // 9999-12-31 into a year that does not exist.
        for (const bool withParameter : {false, true}) {
            const char *path = withParameter ? "with a parameter" : "as the server sends them";
            QTest::addRow("last instant of 9999, %s", path)
                << withParameter << "DATETIME(6)" << "9999-12-31 23:59:59.999999" << "9999-12-31 23:59:59.999999"
                << "9999-12-31 23:59:59.999999" << "9999-12-31 23:59:59.999999";
            QTest::addRow("last instant of a day, %s", path)
                << withParameter << "DATETIME(6)" << "2024-01-01 23:59:59.999600" << "2024-01-01 23:59:59.9996"
                << "2024-01-01 23:59:59.999600" << "2024-01-01 23:59:59.9996";
            QTest::addRow("under a millisecond more, %s", path)
                << withParameter << "DATETIME(6)" << "2024-02-29 10:11:12.345999" << "2024-02-29 10:11:12.345999"
                << "2024-02-29 10:11:12.345999" << "2024-02-29 10:11:12.345999";
            QTest::addRow("milliseconds as they are, %s", path)
                << withParameter << "DATETIME(3)" << "2024-02-29 10:11:12.345" << "2024-02-29 10:11:12.345"
                << "2024-02-29 10:11:12.345" << "2024-02-29 10:11:12.345";
            QTest::addRow("last instant of a day, time %s", path)
                << withParameter << "TIME(6)" << "23:59:59.999999" << "23:59:59.999999" << "23:59:59.999999" << "23:59:59.999999";
            QTest::addRow("under a millisecond, time %s", path)
                << withParameter << "TIME(6)" << "12:00:00.000999" << "12:00:00.000999" << "12:00:00.000999" << "12:00:00.000999";
        }
    }
    void fractionsKeepEveryDigit()
    {
        QFETCH(bool, withParameter);
        QFETCH(QString, type);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, copied);
        QFETCH(QString, lite);
        // CREATE OR REPLACE lets a row start afresh even after an earlier row failed before its
        // drop.
        m_db->Exec(QStringLiteral("CREATE OR REPLACE TABLE fractions (id INT PRIMARY KEY, v %1)").arg(type));
        m_db->Exec(QStringLiteral("CREATE OR REPLACE TABLE copies (id INT PRIMARY KEY, v %1)").arg(type));
        m_db->Exec(QStringLiteral("INSERT INTO fractions VALUES (1, '%1')").arg(stored));
        auto c = opened();
        TTarvelParams params;
        if (withParameter)
            params << TTarvelParam{QStringLiteral("id"), 1};
        std::unique_ptr<TDataSet> query(c->CreateQuery(
            nullptr, QStringLiteral("SELECT id, v FROM fractions") + (withParameter ? QStringLiteral(" WHERE id = :id") : QString()),
            params));
        query->Open();
        QCOMPARE(query->FieldByName(QStringLiteral("v"))->DisplayText(), shown);
        QCOMPARE(c->ImportData(*query, QStringLiteral("copies"), QStringLiteral("id, v"), QString(), QString()), 1);
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT CAST(v AS CHAR) FROM copies")), QStringList{copied});
        // The SQLite table is declared with the same type name as the MariaDB column.
        SQLiteFile file({QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v %1)").arg(type)});
        TConnectionSQLite target;
        target.SetDatabaseName(file.Path());
        target.Open();
        query->First();
        QCOMPARE(target.ImportData(*query, QStringLiteral("t"), QStringLiteral("id, v"), QString(), QString()), 1);
        target.Close();
        QCOMPARE(file.Rows(QStringLiteral("SELECT v FROM t")), QStringList{lite});
        query.reset();
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE fractions, copies"));
    }

    // TIME values beyond a day keep their sign and hours, in every locale.
    void timesBeyondADay_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char *locale : {"C", "en_US", "de_DE", "fr_FR"})
            QTest::newRow(locale) << locale;
    }
    // FormatSettings takes the row's locale, and cleanup restores the defaults afterwards.
    void timesBeyondADay()
    {
        QFETCH(QString, locale);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        for (const QString &statement : MySQLTimesTable(QStringLiteral("spans")))
            m_db->Exec(statement);
        auto c = opened();
        // read through the driver, as a statement with parameters is, the times beyond a day are the same texts
        std::unique_ptr<TDataSet> query(c->CreateQuery(nullptr, QStringLiteral("SELECT t FROM spans WHERE id <> :day ORDER BY id"),
                                                       {TTarvelParam{QStringLiteral("day"), 4}}));
        query->Open();
        QStringList shown;
        for (query->First(); !query->Eof(); query->Next())
            shown << query->Fields()[0]->DisplayText();
        query.reset();
        std::unique_ptr<TDataSet> table(c->CreateTable(nullptr, QStringLiteral("spans")));
        table->Open();
        QStringList tableShown;
        for (table->First(); !table->Eof(); table->Next())
            tableShown << table->FieldByName(QStringLiteral("t"))->DisplayText();
        tableShown.removeAt(3);   // the time of day
        // The driver path and the table must show the same texts for every time except the one
        // left out.
        QCOMPARE(shown, tableShown);
        // CheckMySQLTimes is given a function returning the server's own text of each time, to
        // compare against.
        CheckMySQLTimes(*table, [&] { return m_db->Rows(QStringLiteral("SELECT id, CAST(t AS CHAR) FROM spans ORDER BY id")); });
        table.reset();
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE spans"));
    }

    // The import wizard's new table holds the source's floats: DOUBLE, not
    // MariaDB's four-byte FLOAT, and types of MariaDB's own for the rest.
    void newTableOfTheWizardHoldsTheValues()
    {
        // 99999999.99 needs more digits than a four-byte FLOAT keeps, and 1e300 is beyond its
        // range. Only DOUBLE holds both.
        SQLiteFile lite({QStringLiteral("CREATE TABLE s (id INTEGER, ratio REAL, note TEXT)"),
                         QStringLiteral("INSERT INTO s VALUES (1, 99999999.99, 'x')"),
                         QStringLiteral("INSERT INTO s VALUES (2, 1e300, NULL)"),
                         QStringLiteral("INSERT INTO s VALUES (3, 3.14159265358979, NULL)")});
        TConnectionSQLite from;
        from.SetDatabaseName(lite.Path());
        from.Open();
        std::unique_ptr<TDataSet> source(from.CreateQuery(nullptr, QStringLiteral("SELECT id, ratio, note FROM s"), {}));
        source->Open();
        auto c = opened();
        // SQLite's INTEGER, REAL and TEXT become BIGINT, DOUBLE and LONGTEXT.
        const QString create = c->GetCreateTableSQL(QStringLiteral("NEWT"), *source);
        QCOMPARE(create, QStringLiteral("CREATE TABLE NEWT (\r\nid BIGINT,\r\nratio DOUBLE,\r\nnote LONGTEXT)"));
        c->ExecSQL(create, {});
        QCOMPARE(c->ImportData(*source, QStringLiteral("NEWT"), QStringLiteral("id, ratio, note"), QString(), QString()), 3);
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT id, CAST(ratio AS CHAR), note FROM NEWT ORDER BY id")),
                 (QStringList{"1|99999999.99|x", "2|1e300|NULL", "3|3.14159265358979|NULL"}));
        source.reset();
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE NEWT"));
    }

    void aStatementWhileRowsArePending()
    {
        m_db->Exec(QStringLiteral("CREATE TABLE many (id INT PRIMARY KEY)"));
        // seq_1_to_5000 is MariaDB's sequence table, giving 5000 ids.
        m_db->Exec(QStringLiteral("INSERT INTO many SELECT seq FROM seq_1_to_5000"));
        auto c = opened();
        std::unique_ptr<TDataSet> first(c->CreateQuery(nullptr, QStringLiteral("SELECT id FROM many ORDER BY id"), {}));
        first->Open();
        QCOMPARE(first->FieldByName(QStringLiteral("id"))->AsInteger(), 1);
        // the server is still sending the first result: the rest is read before the next statement
        std::unique_ptr<TDataSet> second(c->CreateTable(nullptr, QStringLiteral("many")));
        second->Open();
        // The update runs while the first result is still pending. first still ends at 5000 with
        // 5000 rows, so its rows are the first statement's and were not fetched again after the
        // update.
        c->ExecSQL(QStringLiteral("UPDATE many SET id = id + 10000 WHERE id = 1"), {});
        QStringList fields;
        c->GetFieldNames(QStringLiteral("many"), fields);
        first->Last();
        QCOMPARE(first->FieldByName(QStringLiteral("id"))->AsInteger(), 5000);
        QCOMPARE(first->RecordCount(), 5000);
        // a result closed early is dropped, and the connection goes on
        std::unique_ptr<TDataSet> third(c->CreateQuery(nullptr, QStringLiteral("SELECT id FROM many"), {}));
        // third is closed before reading its rows, yet the connection still works. The other
        // connection sees MAX 10001, so the update was committed.
        third->Open();
        third->Close();
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT MAX(id) FROM many")), QStringList{"10001"});
        first.reset();
        second.reset();
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE many"));
    }

    // An edit or a delete in a table whose rows the server is still sending
    // reads none of the rest: the server ends that statement, the user's
    // transaction goes on, and the rest comes later, each row once.
    void writesWhileRowsArePending_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::addColumn<bool>("oneConnection");
        QTest::newRow("commit") << true << false;
        QTest::newRow("rollback") << false << false;
        // the statement cannot be ended from a second connection: its rest is read and dropped
        QTest::newRow("commit, a user the server takes one connection of") << true << true;
    }
    void writesWhileRowsArePending()
    {
        QFETCH(bool, commit);
        QFETCH(bool, oneConnection);
        // InnoDB is chosen so that commit and rollback apply to the writes.
        m_db->Exec(QStringLiteral("CREATE TABLE wide (id INT PRIMARY KEY, name VARCHAR(20), filler VARCHAR(300)) ENGINE=InnoDB"));
        // megabytes, more than the connection's buffers hold: the server is still sending when the edit comes
        m_db->Exec(QStringLiteral("INSERT INTO wide SELECT seq, CONCAT('n', seq), REPEAT('x', 300) FROM seq_1_to_30000"));
        auto c = connection();
        if (oneConnection) {
            // This user may hold only one connection, so no second one can end the pending
            // statement.
            m_db->Exec(QStringLiteral("CREATE USER single@'%' IDENTIFIED BY 'one' WITH MAX_USER_CONNECTIONS 1"));
            m_db->Exec(QStringLiteral("GRANT ALL ON `%1`.* TO single@'%'").arg(m_db->Name()));
            c->SetUserName(QStringLiteral("single"));
            c->SetPassword(EncodeToken(QStringLiteral("one")));
        }
        // The guard drops the user on every way out of the function, including a failed check.
        const auto dropUser = qScopeGuard([&] {
            if (oneConnection)
                m_db->Exec(QStringLiteral("DROP USER single@'%'"));
        });
        c->Open();
        c->StartTransaction();
        std::unique_ptr<TDataSet> table(c->CreateTable(nullptr, QStringLiteral("wide")));
        table->Open();
        // held counts the rows read so far, fewer than the 30000 sent.
        const int held = table->FetchedRecordCount();
        QVERIFY(held < 30000);
        // Row 2 is edited. The fetched count stays held, so the post read none of the pending
        // rows.
        table->Next();
        table->Edit();
        table->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("edited"));
        table->Post();
        QCOMPARE(table->FetchedRecordCount(), held);
        // Two rows on from row 2 is row 4, and deleting it lowers the count by one.
        table->MoveBy(2);
        table->Delete();
        QCOMPARE(table->FetchedRecordCount(), held - 1);
        // Row 30000 is updated while the rest of the rows is still pending.
        c->ExecSQL(QStringLiteral("UPDATE wide SET name = 'other' WHERE id = 30000"), {});

        QSet<int> ids;
        int rows = 0;
        // All rows are then read: 29999 distinct ids without 4. Row 30000 shows 'other', so the
        // rows after the writes were read after the update and in the same transaction.
        for (table->First(); !table->Eof(); table->Next()) {
            ids << table->FieldByName(QStringLiteral("id"))->AsInteger();
            ++rows;
        }
        QCOMPARE(rows, 29999);
        QCOMPARE(ids.size(), rows);
        QVERIFY(!ids.contains(4));
        QVERIFY(table->Locate(QStringLiteral("id"), 2, {}));
        QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("edited"));
        QVERIFY(table->Locate(QStringLiteral("id"), 30000, {}));
        QCOMPARE(table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("other"));
        if (commit)
            c->Commit();
        else
            c->Rollback();
        // Commit keeps the edit, the delete and the update, while rollback restores all three.
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT id, name FROM wide WHERE id IN (2, 4, 30000) ORDER BY id")),
                 commit ? (QStringList{"2|edited", "30000|other"}) : (QStringList{"2|n2", "4|n4", "30000|n30000"}));
        table.reset();
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE wide"));
    }

    void transactionsSeenFromAnotherConnection_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("commit") << true;
        QTest::newRow("rollback") << false;
    }
    // m_db is a second connection. It sees no uncommitted row, and after Commit or Rollback the
    // transaction flag is cleared.
    void transactionsSeenFromAnotherConnection()
    {
        QFETCH(bool, commit);
        m_db->Exec(QStringLiteral("CREATE TABLE tx (id INT PRIMARY KEY) ENGINE=InnoDB"));
        auto c = opened();
        c->StartTransaction();
        QVERIFY(c->InTransaction());
        c->ExecSQL(QStringLiteral("INSERT INTO tx VALUES (1)"), {});
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT id FROM tx")), QStringList());
        if (commit)
            c->Commit();
        else
            c->Rollback();
        QVERIFY(!c->InTransaction());
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT id FROM tx")), commit ? QStringList{"1"} : QStringList());
        c->Close();
        m_db->Exec(QStringLiteral("DROP TABLE tx"));
    }

    void importFromSQLite_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("rows");
        // the target holds 1|old and 3|keep; the source 1|one and 2|two
        QTest::newRow("append") << "" << 2 << QStringList{"1|old", "1|one", "2|two", "3|keep"};
        QTest::newRow("skip") << "KEY FIELDS id MODE SKIP" << 1 << QStringList{"1|old", "2|two", "3|keep"};
        QTest::newRow("overwrite") << "KEY FIELDS id MODE OVERWRITE" << 2 << QStringList{"1|one", "2|two", "3|keep"};
        QTest::newRow("delete") << "KEY FIELDS id MODE DELETE" << 1 << QStringList{"3|keep"};
    }
    // The source rows 1|one and 2|two meet the target rows 1|old and 3|keep. Skip keeps 1|old and
    // counts only row 2. Overwrite counts both. Delete removes row 1, inserts nothing and counts
    // 1.
    void importFromSQLite()
    {
        QFETCH(QString, mode);
        QFETCH(int, count);
        QFETCH(QStringList, rows);
        TemporaryHome home;
        const QString source = home.filePath(QStringLiteral("source.db"));
        {
            // The database object and query live in a block, so they are gone before
            // removeDatabase.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
            db.setDatabaseName(source);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE s (id INTEGER, name TEXT)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO s VALUES (1, 'one'), (2, 'two')")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("source"));
        // The link file is named lite, which is the name that FROM CONNECTION lite refers to in
        // the statement.
        WriteFile(GetDataPath() + QStringLiteral("lite.tvlnk"), SavedSQLiteText(source));
        // append into a table without a key: the row 1 is there twice then
        m_db->Exec(QStringLiteral("CREATE TABLE target (id INT %1, name VARCHAR(10))")
                       .arg(mode.isEmpty() ? QString() : QStringLiteral("PRIMARY KEY")));
        m_db->Exec(QStringLiteral("INSERT INTO target VALUES (1, 'old'), (3, 'keep')"));
        auto c = opened();
        QCOMPARE(RunImportStatement(
                     QStringLiteral("IMPORT SELECT id, name FROM s FROM CONNECTION lite INTO target FIELDS id, name ") + mode,
                     {}, *c),
                 count);
        c->Close();
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT id, name FROM target ORDER BY id, name")), rows);
        m_db->Exec(QStringLiteral("DROP TABLE target"));
    }

    // Rows are appended many a statement; a statement that fails is written
    // again row by row, so that only the failing rows are lost and the first
    // of them is reported. A MyISAM table keeps the rows a failing statement
    // wrote before its failing row: its rows are written one a statement.
    void appendInBatches_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("InnoDB") << QStringLiteral("InnoDB");
        QTest::newRow("MyISAM") << QStringLiteral("MyISAM");
    }
    void appendInBatches()
    {
        QFETCH(QString, engine);
        // Every seventh source row, for i from 7 to 2499, gets a blob of i zero bytes, and the
        // others get NULL.
        SQLiteFile source({QStringLiteral("CREATE TABLE s (i INTEGER, n TEXT, b BLOB)"),
                           QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 2500) "
                                          "INSERT INTO s SELECT i, 'name ' || i, CASE WHEN i % 7 = 0 THEN zeroblob(i) END FROM r")});
        m_db->Exec(QStringLiteral("CREATE TABLE batches (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL, bytes BLOB) ENGINE=")
                   + engine);
        // ids 10, 1500 and 2400 already exist, so those 3 rows fail. Since rows come in order of
        // i, id 10 is the first failure reported.
        m_db->Exec(QStringLiteral("INSERT INTO batches VALUES (10, 'old', NULL), (1500, 'old', NULL), (2400, 'old', NULL)"));
        auto c = opened();
        QCOMPARE(importRows(*c, source, QStringLiteral("SELECT i, n, b FROM s ORDER BY i"), QStringLiteral("batches"),
                            QStringLiteral("id, name, bytes")),
                 QStringLiteral("2497 rows imported, 3 rows failed; the first failed with: "
                                "Duplicate entry '10' for key 'PRIMARY'"));
        c->Close();
        // With 2497 rows new and the 3 old ones kept, the sum of ids is 2500*2501/2 = 3126250.
        // None of 10, 1500 and 2400 is a multiple of 7, so every blob arrives: 7*(1+...+357) =
        // 447321 bytes.
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT COUNT(*), SUM(id), SUM(name = 'old'), SUM(LENGTH(bytes)), "
                                           "SUM(name = CONCAT('name ', id)) FROM batches")),
                 QStringList{QStringLiteral("2500|%1|3|%2|2497").arg(2500 * 2501 / 2).arg(7 * 357 * 358 / 2)});
        m_db->Exec(QStringLiteral("DROP TABLE batches"));
    }

    // A trigger may write where a failing statement's rollback does not
    // reach (a MyISAM table): into a table with triggers rows are written
    // one a statement, so each row's trigger runs once, as the row is
    // written, and the failing row's once more.
    void triggersRunOncePerRow()
    {
        SQLiteFile source({QStringLiteral("CREATE TABLE s (i INTEGER)"),
                           QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 10) "
                                          "INSERT INTO s SELECT i FROM r")});
        // The log table is MyISAM, so its rows outlast a failed insert's rollback.
        m_db->Exec(QStringLiteral("CREATE OR REPLACE TABLE triggered (id INT PRIMARY KEY) ENGINE=InnoDB"));
        m_db->Exec(QStringLiteral("CREATE OR REPLACE TABLE triggered_log (id INT) ENGINE=MyISAM"));
        m_db->Exec(QStringLiteral("CREATE TRIGGER triggered_logs BEFORE INSERT ON triggered FOR EACH ROW BEGIN "
                                  "INSERT INTO triggered_log VALUES (NEW.id); "
                                  "IF NEW.id = 5 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'not 5'; END IF; END"));
        auto c = opened();
        // The trigger refuses id 5, so 1 to 10 without 5 gives 9 rows with a sum of 50. The log
        // holds 10 rows, each id once.
        QCOMPARE(importRows(*c, source, QStringLiteral("SELECT i FROM s ORDER BY i"), QStringLiteral("triggered"),
                            QStringLiteral("id")),
                 QStringLiteral("9 rows imported, 1 rows failed; the first failed with: not 5"));
        c->Close();
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT COUNT(*), SUM(id) FROM triggered")), QStringList{"9|50"});
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT id) FROM triggered_log")), QStringList{"10|10"});
        m_db->Exec(QStringLiteral("DROP TABLE triggered, triggered_log"));
    }

    // A value that is no value of its column (an empty text for a number)
    // is written as NULL: a NOT NULL column refuses the row, also where the
    // server is not strict, which takes a NULL among the rows of one INSERT
    // for the type's zero.
    void noValueIntoANotNullColumn_data()
    {
        QTest::addColumn<QString>("sqlMode");
        QTest::newRow("strict") << QStringLiteral("STRICT_TRANS_TABLES");
        QTest::newRow("not strict") << QString();
    }
    // An empty sql_mode makes the server not strict. The empty text for n must still refuse row 2
    // and not store 0 or the default 5.
    void noValueIntoANotNullColumn()
    {
        QFETCH(QString, sqlMode);
        SQLiteFile source({QStringLiteral("CREATE TABLE s (i INTEGER, n TEXT)"),
                           QStringLiteral("INSERT INTO s VALUES (1, '7'), (2, ''), (3, '9')")});
        m_db->Exec(QStringLiteral("CREATE TABLE notnull (id INT PRIMARY KEY, n INT NOT NULL DEFAULT 5) ENGINE=InnoDB"));
        auto c = opened();
        c->ExecSQL(QStringLiteral("SET SESSION sql_mode = '%1'").arg(sqlMode), {});
        QCOMPARE(importRows(*c, source, QStringLiteral("SELECT i, n FROM s ORDER BY i"), QStringLiteral("notnull"),
                            QStringLiteral("id, n")),
                 QStringLiteral("2 rows imported, 1 rows failed; the first failed with: Column 'n' cannot be null"));
        c->Close();
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT id, n FROM notnull ORDER BY id")), (QStringList{"1|7", "3|9"}));
        m_db->Exec(QStringLiteral("DROP TABLE notnull"));
    }

    // A deadlock makes the server roll the whole transaction back: the
    // import stops there and fails whole with the server's message, never
    // writing the rows after it one by one; in the user's transaction the
    // changes before the import are gone too, and the transaction with them.
    void deadlockEndsTheImport_data()
    {
        QTest::addColumn<bool>("userTransaction");
        QTest::addColumn<QString>("result");
        const QString deadlock = QStringLiteral("Deadlock found when trying to get lock; try restarting transaction");
        QTest::newRow("the import's own transaction")
            << false
            << QStringLiteral("The database ended the transaction after an error; the import stopped and none of its "
                              "rows were kept: ") + deadlock;
        QTest::newRow("the user's transaction")
            << true
            << QStringLiteral("The database ended the transaction after an error, and with it the changes of the open "
                              "transaction; the import stopped: ") + deadlock;
    }
    void deadlockEndsTheImport()
    {
        QFETCH(bool, userTransaction);
        QFETCH(QString, result);
        SQLiteFile source({QStringLiteral("CREATE TABLE s (i INTEGER, n TEXT)"),
                           QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 3000) "
                                          "INSERT INTO s SELECT i, 'row ' || i FROM r")});
        // InnoDB is chosen so that the deadlock rolls back the import's transaction.
        m_db->Exec(QStringLiteral("CREATE OR REPLACE TABLE contended (id INT PRIMARY KEY, n VARCHAR(20)) ENGINE=InnoDB"));
        // not empty: the first rows into an empty table lock all of it
        m_db->Exec(QStringLiteral("INSERT INTO contended VALUES (200000, 'there')"));
        // another connection holds the key 1500, which the import's second
        // batch waits for, then asks for the key 10, which the import holds;
        // having written more rows, it is not the one the server rolls back
        QSemaphore holding;
        QString otherError;
        // The other session uses its own QMYSQL connection, named "other". Its QSqlDatabase and
        // query live in a block that ends before removeDatabase.
        std::thread other([&] {
            const QString name = QStringLiteral("other");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
                db.setHostName(m_db->Server().Host);
                db.setPort(m_db->Server().Port);
                db.setUserName(m_db->Server().User);
                db.setPassword(m_db->Server().Password);
                db.setDatabaseName(m_db->Name());
                QSqlQuery query(db);
                const auto exec = [&](const QString &statement) {
                    // After the first failure exec runs nothing more, so otherError holds that
                    // failure alone.
                    if (otherError.isEmpty() && !query.exec(statement))
                        otherError = statement + QStringLiteral(": ") + query.lastError().text();
                };
                if (!db.open())
                    otherError = db.lastError().text();
                // Raised to 10000, above the 5000 steps of the recursive insert below.
                exec(QStringLiteral("SET SESSION max_recursive_iterations = 10000"));
                exec(QStringLiteral("START TRANSACTION"));
                // The 5000 rows, ids 100001 to 105000, make this transaction the larger one.
                exec(QStringLiteral("INSERT INTO contended WITH RECURSIVE r(i) AS (SELECT 100001 UNION ALL SELECT i + 1 "
                                    "FROM r WHERE i < 105000) SELECT i, 'other' FROM r"));
                exec(QStringLiteral("INSERT INTO contended VALUES (1500, 'other')"));
                // The main thread starts the import only after key 1500 is held.
                holding.release();
                QDeadlineTimer deadline(30000);
                // The loop polls, for up to 30 s, until a transaction of this database waits on a
                // lock, meaning the import is blocked on 1500. Only then does it ask for 10, which
                // closes the cycle.
                for (bool waiting = false; !waiting && otherError.isEmpty() && !deadline.hasExpired();) {
                    // (what the server shows there may be up to 0.1 s old: of connections gone)
                    exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.innodb_trx WHERE trx_state = 'LOCK WAIT' "
                                        "AND trx_mysql_thread_id IN "
                                        "(SELECT id FROM information_schema.processlist WHERE db = DATABASE())"));
                    waiting = query.next() && query.value(0).toInt() > 0;
                    if (!waiting)
                        QThread::msleep(150);   // and kept for 0.1 s after each look
                }
                exec(QStringLiteral("INSERT INTO contended VALUES (10, 'other')"));
                exec(QStringLiteral("COMMIT"));
            }
            QSqlDatabase::removeDatabase(name);
        });
        holding.acquire();
        auto c = opened();
        if (userTransaction) {
            c->StartTransaction();
            c->ExecSQL(QStringLiteral("INSERT INTO contended VALUES (20000, 'mine')"), {});
        }
        const QString imported = importRows(*c, source, QStringLiteral("SELECT i, n FROM s ORDER BY i"),
                                            QStringLiteral("contended"), QStringLiteral("id, n"));
        other.join();
        QCOMPARE(otherError, QString());
        QCOMPARE(imported, result);
        QVERIFY(!c->InTransaction());
        c->Close();
        // Below 100000, only the other session's two rows remain: all imported rows are gone, and
        // in the user's transaction so is 20000|mine.
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT id, n FROM contended WHERE id < 100000 ORDER BY id")),
                 (QStringList{"10|other", "1500|other"}));
        m_db->Exec(QStringLiteral("DROP TABLE contended"));
    }

    // Keys looked up many rows ahead find what the rows before them wrote
    // when the database takes them as one key (letter case, trailing blanks,
    // accents in its collation), as when each row is looked up alone.
    void keysLookedUpAhead_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("skip") << QStringLiteral("SKIP") << 602
                              << QStringList{"a1|one|1", QStringLiteral("é|acute|1"), "f|filler|600", "k5|old|1"};
        QTest::newRow("overwrite") << QStringLiteral("OVERWRITE") << 605
                                   << QStringList{"A1 |one again|1", "e|plain|1", "f|filler|600", "k5 |five|1"};
    }
    // Under utf8mb4_general_ci, 'a1' and 'A1 ' are one key, 'é' and 'e' are one key, and 'k5 '
    // matches the stored 'k5'. Skip keeps a1, é and k5|old, so 2 rows plus 600 fillers gives 602.
    // Overwrite counts all 605. The later rows replace the keys too, which gives 'A1 ', 'e' and
    // 'k5 '.
    void keysLookedUpAhead()
    {
        QFETCH(QString, mode);
        QFETCH(int, count);
        QFETCH(QStringList, rows);
        SQLiteFile source({QStringLiteral("CREATE TABLE s (i INTEGER, k TEXT, n TEXT)"),
                           QStringLiteral("INSERT INTO s VALUES (1, 'a1', 'one'), (2, 'A1 ', 'one again'), (3, 'k5 ', 'five'), "
                                          "(4, 'é', 'acute'), (5, 'e', 'plain')"),
                           QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 600) "
                                          "INSERT INTO s SELECT 5 + i, 'f' || i, 'filler' FROM r")});
        m_db->Exec(QStringLiteral("CREATE TABLE keyed (code VARCHAR(10) PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB "
                                  "CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"));
        m_db->Exec(QStringLiteral("INSERT INTO keyed VALUES ('k5', 'old')"));
        auto c = opened();
        QCOMPARE(importRows(*c, source, QStringLiteral("SELECT k, n FROM s ORDER BY i"), QStringLiteral("keyed"),
                            QStringLiteral("code, name"), QStringLiteral("code"), mode),
                 QString::number(count));
        c->Close();
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT IF(code LIKE 'f%', 'f', code), name, COUNT(*) FROM keyed "
                                           "GROUP BY IF(code LIKE 'f%', 'f', code), name ORDER BY 1")),
                 rows);
        m_db->Exec(QStringLiteral("DROP TABLE keyed"));
    }

    // A collation may ignore control characters (utf8mb4_unicode_ci takes
    // "a" followed by U+0001 for "a"): such a key is looked up alone, and
    // finds the row a row before it wrote.
    void keysWithControlCharacters_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("skip") << QStringLiteral("SKIP") << QStringLiteral("1") << QStringList{"61|first"};
        QTest::newRow("overwrite") << QStringLiteral("OVERWRITE") << QStringLiteral("2") << QStringList{"6101|second"};
    }
    void keysWithControlCharacters()
    {
        QFETCH(QString, mode);
        QFETCH(QString, result);
        QFETCH(QStringList, rows);
        // char(1) appends the control character U+0001 to the second key.
        SQLiteFile source({QStringLiteral("CREATE TABLE s (i INTEGER, k TEXT, n TEXT)"),
                           QStringLiteral("INSERT INTO s VALUES (1, 'a', 'first'), (2, 'a' || char(1), 'second')")});
        m_db->Exec(QStringLiteral("CREATE OR REPLACE TABLE ignoring (code VARCHAR(10) PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB "
                                  "CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"));
        auto c = opened();
        QCOMPARE(importRows(*c, source, QStringLiteral("SELECT k, n FROM s ORDER BY i"), QStringLiteral("ignoring"),
                            QStringLiteral("code, name"), QStringLiteral("code"), mode),
                 result);
        c->Close();
        // HEX shows the stored key: 61 for "a", 6101 for "a" followed by U+0001. Skip keeps the
        // first row, and overwrite replaces it with the second.
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT HEX(code), name FROM ignoring")), rows);
        m_db->Exec(QStringLiteral("DROP TABLE ignoring"));
    }

    void openFromTheConnectionList_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("password given") << int(QDialog::Accepted);
        QTest::newRow("prompt cancelled") << int(QDialog::Rejected);
    }
    void openFromTheConnectionList()
    {
        QFETCH(int, answer);
        m_db->Exec(QStringLiteral("CREATE TABLE listed (id INT)"));
        TemporaryHome home;
        const MariaDBServer &server = m_db->Server();
        // SavePassword False makes opening ask for the password, which the recorder below types
        // in.
        WriteFile(GetDataPath() + QStringLiteral("maria.tvlnk"),
                  "object TTarvelRezovuziFile\r\n"
                  "  ConnectionType = 'TConnectionMySQL'\r\n"
                  "  Connection.Host = '" + server.Host.toUtf8() + "'\r\n"
                  "  Connection.DatabaseName = '" + m_db->Name().toUtf8() + "'\r\n"
                  "  Connection.UserName = '" + server.User.toUtf8() + "'\r\n"
                  "  Connection.SavePassword = False\r\n"
                  "  Connection.Port = " + QByteArray::number(server.Port) + "\r\n"
                  "  ActiveTab = -1\r\n"
                  "end\r\n");
        TMainForm form;
        form.show();
        // The list shows the link file by its name without the extension.
        const QList<QTreeWidgetItem *> found = form.eFiles->findItems(QStringLiteral("maria"), Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        form.eFiles->setCurrentItem(found.first());
        DialogRecorder dialogs([&](QDialog &dialog) {
            static_cast<TLoginPrompt &>(dialog).ePassword->setText(server.Password);
            return answer;
        });
        form.acOpenConnection->trigger();
        // cancelled: no message, still on the list
        QVERIFY(dialogs.Messages.isEmpty());
        if (answer == QDialog::Accepted) {
            QCOMPARE(form.CurrentName(), QStringLiteral("maria"));
            // After opening, the tree under the first top-level item holds the table listed.
            QCOMPARE(form.treeDb->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("listed"));
            form.acCloseConnection->trigger();
        } else {
            // After a cancel, no connection is current and the file list is still visible.
            QVERIFY(form.CurrentName().isEmpty());
            QVERIFY(!form.eFiles->isHidden());
        }
        m_db->Exec(QStringLiteral("DROP TABLE listed"));
    }

private:
    // Opens the select and only checks that it gives a row count of zero or more.
    static void ExecuteWithoutCount(TConnectionMySQL &c, const QString &select)
    {
        std::unique_ptr<TDataSet> query(c.CreateQuery(nullptr, select, {}));
        query->Open();
        QVERIFY(query->RecordCount() >= 0);
    }
};

QTEST_MAIN(TestMySQL)
#include "tst_mysql.moc"

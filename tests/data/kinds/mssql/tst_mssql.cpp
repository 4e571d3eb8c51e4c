// The SQL Server kind without a server: its saved text, the frame and the
// connection string, the CREATE script from catalogue rows, the server
// browser's replies, and the error of a server that does not answer.
#include "app/tabs/infotabs.h"
#include "data/connection/defineconnectionform.h"
#include "data/kinds/mssql/connectionmssql.h"
#include "data/kinds/mssql/connectionmssqlframe.h"
#include "data/kinds/mssql/mssqlddl.h"
#include "data/kinds/mssql/serverbrowser.h"
#include "foundation/scrambler/tokens.h"
#include "platform/dataset/mssqldialect.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "support/savedfiles.h"
#include "support/testservers.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtTest>

#include <thread>

// Registers TMSSQLColumn with Qt's metatype system, so that a QList of it can be a column of
// ddlFromCatalogueRows_data and be read back with QFETCH.
Q_DECLARE_METATYPE(TMSSQLColumn)

namespace {

// Builds one browser reply: a 0x05 byte, then size in two bytes with the low byte first, then
// data. The size is passed apart from the data so that a row can claim more or fewer bytes than
// follow. For a size of 300 (0x12C) the two bytes are 0x2C and 0x01.
QByteArray reply(const QByteArray &data, int size)
{
    return QByteArray(1, 0x05) + char(size & 0xFF) + char(size >> 8) + data;
}

// The usual reply, whose size field is the true length of its data.
QByteArray reply(const QByteArray &data)
{
    return reply(data, int(data.size()));
}

// Answers the first request that reaches it with the datagrams given, from
// a thread of its own, on a free port of 127.0.0.1.
class BrowserResponder
{
public:
    // The free port is found by binding a probe socket to port 0 and reading the port the system
    // chose. The probe is then closed so that the thread's own socket can bind that port. The
    // socket is made inside the thread because it is used there with blocking waits.
    explicit BrowserResponder(QList<QByteArray> answers)
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        m_port = probe.localPort();
        probe.close();
        // The answers are captured by value, so the list lives as long as the thread. Through
        // this, the thread reaches m_port, m_bound and m_request. m_port is written before the
        // thread starts, so it needs no atomic.
        m_thread = std::thread([this, answers] {
            QUdpSocket socket;
            // If the bind fails, m_bound stays false and the constructor's wait below fails the
            // test.
            if (!socket.bind(QHostAddress::LocalHost, m_port))
                return;
            m_bound = true;
            // The thread gives up after 5 s without a request. This bounds how long the
            // destructor's join can block.
            if (!socket.waitForReadyRead(5000))
                return;
            QHostAddress from;
            quint16 fromPort = 0;
            char request = 0;
            // Only the request's first byte is read. Any longer datagram loses the rest, which is
            // all that Request() needs.
            socket.readDatagram(&request, 1, &from, &fromPort);
            // m_request is written before any answer goes out, so a caller that has received an
            // answer reads the request's byte and never the initial 0.
            m_request = request;
            // Each answer goes out as its own datagram, in list order, to the address and port the
            // request came from.
            for (const QByteArray &answer : answers)
                socket.writeDatagram(answer, from, fromPort);
        });
        // Waits, while processing events, until the thread has bound the port. A request sent
        // before that could arrive at a closed port and be lost.
        QTRY_VERIFY_WITH_TIMEOUT(m_bound, 2000);
    }
    // Join blocks until the thread has answered, timed out or failed to bind.
    ~BrowserResponder() { m_thread.join(); }

    quint16 Port() const { return m_port; }
    char Request() const { return m_request; }

private:
    quint16 m_port = 0;
    // Set by the responder thread and polled by the constructor on the test's thread.
    std::atomic<bool> m_bound = false;
    // Written by the responder thread and read by the test after browsing returns.
    std::atomic<char> m_request = 0;
    std::thread m_thread;
};

} // namespace

class TestMSSQL : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before any test of the class.
    void initTestCase() { RegisterConnections(); }

    // Each row gives the authentication, the save flag, and the saved lines in their expected
    // order. Under Windows authentication the user name is still written, and the Password line
    // appears only when the password is saved.
    void savedText_data()
    {
        QTest::addColumn<int>("authentication");
        QTest::addColumn<bool>("savePassword");
        QTest::addColumn<QStringList>("lines");
        const QString server = QStringLiteral("Connection.Server = 'db1'");
        const QString database = QStringLiteral("Connection.Database = 'shop'");
        const QString user = QStringLiteral("Connection.UserName = 'ann'");
        QTest::newRow("server authentication, password saved")
            << int(auServer) << true
            << QStringList{server, "Connection.Authentication = auServer", database, user,
                           "Connection.Password = '" + EncodeToken("secret") + "'", "Connection.SavePassword = True"};
        QTest::newRow("password not saved")
            << int(auServer) << false
            << QStringList{server, "Connection.Authentication = auServer", database, user,
                           "Connection.SavePassword = False"};
        QTest::newRow("windows authentication")
            << int(auWindows) << false
            << QStringList{server, "Connection.Authentication = auWindows", database, user,
                           "Connection.SavePassword = False"};
    }
    // The password is set in every row, so the rows that do not save it show that it is left out
    // of the text. The first check pins the default authentication of a new connection.
    void savedText()
    {
        QFETCH(int, authentication);
        QFETCH(bool, savePassword);
        QFETCH(QStringList, lines);
        TConnectionMSSQL c;
        QCOMPARE(c.Authentication(), int(auServer));
        c.SetServer(QStringLiteral("db1"));
        c.SetAuthentication(authentication);
        c.SetDatabaseName(QStringLiteral("shop"));
        c.SetUserName(QStringLiteral("ann"));
        c.SetPassword(EncodeToken(QStringLiteral("secret")));
        c.SetSavePassword(savePassword);
        QCOMPARE(SavedConnectionProperties(c), lines);
    }

    // Under Windows authentication the information shows neither the user name nor the password.
    void texts_data()
    {
        QTest::addColumn<int>("authentication");
        QTest::addColumn<QStringList>("info");
        QTest::newRow("server") << int(auServer)
                                << QStringList{"Server: db1", "Authentication: Server", "UserName: ann",
                                               "Password: " + EncodeToken("secret"), "Database: shop"};
        QTest::newRow("windows") << int(auWindows)
                                 << QStringList{"Server: db1", "Authentication: Windows", "Database: shop"};
    }
    // After MaskPasswords, no line may still hold the stored form of the password. The description
    // reads "database on server".
    void texts()
    {
        QFETCH(int, authentication);
        QFETCH(QStringList, info);
        TConnectionMSSQL c;
        c.SetServer(QStringLiteral("db1"));
        c.SetDatabaseName(QStringLiteral("shop"));
        c.SetAuthentication(authentication);
        c.SetUserName(QStringLiteral("ann"));
        c.SetPassword(EncodeToken(QStringLiteral("secret")));
        QStringList lines;
        c.GetInfo(lines);
        QCOMPARE(lines, info);
        QVERIFY(!MaskPasswords(lines).join(QLatin1Char('\n')).contains(EncodeToken(QStringLiteral("secret"))));
        QCOMPARE(c.GetDescription(), QStringLiteral("shop on db1"));
        QCOMPARE(c.GetTypeName(), QStringLiteral("MSSQL"));
    }

    // The name is split at its first dot only. For example, "dbo.a.b" gives the schema dbo and the
    // table "a.b", a name without a dot gives a single bracketed part, and a ] inside a part is
    // doubled.
    void namesInBrackets_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("schema and table") << "dbo.T" << "[dbo].[T]";
        QTest::newRow("no schema") << "T" << "[T]";
        QTest::newRow("a dot in the table's name") << "dbo.a.b" << "[dbo].[a.b]";
        QTest::newRow("closing bracket doubled") << "sales.x]y z" << "[sales].[x]]y z]";
    }
    // GetSelectSQL and GetDropSQL bracket every part, while QuoteName brackets only a name that
    // needs it. Here that is a keyword such as "order" or a name with a ], and "plain" stays bare.
    void namesInBrackets()
    {
        QFETCH(QString, table);
        QFETCH(QString, quoted);
        TConnectionMSSQL c;
        QCOMPARE(c.GetSelectSQL(table), QStringLiteral("SELECT TOP 100 * FROM ") + quoted);
        QCOMPARE(c.GetDropSQL(table), QStringLiteral("DROP TABLE ") + quoted);
        QCOMPARE(c.QuoteName(QStringLiteral("order")), QStringLiteral("[order]"));
        QCOMPARE(c.QuoteName(QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
        QCOMPARE(c.QuoteName(QStringLiteral("plain")), QStringLiteral("plain"));
    }

    // The expected scripts show how the rows are read. nvarchar's 40 becomes 20 characters,
    // nchar's 10 becomes 5, and a -1 becomes max. decimal takes precision 12 and scale 3, and
    // datetime2 takes its scale 3. A float of precision 53 is written bare, while one of 24
    // becomes float(24). The last field false adds NOT NULL. Lines end in CRLF and each column is
    // indented by one space.
    void ddlFromCatalogueRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<TMSSQLColumn>>("columns");
        QTest::addColumn<QString>("ddl");
        QTest::newRow("lengths in characters, max, precision and scale")
            << "dbo.T"
            << QList<TMSSQLColumn>{{"id", "int", 4, 10, 0, false},
                                   {"name", "nvarchar", 40, 0, 0, true},
                                   {"note", "nvarchar", -1, 0, 0, true},
                                   {"code", "varchar", 20, 0, 0, false},
                                   {"blob", "varbinary", -1, 0, 0, true},
                                   {"price", "decimal", 9, 12, 3, true},
                                   {"at", "datetime2", 8, 27, 3, true},
                                   {"ratio", "float", 8, 53, 0, true},
                                   {"small", "float", 4, 24, 0, true}}
            << "CREATE TABLE [dbo].[T](\r\n id int NOT NULL,\r\n name nvarchar(20),\r\n note nvarchar(max),\r\n"
               " code varchar(20) NOT NULL,\r\n blob varbinary(max),\r\n price decimal(12,3),\r\n at datetime2(3),\r\n"
               " ratio float,\r\n small float(24)\r\n)";
        // Only the schema given in the table name is used for the script. A column name with a
        // blank is bracketed.
        QTest::newRow("the other schema's table of that name")
            << "sales.T" << QList<TMSSQLColumn>{{"key col", "nchar", 10, 0, 0, false}}
            << "CREATE TABLE [sales].[T](\r\n [key col] nchar(5) NOT NULL\r\n)";
        // A type not known as a built-in is written bare, with no length, although its row gives
        // 20.
        QTest::newRow("a type of the user's") << "T" << QList<TMSSQLColumn>{{"phone", "PhoneNumber", 20, 0, 0, true}}
                                              << "CREATE TABLE [T](\r\n phone PhoneNumber\r\n)";
        // With no catalogue rows, the text below is returned instead of a script.
        QTest::newRow("no such table") << "dbo.None" << QList<TMSSQLColumn>{} << "Unable to retrieve struct";
    }
    // The rows are passed in directly, so the script is built without a server.
    void ddlFromCatalogueRows()
    {
        QFETCH(QString, table);
        QFETCH(QList<TMSSQLColumn>, columns);
        QFETCH(QString, ddl);
        QCOMPARE(MSSQLTableDDL(TMSSQLDialect(), table, columns), ddl);
    }

    // The data one lists two instances of DB1. The default instance MSSQLSERVER yields just the
    // host name, and SALES yields "DB1\SALES". Replies are split into entries at ";;".
    void browserReplies_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QStringList>("servers");
        const QByteArray one = "ServerName;DB1;InstanceName;MSSQLSERVER;IsClustered;No;Version;15.0.2000.5;tcp;1433;;"
                               "ServerName;DB1;InstanceName;SALES;IsClustered;No;Version;16.0.1000.6;tcp;50123;;";
        const QByteArray two = "ServerName;DB2;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0;np;\\\\DB2\\pipe;;";
        // one is sent twice, yet each server appears once in the list.
        QTest::newRow("two hosts") << QList<QByteArray>{reply(one), reply(two), reply(one)}
                                   << QStringList{"DB1", "DB1\\SALES", "DB2\\SQLEXPRESS"};
        // The size claims 10 bytes more than follow, so that reply yields nothing, and the next
        // reply is still read.
        QTest::newRow("truncated: the size says more")
            << QList<QByteArray>{reply(one, int(one.size()) + 10), reply(two)} << QStringList{"DB2\\SQLEXPRESS"};
        // The size claims only 20 bytes of a longer reply, and no server comes of it.
        QTest::newRow("longer than it says") << QList<QByteArray>{reply(one, 20)} << QStringList{};
        // The size field says 65000, but 65500 bytes follow, so that reply is dropped and the next
        // one is read.
        QTest::newRow("oversized") << QList<QByteArray>{reply(QByteArray(65000, ';')) + QByteArray(500, 'x'), reply(two)}
                                   << QStringList{"DB2\\SQLEXPRESS"};
        // One datagram begins with 0x04 instead of 0x05, and the other has two bytes only, too few
        // for a size field.
        QTest::newRow("not a reply") << QList<QByteArray>{QByteArray("\x04\x05\x00hello", 8), QByteArray(2, 0x05)}
                                     << QStringList{};
        QTest::newRow("no server name") << QList<QByteArray>{reply("InstanceName;X;;Garbage;;;")} << QStringList{};
    }
    // The browse is given a wait of 1000 and must end within 3 s on the clock, since it stops at
    // its own wait rather than at the responder. The responder records the request's single byte,
    // which must be 0x03.
    void browserReplies()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QStringList, servers);
        BrowserResponder responder(answers);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(BrowseSqlServers(QHostAddress::LocalHost, responder.Port(), 1000), servers);
        QVERIFY(clock.elapsed() < 3000);
        QCOMPARE(int(responder.Request()), 0x03);
    }

    // The port is taken and released again, so nothing answers there. The browse gets a wait of
    // 300, must return an empty list, and must end within 2 s.
    void browsingNobodyEndsInTime()
    {
        QUdpSocket closed;
        QVERIFY(closed.bind(QHostAddress::LocalHost, 0));
        const quint16 port = closed.localPort();
        closed.close();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(BrowseSqlServers(QHostAddress::LocalHost, port, 300), QStringList());
        QVERIFY(clock.elapsed() < 2000);
    }

    // Each value is put in braces. "db1, 1500" is split into SERVER and PORT with the blank
    // dropped, and an instance stays in SERVER with its backslash. A } inside a value is doubled,
    // so the password "x};DRIVER={Other;a=b" stays one PWD value. Windows authentication replaces
    // UID and PWD with Trusted_Connection=Yes.
    void connectionStringFromTheFrame_data()
    {
        QTest::addColumn<int>("authentication");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server authentication")
            << int(auServer) << "db1" << "secret"
            << "DRIVER={FreeTDS};SERVER={db1};DATABASE={shop};UID={ann};PWD={secret};ClientCharset=UTF-8";
        QTest::newRow("a port") << int(auServer) << "db1, 1500" << "secret"
                                << "DRIVER={FreeTDS};SERVER={db1};PORT={1500};DATABASE={shop};UID={ann};PWD={secret};"
                                   "ClientCharset=UTF-8";
        QTest::newRow("an instance") << int(auServer) << "db1\\SALES" << ""
                                     << "DRIVER={FreeTDS};SERVER={db1\\SALES};DATABASE={shop};UID={ann};PWD={};"
                                        "ClientCharset=UTF-8";
        QTest::newRow("a password that would add keywords")
            << int(auServer) << "db1" << "x};DRIVER={Other;a=b"
            << "DRIVER={FreeTDS};SERVER={db1};DATABASE={shop};UID={ann};PWD={x}};DRIVER={Other;a=b};ClientCharset=UTF-8";
        QTest::newRow("windows authentication")
            << int(auWindows) << "db1" << "secret"
            << "DRIVER={FreeTDS};SERVER={db1};DATABASE={shop};Trusted_Connection=Yes;ClientCharset=UTF-8";
    }
    // Picking the kind by class name in the form creates its frame. The user name, password and
    // Label6 are enabled only under SQL Server authentication. ConnectionString takes the user
    // name and the decoded password, and under Windows authentication, reading the frame leaves no
    // password.
    void connectionStringFromTheFrame()
    {
        QFETCH(int, authentication);
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        TDefineConnectionForm form;
        form.SelectConnectionType(QStringLiteral("TConnectionMSSQL"));
        auto *frame = qobject_cast<TConnectionMSSQLFrame *>(form.Frame());
        QVERIFY(frame);
        // a new connection starts with SQL Server authentication
        QCOMPARE(frame->eAuthentication->currentIndex(), int(auServer));
        frame->eHost->setEditText(server);
        frame->eDatabase->setEditText(QStringLiteral("shop"));
        frame->eUserName->setText(QStringLiteral("ann"));
        frame->ePassword->setText(password);
        frame->cbSavePassword->setChecked(true);
        frame->eAuthentication->setCurrentIndex(authentication);
        QCOMPARE(frame->eUserName->isEnabled(), authentication == auServer);
        QCOMPARE(frame->ePassword->isEnabled(), authentication == auServer);
        QCOMPARE(frame->Label6->isEnabled(), authentication == auServer);
        auto &c = static_cast<TConnectionMSSQL &>(*form.Connection());
        c.ReadFromFrame(frame);
        QCOMPARE(c.ConnectionString(c.UserName(), DecodeToken(c.Password())), expected);
        if (authentication == auWindows)
            QCOMPARE(c.Password(), QString());
    }

    // The stored password is shown decoded in the frame. Switching to Windows authentication and
    // reading the frame keeps the user name and the save flag but empties the password. So the
    // saved text has no Password line, even though SavePassword is true.
    void windowsAuthenticationClearsTheStoredPassword()
    {
        TConnectionMSSQL c;
        c.SetUserName(QStringLiteral("ann"));
        c.SetPassword(EncodeToken(QStringLiteral("secret")));
        c.SetSavePassword(true);
        TDefineConnectionForm form;
        form.LoadConnection(c);
        auto *frame = qobject_cast<TConnectionMSSQLFrame *>(form.Frame());
        QCOMPARE(frame->ePassword->text(), QStringLiteral("secret"));
        frame->eAuthentication->setCurrentIndex(auWindows);
        auto &edited = static_cast<TConnectionMSSQL &>(*form.Connection());
        edited.ReadFromFrame(frame);
        QCOMPARE(edited.Authentication(), int(auWindows));
        QCOMPARE(edited.UserName(), QStringLiteral("ann"));
        QVERIFY(edited.SavePassword());
        QCOMPARE(edited.Password(), QString());
        QVERIFY(!SavedConnectionProperties(edited).join(QLatin1Char('\n')).contains(QLatin1String("Connection.Password")));
    }

    void aServerThatDoesNotAnswer_data()
    {
        QTest::addColumn<int>("authentication");
        QTest::newRow("server authentication") << int(auServer);
        QTest::newRow("windows authentication, no prompt") << int(auWindows);
    }
    void aServerThatDoesNotAnswer()
    {
        QFETCH(int, authentication);
        REQUIRE_TEST_SERVER("ODBCSYSINI", "the ODBC driver registration");
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        TConnectionMSSQL c;
        c.SetServer(QStringLiteral("127.0.0.1,%1").arg(port));
        c.SetAuthentication(authentication);
        c.SetUserName(QStringLiteral("sa"));
        c.SetSavePassword(false);
        // Every dialog is accepted and counted. With no password saved, SQL Server authentication
        // asks once, and Windows authentication never asks.
        int prompts = 0;
        DialogRecorder dialogs([&](QDialog &) {
            ++prompts;
            return int(QDialog::Accepted);
        });
        // The message must carry the driver's text for an unavailable server. Kerberos is named
        // only under Windows authentication, and the connection stays closed.
        const QString message = ErrorOf([&] { c.Open(); });
        QCOMPARE(prompts, authentication == auServer ? 1 : 0);
        QVERIFY2(message.contains(QLatin1String("Adaptive Server is unavailable")), qPrintable(message));
        QCOMPARE(message.contains(QLatin1String("Kerberos")), authentication == auWindows);
        QVERIFY(!c.GetConnected());
    }
};

QTEST_MAIN(TestMSSQL)
#include "tst_mssql.moc"

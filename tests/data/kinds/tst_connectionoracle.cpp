// The Oracle kind on a machine without the Oracle client: what it says at
// Open, the SQL it writes, and how its password is kept in the saved file.
#include "app/rezovuzifile.h"
#include "data/connection/loginprompt.h"
#include "data/kinds/oracle/connectionoracle.h"
#include "data/kinds/oracle/connectionoracleframe.h"
#include "foundation/dfmutils.h"
#include "foundation/scrambler/tokens.h"
#include "platform/core/exceptions.h"
#include "platform/dataset/memorydataset.h"
#include "platform/dataset/oracledialect.h"
#include "platform/oci/ocidriver.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "support/savedfiles.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace {

// A saved file as an older version wrote it, the password in clear.
QStringList olderFile(const QString &password)
{
    // Writes each line of the saved text as its own string. The password is placed verbatim
    // between the quotes.
    return {QStringLiteral("object TTarvelRezovuziFile"), QStringLiteral("  ConnectionType = 'TConnectionOracle'"),
            QStringLiteral("  Connection.Server = 'ORCL'"), QStringLiteral("  Connection.UserName = 'SCOTT'"),
            QStringLiteral("  Connection.Password = '%1'").arg(password),
            QStringLiteral("  Connection.SavePassword = True"), QStringLiteral("end")};
}

} // namespace

class TestConnectionOracle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RegisterConnections(); }

    // TARVEL_OCI_LIBRARY picks the client library to load. One row names a path that does not
    // exist. The other names a real library that lacks the OCIEnvNlsCreate entry point.
    void withoutTheClient_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("error");
        QTest::newRow("no library") << "/nonexistent/libclntsh.so"
                                    << "The Oracle client library was not found (/nonexistent/libclntsh.so)";
        QTest::newRow("a library that is no client") << "libsqlite3.so.0" << "has no OCIEnvNlsCreate";
    }
    void withoutTheClient()
    {
        QFETCH(QString, library);
        QFETCH(QString, error);
        // The variable is set before Open and unset straight after it, before any check. A failing
        // QVERIFY returns early and would otherwise leave it set for the slots that follow.
        qputenv("TARVEL_OCI_LIBRARY", library.toUtf8());
        TConnectionOracle connection;
        connection.SetServer(QStringLiteral("ORCL"));
        connection.SetUserName(QStringLiteral("SCOTT"));
        connection.SetPlainPassword(QStringLiteral("tiger"));
        // A saved password is given, so Open is expected to go straight to loading the library.
        // loginPromptComesFirst leaves the password out and gets the prompt instead.
        connection.SetSavePassword(true);
        const QString message = ErrorOf([&] { connection.Open(); });
        qunsetenv("TARVEL_OCI_LIBRARY");
        QVERIFY2(message.contains(error), qPrintable(message));
        QVERIFY(!connection.GetConnected());
        // what needs the connection says the same, and nothing is left half open
        QVERIFY(ErrorOf([&] { QStringList names; connection.GetTableNames(names); }).contains(QLatin1String("Oracle")));
    }

    // answer is what the prompt returns. On Rejected, Open ends with "Operation aborted" and the
    // user name stays SCOTT. On Accepted, the typed HR is kept and Open goes on to fail loading
    // the library.
    void loginPromptComesFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("error");
        QTest::newRow("cancel: silent") << int(QDialog::Rejected) << "SCOTT" << "Operation aborted";
        QTest::newRow("ok: the typed user, then the client's message")
            << int(QDialog::Accepted) << "HR" << "The Oracle client library was not found";
    }
    void loginPromptComesFirst()
    {
        QFETCH(int, answer);
        QFETCH(QString, userName);
        QFETCH(QString, error);
        // The path leads nowhere, so an accepted login always ends in the library error, never in
        // a real connection.
        qputenv("TARVEL_OCI_LIBRARY", "/nonexistent/libclntsh.so");
        TConnectionOracle connection;
        connection.SetServer(QStringLiteral("ORCL"));
        connection.SetUserName(QStringLiteral("SCOTT"));
        QString shownName;
        QString message;
        {
            // The callback runs for the dialog shown by Open and treats it as the login prompt. It
            // records the user name shown, types HR and a password, then returns the row's answer.
            // The inner block ends the recorder before the checks run.
            DialogRecorder dialogs([&](QDialog &dialog) {
                auto &prompt = static_cast<TLoginPrompt &>(dialog);
                shownName = prompt.eUserName->text();
                prompt.eUserName->setText(QStringLiteral("HR"));
                prompt.ePassword->setText(QStringLiteral("typed secret"));
                return answer;
            });
            message = ErrorOf([&] { connection.Open(); });
        }
        qunsetenv("TARVEL_OCI_LIBRARY");
        QCOMPARE(shownName, QStringLiteral("SCOTT"));
        QVERIFY2(message.contains(error), qPrintable(message));
        QCOMPARE(connection.UserName(), userName);
        // SavePassword was never set, so the typed password must stay out of the saved lines even
        // after the login is accepted.
        const QString text = SavedConnectionLines(connection).join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QStringLiteral("UserName = '%1'").arg(userName)), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("Connection.Password")), qPrintable(text));
    }

    void statementTexts()
    {
        TConnectionOracle connection;
        connection.SetServer(QStringLiteral("db.example:1521/ORCL"));
        // An upper-case name that is not a reserved word stays bare. A lower-case name and the
        // reserved word ORDER are double-quoted. Each query is limited to 100 rows with ROWNUM.
        QCOMPARE(connection.GetSelectSQL(QStringLiteral("EMP")), QStringLiteral("SELECT * FROM EMP WHERE ROWNUM <= 100"));
        QCOMPARE(connection.GetSelectSQL(QStringLiteral("emp")),
                 QStringLiteral("SELECT * FROM \"emp\" WHERE ROWNUM <= 100"));
        QCOMPARE(connection.GetSelectSQL(QStringLiteral("ORDER")),
                 QStringLiteral("SELECT * FROM \"ORDER\" WHERE ROWNUM <= 100"));
        QCOMPARE(connection.GetTableDDL(QStringLiteral("EMP")), QStringLiteral("Unable to retrieve struct"));
        QCOMPARE(connection.GetTypeName(), QStringLiteral("Oracle"));
        QCOMPARE(connection.GetDescription(), QStringLiteral("db.example:1521/ORCL"));
        QVERIFY(connection.CanOpenTable() && connection.CanTransact() && connection.CanScriptCreate());
        // The Oracle kind is the last one registered.
        QVERIFY(RegisteredConnections().endsWith(QStringLiteral("TConnectionOracle")));
        // Oracle has no DEFAULT VALUES
        TOracleDialect dialect;
        // With columns ID and NAME, the dialect fills only the first column with DEFAULT, since
        // Oracle has no DEFAULT VALUES form.
        QCOMPARE(dialect.EmptyInsert(QStringLiteral("EMP"), {QStringLiteral("ID"), QStringLiteral("NAME")}),
                 QStringLiteral("INSERT INTO EMP (ID) VALUES (DEFAULT)"));
        TMemoryDataSet source;
        QCOMPARE(ErrorOf([&] { connection.ImportData(source, QStringLiteral("EMP"), QString(), QString(), QString()); }),
                 QStringLiteral("Importing not supported."));
    }

    // OciStatementText numbers each ? as :1, :2 and so on, in order. It skips question marks
    // inside string literals, quoted names and both comment styles. It drops a trailing semicolon
    // from a plain statement, but leaves the semicolons of PL/SQL blocks and CREATE PROCEDURE
    // alone.
    void statementsAsTheClientTakesThem_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sent");
        QTest::newRow("in order") << "UPDATE T SET A = ? WHERE B = ?" << "UPDATE T SET A = :1 WHERE B = :2";
        QTest::newRow("not in literals or names")
            << "SELECT '?', \"a?\" FROM T WHERE C = ? AND D = 'it''s ?'"
            << "SELECT '?', \"a?\" FROM T WHERE C = :1 AND D = 'it''s ?'";
        QTest::newRow("not in comments") << "SELECT ? -- why?\nFROM T /* or ? */ WHERE X = ?"
                                         << "SELECT :1 -- why?\nFROM T /* or ? */ WHERE X = :2";
        // An unterminated literal runs to the end of the text, so its question mark is never
        // numbered.
        QTest::newRow("an open literal runs to the end") << "SELECT 'a ?" << "SELECT 'a ?";
        QTest::newRow("the script's semicolon goes") << "SELECT * FROM EMP WHERE ID = ?;\n" << "SELECT * FROM EMP WHERE ID = :1";
        QTest::newRow("a block keeps its own") << "begin\n  DELETE FROM T WHERE ID = ?;\nend;"
                                               << "begin\n  DELETE FROM T WHERE ID = :1;\nend;";
        QTest::newRow("a procedure keeps its own")
            << "CREATE OR REPLACE PROCEDURE P AS BEGIN NULL; END;" << "CREATE OR REPLACE PROCEDURE P AS BEGIN NULL; END;";
    }
    void statementsAsTheClientTakesThem()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sent);
        QCOMPARE(OciStatementText(statement), sent);
    }

    // The saved line holds EncodeToken of the password, and the clear text appears nowhere.
    // Reading the same lines back gives the plain password again. GetInfo also shows only the
    // encoded form.
    void savedPasswordIsEncoded()
    {
        TConnectionOracle connection;
        connection.SetServer(QStringLiteral("ORCL"));
        connection.SetUserName(QStringLiteral("SCOTT"));
        connection.SetPlainPassword(QStringLiteral("tiger"));
        connection.SetSavePassword(true);
        const QStringList lines = SavedConnectionLines(connection);
        const QString text = lines.join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QStringLiteral("Password = '%1'").arg(EncodeToken(QStringLiteral("tiger")))),
                 qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("tiger")));
        TTarvelRezovuziFile read;
        QVERIFY(StringsToComponent(read, lines, false));
        // The static_cast relies on the ConnectionType line having made an Oracle connection.
        QCOMPARE(static_cast<TConnectionOracle &>(*read.Connection()).PlainPassword(), QStringLiteral("tiger"));
        QStringList info;
        connection.GetInfo(info);
        QCOMPARE(info, (QStringList{"Server: ORCL", "UserName: SCOTT", "Password: " + EncodeToken("tiger")}));
    }

    // Clear passwords, including ones made only of Base64 letters and ones in non-Latin script,
    // must be read as they stand. Encoded ones must be decoded. Either way, the plain password is
    // the same.
    void olderFileWithAClearPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        QTest::newRow("clear") << "tiger" << "tiger";
        QTest::newRow("clear with signs") << "p@ss w0rd!" << "p@ss w0rd!";
        QTest::newRow("clear, Base64 letters of no encoded text") << "AAAA" << "AAAA";
        QTest::newRow("clear, not Latin") << "пароль" << "пароль";
        QTest::newRow("encoded") << EncodeToken("tiger") << "tiger";
        QTest::newRow("encoded, not Latin") << EncodeToken("пароль") << "пароль";
    }
    void olderFileWithAClearPassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        TTarvelRezovuziFile read;
        QVERIFY(StringsToComponent(read, olderFile(stored), false));
        auto &connection = static_cast<TConnectionOracle &>(*read.Connection());
        // A file with a clear password is upgraded the next time it is written: the password goes
        // out encoded.
        QCOMPARE(connection.PlainPassword(), password);
        // written again, it is encoded
        QVERIFY(SavedConnectionLines(connection).contains(
            QStringLiteral("  Connection.Password = '%1'").arg(EncodeToken(password))));
    }

    void frameExchange()
    {
        TConnectionOracle connection;
        connection.SetServer(QStringLiteral("ORCL"));
        connection.SetPlainPassword(QStringLiteral("tiger"));
        std::unique_ptr<TConnectionParamsFrame> frame(connection.CreateFrame());
        connection.WriteToFrame(frame.get());
        // qobject_cast checks the frame's type instead of assuming it, so a wrong frame fails this
        // QVERIFY rather than crashing.
        auto *own = qobject_cast<TConnectionOracleFrame *>(frame.get());
        QVERIFY(own);
        QCOMPARE(own->eServer->text(), QStringLiteral("ORCL"));
        QCOMPARE(own->ePassword->text(), QStringLiteral("tiger"));
        // WriteToFrame shows the password in clear in the field but masked on screen.
        QCOMPARE(own->ePassword->echoMode(), QLineEdit::Password);
        own->eServer->setText(QStringLiteral("host:1521/XE"));
        own->eUserName->setText(QStringLiteral("HR"));
        own->ePassword->setText(QStringLiteral("new"));
        own->cbSavePassword->setChecked(true);
        // ReadFromFrame copies all four edits back into the connection, including the SavePassword
        // check box.
        connection.ReadFromFrame(frame.get());
        QCOMPARE(connection.Server(), QStringLiteral("host:1521/XE"));
        QCOMPARE(connection.UserName(), QStringLiteral("HR"));
        QCOMPARE(connection.PlainPassword(), QStringLiteral("new"));
        QVERIFY(connection.SavePassword());
    }
};

QTEST_MAIN(TestConnectionOracle)
#include "tst_connectionoracle.moc"

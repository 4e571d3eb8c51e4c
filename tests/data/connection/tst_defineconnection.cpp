/*
 * Tests the dialog that defines a connection. Choosing a kind creates that kind's connection and
 * parameter frame. Loading an existing connection fills the form, and OK validates the name,
 * writes the frame back and accepts. Test opens the connection, reports the outcome and closes it
 * again, and the login prompt is tested on its own. Each test builds a fresh form, and a
 * DialogRecorder captures the messages and dialogs that would otherwise block. initTestCase must
 * register the kinds first, or no form can offer the SQLite kind.
 */
#include "data/connection/connection.h"
#include "data/connection/connectionname.h"
#include "data/connection/defineconnectionform.h"
#include "data/connection/loginprompt.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "data/kinds/sqlite/connectionsqliteframe.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "platform/core/exceptions.h"

#include <QtSql>
#include <QtTest>
#include <QtWidgets>

class TestDefineConnection : public QObject
{
    Q_OBJECT
private:
    // One temporary folder is shared by every test and deleted with the test object, so a file
    // made by one test stays visible to later ones.
    QTemporaryDir m_dir;

    // Returns the path of a SQLite file made by opening it through Qt's driver under its own
    // connection name. The inner scope releases the handle before removeDatabase, which would
    // otherwise remove a connection that is still in use.
    QString makeDatabase()
    {
        const QString path = m_dir.filePath(QStringLiteral("test.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(path);
            db.open();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        return path;
    }

    // qobject_cast gives null when the frame is of another kind, and callers dereference the
    // result, so they must select the SQLite kind first.
    static TConnectionSQLiteFrame *sqliteFrame(const TDefineConnectionForm &form)
    {
        return qobject_cast<TConnectionSQLiteFrame *>(form.Frame());
    }

private slots:
    // Registration has to happen before any form is built, because the kind list and
    // SelectConnectionType look kinds up by their class name.
    void initTestCase() { RegisterConnections(); }

    void nothingToKeepBeforeAKindIsChosen()
    {
        TDefineConnectionForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Define connection"));
        QVERIFY(!form.Connection());
        QVERIFY(!form.btnOk->isEnabled());
        QVERIFY(!form.btnTest->isEnabled());
        // The combo's item data holds the kind's class name, while the item text is what the user
        // sees.
        QCOMPARE(form.eConnectionType->itemText(form.eConnectionType->findData(QStringLiteral("TConnectionSQLite"))),
                 QStringLiteral("SQLite"));

        form.SelectConnectionType(QStringLiteral("TConnectionSQLite"));
        QVERIFY(form.btnOk->isEnabled());
        QVERIFY(form.btnTest->isEnabled());
        QVERIFY(qobject_cast<TConnectionSQLite *>(form.Connection()));
    }

    void aKindChangeGivesOneFreshFrame()
    {
        TDefineConnectionForm form;
        form.SelectConnectionType(QStringLiteral("TConnectionSQLite"));
        sqliteFrame(form)->eDatabaseName->setText(QStringLiteral("/typed/before.db"));
        // Choosing the same kind again still replaces the connection and its frame.
        form.SelectConnectionType(QStringLiteral("TConnectionSQLite"));
        // Exactly one frame remains, so the old one is removed rather than stacked under the new
        // one.
        QCOMPARE(form.pConnection->findChildren<TConnectionParamsFrame *>().size(), 1);
        // the new frame shows the new connection's values, not what was typed before
        QCOMPARE(sqliteFrame(form)->eDatabaseName->text(), QString());
        QCOMPARE(sqliteFrame(form)->eEncoding->text(), QString());
        QCOMPARE(sqliteFrame(form)->eEncoding->placeholderText(), QStringLiteral("UTF8"));
    }

    void editingKeepsKindParametersAndEncoding()
    {
        TConnectionSQLite source;
        source.SetDatabaseName(QStringLiteral("/data/shop.db"));
        source.SetEncoding(QStringLiteral("latin1"));
        source.SetCoded(true);
        TDefineConnectionForm form;
        form.eName->setText(QStringLiteral("shop"));
        // The form works on a copy: the check of source after OK shows that editing never reaches
        // the connection passed in.
        form.LoadConnection(source);
        QVERIFY(form.cbEncode->isChecked());
        QCOMPARE(sqliteFrame(form)->eDatabaseName->text(), QStringLiteral("/data/shop.db"));
        QCOMPARE(sqliteFrame(form)->eEncoding->text(), QStringLiteral("latin1"));

        sqliteFrame(form)->eDatabaseName->setText(QStringLiteral("/data/other.db"));
        // OK copies the frame's fields into the form's connection. The encode flag and the
        // encoding survive even though only the file name changed.
        form.btnOkClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const auto *edited = static_cast<TConnectionSQLite *>(form.Connection());
        QVERIFY(edited->Coded());
        QCOMPARE(edited->DatabaseName(), QStringLiteral("/data/other.db"));
        QCOMPARE(edited->Encoding(), QStringLiteral("latin1"));
        QCOMPARE(source.DatabaseName(), QStringLiteral("/data/shop.db"));
    }

    // An empty message means the name must be accepted with no dialog; otherwise the name is
    // rejected and the one error shown contains the message.
    void namesThatCannotBeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << "Enter name";
        QTest::newRow("dot") << "." << "cannot be used";
        QTest::newRow("dot dot") << ".." << "cannot be used";
        QTest::newRow("slash") << "../outside" << "cannot be used";
        QTest::newRow("backslash") << "a\\b" << "cannot be used";
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "cannot be used";
        QTest::newRow("control character") << "a\tb" << "cannot be used";
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << "cannot be used";
        // The é is two bytes in UTF-8, so 100 of them give 200 bytes and the added x makes 201.
        // The next row, at exactly 200 bytes, is accepted.
        QTest::newRow("longer than 200 bytes") << QString(100, QChar(0xE9)) + QLatin1Char('x') << "too long";
        QTest::newRow("200 bytes") << QString(100, QChar(0xE9)) << QString();
        QTest::newRow("dots inside") << "my.db" << QString();
        QTest::newRow("two dots inside") << "a..b" << QString();
        // Dots are refused only as the whole name ("." or ".."), not when they appear inside one.
        QTest::newRow("blank and dots") << ".. x" << QString();
    }
    void namesThatCannotBeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        DialogRecorder dialogs;
        TDefineConnectionForm form;
        form.SelectConnectionType(QStringLiteral("TConnectionSQLite"));
        form.eName->setText(name);
        bool aborted = false;
        // A rejected name shows its error and then throws EAbort, which leaves the dialog
        // unaccepted.
        try {
            form.btnOkClick();
        } catch (const EAbort &) {
            aborted = true;
        }
        QCOMPARE(aborted, !message.isEmpty());
        QCOMPARE(form.result() == QDialog::Accepted, message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(dialogs.Messages.isEmpty());
            QCOMPARE(ConnectionNameError(name), QString());
        } else {
            QCOMPARE(dialogs.Messages.size(), 1);
            QVERIFY2(dialogs.Messages.first().startsWith(QStringLiteral("Error: ")), qPrintable(dialogs.Messages.first()));
            QVERIFY2(dialogs.Messages.first().contains(message), qPrintable(dialogs.Messages.first()));
            // The exception's message from CheckConnectionName and the text from
            // ConnectionNameError must agree for every rejected name.
            QCOMPARE(ErrorOf([&] { CheckConnectionName(name); }), ConnectionNameError(name));
        }
    }

    void testButtonSaysHowItWent_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("message");
        QTest::newRow("reachable") << true << "Info: Test connection succeeded.";
        QTest::newRow("missing file") << false << "Error: unable to open database file";
    }
    void testButtonSaysHowItWent()
    {
        QFETCH(bool, existing);
        QFETCH(QString, message);
        // A missing file is deliberately never created, and the last check proves that pressing
        // Test did not create it either.
        const QString path = existing ? makeDatabase() : m_dir.filePath(QStringLiteral("missing.db"));
        DialogRecorder dialogs;
        TDefineConnectionForm form;
        form.SelectConnectionType(QStringLiteral("TConnectionSQLite"));
        sqliteFrame(form)->eDatabaseName->setText(path);
        form.btnTestSQLClick();
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY2(dialogs.Messages.first().startsWith(message), qPrintable(dialogs.Messages.first()));
        // The test must not change what the user typed.
        QCOMPARE(sqliteFrame(form)->eDatabaseName->text(), path);
        // Test closes the connection again, whether or not it opened.
        QVERIFY(!form.Connection()->GetConnected());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing.db"))));
    }

    void loginPrompt_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("userNameEnabled");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::newRow("ok") << int(QDialog::Accepted) << true << true << "typed user" << "typed secret";
        // On cancel, the name and password keep their previous values although the callback typed
        // new ones.
        QTest::newRow("cancel") << int(QDialog::Rejected) << true << false << "sysdba" << "";
        // With the user-name field disabled, its text is still copied back on OK.
        QTest::newRow("password only") << int(QDialog::Accepted) << false << true << "typed user" << "typed secret";
    }
    void loginPrompt()
    {
        QFETCH(int, answer);
        QFETCH(bool, userNameEnabled);
        QFETCH(bool, result);
        QFETCH(QString, userName);
        QFETCH(QString, password);
        bool shownAsPasswordField = false;
        bool userNameEditable = false;
        QString shownTitle;
        QString shownName;
        // The callback stands in for the user. It records what the prompt shows, types a user and
        // a password, and returns the answer as the dialog's result.
        DialogRecorder dialogs([&](QDialog &dialog) {
            auto &prompt = static_cast<TLoginPrompt &>(dialog);
            shownTitle = prompt.windowTitle();
            shownName = prompt.eUserName->text();
            shownAsPasswordField = prompt.ePassword->echoMode() == QLineEdit::Password;
            userNameEditable = prompt.eUserName->isEnabled() && prompt.lblUserName->isEnabled();
            prompt.eUserName->setText(QStringLiteral("typed user"));
            prompt.ePassword->setText(QStringLiteral("typed secret"));
            return answer;
        });
        QString name = QStringLiteral("sysdba");
        QString secret;
        QCOMPARE(LoginPrompt(name, secret, userNameEnabled, true), result);
        QCOMPARE(shownTitle, QStringLiteral("Login"));
        QCOMPARE(shownName, QStringLiteral("sysdba"));
        QVERIFY(shownAsPasswordField);
        QCOMPARE(userNameEditable, userNameEnabled);
        QCOMPARE(name, userName);
        QCOMPARE(secret, password);
    }
};

QTEST_MAIN(TestDefineConnection)
#include "tst_defineconnection.moc"

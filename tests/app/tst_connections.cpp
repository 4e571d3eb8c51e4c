/*
 * Exercises the main window's saved-connection workflow end to end: defining, editing, renaming
 * and deleting connections, and which names may be connection names. Each case starts in a fresh
 * temporary home whose data folder is absent, with a SQLite database holding the single table
 * customers. Dialogs are answered by a DialogRecorder: the hook from defineConnection fills in the
 * definition form and notes what it first showed, while message boxes are recorded as text and
 * answered with MessageAnswer. The checks then read the .tvlnk files in the data folder, the
 * backups in the history folder and the names shown in eFiles.
 */
#include "app/datapath.h"
#include "app/dialogs/importwizardform.h"
#include "app/mainform.h"
#include "app/statements.h"
#include "data/connection/connection.h"
#include "data/connection/connectionname.h"
#include "data/connection/defineconnectionform.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "data/kinds/sqlite/connectionsqliteframe.h"
#include "platform/dataset/dataset.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"

#include <QtSql>
#include <QtTest>
#include <QtWidgets>

#include <optional>

namespace {

// Collects column 0 of every top-level item of eFiles in display order, so tests that compare it
// against a list such as {"a", "db1"} also check the list's order.
QStringList listed(const TMainForm &form)
{
    QStringList names;
    for (int i = 0; i < form.eFiles->topLevelItemCount(); ++i)
        names << form.eFiles->topLevelItem(i)->text(0);
    return names;
}

// Exactly one item must match. A failing QVERIFY here returns only from this helper, so the
// calling test keeps running but is marked failed.
void selectListed(TMainForm &form, const QString &name)
{
    const QList<QTreeWidgetItem *> found = form.eFiles->findItems(name, Qt::MatchExactly);
    QVERIFY(found.size() == 1);
    form.eFiles->setCurrentItem(found.first());
}

// Two tabs in the saved-file text format with CRLF line ends, the second one locked, used to see
// whether a replacement or edit keeps or drops a workspace's tabs and their order.
const QByteArray twoTabs =
    "  object TConnectionTab\r\n    Description = 'Connection'\r\n  end\r\n"
    "  object TTablesTab\r\n    Description = 'Tables'\r\n    Locked = True\r\n  end\r\n";

} // namespace

class TestConnections : public QObject
{
    Q_OBJECT
private:
    // Held in an optional so init can build a fresh home for each case and cleanup can destroy it
    // before the next case begins.
    std::optional<TemporaryHome> m_home;
    QString m_database;

    // Plain concatenation with no separator added, so "db1" gives GetDataPath() followed by
    // "db1.tvlnk".
    QString saved(const QString &name) const { return GetDataPath() + name + QStringLiteral(".tvlnk"); }
    QString backup(const QString &name, int n) const
    {
        // For example backup("db1", 1) is the history path followed by "db1.tvlnk.~1~".
        return GetHistoryPath() + name + QStringLiteral(".tvlnk.~%1~").arg(n);
    }
    QByteArray savedText(const QByteArray &tabs = QByteArray(), int activeTab = -1,
                         const QByteArray &description = QByteArray()) const
    {
        // With the defaults the text has no tabs and no description, and its active tab is -1.
        return SavedSQLiteText(m_database, tabs, activeTab, description);
    }

    // Answers the definition dialog as a user would: a kind, a database file,
    // a name and a description, then OK (which may refuse the name). Records
    // what the dialog showed when it opened.
    ModalHook defineConnection(const QString &name, const QString &database, const QString &description)
    {
        // Captures the name, database and description by value, so the hook stays valid after
        // defineConnection returns; the shown fields are written through this.
        return [=, this](QDialog &dialog) {
            auto &form = static_cast<TDefineConnectionForm &>(dialog);
            m_shownName = form.eName->text();
            m_shownDescription = form.eDescription->toPlainText();
            // The database field is read only when the form already holds a connection, as when
            // editing; for a new connection m_shownDatabase stays empty. The cast assumes that the
            // frame is the SQLite one.
            m_shownDatabase = form.Connection()
                ? static_cast<TConnectionSQLiteFrame *>(form.Frame())->eDatabaseName->text() : QString();
            // The kind is chosen before Frame() is cast to the SQLite frame below, so the cast
            // refers to that kind's frame.
            form.SelectConnectionType(QStringLiteral("TConnectionSQLite"));
            // A null database leaves the field as the dialog loaded it, which is what the editing
            // tests rely on.
            if (!database.isNull())
                static_cast<TConnectionSQLiteFrame *>(form.Frame())->eDatabaseName->setText(database);
            form.eName->setText(name);
            form.eDescription->setPlainText(description);
            // btnOkClick throws EAbort when it refuses the name; the exception is swallowed so the
            // hook can hand the dialog's result back to the recorder.
            try {
                form.btnOkClick();
            } catch (const EAbort &) {
            }
            return form.result();
        };
    }
    // Overwritten each time the hook runs; editingKeepsTheWorkspace reads them after opening the
    // dialog on an existing connection.
    QString m_shownName;
    QString m_shownDescription;
    QString m_shownDatabase;

private slots:
    void init()
    {
        // With the data folder missing, the first connection must create it, which
        // creatingTheFirstConnection checks.
        m_home.emplace(TemporaryHome::DataFolder::Missing);
        m_database = m_home->filePath(QStringLiteral("shop.db"));
        {
            // The handle lives in an inner scope because removeDatabase below needs every
            // QSqlDatabase copy for "fixture" to be gone first.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(m_database);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }
    void cleanup()
    {
        m_home.reset();
    }

    void creatingTheFirstConnection()
    {
        QVERIFY(!QDir(GetDataPath()).exists());
        TMainForm form;
        form.show();
        DialogRecorder dialogs(defineConnection(QStringLiteral("db1"), m_database, QStringLiteral("first\nsecond")));
        form.acNew->trigger();
        QVERIFY(dialogs.Messages.isEmpty());
        QCOMPARE(form.CurrentName(), QStringLiteral("db1"));
        QVERIFY(form.eFiles->isHidden());
        // The first item under the first child of the database tree must be customers, the
        // fixture's only table, which shows that the new connection was really opened.
        QCOMPARE(form.treeDb->topLevelItem(0)->child(0)->child(0)->text(0), QStringLiteral("customers"));
        const QByteArray text = ReadFile(saved(QStringLiteral("db1")));
        QVERIFY(text.contains("ConnectionType = 'TConnectionSQLite'"));
        // Each line of "first\nsecond" is saved as its own quoted string, with CRLF line ends.
        QVERIFY(text.contains("Description.Strings = (\r\n    'first'\r\n    'second')"));
        QVERIFY(text.contains("ActiveTab = -1"));
        QVERIFY(QDir(GetHistoryPath()).exists());
        QVERIFY(QDir(GetHistoryPath()).isEmpty());
        // The mask 0x0077 covers the group and other permission bits, so the saved file must grant
        // nothing to anyone but its owner.
        QCOMPARE(QFileInfo(saved(QStringLiteral("db1"))).permissions() & 0x0077, QFile::Permissions());

        // Closing shows the list again, and the new connection must appear in it.
        form.acCloseConnectionExecute();
        QCOMPARE(listed(form), QStringList{"db1"});
    }

    void aConnectionThatCannotConnectIsStillListed()
    {
        TMainForm form;
        form.show();
        DialogRecorder dialogs(defineConnection(QStringLiteral("broken"), m_home->filePath(QStringLiteral("none.db")),
                                                QString()));
        form.acNew->trigger();
        // Connecting fails with a single message, yet the definition is still saved, listed and
        // left editable.
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY2(dialogs.Messages.first().contains(QStringLiteral("unable to open database file")),
                 qPrintable(dialogs.Messages.first()));
        QVERIFY(form.CurrentName().isEmpty());
        QVERIFY(!form.eFiles->isHidden());
        QVERIFY(QFile::exists(saved(QStringLiteral("broken"))));
        QCOMPARE(listed(form), QStringList{"broken"});
        QVERIFY(form.acEditConnection->isEnabled());
    }

    void creatingOverAnExistingName_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << int(mrYes) << true;
        QTest::newRow("no") << int(mrNo) << false;
    }
    void creatingOverAnExistingName()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        EnsureDataFolder();
        // The old file has two tabs and active tab 1, so a replaced file is recognised by the
        // absence of TConnectionTab.
        const QByteArray old = savedText(twoTabs, 1);
        WriteFile(saved(QStringLiteral("db1")), old);
        TMainForm form;
        form.show();
        DialogRecorder dialogs(defineConnection(QStringLiteral("db1"), m_database, QStringLiteral("new one")));
        dialogs.MessageAnswer = answer;
        form.acNew->trigger();
        QCOMPARE(dialogs.Messages,
                 QStringList{"Question: A saved connection named db1 exists already. Replace it?"});
        QCOMPARE(form.CurrentName(), replaced ? QStringLiteral("db1") : QString());
        if (replaced) {
            // Replacing first copies the old file to backup ~1~; when the user refuses, the file
            // stays as it was and no backup is made.
            QCOMPARE(ReadFile(backup(QStringLiteral("db1"), 1)), old);
            QVERIFY(!ReadFile(saved(QStringLiteral("db1"))).contains("object TConnectionTab"));
        } else {
            QCOMPARE(ReadFile(saved(QStringLiteral("db1"))), old);
            QVERIFY(!QFile::exists(backup(QStringLiteral("db1"), 1)));
        }
    }

    void editingKeepsTheWorkspace()
    {
        EnsureDataFolder();
        const QByteArray old = savedText(twoTabs, 1, "  Description.Strings = (\r\n    'old')\r\n");
        // A second connection, "a", makes the list hold two entries so that its order and the kept
        // selection can be checked.
        WriteFile(saved(QStringLiteral("a")), savedText());
        WriteFile(saved(QStringLiteral("db1")), old);
        TMainForm form;
        form.show();
        selectListed(form, QStringLiteral("db1"));
        DialogRecorder dialogs(defineConnection(QStringLiteral("db1"), QString(), QStringLiteral("changed")));
        form.acEditConnection->trigger();
        QVERIFY(dialogs.Messages.isEmpty());
        // The dialog must open showing the stored name, description and database file.
        QCOMPARE(m_shownName, QStringLiteral("db1"));
        QCOMPARE(m_shownDescription, QStringLiteral("old"));
        QCOMPARE(m_shownDatabase, m_database);

        const QByteArray text = ReadFile(saved(QStringLiteral("db1")));
        QVERIFY(text.contains("'changed'"));
        QVERIFY(!text.contains("'old'"));
        // Only the definition changes: the active tab, the tab order and the lock flag all survive
        // the edit.
        QVERIFY(text.contains("ActiveTab = 1"));
        QVERIFY(text.indexOf("object TConnectionTab") < text.indexOf("object TTablesTab"));
        QVERIFY(text.contains("Locked = True"));
        QCOMPARE(ReadFile(backup(QStringLiteral("db1"), 1)), old);
        QCOMPARE(listed(form), (QStringList{"a", "db1"}));
        QCOMPARE(form.eFiles->currentItem()->text(0), QStringLiteral("db1"));
        // Editing does not open the connection.
        QVERIFY(form.CurrentName().isEmpty());
    }

    void renamingOntoAnotherConnection_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("written");
        const QStringList asked{"Question: A saved connection named db2 exists already. Replace it?"};
        // A free name is written without asking; a taken name asks first, then Yes replaces it
        // with a backup while No leaves db2 untouched.
        QTest::newRow("free name") << "db3" << int(mrYes) << QStringList() << true;
        QTest::newRow("taken, replace") << "db2" << int(mrYes) << asked << true;
        QTest::newRow("taken, keep") << "db2" << int(mrNo) << asked << false;
    }
    void renamingOntoAnotherConnection()
    {
        QFETCH(QString, newName);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(bool, written);
        EnsureDataFolder();
        const QByteArray db1 = savedText(twoTabs, 0);
        const QByteArray db2 = savedText();
        WriteFile(saved(QStringLiteral("db1")), db1);
        WriteFile(saved(QStringLiteral("db2")), db2);
        TMainForm form;
        // The form is not shown here; the triggered action still has to work.
        selectListed(form, QStringLiteral("db1"));
        DialogRecorder dialogs(defineConnection(newName, QString(), QStringLiteral("renamed")));
        dialogs.MessageAnswer = answer;
        form.acEditConnection->trigger();
        QCOMPARE(dialogs.Messages, messages);
        // In every row, renaming leaves db1's own file byte for byte as it was.
        QCOMPARE(ReadFile(saved(QStringLiteral("db1"))), db1);
        const QByteArray target = ReadFile(saved(newName));
        // A written target has both the new description and the tabs carried over from db1.
        QCOMPARE(target.contains("'renamed'") && target.contains("object TTablesTab"), written);
        if (newName == QLatin1String("db2"))
            QCOMPARE(ReadFile(backup(QStringLiteral("db2"), 1)) == db2, written);
    }

    void deletingAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("yes") << int(mrYes) << QStringList{"db2"};
        QTest::newRow("no") << int(mrNo) << QStringList{"db1", "db2"};
    }
    void deletingAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        EnsureDataFolder();
        WriteFile(saved(QStringLiteral("db1")), savedText());
        WriteFile(saved(QStringLiteral("db2")), savedText());
        // A backup that already exists must survive deleting its connection, whatever the answer.
        WriteFile(backup(QStringLiteral("db1"), 1), savedText());
        TMainForm form;
        selectListed(form, QStringLiteral("db1"));
        DialogRecorder dialogs;
        dialogs.MessageAnswer = answer;
        form.acDeleteConnection->trigger();
        QCOMPARE(dialogs.Messages, QStringList{"Question: Delete db1"});
        QCOMPARE(listed(form), left);
        QCOMPARE(QFile::exists(saved(QStringLiteral("db1"))), left.contains(QStringLiteral("db1")));
        QVERIFY(QFile::exists(backup(QStringLiteral("db1"), 1)));
    }

    void nothingToManageWhileAConnectionIsOpen()
    {
        EnsureDataFolder();
        WriteFile(saved(QStringLiteral("db1")), savedText());
        TMainForm form;
        form.show();
        selectListed(form, QStringLiteral("db1"));
        // While a connection is open, the three management actions must be disabled.
        form.acOpenConnectionExecute();
        QVERIFY(!form.acNew->isEnabled());
        QVERIFY(!form.acEditConnection->isEnabled());
        QVERIFY(!form.acDeleteConnection->isEnabled());
        DialogRecorder dialogs;
        dialogs.MessageAnswer = mrYes;
        // The Execute slots are called directly, bypassing the disabled actions, and must still do
        // nothing: no question asked and no file removed.
        form.acDeleteConnectionExecute();
        form.acNewExecute();
        QVERIFY(dialogs.Messages.isEmpty());
        QVERIFY(QFile::exists(saved(QStringLiteral("db1"))));
    }

    void namesThatCannotBeFiles_data()
    {
        QTest::addColumn<QString>("name");
        // Names that would leave the data folder or that contain a backslash.
        QTest::newRow("parent folder") << "../outside";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("backslash") << "a\\b";
    }
    void namesThatCannotBeFiles()
    {
        QFETCH(QString, name);
        TMainForm form;
        form.show();
        {
            DialogRecorder dialogs(defineConnection(name, m_database, QString()));
            form.acNew->trigger();
            QCOMPARE(dialogs.Messages.size(), 1);
            QVERIFY(dialogs.Messages.first().startsWith(QStringLiteral("Error: The name")));
        }
        TConnectionSQLite connection;
        // Calling CreateConnection directly, without the dialog, must throw exactly the same
        // ConnectionNameError text.
        QCOMPARE(ErrorOf([&] { form.CreateConnection(name, connection, {}); }), ConnectionNameError(name));
        QVERIFY(form.CurrentName().isEmpty());
        // Neither a file outside the data folder nor any .tvlnk inside it may have been written.
        QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("outside.tvlnk"))));
        QVERIFY(!QFile::exists(GetDataPath() + QStringLiteral("../outside.tvlnk")));
        QVERIFY(QDir(GetDataPath()).entryList({QStringLiteral("*.tvlnk")}).isEmpty());
    }

    // A name is a saved connection's name by one rule wherever it is given:
    // the definition dialog, the connection list, the IMPORT statement's
    // source and the import wizard's list of sources.
    void oneRuleForConnectionNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("two dots inside") << "a..b" << true;
        QTest::newRow("dots at both ends") << ".a." << true;
        QTest::newRow("a blank inside") << "my shop" << true;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("backslash") << "back\\slash" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("a line separator") << QStringLiteral("a\u2028b") << false;
        // a name is its file name, and a backup's name adds ".tvlnk.~N~" to it
        QTest::newRow("the longest name, 200 bytes") << QString(100, QChar(0xE9)) << true;
        QTest::newRow("a byte more") << QString(100, QChar(0xE9)) + QLatin1Char('x') << false;
        QTest::newRow("a file name that fits, its backups' would not") << QString(247, QLatin1Char('x')) << false;
    }
    void oneRuleForConnectionNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        TMainForm form;
        form.show();
        {
            DialogRecorder dialogs(defineConnection(name, m_database, QString()));
            form.acNew->trigger();
            QCOMPARE(dialogs.Messages.isEmpty(), usable);
        }
        // A usable name is opened and then closed again so the form is free for the steps below. A
        // refused name without a slash is written to disk directly, because the list must skip
        // such a file even when it exists.
        if (usable) {
            QCOMPARE(form.CurrentName(), name);
            form.acCloseConnection->trigger();
        } else if (!name.contains(QLatin1Char('/'))) {
            // a file of that name made by hand or by another program
            EnsureDataFolder();
            WriteFile(saved(name), savedText());
        }
        EnsureDataFolder();
        // "shop" is a connection with a usable name, opened later so that the import wizard has a
        // target.
        WriteFile(saved(QStringLiteral("shop")), savedText());
        form.LoadConnectionList();
        QCOMPARE(listed(form).contains(name), usable);

        const QString statement = QStringLiteral("IMPORT SELECT id FROM customers FROM CONNECTION %1 INTO customers "
                                                 "FIELDS id").arg(name);
        // Usable names must produce the same result as QString(); refused names must produce
        // exactly ConnectionNameError(name), both from the statement parser and from the file
        // lookup.
        const QString refused = usable ? QString() : ConnectionNameError(name);
        QCOMPARE(ErrorOf([&] { ParseImportStatement(statement); }), refused);
        QCOMPARE(ErrorOf([&] { SourceConnectionFile(GetDataPath(), name); }), refused);

        selectListed(form, QStringLiteral("shop"));
        form.acOpenConnection->trigger();
        DialogRecorder messages;
        TImportWizardForm wizard(&form);
        // The wizard's target is form.RezovuziFile(), which is why shop is opened first.
        wizard.TargetFile = form.RezovuziFile();
        wizard.show();
        // The name must appear among the wizard's sources only if it is usable; choosing it and
        // clicking Next must then reach page 2 without any message.
        const int item = wizard.eSrcConn->findText(name);
        QCOMPARE(item >= 0, usable);
        if (usable) {
            wizard.eSrcConn->setCurrentIndex(item);
            QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
            QCOMPARE(messages.Messages, QStringList());
            QCOMPARE(wizard.CurrentPage(), 2);
        }
    }
};

// Creates the application and runs every private slot as a test, with init before each case and
// cleanup after it.
QTEST_MAIN(TestConnections)
#include "tst_connections.moc"

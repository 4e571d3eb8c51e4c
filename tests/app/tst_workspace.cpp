/*
 * Tests the workspace files the main window keeps in its data folder: how saved connections are
 * listed or left out, how they open into pages, and how they are saved back, with a numbered
 * backup in the history folder first and the settings file written at exit. Each test gets a fresh
 * TemporaryHome holding a SQLite database with the tables customers and orders, which savedText
 * points a saved file at. Most tests write saved files first, then build a TMainForm, since the
 * window reads the folder when it is constructed, then open, close or exit it and check the bytes
 * on disk, the backups, the status bar and the messages DialogRecorder caught.
 */
#include "app/datapath.h"
#include "app/mainform.h"
#include "app/rezovuzifile.h"
#include "app/tabs/infotabs.h"
#include "app/tabs/querytab.h"
#include "app/tabs/registertabs.h"
#include "app/tabs/tabletab.h"
#include "data/connection/connection.h"
#include "data/connection/connectionname.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "foundation/dfmutils.h"
#include "foundation/fileutils.h"
#include "platform/core/exceptions.h"
#include "platform/widgets/modal.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"

#include <QtSql>
#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <optional>

namespace {

// A SQLite database with two tables.
void makeDatabase(const QString &path)
{
    {
        // A connection name of its own keeps this setup apart from the connections the program
        // opens; the inner block ends before removeDatabase because Qt warns that a connection is
        // still in use while a QSqlDatabase or QSqlQuery copy of it is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

// Saved-file text for the given database and page objects; activeTab defaults to the second page,
// and the UTF8 encoding line is always added.
QByteArray savedText(const QString &database, const QByteArray &tabs, int activeTab = 1)
{
    return SavedSQLiteText(database, tabs, activeTab, "  Connection.Encoding = 'UTF8'\r\n");
}

// Three pages: the connection information, a query whose history holds one statement, and a locked
// tables list, in the object-text form with CR LF endings.
const QByteArray threeTabs =
    "  object TConnectionTab\r\n    Description = 'Connection'\r\n  end\r\n"
    "  object TQueryTab\r\n    Description = 'Query'\r\n    ExecuteAtLoad = False\r\n"
    "    History = <\r\n      item\r\n        SQL.Strings = (\r\n          'select * from orders')\r\n      end>\r\n"
    "    Columns = <>\r\n    EditItems = <>\r\n    EditorHeight = 121\r\n    RowHeight = 18\r\n  end\r\n"
    "  object TTablesTab\r\n    Description = 'Tables'\r\n    Locked = True\r\n  end\r\n";

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT
private:
    std::optional<TemporaryHome> m_home;
    QString m_database;

    // Names are appended to this path without a separator, so saved() depends on it ending with
    // one.
    QString dataPath() const { return GetDataPath(); }
    QString saved(const QString &name) const { return dataPath() + name + QStringLiteral(".tvlnk"); }

private slots:
    void init()
    {
        // A new home for each test, so listings and backups from one test never show up in
        // another.
        m_home.emplace();
        m_database = m_home->filePath(QStringLiteral("shop.db"));
        makeDatabase(m_database);
    }
    void cleanup()
    {
        m_home.reset();
    }

    // Only the exact value 1 switches portable mode on: a leading blank, quotes, 01 or yes do not,
    // and neither does a missing key or file.
    void portableSwitch_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("portable");
        QTest::newRow("1") << QByteArray("[Options]\r\nPortable=1\r\n") << true;
        QTest::newRow("blank before 1") << QByteArray("[Options]\r\nPortable= \" 1\"\r\n") << false;
        QTest::newRow("01") << QByteArray("[Options]\r\nPortable=01\r\n") << false;
        QTest::newRow("yes") << QByteArray("[Options]\r\nPortable=yes\r\n") << false;
        QTest::newRow("missing key") << QByteArray("[Options]\r\n") << false;
        QTest::newRow("missing file") << QByteArray() << false;
    }
    void portableSwitch()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, portable);
        const QString path = m_home->filePath(QStringLiteral("tarvel-rezovuzi.ini"));
        // isNull and not isEmpty, because only the missing-file row leaves the array null and
        // writes nothing.
        if (!ini.isNull())
            WriteFile(path, ini);
        QCOMPARE(ReadPortableSwitch(path), portable);
    }

    void savedFileBytes()
    {
        // The connection and tab classes are created by name from the text, so they must be
        // registered before writing and reading.
        RegisterConnections();
        RegisterTabClasses();
        TTarvelRezovuziFile file;
        file.SetConnectionType(QStringLiteral("TConnectionSQLite"));
        static_cast<TConnectionSQLite *>(file.Connection())->SetDatabaseName(QStringLiteral("/data/shop.db"));
        auto *plain = new TConnectionTab(&file);
        plain->SetDescription(QStringLiteral("Connection"));
        auto *table = new TTableTab(&file);
        table->SetDescription(QStringLiteral("Orders"));
        table->SetTableName(QStringLiteral("orders"));
        table->SetSaveHistory(false);
        table->SetExecuteAtLoad(false);
        table->SetLocked(true);
        // With SaveHistory off this history item is not written, and the copy read back has none.
        table->History()->Add()->SetSQL({QStringLiteral("id > 1")});
        auto *untitled = new TTablesTab(&file);
        // TabList sets the order in which pages are written, here the table page first, not the
        // order in which they were made.
        file.TabList = {table, plain, untitled};
        file.SetActiveTab(0);
        QStringList lines;
        ComponentToStrings(file, lines);
        // Values at their defaults are left out, such as the untitled page's empty Description,
        // yet EditorHeight and RowHeight are written even at 0, and ConnectionType comes before
        // the connection's own properties.
        QCOMPARE(lines, (QStringList{
            "object TTarvelRezovuziFile", "  ConnectionType = 'TConnectionSQLite'",
            "  Connection.DatabaseName = '/data/shop.db'", "  ActiveTab = 0",
            "  object TTableTab", "    Description = 'Orders'", "    SaveHistory = False", "    Locked = True",
            "    ExecuteAtLoad = False", "    Columns = <>", "    EditItems = <>", "    EditorHeight = 0",
            "    RowHeight = 0", "    TableName = 'orders'", "  end",
            "  object TConnectionTab", "    Description = 'Connection'", "  end",
            "  object TTablesTab", "  end", "end"}));

        TTarvelRezovuziFile read;
        StringsToComponent(read, lines, false);
        QCOMPARE(read.Tabs().size(), 3);
        auto *readTable = qobject_cast<TTableTab *>(read.Tabs().first());
        QVERIFY(readTable);
        QVERIFY(readTable->Locked());
        QVERIFY(!readTable->SaveHistory());
        QCOMPARE(readTable->History()->Count(), 0);
        // TabList is filled before each write, here from the pages just read, so writing again
        // gives back the same lines.
        read.TabList = read.Tabs();
        QStringList again;
        ComponentToStrings(read, again);
        QCOMPARE(again, lines);
    }

    // A file in the form other writers give it: CR LF, Windows-1252, quotes
    // and characters beyond the code page as #n, long lines cut at 64
    // characters (in a list after an indented empty line), collections.
    // Opened and saved again it keeps every byte; the UTF-8 text of earlier
    // versions reads the same and is saved in that form.
    void savedFileKeepsItsEightBitForm_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("Windows-1252") << false;
        QTest::newRow("UTF-8 of earlier versions") << true;
    }
    void savedFileKeepsItsEightBitForm()
    {
        QFETCH(bool, utf8);
        // A longer DatabaseName value would be cut into quoted pieces when saved, and the bytes
        // would no longer match.
        QVERIFY2(m_database.size() < 60, "the temporary folder's path is too long for this file");
        const QByteArray eightBit =
            "object TTarvelRezovuziFile\r\n"
            "  ConnectionType = 'TConnectionSQLite'\r\n"
            "  Connection.DatabaseName = '" + m_database.toUtf8() + "'\r\n"
            "  Connection.Encoding = 'UTF8'\r\n"
            "  Description.Strings = (\r\n"
            "    'Caf\xe9 for O'#39'Brien, \x80" "5'\r\n"
            "    \r\n"
            "      '0123456789012345678901234567890123456789012345678901234567890123' +\r\n"
            "      '456789')\r\n"
            "  ActiveTab = 0\r\n"
            "  object TQueryTab\r\n"
            "    Description = 'Qu\xe9ry '#321\r\n"
            "    ExecuteAtLoad = False\r\n"
            "    History = <\r\n"
            "      item\r\n"
            "        SQL.Strings = (\r\n"
            "          'select name from customers'\r\n"
            "          'where name <> '#39'x'#39)\r\n"
            "      end>\r\n"
            "    Columns = <\r\n"
            "      item\r\n"
            "        FieldName = 'name'\r\n"
            "        Width = 120\r\n"
            "      end>\r\n"
            "    EditItems = <\r\n"
            "      item\r\n"
            "        FieldName = 'name'\r\n"
            "        EditType = etMemo\r\n"
            "      end>\r\n"
            "    EditorHeight = 121\r\n"
            "    RowHeight = 12\r\n"
            "  end\r\n"
            "end\r\n";
        // In the UTF-8 row the file holds the same text decoded from Windows-1252 and encoded as
        // UTF-8, yet both rows must save to the Windows-1252 bytes.
        const QByteArray stored = utf8 ? QString(QStringDecoder("windows-1252").decode(eightBit)).toUtf8() : eightBit;
        WriteFile(saved(QStringLiteral("shop")), stored);
        TMainForm form;
        form.show();
        form.OpenConnection(QStringLiteral("shop"));
        // The query page's Description shows both forms read back: \xe9 as é and #321 as U+0141.
        QCOMPARE(form.pageTabs->tabText(0), QStringLiteral("Qu\u00e9ry \u0141"));
        form.SaveConnection();
        // Saving without a change writes every byte back as it was read, including the line cut
        // and the empty line.
        QCOMPARE(ReadFile(saved(QStringLiteral("shop"))), eightBit);
    }

    void listsReadableConnections()
    {
        const QByteArray valid = savedText(m_database, QByteArray());
        WriteFile(saved(QStringLiteral("zeta")), valid);
        WriteFile(saved(QStringLiteral("Alpha")), valid);
        WriteFile(saved(QStringLiteral("my.db")), valid);
        WriteFile(saved(QStringLiteral(".hidden")), valid);
        // The upper-case extension is not listed, and neither are files that are not object text,
        // that name an unknown connection class, or that name a tab class as the connection type.
        WriteFile(dataPath() + QStringLiteral("UPPER.TVLNK"), valid);
        WriteFile(saved(QStringLiteral("garbage")), "this is not object text");
        WriteFile(saved(QStringLiteral("unknown")), "object TTarvelRezovuziFile\r\n  ConnectionType = 'TConnectionNone'\r\nend\r\n");
        WriteFile(saved(QStringLiteral("tabkind")), "object TTarvelRezovuziFile\r\n  ConnectionType = 'TQueryTab'\r\nend\r\n");
        // ConnectionType after the connection's properties still lists the file, but with empty
        // Parameters, as the checks below show.
        WriteFile(saved(QStringLiteral("late")), "object TTarvelRezovuziFile\r\n  Connection.DatabaseName = 'x'\r\n"
                                                "  ConnectionType = 'TConnectionSQLite'\r\nend\r\n");
        // A tab class that does not exist does not keep a file out of the list.
        WriteFile(saved(QStringLiteral("oddtab")), "object TTarvelRezovuziFile\r\n  ConnectionType = 'TConnectionSQLite'\r\n"
                                                  "  object TNoSuchTab\r\n  end\r\nend\r\n");
        TMainForm form;
        QStringList names;
        for (const TConnectionItem &item : form.Connections())
            names << item.Name;
        // A name starting with a dot is listed like any other.
        QCOMPARE(names, (QStringList{".hidden", "Alpha", "late", "my.db", "oddtab", "zeta"}));
        const TConnectionItem &late = form.Connections().at(2);
        QCOMPARE(late.TypeName, QStringLiteral("SQLite"));
        QCOMPARE(late.Parameters, QString());

        // The filter ignores case and also matches the type name: "sqlite" keeps all six rows,
        // whose TypeName is SQLite.
        form.eFilter->setText(QStringLiteral("ALP"));
        QCOMPARE(form.eFiles->topLevelItemCount(), 1);
        form.eFilter->setText(QStringLiteral("sqlite"));
        QCOMPARE(form.eFiles->topLevelItemCount(), 6);
        form.eFilter->clear();
        // Clearing the filter leaves the first row selected.
        QCOMPARE(form.eFiles->currentItem()->text(0), QStringLiteral(".hidden"));
    }

    // A saved file whose name no connection can have would open a workspace
    // that cannot be saved again, so that neither Close connection nor Exit
    // could end it: such files stay out of the list, named in the status bar,
    // while a file of an unusual but possible name opens, closes and exits.
    void filesOfNamesThatCannotBeSavedAreNotListed()
    {
        const QByteArray valid = savedText(m_database, threeTabs);
        // The first two names leave ".." and "." once the extension is cut off; the third holds a
        // backslash. a..b is unusual but allowed.
        const QStringList unusable{QStringLiteral("...tvlnk"), QStringLiteral("..tvlnk"),
                                   QStringLiteral("back\\slash.tvlnk")};
        for (const QString &file : unusable)
            WriteFile(dataPath() + file, valid);
        WriteFile(saved(QStringLiteral("a..b")), valid);
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.eFiles->topLevelItemCount(), 1);
        QCOMPARE(form.eFiles->topLevelItem(0)->text(0), QStringLiteral("a..b"));
        QCOMPARE(form.Status(0),
                 QStringLiteral(" Not listed: ...tvlnk, ..tvlnk, back\\slash.tvlnk (names a saved connection cannot have)"));
        QStatusBar *status = form.statusBar();
        // The first label in the status bar carries a tooltip that gives each refused file
        // together with its ConnectionNameError.
        const QString tip = status->findChildren<QLabel *>().first()->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("back\\slash.tvlnk: ") + ConnectionNameError(QStringLiteral("back\\slash"))),
                 qPrintable(tip));
        // Opening the refused name directly fails with the same error and leaves no connection
        // open.
        QCOMPARE(ErrorOf([&] { form.OpenConnection(QStringLiteral("back\\slash")); }),
                 ConnectionNameError(QStringLiteral("back\\slash")));
        QVERIFY(form.CurrentName().isEmpty());

        QTest::keyClick(form.eFiles, Qt::Key_Return);
        QCOMPARE(form.CurrentName(), QStringLiteral("a..b"));
        // Ctrl+Q on the pages closes the connection, saving it and making backup ~1~; exiting
        // later saves again as ~2~.
        QTest::keyClick(form.pageTabs, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(form.CurrentName().isEmpty());
        QVERIFY(QFile::exists(GetHistoryPath() + QStringLiteral("a..b.tvlnk.~1~")));
        QTest::keyClick(form.eFiles, Qt::Key_Return);
        QCOMPARE(form.CurrentName(), QStringLiteral("a..b"));
        form.acExit->trigger();
        QVERIFY(!form.isVisible());
        QVERIFY(QFile::exists(GetHistoryPath() + QStringLiteral("a..b.tvlnk.~2~")));
        // The refused files are never written to.
        for (const QString &file : unusable)
            QCOMPARE(ReadFile(dataPath() + file), valid);
    }

    // The status bar names the files left out as they are called: a name
    // that looks like markup is text, a control character shows as its code,
    // and the panel and each line of its tip stay one line.
    void filesLeftOutAreNamedAsTheyAre()
    {
        const QByteArray valid = savedText(m_database, QByteArray());
        WriteFile(dataPath() + QStringLiteral("<br>c\\d.tvlnk"), valid);
        WriteFile(dataPath() + QStringLiteral("a\nb.tvlnk"), valid);
        TMainForm form;
        form.show();
        // The newline in the second name shows as #10, its character code, while the markup-like
        // name stays as written.
        QCOMPARE(form.Status(0), QStringLiteral(" Not listed: <br>c\\d.tvlnk, a#10b.tvlnk (names a saved connection "
                                                "cannot have)"));
        const QLabel *panel = form.statusBar()->findChildren<QLabel *>().first();
        // The panel is no taller than one line of text.
        QCOMPARE(panel->sizeHint().height(), QLabel(QStringLiteral("x")).sizeHint().height());
        // a tip is shown as markup when it looks like markup
        QTextDocument tip;
        if (Qt::mightBeRichText(panel->toolTip()))
            tip.setHtml(panel->toolTip());
        else
            tip.setPlainText(panel->toolTip());
        // The tip reads as exactly two lines, one per file, with <br> shown as text rather than as
        // a line break.
        QCOMPARE(tip.toPlainText().split(QLatin1Char('\n')),
                 (QStringList{QStringLiteral("<br>c\\d.tvlnk: ") + ConnectionNameError(QStringLiteral("<br>c\\d")),
                              QStringLiteral("a#10b.tvlnk: ") + ConnectionNameError(QStringLiteral("a\nb"))}));
    }

    // A saved file whose content cannot be read is named in the status bar
    // beside those of refused names, each file's reason in the tip, and the
    // note is there again once a connection was opened and closed.
    void filesThatCannotBeReadAreNamed_data()
    {
        QTest::addColumn<bool>("refusedName");
        QTest::addColumn<QString>("status");
        QTest::newRow("content only")
            << false << QStringLiteral(" Not listed: garbage.tvlnk, unknown.tvlnk (cannot be read)");
        // Refused names come first, separated by a semicolon from the files that cannot be read.
        QTest::newRow("content and names")
            << true
            << QStringLiteral(" Not listed: back\\slash.tvlnk (names a saved connection cannot have); garbage.tvlnk, "
                              "unknown.tvlnk (cannot be read)");
    }
    void filesThatCannotBeReadAreNamed()
    {
        QFETCH(bool, refusedName);
        QFETCH(QString, status);
        const QByteArray valid = savedText(m_database, threeTabs);
        WriteFile(saved(QStringLiteral("shop")), valid);
        WriteFile(saved(QStringLiteral("garbage")), "this is not object text");
        WriteFile(saved(QStringLiteral("unknown")),
                  "object TTarvelRezovuziFile\r\n  ConnectionType = 'TConnectionNone'\r\nend\r\n");
        if (refusedName)
            WriteFile(dataPath() + QStringLiteral("back\\slash.tvlnk"), valid);
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.eFiles->topLevelItemCount(), 1);
        QCOMPARE(form.Status(0), status);
        const QLabel *panel = form.statusBar()->findChildren<QLabel *>().first();
        const QString tip = panel->toolTip();
        // A file naming an unknown connection class gives that class in its reason.
        QVERIFY2(tip.contains(QStringLiteral("unknown.tvlnk: Class TConnectionNone not found")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("garbage.tvlnk: ")), qPrintable(tip));

        QTest::keyClick(form.eFiles, Qt::Key_Return);
        QCOMPARE(form.CurrentName(), QStringLiteral("shop"));
        QTest::keyClick(form.pageTabs, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(form.CurrentName().isEmpty());
        // Opening and closing a connection rebuilds the panel with the same text and tip.
        QCOMPARE(form.Status(0), status);
        QCOMPARE(panel->toolTip(), tip);
    }

    void opensAndSavesAWorkspace()
    {
        WriteFile(saved(QStringLiteral("shop")), savedText(m_database, threeTabs));
        const QByteArray before = ReadFile(saved(QStringLiteral("shop")));
        TMainForm form;
        form.show();
        form.OpenConnection(QStringLiteral("shop"));
        // The window title names the open connection, and the file list hides while it is open.
        QCOMPARE(form.windowTitle(), QStringLiteral("Tarvel Database Rezovuzi - shop"));
        QVERIFY(form.eFiles->isHidden());
        QCOMPARE(form.treeDb->topLevelItem(0)->text(0), QStringLiteral("shop"));
        QTreeWidgetItem *tables = form.treeDb->topLevelItem(0)->child(0);
        QCOMPARE(tables->text(0), QStringLiteral("Tables"));
        // The database's two tables appear under Tables.
        QCOMPARE(tables->childCount(), 2);
        QCOMPARE(form.pageTabs->count(), 3);
        QCOMPARE(form.pageTabs->tabText(2), QStringLiteral("*Tables"));
        // Page 1 is current because savedText saves ActiveTab = 1.
        QCOMPARE(form.pageTabs->currentIndex(), 1);
        auto *query = qobject_cast<TQueryTab *>(form.GetActiveTab());
        QVERIFY(query);
        QCOMPARE(query->SQLText(), QStringLiteral("select * from orders"));
        auto *info = static_cast<TConnectionFrame *>(form.RezovuziFile()->Tabs().first()->Frame());
        QVERIFY(info->eInfo->toPlainText().contains(QStringLiteral("Database name: ")));

        // the third page moved first is saved first
        form.pageTabs->tabBar()->moveTab(2, 0);
        // Closing saves: the bytes as read go to backup ~1~ before the file is rewritten.
        form.acCloseConnectionExecute();
        QVERIFY(!form.eFiles->isHidden());
        QVERIFY(form.CurrentName().isEmpty());
        QCOMPARE(ReadFile(GetHistoryPath() + QStringLiteral("shop.tvlnk.~1~")), before);
        const QByteArray after = ReadFile(saved(QStringLiteral("shop")));
        QVERIFY(after.indexOf("object TTablesTab") < after.indexOf("object TConnectionTab"));
        // The query page was at index 1; after the Tables page moves from 2 to 0 it sits at index
        // 2, which is what ActiveTab records.
        QVERIFY(after.contains("ActiveTab = 2"));
        // 0x0077 masks Qt's group and other permission bits, so the saved file and the history
        // folder are open to their owner alone.
        QCOMPARE(QFileInfo(saved(QStringLiteral("shop"))).permissions() & 0x0077, QFile::Permissions());
        QCOMPARE(QFileInfo(GetHistoryPath()).permissions() & 0x0077, QFile::Permissions());
    }

    // A saved ActiveTab beyond the restored pages: the page control shows a
    // page all the same, but the saved value is written back unchanged until
    // the user picks a page.
    void anActiveTabBeyondThePagesStaysUntilOneIsPicked_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("no page picked") << -1 << QByteArray("ActiveTab = 5");
        QTest::newRow("the page shown picked") << 0 << QByteArray("ActiveTab = 0");
        QTest::newRow("the third page picked") << 2 << QByteArray("ActiveTab = 2");
    }
    void anActiveTabBeyondThePagesStaysUntilOneIsPicked()
    {
        QFETCH(int, clicked);
        QFETCH(QByteArray, written);
        // ActiveTab = 5 while only three pages are restored.
        WriteFile(saved(QStringLiteral("shop")), savedText(m_database, threeTabs, 5));
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.OpenConnection(QStringLiteral("shop"));
        QCOMPARE(form.pageTabs->count(), 3);
        QTabBar *bar = form.pageTabs->tabBar();
        // -1 clicks no page; otherwise the centre of that tab is clicked.
        if (clicked >= 0)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(clicked).center());
        // Ctrl+Q closes and saves; the check matches the whole line, indentation and CR LF
        // included.
        QTest::keyClick(form.pageTabs, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(form.CurrentName().isEmpty());
        QVERIFY2(ReadFile(saved(QStringLiteral("shop"))).contains("\r\n  " + written + "\r\n"),
                 ReadFile(saved(QStringLiteral("shop"))).constData());
    }

    void backupsTakeTheFirstFreeNumber()
    {
        // ActiveTab -1 is saved with no pages and is written back unchanged.
        WriteFile(saved(QStringLiteral("shop")), savedText(m_database, QByteArray(), -1));
        TMainForm form;
        form.OpenConnection(QStringLiteral("shop"));
        for (int i = 0; i < 3; ++i)
            form.SaveConnection();
        const QString history = GetHistoryPath() + QStringLiteral("shop.tvlnk.~%1~");
        for (int n = 1; n <= 3; ++n)
            QVERIFY(QFile::exists(history.arg(n)));
        // After backups 1 to 3 exist, removing 2 means the next save fills that gap rather than
        // taking 4.
        QFile::remove(history.arg(2));
        form.SaveConnection();
        QVERIFY(QFile::exists(history.arg(2)));
        QVERIFY(!QFile::exists(history.arg(4)));
        QVERIFY(ReadFile(saved(QStringLiteral("shop"))).contains("ActiveTab = -1"));
    }

    void failedOpenLeavesEverythingAlone_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing database") << savedText(QStringLiteral("/nonexistent/x.db"), threeTabs)
                                          << "unable to open database file";
        QTest::newRow("unknown kind") << QByteArray("object TTarvelRezovuziFile\r\n  ConnectionType = 'TConnectionNone'\r\n  ActiveTab = -1\r\nend\r\n")
                                      << "names no known connection type";
        // The empty text writes no file, so this row opens a name that does not exist.
        QTest::newRow("missing file") << QByteArray() << "Cannot open file";
    }
    void failedOpenLeavesEverythingAlone()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        if (!text.isEmpty())
            WriteFile(saved(QStringLiteral("shop")), text);
        {
            TMainForm form;
            try {
                // A successful open fails the test; otherwise the message must name the cause.
                form.OpenConnection(QStringLiteral("shop"));
                QFAIL("no error");
            } catch (const Exception &e) {
                QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            }
            // Nothing stays open: no current name, the main panel hidden, no pages.
            QVERIFY(form.CurrentName().isEmpty());
            QVERIFY(form.pMain->isHidden());
            QCOMPARE(form.pageTabs->count(), 0);
            form.close();
        }
        QCOMPARE(ReadFile(saved(QStringLiteral("shop"))), text);
        // A failed open writes no backup, and the file stays as it was.
        QVERIFY(!QFile::exists(GetHistoryPath() + QStringLiteral("shop.tvlnk.~1~")));
    }

    void aDatabaseThatCannotBeReadLeavesNothingOpen()
    {
        // the file opens as a database, but reading its tables fails
        const QString notADatabase = m_home->filePath(QStringLiteral("text.db"));
        // About 2.7 KB of text under a .db name.
        WriteFile(notADatabase, QByteArray("plain text, not a database ").repeated(100));
        const QByteArray text = savedText(notADatabase, threeTabs);
        WriteFile(saved(QStringLiteral("shop")), text);
        {
            TMainForm form;
            QVERIFY(ErrorOf([&] { form.OpenConnection(QStringLiteral("shop")); }).contains(QStringLiteral("not a database")));
            QVERIFY(form.CurrentName().isEmpty());
            QVERIFY(!form.eFiles->isHidden());
            QCOMPARE(form.pageTabs->count(), 0);
            // Every Qt SQL connection left behind is closed.
            for (const QString &name : QSqlDatabase::connectionNames())
                QVERIFY2(!QSqlDatabase::database(name, false).isOpen(), qPrintable(name));
            QVERIFY(form.close());
        }
        QCOMPARE(ReadFile(saved(QStringLiteral("shop"))), text);
        // Nothing was saved, so the history folder holds no backup.
        QVERIFY(QDir(GetHistoryPath()).isEmpty());
    }

    void aBackupThatFailsKeepsTheOldFile()
    {
        WriteFile(saved(QStringLiteral("shop")), savedText(m_database, threeTabs));
        const QByteArray before = ReadFile(saved(QStringLiteral("shop")));
        TMainForm form;
        form.show();
        form.OpenConnection(QStringLiteral("shop"));
        form.pageTabs->tabBar()->moveTab(2, 0);
        // a file where the history folder belongs: no backup can be made
        QDir(GetHistoryPath()).removeRecursively();
        // chopped(1) drops the trailing separator, so the file takes the history folder's own
        // name.
        WriteFile(GetHistoryPath().chopped(1), "in the way");
        DialogRecorder dialogs;
        // With no backup possible, closing shows one message about the history and does not
        // rewrite the file.
        form.acCloseConnection->trigger();
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY2(dialogs.Messages.first().contains(QStringLiteral("history")), qPrintable(dialogs.Messages.first()));
        QCOMPARE(ReadFile(saved(QStringLiteral("shop"))), before);
        // the workspace stays open, and so does the program
        QCOMPARE(form.CurrentName(), QStringLiteral("shop"));
        QCOMPARE(form.pageTabs->count(), 3);
        // The window refuses to close while the workspace cannot be saved, and the file still
        // keeps its old bytes.
        QVERIFY(!form.close());
        QCOMPARE(ReadFile(saved(QStringLiteral("shop"))), before);

        // Once the blocking file is gone, closing makes the backup and saves the moved page order.
        QFile::remove(GetHistoryPath().chopped(1));
        QVERIFY(form.close());
        QVERIFY(ReadFile(saved(QStringLiteral("shop"))).indexOf("object TTablesTab")
                < ReadFile(saved(QStringLiteral("shop"))).indexOf("object TConnectionTab"));
        QCOMPARE(ReadFile(GetHistoryPath() + QStringLiteral("shop.tvlnk.~1~")), before);
    }

    void closingTheProgramSavesOnce()
    {
        WriteFile(saved(QStringLiteral("a")), savedText(m_database, QByteArray(), -1));
        WriteFile(saved(QStringLiteral("shop")), savedText(m_database, threeTabs));
        {
            TMainForm form;
            form.show();
            // Row 1 is shop, since a comes first in the list.
            form.eFiles->setCurrentItem(form.eFiles->topLevelItem(1));
            form.acOpenConnectionExecute();
            QCOMPARE(form.CurrentName(), QStringLiteral("shop"));
            QVERIFY(form.close());
        }
        // Closing the program saves the open workspace exactly once, so there is no ~2~.
        QVERIFY(QFile::exists(GetHistoryPath() + QStringLiteral("shop.tvlnk.~1~")));
        QVERIFY(!QFile::exists(GetHistoryPath() + QStringLiteral("shop.tvlnk.~2~")));
        const QByteArray settings = ReadFile(GetSettingsFileName());
        // LastDB=1 matches the row shop was opened from.
        QVERIFY(settings.contains("LastDB=1"));
        QVERIFY(settings.contains("TreeWidth="));
        QVERIFY(settings.contains("MainForm="));
    }

    void theTreeWidthOutlivesASessionWithoutAConnection()
    {
        // A session with no connection open must still write back the tree width it read.
        WriteFile(GetSettingsFileName(), "[Settings]\r\nTreeWidth=300\r\n");
        {
            TMainForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QVERIFY(form.close());
        }
        QVERIFY2(ReadFile(GetSettingsFileName()).contains("TreeWidth=300\r\n"), ReadFile(GetSettingsFileName()));
    }

    void settingsThatCannotBeWrittenDoNotKeepTheProgramOpen()
    {
        // A folder at the settings file's path makes writing it fail.
        QVERIFY(QDir().mkpath(GetSettingsFileName()));
        TMainForm form;
        DialogRecorder dialogs;
        // Closing still succeeds and shows one message naming the settings file.
        QVERIFY(form.close());
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY2(dialogs.Messages.first().contains(QStringLiteral("TarvelDbRezovuzi.ini")),
                 qPrintable(dialogs.Messages.first()));
    }

    void settingsFolderIsCreatedAtExit()
    {
        // With the data folder gone, closing must create it again before writing the settings.
        QDir(dataPath()).removeRecursively();
        {
            TMainForm form;
            QVERIFY(form.close());
        }
        QVERIFY(QFile::exists(GetSettingsFileName()));
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn; the .moc include is
// needed because the Q_OBJECT classes live in this .cpp file.
QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"

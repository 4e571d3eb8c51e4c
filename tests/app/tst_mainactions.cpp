/*
 * Drives the main window through its own commands, one fresh setup per test. `init` builds a
 * temporary home holding a SQLite file, and `openShop` writes and opens a saved connection "shop"
 * that points at it. Each slot then triggers actions, tree double-clicks, keys or mouse events,
 * and checks tab captions, action enabling, saved files or rows in the database. Modal dialogs are
 * answered by `DialogRecorder` callbacks, and `ShortcutRecorder` and `UrlCatcher` intercept
 * shortcut events and desktop URL requests. `init` runs before each slot and `cleanup` after it,
 * so `m_home` and `m_database` are valid throughout a slot and never shared between slots.
 */
#include "app/datapath.h"
#include "app/dialogs/renametabform.h"
#include "app/mainform.h"
#include "app/rezovuzifile.h"
#include "app/tabs/infotabs.h"
#include "app/tabs/querytab.h"
#include "app/tabs/tabletab.h"
#include "data/connection/connection.h"
#include "data/kinds/mysql/connectionmysql.h"
#include "foundation/scrambler/tokens.h"
#include "support/dialogrecorder.h"
#include "foundation/controls/dsmarker.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbgrideh.h"
#include "printing/exportform.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"
#include "support/testservers.h"

#include <Qsci/qsciscintilla.h>

#include <QtSql>
#include <QtTest>
#include <QtWidgets>

#include <optional>

namespace {

// The defaults let most callers pass only the database path, with no tabs and -1 as the active tab
// index.
QByteArray savedText(const QString &database, const QByteArray &tabs = QByteArray(), int activeTab = -1)
{
    return SavedSQLiteText(database, tabs, activeTab);
}

// `button` is the button whose state changed and `buttons` is the state after the event, so a
// release passes the released button with `Qt::NoButton`.
void sendMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               const QPoint &position)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons, Qt::NoModifier);
    // `sendEvent` delivers synchronously, so the widget has handled the event before this returns
    // and callers can check its effect on the next line.
    QApplication::sendEvent(widget, &event);
}

// Captions are in visual order, so after a drag or a close the list shows the new order; a locked
// tab's caption carries a leading '*' here.
QStringList tabTexts(const QTabWidget *pages)
{
    QStringList texts;
    for (int i = 0; i < pages->count(); ++i)
        texts << pages->tabText(i);
    return texts;
}

// The actions whose enabling the main window computes.
QList<QAction *> ruledActions(const TMainForm &form)
{
    // `mnuScript` enters through its menu action, while `mnuCreate` and `mnuAbout` appear
    // directly; adding an action to this list adds it to every expected list in `enablingMatrix`.
    return {form.acNew, form.acEditConnection, form.acDeleteConnection, form.acOpenConnection,
            form.acCloseConnection, form.acOptions, form.acPageSetup, form.acPrint, form.acExport,
            form.acImportWizard, form.acRenameTab, form.acCopyTab, form.acLockTab, form.acSaveHistory,
            form.acExecuteAtLoad, form.acCloseTab, form.acClearHistory, form.acOpenQuery, form.acOpenTable,
            form.acNewQuery, form.acOpen, form.acSave, form.acExecute, form.acBack, form.acForward,
            form.acStartTransaction, form.acCommit, form.acRollback, form.mnuScript->menuAction(), form.mnuCreate,
            form.mnuAbout};
}

// A menu's action is named by the menu's object name, which is how "mnuScript" is matched in the
// expected lists.
QString actionName(const QAction *action)
{
    return action->menu() ? action->menu()->objectName() : action->objectName();
}

// Records which actions a shortcut reached, and stops them there so that no
// command runs.
class ShortcutRecorder : public QObject
{
public:
    // The filter stays on each action until the recorder is destroyed, because a destroyed filter
    // object is removed from the objects it watched.
    explicit ShortcutRecorder(const QList<QAction *> &actions)
    {
        for (QAction *action : actions)
            action->installEventFilter(this);
    }
    // Names are kept in arrival order with duplicates, so a key that reached an action twice would
    // show up twice and fail the comparison with the expected list.
    QStringList reached;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every other event passes through untouched, so enabling, painting and triggering by
        // other means keep working.
        if (event->type() != QEvent::Shortcut)
            return false;
        reached << watched->objectName();
        // Consuming the shortcut event here stops it before the action handles it, so the action
        // is never triggered and no command runs.
        return true;
    }
};

// Takes the addresses the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // `QDesktopServices::setUrlHandler` calls this by its name, so it has to stay a slot of a
    // `Q_OBJECT` class.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestMainActions : public QObject
{
    Q_OBJECT
private:
    // Kept as an optional so `init` can make a new home for each slot and `cleanup` can destroy it
    // before the next one.
    std::optional<TemporaryHome> m_home;
    QString m_database;

    // Each saved connection is a ".tvlnk" file in the data folder, named after the connection.
    QString saved(const QString &name) const { return GetDataPath() + name + QStringLiteral(".tvlnk"); }
    // Opens the saved connection "shop" on the test database.
    void openShop(TMainForm &form, const QByteArray &tabs = QByteArray(), int activeTab = -1)
    {
        // The file is rewritten on each call, so the workspace starts with exactly the tabs and
        // active index given here.
        WriteFile(saved(QStringLiteral("shop")), savedText(m_database, tabs, activeTab));
        // The list is read again after the file is written, then the connection is opened by its
        // name.
        form.LoadConnectionList();
        form.OpenConnection(QStringLiteral("shop"));
    }

    // Assumes the tree's first top-level item is the connection, its first child the tables
    // folder, and that folder's children the tables, matched on column 0. "root" and "tables" are
    // taken as keywords before any table name, and an unknown name gives nullptr.
    static QTreeWidgetItem *node(TMainForm &form, const QString &which)
    {
        QTreeWidgetItem *root = form.treeDb->topLevelItem(0);
        if (which == QLatin1String("root"))
            return root;
        QTreeWidgetItem *tables = root->child(0);
        if (which == QLatin1String("tables"))
            return tables;
        for (int i = 0; i < tables->childCount(); ++i)
            if (tables->child(i)->text(0) == which)
                return tables->child(i);
        return nullptr;
    }

    static void select(TMainForm &form, const QString &which)
    {
        // An empty name clears the selection, which the matrix rows with no node rely on.
        if (which.isEmpty())
            form.treeDb->setCurrentItem(nullptr);
        else
            form.treeDb->setCurrentItem(node(form, which));
    }

    // A tab of a kind made by the main window's own commands.
    static void makeTab(TMainForm &form, const QString &kind)
    {
        // Each kind goes the way a user would. Double-clicking the root gives the connection tab
        // and double-clicking the folder gives the Tables tab. "query" and "table" run Open query
        // or Open table on customers. An unknown or empty kind makes no tab, which the "no tab"
        // rows use.
        if (kind == QLatin1String("connection")) {
            select(form, QStringLiteral("root"));
            form.treeDbDblClick();
        } else if (kind == QLatin1String("tables")) {
            select(form, QStringLiteral("tables"));
            form.treeDbDblClick();
        } else if (kind == QLatin1String("query")) {
            select(form, QStringLiteral("customers"));
            form.acOpenQueryExecute();
        } else if (kind == QLatin1String("new query")) {
            form.acNewQueryExecute();
        } else if (kind == QLatin1String("table")) {
            select(form, QStringLiteral("customers"));
            form.acOpenTableExecute();
        }
    }

    // Reads through a separate connection named "second", so it sees only what other sessions see:
    // before a commit, rows inserted by the form's open transaction count 0. `table` is appended
    // raw, so callers can add a WHERE clause.
    static int countRows(const QString &database, const QString &table)
    {
        // -1 stays when the file cannot be opened or the query returns no row.
        int count = -1;
        {
            // The handle lives in an inner block so that it is destroyed before `removeDatabase`,
            // which must not run while a handle to the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second"));
            db.setDatabaseName(database);
            if (db.open()) {
                QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM ") + table, db);
                if (query.next())
                    count = query.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("second"));
        return count;
    }

private slots:
    // Runs before every slot, so each starts from the same database: three customers, one of them
    // lower-case "bob", and no rows in the other tables.
    void init()
    {
        m_home.emplace();
        m_database = m_home->filePath(QStringLiteral("shop.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(m_database);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO customers VALUES (1, 'Ann'), (2, 'bob'), (3, 'Cid')")));
            // The table name holds a blank and a column is named after the keyword select, so
            // every generated statement has to quote both; `scriptTableAs` and the tree's query
            // check this.
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE \"order items\" (id INTEGER PRIMARY KEY, \"select\" TEXT, qty INTEGER)")));
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY)")));
            // The deferred foreign key lets an insert of a child with a missing parent succeed and
            // fail only at commit, which `aFailedCommitLeavesTheTransactionShown` relies on.
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE child (id INTEGER PRIMARY KEY, parent INTEGER "
                                          "REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }
    void cleanup()
    {
        // Destroying the home removes the database and saved files before the next slot's `init`.
        m_home.reset();
    }

    // Each row names a state (workspace open, tree node, active tab kind, locked or not) and the
    // exact sets of enabled and checked actions among `ruledActions`. Options, Page setup and
    // About are added in the test itself.
    void enablingMatrix_data()
    {
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("checked");
        // Enabled when only the connection list shows.
        const QStringList list{"acNew", "acEditConnection", "acDeleteConnection", "acOpenConnection"};
        // Enabled whenever any tab is active, locked or not.
        const QStringList tabCommands{"acCloseConnection", "acCopyTab", "acLockTab", "acSaveHistory",
                                      "acExecuteAtLoad", "acNewQuery", "acOpen", "acSave", "acExecute",
                                      "acImportWizard"};
        // Added only for an unlocked tab, so locked rows leave them out.
        const QStringList unlocked{"acRenameTab", "acCloseTab"};
        // Enabled only when a table node is selected.
        const QStringList table{"acOpenQuery", "acOpenTable", "mnuScript"};
        // New tabs start with both flags on, so every row with a tab expects them checked.
        const QStringList flags{"acSaveHistory", "acExecuteAtLoad"};
        QTest::newRow("list") << false << QString() << QString() << false << list << QStringList();
        QTest::newRow("workspace, nothing selected, no tab")
            << true << QString() << QString() << false
            << QStringList{"acCloseConnection", "acNewQuery", "acImportWizard"} << QStringList();
        QTest::newRow("table node, no tab")
            << true << "customers" << QString() << false
            << QStringList{"acCloseConnection", "acNewQuery", "acImportWizard"} + table << QStringList();
        QTest::newRow("tables folder, connection tab")
            << true << "tables" << "connection" << false << tabCommands + unlocked + QStringList{"acPrint"} << flags;
        // Worked example: a locked Tables tab with the root selected enables the tab commands and
        // Print. Rename and Close stay off because the tab is locked, the table commands stay off
        // because the node is not a table, and Lock shows checked.
        QTest::newRow("root, tables tab, locked")
            << true << "root" << "tables" << true << tabCommands + QStringList{"acPrint"}
            << flags + QStringList{"acLockTab"};
        QTest::newRow("table node, new query tab")
            << true << "customers" << "new query" << false
            << tabCommands + unlocked + table + QStringList{"acClearHistory", "acStartTransaction"} << flags;
        QTest::newRow("table node, table tab, locked")
            << true << "customers" << "table" << true
            << tabCommands + table + QStringList{"acStartTransaction", "acPrint", "acExport"}
            << flags + QStringList{"acLockTab"};
        QTest::newRow("root, query tab")
            << true << "root" << "query" << false
            << tabCommands + unlocked + QStringList{"acClearHistory", "acStartTransaction", "acPrint", "acExport"}
            << flags;
    }
    void enablingMatrix()
    {
        QFETCH(bool, workspace);
        QFETCH(QString, node);
        QFETCH(QString, tab);
        QFETCH(bool, locked);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, checked);
        TMainForm form;
        form.show();
        if (workspace) {
            // The tab is made before the lock and the selection, so the lock acts on it and the
            // selection is the last change before actions are read.
            openShop(form);
            makeTab(form, tab);
            if (locked)
                form.acLockTabExecute();
            select(form, node);
        } else {
            // Without a workspace nothing triggers an update, so `UpdateActions` is called
            // directly once the list is loaded.
            WriteFile(saved(QStringLiteral("shop")), savedText(m_database));
            form.LoadConnectionList();
            form.UpdateActions();
        }
        // Options, Page setup and About are there in every state
        enabled << QStringLiteral("acOptions") << QStringLiteral("acPageSetup") << QStringLiteral("mnuAbout");
        QStringList actualEnabled;
        QStringList actualChecked;
        // Only the listed actions are counted, so actions outside `ruledActions` cannot make a row
        // fail.
        for (const QAction *action : ruledActions(form)) {
            if (action->isEnabled())
                actualEnabled << actionName(action);
            if (action->isChecked())
                actualChecked << actionName(action);
        }
        // Both sides are sorted, so the expected lists may be written in any order.
        enabled.sort();
        checked.sort();
        actualEnabled.sort();
        actualChecked.sort();
        QCOMPARE(actualEnabled, enabled);
        QCOMPARE(actualChecked, checked);
        // the search box shows with the list, also in a window of the designed size
        QTRY_COMPARE(form.pFilter->isVisible(), !workspace);
    }

    void treeMenu_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<bool>("scriptEnabled");
        QTest::newRow("root") << "root" << QStringList{"Properties", "Script table as"} << false;
        QTest::newRow("tables folder") << "tables" << QStringList{"Properties", "Refresh", "Script table as"} << false;
        QTest::newRow("table") << "customers" << QStringList{"Open query", "Open table", "New query", "Script table as"}
                               << true;
    }
    // Right-clicks the node and checks which popup entries show for it and whether the Script and
    // Create menus are enabled.
    void treeMenu()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, visible);
        QFETCH(bool, scriptEnabled);
        TMainForm form;
        form.show();
        openShop(form);
        QTreeWidgetItem *item = this->node(form, node);
        const QPoint at = form.treeDb->visualItemRect(item).center();
        // A press alone, sent to the viewport at the item's center, both selects the item and
        // opens the popup.
        sendMouse(form.treeDb->viewport(), QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
        QCOMPARE(form.treeDb->currentItem(), item);
        QTRY_VERIFY(form.popupTree->isVisible());
        QStringList shown;
        for (const QAction *action : form.popupTree->actions())
            if (action->isVisible() && !action->isSeparator())
                shown << action->text();
        // The popup is closed before the comparisons, so the slot leaves no menu open whether they
        // pass or fail.
        form.popupTree->close();
        QCOMPARE(shown, visible);
        QCOMPARE(form.mnuScript->isEnabled(), scriptEnabled);
        QVERIFY(!form.mnuCreate->isEnabled());
    }

    void treeOpensTabsForItsNodes()
    {
        TMainForm form;
        form.show();
        openShop(form);
        // the root twice: one connection tab, made active again
        select(form, QStringLiteral("root"));
        form.treeDbDblClick();
        select(form, QStringLiteral("tables"));
        form.treeDbDblClick();
        select(form, QStringLiteral("root"));
        form.treeDbDblClick();
        // The second double-click on the root adds no tab; it makes the existing connection tab
        // current again, index 0.
        QCOMPARE(tabTexts(form.pageTabs), (QStringList{"shop", "Tables"}));
        QCOMPARE(form.pageTabs->currentIndex(), 0);
        auto *tables = static_cast<TTablesFrame *>(form.RezovuziFile()->Tabs().at(1)->Frame());
        // The four tables are those made in `init`: customers, "order items", parent and child.
        QCOMPARE(tables->eTables->topLevelItemCount(), 4);

        // a table: a query on it, named after it
        select(form, QStringLiteral("order items"));
        form.treeDbDblClick();
        auto *query = qobject_cast<TQueryTab *>(form.GetActiveTab());
        QVERIFY(query);
        QCOMPARE(query->Description(), QStringLiteral("order items"));
        // The table name is double-quoted because of its blank, and the query is limited to 100
        // rows.
        QCOMPARE(query->SQLText(), QStringLiteral("SELECT * FROM \"order items\" LIMIT 100"));

        // F5 on the tables folder reads the tables again
        {
            // A separate connection adds a table the form has not yet read, and is removed again
            // before the refresh.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(m_database);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE added (id INTEGER)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        select(form, QStringLiteral("tables"));
        QTest::keyClick(form.treeDb, Qt::Key_F5);
        // The new table is found as a tree node only if F5 read the tables again.
        QVERIFY(node(form, QStringLiteral("added")));
    }

    // The three tabs are made as "shop", "Tables" and "New query"; a row closes one of them while
    // it is current.
    void closingTabs_data()
    {
        QTest::addColumn<int>("closed");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("active");
        QTest::newRow("third of three") << 2 << QStringList{"shop", "Tables"} << "Tables";
        // After a close, the tab to the left of the closed one becomes current: closing index 1
        // leaves "shop".
        QTest::newRow("second of three") << 1 << QStringList{"shop", "New query"} << "shop";
        QTest::newRow("first of three") << 0 << QStringList{"Tables", "New query"} << "Tables";
    }
    void closingTabs()
    {
        QFETCH(int, closed);
        QFETCH(QStringList, left);
        QFETCH(QString, active);
        TMainForm form;
        form.show();
        openShop(form);
        makeTab(form, QStringLiteral("connection"));
        makeTab(form, QStringLiteral("tables"));
        makeTab(form, QStringLiteral("new query"));
        // acCloseTab closes the current tab, so choosing the index here chooses the tab to close.
        form.pageTabs->setCurrentIndex(closed);
        form.acCloseTab->trigger();
        QCOMPARE(tabTexts(form.pageTabs), left);
        QCOMPARE(form.pageTabs->tabText(form.pageTabs->currentIndex()), active);
        // The workspace's own tab list must shrink too, not only the widget.
        QCOMPARE(form.RezovuziFile()->Tabs().size(), 2);
    }

    void lockedTabsStayAndTheMiddleButtonClosesTheTabUnderIt()
    {
        TMainForm form;
        form.show();
        // Window shortcuts such as Ctrl+W are matched only in the active window, so the test waits
        // for activation first.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        openShop(form);
        makeTab(form, QStringLiteral("connection"));
        makeTab(form, QStringLiteral("tables"));
        makeTab(form, QStringLiteral("new query"));
        form.pageTabs->setCurrentIndex(1);
        form.acLockTabExecute();
        // Locking marks the caption with '*' and disables Rename.
        QCOMPARE(form.pageTabs->tabText(1), QStringLiteral("*Tables"));
        QVERIFY(!form.acRenameTab->isEnabled());

        // Ctrl+W and the middle button below both leave the locked current tab open, as the
        // caption list after them shows.
        QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier);
        QTabBar *bar = form.pageTabs->tabBar();
        // Only a release is sent, with no press before it, so closing is triggered by the release
        // alone.
        sendMouse(bar, QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, bar->tabRect(1).center());
        QCOMPARE(tabTexts(form.pageTabs), (QStringList{"shop", "*Tables", "New query"}));

        // the middle button on a tab that is not active closes that tab, not the active one
        sendMouse(bar, QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, bar->tabRect(2).center());
        QCOMPARE(tabTexts(form.pageTabs), (QStringList{"shop", "*Tables"}));
        // The current index stays 1, on the locked tab.
        QCOMPARE(form.pageTabs->currentIndex(), 1);
        // Closing "shop" at index 0 leaves the locked tab alone, now at index 0.
        sendMouse(bar, QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, bar->tabRect(0).center());
        QCOMPARE(tabTexts(form.pageTabs), QStringList{"*Tables"});

        // unlocked, it closes
        form.acLockTabExecute();
        // Once unlocked, the same Ctrl+W that was refused closes the last tab and empties the
        // workspace.
        QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(form.pageTabs->count(), 0);
        QVERIFY(form.RezovuziFile()->Tabs().isEmpty());
    }

    // Dropping a tab onto another puts it in that tab's place, for example "shop" dropped onto
    // index 2 goes last. A drop onto itself or below the strip (onto -1) keeps the order.
    void draggingATab_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("onto");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("first onto third") << 0 << 2 << QStringList{"Tables", "New query", "shop"};
        QTest::newRow("third onto first") << 2 << 0 << QStringList{"New query", "shop", "Tables"};
        QTest::newRow("onto itself") << 1 << 1 << QStringList{"shop", "Tables", "New query"};
        QTest::newRow("outside any tab") << 0 << -1 << QStringList{"shop", "Tables", "New query"};
    }
    void draggingATab()
    {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(QStringList, order);
        TMainForm form;
        form.show();
        // The bar needs its real geometry for `tabRect` and `tabAt`, so the window must be shown
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        openShop(form);
        makeTab(form, QStringLiteral("connection"));
        makeTab(form, QStringLiteral("tables"));
        makeTab(form, QStringLiteral("new query"));
        QTabBar *bar = form.pageTabs->tabBar();
        const QString dragged = form.pageTabs->tabText(from);
        // The drag starts at the dragged tab's center and ends 2 pixels inside the target's right
        // edge. For "onto itself" that is still half a tab's width from the start.
        const QPoint start = bar->tabRect(from).center();
        // far enough to start a drag even onto the same tab; "outside" is below the strip
        const QPoint end = onto >= 0 ? QPoint(bar->tabRect(onto).right() - 2, start.y())
                                     : QPoint(start.x(), bar->height() + 30);
        // Guards the geometry: if the end point is not over the intended tab, or is over a tab in
        // the outside case, the rest of the test would not mean what it says.
        QVERIFY(bar->tabAt(end) == onto);

        sendMouse(bar, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, start);
        QCOMPARE(form.pageTabs->currentIndex(), from);
        // A 1-pixel move must not yet show the drop marker.
        sendMouse(bar, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, start + QPoint(1, 0));
        QVERIFY(!form.Marker->isVisible());
        sendMouse(bar, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, (start + end) / 2);
        sendMouse(bar, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, end);
        if (onto >= 0) {
            QVERIFY(form.Marker->isVisible());
            const QPoint tab = bar->mapToGlobal(QPoint(bar->tabRect(onto).left(), 0));
            // The marker sits 5 pixels left of and 10 pixels above the target tab's top-left
            // corner in screen coordinates; with the tab at global (300, 40) it would be at (295,
            // 30).
            QCOMPARE(form.Marker->pos(), tab - QPoint(5, 10));
        }
        // The release hides the marker, reorders the tabs and keeps the dragged tab current.
        sendMouse(bar, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, end);
        QVERIFY(!form.Marker->isVisible());
        QCOMPARE(tabTexts(form.pageTabs), order);
        QCOMPARE(form.pageTabs->tabText(form.pageTabs->currentIndex()), dragged);

        // the saved workspace keeps the new order
        form.SaveConnection();
        // The file is read after `SaveConnection`, so the order of the tab objects in it shows
        // whether the new order was saved.
        const QByteArray text = ReadFile(saved(QStringLiteral("shop")));
        QCOMPARE(text.indexOf("object TConnectionTab") < text.indexOf("object TTablesTab"),
                 order.indexOf("shop") < order.indexOf("Tables"));
    }

    // `fromTabMenu` opens the tab's context menu on tab 0 before Rename runs. `typed` is what the
    // dialog is given, and `caption` is the caption expected afterwards.
    void renamingTabs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fromTabMenu");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::newRow("query") << "new query" << true << "Orders by month" << "Orders by month";
        QTest::newRow("empty name") << "new query" << false << "" << "";
        QTest::newRow("tables tab") << "tables" << true << "All" << "All";
        QTest::newRow("connection tab, Edit menu") << "connection" << false << "Info" << "Info";
        // From the tab menu, the connection tab keeps "shop" whatever is typed.
        QTest::newRow("connection tab, tab menu") << "connection" << true << "Info" << "shop";
    }
    // Checks that Rename, from the Edit menu or after the tab menu, shows the tab's current name
    // in a "Rename tab" dialog and applies the accepted text.
    void renamingTabs()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fromTabMenu);
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        TMainForm form;
        form.show();
        openShop(form);
        makeTab(form, kind);
        const QString before = form.pageTabs->tabText(0);
        QString shownName;
        QString title;
        // The callback takes the place of the user: it records the dialog's title and the name it
        // shows, types the new name and accepts.
        DialogRecorder dialogs([&](QDialog &dialog) {
            auto &rename = static_cast<TRenameTabForm &>(dialog);
            title = rename.windowTitle();
            shownName = rename.eName->text();
            rename.eName->setText(typed);
            return int(QDialog::Accepted);
        });
        if (fromTabMenu) {
            QTabBar *bar = form.pageTabs->tabBar();
            // The signal is emitted directly at tab 0's center, as a right-click there would emit
            // it, and the menu is closed again before Rename runs.
            emit bar->customContextMenuRequested(bar->tabRect(0).center());
            QTRY_VERIFY(form.popupPageControl->isVisible());
            form.popupPageControl->close();
        }
        form.acRenameTab->trigger();
        QCOMPARE(form.pageTabs->tabText(0), caption);
        // When the caption is unchanged, the dialog may not have run, so its title and name are
        // checked only when the caption changed.
        if (caption != before) {
            QCOMPARE(title, QStringLiteral("Rename tab"));
            QCOMPARE(shownName, before);
            QCOMPARE(form.GetActiveTab()->Description(), typed);
        }
    }

    // Every shortcut of the window reaches its action wherever the focus is,
    // also in widgets with key maps of their own, and leaves their text alone.
    void shortcutsReachTheirActionsFromEveryWidget_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::newRow("SQL editor") << "editor";
        QTest::newRow("query grid") << "query grid";
        QTest::newRow("table filter box") << "filter";
        QTest::newRow("table grid") << "table grid";
        QTest::newRow("grid cell being edited") << "cell editor";
        QTest::newRow("table tree") << "tree";
        QTest::newRow("connection search box") << "search";
    }
    // Each row puts the focus on one widget and presses every window shortcut there, once with all
    // of them enabled and once with all disabled.
    void shortcutsReachTheirActionsFromEveryWidget()
    {
        QFETCH(QString, widget);
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWidget *target = nullptr;
        // Returns the focused widget's text, so a key taken by the widget as typing would show as
        // a change; the tree has no text and keeps the empty default.
        std::function<QString()> text = [] { return QString(); };
        if (widget == QLatin1String("search")) {
            WriteFile(saved(QStringLiteral("shop")), savedText(m_database));
            form.LoadConnectionList();
            form.eFilter->setText(QStringLiteral("sh"));
            target = form.eFilter;
            text = [&form] { return form.eFilter->text(); };
        } else {
            openShop(form);
            if (widget == QLatin1String("tree")) {
                select(form, QStringLiteral("customers"));
                target = form.treeDb;
            } else if (widget == QLatin1String("editor") || widget == QLatin1String("query grid")) {
                makeTab(form, QStringLiteral("query"));
                auto *query = static_cast<TQueryTab *>(form.GetActiveTab());
                query->SetSQL(QStringLiteral("select id,\r\nname from customers"));
                QsciScintilla *editor = query->QueryFrame()->eSQL;
                // The cursor is placed inside the text, so a key the editor handled itself would
                // alter it.
                editor->setCursorPosition(1, 2);
                target = widget == QLatin1String("editor") ? static_cast<QWidget *>(editor) : query->Grid();
                text = [editor] { return editor->text(); };
            } else {
                makeTab(form, QStringLiteral("table"));
                auto *table = static_cast<TTableTab *>(form.GetActiveTab());
                QLineEdit *filter = table->TableFrame()->eFilter;
                // The filter gets text and a cursor at 3 so that editing keys would visibly change
                // it.
                filter->setText(QStringLiteral("id > 1"));
                filter->setCursorPosition(3);
                target = widget == QLatin1String("filter") ? static_cast<QWidget *>(filter) : table->Grid();
                text = [filter] { return filter->text(); };
                if (widget == QLatin1String("cell editor")) {
                    TDBGridEh *grid = table->Grid();
                    // The edited cell is row 1, column 1 (the second customer's name), and its
                    // line edit is found as a child of the grid.
                    grid->setCurrentIndex(grid->model()->index(1, 1));
                    grid->edit(grid->currentIndex());
                    target = grid->findChild<QLineEdit *>();
                    QVERIFY(target);
                    auto *cell = static_cast<QLineEdit *>(target);
                    text = [cell] { return cell->text(); };
                }
            }
        }
        // Focus is set and then awaited, because it may arrive only after events are processed.
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        // Taken before any key, so both phases compare against the same text.
        const QString before = text();

        QList<QAction *> actions;
        QStringList expected;
        // Every action with a shortcut is included, ruled or not, in `findChildren` order, which
        // is also the order in which keys are sent.
        for (QAction *action : form.findChildren<QAction *>()) {
            if (!action->shortcut().isEmpty()) {
                actions << action;
                expected << action->objectName();
            }
        }
        // Pins the window's shortcut count at 11, so adding or removing a shortcut makes this test
        // fail until the count is updated.
        QCOMPARE(actions.size(), 11);
        // The recorder consumes each shortcut, so none of the commands runs while the keys are
        // pressed.
        ShortcutRecorder recorder(actions);
        for (QAction *action : actions) {
            // reaching the action is what counts here, not its enabling rule
            action->setEnabled(true);
            // Only the first key sequence of each shortcut is sent, using its key and modifiers.
            const QKeyCombination key = action->shortcut()[0];
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
        }
        // The joined names match only if each key reached its own action exactly once, in order.
        QCOMPARE(recorder.reached.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
        // No shortcut moved the focus away from the widget.
        QCOMPARE(QApplication::focusWidget(), target);
        QCOMPARE(text(), before);

        // a disabled action's key does nothing, not the widget's own command
        for (QAction *action : actions) {
            // Disabling happens action by action, just before its key is sent.
            action->setEnabled(false);
            const QKeyCombination key = action->shortcut()[0];
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
        }
        // The count is unchanged from the first phase, so no disabled action received a shortcut
        // event.
        QCOMPARE(recorder.reached.size(), expected.size());
        // The text is unchanged, so the widget did not take the key either.
        QCOMPARE(text(), before);
    }

    // Locking and copying a query tab from its editor: the commands run and
    // the editor's text stays as typed.
    void lockAndCopyFromTheEditor()
    {
        // Ctrl+L and Ctrl+T are pressed with the focus in the editor.
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        openShop(form);
        makeTab(form, QStringLiteral("new query"));
        auto *query = static_cast<TQueryTab *>(form.GetActiveTab());
        QsciScintilla *editor = query->QueryFrame()->eSQL;
        editor->setFocus();
        // "\r" is typed as Return, so the editor holds two lines.
        QTest::keyClicks(editor, QStringLiteral("select 1\rselect 2"));
        const QString typed = editor->text();
        // Ctrl+L locks the query tab, so its caption gains '*'.
        QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(query->Locked());
        QCOMPARE(form.pageTabs->tabText(0), QStringLiteral("*New query"));
        QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier);
        // Ctrl+T makes an unlocked copy named "Copy of New query" after the original.
        QCOMPARE(tabTexts(form.pageTabs), (QStringList{"*New query", "Copy of New query"}));
        QCOMPARE(editor->text(), typed);
        // The copy becomes current and holds the typed SQL.
        QCOMPARE(static_cast<TQueryTab *>(form.GetActiveTab())->SQLText(), typed);
    }

    void tabFlagsToggle()
    {
        TMainForm form;
        form.show();
        openShop(form);
        makeTab(form, QStringLiteral("new query"));
        TTarvelDbRezovuziTab *tab = form.GetActiveTab();
        // A new query tab starts with one history entry.
        QCOMPARE(static_cast<TDatasetTab *>(tab)->History()->Count(), 1);
        // Both flags start on, so one trigger each turns them off, and the action's check state
        // follows the tab.
        form.acSaveHistory->trigger();
        form.acExecuteAtLoad->trigger();
        QVERIFY(!tab->SaveHistory());
        QVERIFY(!tab->ExecuteAtLoad());
        QVERIFY(!form.acSaveHistory->isChecked());
        form.acClearHistory->trigger();
        // Clear history removes the only entry, leaving 0.
        QCOMPARE(static_cast<TDatasetTab *>(tab)->History()->Count(), 0);
    }

    // File > Export on a table tab: a record left in edit is posted first,
    // then the dialog exports the tab's grid.
    void exportingATab()
    {
        // The Export command is checked with a record left in edit.
        TMainForm form;
        form.show();
        openShop(form);
        makeTab(form, QStringLiteral("table"));
        auto *tab = static_cast<TDatasetTab *>(form.GetActiveTab());
        TDataSet *dataSet = tab->DataSet();
        // The edit is left unposted, so only Export itself can store it.
        dataSet->Edit();
        dataSet->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("Zed"));
        const QString file = m_home->filePath(QStringLiteral("customers.xml"));
        TDBGridEh *grid = nullptr;
        // Starts at `dsInactive`, so if the export form never shows, the comparison with
        // `dsBrowse` fails.
        TDataSetState stateShown = dsInactive;
        // A file dialog gets the target file and is accepted. Any other dialog is taken as the
        // export form; it records the grid it was given and the dataset state while it shows,
        // chooses XML and presses OK.
        DialogRecorder dialogs([&](QDialog &dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                files->selectFile(file);
                return int(QDialog::Accepted);
            }
            // `dynamic_cast` to a reference throws `std::bad_cast` for any other dialog, so an
            // unexpected dialog aborts the test.
            auto &exportForm = dynamic_cast<TExportForm &>(dialog);
            grid = exportForm.DBGrid;
            stateShown = dataSet->State();
            exportForm.rbXML->setChecked(true);
            exportForm.btnOk->click();
            return exportForm.result();
        });
        QVERIFY(form.acExport->isEnabled());
        form.acExport->trigger();
        // No message box was shown.
        QCOMPARE(dialogs.Messages, QStringList());
        QCOMPARE(grid, tab->Grid());
        // The dataset was already in browse when the form showed, so the edit had been posted
        // before the dialog.
        QCOMPARE(stateShown, dsBrowse);
        // The posted name reached the database, as seen through the separate connection.
        QCOMPARE(countRows(m_database, QStringLiteral("customers WHERE name = 'Zed'")), 1);
        const QByteArray xml = ReadFile(file);
        QVERIFY2(xml.contains("<Record>\r\n    <id>1</id>\r\n    <name>Zed</name>\r\n  </Record>"), xml.constData());
        // All three customers were exported.
        QCOMPARE(xml.count("<Record>"), 3);
    }

    void newTabsTakeTheSettingsDefaults()
    {
        EnsureDataFolder();
        // The settings file is written before the form is made, so the form starts with both tab
        // defaults off.
        WriteFile(GetSettingsFileName(), "[Settings]\r\nTabsHistory=0\r\nExecuteTabs=0\r\n");
        TMainForm form;
        openShop(form);
        makeTab(form, QStringLiteral("new query"));
        QVERIFY(!form.GetActiveTab()->SaveHistory());
        QVERIFY(!form.GetActiveTab()->ExecuteAtLoad());
        // the information tabs keep their own defaults
        makeTab(form, QStringLiteral("connection"));
        // The connection tab keeps history saving on, even though the settings turn it off.
        QVERIFY(form.GetActiveTab()->SaveHistory());
    }

    void transactions_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("commit") << true << 1;
        QTest::newRow("rollback") << false << 0;
    }
    // The insert runs straight on the connection inside a transaction begun by the command, then
    // Commit or Rollback ends it; the status bar, the actions and the row count are checked on
    // both sides.
    void transactions()
    {
        QFETCH(bool, commit);
        QFETCH(int, rowsAfter);
        TMainForm form;
        form.show();
        openShop(form);
        makeTab(form, QStringLiteral("new query"));
        TConnection *connection = form.RezovuziFile()->Connection();
        form.acStartTransaction->trigger();
        // Status field 1 reads " Transaction" while one is open.
        QCOMPARE(form.Status(1), QStringLiteral(" Transaction"));
        QVERIFY(!form.acStartTransaction->isEnabled());
        QVERIFY(form.acCommit->isEnabled());
        QVERIFY(form.acRollback->isEnabled());
        connection->ExecSQL(QStringLiteral("INSERT INTO parent VALUES (7)"), {});
        // From the separate connection, the uncommitted row is not visible.
        QCOMPARE(countRows(m_database, QStringLiteral("parent")), 0);
        (commit ? form.acCommit : form.acRollback)->trigger();
        QCOMPARE(form.Status(1), QStringLiteral(" Ready"));
        QVERIFY(!connection->InTransaction());
        QVERIFY(form.acStartTransaction->isEnabled());
        QVERIFY(!form.acCommit->isEnabled());
        // 1 row after Commit and 0 after Rollback.
        QCOMPARE(countRows(m_database, QStringLiteral("parent")), rowsAfter);
    }

    // The commit fails on a deferred foreign key, and the test checks that the transaction stays
    // open and shown until Rollback.
    void aFailedCommitLeavesTheTransactionShown()
    {
        TMainForm form;
        form.show();
        openShop(form);
        makeTab(form, QStringLiteral("new query"));
        TConnection *connection = form.RezovuziFile()->Connection();
        // Foreign keys are turned on for this connection, so the deferred constraint is checked at
        // commit.
        connection->ExecSQL(QStringLiteral("PRAGMA foreign_keys = ON"), {});
        form.acStartTransaction->trigger();
        // Parent 99 does not exist, but the insert succeeds because the check is deferred.
        connection->ExecSQL(QStringLiteral("INSERT INTO child VALUES (1, 99)"), {});
        DialogRecorder dialogs;
        form.acCommit->trigger();
        // The failed commit shows exactly one message, which names the foreign key.
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY2(dialogs.Messages.first().contains(QStringLiteral("FOREIGN KEY")), qPrintable(dialogs.Messages.first()));
        // The transaction stays open after the failed commit, so Rollback can still end it.
        QVERIFY(connection->InTransaction());
        QCOMPARE(form.Status(1), QStringLiteral(" Transaction"));
        QVERIFY(form.acRollback->isEnabled());
        form.acRollback->trigger();
        QCOMPARE(form.Status(1), QStringLiteral(" Ready"));
        // After Rollback no child row remains.
        QCOMPARE(countRows(m_database, QStringLiteral("child")), 0);
    }

    // A transaction whose connection the server ended: Commit says its
    // changes went with it and that Rollback ends it, and the transaction
    // stays shown; Rollback ends
    // it without a word, makes the connection anew and reads the tabs'
    // rows again.
    void rollbackEndsATransactionLostWithItsConnection()
    {
        REQUIRE_MARIADB();
        MariaDBDatabase database;
        database.Exec(QStringLiteral("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(10))"));
        database.Exec(QStringLiteral("INSERT INTO items VALUES (1, 'bolt'), (2, 'nut')"));
        TConnectionMySQL mysql;
        mysql.SetHost(database.Server().Host);
        mysql.SetPort(database.Server().Port);
        mysql.SetDatabaseName(database.Name());
        mysql.SetUserName(database.Server().User);
        mysql.SetSavePassword(true);
        // The password is stored encoded by `EncodeToken`, so the saved connection can reconnect
        // without asking.
        mysql.SetPassword(EncodeToken(database.Server().Password));
        WriteFile(saved(QStringLiteral("store")), SavedConnectionLines(mysql).join(QStringLiteral("\r\n")).toUtf8());
        TMainForm form;
        form.show();
        form.LoadConnectionList();
        form.OpenConnection(QStringLiteral("store"));
        select(form, QStringLiteral("items"));
        form.acOpenTableExecute();
        auto *tab = qobject_cast<TTableTab *>(form.GetActiveTab());
        QVERIFY(tab && tab->DataSet() && tab->DataSet()->Active());
        TConnection *connection = form.RezovuziFile()->Connection();
        form.acStartTransaction->trigger();
        // Row 3 is inserted inside the transaction and is lost with the session.
        connection->ExecSQL(QStringLiteral("INSERT INTO items VALUES (3, 'pin')"), {});
        // The form's own connection reports its session id, so the other session can end exactly
        // that one; the dataset is destroyed before the kill.
        std::unique_ptr<TDataSet> id(connection->CreateQuery(nullptr, QStringLiteral("SELECT CONNECTION_ID()"), {}));
        id->Open();
        const QString session = id->Fields()[0]->AsString();
        id.reset();
        database.Exec(QStringLiteral("KILL ") + session);
        // the server has closed its end, as it has by the time a user acts again
        QTRY_COMPARE(database.Rows(QStringLiteral("SELECT count(*) FROM information_schema.processlist WHERE id = ") + session),
                     QStringList{"0"});
        // Row 4 is committed from another session while the form's session is gone, so a re-read
        // must show it.
        database.Exec(QStringLiteral("INSERT INTO items VALUES (4, 'cap')"));

        DialogRecorder dialogs;
        // Commit explains the loss and points to Rollback, and leaves the transaction shown.
        form.acCommit->trigger();
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY2(dialogs.Messages.first().contains(QStringLiteral("lost, and with it the changes of the open transaction")),
                 qPrintable(dialogs.Messages.first()));
        // what ends it is the command beside Commit
        QVERIFY2(dialogs.Messages.first().contains(QStringLiteral("Rollback ends the transaction")),
                 qPrintable(dialogs.Messages.first()));
        QCOMPARE(form.Status(1), QStringLiteral(" Transaction"));
        QVERIFY(form.acRollback->isEnabled());

        form.acRollback->trigger();
        // Rollback adds no message to the one from Commit.
        QCOMPARE(dialogs.Messages.size(), 1);
        QCOMPARE(form.Status(1), QStringLiteral(" Ready"));
        QVERIFY(!connection->InTransaction());
        QVERIFY(form.acStartTransaction->isEnabled());
        QVERIFY(!form.acRollback->isEnabled());
        // The table tab read its rows again on the new connection: 1, 2 and 4, without the lost 3.
        QCOMPARE(tab->DataSet()->RecordCount(), 3);
        QCOMPARE(database.Rows(QStringLiteral("SELECT id FROM items ORDER BY id")), (QStringList{"1", "2", "4"}));
        // The remade connection is out of any transaction, so row 5 is visible to the other
        // session at once.
        connection->ExecSQL(QStringLiteral("INSERT INTO items VALUES (5, 'pin')"), {});
        QCOMPARE(database.Rows(QStringLiteral("SELECT id FROM items ORDER BY id")), (QStringList{"1", "2", "4", "5"}));
    }

    // The table and the column named select are double-quoted in the SQL, while the parameter
    // names (":select") are not.
    void scriptTableAs_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("DROP") << "DROP" << "DROP TABLE \"order items\"";
        QTest::newRow("SELECT") << "SELECT" << "SELECT * FROM \"order items\"";
        QTest::newRow("INSERT") << "INSERT"
                                << "INSERT INTO \"order items\"(\nid,\n\"select\",\nqty\n)\nVALUES (\n:id,\n:select,\n:qty\n)";
        QTest::newRow("UPDATE") << "UPDATE"
                                << "UPDATE \"order items\"\nSET id=:id,\n\"select\"=:select,\nqty=:qty\nWHERE conditions";
        QTest::newRow("DELETE") << "DELETE" << "DELETE FROM \"order items\"\nWHERE conditions";
    }
    // Runs each Script table as entry on "order items"; each opens a new query tab holding the
    // script.
    void scriptTableAs()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        TMainForm form;
        form.show();
        openShop(form);
        select(form, QStringLiteral("order items"));
        QVERIFY(!form.mnuCreate->isEnabled());
        QAction *script = nullptr;
        // Entries are matched by their text; with duplicates, the last one wins.
        for (QAction *action : form.mnuScript->actions())
            if (action->text() == item)
                script = action;
        QVERIFY(script);
        script->trigger();
        auto *query = qobject_cast<TNewQueryTab *>(form.GetActiveTab());
        QVERIFY(query);
        QCOMPARE(query->Description(), QStringLiteral("New query"));
        // "\r\n" is turned into "\n" before comparing, so only the text counts, not the line
        // endings the tab uses.
        QCOMPARE(query->SQLText().replace(QLatin1String("\r\n"), QLatin1String("\n")), text);
        QCOMPARE(query->History()->Count(), 1);
        // The script is also the tab's single history entry, with its lines joined by "\n".
        QCOMPARE(query->History()->Items(0)->SQL().join(QLatin1Char('\n')), text);
    }

    // Each row is one input line and the line expected after masking.
    void passwordsAreMasked_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("password line") << "Password: c2VjcmV0" << "Password: ****";
        QTest::newRow("empty password") << "Password: " << "Password: ";
        QTest::newRow("user name") << "UserName: pwdadmin" << "UserName: pwdadmin";
        QTest::newRow("connection string") << "  Provider=SQLOLEDB;Password=secret;PWD=other;Data Source=x"
                                           << "  Provider=SQLOLEDB;Password=****;PWD=****;Data Source=x";
        QTest::newRow("database name") << "Database name: /data/shop.db" << "Database name: /data/shop.db";
        // a connection string's password is masked whole, as ODBC and OLE DB read its value
        QTest::newRow("braces") << "  DRIVER={SQLite3};PWD={se;cret};Database=x" << "  DRIVER={SQLite3};PWD=****;Database=x";
        // Inside braces, "}}" stands for one '}', so the value runs to the single '}' before ';',
        // and all of it becomes "****".
        QTest::newRow("doubled closing braces") << "PWD={a}};b}}c};UID=u" << "PWD=****;UID=u";
        QTest::newRow("text after the closing brace") << "PWD={a}b;UID=u" << "PWD=****;UID=u";
        // With no closing brace, everything after the key is masked, the following pairs included.
        QTest::newRow("an unclosed brace runs to the end") << "PWD={se;cret;UID=u" << "PWD=****";
        QTest::newRow("double quotes") << "Password=\"se;cret\";Data Source=x" << "Password=****;Data Source=x";
        // Inside single quotes, "''" stands for one quote, so the value ends only at the lone
        // quote before ';'.
        QTest::newRow("single quotes, one doubled inside") << "Password='it'';s';User ID=u" << "Password=****;User ID=u";
        // The blanks before '=' stay, and the value is masked up to the ';', its trailing blank
        // included.
        QTest::newRow("Pwd with blanks around") << "Pwd = se cret ;UID=u" << "Pwd = ****;UID=u";
        QTest::newRow("PASSWORD in capitals") << "Provider=SQLOLEDB;PASSWORD=x;Data Source=y"
                                              << "Provider=SQLOLEDB;PASSWORD=****;Data Source=y";
        // The key ends in Password, so it is masked too, but an unquoted value ends at the first
        // ';' and "cret" stays.
        QTest::newRow("a key ending in Password") << "Jet OLEDB:Database Password=se;cret"
                                                  << "Jet OLEDB:Database Password=****;cret";
        // Pairs inside a quoted value are masked as well, and the quotes around that value are
        // kept.
        QTest::newRow("a connection string inside a value")
            << "Provider=MSDASQL;Extended Properties=\"DSN=shop;PWD={a;b}\";Mode=Read"
            << "Provider=MSDASQL;Extended Properties=\"DSN=shop;PWD=****\";Mode=Read";
        QTest::newRow("quotes doubled inside a quoted value")
            << "Extended Properties=\"UID=x;Password=\"\"a;b\"\"\";Mode=Read"
            << "Extended Properties=\"UID=x;Password=****\";Mode=Read";
        QTest::newRow("a connection string as a value without quotes")
            << "Provider=MSDASQL;Extended Properties=PWD=secret ;Mode=Read"
            << "Provider=MSDASQL;Extended Properties=PWD=****;Mode=Read";
        // A value spanning a line break is masked whole.
        QTest::newRow("a password holding a line break") << "Password: se\ncret" << "Password: ****";
        // "pwd" as a value of UID is not a key and stays, and an empty PWD value stays empty.
        QTest::newRow("other values and an empty password stay") << "Data Source={C:\\db;x};UID=\"pwd\";PWD="
                                                                 << "Data Source={C:\\db;x};UID=\"pwd\";PWD=";
    }
    void passwordsAreMasked()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        // Each row masks a single line through `MaskPasswords`.
        QCOMPARE(MaskPasswords({line}), QStringList{shown});
    }

    // Help is checked twice: first without a help file, then with one written where the program
    // looks for it.
    void helpOpensTheHelpFileWhenThereIsOne()
    {
        TMainForm form;
        const QString help = TMainForm::HelpFileName();
        // The test relies on starting with no help file, so it fails at once if one is already
        // there.
        QVERIFY2(!QFile::exists(help), "the test's program folder holds no help file");
        UrlCatcher catcher;
        // `file:` URLs the program asks to open reach `catcher.open` instead of the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        {
            DialogRecorder dialogs;
            form.acHelp->trigger();
            // Without the file, Help shows one message naming the missing path and opens nothing.
            QCOMPARE(dialogs.Messages.size(), 1);
            QVERIFY(dialogs.Messages.first().contains(help));
        }
        QVERIFY(catcher.urls.isEmpty());
        WriteFile(help, "help");
        form.acHelp->trigger();
        // The file and the handler are removed before the comparison, so a failure leaves neither
        // behind.
        QFile::remove(help);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // With the file present, Help asks to open exactly that file's URL, once.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(help)});
    }
};

// Makes the application object and runs every slot; the `.moc` include is needed because this
// source file defines `Q_OBJECT` classes.
QTEST_MAIN(TestMainActions)
#include "tst_mainactions.moc"

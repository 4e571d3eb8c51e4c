#include "app/datapath.h"
#include "app/dialogs/editform.h"
#include "app/mainform.h"
#include "app/rezovuzifile.h"
#include "app/tabs/querytab.h"
#include "app/tabs/tabletab.h"
#include "data/connection/connection.h"
#include "foundation/controls/extcontrols.h"
#include "data/kinds/txt/connectiontxt.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/widgets/dbgrideh.h"
#include "support/dialogrecorder.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"

#include <QtSql>
#include <QtTest>
#include <QtWidgets>

#include <Qsci/qsciscintilla.h>

#include <optional>

namespace {

// The names of the shown rows, in order.
QStringList shownNames(TDataSet *dataSet)
{
    QStringList names;
    if (!dataSet || !dataSet->Active())
        return names;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        names << dataSet->FieldByName(QStringLiteral("name"))->AsString();
    return names;
}

QStringList historyTexts(const TTableTab *tab)
{
    QStringList texts;
    for (int i = 0; i < tab->History()->Count(); ++i)
        texts << tab->History()->Items(i)->SQL().join(QLatin1Char('\n'));
    return texts;
}

QStringList messages(TTableTab *tab)
{
    return tab->TableFrame()->Memo1->toPlainText().split(QLatin1Char('\n'));
}

// A key pressed in the grid, as the user presses it with the focus there.
void press(TDBGridEh *grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    grid->setFocus();
    QTest::keyClick(grid, key, modifiers);
}

// A value typed into the current cell of the grid and confirmed with Enter.
void typeInCell(TDBGridEh *grid, const QString &text)
{
    grid->setFocus();
    QTest::keyClick(grid, text.at(0).toLatin1());
    auto *editor = grid->findChild<QLineEdit *>();
    QVERIFY(editor && editor->isVisible());
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

// F2 on the grid's current cell, then text typed over its value: the editor
// stays open with the focus, as when the user has not left the cell yet.
QLineEdit *typeWithoutLeaving(TDBGridEh *grid, const QString &text)
{
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = grid->findChild<QLineEdit *>();
    if (!editor || !editor->isVisible())
        return nullptr;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    return editor;
}

// Runs a command with the focus in the cell's editor: a shortcut typed
// there ("Ctrl+Q"), an action of the menus by its name ("acExport"), or the
// main window closing ("close").
void runCommand(TMainForm *form, QWidget *editor, const QString &command)
{
    if (command == QLatin1String("close")) {
        form->close();
    } else if (command.startsWith(QLatin1String("ac"))) {
        form->findChild<QAction *>(command)->trigger();
    } else {
        const QKeySequence keys(command);
        QTest::keyClick(editor, Qt::Key(keys[0].key()), keys[0].keyboardModifiers());
    }
}

} // namespace

class TestTableTab : public QObject
{
    Q_OBJECT
private:
    std::optional<TemporaryHome> m_home;
    TMainForm *m_form = nullptr;

    QByteArray savedText(const QByteArray &tabs = QByteArray()) const
    {
        return SavedSQLiteText(m_home->filePath(QStringLiteral("shop.db")), tabs);
    }

    // The workspace of "shop", with the tabs of its saved file.
    void openShop(const QByteArray &tabs = QByteArray())
    {
        WriteFile(GetDataPath() + QStringLiteral("shop.tvlnk"), savedText(tabs));
        m_form = new TMainForm;
        m_form->show();
        m_form->OpenConnection(QStringLiteral("shop"));
    }

    // Opens a table from the tree, as Open table does.
    TTableTab *openTable(const QString &table)
    {
        QTreeWidgetItem *tables = m_form->treeDb->topLevelItem(0)->child(0);
        for (int i = 0; i < tables->childCount(); ++i)
            if (tables->child(i)->text(0) == table)
                m_form->treeDb->setCurrentItem(tables->child(i));
        m_form->acOpenTableExecute();
        return qobject_cast<TTableTab *>(m_form->GetActiveTab());
    }

    // The table "parts" opened in a tab, the focus in its grid, its record in
    // edit with the label that must not be null cleared.
    TTableTab *openPartsWithALabelCleared()
    {
        onShop({QStringLiteral("CREATE TABLE parts (id INTEGER PRIMARY KEY, label TEXT NOT NULL)"),
                QStringLiteral("INSERT INTO parts VALUES (1, 'bolt')")});
        openShop();
        TTableTab *tab = openTable(QStringLiteral("parts"));
        if (!tab || !tab->DataSet() || !tab->DataSet()->Active() || !QTest::qWaitForWindowActive(m_form))
            return nullptr;
        tab->Grid()->setFocus();
        tab->DataSet()->Edit();
        tab->DataSet()->FieldByName(QStringLiteral("label"))->Clear();
        return tab;
    }

    // The rows of the customers table as the database has them.
    QStringList storedCustomers() const
    {
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(m_home->filePath(QStringLiteral("shop.db")));
            db.open();
            QSqlQuery q(QStringLiteral("SELECT id, name FROM customers ORDER BY id"), db);
            while (q.next())
                rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return rows;
    }

    // The customers table in a tab, the focus in its grid on the name of row.
    TDBGridEh *customersGrid(int row)
    {
        openShop();
        TTableTab *tab = openTable(QStringLiteral("customers"));
        if (!tab || !QTest::qWaitForWindowActive(m_form))
            return nullptr;
        TDBGridEh *grid = tab->Grid();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, 1));
        return grid;
    }

    // Statements run on the test database, as another program would run them.
    void onShop(const QStringList &statements) const
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(m_home->filePath(QStringLiteral("shop.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString &statement : statements)
                QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }

    // The table "many" of numbered rows: id 1 named "row 1", and so on.
    void makeManyRows(int rows) const
    {
        onShop({QStringLiteral("CREATE TABLE many (id INTEGER PRIMARY KEY, name TEXT)"),
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO many SELECT i, 'row ' || i FROM n").arg(rows)});
    }

    // A value the database holds, as the sqlite3 client reads it.
    QString stored(const QString &select) const
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {m_home->filePath(QStringLiteral("shop.db")), select});
        if (!sqlite.waitForFinished(60000))
            return QStringLiteral("sqlite3 did not finish");
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }

    // Runs the active table tab with a filter, as the Execute action does.
    static void run(TMainForm *form, TTableTab *tab, const QString &filter)
    {
        tab->TableFrame()->eFilter->setText(filter);
        form->acExecute->trigger();
    }

private slots:
    void init()
    {
        m_home.emplace();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(m_home->filePath(QStringLiteral("shop.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO customers VALUES (1, 'Ann'), (2, 'bob'), (3, 'Cid')")));
            // the same rows in a table without a key
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE plain (name TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO plain (rowid, name) VALUES (1, 'Ann'), (2, 'bob'), (3, 'Cid')")));
            // two rows without a key whose values show alike
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE alike (name TEXT, v REAL)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO alike (rowid, name, v) VALUES (1, 'bob', 0.1 + 0.2), (2, 'bob', 0.3), "
                                          "(3, 'Cid', 0.5)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }
    void cleanup()
    {
        delete m_form;
        m_form = nullptr;
        m_home.reset();
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("none") << QString() << QStringList{"Ann", "bob", "Cid"} << QStringList();
        QTest::newRow("condition") << "id > 1" << QStringList{"bob", "Cid"} << QStringList{"id > 1"};
        QTest::newRow("kept as typed") << "  name LIKE 'a%' " << QStringList{"Ann"} << QStringList{"  name LIKE 'a%' "};
        QTest::newRow("no row") << "id > 9" << QStringList() << QStringList{"id > 9"};
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        QFETCH(QStringList, history);
        openShop();
        TTableTab *tab = openTable(QStringLiteral("customers"));
        QVERIFY(tab);
        QCOMPARE(tab->Description(), QStringLiteral("customers"));
        QCOMPARE(tab->TableName(), QStringLiteral("customers"));
        QVERIFY(tab->TableFrame()->pTop->isVisible());
        run(m_form, tab, filter);
        QCOMPARE(shownNames(tab->DataSet()), names);
        QCOMPARE(historyTexts(tab), history);
        QCOMPARE(tab->HistoryIndex, history.size() - 1);
        QCOMPARE(messages(tab).size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^Open time: \\d+ ms$")).match(messages(tab).first()).hasMatch(),
                 qPrintable(messages(tab).first()));
        QCOMPARE(tab->TableFrame()->PageControl1->currentWidget(), tab->TableFrame()->tabData);
        QCOMPARE(m_form->Status(0), QStringLiteral(" Ready"));
    }

    void errorsGiveOneLine_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing table") << "gone" << QString() << "Error: no such table: gone";
        QTest::newRow("filter the table rejects") << "customers" << "nope = 1" << "Error: no such column: nope";
    }
    void errorsGiveOneLine()
    {
        QFETCH(QString, table);
        QFETCH(QString, filter);
        QFETCH(QString, message);
        openShop();
        TTableTab *tab = openTable(QStringLiteral("customers"));
        run(m_form, tab, QStringLiteral("id > 2"));
        tab->SetTableName(table);
        run(m_form, tab, filter);
        QCOMPARE(messages(tab).size(), 1);
        QVERIFY2(messages(tab).first().startsWith(message), qPrintable(messages(tab).first()));
        QCOMPARE(tab->TableFrame()->PageControl1->currentWidget(), tab->TableFrame()->tabMessages);
        QCOMPARE(historyTexts(tab), QStringList{"id > 2"});
        QVERIFY(!tab->IsActionEnabled(taPrint));
    }

    void theSameFilterInAnotherCaseMovesToTheEnd()
    {
        openShop();
        TTableTab *tab = openTable(QStringLiteral("customers"));
        run(m_form, tab, QStringLiteral("name = 'Ann'"));
        run(m_form, tab, QStringLiteral("id > 0"));
        run(m_form, tab, QStringLiteral(" NAME = 'Ann'"));
        QCOMPARE(historyTexts(tab), (QStringList{"id > 0", "name = 'Ann'"}));
        QCOMPARE(tab->HistoryIndex, 1);
        QCOMPARE(shownNames(tab->DataSet()), QStringList{"Ann"});
    }

    void backAndForwardWalkTheFilters()
    {
        openShop();
        TTableTab *tab = openTable(QStringLiteral("customers"));
        for (const char *filter : {"id = 1", "id = 2", "id = 3"})
            run(m_form, tab, QLatin1String(filter));
        QVERIFY(m_form->acBack->isEnabled());
        QVERIFY(!m_form->acForward->isEnabled());
        m_form->acBack->trigger();
        m_form->acBack->trigger();
        QCOMPARE(tab->TableFrame()->eFilter->text(), QStringLiteral("id = 1"));
        QCOMPARE(tab->TableFrame()->eFilter->cursorPosition(), 6);
        QVERIFY(!m_form->acBack->isEnabled());
        m_form->acForward->trigger();
        QCOMPARE(tab->TableFrame()->eFilter->text(), QStringLiteral("id = 2"));
        QVERIFY(m_form->acForward->isEnabled());
        // going back does not run the filter: the rows stay those of the last run
        QCOMPARE(shownNames(tab->DataSet()), QStringList{"Cid"});
    }

    void aRestoredTabRunsItsLastFilter()
    {
        openShop("  object TTableTab\r\n"
                 "    Description = 'People'\r\n"
                 "    History = <\r\n"
                 "      item\r\n        SQL.Strings = (\r\n          'id = 1')\r\n      end\r\n"
                 "      item\r\n        SQL.Strings = (\r\n          '  id >= 2  ')\r\n      end>\r\n"
                 "    Columns = <\r\n      item\r\n        FieldName = 'ID'\r\n        Width = 44\r\n      end\r\n"
                 "      item\r\n        FieldName = 'NAME'\r\n        Width = 150\r\n      end>\r\n"
                 "    EditItems = <>\r\n    EditorHeight = 49\r\n    RowHeight = 18\r\n"
                 "    TableName = 'customers'\r\n  end\r\n");
        auto *tab = qobject_cast<TTableTab *>(m_form->GetActiveTab());
        QVERIFY(tab);
        QCOMPARE(tab->TableFrame()->eFilter->text(), QStringLiteral("id >= 2"));
        QCOMPARE(tab->HistoryIndex, 1);
        QCOMPARE(shownNames(tab->DataSet()), (QStringList{"bob", "Cid"}));
        QCOMPARE(tab->Grid()->columnWidth(1), 150);
        QVERIFY(!tab->CanRename());
        // the run at load does not add the filter again
        QCOMPARE(tab->History()->Count(), 2);
    }

    // The filter box stands right on the pages: no bar and no grip between them.
    void noBarBetweenTheFilterAndTheGrid()
    {
        openShop();
        TTableTab *tab = openTable(QStringLiteral("customers"));
        QVERIFY(tab);
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        TDatasetFrame *frame = tab->TableFrame();
        const QSplitterHandle *handle = frame->Splitter1->handle(1);
        const QImage image = frame->grab().toImage();
        const QColor shadow = handle->palette().color(QPalette::Dark);
        for (const QPoint &dot : TSplitter::GripDots(handle->rect(), false))
            QVERIFY(image.pixel(handle->mapTo(frame, dot)) != shadow.rgb());
    }

    void copyingOpensTheSameTableUnfiltered()
    {
        openShop();
        TTableTab *tab = openTable(QStringLiteral("customers"));
        run(m_form, tab, QStringLiteral("id = 2"));
        m_form->acCopyTab->trigger();
        auto *copy = qobject_cast<TTableTab *>(m_form->GetActiveTab());
        QVERIFY(copy && copy != tab);
        QCOMPARE(m_form->pageTabs->count(), 2);
        QCOMPARE(m_form->pageTabs->tabText(1), QStringLiteral("Copy of customers"));
        QCOMPARE(copy->TableName(), QStringLiteral("customers"));
        QCOMPARE(copy->TableFrame()->eFilter->text(), QString());
        QCOMPARE(copy->History()->Count(), 0);
        QCOMPARE(shownNames(copy->DataSet()), (QStringList{"Ann", "bob", "Cid"}));
        QCOMPARE(shownNames(tab->DataSet()), QStringList{"bob"});
    }
    void closingATabWithARecordThatCannotBePostedKeepsIt()
    {
        TTableTab *tab = openPartsWithALabelCleared();
        QVERIFY(tab);
        TDataSet *data = tab->DataSet();
        DialogRecorder recorder;
        m_form->acCloseTab->trigger();
        QCOMPARE(recorder.Messages.size(), 1);
        QCOMPARE(m_form->pageTabs->count(), 1);
        QCOMPARE(m_form->GetActiveTab(), tab);
        QCOMPARE(data->State(), dsEdit);

        data->FieldByName(QStringLiteral("label"))->SetAsString(QStringLiteral("nut"));
        m_form->acCloseTab->trigger();
        QCOMPARE(m_form->pageTabs->count(), 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(m_home->filePath(QStringLiteral("shop.db")));
            QVERIFY(db.open());
            QSqlQuery q(QStringLiteral("SELECT label FROM parts"), db);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("nut"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    // Rollback refreshes the table tab: the row the user was on stays the
    // current row where it still exists, though rows before it went.
    void rollbackKeepsTheUsersRow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("found by its key") << "customers" << QStringList{"Zed", "Ann", "bob", "Cid"};
        QTest::newRow("a table without a key: by its values") << "plain" << QStringList{"Zed", "Ann", "bob", "Cid"};
        // 0.1 + 0.2 shows as 0.3 too, but is not the user's row
        QTest::newRow("by its exact values") << "alike" << QStringList{"Zed", "bob", "bob", "Cid"};
    }
    void rollbackKeepsTheUsersRow()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, shown);
        openShop();
        TTableTab *tab = openTable(table);
        QVERIFY(tab);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        TDBGridEh *grid = tab->Grid();
        grid->setFocus();
        m_form->acStartTransaction->trigger();
        QCOMPARE(m_form->RezovuziFile()->Connection()->ExecSQL(
                     QStringLiteral("INSERT INTO %1 (rowid, name) VALUES (0, 'Zed')").arg(table), {}),
                 -1);
        QTest::keyClick(grid, Qt::Key_F9);
        QCOMPARE(shownNames(tab->DataSet()), shown);
        tab->DataSet()->First();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_End);
        QCOMPARE(tab->DataSet()->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("bob"));
        const QModelIndex cell = grid->currentIndex();
        QCOMPARE(cell.row(), 2);
        m_form->acRollback->trigger();
        QCOMPARE(tab->DataSet()->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("bob"));
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(grid->currentIndex().column(), cell.column());
    }

    // Rollback refreshes every tab: on a table of many rows, each tab keeps
    // its row current and in sight, where the view stood, with the column
    // widths the user set, and Down goes on from there. The table tab's row
    // was edited in the transaction and shows its value from before.
    void rollbackLeavesEveryTabWhereItStood()
    {
        makeManyRows(5000);
        openShop();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        m_form->acNewQueryExecute();
        auto *query = qobject_cast<TQueryTab *>(m_form->GetActiveTab());
        QVERIFY(query);
        QsciScintilla *editor = query->QueryFrame()->eSQL;
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("SELECT * FROM many"));
        QTest::keyClick(editor, Qt::Key_F9);
        TTableTab *table = openTable(QStringLiteral("many"));
        QVERIFY(table);
        // each grid's row reached by paging down, the rows read as the view needs them
        struct Place
        {
            QWidget *sheet;
            TDBGridEh *grid;
            QModelIndex cell;
            int top;
        };
        QList<Place> places;
        for (auto [tab, row] : {std::pair<TDatasetTab *, int>{table, 3211}, {query, 1500}}) {
            QWidget *sheet = tab->Frame()->parentWidget();
            m_form->pageTabs->setCurrentWidget(sheet);
            TDBGridEh *grid = tab->Grid();
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, 1));
            for (int step = 0; step < 1000 && grid->currentIndex().row() < row; ++step)
                press(grid, Qt::Key_PageDown);
            QVERIFY(grid->currentIndex().row() >= row);
            grid->setColumnWidth(1, 222);
            places << Place{sheet, grid, grid->currentIndex(), grid->rowAt(0)};
        }
        m_form->pageTabs->setCurrentWidget(table->Frame()->parentWidget());
        m_form->acStartTransaction->trigger();
        TDBGridEh *grid = table->Grid();
        const int id = grid->OpenDataSet()->FieldByName(QStringLiteral("id"))->AsInteger();
        typeInCell(grid, QStringLiteral("edited"));
        QCOMPARE(stored(QStringLiteral("SELECT name FROM many WHERE id = %1").arg(id)), QStringLiteral("row %1").arg(id));
        DialogRecorder recorder;
        m_form->acRollback->trigger();
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(grid->OpenDataSet()->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("row %1").arg(id));
        for (const Place &place : std::as_const(places)) {
            TDBGridEh *shown = place.grid;
            m_form->pageTabs->setCurrentWidget(place.sheet);
            QCOMPARE(shown->currentIndex(), place.cell);
            QCOMPARE(shown->rowAt(0), place.top);
            QVERIFY(shown->viewport()->rect().contains(shown->visualRect(place.cell)));
            QCOMPARE(shown->columnWidth(1), 222);
            const int at = shown->OpenDataSet()->FieldByName(QStringLiteral("id"))->AsInteger();
            QCOMPARE(at, place.cell.row() + 1);
            press(shown, Qt::Key_Down);
            QCOMPARE(shown->currentIndex().row(), place.cell.row() + 1);
            QCOMPARE(shown->OpenDataSet()->FieldByName(QStringLiteral("id"))->AsInteger(), at + 1);
        }
    }

    // Return after typing in a cell takes the value first: the value editor
    // it opens shows what was typed.
    void returnAfterTypingShowsTheTypedValue_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void returnAfterTypingShowsTheTypedValue()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        onShop({QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"),
                QStringLiteral("INSERT INTO notes VALUES (1, 'first'), (2, 'other')")});
        openShop();
        TTableTab *tab = openTable(QStringLiteral("notes"));
        QVERIFY(tab);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        TDBGridEh *grid = tab->Grid();
        QStringList shown;
        DialogRecorder recorder([&](QDialog &dialog) {
            if (auto *form = qobject_cast<TEditForm *>(&dialog))
                shown << form->SynEdit1->text();
            return int(mrCancel);
        });
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        tab->TableFrame()->mnuMemo->trigger();
        QTest::keyClick(grid, 's');
        auto *editor = grid->findChild<QLineEdit *>();
        QVERIFY(editor && editor->isVisible());
        QTest::keyClicks(editor, QStringLiteral("econd "));
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_Adiaeresis, QStringLiteral("ä"), Qt::NoModifier);
        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(shown, QStringList{QStringLiteral("second ä")});
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(stored(QStringLiteral("SELECT body FROM notes ORDER BY id")), QStringLiteral("second ä\nother"));
    }

    // Rollback looks for the user's row near where it was: one that is gone
    // does not read the rest of a large table, one that moved is found.
    void rollbackLooksForTheRowNearby_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("row");
        QTest::newRow("the user's row is gone") << "INSERT INTO many VALUES (0, 'new')" << 0 << 0;
        QTest::newRow("rows before it come back") << "DELETE FROM many WHERE id <= 100" << 400 << 399;
    }
    void rollbackLooksForTheRowNearby()
    {
        QFETCH(QString, change);
        QFETCH(int, id);
        QFETCH(int, row);
        const int rows = 20000;
        makeManyRows(rows);
        openShop();
        TTableTab *tab = openTable(QStringLiteral("many"));
        QVERIFY(tab);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        m_form->acStartTransaction->trigger();
        m_form->RezovuziFile()->Connection()->ExecSQL(change, {});
        press(tab->Grid(), Qt::Key_F9);
        TDataSet *data = tab->DataSet();
        QVERIFY(data->Locate(QStringLiteral("id"), id, {}));
        m_form->acRollback->trigger();
        QCOMPARE(data->RecNo(), row + 1);
        QVERIFY2(data->FetchedRecordCount() < rows, qPrintable(QString::number(data->FetchedRecordCount())));
        if (id > 0)
            QCOMPARE(data->FieldByName(QStringLiteral("id"))->AsInteger(), id);
    }

    // F9 with a record that cannot be posted: the error is shown, the record
    // stays in edit, and the wait cursor goes.
    void aFailedPostBeforeARefreshResetsTheCursor()
    {
        TTableTab *tab = openPartsWithALabelCleared();
        QVERIFY(tab);
        const auto cancelEdit = qScopeGuard([tab] { tab->DataSet()->Cancel(); });
        DialogRecorder recorder;
        QTest::keyClick(tab->Grid(), Qt::Key_F9);
        QCOMPARE(recorder.Messages.size(), 1);
        QVERIFY2(recorder.Messages.first().contains(QStringLiteral("NOT NULL")), qPrintable(recorder.Messages.first()));
        QCOMPARE(tab->DataSet()->State(), dsEdit);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(m_form->Status(0), QStringLiteral(" Ready"));
    }

    // Insert gives a new row before the current one, Down on the last row
    // one after it; what is typed into it is posted there when the user
    // leaves it.
    void newRowsByKeys_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("newRow");
        QTest::addColumn<int>("leave");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("Insert on the first row")
            << 0 << int(Qt::Key_Insert) << 0 << int(Qt::Key_Down) << QStringList{"Dee", "Ann", "bob", "Cid"};
        QTest::newRow("Insert on the last row")
            << 2 << int(Qt::Key_Insert) << 2 << int(Qt::Key_Up) << QStringList{"Ann", "bob", "Dee", "Cid"};
        QTest::newRow("Down on the last row")
            << 2 << int(Qt::Key_Down) << 3 << int(Qt::Key_Up) << QStringList{"Ann", "bob", "Cid", "Dee"};
    }
    void newRowsByKeys()
    {
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, newRow);
        QFETCH(int, leave);
        QFETCH(QStringList, shown);
        TDBGridEh *grid = customersGrid(row);
        QVERIFY(grid);
        DialogRecorder recorder;
        press(grid, Qt::Key(key));
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(grid->currentIndex(), grid->model()->index(newRow, 1));
        QCOMPARE(grid->model()->headerData(newRow, Qt::Vertical).toString(), QStringLiteral("*"));
        QCOMPARE(grid->OpenDataSet()->State(), dsInsert);
        typeInCell(grid, QStringLiteral("Dee"));
        press(grid, Qt::Key(leave));
        QCOMPARE(grid->OpenDataSet()->State(), dsBrowse);
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(grid->currentIndex().row(), leave == Qt::Key_Up ? newRow - 1 : newRow + 1);
        QStringList names;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            names << grid->model()->index(r, 1).data().toString();
        QCOMPARE(names, shown);
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(storedCustomers(), (QStringList{"1|Ann", "2|bob", "3|Cid", "4|Dee"}));
    }

    // Insert on a table of many rows still being read puts the new row
    // before the current one, where it stays, current and in sight, while
    // the grid reads on; what is typed into it is posted there, and every
    // other row of the table comes once.
    void insertOnATableStillBeingRead_data()
    {
        QTest::addColumn<bool>("readOn");
        QTest::newRow("the grid reads on while the row is new") << true;
        QTest::newRow("the rest is read after the post") << false;
    }
    void insertOnATableStillBeingRead()
    {
        QFETCH(bool, readOn);
        const int rows = 3000;
        makeManyRows(rows);
        openShop();
        TTableTab *tab = openTable(QStringLiteral("many"));
        QVERIFY(tab);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        TDBGridEh *grid = tab->Grid();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        for (int i = 0; i < 4; ++i)
            press(grid, Qt::Key_Down);
        QVERIFY(grid->Model()->canFetchMore(QModelIndex()));
        DialogRecorder recorder;
        press(grid, Qt::Key_Insert);
        const QModelIndex cell = grid->model()->index(4, 1);
        QCOMPARE(grid->currentIndex(), cell);
        QCOMPARE(grid->model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("*"));
        QCOMPARE(grid->model()->index(5, 1).data().toString(), QStringLiteral("row 5"));
        if (readOn) {
            grid->FetchToEnd(TDBGridEh::TFetchEnd::Stay);
            QTRY_VERIFY(!grid->Fetching());
            QCOMPARE(grid->model()->rowCount(), rows + 1);
        }
        QCOMPARE(grid->currentIndex(), cell);
        QCOMPARE(grid->OpenDataSet()->State(), dsInsert);
        QVERIFY(grid->viewport()->rect().contains(grid->visualRect(cell)));
        typeInCell(grid, QStringLiteral("Dee"));
        press(grid, Qt::Key_Down);
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(grid->OpenDataSet()->State(), dsBrowse);
        QCOMPARE(grid->currentIndex(), grid->model()->index(5, 1));
        QCOMPARE(grid->OpenDataSet()->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("row 5"));
        QCOMPARE(grid->model()->index(4, 1).data().toString(), QStringLiteral("Dee"));
        QCOMPARE(stored(QStringLiteral("SELECT id FROM many WHERE name = 'Dee'")), QString::number(rows + 1));
        if (!readOn)
            QVERIFY(grid->OpenDataSet()->FetchedRecordCount() < rows);
        press(grid, Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(!grid->Fetching());
        QCOMPARE(grid->model()->rowCount(), rows + 1);
        QCOMPARE(grid->currentIndex().row(), rows);
        QCOMPARE(grid->OpenDataSet()->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("row %1").arg(rows));
        QCOMPARE(recorder.Messages, QStringList());
    }

    // Down on the last row while a value is being typed into it takes the
    // value, posts the row and adds a new one, as Down on a row that is not
    // being typed into does.
    void downWhileTypingInTheLastRow_data()
    {
        QTest::addColumn<bool>("inserted");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("a new row") << true << QStringList{"1|Ann", "2|bob", "3|Cid", "4|Dee"};
        QTest::newRow("the last row") << false << QStringList{"1|Ann", "2|bob", "3|Dee"};
    }
    void downWhileTypingInTheLastRow()
    {
        QFETCH(bool, inserted);
        QFETCH(QStringList, stored);
        TDBGridEh *grid = customersGrid(2);
        QVERIFY(grid);
        DialogRecorder recorder;
        if (inserted)
            press(grid, Qt::Key_Down);
        const int last = grid->model()->rowCount() - 1;
        grid->edit(grid->currentIndex());
        auto *editor = grid->findChild<QLineEdit *>();
        QVERIFY(editor && editor->isVisible());
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Dee"));
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(storedCustomers(), stored);
        QCOMPARE(grid->model()->rowCount(), last + 2);
        QCOMPARE(grid->currentIndex(), grid->model()->index(last + 1, 1));
        QCOMPARE(grid->OpenDataSet()->State(), dsInsert);
    }

    // Tab past the last cell goes on to a new row, as Down on the last row
    // does, and Shift+Tab before the first cell stays there: neither goes
    // round to the other end of the grid, where typing would change a row
    // the user does not see.
    void tabStopsAtTheEnds()
    {
        TDBGridEh *grid = customersGrid(2);
        QVERIFY(grid);
        DialogRecorder recorder;
        press(grid, Qt::Key_Down);
        grid->setCurrentIndex(grid->model()->index(3, 1));
        typeInCell(grid, QStringLiteral("Dee"));
        press(grid, Qt::Key_Tab);
        QCOMPARE(storedCustomers(), (QStringList{"1|Ann", "2|bob", "3|Cid", "4|Dee"}));
        QCOMPARE(grid->model()->rowCount(), 5);
        QCOMPARE(grid->currentIndex(), grid->model()->index(4, 0));
        // on the new row nothing was written into, Tab past its end stays
        grid->setCurrentIndex(grid->model()->index(4, 1));
        press(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentIndex(), grid->model()->index(4, 1));
        press(grid, Qt::Key_Escape);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        press(grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(grid->currentIndex(), grid->model()->index(0, 0));
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(storedCustomers(), (QStringList{"1|Ann", "2|bob", "3|Cid", "4|Dee"}));
    }

    // A value being typed in a cell is taken, and its row posted, by every
    // command that posts, reads the rows anew or leaves them, whichever way
    // it runs: the keys with the focus in the cell, the menus, the window
    // closing. No message is left behind, also once the window is gone.
    void commandsTakeTheValueBeingTyped_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Ctrl+Q closes the connection") << "Ctrl+Q";
        QTest::newRow("F9 reads the table again") << "F9";
        QTest::newRow("Ctrl+W closes the tab") << "Ctrl+W";
        QTest::newRow("Alt+Left goes back in the history") << "Alt+Left";
        QTest::newRow("Ctrl+P prints") << "Ctrl+P";
        QTest::newRow("Export") << "acExport";
        QTest::newRow("Commit") << "acCommit";
        QTest::newRow("the window closes") << "close";
    }
    void commandsTakeTheValueBeingTyped()
    {
        QFETCH(QString, command);
        TDBGridEh *grid = customersGrid(0);
        QVERIFY(grid);
        DialogRecorder recorder;
        if (command == QLatin1String("Alt+Left")) {
            auto *tab = qobject_cast<TTableTab *>(m_form->GetActiveTab());
            run(m_form, tab, QStringLiteral("id > 0"));
            run(m_form, tab, QStringLiteral("id >= 1"));
            grid = tab->Grid();
            grid->setCurrentIndex(grid->model()->index(0, 1));
        }
        if (command == QLatin1String("acCommit"))
            m_form->acStartTransaction->trigger();
        QLineEdit *editor = typeWithoutLeaving(grid, QStringLiteral("Typed"));
        QVERIFY(editor);
        runCommand(m_form, editor, command);
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(storedCustomers(), (QStringList{"1|Typed", "2|bob", "3|Cid"}));
        if (command == QLatin1String("F9"))
            QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("Typed"));
        if (command == QLatin1String("acCommit"))
            QVERIFY(!m_form->RezovuziFile()->Connection()->InTransaction());
        delete m_form;
        m_form = nullptr;
        QCOMPARE(recorder.Messages, QStringList());
    }

    // A value the field refuses says why, and the command does not run: the
    // text stays typed in the cell, the workspace as it was.
    void aRefusedValueKeepsTheCommandFromRunning_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Ctrl+Q") << "Ctrl+Q";
        QTest::newRow("F9") << "F9";
        QTest::newRow("Ctrl+W") << "Ctrl+W";
        QTest::newRow("Insert") << "Ins";
        QTest::newRow("the window closes") << "close";
    }
    void aRefusedValueKeepsTheCommandFromRunning()
    {
        QFETCH(QString, command);
        TDBGridEh *grid = customersGrid(0);
        QVERIFY(grid);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        DialogRecorder recorder;
        QLineEdit *editor = typeWithoutLeaving(grid, QStringLiteral("x1"));
        QVERIFY(editor);
        runCommand(m_form, editor, command);
        QCOMPARE(recorder.Messages.size(), 1);
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->pageTabs->count(), 1);
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->findChild<QLineEdit *>(), editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), QStringLiteral("x1"));
        QCOMPARE(storedCustomers(), (QStringList{"1|Ann", "2|bob", "3|Cid"}));
        // Escape drops the text, and the command runs
        QTest::keyClick(editor, Qt::Key_Escape);
        runCommand(m_form, grid, command);
        QCOMPARE(recorder.Messages.size(), 1);
    }

    // Rollback keeps nothing of a row changed in the transaction and not
    // posted yet: neither of a value being typed nor of a row left in edit.
    void rollbackKeepsNothingOfARowInEdit_data()
    {
        QTest::addColumn<bool>("leftTheCell");
        QTest::newRow("the value being typed") << false;
        QTest::newRow("a row left in edit") << true;
    }
    void rollbackKeepsNothingOfARowInEdit()
    {
        QFETCH(bool, leftTheCell);
        TDBGridEh *grid = customersGrid(0);
        QVERIFY(grid);
        DialogRecorder recorder;
        m_form->acStartTransaction->trigger();
        QLineEdit *editor = typeWithoutLeaving(grid, QStringLiteral("Typed"));
        QVERIFY(editor);
        if (leftTheCell) {
            QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(grid->OpenDataSet()->State(), dsEdit);
        }
        m_form->acRollback->trigger();
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(m_form->Status(1), QStringLiteral(" Ready"));
        QCOMPARE(grid->OpenDataSet()->State(), dsBrowse);
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("Ann"));
        QCOMPARE(storedCustomers(), (QStringList{"1|Ann", "2|bob", "3|Cid"}));
    }

    // A new row nobody typed into goes again, as it came, without a row in the table.
    void anUntouchedNewRowIsDropped_data()
    {
        QTest::addColumn<int>("leave");
        QTest::newRow("Up") << int(Qt::Key_Up);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void anUntouchedNewRowIsDropped()
    {
        QFETCH(int, leave);
        TDBGridEh *grid = customersGrid(2);
        QVERIFY(grid);
        DialogRecorder recorder;
        press(grid, Qt::Key_Down);
        // Down on the new row itself adds no second one
        press(grid, Qt::Key_Down);
        QCOMPARE(grid->model()->rowCount(), 4);
        press(grid, Qt::Key(leave));
        QCOMPARE(grid->OpenDataSet()->State(), dsBrowse);
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->currentIndex().row(), 2);
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(storedCustomers(), (QStringList{"1|Ann", "2|bob", "3|Cid"}));
    }

    // A new row nobody typed into is dropped, not posted empty, also when
    // the tab posts what the user left pending: before an export, when the
    // tab closes, and when the workspace is saved.
    void anUntouchedNewRowIsNeverPosted_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Export") << "acExport";
        QTest::newRow("Close tab") << "acCloseTab";
        QTest::newRow("Close connection") << "acCloseConnection";
    }
    void anUntouchedNewRowIsNeverPosted()
    {
        QFETCH(QString, action);
        TDBGridEh *grid = customersGrid(2);
        QVERIFY(grid);
        DialogRecorder recorder([](QDialog &) { return int(QDialog::Rejected); });
        press(grid, Qt::Key_Insert);
        QCOMPARE(grid->OpenDataSet()->State(), dsInsert);
        auto *triggered = m_form->findChild<QAction *>(action);
        QVERIFY(triggered);
        triggered->trigger();
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(storedCustomers(), (QStringList{"1|Ann", "2|bob", "3|Cid"}));
    }

    // Ctrl+Delete deletes the current row when the question is answered Yes.
    void ctrlDeleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("yes") << int(mrYes) << QStringList{"1|Ann", "3|Cid"};
        QTest::newRow("no") << int(mrNo) << QStringList{"1|Ann", "2|bob", "3|Cid"};
    }
    void ctrlDeleteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, stored);
        TDBGridEh *grid = customersGrid(1);
        QVERIFY(grid);
        DialogRecorder recorder;
        recorder.MessageAnswer = answer;
        press(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(recorder.Messages, QStringList{"Question: Delete record?"});
        QCOMPARE(grid->model()->rowCount(), stored.size());
        QCOMPARE(storedCustomers(), stored);
        // a plain Delete deletes nothing
        press(grid, Qt::Key_Delete);
        QCOMPARE(recorder.Messages.size(), 1);
        QCOMPARE(storedCustomers(), stored);
    }

    // The read-only grid of a text table takes none of the row keys.
    void rowKeysLeaveAReadOnlyGridAsItIs()
    {
        WriteFile(m_home->filePath(QStringLiteral("people.txt")), "Ann;Oslo\nBob;Rome\n");
        TConnectionTXT folder;
        folder.SetDatabase(m_home->path() + QLatin1Char('/'));
        TTxtTable *people = folder.Tables().Add();
        people->SetFileName(QStringLiteral("people.txt"));
        people->SetDelimiter(QLatin1Char(';'));
        people->Fields().Add(QStringLiteral("name"), tdtString, 10);
        people->Fields().Add(QStringLiteral("city"), tdtString, 10);
        WriteFile(GetDataPath() + QStringLiteral("people.tvlnk"), SavedConnectionLines(folder).join(QStringLiteral("\r\n")).toUtf8());
        m_form = new TMainForm;
        m_form->show();
        m_form->OpenConnection(QStringLiteral("people"));
        TTableTab *tab = openTable(QStringLiteral("people"));
        QVERIFY(tab && tab->DataSet() && tab->DataSet()->Active());
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        TDBGridEh *grid = tab->Grid();
        QVERIFY(grid->ReadOnly());
        grid->setCurrentIndex(grid->model()->index(1, 0));
        DialogRecorder recorder;
        press(grid, Qt::Key_Insert);
        press(grid, Qt::Key_Down);
        press(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(recorder.Messages, QStringList());
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(tab->DataSet()->State(), dsBrowse);
        QCOMPARE(ReadFile(m_home->filePath(QStringLiteral("people.txt"))), QByteArray("Ann;Oslo\nBob;Rome\n"));
    }

    // Values changed in the value editors (a text through the memo editor
    // chosen from the grid's menu, a picture loaded from a file) are posted
    // when the grid moves to another row; the sqlite3 client reads them.
    void valueEditorChangesArePosted()
    {
        onShop({QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT, pic BLOB)"),
                QStringLiteral("INSERT INTO notes VALUES (1, 'first', NULL), (2, 'other', NULL)")});
        QImage image(5, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString pictureFile = m_home->filePath(QStringLiteral("p.png"));
        QVERIFY(image.save(pictureFile));

        openShop();
        TTableTab *tab = openTable(QStringLiteral("notes"));
        QVERIFY(tab);
        TDBGridEh *grid = tab->Grid();
        DialogRecorder recorder([&](QDialog &dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                files->selectFile(pictureFile);
                return int(QDialog::Accepted);
            }
            auto *form = qobject_cast<TEditForm *>(&dialog);
            if (!form)
                return int(mrCancel);
            if (form->Mode() == etMemo) {
                form->SynEdit1->setFocus();
                QTest::keyClick(form->SynEdit1, Qt::Key_End, Qt::ControlModifier);
                QTest::keyClick(form->SynEdit1, Qt::Key_Return);
                QTest::keyClicks(form->SynEdit1, QStringLiteral("second"));
            } else {
                form->btnLoadClick();
            }
            return int(mrOk);
        });
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        tab->TableFrame()->mnuMemo->trigger();
        QTest::keyClick(grid, Qt::Key_Return);
        grid->setCurrentIndex(grid->model()->index(0, 2));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(tab->DataSet()->State(), dsEdit);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(tab->DataSet()->State(), dsBrowse);
        QVERIFY2(recorder.Messages.isEmpty(), qPrintable(recorder.Messages.join(QLatin1Char('\n'))));

        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {m_home->filePath(QStringLiteral("shop.db")),
                                                 QStringLiteral("SELECT body, hex(substr(pic, 1, 3)) FROM notes ORDER BY id")});
        QVERIFY(sqlite.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(sqlite.readAllStandardOutput()),
                 QStringLiteral("first\r\nsecond|FFD8FF\nother|\n"));
    }
};

QTEST_MAIN(TestTableTab)
#include "tst_tabletab.moc"

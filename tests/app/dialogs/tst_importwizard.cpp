/*
 * Drives the import wizard dialog through scripted scenarios against two SQLite files that init
 * builds afresh for each test in a temporary home. One is a source ("src", table people) and one a
 * target ("shop", table customers), each saved as a connection file. runStep turns short step
 * strings into clicks and edits on the wizard. scenarios runs those steps inside a DialogRecorder
 * callback when the main form's Import wizard action opens the dialog, then checks the recorded
 * messages, the statement put in a new query tab, and the target's rows after running it. The
 * other tests build the wizard over the main window through WizardOverShop and check source
 * failures, the offered connections, captions and controls, and status bar progress.
 */
#include "app/datapath.h"
#include "app/dialogs/importwizardform.h"
#include "app/mainform.h"
#include "app/sqleditor.h"
#include "app/tabs/querytab.h"
#include "data/connection/connection.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/widgets/dbgrideh.h"
#include "support/dialogrecorder.h"
#include "support/savedfiles.h"
#include "support/sqlitefile.h"
#include "support/temporaryhome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <optional>

namespace {

// Takes the text by value so replace works on a copy, turning every "\n" into "\r\n": "a\nb"
// becomes "a\r\nb", so the SQL typed by a step carries the same CRLF breaks as the expected
// statements.
QString crlf(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// Searches column 0 of the mapping grid, which holds source field names, and returns the first row
// whose name matches, or -1 when no row does.
int mappingRow(const TImportWizardForm &wizard, const QString &source)
{
    for (int row = 0; row < wizard.eFields->rowCount(); ++row)
        if (wizard.eFields->item(row, 0)->text() == source)
            return row;
    return -1;
}

// Carries out one step of a scenario on the shown wizard, as the user's
// clicks and choices would:
//   source NAME     the source connection      next / back   the buttons
//   sql TEXT        the source SQL ("\n" ends a line)       test   Test
//   table NAME      the destination table      create        "Create new table"
//   name TEXT       the new table's name       map SRC=DEST  a destination field
//   mode N          an import option           key FIELD     a "+" menu item
//   keys TEXT       the key field box typed over
void runStep(TImportWizardForm &wizard, const QString &step)
{
    // section splits on single spaces: the verb is the first word, and the argument is everything
    // after it with its inner spaces kept, so "sql SELECT id FROM people" gives "SELECT id FROM
    // people".
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString arg = step.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("source")) {
        // An absent name gives findText -1, which clears the choice instead of failing the step.
        wizard.eSrcConn->setCurrentIndex(wizard.eSrcConn->findText(arg));
    } else if (verb == QLatin1String("next")) {
        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    } else if (verb == QLatin1String("back")) {
        QTest::mouseClick(wizard.btnPrevious, Qt::LeftButton);
    } else if (verb == QLatin1String("sql")) {
        wizard.eSQL->setText(crlf(arg));
    } else if (verb == QLatin1String("test")) {
        QTest::mouseClick(wizard.btnTest, Qt::LeftButton);
    } else if (verb == QLatin1String("table")) {
        wizard.eDestTable->setCurrentIndex(wizard.eDestTable->findText(arg));
    } else if (verb == QLatin1String("create")) {
        // The click lands 4 pixels from the left edge, halfway down, at the box's own end of the
        // widget rather than at the widget's centre, where mouseClick would otherwise press.
        QTest::mouseClick(wizard.cbCreateNewTable, Qt::LeftButton, {}, QPoint(4, wizard.cbCreateNewTable->height() / 2));
    } else if (verb == QLatin1String("name")) {
        wizard.eNewTableName->setText(arg);
    } else if (verb == QLatin1String("map")) {
        const int row = mappingRow(wizard, arg.section(QLatin1Char('='), 0, 0));
        // QVERIFY2 returns from runStep on failure, so an unknown source field ends the step
        // before SetMappedField is called with row -1.
        QVERIFY2(row >= 0, qPrintable(step));
        // "map name=" passes an empty destination, which the page checks scenario uses to clear a
        // mapping again.
        wizard.SetMappedField(row, arg.section(QLatin1Char('='), 1));
    } else if (verb == QLatin1String("mode")) {
        // The index is the row in eMode: 0 Append, 1 Skip, 2 Overwrite, 3 Delete, as
        // pagesAndControls lists them.
        wizard.eMode->setCurrentIndex(arg.toInt());
    } else if (verb == QLatin1String("key")) {
        QTest::mouseClick(wizard.btnAdd, Qt::LeftButton);
        // The menu is opened by a real click on "+", so the step waits until it shows before
        // reading its actions.
        QTRY_VERIFY(wizard.mnuFields->isVisible());
        QAction *item = nullptr;
        // The loop does not stop at a match, so when two items share a text the last one is taken.
        for (QAction *action : wizard.mnuFields->actions())
            if (action->text() == arg)
                item = action;
        QVERIFY2(item, qPrintable(step));
        // The menu is closed before the action runs, so no popup stays open into the next step.
        wizard.mnuFields->close();
        item->trigger();
    } else if (verb == QLatin1String("keys")) {
        // Replaces the whole key text, so "keys cust_id," puts a list with a trailing comma before
        // the wizard's check.
        wizard.eKeyFields->setText(arg);
    } else {
        // QFAIL marks the test failed and returns; the scenarios callback checks currentTestFailed
        // after each step and stops there.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

const QString peopleSQL = QStringLiteral("SELECT id, name FROM people");
// The statement the wizard is expected to write after toCustomers followed by mapBoth: both
// columns appended into customers, with no key or mode lines.
const QString importPeople = QStringLiteral("IMPORT SELECT id, name FROM people\r\nFROM CONNECTION src\r\n"
                                            "INTO customers\r\nFIELDS cust_id, cust_name");
// Reaches the mapping page with customers as the destination: source chosen, SQL set and tested,
// then the table chosen.
const QStringList toCustomers = {QStringLiteral("source src"), QStringLiteral("next"), QStringLiteral("sql ") + peopleSQL,
                                 QStringLiteral("test"), QStringLiteral("next"), QStringLiteral("table customers"),
                                 QStringLiteral("next")};
// Maps both source columns and moves on to the update options page; one more "next" there is
// Finish.
const QStringList mapBoth = {QStringLiteral("map id=cust_id"), QStringLiteral("map name=cust_name"),
                             QStringLiteral("next")};

// The main window with the target "shop" open.
void openShop(TMainForm &form)
{
    form.resize(900, 700);
    form.LoadConnectionList();
    // The connection list is loaded before "shop" is opened by name; the wizard then shows over a
    // main window whose open connection is the target.
    form.OpenConnection(QStringLiteral("shop"));
}

// The wizard shown over the main window, the messages it gives recorded.
struct WizardOverShop
{
    // Members are built in declaration order, so form exists before wizard takes it as parent.
    // They are destroyed in reverse order, so the wizard leaves its parent's children before the
    // form is destroyed and is not deleted twice.
    WizardOverShop()
        : wizard(&form)
    {
        openShop(form);
        // The wizard is given the main form's file as its target before it is shown.
        wizard.TargetFile = form.RezovuziFile();
        wizard.show();
    }
    TMainForm form;
    DialogRecorder recorder;
    TImportWizardForm wizard;
};

} // namespace

class TestImportWizard : public QObject
{
    Q_OBJECT
private:
    // Held in an optional so that init can build a fresh home for each test and cleanup can
    // destroy it.
    std::optional<TemporaryHome> m_home;
    QString m_source;
    QString m_target;

    // The file a saved connection called NAME lives in under the data path, with the .tvlnk
    // extension.
    QString saved(const QString &name) const { return GetDataPath() + name + QStringLiteral(".tvlnk"); }

private slots:
    void init()
    {
        m_home.emplace();
        m_source = m_home->filePath(QStringLiteral("source.db"));
        m_target = m_home->filePath(QStringLiteral("shop.db"));
        // SQLiteClient returns an empty string on success. The target already holds cust_id 1 and
        // 7, so appending people's ids 1 to 3 collides on 1. That collision is what the "UNIQUE
        // constraint failed" cases expect, and row 1's 'ann' or 'Ann' tells whether skip or
        // overwrite applied.
        QCOMPARE(SQLiteClient(m_source, QStringLiteral(
                                      "CREATE TABLE people (id INTEGER, name VARCHAR(30), city VARCHAR(20));"
                                      "INSERT INTO people VALUES (1, 'Ann', 'Oslo'), (2, 'Bob', 'Bonn'), "
                                      "(3, 'Cy', 'Riga');")),
                 QString());
        QCOMPARE(SQLiteClient(m_target, QStringLiteral(
                                      "CREATE TABLE customers (cust_id INTEGER PRIMARY KEY, cust_name TEXT, town TEXT);"
                                      "INSERT INTO customers VALUES (1, 'ann', NULL), (7, 'Gus', 'Rome');")),
                 QString());
        // The data path lies under the fresh home, so it is made before the two saved connections
        // are written into it.
        QDir().mkpath(GetDataPath());
        WriteFile(saved(QStringLiteral("src")), SavedSQLiteText(m_source));
        WriteFile(saved(QStringLiteral("shop")), SavedSQLiteText(m_target));
    }
    void cleanup()
    {
        m_home.reset();
    }

    // File > Import wizard: the scenario's steps, the messages they drew, the
    // statement in the new query tab, and what running it left in the target.
    void scenarios_data()
    {
        // messages are the texts the recorder caught; an empty text means no query tab may open;
        // check is run on the target afterwards; rows holds its expected output, or an error
        // substring when it contains "failed".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("rows");
        const QString customers = QStringLiteral("SELECT cust_id, cust_name, town FROM customers ORDER BY cust_id");

        // id + 10 turns ids 1 to 3 into 11 to 13, clear of 1 and 7, so all three rows are
        // appended; a NULL town prints as an empty field.
        QTest::newRow("append")
            << QStringList{"source src", "next", "sql SELECT id + 10 AS id, name FROM people", "test", "next",
                           "table customers", "next"} + mapBoth + QStringList{"next"}
            << QStringList()
            << "IMPORT SELECT id + 10 AS id, name FROM people\r\nFROM CONNECTION src\r\nINTO customers\r\n"
               "FIELDS cust_id, cust_name"
            << customers << "1|ann|\n7|Gus|Rome\n11|Ann|\n12|Bob|\n13|Cy|";
        // Keys picked from the menu are joined by a bare comma in the statement. Row 1 keeps its
        // old 'ann' while 2 and 3 are added.
        QTest::newRow("skip with two keys from the menu")
            << toCustomers + mapBoth + QStringList{"mode 1", "key cust_id", "key cust_name", "next"} << QStringList()
            << importPeople + "\r\nKEY FIELDS cust_id,cust_name\r\nMODE SKIP" << customers
            << "1|ann|\n2|Bob|\n3|Cy|\n7|Gus|Rome";
        // Overwriting by cust_id replaces row 1's name with 'Ann', and its town stays empty.
        QTest::newRow("overwrite by key")
            << toCustomers + mapBoth + QStringList{"mode 2", "key cust_id", "next"} << QStringList()
            << importPeople + "\r\nKEY FIELDS cust_id\r\nMODE OVERWRITE" << customers
            << "1|Ann|\n2|Bob|\n3|Cy|\n7|Gus|Rome";
        // The created table takes each source column's type: INTEGER id becomes BIGINT and the
        // VARCHARs are kept, and a GO line parts the CREATE from the IMPORT.
        QTest::newRow("a new table")
            << QStringList{"source src", "next", "sql SELECT id, name, city FROM people", "test", "next", "create",
                           "next", "name NEWT", "next", "next"}
            << QStringList()
            << "CREATE TABLE NEWT (\r\nid BIGINT,\r\nname VARCHAR(30),\r\ncity VARCHAR(20))\r\nGO\r\n"
               "IMPORT SELECT id, name, city FROM people\r\nFROM CONNECTION src\r\nINTO NEWT\r\nFIELDS id, name, city"
            << "SELECT * FROM NEWT ORDER BY id" << "1|Ann|Oslo\n2|Bob|Bonn\n3|Cy|Riga";
        // With id left unmapped, the source SQL is wrapped as subquery S, and only the mapped
        // columns are selected from it. The check's binary order puts 'ann' after 'Gus', because
        // lower-case letters follow upper-case ones.
        QTest::newRow("a mapping with a gap")
            << QStringList{"source src", "next", "sql SELECT id, name, city FROM people WHERE id > 1", "test", "next",
                           "table customers", "next", "map name=cust_name", "map city=town", "next", "next"}
            << QStringList()
            << "IMPORT SELECT name, city\r\nFROM (\r\nSELECT id, name, city FROM people WHERE id > 1\r\n) S\r\n"
               "FROM CONNECTION src\r\nINTO customers\r\nFIELDS cust_name, town"
            << "SELECT cust_name, town FROM customers ORDER BY cust_name" << "Bob|Bonn\nCy|Riga\nGus|Rome\nann|";
        // Going back to the table page and on again keeps the mapping made before, and the key is
        // typed rather than picked.
        QTest::newRow("back from page 4 to 3 and on")
            << toCustomers + QStringList{"map id=cust_id", "map name=cust_name", "back", "next", "next", "mode 1",
                                         "keys cust_id", "next"}
            << QStringList() << importPeople + "\r\nKEY FIELDS cust_id\r\nMODE SKIP" << customers
            << "1|ann|\n2|Bob|\n3|Cy|\n7|Gus|Rome";
        // After a new Test with the columns name and city, only city is mapped anew, and the
        // statement still sends name to cust_name.
        QTest::newRow("a second Test with other columns")
            << toCustomers + QStringList{"map id=cust_id", "map name=cust_name", "back", "back",
                                         "sql SELECT name, city FROM people", "test", "next", "next",
                                         "map city=town", "next", "next"}
            << QStringList()
            << "IMPORT SELECT name, city FROM people\r\nFROM CONNECTION src\r\nINTO customers\r\nFIELDS cust_name, town"
            << "SELECT cust_name, town FROM customers ORDER BY cust_name"
            << "Ann|Oslo\nBob|Bonn\nCy|Riga\nGus|Rome\nann|";
        // Next without a Test is refused once on the SQL page; after the Test the same statement
        // results, and running it collides on cust_id 1.
        QTest::newRow("Next before Test")
            << QStringList{"source src", "next", "sql " + peopleSQL, "next"} + toCustomers.mid(3) + mapBoth
                   + QStringList{"next"}
            << QStringList{"Error: Define source data."} << importPeople << customers << "UNIQUE constraint failed";
        // Changing the SQL after its Test blocks Next until Test is pressed again, and the second
        // statement is the one imported.
        QTest::newRow("the SQL changed after its Test")
            << QStringList{"source src", "next", "sql " + peopleSQL, "test", "sql SELECT id FROM people", "next", "test",
                           "next", "table customers", "next", "map id=cust_id", "next", "next"}
            << QStringList{"Error: The source SQL has changed since its Test: press Test again."}
            << "IMPORT SELECT id FROM people\r\nFROM CONNECTION src\r\nINTO customers\r\nFIELDS cust_id" << customers
            << "UNIQUE constraint failed";
        // The final semicolon and line break are dropped and the inline comment is kept, so only
        // id 3 is appended.
        QTest::newRow("a final semicolon, a comment")
            << QStringList{"source src", "next",
                           "sql SELECT id, name -- the key, and the name\n  FROM people WHERE id = 3;\n", "test", "next",
                           "table customers", "next"} + mapBoth + QStringList{"next"}
            << QStringList()
            << "IMPORT SELECT id, name -- the key, and the name\r\n  FROM people WHERE id = 3\r\nFROM CONNECTION src\r\n"
               "INTO customers\r\nFIELDS cust_id, cust_name"
            << customers << "1|ann|\n3|Cy|\n7|Gus|Rome";
        // Each refusal comes from Test, and the Next after it then reports undefined source data;
        // the wizard never finishes, so no tab is expected.
        QTest::newRow("a GO line and two statements are refused")
            << QStringList{"source src", "next", "sql SELECT id FROM people\nGO", "test", "next",
                           "sql SELECT id FROM people;\nSELECT name FROM people", "test", "next"}
            << QStringList{"Error: The source SQL holds a GO line; an import runs one statement.",
                           "Error: Define source data.",
                           "Error: The source SQL holds 2 statements; an import runs one.",
                           "Error: Define source data."}
            << QString() << QString() << QString();
        // Delete mode needs keys that are among the imported fields. Deleting by cust_id removes
        // row 1, while 2 and 3 were never there, leaving only row 7.
        QTest::newRow("a mode without keys is refused")
            << toCustomers + mapBoth + QStringList{"mode 3", "next", "keys town", "next", "keys cust_id,", "next",
                                                   "keys cust_id", "next"}
            << QStringList{"Error: Define key fields: records are skipped, overwritten or deleted by them.",
                           "Error: The key field town is not among the imported fields.",
                           "Error: The key field list cust_id, holds an empty name."}
            << importPeople + "\r\nKEY FIELDS cust_id\r\nMODE DELETE" << customers << "7|Gus|Rome";
        // Keys chosen while appending to customers are dropped once a new table is chosen instead,
        // so no KEY FIELDS or MODE lines appear.
        QTest::newRow("keys dropped by a new table")
            << toCustomers + mapBoth + QStringList{"mode 1", "key cust_id", "back", "back", "create", "next",
                                                   "name fresh", "next", "next"}
            << QStringList()
            << "CREATE TABLE fresh (\r\nid BIGINT,\r\nname VARCHAR(30))\r\nGO\r\n"
               "IMPORT SELECT id, name FROM people\r\nFROM CONNECTION src\r\nINTO fresh\r\nFIELDS id, name"
            << "SELECT * FROM fresh ORDER BY id" << "1|Ann\n2|Bob\n3|Cy";
        // One error for each page rule in turn. The new name CUSTOMERS clashes with customers, and
        // clearing the duplicate mapping of name leaves only cust_id imported.
        QTest::newRow("page checks")
            << QStringList{"next", "source src", "next", "sql " + peopleSQL, "test", "next", "next", "create", "next",
                           "next", "name CUSTOMERS", "next", "back", "create", "table customers", "next",
                           "next", "map id=cust_id", "map name=cust_id", "next", "map name=", "next", "next"}
            << QStringList{"Error: Select source connection.", "Error: Select destination table.",
                           "Error: Define name for the new table.",
                           "Error: The table CUSTOMERS already exists: choose it as the destination table, or give "
                           "the new table another name.",
                           "Error: Choose the destination field of at least one source field.",
                           "Error: The destination field cust_id is chosen for more than one source field."}
            << "IMPORT SELECT id, name FROM people\r\nFROM CONNECTION src\r\nINTO customers\r\nFIELDS cust_id"
            << customers << "UNIQUE constraint failed";
        // The target connection itself can be the source; TEXT columns keep their type, and
        // INTEGER becomes BIGINT.
        QTest::newRow("the open connection is the source")
            << QStringList{"source shop", "next", "sql SELECT * FROM customers", "test", "next", "create", "next",
                           "name copy", "next", "next"}
            << QStringList()
            << "CREATE TABLE copy (\r\ncust_id BIGINT,\r\ncust_name TEXT,\r\ntown TEXT)\r\nGO\r\n"
               "IMPORT SELECT * FROM customers\r\nFROM CONNECTION shop\r\nINTO copy\r\nFIELDS cust_id, cust_name, town"
            << "SELECT * FROM copy" << "1|ann|\n7|Gus|Rome";
    }
    void scenarios()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, messages);
        QFETCH(QString, text);
        QFETCH(QString, check);
        QFETCH(QString, rows);
        TMainForm form;
        openShop(form);
        // The tab count before the run, for checking that a refused scenario opens no tab.
        const int tabs = form.pageTabs->count();
        // The callback runs when the action shows the wizard modally. A wizard still visible after
        // the steps did not finish, so Cancel is returned for it; otherwise its own result is
        // returned. Any other dialog is cancelled.
        DialogRecorder recorder([&](QDialog &dialog) {
            auto *wizard = qobject_cast<TImportWizardForm *>(&dialog);
            if (!wizard)
                return int(mrCancel);
            wizard->show();
            for (const QString &step : std::as_const(steps)) {
                runStep(*wizard, step);
                if (QTest::currentTestFailed())
                    break;
            }
            return wizard->isVisible() ? int(mrCancel) : wizard->result();
        });
        form.acImportWizard->trigger();
        QCOMPARE(recorder.Messages, messages);
        // An empty expected statement means the wizard was left unfinished, so no tab may have
        // been added.
        if (text.isEmpty()) {
            QCOMPARE(form.pageTabs->count(), tabs);
            return;
        }
        auto *tab = qobject_cast<TNewQueryTab *>(form.GetActiveTab());
        QVERIFY(tab);
        QCOMPARE(form.pageTabs->tabText(form.pageTabs->currentIndex()), QStringLiteral("New query"));
        // The statement is put in the tab without running it, and the tab keeps history.
        QVERIFY(!tab->ExecuteAtLoad());
        QVERIFY(tab->SaveHistory());
        QCOMPARE(tab->SQLText(), text);

        form.acExecute->trigger();
        // The query frame's memo receives the run's output, which is where an error text appears.
        const QString memo = tab->QueryFrame()->Memo1->toPlainText();
        if (rows.contains(QLatin1String("failed"))) {
            // appending a row whose key is there already fails
            QVERIFY2(memo.contains(rows), qPrintable(memo));
            return;
        }
        QVERIFY2(!memo.contains(QLatin1String("Error")), qPrintable(memo));
        QCOMPARE(SQLiteClient(m_target, check), rows);
    }

    // A saved connection that cannot be read whole or opened keeps page 1.
    void sourceFailures_data()
    {
        // saved is a connection file with placeholders that the test replaces; messages are
        // compared by prefix; page is where the wizard must be afterwards. In the first case it
        // reaches page 2.
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("page");
        QTest::newRow("a property it cannot read")
            << SavedSQLiteText(QStringLiteral("%SOURCE%"), {}, 0, "  Shade = 'blue'\r\n")
            << QStringList{"Error: Property Shade does not exist"} << 2;
        QTest::newRow("a database that cannot open")
            << SavedSQLiteText(QStringLiteral("%HOME%/no/such/folder/x.db"))
            << QStringList{"Error: unable to open database file"} << 1;
    }
    void sourceFailures()
    {
        QFETCH(QByteArray, saved);
        QFETCH(QStringList, messages);
        QFETCH(int, page);
        // The placeholders are filled in here, so each case can name the source file or a folder
        // under the temporary home.
        saved.replace("%SOURCE%", m_source.toUtf8()).replace("%HOME%", m_home->path().toUtf8());
        WriteFile(this->saved(QStringLiteral("odd")), saved);
        WizardOverShop w;
        TImportWizardForm &wizard = w.wizard;
        runStep(wizard, QStringLiteral("source odd"));
        runStep(wizard, QStringLiteral("next"));
        QCOMPARE(w.recorder.Messages.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QVERIFY2(w.recorder.Messages.at(i).startsWith(messages.at(i)), qPrintable(w.recorder.Messages.at(i)));
        QCOMPARE(wizard.CurrentPage(), page);
    }

    // The wizard offers the saved connections the main list shows: not those
    // that cannot be read, nor those of an unknown kind or a name no
    // connection can have.
    void offersTheConnectionsOfTheMainList()
    {
        // Four files that are unreadable, of an unknown or non-connection kind, or named with a
        // line break, plus one good file: only Alpha joins shop and src.
        WriteFile(saved(QStringLiteral("garbage")), "this is not object text");
        WriteFile(saved(QStringLiteral("unknown")),
                  "object TTarvelRezovuziFile\r\n  ConnectionType = 'TConnectionNone'\r\nend\r\n");
        WriteFile(saved(QStringLiteral("tabkind")), "object TTarvelRezovuziFile\r\n  ConnectionType = 'TQueryTab'\r\nend\r\n");
        WriteFile(saved(QStringLiteral("line\nbreak")), SavedSQLiteText(m_source));
        WriteFile(saved(QStringLiteral("Alpha")), SavedSQLiteText(m_source));
        WizardOverShop w;
        QStringList listed;
        for (const TConnectionItem &item : w.form.Connections())
            listed << item.Name;
        QStringList offered;
        for (int i = 0; i < w.wizard.eSrcConn->count(); ++i)
            offered << w.wizard.eSrcConn->itemText(i);
        QCOMPARE(offered, listed);
        QCOMPARE(offered, QStringList({"Alpha", "shop", "src"}));
        QCOMPARE(w.recorder.Messages, QStringList());
    }

    // A saved connection that can no longer be read when it is chosen: the
    // message names its file, and the wizard stays on its first page.
    void aSourceUnreadableWhenChosenIsNamed()
    {
        WizardOverShop w;
        TImportWizardForm &wizard = w.wizard;
        // The file is spoiled after the wizard has listed src, so the failure only arises when src
        // is chosen.
        WriteFile(saved(QStringLiteral("src")), "this is not object text");
        runStep(wizard, QStringLiteral("source src"));
        runStep(wizard, QStringLiteral("next"));
        QCOMPARE(w.recorder.Messages.size(), 1);
        const QString message = w.recorder.Messages.first();
        QVERIFY2(message.contains(saved(QStringLiteral("src"))) && message.contains(QLatin1String("object expected on line 1")),
                 qPrintable(message));
        QCOMPARE(wizard.CurrentPage(), 1);
    }

    void pagesAndControls()
    {
        WriteFile(saved(QStringLiteral("Alpha")), SavedSQLiteText(m_source));
        WriteFile(saved(QStringLiteral("beta")), SavedSQLiteText(m_source));
        WizardOverShop w;
        TImportWizardForm &wizard = w.wizard;
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Import wizard (step 1 of 5)"));
        QCOMPARE(wizard.lblInfo->text(), QStringLiteral(" Select source connection"));
        QStringList names;
        for (int i = 0; i < wizard.eSrcConn->count(); ++i)
            names << wizard.eSrcConn->itemText(i);
        // sorted by name, ignoring case, the open connection among them
        QCOMPARE(names, QStringList({"Alpha", "beta", "shop", "src"}));
        // No source is chosen in advance.
        QCOMPARE(wizard.eSrcConn->currentIndex(), -1);
        QStringList modes;
        for (int i = 0; i < wizard.eMode->count(); ++i)
            modes << wizard.eMode->itemText(i);
        QCOMPARE(modes, QStringList({"Append records", "Skip existing records", "Overwrite  existing records",
                                     "Delete existing records"}));
        // Append is the first mode, and the key controls stay disabled under it.
        QVERIFY(!wizard.eKeyFields->isEnabled());
        QVERIFY(!wizard.btnAdd->isEnabled());

        for (const QString &step : QStringList{"source src", "next", "sql " + peopleSQL, "test"})
            runStep(wizard, step);
        QCOMPARE(wizard.lblInfo->text(), QStringLiteral(" Define source SQL"));
        // After Test the grid shows the three people rows, read-only.
        QCOMPARE(wizard.DBGridEh1->Model()->rowCount(), 3);
        QVERIFY(wizard.DBGridEh1->ReadOnly());
        // completion offers the source connection's names
        QCOMPARE(wizard.eSQL->CompletionItems(), QStringList({"people"}));

        for (const QString &step : QStringList{"next", "table customers", "next"})
            runStep(wizard, step);
        QCOMPARE(wizard.lblInfo->text(), QStringLiteral(" Fields mapping"));
        QCOMPARE(wizard.eFields->horizontalHeaderItem(0)->text(), QStringLiteral("Source field"));
        QCOMPARE(wizard.eFields->horizontalHeaderItem(1)->text(), QStringLiteral("Destination field"));
        QCOMPARE(wizard.eFields->rowCount(), 2);

        // the pick list: the mouse opens it, the keys choose
        const QRect cell = wizard.eFields->visualItemRect(wizard.eFields->item(1, 1));
        // A click on the destination cell of row 1 (name) opens its combo box editor.
        QTest::mouseClick(wizard.eFields->viewport(), Qt::LeftButton, {}, cell.center());
        auto *box = wizard.eFields->findChild<QComboBox *>();
        QVERIFY(box);
        QStringList picks;
        for (int i = 0; i < box->count(); ++i)
            picks << box->itemText(i);
        // The empty first entry lets a mapping be cleared.
        QCOMPARE(picks, QStringList({"", "cust_id", "cust_name", "town"}));
        // From the empty entry, Down twice passes cust_id and lands on cust_name; QTRY_COMPARE
        // allows for the choice being committed after Enter.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Enter);
        QTRY_COMPARE(wizard.MappedField(1), QStringLiteral("cust_name"));

        runStep(wizard, QStringLiteral("next"));
        QCOMPARE(wizard.lblInfo->text(), QStringLiteral(" Select update options"));
        // back and forth without a change: each page keeps its caption and the mapping
        for (const auto &[step, caption] : {std::pair{"back", " Fields mapping"}, {"back", " Select destination table"},
                                            {"next", " Fields mapping"}, {"next", " Select update options"}}) {
            runStep(wizard, QLatin1String(step));
            QCOMPARE(wizard.lblInfo->text(), QLatin1String(caption));
        }
        QCOMPARE(wizard.MappedField(1), QStringLiteral("cust_name"));
        // On the last page Next reads Finish.
        QCOMPARE(wizard.btnNext->text(), QStringLiteral("&Finish"));
        runStep(wizard, QStringLiteral("mode 2"));
        QVERIFY(wizard.eKeyFields->isEnabled());
        QVERIFY(wizard.btnAdd->isEnabled());
        // the "+" menu opens under the button and offers the mapped fields
        QTest::mouseClick(wizard.btnAdd, Qt::LeftButton);
        QTRY_VERIFY(wizard.mnuFields->isVisible());
        // The menu opens at the button's bottom-left corner in screen coordinates.
        QCOMPARE(wizard.mnuFields->pos(), wizard.btnAdd->mapToGlobal(QPoint(0, wizard.btnAdd->height())));
        // Only name was mapped, to cust_name, so the menu offers that one field.
        QCOMPARE(wizard.mnuFields->actions().size(), 1);
        QCOMPARE(wizard.mnuFields->actions().first()->text(), QStringLiteral("cust_name"));
        wizard.mnuFields->close();
        QCOMPARE(w.recorder.Messages, QStringList());
    }

    void importProgressInTheStatusBar()
    {
        // 10000 rows numbered 1 to 10000, whose sum is 10000 × 10001 / 2 = 50005000, as checked
        // below.
        QCOMPARE(SQLiteClient(m_source, QStringLiteral("CREATE TABLE many (n INTEGER);"
                                                 "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                                 "WHERE n < 10000) INSERT INTO many SELECT n FROM c;")),
                 QString());
        TMainForm form;
        openShop(form);
        DialogRecorder recorder([&](QDialog &dialog) {
            auto *wizard = qobject_cast<TImportWizardForm *>(&dialog);
            if (!wizard)
                return int(mrCancel);
            wizard->show();
            for (const QString &step : QStringList{"source src", "next", "sql SELECT n FROM many", "test", "next",
                                                   "create", "next", "name counted", "next", "next"})
                runStep(*wizard, step);
            return wizard->result();
        });
        form.acImportWizard->trigger();
        // OnImportProgress is a global callback. It is wrapped so each report first runs the
        // original and then records the status text it left, and the original is restored after
        // the run.
        QVERIFY(OnImportProgress);
        QStringList shown;
        const auto progress = OnImportProgress;
        OnImportProgress = [&](int percent) {
            progress(percent);
            shown << form.Status(0);
        };
        // one transaction around the rows, so that the disk does not set the pace
        form.acStartTransaction->trigger();
        form.acExecute->trigger();
        form.acCommit->trigger();
        OnImportProgress = progress;
        QCOMPARE(SQLiteClient(m_target, QStringLiteral("SELECT COUNT(*), SUM(n) FROM counted")),
                 QStringLiteral("10000|50005000"));
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last(), QStringLiteral(" Import... (100%)"));
        int last = -1;
        for (const QString &text : std::as_const(shown)) {
            QVERIFY2(text.startsWith(QLatin1String(" Import... (")) && text.endsWith(QLatin1String("%)")),
                     qPrintable(text));
            // " Import... (" is 12 characters and "%)" is 2, so " Import... (100%)" of length 17
            // gives mid(12, 3) = "100"; each percent must be at least the previous one.
            const int percent = text.mid(12, text.size() - 14).toInt();
            QVERIFY(percent >= last);
            last = percent;
        }
        // Once the run ends the status returns to " Ready".
        QCOMPARE(form.Status(0), QStringLiteral(" Ready"));
        QCOMPARE(recorder.Messages, QStringList());
    }
};

QTEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"

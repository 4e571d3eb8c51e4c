/*
 * Runs query tabs inside a real TMainForm over SQLite files in a temporary home. init creates
 * shop.db with customers and orders and writes the shop connection file; cleanup removes the whole
 * home. Workspace opens that connection and adds one new query tab. Its run sets the text,
 * executes it and returns the message page with run times masked, and SQLiteClient reads the
 * database back to see what really changed. The tests cover statement-by-statement runs, stepwise
 * fetching, IMPORT from another saved connection, parameters, history, the saved layout, copies,
 * completion and highlighting.
 */
#include "app/datapath.h"
#include "app/dialogs/paramsform.h"
#include "app/mainform.h"
#include "app/tabs/querytab.h"
#include "foundation/msgbox.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/modal.h"
#include "support/dialogrecorder.h"
#include "support/savedfiles.h"
#include "support/sqlitefile.h"
#include "support/temporaryhome.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>
#include <QTabWidget>
#include <QtTest>

#include <optional>

namespace {

// One saved query tab whose last history entry is sql.
QByteArray savedQueryTab(const QByteArray &sql, const QByteArray &columns = "<>")
{
    // The saved form of one query tab with editor height 121 and row height 22. sql is pasted
    // between quotes as it is, so a test can close and reopen the quote inside it; columns
    // defaults to an empty list.
    return "  object TQueryTab\r\n    Description = 'Saved'\r\n"
           "    History = <\r\n      item\r\n        SQL.Strings = (\r\n          '" + sql + "')\r\n      end>\r\n"
           "    Columns = " + columns + "\r\n    EditItems = <>\r\n    EditorHeight = 121\r\n    RowHeight = 22\r\n  end\r\n";
}

// The message page's lines, run times written as "#".
QStringList messages(TQueryTab *tab)
{
    // Query time values differ on each run, so they become # before the lines are compared.
    QString text = tab->QueryFrame()->Memo1->toPlainText();
    text.replace(QRegularExpression(QStringLiteral("Query time: \\d+ ms")), QStringLiteral("Query time: # ms"));
    // An empty page gives an empty list rather than one empty line, which splitting an empty
    // string would yield.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QString activePage(TQueryTab *tab)
{
    // The title of PageControl1's current page, Data or Messages in these tests.
    const QTabWidget *pages = tab->QueryFrame()->PageControl1;
    return pages->tabText(pages->currentIndex());
}

// Answers the parameters dialog: types the given values into its rows and
// presses OK, or presses Cancel when there are none. Records what the rows
// showed when the dialog opened.
class ParameterAnswers
{
public:
    explicit ParameterAnswers(const QStringList &values)
        : m_hook([this, values](QDialog &dialog) {
            // Dialogs other than the parameters form are answered OK.
            auto *form = qobject_cast<TParametersForm *>(&dialog);
            if (!form)
                return int(mrOk);
            // The rows are read before any answer, as name=value, so even a cancelled dialog
            // records what it offered.
            for (int row = 0; row < form->RowCount(); ++row)
                shown << form->RowName(row) + QLatin1Char('=') + form->RowValue(row).toString();
            // An empty list of values means Cancel.
            if (values.isEmpty())
                return int(mrCancel);
            // The form is shown so typed text and key clicks reach eValue.
            form->show();
            // The first value goes into row 0, and each Down moves eValue on to the next row.
            for (int row = 0; row < values.size(); ++row) {
                form->eValue->setText(values.at(row));
                QTest::keyClick(form->eValue, Qt::Key_Down);
            }
            form->btnOk->click();
            // Returns the result the OK button set on the form.
            return form->result();
        })
    {
    }
    QStringList shown;

private:
    ScopedModalHook m_hook;
};

} // namespace

class TestQueryTab : public QObject
{
    Q_OBJECT
private:
    // Optional, so init can build a fresh home for each test and cleanup can drop it.
    std::optional<TemporaryHome> m_home;
    QString m_shop;

    // The connection file of a saved connection name under the data path, with the .tvlnk suffix.
    QString saved(const QString &name) const { return GetDataPath() + name + QStringLiteral(".tvlnk"); }

    // The saved connection SourceDB over source.db, whose table people holds
    // the rows given (an SQL values list).
    QString sourceDB() const { return m_home->filePath(QStringLiteral("source.db")); }
    void saveSourceDB(const QString &people)
    {
        // An empty string back from SQLiteClient means the script ran without error.
        QCOMPARE(SQLiteClient(sourceDB(), QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT);"
                                                         "INSERT INTO people VALUES %1;").arg(people)),
                 QString());
        // Saves source.db as the connection SourceDB, which IMPORT names in any case.
        WriteFile(saved(QStringLiteral("SourceDB")), SavedSQLiteText(sourceDB()));
    }

    // The main window with the shop connection open and one new query tab.
    struct Workspace
    {
        // Opens the named saved connection, shop unless told otherwise, then adds a new query tab
        // on the opened file and activates it. Tabs restored from the connection file come before
        // it.
        explicit Workspace(const QString &name = QStringLiteral("shop"))
        {
            form.resize(900, 700);
            form.OpenConnection(name);
            tab = new TNewQueryTab(form.RezovuziFile());
            tab->SetDescription(QStringLiteral("Query"));
            form.AddTabSheet(tab);
            tab->Activate();
        }
        QStringList run(const QString &text)
        {
            tab->SetSQL(text);
            tab->Execute(false);
            return messages(tab);
        }
        // The grid loads rows in steps, so this fetches until nothing is left and returns the
        // whole result's count.
        int gridRows() const
        {
            TDataSetModel *model = tab->Grid()->Model();
            while (model->canFetchMore({}))
                model->fetchMore({});
            return model->rowCount();
        }

        TMainForm form;
        TQueryTab *tab;
    };

private slots:
    void init()
    {
        // A fresh home for each test, so files written by one test never reach the next.
        m_home.emplace();
        m_shop = m_home->filePath(QStringLiteral("shop.db"));
        // 3 customers and 4 orders, with customer 1 owning orders 1 and 2.
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral(
                                    "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT);"
                                    "INSERT INTO customers VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cy');"
                                    "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER, note TEXT);"
                                    "INSERT INTO orders VALUES (1, 1, 'a'), (2, 1, 'b'), (3, 2, 'c'), (4, 3, 'd');")),
                 QString());
        WriteFile(saved(QStringLiteral("shop")), SavedSQLiteText(m_shop));
    }
    void cleanup()
    {
        m_home.reset();
    }

    void runsStatementByStatement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("gridRows");
        QTest::addColumn<QString>("customers");
        const QString unchanged = QStringLiteral("1|Ann\n2|Bob\n3|Cy");
        // Each row gives the text, the masked messages, the page left on top, the rows label, the
        // grid's row count and customers afterwards. A failing statement stops only itself. The
        // page ends on Data when the last statement is a SELECT, and otherwise on Messages with
        // the label left at plain rows.
        QTest::newRow("two SELECTs: the grid shows the second")
            << "select * from customers;\nselect id, note from orders where customer = 1;"
            << QStringList{"Query time: # ms", "Query time: # ms"} << "Data" << "2 rows" << 2 << unchanged;
        // The UPDATE reports only its time and no count of rows.
        QTest::newRow("an UPDATE the kind does not count")
            << "update customers set name = 'Bo' where id = 2" << QStringList{"Query time: # ms"}
            << "Messages" << "rows" << 0 << "1|Ann\n2|Bo\n3|Cy";
        // The INSERT of Di and the UPDATE to Dee both take effect around the failing SELECT.
        QTest::newRow("a failing statement between two good ones")
            << "insert into customers values (4, 'Di');\nselect * from nosuch;\nupdate customers set name = 'Dee' where id = 4;"
            << QStringList{"Query time: # ms", "Error: no such table: nosuch", "Query time: # ms"}
            << "Messages" << "rows" << 0 << "1|Ann\n2|Bob\n3|Cy\n4|Dee";
        QTest::newRow("a SELECT after a failure still shows its rows")
            << "delete from nosuch;\nselect * from customers where id > 1"
            << QStringList{"Error: no such table: nosuch", "Query time: # ms"} << "Data" << "2 rows" << 2 << unchanged;
        // <data> is replaced with GetDataPath before comparing, since the error names the file the
        // connection would be read from.
        QTest::newRow("an IMPORT from a connection that is not saved")
            << "IMPORT select 1 FROM CONNECTION nowhere INTO customers FIELDS id;\nselect 5"
            << QStringList{"Error: Cannot open file \"<data>nowhere.tvlnk\". No such file or directory",
                           "Query time: # ms"}
            << "Data" << "1 rows" << 1 << unchanged;
        // Without FROM CONNECTION the IMPORT fails with no query time reported.
        QTest::newRow("an IMPORT without its clauses")
            << "import select * from t into x fields a"
            << QStringList{"Error: Can't find FROM CONNECTION keyword."} << "Messages" << "rows" << 0 << unchanged;
    }
    void runsStatementByStatement()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QString, page);
        QFETCH(QString, rows);
        QFETCH(int, gridRows);
        QFETCH(QString, customers);
        lines.replaceInStrings(QStringLiteral("<data>"), GetDataPath());
        Workspace w;
        QCOMPARE(w.run(text), lines);
        QCOMPARE(activePage(w.tab), page);
        QCOMPARE(w.tab->QueryFrame()->lblRows->text(), rows);
        QCOMPARE(w.gridRows(), gridRows);
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("select id, name from customers order by id")), customers);
        // A run adds one history entry however many statements it held, the failing ones included.
        QCOMPARE(w.tab->History()->Count(), 1);
        // lblTime shows a query time exactly when some statement reported one.
        QVERIFY(w.tab->QueryFrame()->lblTime->text().startsWith(QLatin1String("Query time: ")) == lines.contains("Query time: # ms"));
    }

    // A SELECT shows its first rows at once; the rest come in steps after the
    // run, the row count following them, and Esc stops them wherever the
    // focus is in the tab.
    void firstRowsAtOnce_data()
    {
        QTest::addColumn<QString>("escIn");
        QTest::newRow("every row comes, the view stays on the first") << "";
        QTest::newRow("Esc in the SQL editor") << "eSQL";
        QTest::newRow("Esc in the grid") << "DBGridEh1";
    }
    void firstRowsAtOnce()
    {
        QFETCH(QString, escIn);
        // 5000 rows, enough that the first fetch stops short of the end.
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("CREATE TABLE many AS WITH RECURSIVE n(i) AS "
                                                     "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) SELECT i FROM n")),
                 QString());
        Workspace w;
        const QString sql = QStringLiteral("select * from many");
        QCOMPARE(w.run(sql), QStringList{"Query time: # ms"});
        TDBGridEh *grid = w.tab->Grid();
        TDataSet *query = w.tab->DataSet();
        const QLabel *rows = w.tab->QueryFrame()->lblRows;
        // The count fetched right after the run; the rest is still coming while Fetching is true.
        const int first = query->FetchedRecordCount();
        QVERIFY(first < 5000);
        QVERIFY(grid->Fetching());
        // The label follows the model's current row count, not the final total.
        QCOMPARE(rows->text(), QStringLiteral("%1 rows").arg(grid->Model()->rowCount()));
        const int currentRow = grid->currentIndex().row();
        if (!escIn.isEmpty()) {
            // Esc is sent to the named child, the SQL editor or the grid, to show that either one
            // stops the fetch.
            QTest::keyClick(w.tab->QueryFrame()->findChild<QWidget *>(escIn), Qt::Key_Escape);
            QVERIFY(!grid->Fetching());
            // Processing events after Esc shows that no pending step fetches more, so the count
            // stays at first.
            QCoreApplication::processEvents();
            QCOMPARE(query->FetchedRecordCount(), first);
            QCOMPARE(rows->text(), QStringLiteral("%1 rows").arg(grid->Model()->rowCount()));
            // Stopping from the editor leaves its SQL text untouched.
            QCOMPARE(w.tab->SQLText(), sql);
            return;
        }
        // Up to 60 seconds for the steps to reach all 5000 rows.
        QTRY_VERIFY_WITH_TIMEOUT(!grid->Fetching(), 60000);
        QCOMPARE(rows->text(), QStringLiteral("5000 rows"));
        QCOMPARE(query->FetchedRecordCount(), 5000);
        // The background steps keep the current row and leave the view scrolled to the top.
        QCOMPARE(grid->currentIndex().row(), currentRow);
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
    }

    // The rows of a SELECT are those it had when it ran: a statement run
    // after it waits until they are read. A failure reading them is the
    // SELECT's, and the statement still runs.
    void aResultKeepsItsRowsBeforeTheNextStatement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("rows");
        // The DELETE runs only after the SELECT's 5000 rows are read, so the grid keeps them all
        // while the table ends with 100.
        QTest::newRow("a DELETE") << "select * from many;\ndelete from many where i > 100;"
                                  << QStringList{"Query time: # ms", "Query time: # ms"} << 5000;
        // The IMPORT adds ids 10001 and 10002 from SourceDB's two people: many ends with 5002
        // rows, and the result keeps 5000.
        QTest::newRow("an IMPORT") << "select * from many;\nimport select id + 10000 from people from connection sourcedb into many fields i"
                                   << QStringList{"Query time: # ms", "2 rows affected by last query", "Query time: # ms"} << 5000;
        // abs of the smallest 64-bit integer overflows in SQLite at i = 3000. The result stops at
        // 2999 rows, its error line comes before the DELETE's time, and the DELETE still runs.
        QTest::newRow("a SELECT failing at a later row, then a DELETE")
            << "select case when i = 3000 then abs(-9223372036854775807 - 1) else i end from many;\ndelete from many where i > 100;"
            << QStringList{"Query time: # ms", "Error: integer overflow", "Query time: # ms"} << 2999;
    }
    void aResultKeepsItsRowsBeforeTheNextStatement()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(int, rows);
        saveSourceDB(QStringLiteral("(1, 'Ann'), (2, 'Bob')"));
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("CREATE TABLE many AS WITH RECURSIVE n(i) AS "
                                                     "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) SELECT i FROM n")),
                 QString());
        Workspace w;
        QCOMPARE(w.run(text), lines);
        QTRY_VERIFY_WITH_TIMEOUT(!w.tab->Grid()->Fetching(), 60000);
        QCOMPARE(w.gridRows(), rows);
        QCOMPARE(w.tab->QueryFrame()->lblRows->text(), QStringLiteral("%1 rows").arg(rows));
        TDataSet *query = w.tab->DataSet();
        // i runs from 1 without gaps, so the last record's value equals the number of rows the
        // result kept.
        query->Last();
        QCOMPARE(query->Fields()[0]->AsInteger(), rows);
        // Every row with a DELETE leaves 100 rows; the IMPORT row leaves 5000 plus its 2.
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("SELECT count(*) FROM many")).trimmed(),
                 QString::number(text.contains(QLatin1String("delete")) ? 100 : 5002));
    }

    void importsFromAnotherSavedConnection_data()
    {
        QTest::addColumn<QString>("clauses");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("customers");
        // SourceDB holds 1 Ann, 2 bob and 4 O'Brien. Append inserts every selected row, SKIP
        // leaves keys already present, overwrite updates them, and delete removes target rows
        // whose keys come from the source. Keywords and the connection name match in any case.
        QTest::newRow("append") << "import select id + 10, name from people where name <> 'Ann'\n"
                                   "from connection sourcedb\ninto customers\nfields id, name"
                                << 2 << "1|Ann\n2|Bob\n3|Cy\n12|bob\n14|O'Brien";
        // Id 2 exists and is skipped and id 4 is new: 1 row.
        QTest::newRow("skip, a comment in the source query")
            << "IMPORT select id, name from people -- everyone but Ann\n  where name <> 'Ann'\n"
               "FROM CONNECTION SourceDB INTO customers FIELDS id, name KEY FIELDS id MODE SKIP"
            << 1 << "1|Ann\n2|Bob\n3|Cy\n4|O'Brien";
        // Id 2 takes the name bob and id 4 is inserted: 2 rows.
        QTest::newRow("overwrite") << "import select id, name from people where name <> 'Ann'\n"
                                      "from connection SOURCEDB\ninto customers\nfields id, name\nkey fields id\nmode overwrite"
                                   << 2 << "1|Ann\n2|bob\n3|Cy\n4|O'Brien";
        // Of ids 2 and 4, only 2 exists in customers, so 1 row is deleted.
        QTest::newRow("delete") << "import select id from people where name <> 'Ann'\n"
                                   "from connection sourcedb into customers fields id key fields id mode delete"
                                << 1 << "1|Ann\n3|Cy";
    }
    void importsFromAnotherSavedConnection()
    {
        QFETCH(QString, clauses);
        QFETCH(int, rows);
        QFETCH(QString, customers);
        saveSourceDB(QStringLiteral("(1, 'Ann'), (2, 'bob'), (4, 'O''Brien')"));
        Workspace w;
        // The following SELECT runs on shop, where people does not exist, so the source query ran
        // on SourceDB alone.
        QCOMPARE(w.run(clauses + QStringLiteral(";\nselect count(*) from people")),
                 (QStringList{QString::number(rows) + " rows affected by last query", "Query time: # ms",
                              "Error: no such table: people"}));
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("select id, name from customers order by id")), customers);
        // The source keeps its 3 people whatever the mode.
        QCOMPARE(SQLiteClient(sourceDB(), QStringLiteral("select count(*) from people")), QStringLiteral("3"));
    }

    // Inside the user's transaction an import says that the user's Commit or
    // Rollback decides; a Rollback undoes it.
    void importInsideTheUsersTransaction()
    {
        saveSourceDB(QStringLiteral("(1, 'Ann'), (2, 'bob')"));
        Workspace w;
        TConnection *connection = w.form.RezovuziFile()->Connection();
        // The user's own transaction on the tab's connection, opened before the run.
        connection->StartTransaction();
        QCOMPARE(w.run(QStringLiteral("import select id + 10, name from people from connection sourcedb "
                                      "into customers fields id, name")),
                 (QStringList{"2 rows affected by last query",
                              "The import is part of the open transaction: Commit keeps its rows, Rollback undoes them.",
                              "Query time: # ms"}));
        // Rolling back leaves customers at its original 3 rows, so ids 11 and 12 were written
        // inside that transaction.
        connection->Rollback();
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("select count(*) from customers")), QStringLiteral("3"));
    }

    void gridShowsTheResultsFields()
    {
        Workspace w;
        w.run(QStringLiteral("select id, note from orders where customer = 1;"));
        const TDataSetModel *model = w.tab->Grid()->Model();
        QCOMPARE(model->columnCount(), 2);
        // The header is the result's column name as SQLite returns it, "note" in lower case.
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("note"));
        // Row 1, column 1 is order 2's note, "b".
        QCOMPARE(model->data(model->index(1, 1)).toString(), QStringLiteral("b"));
        QCOMPARE(w.tab->DataSet()->Name(), QStringLiteral("Query1"));

        // a width the user gave survives running the same fields again, not others
        w.tab->Grid()->setColumnWidth(1, 234);
        // Same fields id, note, so column 1 keeps 234.
        w.run(QStringLiteral("select id, note from orders"));
        QCOMPARE(w.tab->Grid()->columnWidth(1), 234);
        // id, customer differs at column 1, so the grid gives it a fresh width.
        w.run(QStringLiteral("select id, customer from orders"));
        QVERIFY(w.tab->Grid()->columnWidth(1) != 234);
    }

    void anEmptyEditorClearsTheResultAndLeavesTheHistory()
    {
        Workspace w;
        w.run(QStringLiteral("select * from nosuch"));
        w.run(QStringLiteral("select * from customers"));
        QVERIFY(w.tab->DataSet());
        // Blanks and line breaks run nothing: no messages and no dataset. The history keeps the
        // two entries left by the failing and the good run.
        QCOMPARE(w.run(QStringLiteral(" \r\n ")), QStringList());
        QVERIFY(!w.tab->DataSet());
        QCOMPARE(w.tab->History()->Count(), 2);
    }

    void parametersAreAskedOnceAndRemembered()
    {
        Workspace w;
        // Both statements use :id, yet the dialog lists each name once. Values are typed in SQL
        // form: 2 is a number and 'O''Brien' is a quoted string with its quote doubled.
        const QString text = QStringLiteral("select name from customers where id = :id;\n"
                                            "update customers set name = :name where id = :id;");
        {
            // A nested scope removes this hook before the next one is installed.
            ParameterAnswers answers({QStringLiteral("2"), QStringLiteral("'O''Brien'")});
            QCOMPARE(w.run(text), (QStringList{"Query time: # ms", "Query time: # ms"}));
            QCOMPARE(answers.shown, (QStringList{"id=", "name="}));
        }
        // The SELECT with id 2 found its one row before the UPDATE renamed it.
        QCOMPARE(w.gridRows(), 1);
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("select name from customers where id = 2")), QStringLiteral("O'Brien"));
        // LastParams keeps the parsed values: the number 2 and the unquoted text O'Brien.
        const TTarvelParams &last = w.tab->LastParams();
        QCOMPARE(last.size(), 2);
        QCOMPARE(last.at(0).Value, QVariant(2));
        QCOMPARE(last.at(1).Value, QVariant(QStringLiteral("O'Brien")));

        // the next run shows the remembered values in the dialog's own forms
        ParameterAnswers again({QStringLiteral("1"), QStringLiteral("'Ann'")});
        w.run(text);
        QCOMPARE(again.shown, (QStringList{"id=2", "name='O''Brien'"}));
    }

    void cancellingTheParametersRunsNothing()
    {
        Workspace w;
        w.run(QStringLiteral("select * from customers"));
        // Cancel aborts the whole run: neither statement runs, the earlier result is dropped, and
        // no history entry is added.
        ParameterAnswers cancel({});
        QCOMPARE(w.run(QStringLiteral("delete from customers where id = :id;\nselect 1")),
                 QStringList{QStringLiteral("Error: Operation aborted")});
        QCOMPARE(activePage(w.tab), QStringLiteral("Messages"));
        QVERIFY(!w.tab->DataSet());
        QCOMPARE(w.tab->History()->Count(), 1);
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("select count(*) from customers")), QStringLiteral("3"));
    }

    void historyKeepsEachTextOnceAndMovesThroughIt()
    {
        Workspace w;
        w.run(QStringLiteral("select 1"));
        w.run(QStringLiteral("select 2"));
        // Matches "select 1" after trimming and ignoring case, so that entry moves to the end
        // instead of a third being added.
        w.run(QStringLiteral("  SELECT 1 \r\n"));
        TTabHistory *history = w.tab->History();
        QCOMPARE(history->Count(), 2);
        QCOMPARE(history->Items(0)->SQL(), QStringList{QStringLiteral("select 2")});
        QCOMPARE(history->Items(1)->SQL(), QStringList{QStringLiteral("select 1")});
        QCOMPARE(w.tab->HistoryIndex, 1);
        QVERIFY(w.tab->IsActionEnabled(taBack));
        QVERIFY(!w.tab->IsActionEnabled(taForward));

        w.tab->Back();
        QCOMPARE(w.tab->SQLText(), QStringLiteral("select 2"));
        QVERIFY(w.tab->IsActionEnabled(taForward));
        // At index 0 Back does nothing and the text stays.
        w.tab->Back();   // already at the start
        QCOMPARE(w.tab->SQLText(), QStringLiteral("select 2"));
        w.tab->Forward();
        QCOMPARE(w.tab->SQLText(), QStringLiteral("select 1"));
        QsciScintilla *editor = w.tab->QueryFrame()->eSQL;
        int line = 0, index = 0;
        editor->getCursorPosition(&line, &index);
        // Index 8 is the end of the eight characters of "select 1": Forward leaves the cursor at
        // the end of the shown text.
        QCOMPARE(index, 8);
    }

    void aSelectionRunsAloneButTheWholeTextIsRemembered()
    {
        Workspace w;
        w.tab->SetSQL(QStringLiteral("delete from customers;\r\nselect * from orders;"));
        w.tab->QueryFrame()->eSQL->setSelection(1, 0, 1, 21);
        w.tab->Execute(false);
        QCOMPARE(messages(w.tab), QStringList{QStringLiteral("Query time: # ms")});
        // Only the selected SELECT ran: the grid shows the 4 orders and customers keeps its 3
        // rows.
        QCOMPARE(w.gridRows(), 4);
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("select count(*) from customers")), QStringLiteral("3"));
        // The history stores the whole text, split into its two lines.
        QCOMPARE(w.tab->History()->Items(0)->SQL(),
                 (QStringList{"delete from customers;", "select * from orders;"}));
    }

    // Replacing the whole text by typing over it (Ctrl+A, retype) and
    // running it with F9 runs the new text, from the editor and the tool bar.
    void retypedTextRunsFromTheKeyboard()
    {
        Workspace w;
        w.form.show();
        // The window must be active so typed keys reach the editor.
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QsciScintilla *editor = w.tab->QueryFrame()->eSQL;
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("select 2 as y"));
        // F9 in the editor runs the text.
        QTest::keyClick(editor, Qt::Key_F9);
        QCOMPARE(messages(w.tab), QStringList{QStringLiteral("Query time: # ms")});
        QCOMPARE(w.gridRows(), 1);

        // Select-all and typing replace the whole text, and the run must use the new text.
        QTest::keySequence(editor, QKeySequence::SelectAll);
        QTest::keyClicks(editor, QStringLiteral("update customers set name = 'Zed' where id = 1"));
        QTest::keyClick(editor, Qt::Key_F9);
        QCOMPARE(messages(w.tab), QStringList{QStringLiteral("Query time: # ms")});
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("select name from customers where id = 1")), QStringLiteral("Zed"));

        QTest::keySequence(editor, QKeySequence::SelectAll);
        QTest::keyClicks(editor, QStringLiteral("select * from orders"));
        // The toolbar action runs the active tab's text the same way.
        w.form.acExecute->trigger();
        QCOMPARE(messages(w.tab), QStringList{QStringLiteral("Query time: # ms")});
        QCOMPARE(w.gridRows(), 4);
        // Three different texts give three entries.
        QCOMPARE(w.tab->History()->Count(), 3);
    }

    void aRunWithoutStatementsSaysSo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectedLine");
        QTest::addColumn<QString>("message");
        QTest::newRow("separators only") << ";\r\nGO\r\n ;" << -1
                                         << "Nothing to run: the text holds no statement.";
        QTest::newRow("a selection of blanks") << "delete from customers;\r\n   \r\nselect 2;" << 1
                                               << "Nothing to run: the selection holds no statement.";
    }
    void aRunWithoutStatementsSaysSo()
    {
        QFETCH(QString, text);
        QFETCH(int, selectedLine);
        QFETCH(QString, message);
        Workspace w;
        w.run(QStringLiteral("select * from customers"));
        w.tab->SetSQL(text);
        if (selectedLine >= 0)
            w.tab->QueryFrame()->eSQL->setSelection(selectedLine, 0, selectedLine, 3);
        w.tab->Execute(false);
        QCOMPARE(messages(w.tab), QStringList{message});
        QCOMPARE(activePage(w.tab), QStringLiteral("Messages"));
        // The earlier result is dropped and no history entry is added.
        QVERIFY(!w.tab->DataSet());
        QCOMPARE(w.tab->History()->Count(), 1);
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("select count(*) from customers")), QStringLiteral("3"));
    }

    // A message longer than the page is wide wraps, also without blanks to
    // wrap at, so its end can be read without scrolling.
    void longMessagesWrap()
    {
        Workspace w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        // 280 characters with underscores but no blank to wrap at.
        const QString table = QStringLiteral("no_such_table_").repeated(20);
        QCOMPARE(w.run(QStringLiteral("select 1;\nselect * from ") + table),
                 (QStringList{"Query time: # ms", "Error: no such table: " + table}));
        QPlainTextEdit *page = w.tab->QueryFrame()->Memo1;
        QTRY_VERIFY(page->isVisible());
        // Block 1 is the error line; layout happens later, so QTRY waits for it to wrap into more
        // than one line.
        QTRY_VERIFY(page->document()->findBlockByNumber(1).layout()->lineCount() > 1);
        // With wrapping, the horizontal scroll bar has no range.
        QCOMPARE(page->horizontalScrollBar()->maximum(), 0);
    }

    void savesAndLoadsSqlFiles()
    {
        Workspace w;
        const QString file = m_home->filePath(QStringLiteral("script.sql"));
        w.tab->SetSQL(QStringLiteral("select 'é'\nfrom customers\n\n-- end"));
        w.tab->SaveToFile(file);
        // Saving writes UTF-8 with CR LF after every line, including a final one the text lacked.
        QCOMPARE(ReadFile(file), QByteArray("select '\xc3\xa9'\r\nfrom customers\r\n\r\n-- end\r\n"));

        WriteFile(file, "select 1;\nselect 2;\n");
        w.tab->LoadFromFile(file);
        // Loading turns LF into CR LF and drops the final line break.
        QCOMPARE(w.tab->SQLText(), QStringLiteral("select 1;\r\nselect 2;"));
        // A missing file throws EStreamError and leaves the editor's text as it was.
        QVERIFY_THROWS_EXCEPTION(EStreamError, w.tab->LoadFromFile(m_home->filePath(QStringLiteral("none.sql"))));
        QCOMPARE(w.tab->SQLText(), QStringLiteral("select 1;\r\nselect 2;"));
    }

    void reopeningRestoresTheLastStatement_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<bool>("runs");
        // Only a lone SELECT without parameters runs again on load. '#13#10' inside the quoted
        // saved text comes back as a CR LF line break, as the replace in the comparison shows.
        QTest::newRow("a SELECT runs again") << QByteArray("select * from customers") << true;
        QTest::newRow("a DELETE does not") << QByteArray("delete from customers") << false;
        QTest::newRow("nor a SELECT followed by a DROP")
            << QByteArray("select * from customers;'#13#10'drop table customers;") << false;
        QTest::newRow("nor an IMPORT")
            << QByteArray("IMPORT select * from customers FROM CONNECTION shop INTO customers FIELDS id, name") << false;
        QTest::newRow("nor a SELECT with parameters") << QByteArray("select * from customers where id = :id") << false;
    }
    void reopeningRestoresTheLastStatement()
    {
        QFETCH(QByteArray, sql);
        QFETCH(bool, runs);
        // The connection file now also holds one saved query tab with sql as its only history
        // entry.
        WriteFile(saved(QStringLiteral("shop")), SavedSQLiteText(m_shop, savedQueryTab(sql)));
        // Installed before the connection opens, so a parameters dialog during the load would be
        // cancelled and recorded; none may appear.
        ParameterAnswers cancel({});
        Workspace w;
        // The restored tab comes first in the file's tabs, ahead of the Workspace's new one.
        auto *restored = qobject_cast<TQueryTab *>(w.form.RezovuziFile()->Tabs().first());
        QVERIFY(restored);
        QCOMPARE(restored->SQLText(), QString::fromUtf8(sql).replace(QLatin1String("'#13#10'"), QLatin1String("\r\n")));
        QCOMPARE(restored->HistoryIndex, 0);
        QCOMPARE(bool(restored->DataSet()), runs);
        QVERIFY(cancel.shown.isEmpty());
        // The DELETE and the DROP did not run, so customers keeps 3 rows.
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("select count(*) from customers")), QStringLiteral("3"));
        // The row height of 22 comes from the saved tab.
        QCOMPARE(restored->Grid()->RowHeight(), 22);
    }

    void savedColumnWidthsComeBackWithTheSameFields_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("same fields") << QByteArray("select id, name from customers") << QList<int>{77, 155};
        QTest::newRow("other fields keep the grid's own widths")
            << QByteArray("select name, id from customers") << QList<int>{};
    }
    void savedColumnWidthsComeBackWithTheSameFields()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QList<int>, widths);
        // Saved widths: ID 77 and NAME 155. They apply only when the restored SELECT yields id,
        // name in that order, matched ignoring case.
        const QByteArray columns = "<\r\n      item\r\n        FieldName = 'ID'\r\n        Width = 77\r\n      end\r\n"
                                   "      item\r\n        FieldName = 'NAME'\r\n        Width = 155\r\n      end>";
        WriteFile(saved(QStringLiteral("shop")), SavedSQLiteText(m_shop, savedQueryTab(sql, columns)));
        Workspace w;
        auto *restored = qobject_cast<TQueryTab *>(w.form.RezovuziFile()->Tabs().first());
        const TDBGridEh *grid = restored->Grid();
        const QList<int> shown{grid->columnWidth(0), grid->columnWidth(1)};
        if (widths.isEmpty())
            QVERIFY(!shown.contains(77) && !shown.contains(155));
        else
            QCOMPARE(shown, widths);

        // and they are stored again with the workspace
        w.form.SaveConnection();
        // Saving stores the width the grid shows back into Columns.
        QCOMPARE(restored->Columns()->Items(0)->Width, shown.at(0));
    }

    void copyIsAPlainQueryTabThatRunsOnlyASelect_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("runs");
        // The copy runs its text only when it is a SELECT, and gains a history entry only from
        // that run.
        QTest::newRow("SELECT") << "select * from customers" << true;
        QTest::newRow("DELETE") << "delete from customers" << false;
    }
    void copyIsAPlainQueryTabThatRunsOnlyASelect()
    {
        QFETCH(QString, sql);
        QFETCH(bool, runs);
        Workspace w;
        w.tab->SetSQL(sql);
        w.tab->CopyTab();
        // The copy becomes the active tab.
        auto *copy = qobject_cast<TQueryTab *>(w.form.GetActiveTab());
        QVERIFY(copy && copy != w.tab);
        // The copy is a plain TQueryTab, not another new-query tab.
        QVERIFY(!qobject_cast<TNewQueryTab *>(copy));
        QCOMPARE(copy->GetImageIndex(), 10);
        QCOMPARE(copy->Description(), QStringLiteral("Copy of Query"));
        QCOMPARE(w.form.pageTabs->tabText(w.form.pageTabs->currentIndex()), QStringLiteral("Copy of Query"));
        QCOMPARE(copy->SQLText(), sql);
        QVERIFY(copy->SaveHistory() && copy->ExecuteAtLoad());
        QCOMPARE(bool(copy->DataSet()), runs);
        QCOMPARE(copy->History()->Count(), runs ? 1 : 0);
        // The copy did not run the DELETE.
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("select count(*) from customers")), QStringLiteral("3"));
    }

    void completesTablesAndFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        // With no table before a dot, the list is the table names. After a table and a dot it is
        // that table's fields in their order, the name matched in any case even after a
        // parenthesis. An unknown table or a lone dot gives nothing.
        QTest::newRow("nothing typed") << "" << QStringList{"customers", "orders"};
        QTest::newRow("after a word") << "select * from cu" << QStringList{"customers", "orders"};
        QTest::newRow("after a table and a dot") << "select orders." << QStringList{"id", "customer", "note"};
        QTest::newRow("table name in other case") << "select (CUSTOMERS." << QStringList{"id", "name"};
        QTest::newRow("after a dot that follows no table") << "select nosuch." << QStringList{};
        QTest::newRow("a dot alone") << "." << QStringList{};
    }
    void completesTablesAndFields()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        Workspace w;
        TQueryFrame *frame = w.tab->QueryFrame();
        w.tab->SetSQL(text);
        w.tab->Activate();
        QCOMPARE(frame->eSQL->CompletionItems(), items);
        // Ctrl+Space opens the list only when it has items, and adds nothing to the text.
        QTest::keyClick(frame->eSQL, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(bool(frame->eSQL->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE)), !items.isEmpty());
        QCOMPARE(frame->eSQL->text(), text);
    }

    void typingADotAfterATableListsItsFields()
    {
        Workspace w;
        w.form.show();
        QsciScintilla *editor = w.tab->QueryFrame()->eSQL;
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("select orders"));
        QVERIFY(!editor->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
        // A dot right after a table name opens that table's field list.
        QTest::keyClicks(editor, QStringLiteral("."));
        QVERIFY(editor->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
        QTest::keyClicks(editor, QStringLiteral("no"));
        // "no" narrows the list to note, and Return inserts it after the dot.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(editor->text(), QStringLiteral("select orders.note"));
    }

    // What the user types right after New query goes into its editor.
    void aNewQueryTakesTheKeyboard()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.OpenConnection(QStringLiteral("shop"));
        // Focus starts in the database tree. Typing into whatever holds focus after the action
        // shows that the new tab's editor took it.
        form.treeDb->setFocus();
        form.acNewQuery->trigger();
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("select 1"));
        auto *tab = qobject_cast<TNewQueryTab *>(form.GetActiveTab());
        QVERIFY(tab);
        QCOMPARE(tab->SQLText(), QStringLiteral("select 1"));
    }

    // Escape stops Ctrl+End's fetch; the status bar keeps the count read.
    void escapeKeepsTheCountOfRowsRead()
    {
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral(
                                    "CREATE TABLE big (id INTEGER PRIMARY KEY, note TEXT);"
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                    "INSERT INTO big SELECT i, 'row ' || i FROM n;")),
                 QString());
        Workspace w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        w.run(QStringLiteral("select * from big"));
        TDBGridEh *grid = w.tab->Grid();
        grid->setFocus();
        // Ctrl+End in the grid asks for every row, a fetch that the status bar reports while it
        // runs.
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(grid->Fetching());
        QVERIFY(w.form.Status(0).startsWith(QStringLiteral(" Fetching rows: ")));
        // Esc stops the fetch partway; the status gives the rows read with locale digits and says
        // more remain.
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!grid->Fetching());
        const int read = grid->Model()->rowCount();
        QVERIFY(read < 5000);
        QCOMPARE(w.form.Status(0), QStringLiteral(" %L1 rows read, more to come (Ctrl+End reads on)").arg(read));
        // Ctrl+End again reads on until all 5000 rows are in.
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(!grid->Fetching());
        QCOMPARE(w.form.Status(0), QStringLiteral(" %L1 rows read").arg(5000));
    }

    // A SELECT that fails at a later row says so in a message and in the
    // status bar, which keeps the rows read before it: no short result
    // passes for a whole one.
    void aFetchThatFailsSaysWhy()
    {
        QCOMPARE(SQLiteClient(m_shop, QStringLiteral("CREATE TABLE many AS WITH RECURSIVE n(i) AS "
                                                     "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) SELECT i FROM n")),
                 QString());
        // Records the error dialog's text; the SELECT overflows at i = 3000.
        DialogRecorder dialogs;
        Workspace w;
        w.run(QStringLiteral("select case when i = 3000 then abs(-9223372036854775807 - 1) else i end from many"));
        TDBGridEh *grid = w.tab->Grid();
        QTRY_VERIFY_WITH_TIMEOUT(!grid->Fetching(), 60000);
        QCOMPARE(dialogs.Messages, QStringList{"Error: integer overflow"});
        QCOMPARE(grid->Model()->rowCount(), 2999);
        // The failure ends the result, so no further fetch is offered.
        QVERIFY(!grid->Model()->canFetchMore({}));
        QCOMPARE(w.form.Status(0), QStringLiteral(" %L1 rows read, then reading failed: integer overflow").arg(2999));
        QCOMPARE(w.tab->QueryFrame()->lblRows->text(), QStringLiteral("2999 rows"));
    }

    // An IMPORT's count of rows is on the message page, which it shows.
    void anImportShowsItsMessages()
    {
        saveSourceDB(QStringLiteral("(7, 'Gus')"));
        Workspace w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        // After a SELECT the Data page is on top, and the IMPORT's run must switch to Messages.
        w.run(QStringLiteral("select * from customers"));
        QCOMPARE(activePage(w.tab), QStringLiteral("Data"));
        QsciScintilla *editor = w.tab->QueryFrame()->eSQL;
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("import select id, name from people from connection sourcedb "
                                                "into customers fields id, name"));
        QTest::keyClick(editor, Qt::Key_F9);
        // The one person, id 7, is imported.
        QCOMPARE(messages(w.tab), (QStringList{"1 rows affected by last query", "Query time: # ms"}));
        QCOMPARE(activePage(w.tab), QStringLiteral("Messages"));
    }

    // A quote inside a name in backticks starts no string: what follows the
    // name is highlighted as it stands.
    void aQuoteInsideABacktickNameStartsNoString()
    {
        Workspace w;
        w.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QsciScintilla *editor = w.tab->QueryFrame()->eSQL;
        editor->setFocus();
        const QString text = QStringLiteral("select `quo\"te` from t where a = 'x'");
        QTest::keyClicks(editor, text);
        QCOMPARE(editor->text(), text);
        // Styles the whole text at once, so the styles read below are final.
        editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        // The style at the first place part occurs in the text.
        const auto styleAt = [&](const QString &part) {
            return int(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(text.indexOf(part))));
        };
        // "quo" lies inside the backtick name. "from" after it must be a keyword, so the double
        // quote opened no string, and 'x' stays an ordinary single-quoted string.
        QCOMPARE(styleAt(QStringLiteral("quo")), int(QsciLexerSQL::QuotedIdentifier));
        QCOMPARE(styleAt(QStringLiteral("from")), int(QsciLexerSQL::Keyword));
        QCOMPARE(styleAt(QStringLiteral("'x'")), int(QsciLexerSQL::SingleQuotedString));
    }
};

// Creates the application object the main window needs, then runs every slot.
QTEST_MAIN(TestQueryTab)
#include "tst_querytab.moc"

/*
 * Exercises the dataset-backed item model the way a view would, checking rows, cells, the
 * dataset's current record and state, and what the database stored. Most tests use the Grid
 * fixture: a SQLite table dataset feeds a data source, and the model reads from that source 100
 * rows per step. The model sees the dataset only through the source, so a move or edit made on
 * either side must show on the other. Other tests use a filtered memory dataset, the grid widget
 * or a plain table view.
 */
#include "platform/core/exceptions.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/memorydataset.h"
#include "platform/dataset/sqldataset.h"
#include "platform/dataset/sqlitedialect.h"
#include "platform/widgets/dbgrideh.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A SQLite table of 1000 numbered rows with a NOT NULL column, shown
// through a table dataset, a data source and the model.
class Grid
{
public:
    // The database file sits in a temporary directory, so each Grid starts from the same 1000 rows
    // and leaves nothing behind.
    Grid()
    {
        // The connection name must match the one removed in the destructor, or the next Grid would
        // reuse a live connection.
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grid"));
        m_db.setDatabaseName(m_dir.filePath(QStringLiteral("grid.db")));
        m_db.open();
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, n INTEGER)"));
        // The recursive CTE counts i from 1 to 1000, so id i gets name 'row i' and n = 2i. For
        // example, id 151 is 'row 151' with n 302, shown at model row 150 because rows start at 0.
        q.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000) "
                              "INSERT INTO t SELECT i, 'row ' || i, i * 2 FROM c"));
        table = new TSqlTableDataSet;
        table->SetDatabase(m_db);
        table->SetDialect(std::make_shared<TSQLiteDialect>());
        table->SetTableName(QStringLiteral("t"));
        // The dataset reads 100 records at a time, which matches the model's fetch step, so after
        // Open both hold exactly 100 rows.
        table->SetPacketRecords(100);
        table->Open();
        // The model exists before the source gets the open dataset, so its first 100 rows come
        // from reacting to the source. No fetch call is made.
        model = new TDataSetModel(&source);
        model->SetFetchStep(100);
        source.SetDataSet(table);
    }
    // The model goes first so it never outlives the dataset it reads. The handle is emptied before
    // removeDatabase, since Qt keeps a connection that still has handles and warns about it.
    ~Grid()
    {
        delete model;
        delete table;
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("grid"));
    }
    // Gives the first column of the first row as text. When there is no row, it gives the error
    // text, so a failing query shows its message in a failed comparison. Statements that return
    // nothing, such as CREATE, are also run through here and their result is ignored.
    QString Stored(const QString &sql)
    {
        QSqlQuery q(m_db);
        q.exec(sql);
        return q.next() ? q.value(0).toString() : q.lastError().text();
    }
    // Keeps the value's own type rather than text, so it can be compared with what a field or the
    // user role holds.
    QVariant Value(const QString &sql)
    {
        QSqlQuery q(m_db);
        q.exec(sql);
        return q.next() ? q.value(0) : QVariant(q.lastError().text());
    }
    // Display-role text, the same text a view would draw.
    QString Cell(int row, int column) { return model->data(model->index(row, column)).toString(); }

    TSqlTableDataSet *table;
    TDataSource source;
    TDataSetModel *model;

private:
    // Declared before the connection, so the directory is removed only after the destructor has
    // closed the database file.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

} // namespace

// Qt runs the private slots in order and calls init before each one.
class TestDataSetModel : public QObject
{
    Q_OBJECT

private slots:
    // Puts the global format settings back to their defaults, so no test sees format changes made
    // by an earlier one.
    void init() { FormatSettings() = TFormatSettings(); }

    void fetchesRowsAsTheViewNeedsThem()
    {
        Grid g;
        QCOMPARE(g.model->columnCount(), 3);
        QCOMPARE(g.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
        // Only the first step is shown until a view or caller asks for more.
        QCOMPARE(g.model->rowCount(), 100);
        QCOMPARE(g.table->FetchedRecordCount(), 100);
        QVERIFY(g.model->canFetchMore(QModelIndex()));
        g.model->fetchMore(QModelIndex());
        QCOMPARE(g.model->rowCount(), 200);
        // Row 150 holds id 151, which is in the second step of 100.
        QCOMPARE(g.Cell(150, 1), QStringLiteral("row 151"));
        // The integer column n is right-aligned, as the test expects of numbers.
        QCOMPARE(g.model->data(g.model->index(150, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        // Reading rows never moves the current record.
        QCOMPARE(g.table->RecNo(), 1);
        QCOMPARE(g.model->CurrentRow(), 0);
        // Nine more steps of 100 reach the end, where canFetchMore turns false.
        while (g.model->canFetchMore(QModelIndex()))
            g.model->fetchMore(QModelIndex());
        QCOMPARE(g.model->rowCount(), 1000);
        QCOMPARE(g.Cell(999, 2), QStringLiteral("2000"));
    }

    void followsTheCurrentRecord()
    {
        Grid g;
        QSignalSpy moved(g.model, &TDataSetModel::CurrentRowChanged);
        // MoveBy(5) from the first record lands on the sixth, which is model row 5.
        g.table->MoveBy(5);
        QCOMPARE(g.model->CurrentRow(), 5);
        QCOMPARE(moved.takeLast().at(0).toInt(), 5);
        // Moving through the model moves the dataset. Row 42 is id 43.
        QVERIFY(g.model->SetCurrentRow(42));
        QCOMPARE(g.table->FieldByName(QStringLiteral("id"))->AsInteger(), 43);
        // a record the dataset holds beyond the rows known becomes a row,
        // also when the rows are read anew
        QVERIFY(g.table->Locate(QStringLiteral("id"), 450, {}));
        // Only 100 rows were known, yet the model grows to 450 rows so that the located record, id
        // 450, has a row at 449.
        QCOMPARE(g.model->CurrentRow(), 449);
        QCOMPARE(g.model->rowCount(), 450);
        // After a refresh the model still has the current record at the same row.
        g.table->Refresh();
        QCOMPARE(g.model->CurrentRow(), 449);
        QCOMPARE(g.Cell(449, 1), QStringLiteral("row 450"));
        // A closed dataset has no fields, so the model loses its columns as well as its rows.
        g.table->Close();
        QCOMPARE(g.model->rowCount(), 0);
        QCOMPARE(g.model->columnCount(), 0);
        g.table->Open();
        QCOMPARE(g.model->rowCount(), 100);
    }

    void editsGoThroughTheDataSet()
    {
        Grid g;
        QVERIFY(g.model->flags(g.model->index(3, 1)) & Qt::ItemIsEditable);
        // The edit goes into the dataset's record buffer and puts it in edit state. The database
        // keeps 'row 4' until submit posts.
        QVERIFY(g.model->setData(g.model->index(3, 1), QStringLiteral("renamed")));
        QCOMPARE(g.table->State(), dsEdit);
        QCOMPARE(g.Cell(3, 1), QStringLiteral("renamed"));
        QCOMPARE(g.Stored(QStringLiteral("SELECT name FROM t WHERE id = 4")), QStringLiteral("row 4"));
        QVERIFY(g.model->submit());
        QCOMPARE(g.table->State(), dsBrowse);
        QCOMPARE(g.Stored(QStringLiteral("SELECT name FROM t WHERE id = 4")), QStringLiteral("renamed"));
        QCOMPARE(g.Cell(3, 1), QStringLiteral("renamed"));

        // Moving to another row posts what was typed.
        QVERIFY(g.model->setData(g.model->index(4, 2), 77));
        QVERIFY(g.model->SetCurrentRow(0));
        QCOMPARE(g.Stored(QStringLiteral("SELECT n FROM t WHERE id = 5")), QStringLiteral("77"));

        // A value the field cannot hold is refused at once.
        QSignalSpy errors(g.model, &TDataSetModel::DataError);
        // The value is refused when it is converted for the field. DataError carries the
        // conversion message, and the database is never asked.
        QVERIFY(!g.model->setData(g.model->index(0, 2), QStringLiteral("twelve")));
        QCOMPARE(errors.takeFirst().at(0).toString(), QStringLiteral("'twelve' is not a valid integer value"));
    }

    void failedPostKeepsWhatWasTyped()
    {
        Grid g;
        QSignalSpy errors(g.model, &TDataSetModel::DataError);
        // The model accepts a null for name. Only the database's NOT NULL rule refuses it, when
        // the record is posted.
        QVERIFY(g.model->setData(g.model->index(2, 1), QVariant(QVariant::fromValue(nullptr))));
        QVERIFY(g.model->setData(g.model->index(2, 2), QStringLiteral("5")));
        // The failed post leaves the record in edit with both typed values, and reports SQLite's
        // message once through DataError.
        QVERIFY(!g.model->submit());
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).at(0).toString().contains(QStringLiteral("NOT NULL constraint failed: t.name")));
        QCOMPARE(g.table->State(), dsEdit);
        QCOMPARE(g.Cell(2, 2), QStringLiteral("5"));
        QVERIFY(!g.model->SetCurrentRow(7));   // cannot leave the row while its post fails
        QCOMPARE(g.Cell(2, 2), QStringLiteral("5"));
        // Cancelling restores the stored values: 'row 3' and n = 2 * 3 = 6.
        g.model->revert();
        QCOMPARE(g.Cell(2, 1), QStringLiteral("row 3"));
        QCOMPARE(g.Cell(2, 2), QStringLiteral("6"));
        QCOMPARE(g.Stored(QStringLiteral("SELECT n FROM t WHERE id = 3")), QStringLiteral("6"));
    }

    void insertsAndDeletes()
    {
        Grid g;
        // All rows are fetched, so row 1000 is just past the last one and the insert appends.
        while (g.model->canFetchMore(QModelIndex()))
            g.model->fetchMore(QModelIndex());
        QVERIFY(g.model->insertRows(1000, 1));
        QCOMPARE(g.model->rowCount(), 1001);
        // The vertical header marks the row that is not yet posted with an asterisk.
        QCOMPARE(g.model->headerData(1000, Qt::Vertical).toString(), QStringLiteral("*"));
        QVERIFY(g.model->setData(g.model->index(1000, 1), QStringLiteral("added")));
        QVERIFY(g.model->submit());
        QCOMPARE(g.model->rowCount(), 1001);
        // SQLite gives the new INTEGER PRIMARY KEY row the next id after the largest, 1001, and
        // the row shows it after the post.
        QCOMPARE(g.Cell(1000, 0), QStringLiteral("1001"));
        QCOMPARE(g.Stored(QStringLiteral("SELECT name FROM t WHERE id = 1001")), QStringLiteral("added"));

        QVERIFY(g.model->insertRows(1001, 1));
        // Cancelling an inserted row that was never posted removes it, leaving 1001 rows.
        g.model->revert();
        QCOMPARE(g.model->rowCount(), 1001);

        // Rows 10 and 11 hold ids 11 and 12. After they go, row 10 shows id 13 and stays current.
        QVERIFY(g.model->removeRows(10, 2));
        QCOMPARE(g.model->rowCount(), 999);
        QCOMPARE(g.Cell(10, 1), QStringLiteral("row 13"));
        QCOMPARE(g.Stored(QStringLiteral("SELECT count(*) FROM t WHERE id IN (11, 12)")), QStringLiteral("0"));
        QCOMPARE(g.model->CurrentRow(), 10);

        // a delete the database refuses leaves the row where it was
        g.Stored(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON t WHEN old.id = 20 "
                                "BEGIN SELECT RAISE(ABORT, 'row 20 stays'); END"));
        QSignalSpy errors(g.model, &TDataSetModel::DataError);
        // With ids 11 and 12 gone, row r from 10 on holds id r + 3, so row 17 is id 20 and its
        // delete is refused.
        QVERIFY(!g.model->removeRows(17, 1));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("row 20 stays"));
        QCOMPARE(g.model->rowCount(), 999);
        QCOMPARE(g.Cell(17, 1), QStringLiteral("row 20"));
        QCOMPARE(g.Cell(18, 1), QStringLiteral("row 21"));
    }

    // A row inserted goes before the current row and stays there while more
    // rows are fetched, and after its post, without reading the rest of the
    // table; the rest comes after it, each row once. One nothing was written
    // into goes when the user leaves it, down to the row that was current.
    void insertsBeforeTheCurrentRow()
    {
        Grid g;
        QVERIFY(g.model->SetCurrentRow(5));
        // Inserting at the current row pushes the old row 5 (id 6) down to row 6, and the new row
        // becomes current.
        QVERIFY(g.model->insertRows(5, 1));
        QCOMPARE(g.table->State(), dsInsert);
        QCOMPARE(g.model->CurrentRow(), 5);
        QCOMPARE(g.model->rowCount(), 101);
        QCOMPARE(g.model->headerData(5, Qt::Vertical).toString(), QStringLiteral("*"));
        QCOMPARE(g.model->headerData(6, Qt::Vertical).toString(), QStringLiteral("6"));
        QCOMPARE(g.Cell(6, 1), QStringLiteral("row 6"));
        // The next step adds 100 rows below the inserted one. Row 200 then holds id 200, one place
        // later than its id would suggest.
        g.model->fetchMore(QModelIndex());
        QCOMPARE(g.model->rowCount(), 201);
        QCOMPARE(g.model->CurrentRow(), 5);
        QCOMPARE(g.Cell(200, 1), QStringLiteral("row 200"));
        QVERIFY(g.model->setData(g.model->index(5, 1), QStringLiteral("added")));
        QCOMPARE(g.Cell(5, 1), QStringLiteral("added"));
        QVERIFY(g.model->submit());
        QCOMPARE(g.table->State(), dsBrowse);
        QCOMPARE(g.model->rowCount(), 201);
        QCOMPARE(g.model->CurrentRow(), 5);
        // After its post, id 1001 stays at row 5 rather than moving to the table's end, and the
        // count of fetched records shows nothing extra was read.
        QCOMPARE(g.Cell(5, 0), QStringLiteral("1001"));
        QCOMPARE(g.Cell(5, 1), QStringLiteral("added"));
        QCOMPARE(g.model->headerData(6, Qt::Vertical).toString(), QStringLiteral("7"));
        QCOMPARE(g.Cell(6, 1), QStringLiteral("row 6"));
        QCOMPARE(g.table->FetchedRecordCount(), 201);
        QCOMPARE(g.Stored(QStringLiteral("SELECT name FROM t WHERE id = 1001")), QStringLiteral("added"));

        // The new row at 10 pushes id 10 to row 11. Leaving it unwritten drops it, and the current
        // row becomes 10, which is id 10 again.
        QVERIFY(g.model->insertRows(10, 1));
        QCOMPARE(g.Cell(11, 1), QStringLiteral("row 10"));
        QVERIFY(g.model->SetCurrentRow(11));
        QCOMPARE(g.table->State(), dsBrowse);
        QCOMPARE(g.model->rowCount(), 201);
        QCOMPARE(g.model->CurrentRow(), 10);
        QCOMPARE(g.table->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("row 10"));

        // Fetching to the end gives 1001 rows with 'row 1000' last, so id 1001 appears only once,
        // at row 5.
        while (g.model->canFetchMore(QModelIndex()))
            g.model->fetchMore(QModelIndex());
        QCOMPARE(g.model->rowCount(), 1001);
        QCOMPARE(g.Cell(1000, 1), QStringLiteral("row 1000"));
        QCOMPARE(g.Stored(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("1001"));
    }

    // Qt's model tester checks every signal against the rows the model
    // reports, over the grid's whole life: fetching, inserting (posted and
    // cancelled), deleting, refreshing, closing and opening again.
    void passesTheModelTester()
    {
        Grid g;
        // The tester connects before anything happens, so every later change, whether made through
        // the model or straight on the dataset, is checked.
        QAbstractItemModelTester tester(g.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        g.model->fetchMore(QModelIndex());
        g.table->MoveBy(150);
        QVERIFY(g.model->insertRows(g.model->rowCount(), 1));
        g.model->fetchMore(QModelIndex());
        QVERIFY(g.model->setData(g.model->index(g.model->rowCount() - 1, 1), QStringLiteral("added")));
        QVERIFY(g.model->submit());
        QVERIFY(g.model->insertRows(g.model->rowCount(), 1));
        g.model->revert();
        QVERIFY(g.model->insertRows(7, 1));
        g.model->fetchMore(QModelIndex());
        QVERIFY(g.model->setData(g.model->index(7, 1), QStringLiteral("inserted")));
        QVERIFY(g.model->submit());
        QVERIFY(g.model->insertRows(4, 1));
        QVERIFY(g.model->SetCurrentRow(6));
        QVERIFY(g.model->removeRows(3, 2));
        // Delete, Append, Post and the moves below act on the dataset directly, and the model must
        // follow them with consistent signals.
        g.table->Delete();
        g.table->Append();
        g.table->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("appended"));
        g.table->Post();
        g.table->Refresh();
        g.table->Last();
        g.table->First();
        g.table->Close();
        g.table->Open();
        QCOMPARE(g.Cell(0, 1), QStringLiteral("row 1"));
    }

    // A cell never lays out megabytes: binary values show their type and
    // size, long texts their start; such a cell is not edited in place, and
    // the whole value stays in the field.
    void largeValuesShowShort_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("editable");
        // The expected cut is the first 1000 characters followed by an ellipsis.
        const QString cut = QString(1000, QLatin1Char('x')) + QChar(0x2026);
        // The size is shown with thousands separators and no bytes are laid out. A blob this large
        // is not editable in place.
        QTest::newRow("megabytes") << "data" << "zeroblob(3000000)" << "(BLOB, 3,000,000 bytes)" << false;
        QTest::newRow("a few bytes") << "data" << "x'00ff'" << "(BLOB, 2 bytes)" << true;
        // A NULL blob shows as empty text and stays editable.
        QTest::newRow("no bytes at all") << "data" << "NULL" << "" << true;
        // SQLite's printf with a precision on %c repeats the character, here 1000 times.
        QTest::newRow("a text that fits") << "note" << "printf('%.*c', 1000, 'x')" << QString(1000, QLatin1Char('x'))
                                          << true;
        QTest::newRow("a text one character longer") << "note" << "printf('%.*c', 1001, 'x')" << cut << false;
        QTest::newRow("megabytes of text") << "note" << "printf('%.*c', 3000000, 'x')" << cut << false;
        // The character from char(128512) lies beyond U+FFFF and takes two UTF-16 units, at
        // positions 999 and 1000. The cut at 1000 would split it, so the text stops at 999.
        QTest::newRow("a character of two halves at the cut")
            << "note" << "printf('%.*c', 999, 'x') || char(128512) || 'y'"
            << QString(999, QLatin1Char('x')) + QChar(0x2026) << false;
    }
    void largeValuesShowShort()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(bool, editable);
        Grid g;
        // The second table goes into the same database file the fixture uses.
        g.Stored(QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, data BLOB, note TEXT)"));
        g.Stored(QStringLiteral("INSERT INTO big (id, %1) VALUES (1, %2)").arg(column, value));
        const QVariant stored = g.Value(QStringLiteral("SELECT %1 FROM big").arg(column));
        // Reopening on the other table replaces the columns: id, data, note. So data is column 1
        // and note is column 2.
        g.table->Close();
        g.table->SetTableName(QStringLiteral("big"));
        g.table->Open();
        const QModelIndex cell = g.model->index(0, column == QLatin1String("data") ? 1 : 2);
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), shown);
        QCOMPARE(bool(g.model->flags(cell) & Qt::ItemIsEditable), editable);
        // The user role and the field both keep the whole value. A database NULL is compared as
        // the value Null() returns.
        QCOMPARE(cell.data(Qt::UserRole), stored.isNull() ? Null() : stored);
        QCOMPARE(g.table->Fields()[cell.column()]->AsVariant(), stored.isNull() ? Null() : stored);
    }

    // A filtered dataset has no positions of its own; the model walks it.
    void walksDataSetsWithoutPositions()
    {
        TMemoryDataSet d;
        d.FieldDefs().Add(QStringLiteral("N"), ftInteger);
        d.Open();
        for (int i = 1; i <= 30; ++i)
            d.AppendRecord({i});
        // Only multiples of 3 pass the filter: 10 of the 30 records, N = 3 through 30.
        d.OnFilterRecord = [](TDataSet *ds, bool &accept) { accept = ds->FieldByName(QStringLiteral("N"))->AsInteger() % 3 == 0; };
        d.SetFiltered(true);
        TDataSource source;
        source.SetDataSet(&d);
        TDataSetModel model(&source);
        model.SetFetchStep(4);
        model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), 10);   // the first step at the reset, and one more
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), 10);
        // Row 6 is the seventh multiple of 3, which is 21.
        QCOMPARE(model.data(model.index(6, 0)).toString(), QStringLiteral("21"));
        QVERIFY(model.SetCurrentRow(6));
        QCOMPARE(d.FieldByName(QStringLiteral("N"))->AsInteger(), 21);
        // Row 2 holds 9. The value 99 is also a multiple of 3, so after the post the record still
        // passes the filter and keeps its row.
        QVERIFY(model.setData(model.index(2, 0), 99));
        QVERIFY(model.submit());
        QCOMPARE(model.rowCount(), 10);
        QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("99"));
        // Removing 3 leaves 6 first. RowCount counts all 29 records, filtered out or not.
        QVERIFY(model.removeRows(0, 1));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("6"));
        QCOMPARE(d.RowCount(), 29);
        // rows behind a removed one are found at their new places
        d.Last();
        // Last is N = 30, now row 8 of the nine rows left.
        QCOMPARE(model.CurrentRow(), 8);
        // The rows are now 6, 99, 12, 15, 18, so row 4 is 18.
        QVERIFY(model.SetCurrentRow(4));
        QCOMPARE(d.FieldByName(QStringLiteral("N"))->AsInteger(), 18);
    }

    // A fetch to the end in steps: each step announces its rows at once and
    // says whether more remain.
    void fetchesToTheEndInSteps()
    {
        Grid g;
        QSignalSpy inserted(g.model, &QAbstractItemModel::rowsInserted);
        int steps = 0;
        // FetchFor keeps returning true while rows remain, and each call here counts one step.
        while (g.model->FetchFor(0))
            ++steps;
        QVERIFY(steps > 1);
        QVERIFY(inserted.size() >= steps);
        QCOMPARE(g.model->rowCount(), 1000);
        QCOMPARE(g.Cell(999, 1), QStringLiteral("row 1000"));
        const qsizetype announced = inserted.size();
        // At the end, a further call returns false and announces no rows.
        QVERIFY(!g.model->FetchFor(0));
        QCOMPARE(inserted.size(), announced);
    }

    // Ctrl+End in the grid goes to the dataset's last row, not the last one
    // fetched; Escape stops the fetch and keeps the rows so far; the scroll
    // bar dragged to its bottom fetches every row and leaves the current one.
    void gridGoesToTheLastRow()
    {
        Grid g;
        TDBGridEh grid(&g.source);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        TDataSetModel *model = grid.Model();
        QSignalSpy progress(&grid, &TDBGridEh::FetchProgress);

        grid.setFocus();
        // Ctrl+End starts a fetch that runs on through the event loop, so the grid is still
        // fetching when keyClick returns.
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(grid.Fetching());
        // Escape stops the fetch before all 1000 rows are read, and the current row stays short of
        // the last.
        QTest::keyClick(&grid, Qt::Key_Escape);
        QVERIFY(!grid.Fetching());
        QVERIFY(model->rowCount() < 1000);
        QCOMPARE(progress.last().at(1).toBool(), false);
        QVERIFY(grid.currentIndex().row() < 1000 - 1);

        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        // Waiting lets the event loop finish the fetch, which ends on the last record, id 1000.
        QTRY_VERIFY(!grid.Fetching());
        QCOMPARE(model->rowCount(), 1000);
        QCOMPARE(grid.currentIndex().row(), 999);
        QCOMPARE(g.table->FieldByName(QStringLiteral("id"))->AsInteger(), 1000);
        QCOMPARE(progress.last().at(0).toInt(), 1000);
        QCOMPARE(progress.last().at(1).toBool(), false);

        // Reopening brings the model back to its first step.
        g.table->Close();
        g.table->Open();
        QVERIFY(model->rowCount() < 1000);
        QScrollBar *bar = grid.verticalScrollBar();
        // Dragging the slider to its maximum fetches every row but does not move the dataset,
        // which stays on record 1.
        bar->setSliderDown(true);
        bar->setValue(bar->maximum());
        bar->setSliderDown(false);
        QTRY_VERIFY(!grid.Fetching());
        QCOMPARE(model->rowCount(), 1000);
        QCOMPARE(g.table->RecNo(), 1);
    }

    // Shown in a real view, the model fills the screen and no more.
    void inATableView()
    {
        Grid g;
        QTableView view;
        view.resize(400, 300);
        view.setModel(g.model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Before scrolling, the view has asked for no more than the first step.
        QCOMPARE(g.model->rowCount(), 100);
        view.scrollToBottom();
        // Scrolling to the bottom makes the view fetch more, but it stops well short of the whole
        // table.
        QTRY_VERIFY(g.model->rowCount() > 100);
        QVERIFY(g.model->rowCount() < 1000);
        QCOMPARE(view.model()->data(view.model()->index(0, 1)).toString(), QStringLiteral("row 1"));
    }
};

// Builds main with an application object, which the grid and table view tests need to show their
// widgets.
QTEST_MAIN(TestDataSetModel)
#include "tst_datasetmodel.moc"

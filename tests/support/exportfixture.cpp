/*
 * Builds a SQLite file holding an items table, and a grid with fixed fonts, colours and size bound
 * through a data source to a table dataset. The constructor keeps an order: database, table and
 * rows first, then the grid's look, then the dataset opened and attached so that the grid has
 * columns to size and reorder. The destructor undoes this in reverse, and Show swaps the dataset's
 * table while the grid is detached.
 */
#include "exportfixture.h"

#include "platform/dataset/dataset.h"

#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The connection name includes the folder, so fixtures in different folders get separate named
// connections.
ExportFixture::ExportFixture(const QString &folder)
    : Grid(&Source)
    , m_connection(QStringLiteral("export fixture ") + folder)
{
    Database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    Database.setDatabaseName(folder + QStringLiteral("/items.db"));
    Database.open();
    Exec(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL, "
                        "born TEXT, pic BLOB, note TEXT)"));
    Exec(QStringLiteral(
        "INSERT INTO items VALUES "
        "(1, 'say \"hi\"; ok', 7, 12.5, '2024-02-29', X'00FF', 'a'),"
        "(2, '', -1, 0.25, NULL, NULL, 'b'),"
        "(3, NULL, 600000000, -3.75, '1999-12-31', X'41', 'c'),"
        "(4, 'two' || char(10) || 'lines' || char(9) || 'tab\\', 2147483648, 1000000.5, NULL, NULL, 'd'),"
        "(5, 'Größe € <b>&amp;</b> {x}', 9007199254740992, 0.1, NULL, NULL, 'e'),"
        "(6, 'last', 9007199254740993, NULL, NULL, NULL, 'f')"));

    Grid.setObjectName(QStringLiteral("DBGridEh1"));
    QFont cells(QStringLiteral("DejaVu Sans"));
    cells.setPixelSize(13);
    Grid.setFont(cells);
    QFont titles(QStringLiteral("DejaVu Sans"));
    titles.setPixelSize(11);
    titles.setBold(true);
    Grid.horizontalHeader()->setFont(titles);
    QPalette palette = Grid.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
    palette.setColor(QPalette::ButtonText, QColor(0x00, 0x00, 0x80));
    Grid.setPalette(palette);
    Grid.horizontalHeader()->setPalette(palette);
    Grid.resize(400, 120);

    DataSet = std::make_unique<TSqlTableDataSet>();
    DataSet->SetDatabase(Database);
    DataSet->SetTableName(QStringLiteral("items"));
    DataSet->Open();
    DataSet->FieldByName(QStringLiteral("note"))->SetVisible(false);
    Source.SetDataSet(DataSet.get());
    // Widths grow by 10 pixels per column, 60, 70, 80 and so on, so each column ends up with a
    // distinct width.
    for (int column = 0; column < Grid.model()->columnCount(); ++column)
        Grid.setColumnWidth(column, 60 + 10 * column);
    Grid.horizontalHeader()->moveSection(3, 1);
}

ExportFixture::~ExportFixture()
{
    // The source lets go of the dataset before it is destroyed, so nothing still refers to it.
    Source.SetDataSet(nullptr);
    DataSet.reset();
    Database.close();
    // The handle is emptied before removeDatabase, since Qt warns when a connection is removed
    // while a QSqlDatabase still refers to it.
    Database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

void ExportFixture::Exec(const QString &sql)
{
    QSqlQuery query(Database);
    // On failure QVERIFY2 records a test failure with the driver's error text and returns from
    // this function only.
    QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
}

void ExportFixture::Insert(const QString &table, const QStringList &texts)
{
    // An empty list adds nothing and does not even prepare the statement.
    if (texts.isEmpty())
        return;
    QSqlQuery query(Database);
    // The single placeholder means the table must have one column; the statement is prepared once
    // and run once per text.
    QVERIFY2(query.prepare(QStringLiteral("INSERT INTO %1 VALUES (?)").arg(table)), qPrintable(query.lastError().text()));
    for (const QString &text : texts) {
        query.addBindValue(text);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }
}

void ExportFixture::Show(const QString &table)
{
    // The dataset is detached while it is closed and reopened on the other table, then attached
    // again so the grid builds its columns from the new table.
    Source.SetDataSet(nullptr);
    DataSet->Close();
    DataSet->SetTableName(table);
    DataSet->Open();
    Source.SetDataSet(DataSet.get());
}

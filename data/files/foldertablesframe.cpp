/*
 * Builds the parameter panel of a folder-based connection: a folder box bound to Database, a
 * browse button, and the list of table names with Add and Delete. Add checks that the chosen file
 * lies in the translated folder and that no table already has its name. It then passes the file to
 * the subclass's AddTable under a wait cursor and rebuilds the list. Delete removes the definition
 * at the selected row, which works because the list rows follow the collection's order.
 */
#include "data/files/foldertablesframe.h"

#include "data/connection/framelayout.h"
#include "data/files/filetable.h"
#include "foundation/fileutils.h"
#include "foundation/msgbox.h"
#include "platform/widgets/modal.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A folder as the file system names it, so that two spellings of one
// folder compare equal (and two folders differing in case do not).
QString canonicalFolder(const QString &folder)
{
    // canonicalPath is empty for a path that does not exist; in that case the cleaned absolute
    // path is compared instead.
    const QString canonical = QDir(folder).canonicalPath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

// The hourglass while the wizard reads the file; gone however it ends.
struct TWaitCursor
{
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor()
    {
        // Unwinds the whole override-cursor stack, not only the cursor pushed here, so nothing set
        // during AddTable outlives it, even when AddTable throws.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

TFolderTablesFrame::TFolderTablesFrame(TConnection *connection, TCollection *tables, const QString &heading,
                                       const QString &databaseLabel, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
    , m_tables(tables)
{
    resize(512, 263);
    eDatabase = new QLineEdit(this);
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    // BindProperty ties this box to the connection's Database property.
    BindProperty(QStringLiteral("Database"), eDatabase);
    btnDatabaseName = new QPushButton(QStringLiteral("..."), this);
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    btnDatabaseName->setFixedWidth(30);
    eTables = new QListWidget(this);
    eTables->setObjectName(QStringLiteral("eTables"));
    btnAdd = new QPushButton(QStringLiteral("&Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    connect(btnDatabaseName, &QPushButton::clicked, this, &TFolderTablesFrame::btnDatabaseNameClick);
    connect(btnAdd, &QPushButton::clicked, this, &TFolderTablesFrame::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFolderTablesFrame::btnDeleteClick);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, heading);
    auto *folderLabel = new QLabel(databaseLabel, this);
    folderLabel->setBuddy(eDatabase);
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(eDatabase, 1, 1);
    grid->addWidget(btnDatabaseName, 1, 2);
    auto *tablesLabel = new QLabel(QStringLiteral("Tables:"), this);
    tablesLabel->setBuddy(eTables);
    grid->addWidget(tablesLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(eTables, 2, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    grid->addLayout(buttons, 2, 2);
    // Only the tables row stretches, so any extra height goes to the list.
    grid->setRowStretch(2, 1);
}

void TFolderTablesFrame::FillTables()
{
    eTables->clear();
    // Rows are filled in collection order, so row i shows item i; btnDeleteClick relies on this.
    for (int i = 0; i < m_tables->Count(); ++i)
        eTables->addItem(static_cast<const TFileTable *>(m_tables->Item(i))->TableName());
}

void TFolderTablesFrame::btnDatabaseNameClick()
{
    QString folder = eDatabase->text();
    if (SelectDirectory(QStringLiteral("Select folder"), QString(), folder))
        eDatabase->setText(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

void TFolderTablesFrame::btnAddClick()
{
    // Translated as the connection translates Database, so the dialog and the folder comparison
    // use the real path.
    const QString folder = Connection()->TranslateParam(eDatabase->text());
    // A folder of only blanks counts as no folder.
    if (folder.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Choose the folder of the tables first: a table must be in the same folder as "
                                 "defined for a database."));
        return;
    }
    QFileDialog dialog(this, QString(), folder, FileFilter());
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancel, or an accepted dialog with no file selected, adds nothing.
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    const QFileInfo file(fileName);
    // Both sides are made canonical, so D:/csv and D:/csv/./ compare equal, while a file in a
    // subfolder does not match.
    if (canonicalFolder(file.absolutePath()) != canonicalFolder(folder)) {
        ShowError(QStringLiteral("Table must be in the same folder as defined for a database."));
        return;
    }
    // a second file of the same name (a.txt beside a.csv) would give a second table "a"
    if (const TFileTable *same = FindFileTable(*m_tables, ExtractFileNameNoExt(fileName))) {
        ShowError(QStringLiteral("The folder already has a table named %1 (the file %2); a table's name is its "
                                 "file name without the extension.")
                      .arg(same->TableName(), same->FileName()));
        return;
    }
    {
        // The scope removes the wait cursor before the list is refreshed, or as soon as AddTable
        // throws.
        const TWaitCursor wait;
        AddTable(fileName);
    }
    // Rebuilt from the collection whether or not AddTable added a definition.
    FillTables();
}

void TFolderTablesFrame::btnDeleteClick()
{
    const int row = eTables->currentRow();
    // With no selection the row is -1, so nothing is asked or deleted.
    if (row < 0 || !Confirm(QStringLiteral("Delete selected table?")))
        return;
    // Deleting by row relies on the list still mirroring the collection's order from FillTables.
    m_tables->Delete(row);
    FillTables();
}

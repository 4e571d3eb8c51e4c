#include "data/kinds/txt/connectiontxtframe.h"

#include "data/connection/framelayout.h"
#include "data/files/txtimportwizardform.h"
#include "data/files/txtwizard.h"
#include "data/kinds/txt/connectiontxt.h"
#include "foundation/fileutils.h"
#include "foundation/msgbox.h"
#include "platform/widgets/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The wizard's type list ("Text", "Integer", ...) as field types.
TTxtDataType dataTypeOf(int typeIndex)
{
    static const TTxtDataType types[] = {tdtString, tdtInteger, tdtFloat, tdtFloat, tdtBool, tdtDate, tdtTime};
    return typeIndex >= 0 && typeIndex < int(std::size(types)) ? types[typeIndex] : tdtString;
}

// A folder as the file system names it, so that two spellings of one
// folder compare equal (and two folders differing in case do not).
QString canonicalFolder(const QString &folder)
{
    const QString canonical = QDir(folder).canonicalPath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

} // namespace

void ReadTableFromWizard(const TTxtImportWizardForm &wizard, TTxtTable &table)
{
    table.SetFileName(QFileInfo(wizard.FileName).fileName());
    table.SetFileType(wizard.rbDelimited->isChecked() ? tftDelimiter : tftFixed);
    table.SetDelimiter(wizard.Delimiter());
    table.SetOptions(wizard.cbHeader->isChecked() ? TTxtFileOptions(tfoHeader) : TTxtFileOptions());
    table.SetThousandSeparator(wizard.ThousandSeparator);
    table.SetDecimalSeparator(wizard.DecimalSeparator);
    table.SetFloatFormat(wizard.FloatFormat);
    table.SetDateFormat(wizard.DateFormat);
    table.SetEmptyDate(wizard.EmptyDate);
    table.SetTimeFormat(wizard.TimeFormat);
    table.SetEmptyTime(wizard.EmptyTime);
    table.SetBoolTrue(wizard.BoolTrue);
    table.SetBoolFalse(wizard.BoolFalse);
    table.SetCsvFormat(wizard.Preview->CsvFormat());
    table.SetTrimStrings(wizard.TrimStrings);
    table.Fields().Clear();
    for (const TTxtColumn &column : wizard.Preview->Columns())
        table.Fields().Add(column.Name.trimmed(), dataTypeOf(column.TypeIndex), quint16(column.Width));
}

TConnectionTXTFrame::TConnectionTXTFrame(TConnectionTXT *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionTXTFrame"));
    resize(512, 263);
    eDatabase = new QLineEdit(this);
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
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
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionTXTFrame::btnDatabaseNameClick);
    connect(btnAdd, &QPushButton::clicked, this, &TConnectionTXTFrame::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TConnectionTXTFrame::btnDeleteClick);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Definition"));
    auto *databaseLabel = new QLabel(QStringLiteral("&Database:"), this);
    databaseLabel->setBuddy(eDatabase);
    grid->addWidget(databaseLabel, 1, 0);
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
    grid->setRowStretch(2, 1);
}

TConnectionTXT &TConnectionTXTFrame::Txt() const
{
    return *static_cast<TConnectionTXT *>(Connection());
}

void TConnectionTXTFrame::FillTables()
{
    eTables->clear();
    const TTxtTables &tables = Txt().Tables();
    for (int i = 0; i < tables.Count(); ++i)
        eTables->addItem(tables.Items(i)->TableName());
}

void TConnectionTXTFrame::btnDatabaseNameClick()
{
    QString folder = eDatabase->text();
    if (SelectDirectory(QStringLiteral("Select folder"), QString(), folder))
        eDatabase->setText(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

void TConnectionTXTFrame::btnAddClick()
{
    const QString folder = Txt().TranslateParam(eDatabase->text());
    if (folder.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Choose the folder of the tables first: a table must be in the same folder as "
                                 "defined for a database."));
        return;
    }
    QFileDialog dialog(this, QString(), folder, QStringLiteral("All files (*.txt *.csv)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    const QFileInfo file(fileName);
    if (canonicalFolder(file.absolutePath()) != canonicalFolder(folder)) {
        ShowError(QStringLiteral("Table must be in the same folder as defined for a database."));
        return;
    }
    // a second file of the same name (a.txt beside a.csv) would give a second table "a"
    if (const TTxtTable *same = Txt().Tables().FindTable(ExtractFileNameNoExt(fileName))) {
        ShowError(QStringLiteral("The folder already has a table named %1 (the file %2); a table's name is its "
                                 "file name without the extension.")
                      .arg(same->TableName(), same->FileName()));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TTxtImportWizardForm wizard(window());
    wizard.FileName = fileName;
    const int result = ExecModal(wizard);
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (result != mrOk)
        return;
    ReadTableFromWizard(wizard, *Txt().Tables().Add());
    FillTables();
}

void TConnectionTXTFrame::btnDeleteClick()
{
    const int row = eTables->currentRow();
    if (row < 0 || !Confirm(QStringLiteral("Delete selected table?")))
        return;
    Txt().Tables().Delete(row);
    FillTables();
}

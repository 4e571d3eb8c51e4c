/*
 * Builds the SQLite parameters frame: a file name box with a browse button, and an encoding box.
 * Both boxes are bound by property name to the connection's DatabaseName and Encoding, and they
 * are laid out on a grid under a heading. The browse button opens a file dialog that accepts only
 * existing files and writes the chosen path back into the name box.
 */
#include "data/kinds/sqlite/connectionsqliteframe.h"

#include "data/connection/framelayout.h"
#include "platform/widgets/modal.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TConnectionSQLiteFrame::TConnectionSQLiteFrame(TConnection *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionSQLiteFrame"));
    eDatabaseName = new QLineEdit(this);
    eDatabaseName->setObjectName(QStringLiteral("eDatabaseName"));
    btnDatabaseName = new QPushButton(QStringLiteral("..."), this);
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    btnDatabaseName->setFixedWidth(30);
    // A new box starts with "UTF8"; the placeholder shows only once the user clears it.
    eEncoding = new QLineEdit(QStringLiteral("UTF8"), this);
    eEncoding->setObjectName(QStringLiteral("eEncoding"));
    // an empty encoding means UTF-8 too
    eEncoding->setPlaceholderText(QStringLiteral("UTF8"));
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionSQLiteFrame::btnDatabaseNameClick);
    BindProperty(QStringLiteral("DatabaseName"), eDatabaseName);
    BindProperty(QStringLiteral("Encoding"), eEncoding);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Database"));
    grid->addWidget(eDatabaseName, 1, 0, 1, 2);
    grid->addWidget(btnDatabaseName, 1, 2);
    AddLabelledRow(grid, 2, QStringLiteral("&Encoding:"), eEncoding);
    // The empty row below the fields takes the spare height, which keeps the fields at the top.
    grid->setRowStretch(3, 1);
}

void TConnectionSQLiteFrame::btnDatabaseNameClick()
{
    QFileDialog dialog(this, QString(), eDatabaseName->text(),
                       QStringLiteral("Database Files (*.db);;All Files (*)"));
    // Only existing files can be picked, matching Open, which refuses a missing file.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(eDatabaseName->text());
    // Cancel or an empty selection leaves the name box unchanged.
    if (ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        eDatabaseName->setText(dialog.selectedFiles().constFirst());
}

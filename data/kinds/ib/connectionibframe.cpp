/*
 * Builds the InterBase/Firebird parameter panel: a database edit bound to DatabaseName with a file
 * browse button, and the shared login rows below it.
 */
#include "data/kinds/ib/connectionibframe.h"

#include "data/connection/framelayout.h"
#include "platform/widgets/modal.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TConnectionIBFrame::TConnectionIBFrame(TConnection *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionIBFrame"));
    eDatabase = NamedLineEdit("eDatabase", this);
    btnDatabaseName = new QPushButton(QStringLiteral("..."), this);
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    btnDatabaseName->setFixedWidth(30);
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionIBFrame::btnDatabaseNameClick);

    BindProperty(QStringLiteral("DatabaseName"), eDatabase);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Database"));
    AddLabelledRow(grid, 1, QStringLiteral("&Database:"), eDatabase, btnDatabaseName);
    // AddLoginRows is given the three login members and lays them out from row 2, under the
    // database row.
    AddLoginRows(*this, grid, 2, eUserName, ePassword, cbSavePassword);
}

void TConnectionIBFrame::btnDatabaseNameClick()
{
    // The dialog opens at the edit's path and preselects it. Only an existing file can be chosen,
    // and a cancelled dialog or an empty selection leaves the edit as it was.
    QFileDialog dialog(this, QString(), eDatabase->text(),
                       QStringLiteral("Firebird/Interbase Database Files (*.fdb *.gdb);;All Files (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(eDatabase->text());
    if (ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        eDatabase->setText(dialog.selectedFiles().constFirst());
}

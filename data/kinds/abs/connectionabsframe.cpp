/*
 * Lays out the parameter frame of the single-file database kind and binds its three controls to
 * the connection's published properties by name. The browse button fills the file edit from an
 * open dialog.
 */
#include "data/kinds/abs/connectionabsframe.h"

#include "data/connection/framelayout.h"
#include "platform/widgets/modal.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TConnectionABSFrame::TConnectionABSFrame(TConnection *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionABSFrame"));
    eDatabaseName = new QLineEdit(this);
    eDatabaseName->setObjectName(QStringLiteral("eDatabaseName"));
    btnDatabaseName = new QPushButton(QStringLiteral("..."), this);
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    btnDatabaseName->setFixedWidth(30);
    ePassword = new QLineEdit(this);
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword = new QCheckBox(QStringLiteral("Save password"), this);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionABSFrame::btnDatabaseNameClick);
    BindProperty(QStringLiteral("DatabaseName"), eDatabaseName);
    // Password is published in its encoded form, hence the vfEncoded flag for this edit.
    BindProperty(QStringLiteral("Password"), ePassword, vfEncoded);
    BindProperty(QStringLiteral("SavePassword"), cbSavePassword);

    // Column 0 holds labels, column 1 the stretching fields and column 2 the browse button; row 4
    // stretches to keep the rows at the top.
    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Database"));
    grid->addWidget(eDatabaseName, 1, 0, 1, 2);
    grid->addWidget(btnDatabaseName, 1, 2);
    AddLabelledRow(grid, 2, QStringLiteral("&Password:"), ePassword);
    grid->addWidget(cbSavePassword, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
}

void TConnectionABSFrame::btnDatabaseNameClick()
{
    // The dialog starts from the edit's text and preselects it as the file.
    QFileDialog dialog(this, QString(), eDatabaseName->text(),
                       QStringLiteral("Absolute Database Files (*.abs);;All Files (*)"));
    // Only an existing file can be accepted, as Open refuses a missing one.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(eDatabaseName->text());
    // A cancelled dialog or an empty selection leaves the edit unchanged.
    if (ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        eDatabaseName->setText(dialog.selectedFiles().constFirst());
}

#include "data/kinds/ib/connectionibframe.h"

#include "data/connection/framelayout.h"
#include "platform/widgets/modal.h"

#include <QCheckBox>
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
    eUserName = NamedLineEdit("eUserName", this);
    ePassword = NamedLineEdit("ePassword", this);
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword = new QCheckBox(QStringLiteral("Save password"), this);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionIBFrame::btnDatabaseNameClick);

    BindProperty(QStringLiteral("DatabaseName"), eDatabase);
    BindProperty(QStringLiteral("UserName"), eUserName);
    BindProperty(QStringLiteral("Password"), ePassword, vfEncoded);
    BindProperty(QStringLiteral("SavePassword"), cbSavePassword);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Database"));
    AddLabelledRow(grid, 1, QStringLiteral("&Database:"), eDatabase, btnDatabaseName);
    AddLabelledRow(grid, 2, QStringLiteral("&Username:"), eUserName);
    AddLabelledRow(grid, 3, QStringLiteral("&Password:"), ePassword);
    grid->addWidget(cbSavePassword, 4, 1, 1, 2);
    grid->setRowStretch(5, 1);
}

void TConnectionIBFrame::btnDatabaseNameClick()
{
    QFileDialog dialog(this, QString(), eDatabase->text(),
                       QStringLiteral("Firebird/Interbase Database Files (*.fdb *.gdb);;All Files (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(eDatabase->text());
    if (ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        eDatabase->setText(dialog.selectedFiles().constFirst());
}

/*
 * Builds the MySQL parameter frame. It creates named line edits for host, port, database, user and
 * password and a save-password check box. Each widget is bound to the connection property of the
 * same published name, and the widgets are laid out as labelled rows of a grid under a "Database"
 * heading.
 */
#include "data/kinds/mysql/connectionmysqlframe.h"

#include "data/connection/framelayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

TConnectionMySQLFrame::TConnectionMySQLFrame(TConnection *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionMySQLFrame"));
    eHost = NamedLineEdit("eHost", this);
    ePort = NamedLineEdit("ePort", this);
    eDatabaseName = NamedLineEdit("eDatabaseName", this);
    eUsername = NamedLineEdit("eUsername", this);
    ePassword = NamedLineEdit("ePassword", this);
    // The password edit masks what is typed.
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword = new QCheckBox(QStringLiteral("Save password"), this);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));

    BindProperty(QStringLiteral("Host"), eHost);
    BindProperty(QStringLiteral("Port"), ePort);
    BindProperty(QStringLiteral("DatabaseName"), eDatabaseName);
    BindProperty(QStringLiteral("UserName"), eUsername);
    // vfEncoded fits the Password property, which holds the EncodeToken form rather than the text
    // typed.
    BindProperty(QStringLiteral("Password"), ePassword, vfEncoded);
    BindProperty(QStringLiteral("SavePassword"), cbSavePassword);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Database"));
    AddLabelledRow(grid, 1, QStringLiteral("&Host:"), eHost);
    AddLabelledRow(grid, 2, QStringLiteral("&Port:"), ePort);
    AddLabelledRow(grid, 3, QStringLiteral("&Database Name:"), eDatabaseName);
    AddLabelledRow(grid, 4, QStringLiteral("&Username:"), eUsername);
    AddLabelledRow(grid, 5, QStringLiteral("Pa&ssword:"), ePassword);
    // The check box sits under the edits, spanning columns 1 and 2. The stretch on row 7 keeps the
    // rows at the top of the frame.
    grid->addWidget(cbSavePassword, 6, 1, 1, 2);
    grid->setRowStretch(7, 1);
}

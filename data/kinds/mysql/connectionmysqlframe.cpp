#include "data/kinds/mysql/connectionmysqlframe.h"

#include "data/connection/framelayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {

QLineEdit *NamedEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

TConnectionMySQLFrame::TConnectionMySQLFrame(TConnection *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionMySQLFrame"));
    eHost = NamedEdit("eHost", this);
    ePort = NamedEdit("ePort", this);
    eDatabaseName = NamedEdit("eDatabaseName", this);
    eUsername = NamedEdit("eUsername", this);
    ePassword = NamedEdit("ePassword", this);
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword = new QCheckBox(QStringLiteral("Save password"), this);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));

    BindProperty(QStringLiteral("Host"), eHost);
    BindProperty(QStringLiteral("Port"), ePort);
    BindProperty(QStringLiteral("DatabaseName"), eDatabaseName);
    BindProperty(QStringLiteral("UserName"), eUsername);
    BindProperty(QStringLiteral("Password"), ePassword, vfEncoded);
    BindProperty(QStringLiteral("SavePassword"), cbSavePassword);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Database"));
    AddLabelledRow(grid, 1, QStringLiteral("&Host:"), eHost);
    AddLabelledRow(grid, 2, QStringLiteral("&Port:"), ePort);
    AddLabelledRow(grid, 3, QStringLiteral("&Database Name:"), eDatabaseName);
    AddLabelledRow(grid, 4, QStringLiteral("&Username:"), eUsername);
    AddLabelledRow(grid, 5, QStringLiteral("Pa&ssword:"), ePassword);
    grid->addWidget(cbSavePassword, 6, 1, 1, 2);
    grid->setRowStretch(7, 1);
}

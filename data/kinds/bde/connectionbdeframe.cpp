/*
 * Builds the BDE kind's parameter panel: a database name edit bound to the DatabaseName property,
 * and a button that picks a folder for it.
 */
#include "data/kinds/bde/connectionbdeframe.h"

#include "data/connection/framelayout.h"
#include "foundation/fileutils.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TConnectionBDEFrame::TConnectionBDEFrame(TConnection *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionBDEFrame"));
    eDatabaseName = new QLineEdit(this);
    eDatabaseName->setObjectName(QStringLiteral("eDatabaseName"));
    btnDatabaseName = new QPushButton(QStringLiteral("..."), this);
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    btnDatabaseName->setFixedWidth(30);
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionBDEFrame::btnDatabaseNameClick);
    BindProperty(QStringLiteral("DatabaseName"), eDatabaseName);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Database"));
    grid->addWidget(eDatabaseName, 1, 0, 1, 2);
    grid->addWidget(btnDatabaseName, 1, 2);
    grid->setRowStretch(2, 1);
}

void TConnectionBDEFrame::btnDatabaseNameClick()
{
    QString folder = eDatabaseName->text();
    // The edit's text is passed in as the starting folder and is overwritten only when
    // SelectDirectory reports a choice; cancelling leaves the edit as it was.
    if (SelectDirectory(QStringLiteral("Set DatabaseName"), QString(), folder))
        eDatabaseName->setText(folder);
}

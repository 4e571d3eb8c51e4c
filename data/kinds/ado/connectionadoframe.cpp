/*
 * Builds the ADO kind's parameter panel: one edit for the connection string and a Define button
 * that opens the string editor on it. Unlike the BDE and InterBase frames, nothing is bound with
 * BindProperty; the connection's ReadFromFrame and WriteToFrame fill and read the edit.
 */
#include "data/kinds/ado/connectionadoframe.h"

#include "data/connection/framelayout.h"
#include "data/kinds/ado/connectionstringform.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TConnectionADOFrame::TConnectionADOFrame(TConnection *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionADOFrame"));
    eConnectionString = new QLineEdit(this);
    eConnectionString->setObjectName(QStringLiteral("eConnectionString"));
    btnDefine = new QPushButton(QStringLiteral("De&fine"), this);
    btnDefine->setObjectName(QStringLiteral("btnDefine"));
    connect(btnDefine, &QPushButton::clicked, this, &TConnectionADOFrame::btnDefineClick);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Connection String"));
    grid->addWidget(eConnectionString, 1, 0, 1, 2);
    grid->addWidget(btnDefine, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
}

void TConnectionADOFrame::btnDefineClick()
{
    // The edit changes only when EditConnectionString reports a confirmed, changed string; Cancel
    // or an unchanged string leaves it alone.
    QString text = eConnectionString->text();
    if (EditConnectionString(this, text))
        eConnectionString->setText(text);
}

/*
 * Builds the "Rename tab" dialog: a labelled line edit with OK and Cancel below it. OK accepts and
 * Cancel rejects, and the caller reads eName when the dialog was accepted.
 */
#include "app/dialogs/renametabform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRenameTabForm::TRenameTabForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RenameTabForm"));
    setWindowTitle(QStringLiteral("Rename tab"));
    resize(330, 110);
    eName = new QLineEdit(this);
    eName->setObjectName(QStringLiteral("eName"));
    auto *label = new QLabel(QStringLiteral("New name:"), this);
    // Clicking the label, or its mnemonic, moves the focus to the name field.
    label->setBuddy(eName);
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // As the default button, OK also answers Enter typed in the name field.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(label);
    layout->addWidget(eName);
    // The stretch keeps the buttons at the bottom when the dialog grows.
    layout->addStretch();
    layout->addLayout(buttons);
    // Setting the focus before the dialog is shown means typing goes straight into the name.
    eName->setFocus();
}

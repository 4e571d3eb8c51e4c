/*
 * Builds the "Login" dialog and two helpers that run it. LoginPrompt opens it over the active
 * window, fills and enables the edits, runs it through ExecModal, and writes the values back only
 * when the dialog is accepted. PromptLoginOrAbort always enables both edits and turns Cancel into
 * EAbort.
 */
#include "data/connection/loginprompt.h"

#include "platform/core/exceptions.h"
#include "platform/widgets/modal.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TLoginPrompt::TLoginPrompt(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginPrompt"));
    setWindowTitle(QStringLiteral("Login"));
    resize(359, 139);
    eUserName = new QLineEdit(this);
    eUserName->setObjectName(QStringLiteral("eUserName"));
    lblUserName = new QLabel(QStringLiteral("User name:"), this);
    lblUserName->setBuddy(eUserName);
    ePassword = new QLineEdit(this);
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    lblPassword = new QLabel(QStringLiteral("Password:"), this);
    lblPassword->setBuddy(ePassword);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // As the default button, OK is pressed by Enter in either edit.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->addWidget(lblUserName, 0, 0);
    grid->addWidget(eUserName, 0, 1);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(ePassword, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    // The empty row 2 takes any extra height, keeping the buttons at the bottom of a taller
    // dialog.
    grid->setRowStretch(2, 1);
    grid->addLayout(buttons, 3, 0, 1, 2);
}

bool LoginPrompt(QString &userName, QString &password, bool userNameEnabled, bool passwordEnabled)
{
    // With no active window the parent is null and the dialog stands alone.
    TLoginPrompt prompt(QApplication::activeWindow());
    prompt.eUserName->setText(userName);
    prompt.ePassword->setText(password);
    prompt.lblUserName->setEnabled(userNameEnabled);
    prompt.eUserName->setEnabled(userNameEnabled);
    prompt.lblPassword->setEnabled(passwordEnabled);
    prompt.ePassword->setEnabled(passwordEnabled);
    (userNameEnabled && userName.isEmpty() ? prompt.eUserName : prompt.ePassword)->setFocus();
    if (ExecModal(prompt) != QDialog::Accepted)
        return false;
    userName = prompt.eUserName->text();
    password = prompt.ePassword->text();
    return true;
}

void PromptLoginOrAbort(QString &userName, QString &password)
{
    // Starts from an empty password, so the caller's old value is never shown, and it is replaced
    // only after OK.
    QString typedPassword;
    if (!LoginPrompt(userName, typedPassword, true, true))
        throw EAbort();
    password = typedPassword;
}

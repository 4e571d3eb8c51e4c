#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Login": a user name and a password, asked for when a connection opens
// without a saved password.
class TLoginPrompt : public QDialog
{
    Q_OBJECT
public:
    explicit TLoginPrompt(QWidget *parent = nullptr);

    QLabel *lblUserName;
    QLineEdit *eUserName;
    QLabel *lblPassword;
    QLineEdit *ePassword;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

// Shows the login prompt with the two values; each edit (with its label) is
// enabled only when its flag says so. OK: both values taken from the edits,
// true. Otherwise false and both values unchanged.
bool LoginPrompt(QString &userName, QString &password, bool userNameEnabled, bool passwordEnabled);

// The prompt of a kind's Open when its password is not saved: user name and
// password both asked for; Cancel ends the operation silently (EAbort).
void PromptLoginOrAbort(QString &userName, QString &password);

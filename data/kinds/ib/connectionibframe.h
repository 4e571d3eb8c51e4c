/*
 * Declares the InterBase/Firebird parameter frame: a database path with its browse button, then
 * the user name, password and save-password controls.
 */
#pragma once

#include "data/connection/connection.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// The InterBase/Firebird kind's parameters in the connection definition dialog.
class TConnectionIBFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    explicit TConnectionIBFrame(TConnection *connection, QWidget *parent = nullptr);

    QLineEdit *eDatabase;
    QPushButton *btnDatabaseName;
    QLineEdit *eUserName;
    QLineEdit *ePassword;
    QCheckBox *cbSavePassword;

private:
    void btnDatabaseNameClick();
};

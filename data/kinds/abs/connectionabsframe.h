#pragma once

#include "data/connection/connection.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// The Absolute Database kind's parameters: the database file, its password
// (plain in the frame) and whether the password is saved.
class TConnectionABSFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    explicit TConnectionABSFrame(TConnection *connection, QWidget *parent = nullptr);

    QLineEdit *eDatabaseName;
    QPushButton *btnDatabaseName;
    QLineEdit *ePassword;
    QCheckBox *cbSavePassword;

    // The open dialog, preset with the edit's text; a chosen file replaces it.
    void btnDatabaseNameClick();
};

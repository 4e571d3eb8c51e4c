#pragma once

#include "data/connection/connection.h"

class QLineEdit;
class QPushButton;

// The BDE kind's parameters: an alias or a folder.
class TConnectionBDEFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    explicit TConnectionBDEFrame(TConnection *connection, QWidget *parent = nullptr);

    QLineEdit *eDatabaseName;
    QPushButton *btnDatabaseName;

    // The folder picker, starting at the edit's text; a chosen folder replaces it.
    void btnDatabaseNameClick();
};

#pragma once

#include "data/connection/connection.h"

class QLineEdit;
class QPushButton;

// The SQLite kind's parameters in the connection definition dialog.
class TConnectionSQLiteFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    explicit TConnectionSQLiteFrame(TConnection *connection, QWidget *parent = nullptr);

    QLineEdit *eDatabaseName;
    QPushButton *btnDatabaseName;
    QLineEdit *eEncoding;

private:
    void btnDatabaseNameClick();
};

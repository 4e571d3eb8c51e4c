#pragma once

#include "data/connection/connection.h"

class QCheckBox;
class QLineEdit;

// The MySQL kind's parameters in the connection definition dialog.
class TConnectionMySQLFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    explicit TConnectionMySQLFrame(TConnection *connection, QWidget *parent = nullptr);

    QLineEdit *eHost;
    QLineEdit *ePort;
    QLineEdit *eDatabaseName;
    QLineEdit *eUsername;
    QLineEdit *ePassword;
    QCheckBox *cbSavePassword;
};

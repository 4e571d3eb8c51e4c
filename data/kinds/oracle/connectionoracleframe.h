#pragma once

#include "data/connection/connection.h"

class QCheckBox;
class QLineEdit;

// The Oracle kind's parameters in the connection definition dialog.
class TConnectionOracleFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    explicit TConnectionOracleFrame(TConnection *connection, QWidget *parent = nullptr);

    QLineEdit *eServer;
    QLineEdit *eUserName;
    QLineEdit *ePassword;
    QCheckBox *cbSavePassword;
};

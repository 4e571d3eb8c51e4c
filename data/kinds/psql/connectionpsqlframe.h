#pragma once

#include "data/connection/connection.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Pervasive kind's parameters: a data source name or a connection
// string for the SQL side, and the folder of the DDF files for tables and
// IMPORT.
class TConnectionPSQLFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    explicit TConnectionPSQLFrame(TConnection *connection, QWidget *parent = nullptr);

    QRadioButton *cbDatabase;
    // Editable; its list holds the data sources the ODBC driver manager knows.
    QComboBox *eDatabase;
    QRadioButton *cbConnectionString;
    QLineEdit *eConnectionString;
    QLabel *Label1;
    QLabel *Label3;
    QLineEdit *eDDFPath;
    QPushButton *btnDatabaseName;

    // The folder picker, starting in the folder eDDFPath names; the folder
    // chosen goes back with a trailing "/".
    void btnDatabaseNameClick();
};

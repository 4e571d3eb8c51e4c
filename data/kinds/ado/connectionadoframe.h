#pragma once

#include "data/connection/connection.h"

class QLineEdit;
class QPushButton;

// The ADO kind's parameters: the connection string, typed or built with the
// connection string editor.
class TConnectionADOFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    explicit TConnectionADOFrame(TConnection *connection, QWidget *parent = nullptr);

    QLineEdit *eConnectionString;
    QPushButton *btnDefine;

    // Opens the editor on the edit's text; a changed string replaces it.
    void btnDefineClick();
};

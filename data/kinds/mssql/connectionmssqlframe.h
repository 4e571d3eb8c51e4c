#pragma once

#include "data/connection/connection.h"

#include <QComboBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class TConnectionMSSQL;

// An editable drop-down that says when its list is about to open, so the
// list can be filled first.
class TDropDownComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void DropDown();
};

// The SQL Server kind's parameters in the connection definition dialog.
class TConnectionMSSQLFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    explicit TConnectionMSSQLFrame(TConnectionMSSQL *connection, QWidget *parent = nullptr);

    TDropDownComboBox *eHost;
    QComboBox *eAuthentication;
    QLabel *Label3;
    QLineEdit *eUserName;
    QLabel *Label6;
    QLineEdit *ePassword;
    QCheckBox *cbSavePassword;
    TDropDownComboBox *eDatabase;

    // The user name, password and "Save password" are for SQL Server
    // authentication only.
    void eAuthenticationChange();
    // The first drop-down of the host list looks for servers on the network.
    void eHostDropDown();
    // Each drop-down of the database list asks the server for its databases.
    void eDatabaseDropDown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TConnectionMSSQL *m_connection;
    bool m_serversSearched = false;
};

/*
 * Builds the SQL Server parameters frame: a grid of host, authentication, user, password, save
 * flag and database, each bound by property name to the connection. eAuthentication's index is
 * compared with TMSAuthentication, so its items must stay in the order Windows, then SQL Server.
 * Both combo boxes fill their lists lazily: TDropDownComboBox emits DropDown before its popup
 * opens, the host list searches the network once per frame, and the database list connects to the
 * server at every opening.
 */
#include "data/kinds/mssql/connectionmssqlframe.h"

#include "data/connection/framelayout.h"
#include "data/kinds/mssql/connectionmssql.h"
#include "data/kinds/mssql/serverbrowser.h"
#include "platform/widgets/waitcursor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

void TDropDownComboBox::showPopup()
{
    // Emitted before the base opens the popup; with a direct connection the slots have filled the
    // list by the time it shows.
    emit DropDown();
    QComboBox::showPopup();
}

TConnectionMSSQLFrame::TConnectionMSSQLFrame(TConnectionMSSQL *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
    , m_connection(connection)
{
    setObjectName(QStringLiteral("ConnectionMSSQLFrame"));
    eHost = new TDropDownComboBox(this);
    eHost->setObjectName(QStringLiteral("eHost"));
    eHost->setEditable(true);
    eAuthentication = new QComboBox(this);
    eAuthentication->setObjectName(QStringLiteral("eAuthentication"));
    // Index 0 is auWindows and index 1 auServer.
    eAuthentication->addItems({QStringLiteral("Windows Authentication"), QStringLiteral("SQL Server Authentication")});
    eUserName = NamedLineEdit("eUserName", this);
    ePassword = NamedLineEdit("ePassword", this);
    ePassword->setEchoMode(QLineEdit::Password);
    cbSavePassword = new QCheckBox(QStringLiteral("Save password"), this);
    cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
    eDatabase = new TDropDownComboBox(this);
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    eDatabase->setEditable(true);

    BindProperty(QStringLiteral("Server"), eHost);
    BindProperty(QStringLiteral("Authentication"), eAuthentication);
    BindProperty(QStringLiteral("UserName"), eUserName);
    BindProperty(QStringLiteral("Password"), ePassword, vfEncoded);
    BindProperty(QStringLiteral("SavePassword"), cbSavePassword);
    BindProperty(QStringLiteral("Database"), eDatabase);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Database"));
    AddLabelledRow(grid, 1, QStringLiteral("&Host:"), eHost);
    AddLabelledRow(grid, 2, QStringLiteral("&Authentication:"), eAuthentication);
    AddLabelledRow(grid, 3, QStringLiteral("&Username:"), eUserName);
    AddLabelledRow(grid, 4, QStringLiteral("&Password:"), ePassword);
    grid->addWidget(cbSavePassword, 5, 1, 1, 2);
    AddLabelledRow(grid, 6, QStringLiteral("&Database:"), eDatabase);
    grid->setRowStretch(7, 1);
    // The labels are taken back from column 0 of rows 3 and 4, where the code expects
    // AddLabelledRow to put them, so eAuthenticationChange can enable them with their edits.
    Label3 = qobject_cast<QLabel *>(grid->itemAtPosition(3, 0)->widget());
    Label6 = qobject_cast<QLabel *>(grid->itemAtPosition(4, 0)->widget());
    Label3->setObjectName(QStringLiteral("Label3"));
    Label6->setObjectName(QStringLiteral("Label6"));

    connect(eAuthentication, &QComboBox::currentIndexChanged, this, &TConnectionMSSQLFrame::eAuthenticationChange);
    connect(eHost, &TDropDownComboBox::DropDown, this, &TConnectionMSSQLFrame::eHostDropDown);
    connect(eDatabase, &TDropDownComboBox::DropDown, this, &TConnectionMSSQLFrame::eDatabaseDropDown);
    // Sets the starting state, since the signal above fires only on later changes.
    eAuthenticationChange();
}

void TConnectionMSSQLFrame::showEvent(QShowEvent *event)
{
    // the values written into the frame may have changed the selection without a signal
    eAuthenticationChange();
    TConnectionParamsFrame::showEvent(event);
}

void TConnectionMSSQLFrame::eAuthenticationChange()
{
    const bool server = eAuthentication->currentIndex() == auServer;
    for (QWidget *control : std::initializer_list<QWidget *>{Label3, Label6, eUserName, ePassword, cbSavePassword})
        control->setEnabled(server);
}

void TConnectionMSSQLFrame::eHostDropDown()
{
    // Never reset, so every later drop-down keeps the first list; the search blocks for up to the
    // browser's wait, two seconds by default.
    if (m_serversSearched)
        return;
    m_serversSearched = true;
    WaitCursor wait;
    const QString typed = eHost->currentText();
    // clear() also empties the edit text, so the typed host is saved before and written back
    // after.
    eHost->clear();
    eHost->addItems(BrowseSqlServers());
    eHost->setEditText(typed);
}

void TConnectionMSSQLFrame::eDatabaseDropDown()
{
    const QString typed = eDatabase->currentText();
    eDatabase->clear();
    WaitCursor wait;
    // Writes the frame's current values into the connection first, so DatabaseNames connects with
    // what is typed now rather than the last saved values.
    m_connection->ReadFromFrame(this);
    eDatabase->addItems(m_connection->DatabaseNames());
    eDatabase->setEditText(typed);
}

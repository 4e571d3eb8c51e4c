/*
 * Builds the Oracle frame: a Server edit bound to the Server property, then the shared user name,
 * password and save-password rows from grid row 2.
 */
#include "data/kinds/oracle/connectionoracleframe.h"

#include "data/connection/framelayout.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

TConnectionOracleFrame::TConnectionOracleFrame(TConnection *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionOracleFrame"));
    eServer = NamedLineEdit("eServer", this);
    BindProperty(QStringLiteral("Server"), eServer);
    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Database"));
    AddLabelledRow(grid, 1, QStringLiteral("&Server:"), eServer);
    AddLoginRows(*this, grid, 2, eUserName, ePassword, cbSavePassword);
}

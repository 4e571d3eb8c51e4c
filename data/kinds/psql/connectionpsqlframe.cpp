/*
 * Builds the Pervasive frame. Two radio buttons in one exclusive group choose between an editable
 * list of ODBC data source names and a connection-string edit. Below them are the DDF folder edit
 * and a button that opens a folder picker. No widget is bound to a property; TConnectionPSQL's
 * ReadFromFrame and WriteToFrame move the values. The data source list is read from the driver
 * manager once, when the frame is built.
 */
#include "data/kinds/psql/connectionpsqlframe.h"

#include "data/connection/framelayout.h"
#include "foundation/fileutils.h"
#include "platform/odbc/odbcapi.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

QStringList dataSourceNames()
{
    QStringList names;
    // Any Exception from the enumeration leaves the list empty, and the frame still opens.
    try {
        for (const TOdbcDataSource &source : OdbcDataSources())
            names << source.Name;
    } catch (const Exception &) {
        // no driver manager to ask: the name is typed
    }
    return names;
}

} // namespace

TConnectionPSQLFrame::TConnectionPSQLFrame(TConnection *connection, QWidget *parent)
    : TConnectionParamsFrame(connection, parent)
{
    setObjectName(QStringLiteral("ConnectionPSQLFrame"));
    cbDatabase = new QRadioButton(QStringLiteral("&Database:"), this);
    cbDatabase->setObjectName(QStringLiteral("cbDatabase"));
    // A new connection starts in data-source mode; WriteToFrame may switch it.
    cbDatabase->setChecked(true);
    eDatabase = new QComboBox(this);
    eDatabase->setObjectName(QStringLiteral("eDatabase"));
    eDatabase->setEditable(true);
    eDatabase->addItems(dataSourceNames());
    // addItems makes the first data source current, so the text is cleared to avoid preselecting a
    // name.
    eDatabase->setCurrentText(QString());
    cbConnectionString = new QRadioButton(QStringLiteral("&Connection string:"), this);
    cbConnectionString->setObjectName(QStringLiteral("cbConnectionString"));
    eConnectionString = NamedLineEdit("eConnectionString", this);
    // The group is exclusive, so checking one button clears the other.
    auto *choice = new QButtonGroup(this);
    choice->addButton(cbDatabase);
    choice->addButton(cbConnectionString);

    Label1 = new QLabel(QStringLiteral("This information is only needed if you intend to import data."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    eDDFPath = NamedLineEdit("eDDFPath", this);
    btnDatabaseName = new QPushButton(QStringLiteral("..."), this);
    btnDatabaseName->setObjectName(QStringLiteral("btnDatabaseName"));
    btnDatabaseName->setFixedWidth(30);
    connect(btnDatabaseName, &QPushButton::clicked, this, &TConnectionPSQLFrame::btnDatabaseNameClick);

    auto *grid = new QGridLayout(this);
    AddSectionHeading(grid, 0, QStringLiteral("Database"));
    grid->addWidget(cbDatabase, 1, 0);
    grid->addWidget(eDatabase, 1, 1, 1, 2);
    grid->addWidget(cbConnectionString, 2, 0);
    grid->addWidget(eConnectionString, 2, 1, 1, 2);
    grid->addWidget(Label1, 3, 0, 1, 3);
    AddLabelledRow(grid, 4, QStringLiteral("Path to DDF files:"), eDDFPath, btnDatabaseName);
    // AddLabelledRow places a QLabel at row 4, column 0; it is fetched back to be named.
    Label3 = qobject_cast<QLabel *>(grid->itemAtPosition(4, 0)->widget());
    Label3->setObjectName(QStringLiteral("Label3"));
    // Column 1, holding the inputs, takes the extra width.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);
}

void TConnectionPSQLFrame::btnDatabaseNameClick()
{
    QString folder = eDDFPath->text();
    // folder is passed in as the start and comes back as the choice; "ddf" is stored as "ddf/",
    // and a folder already ending in "/" is stored as it is.
    if (SelectDirectory(QStringLiteral("Select folder"), QString(), folder))
        eDDFPath->setText(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

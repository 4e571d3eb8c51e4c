/*
 * Builds the "Define connection" dialog from three fixed-height panels set around a stretching
 * connection area, and keeps one connection object and its parameter frame for the chosen kind.
 * Choosing a kind, by the user or through SelectConnectionType, replaces both with a fresh
 * connection that shows the kind's defaults. LoadConnection then copies a saved connection's
 * parameters over them. OK and Test both read the frame back into the connection before using it,
 * so the connection holds the edited values only after one of them has run.
 */
#include "data/connection/defineconnectionform.h"

#include "data/connection/connection.h"
#include "data/connection/connectionname.h"
#include "data/connection/framelayout.h"
#include "foundation/msgbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDefineConnectionForm::TDefineConnectionForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DefineConnectionForm"));
    setWindowTitle(QStringLiteral("Define connection"));
    resize(494, 553);

    pConnection = new QWidget(this);
    pConnection->setObjectName(QStringLiteral("pConnection"));
    auto *connectionLayout = new QVBoxLayout(pConnection);
    connectionLayout->setContentsMargins(8, 0, 8, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createNamePanel());
    layout->addWidget(pConnection, 1);
    layout->addWidget(createDescriptionPanel());
    layout->addWidget(createButtonPanel());
    eName->setFocus();
}

TDefineConnectionForm::~TDefineConnectionForm()
{
    // the frame refers to the connection: it goes first
    delete m_frame;
}

QWidget *TDefineConnectionForm::createNamePanel()
{
    auto *pName = new QWidget(this);
    pName->setObjectName(QStringLiteral("pName"));
    pName->setFixedHeight(113);
    eName = new QLineEdit(pName);
    eName->setObjectName(QStringLiteral("eName"));
    eConnectionType = new QComboBox(pName);
    eConnectionType->setObjectName(QStringLiteral("eConnectionType"));
    // the kinds by class name, each shown by its kind's name
    QStringList classes = RegisteredConnections();
    classes.sort(Qt::CaseInsensitive);
    for (const QString &className : std::as_const(classes)) {
        // Each kind is created only to ask its name and is freed at the end of its loop pass; the
        // item's data keeps the class name that eConnectionTypeChange creates again.
        const std::unique_ptr<TConnection> kind(CreateConnection(className));
        eConnectionType->addItem(kind->GetTypeName(), className);
    }
    // Adding the first item selected it; clearing the selection here, before the signal is
    // connected, means no frame exists until a kind is chosen.
    eConnectionType->setCurrentIndex(-1);
    connect(eConnectionType, &QComboBox::currentIndexChanged, this, &TDefineConnectionForm::eConnectionTypeChange);
    cbEncode = new QCheckBox(QStringLiteral("Encode data"), pName);
    cbEncode->setObjectName(QStringLiteral("cbEncode"));

    auto *grid = new QGridLayout(pName);
    grid->setContentsMargins(16, 12, 16, 8);
    AddLabelledRow(grid, 0, QStringLiteral("&Name:"), eName);
    AddLabelledRow(grid, 1, QStringLiteral("Connection &Type:"), eConnectionType);
    grid->addWidget(cbEncode, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    return pName;
}

QWidget *TDefineConnectionForm::createDescriptionPanel()
{
    auto *pDescription = new QWidget(this);
    pDescription->setObjectName(QStringLiteral("pDescription"));
    pDescription->setFixedHeight(123);
    eDescription = new QPlainTextEdit(pDescription);
    eDescription->setObjectName(QStringLiteral("eDescription"));
    eDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *grid = new QGridLayout(pDescription);
    grid->setContentsMargins(16, 0, 16, 4);
    AddSectionHeading(grid, 0, QStringLiteral("Description"));
    grid->addWidget(eDescription, 1, 0, 1, 3);
    return pDescription;
}

QWidget *TDefineConnectionForm::createButtonPanel()
{
    auto *pButtons = new QWidget(this);
    pButtons->setObjectName(QStringLiteral("pButtons"));
    pButtons->setFixedHeight(54);
    btnTest = new QPushButton(QStringLiteral("Te&st"), pButtons);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnOk = new QPushButton(QStringLiteral("&OK"), pButtons);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), pButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // there is nothing to test or keep before a kind is chosen
    btnTest->setEnabled(false);
    btnOk->setEnabled(false);
    connect(btnTest, &QPushButton::clicked, this, &TDefineConnectionForm::btnTestSQLClick);
    connect(btnOk, &QPushButton::clicked, this, &TDefineConnectionForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *row = new QHBoxLayout(pButtons);
    row->setContentsMargins(16, 12, 16, 12);
    row->addWidget(btnTest);
    row->addStretch();
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    return pButtons;
}

void TDefineConnectionForm::SelectConnectionType(const QString &className)
{
    const int index = eConnectionType->findData(className);
    // Setting the index that is already current emits no change signal, so the connection and
    // frame are rebuilt directly. An unknown class name finds -1, which leaves no kind and OK and
    // Test disabled.
    if (index == eConnectionType->currentIndex())
        eConnectionTypeChange();
    else
        eConnectionType->setCurrentIndex(index);
}

void TDefineConnectionForm::eConnectionTypeChange()
{
    // The old frame is deleted before the connection its bindings refer to.
    delete m_frame;
    m_frame = nullptr;
    m_connection.reset();
    const QString className = eConnectionType->currentData().toString();
    if (!className.isEmpty()) {
        m_connection.reset(CreateConnection(className));
        // The frame is reparented into pConnection for layout and display; it is still deleted
        // explicitly here on the next change and in the destructor.
        m_frame = m_connection->CreateFrame();
        m_frame->setParent(pConnection);
        pConnection->layout()->addWidget(m_frame);
        // the frame starts from the kind's own defaults, not blanks
        m_connection->WriteToFrame(m_frame);
        cbEncode->setChecked(m_connection->EncodeByDefault());
    }
    btnOk->setEnabled(m_connection != nullptr);
    btnTest->setEnabled(m_connection != nullptr);
}

void TDefineConnectionForm::LoadConnection(const TConnection &source)
{
    // SelectConnectionType always builds a fresh connection of the source's kind, even when that
    // kind is already selected. That rebuild resets the checkbox to EncodeByDefault, so the
    // source's choice is set after it.
    SelectConnectionType(source.ClassName());
    cbEncode->setChecked(source.Coded());
    // An unregistered kind leaves no connection to copy into.
    if (!m_connection)
        return;
    m_connection->Assign(source);
    // Assign runs before WriteToFrame, so the frame shows the source's values instead of the
    // kind's defaults.
    m_connection->WriteToFrame(m_frame);
}

void TDefineConnectionForm::btnOkClick()
{
    // The name is checked before anything is read, so a refused name leaves the connection as it
    // was.
    const QString error = ConnectionNameError(eName->text());
    if (!error.isEmpty())
        ShowErrorAndAbort(error);
    if (!m_connection)
        return;
    // Coded is set before the frame is read, so ReadFromFrame sees the checkbox's choice.
    m_connection->SetCoded(cbEncode->isChecked());
    // ReadFromFrame raises EConvertError for an integer property whose text is no number; accept
    // is then never reached.
    m_connection->ReadFromFrame(m_frame);
    accept();
}

void TDefineConnectionForm::btnTestSQLClick()
{
    if (!m_connection)
        return;
    // Closing first makes the test connect afresh with the values just read from the frame.
    m_connection->Close();
    try {
        m_connection->ReadFromFrame(m_frame);
        m_connection->Open();
        m_connection->Close();
        ShowInfo(QStringLiteral("Test connection succeeded."));
    } catch (const Exception &e) {
        ShowError(e.message());
    }
}

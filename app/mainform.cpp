#include "app/mainform.h"

#include "app/datapath.h"
#include "app/rezovuzifile.h"
#include "app/splashform.h"
#include "app/tabs/registertabs.h"
#include "app/tabs/tab.h"
#include "data/connection/connection.h"
#include "foundation/dfmutils.h"
#include "foundation/fileutils.h"
#include "foundation/iniutils.h"
#include "foundation/scrambler/tokens.h"
#include "platform/core/exceptions.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/application.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString settingsSection = QStringLiteral("Settings");
const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// The hourglass for the length of a scope.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString savedFileName(const QString &name)
{
    return GetDataPath() + name + QStringLiteral(".tvlnk");
}

QIcon treeIcon(int image)
{
    const QStyle *style = QApplication::style();
    switch (image) {
    case tiConnection: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case tiTables: return style->standardIcon(QStyle::SP_DirIcon);
    default: return style->standardIcon(QStyle::SP_FileIcon);
    }
}

QTreeWidgetItem *treeNode(const QString &text, int image)
{
    auto *node = new QTreeWidgetItem(QStringList{text});
    node->setIcon(0, treeIcon(image));
    node->setData(0, Qt::UserRole, image);
    return node;
}

} // namespace

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tarvel Database Rezovuzi"));
    resize(920, 600);
    createWidgets();
    createActions();

    RegisterConnections();
    RegisterTabClasses();
    PortableMode = ReadPortableSwitch(GetIniFileName());
    SetScramblerPassPhrase(TIniFile(GetSettingsFileName())
                               .ReadString(settingsSection, QStringLiteral("ScramblerPassPhrase"),
                                           QString::fromLatin1(DefaultScramblerPassPhrase)));
    LoadConnectionList();
}

TMainForm::~TMainForm()
{
    CloseAllPages();
    delete m_rezovuziFile.data();
}

void TMainForm::createWidgets()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);

    eFiles = new QTreeWidget(central);
    eFiles->setObjectName(QStringLiteral("eFiles"));
    eFiles->setRootIsDecorated(false);
    eFiles->setUniformRowHeights(true);
    eFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    eFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    eFiles->setHeaderLabels({QStringLiteral("Connection"), QStringLiteral("Connection type"),
                             QStringLiteral("Parameters"), QStringLiteral("Description")});
    const int widths[] = {200, 150, 300, 300};
    for (int i = 0; i < 4; ++i)
        eFiles->setColumnWidth(i, widths[i]);
    eFiles->installEventFilter(this);
    connect(eFiles, &QTreeWidget::itemDoubleClicked, this, [this] { acOpenConnection->trigger(); });
    connect(eFiles, &QTreeWidget::currentItemChanged, this, &TMainForm::UpdateActions);

    pMain = new QSplitter(Qt::Horizontal, central);
    pMain->setObjectName(QStringLiteral("pMain"));
    treeDb = new QTreeWidget(pMain);
    treeDb->setObjectName(QStringLiteral("treeDb"));
    treeDb->setHeaderHidden(true);
    pageTabs = new QTabWidget(pMain);
    pageTabs->setObjectName(QStringLiteral("pageTabs"));
    pageTabs->setMovable(true);
    pMain->setStretchFactor(1, 1);
    pMain->setSizes({201, 700});
    pMain->hide();
    connect(pageTabs, &QTabWidget::currentChanged, this, &TMainForm::UpdateActions);
    connect(treeDb, &QTreeWidget::currentItemChanged, this, &TMainForm::UpdateActions);

    layout->addWidget(eFiles);
    layout->addWidget(pMain);
    setCentralWidget(central);

    pFilter = new QWidget(this);
    pFilter->setObjectName(QStringLiteral("pFilter"));
    auto *filterLayout = new QHBoxLayout(pFilter);
    filterLayout->setContentsMargins(8, 0, 4, 0);
    auto *searchLabel = new QLabel(QStringLiteral("Search:"), pFilter);
    eFilter = new QLineEdit(pFilter);
    eFilter->setObjectName(QStringLiteral("eFilter"));
    eFilter->setFixedWidth(200);
    searchLabel->setBuddy(eFilter);
    filterLayout->addWidget(searchLabel);
    filterLayout->addWidget(eFilter);
    filterLayout->addStretch();
    eFilter->installEventFilter(this);
    connect(eFilter, &QLineEdit::textChanged, this, &TMainForm::FillConnectionList);

    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(this);
        m_statusPanels[i]->setMinimumWidth(i == 0 ? 150 : 50);
        statusBar()->addWidget(m_statusPanels[i]);
    }
}

void TMainForm::createActions()
{
    acOpenConnection = new QAction(QStringLiteral("&Open connection"), this);
    acOpenConnection->setObjectName(QStringLiteral("acOpenConnection"));
    connect(acOpenConnection, &QAction::triggered, this, [this] { run([this] { acOpenConnectionExecute(); }); });
    acCloseConnection = new QAction(QStringLiteral("&Close connection"), this);
    acCloseConnection->setObjectName(QStringLiteral("acCloseConnection"));
    acCloseConnection->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(acCloseConnection, &QAction::triggered, this, [this] { run([this] { acCloseConnectionExecute(); }); });
    acExit = new QAction(QStringLiteral("E&xit"), this);
    acExit->setObjectName(QStringLiteral("acExit"));
    connect(acExit, &QAction::triggered, this, &QWidget::close);

    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->addAction(acOpenConnection);
    fileMenu->addAction(acCloseConnection);
    fileMenu->addSeparator();
    fileMenu->addAction(acExit);

    auto *toolBar = addToolBar(QStringLiteral("ToolBar1"));
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->addAction(acOpenConnection);
    toolBar->addAction(acCloseConnection);
    m_filterAction = toolBar->addWidget(pFilter);
}

void TMainForm::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        TApplication::ShowException(e.message());
    }
}

void TMainForm::SetStatus(int panel, const QString &text)
{
    m_statusPanels[panel]->setText(text);
    m_statusPanels[panel]->repaint();
}

QString TMainForm::Status(int panel) const
{
    return m_statusPanels[panel]->text();
}

void TMainForm::LoadConnectionList()
{
    WaitCursor wait;
    m_connections.clear();
    QStringList files;
    FindFiles(QStringLiteral("*.tvlnk"), GetDataPath(), false, true, files);
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &path : files) {
        try {
            TTarvelRezovuziFile file;
            StringsToComponent(file, LoadStringsFromFile(path), false);
            const TConnection *connection = file.Connection();
            if (!connection)
                continue;
            TConnectionItem item;
            item.Name = ExtractFileNameNoExt(path);
            item.TypeName = connection->GetTypeName();
            item.Parameters = connection->GetDescription();
            item.Description = file.Description().join(QLatin1Char(' '));
            m_connections << item;
        } catch (const Exception &) {
            // an unreadable saved connection is left out of the list
        }
    }
    FillConnectionList();
}

void TMainForm::FillConnectionList()
{
    const QString search = eFilter->text().toUpper();
    eFiles->setUpdatesEnabled(false);
    eFiles->clear();
    for (const TConnectionItem &item : std::as_const(m_connections)) {
        if (!search.isEmpty() && !item.Name.toUpper().contains(search) && !item.TypeName.toUpper().contains(search)
            && !item.Parameters.toUpper().contains(search) && !item.Description.toUpper().contains(search))
            continue;
        auto *row = new QTreeWidgetItem(eFiles, {item.Name, item.TypeName, item.Parameters, item.Description});
        row->setIcon(0, treeIcon(tiConnection));
    }
    if (eFiles->topLevelItemCount() > 0)
        eFiles->setCurrentItem(eFiles->topLevelItem(0));
    eFiles->setUpdatesEnabled(true);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    const TIniFile settings(GetSettingsFileName());
    LoadFormPlacement(this, settings);
    const int treeWidth = settings.ReadInteger(settingsSection, QStringLiteral("TreeWidth"), DesignedTreeWidth);
    pMain->setSizes({treeWidth, qMax(100, width() - treeWidth)});
    const int lastDB = settings.ReadInteger(settingsSection, QStringLiteral("LastDB"), 0);
    if (lastDB >= 0 && lastDB < eFiles->topLevelItemCount())
        eFiles->setCurrentItem(eFiles->topLevelItem(lastDB));
    eFiles->setFocus();
    UpdateActions();
    delete m_splash.data();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    try {
        if (!m_currentName.isEmpty())
            SaveConnection();
        EnsureDataFolder();
        TIniFile settings(GetSettingsFileName());
        SaveFormPlacement(this, settings);
        settings.WriteInteger(settingsSection, QStringLiteral("TreeWidth"),
                              pMain->sizes().isEmpty() ? treeDb->width() : pMain->sizes().first());
        settings.WriteInteger(settingsSection, QStringLiteral("LastDB"),
                              eFiles->currentItem() ? eFiles->indexOfTopLevelItem(eFiles->currentItem()) : -1);
        event->accept();
    } catch (const Exception &e) {
        // the workspace could not be saved: the program stays open
        TApplication::ShowException(e.message());
        event->ignore();
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == eFiles && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            acOpenConnection->trigger();
            return true;
        }
        if (watched == eFilter && key == Qt::Key_Down && eFiles->topLevelItemCount() > 0) {
            eFiles->setCurrentItem(eFiles->topLevelItem(0));
            eFiles->setFocus();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::acOpenConnectionExecute()
{
    if (eFiles->isHidden() || !eFiles->currentItem())
        return;
    SetStatus(0, QStringLiteral(" Working..."));
    try {
        OpenConnection(eFiles->currentItem()->text(0));
        UpdateActions();
    } catch (...) {
        SetStatus(0, QStringLiteral(" Ready"));
        throw;
    }
    SetStatus(0, QStringLiteral(" Ready"));
}

void TMainForm::OpenConnection(const QString &name)
{
    WaitCursor wait;
    m_currentName = name;
    delete m_rezovuziFile.data();
    m_rezovuziFile = new TTarvelRezovuziFile(this);
    m_rezovuziFile->ConnectionName = name;
    bool opened = false;
    try {
        StringsToComponent(*m_rezovuziFile, LoadStringsFromFile(savedFileName(name)), false);
        TConnection *connection = m_rezovuziFile->Connection();
        if (!connection)
            throw Exception(QStringLiteral("The saved connection %1 names no known connection type").arg(name));
        connection->Open();
        opened = true;
        FillTree();
        RestoreTabs();
    } catch (...) {
        // back to the list: nothing of this connection stays open or is saved later
        CloseAllPages();
        if (opened)
            m_rezovuziFile->Connection()->Close();
        delete m_rezovuziFile.data();
        m_currentName.clear();
        throw;
    }
    SetCaption();
    pMain->show();
    eFiles->hide();
    UpdateActions();
}

void TMainForm::FillTree()
{
    treeDb->clear();
    QStringList tables;
    m_rezovuziFile->Connection()->GetTableNames(tables);
    QTreeWidgetItem *root = treeNode(m_currentName, tiConnection);
    QTreeWidgetItem *folder = treeNode(QStringLiteral("Tables"), tiTables);
    root->addChild(folder);
    for (const QString &table : std::as_const(tables))
        folder->addChild(treeNode(table, tiTable));
    treeDb->addTopLevelItem(root);
    treeDb->expandAll();
}

QWidget *TMainForm::AddTabSheet(TTarvelDbRezovuziTab *tab)
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab->Frame());
    pageTabs->addTab(sheet, TabIcon(tab->GetImageIndex()), tab->Caption());
    return sheet;
}

void TMainForm::RestoreTabs()
{
    for (TTarvelDbRezovuziTab *tab : m_rezovuziFile->Tabs()) {
        AddTabSheet(tab);
        tab->AfterLoad();
    }
    const int active = m_rezovuziFile->ActiveTab();
    if (active >= 0 && active < pageTabs->count())
        pageTabs->setCurrentIndex(active);
}

void TMainForm::SetCaption()
{
    setWindowTitle(QStringLiteral("Tarvel Database Rezovuzi - ") + m_currentName);
}

void TMainForm::BackupConnectionFile()
{
    EnsureDataFolder();
    const QString source = savedFileName(m_currentName);
    if (!QFile::exists(source))
        return;
    const QString base = GetHistoryPath() + m_currentName + QStringLiteral(".tvlnk.~");
    int n = 1;
    while (QFile::exists(base + QString::number(n) + QLatin1Char('~')))
        ++n;
    const QString backup = base + QString::number(n) + QLatin1Char('~');
    if (!QFile::copy(source, backup))
        throw EStreamError(QStringLiteral("Unable to back up %1 to %2; the saved connection was not written")
                               .arg(source, backup));
    QFile::setPermissions(backup, ownerOnly);
}

void TMainForm::SaveConnection()
{
    BackupConnectionFile();
    m_rezovuziFile->TabList.clear();
    m_rezovuziFile->SetActiveTab(pageTabs->currentIndex());
    for (int i = 0; i < pageTabs->count(); ++i) {
        if (TTarvelDbRezovuziTab *tab = TTarvelDbRezovuziTab::FromSheet(pageTabs->widget(i))) {
            tab->BeforeSave();
            m_rezovuziFile->TabList << tab;
        }
    }
    QStringList lines;
    ComponentToStrings(*m_rezovuziFile, lines);
    SaveStringsToFile(lines, savedFileName(m_currentName), ownerOnly);
    UpdateActions();
}

void TMainForm::CloseAllPages()
{
    for (int i = pageTabs->count() - 1; i >= 0; --i)
        delete pageTabs->widget(i);
    UpdateActions();
}

void TMainForm::acCloseConnectionExecute()
{
    SaveConnection();
    CloseAllPages();
    m_rezovuziFile->Connection()->Close();
    LeaveWorkspace();
}

void TMainForm::LeaveWorkspace()
{
    delete m_rezovuziFile.data();
    pMain->hide();
    eFiles->show();
    eFiles->setFocus();
    m_currentName.clear();
    UpdateActions();
}

TTarvelDbRezovuziTab *TMainForm::GetActiveTab() const
{
    return TTarvelDbRezovuziTab::FromSheet(pageTabs->currentWidget());
}

void TMainForm::UpdateActions()
{
    const bool listVisible = !eFiles->isHidden();
    const bool selected = listVisible && eFiles->currentItem();
    acOpenConnection->setEnabled(selected);
    acCloseConnection->setEnabled(!pMain->isHidden());
    m_filterAction->setVisible(listVisible);
}

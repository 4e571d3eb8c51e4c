// The main window's actions: menus, tool bar, pop-up menus, their enabling
// rules, the tab commands, the tree's commands and dragging tabs.
#include "app/mainform.h"

#include "app/datapath.h"
#include "app/dialogs/aboutform.h"
#include "app/dialogs/importwizardform.h"
#include "app/dialogs/optionsform.h"
#include "app/dialogs/renametabform.h"
#include "app/tabs/infotabs.h"
#include "app/tabs/querytab.h"
#include "app/tabs/tab.h"
#include "app/tabs/tabletab.h"
#include "app/updatecheck.h"
#include "data/connection/connection.h"
#include "foundation/controls/dsmarker.h"
#include "foundation/fileutils.h"
#include "foundation/msgbox.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/modal.h"
#include "printing/pagesetup.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The file types offered by both the Open and the Save dialog of a tab; the first entry, SQL
// files, is the one each dialog shows first.
const QString sqlFileFilter = QStringLiteral("SQL Files (*.sql);;Text Files (*.txt);;All Files (*)");

// An icon from the desktop theme by its standard name; where the theme has no icon of that name,
// the current style's built-in pixmap stands in, so every action gets an icon.
QIcon actionIcon(const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(themeName), QApplication::style()->standardIcon(fallback));
}

// An item of a pop-up menu that runs an action and follows its enabling,
// while its visibility stays the menu's own.
QAction *menuItemFor(QMenu *menu, QAction *action)
{
    // The item copies the action's icon and text once, so a later change of the action's text does
    // not reach it.
    auto *item = menu->addAction(action->icon(), action->text());
    item->setEnabled(action->isEnabled());
    // Enabling flows one way, action to item, so UpdateActions alone decides it; triggering flows
    // the other way, so the item runs the same handler as the menu bar and tool bar and no second
    // handler is needed.
    QObject::connect(action, &QAction::enabledChanged, item, &QAction::setEnabled);
    QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
    return item;
}

} // namespace

// Creates an action owned by the window and, when execute is given, wires it so that each trigger
// runs that member through run, so an error thrown by any command reaches the error display
// instead of escaping the signal.
QAction *TMainForm::newAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                              void (TMainForm::*execute)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    // A null member gives an action with no handler of its own.
    if (execute)
        connect(action, &QAction::triggered, this, [this, execute] { run([this, execute] { (this->*execute)(); }); });
    return action;
}

// Builds every action of the window once; menus, tool bar and pop-up menus share these objects, so
// enabling or checking one shows everywhere it appears.
void TMainForm::createActions()
{
    const QKeySequence none;
    acNew = newAction("acNew", QStringLiteral("&New connection"), Qt::CTRL | Qt::Key_N, &TMainForm::acNewExecute);
    acEditConnection = newAction("acEditConnection", QStringLiteral("&Edit connection..."), none,
                                 &TMainForm::acEditConnectionExecute);
    acDeleteConnection = newAction("acDeleteConnection", QStringLiteral("&Delete connection"), none,
                                   &TMainForm::acDeleteConnectionExecute);
    acOpenConnection = newAction("acOpenConnection", QStringLiteral("&Open connection"), none,
                                 &TMainForm::acOpenConnectionExecute);
    acCloseConnection = newAction("acCloseConnection", QStringLiteral("&Close connection"), Qt::CTRL | Qt::Key_Q,
                                  &TMainForm::acCloseConnectionExecute);
    acOptions = newAction("acOptions", QStringLiteral("Options"), none, &TMainForm::acOptionsExecute);
    acPageSetup = newAction("acPageSetup", QStringLiteral("Page set&up..."), none, &TMainForm::acPageSetupExecute);
    acPrint = newAction("acPrint", QStringLiteral("&Print"), Qt::CTRL | Qt::Key_P, &TMainForm::acPrintExecute);
    acExport = newAction("acExport", QStringLiteral("Expor&t..."), none, &TMainForm::acExportExecute);
    acImportWizard = newAction("acImportWizard", QStringLiteral("Import wizard..."), none,
                               &TMainForm::acImportWizardExecute);
    // Exit is wired straight to close rather than through newAction, so closeEvent decides what
    // happens to the open workspace.
    acExit = new QAction(QStringLiteral("E&xit"), this);
    acExit->setObjectName(QStringLiteral("acExit"));
    connect(acExit, &QAction::triggered, this, &QWidget::close);

    acRenameTab = newAction("acRenameTab", QStringLiteral("&Rename this tab..."), Qt::CTRL | Qt::Key_R,
                            &TMainForm::acRenameTabExecute);
    acCopyTab = newAction("acCopyTab", QStringLiteral("&Copy this tab"), Qt::CTRL | Qt::Key_T,
                          &TMainForm::acCopyTabExecute);
    acLockTab = newAction("acLockTab", QStringLiteral("Lock this tab"), Qt::CTRL | Qt::Key_L,
                          &TMainForm::acLockTabExecute);
    acSaveHistory = newAction("acSaveHistory", QStringLiteral("Save history on this tab"), none,
                              &TMainForm::acSaveHistoryExecute);
    acExecuteAtLoad = newAction("acExecuteAtLoad", QStringLiteral("Execute this tab at load"), none,
                                &TMainForm::acExecuteAtLoadExecute);
    // These three show a tab's flags; UpdateActions sets their checked state from the active tab,
    // and their handlers flip the flag.
    for (QAction *toggle : {acLockTab, acSaveHistory, acExecuteAtLoad})
        toggle->setCheckable(true);
    acCloseTab = newAction("acCloseTab", QStringLiteral("Close &tab"), Qt::CTRL | Qt::Key_W,
                           &TMainForm::acCloseTabExecute);
    acClearHistory = newAction("acClearHistory", QStringLiteral("Clear &history"), none,
                               &TMainForm::acClearHistoryExecute);

    acOpenQuery = newAction("acOpenQuery", QStringLiteral("Open query"), none, &TMainForm::acOpenQueryExecute);
    acOpenTable = newAction("acOpenTable", QStringLiteral("Open table"), none, &TMainForm::acOpenTableExecute);
    acNewQuery = newAction("acNewQuery", QStringLiteral("New query"), none, &TMainForm::acNewQueryExecute);
    acOpen = newAction("acOpen", QStringLiteral("Open"), none, &TMainForm::acOpenExecute);
    acSave = newAction("acSave", QStringLiteral("Save"), none, &TMainForm::acSaveExecute);
    acExecute = newAction("acExecute", QStringLiteral("Execute"), Qt::Key_F9, &TMainForm::acExecuteExecute);
    acBack = newAction("acBack", QStringLiteral("Back"), Qt::ALT | Qt::Key_Left, &TMainForm::acBackExecute);
    acForward = newAction("acForward", QStringLiteral("Forward"), Qt::ALT | Qt::Key_Right,
                          &TMainForm::acForwardExecute);
    acStartTransaction = newAction("acStartTransaction", QStringLiteral("Start transaction"), none,
                                   &TMainForm::acStartTransactionExecute);
    acCommit = newAction("acCommit", QStringLiteral("Commit"), none, &TMainForm::acCommitExecute);
    acRollback = newAction("acRollback", QStringLiteral("Rollback"), none, &TMainForm::acRollbackExecute);
    acHelp = newAction("acHelp", QStringLiteral("Help"), Qt::Key_F1, &TMainForm::acHelpExecute);
    mnuAbout = newAction("mnuAbout", QStringLiteral("About"), none, &TMainForm::mnuAboutClick);

    acNew->setIcon(actionIcon("document-new", QStyle::SP_FileIcon));
    acOpenConnection->setIcon(actionIcon("network-connect", QStyle::SP_DialogOpenButton));
    acCloseConnection->setIcon(actionIcon("network-disconnect", QStyle::SP_DialogCloseButton));
    acPrint->setIcon(actionIcon("document-print", QStyle::SP_FileDialogDetailedView));
    acExport->setIcon(actionIcon("document-export", QStyle::SP_DriveFDIcon));
    acOpenQuery->setIcon(actionIcon("system-search", QStyle::SP_FileDialogContentsView));
    acOpenTable->setIcon(actionIcon("x-office-spreadsheet", QStyle::SP_FileDialogListView));
    acNewQuery->setIcon(actionIcon("document-new", QStyle::SP_FileDialogNewFolder));
    acOpen->setIcon(actionIcon("document-open", QStyle::SP_DirOpenIcon));
    acSave->setIcon(actionIcon("document-save", QStyle::SP_DialogSaveButton));
    acExecute->setIcon(actionIcon("media-playback-start", QStyle::SP_MediaPlay));
    acBack->setIcon(actionIcon("go-previous", QStyle::SP_ArrowBack));
    acForward->setIcon(actionIcon("go-next", QStyle::SP_ArrowForward));
}

// Builds the menu bar from the shared actions; it holds no state of its own.
void TMainForm::createMenus()
{
    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->addActions({acNew, acOpenConnection, acCloseConnection, acEditConnection, acDeleteConnection});
    fileMenu->addSeparator();
    fileMenu->addActions({acOptions, acPageSetup, acPrint, acExport, acImportWizard});
    fileMenu->addSeparator();
    fileMenu->addAction(acExit);

    QMenu *editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    editMenu->addActions({acRenameTab, acCopyTab, acLockTab, acSaveHistory, acExecuteAtLoad});
    editMenu->addSeparator();
    editMenu->addActions({acCloseTab, acClearHistory});

    QMenu *queryMenu = menuBar()->addMenu(QStringLiteral("&Query"));
    queryMenu->addActions({acOpenQuery, acOpenTable, acNewQuery});
    queryMenu->addSeparator();
    queryMenu->addActions({acOpen, acSave});

    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->addActions({acHelp, mnuAbout});
}

// Fills the one tool bar; it cannot be moved, and m_filterAction keeps the filter box's slot so
// UpdateActions can hide it while a workspace is open.
void TMainForm::createToolBar()
{
    auto *toolBar = addToolBar(QStringLiteral("ToolBar1"));
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->addActions({acNew, acOpenConnection, acCloseConnection});
    // the search box comes early, so that a narrow window does not hide it
    m_filterAction = toolBar->addWidget(pFilter);
    toolBar->addSeparator();
    toolBar->addActions({acPrint, acExport});
    toolBar->addSeparator();
    toolBar->addActions({acOpenQuery, acOpenTable, acNewQuery, acOpen, acSave});
    toolBar->addSeparator();
    toolBar->addActions({acExecute, acBack, acForward});
    toolBar->addSeparator();
    toolBar->addActions({acStartTransaction, acCommit, acRollback});
    // The three transaction buttons show their captions only, as none of those actions is given an
    // icon.
    for (QAction *transaction : {acStartTransaction, acCommit, acRollback})
        if (auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(transaction)))
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// Builds the three context menus; must run after createWidgets and createActions, as it uses
// eFiles, pageTabs and the actions.
void TMainForm::createPopupMenus()
{
    popupFiles = new QMenu(this);
    popupFiles->setObjectName(QStringLiteral("popupFiles"));
    popupFiles->addActions({acOpenConnection, acEditConnection, acDeleteConnection});
    connect(eFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        popupFiles->popup(eFiles->viewport()->mapToGlobal(position));
    });

    popupTree = new QMenu(this);
    popupTree->setObjectName(QStringLiteral("popupTree"));
    // The tree menu uses mirrored items rather than the actions themselves, so popupTreePopup can
    // hide them without hiding the same commands in the menu bar and tool bar.
    mnuTreeOpenQuery = menuItemFor(popupTree, acOpenQuery);
    mnuTreeOpenTable = menuItemFor(popupTree, acOpenTable);
    mnuTreeNewQuery = menuItemFor(popupTree, acNewQuery);
    popupTree->addSeparator();
    // Properties reuses the double-click handling, so on a connection or tables node it opens or
    // shows that node's information tab.
    mnuProperties = popupTree->addAction(QStringLiteral("Properties"), this,
                                         [this] { run([this] { treeDbDblClick(); }); });
    mnuRefresh = popupTree->addAction(QStringLiteral("Refresh"), this, [this] { run([this] { FillTree(); }); });
    mnuScript = popupTree->addMenu(QStringLiteral("Script table as"));
    mnuScript->setObjectName(QStringLiteral("mnuScript"));
    // Each script item passes its generator to ScriptTableAs, which applies it to the open
    // connection and the selected table name; the result opens unrun in a new query tab.
    auto scriptItem = [this](const QString &caption, std::function<QString(TConnection &, const QString &)> script) {
        return mnuScript->addAction(caption, this, [this, script] { run([this, script] { ScriptTableAs(script); }); });
    };
    mnuCreate = scriptItem(QStringLiteral("CREATE"), [](TConnection &c, const QString &t) { return c.GetTableDDL(t); });
    mnuDrop = scriptItem(QStringLiteral("DROP"), [](TConnection &c, const QString &t) { return c.GetDropSQL(t); });
    mnuSelect = scriptItem(QStringLiteral("SELECT"),
                           [](TConnection &c, const QString &t) { return c.GetSelectAllSQL(t); });
    mnuInsert = scriptItem(QStringLiteral("INSERT"), [](TConnection &c, const QString &t) { return c.GetInsertSQL(t); });
    mnuUpdate = scriptItem(QStringLiteral("UPDATE"), [](TConnection &c, const QString &t) { return c.GetUpdateSQL(t); });
    mnuDelete = scriptItem(QStringLiteral("DELETE"), [](TConnection &c, const QString &t) { return c.GetDeleteSQL(t); });
    // CREATE starts disabled; UpdateActions enables it only when scripting is allowed and the
    // connection can script a create.
    mnuCreate->setEnabled(false);
    connect(popupTree, &QMenu::aboutToShow, this, &TMainForm::popupTreePopup);

    popupPageControl = new QMenu(this);
    popupPageControl->setObjectName(QStringLiteral("popupPageControl"));
    popupPageControl->addActions({acRenameTab, acCopyTab, acLockTab, acSaveHistory, acExecuteAtLoad});
    popupPageControl->addSeparator();
    popupPageControl->addAction(acCloseTab);
    connect(popupPageControl, &QMenu::aboutToShow, this, &TMainForm::popupPageControlPopup);
    // The tab menu opens only over a tab; a right press there has already made that tab current
    // (see pageTabsMouseEvent), so the menu's commands act on it.
    connect(pageTabs->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        if (pageTabs->tabBar()->tabAt(position) >= 0)
            popupPageControl->popup(pageTabs->tabBar()->mapToGlobal(position));
    });
}

// The kind is stored in each node's user data in column 0 as a TTreeImage value; a node without it
// reads as 0, the connection kind.
int TMainForm::SelectedNodeKind() const
{
    const QTreeWidgetItem *node = treeDb->currentItem();
    return node ? node->data(0, Qt::UserRole).toInt() : -1;
}

QString TMainForm::SelectedNodeText() const
{
    const QTreeWidgetItem *node = treeDb->currentItem();
    return node ? node->text(0) : QString();
}

bool TMainForm::TableSelected() const
{
    return SelectedNodeKind() == tiTable;
}

// Returns nullptr while no workspace is open (no current name) or after the file object has been
// destroyed, as the guarded pointer then reads null; every tree and transaction command checks
// this first.
TConnection *TMainForm::OpenConnectionObject() const
{
    return m_currentName.isEmpty() || !m_rezovuziFile ? nullptr : m_rezovuziFile->Connection();
}

// Recomputes every action's enabled and checked state from the visible panel, the active tab and
// the open connection; it is called after each command, so any new state a command changes needs a
// call here.
void TMainForm::UpdateActions()
{
    // The connection list and the workspace are shown in turn, so listVisible tells which of the
    // two screens is up.
    const bool listVisible = !eFiles->isHidden();
    const bool selected = listVisible && eFiles->currentItem();
    acNew->setEnabled(listVisible);
    acEditConnection->setEnabled(selected);
    acDeleteConnection->setEnabled(selected);
    acOpenConnection->setEnabled(selected);
    acCloseConnection->setEnabled(!pMain->isHidden());

    const bool page = pageTabs->currentWidget() != nullptr;
    TTarvelDbRezovuziTab *tab = GetActiveTab();
    // A locked tab may not be renamed or closed, but may still be copied, unlocked or have its
    // flags changed.
    const bool unlocked = page && !(tab && tab->Locked());
    acRenameTab->setEnabled(unlocked);
    acCopyTab->setEnabled(page);
    acLockTab->setEnabled(page);
    acLockTab->setChecked(tab && tab->Locked());
    acSaveHistory->setEnabled(page);
    acSaveHistory->setChecked(tab && tab->SaveHistory());
    acExecuteAtLoad->setEnabled(page);
    acExecuteAtLoad->setChecked(tab && tab->ExecuteAtLoad());
    acCloseTab->setEnabled(unlocked);
    // Clearing history applies only to query tabs, including subclasses that qobject_cast accepts.
    acClearHistory->setEnabled(qobject_cast<TQueryTab *>(tab) != nullptr);
    acOpen->setEnabled(tab != nullptr);
    acSave->setEnabled(tab != nullptr);

    acPrint->setEnabled(tab && tab->IsActionEnabled(taPrint));
    acExport->setEnabled(tab && tab->IsActionEnabled(taExport));

    // The query, table and import commands need both an open connection and its support for the
    // feature; TableSelected adds the tree selection for per-table commands.
    const TConnection *connection = OpenConnectionObject();
    acImportWizard->setEnabled(connection && connection->CanQuery());
    acOpenQuery->setEnabled(connection && connection->CanQuery() && TableSelected());
    acOpenTable->setEnabled(connection && connection->CanOpenTable() && TableSelected());
    acNewQuery->setEnabled(connection && connection->CanQuery());
    mnuScript->setEnabled(acOpenQuery->isEnabled());
    // Dereferencing connection is reached only when mnuScript is enabled, which follows
    // acOpenQuery and so already requires a non-null connection.
    mnuCreate->setEnabled(mnuScript->isEnabled() && connection->CanScriptCreate());
    // Execute needs a tab and a connection that can either query or filter a table.
    acExecute->setEnabled(tab && connection && (connection->CanQuery() || connection->CanFilterTable()));
    acForward->setEnabled(tab && tab->IsActionEnabled(taForward));
    acBack->setEnabled(tab && tab->IsActionEnabled(taBack));
    acStartTransaction->setEnabled(tab && tab->IsActionEnabled(taStartTransaction));
    acCommit->setEnabled(tab && tab->IsActionEnabled(taCommit));
    acRollback->setEnabled(tab && tab->IsActionEnabled(taRollback));

    // The filter box belongs to the connection list, so it is hidden while a workspace is open.
    m_filterAction->setVisible(listVisible);
}

// Both flags come from the "Settings" section of the settings file; a missing key leaves the flag
// on.
void TMainForm::ApplyTabDefaults(TTarvelDbRezovuziTab *tab)
{
    const TIniFile settings(GetSettingsFileName());
    tab->SetSaveHistory(settings.ReadBool(QStringLiteral("Settings"), QStringLiteral("TabsHistory"), true));
    tab->SetExecuteAtLoad(settings.ReadBool(QStringLiteral("Settings"), QStringLiteral("ExecuteTabs"), true));
}

// The page is added before Execute so the tab's frame exists when it runs; Activate then brings it
// to the front.
void TMainForm::ShowNewTab(TTarvelDbRezovuziTab *tab, bool execute)
{
    AddTabSheet(tab);
    if (execute)
        tab->Execute(false);
    tab->Activate();
    UpdateActions();
}

// Opens the selected table as a query tab, described by the table name and holding the
// connection's SELECT for it, run at once.
void TMainForm::acOpenQueryExecute()
{
    TConnection *connection = OpenConnectionObject();
    if (!connection || !connection->CanQuery() || !TableSelected())
        return;
    const QString table = SelectedNodeText();
    auto *tab = new TQueryTab(m_rezovuziFile);
    tab->SetDescription(table);
    tab->SetSQL(connection->GetSelectSQL(table));
    ApplyTabDefaults(tab);
    ShowNewTab(tab, true);
}

// Opens the selected table in a table tab, run at once; it requires CanOpenTable rather than
// CanQuery.
void TMainForm::acOpenTableExecute()
{
    TConnection *connection = OpenConnectionObject();
    if (!connection || !connection->CanOpenTable() || !TableSelected())
        return;
    const QString table = SelectedNodeText();
    auto *tab = new TTableTab(m_rezovuziFile);
    tab->SetDescription(table);
    tab->SetTableName(table);
    ApplyTabDefaults(tab);
    ShowNewTab(tab, true);
}

void TMainForm::NewQueryTab(const QString &text)
{
    TConnection *connection = OpenConnectionObject();
    if (!connection || !connection->CanQuery())
        return;
    auto *tab = new TNewQueryTab(m_rezovuziFile);
    ApplyTabDefaults(tab);
    ShowNewQueryTab(tab, text);
}

// The page is added before SetSQL so the tab's frame exists to take the text.
void TMainForm::ShowNewQueryTab(TNewQueryTab *tab, const QString &text)
{
    tab->SetDescription(QStringLiteral("New query"));
    AddTabSheet(tab);
    tab->SetSQL(text);
    // A history entry is always added; empty text leaves it without SQL, so a blank new query
    // still has a first entry.
    TTabHistoryItem *entry = tab->History()->Add();
    if (!text.isEmpty())
        entry->SetSQL(text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
    // Points the tab at the entry just added, the last one; with one entry the index is 0.
    tab->HistoryIndex = tab->History()->Count() - 1;
    tab->Activate();
    // what the user types next goes into the new query
    tab->QueryFrame()->eSQL->setFocus();
    UpdateActions();
}

void TMainForm::acNewQueryExecute()
{
    NewQueryTab(QString());
}

// Opens the import wizard for the open file; on OK its statement lands in a new query tab that is
// not run.
void TMainForm::acImportWizardExecute()
{
    TConnection *connection = OpenConnectionObject();
    if (!connection || !connection->CanQuery())
        return;
    // The progress callback holds a guarded pointer, so progress that arrives after the window is
    // gone is dropped instead of reaching a destroyed form.
    OnImportProgress = [form = QPointer<TMainForm>(this)](int percent) {
        if (form)
            form->ImportProgress(percent);
    };
    QString text;
    {
        TImportWizardForm wizard(this);
        wizard.TargetFile = m_rezovuziFile;
        if (ExecModal(wizard) != mrOk)
            return;
        text = wizard.ImportText;
    }
    // the statement waits for the user to run it, also when the workspace is reopened
    auto *tab = new TNewQueryTab(m_rezovuziFile);
    // The tab is given no defaults from the settings here; ExecuteAtLoad is set off directly.
    tab->SetExecuteAtLoad(false);
    ShowNewQueryTab(tab, text);
}

void TMainForm::ImportProgress(int percent)
{
    // For 42 the first panel reads " Import... (42%)".
    SetStatus(0, QStringLiteral(" Import... (") + QString::number(percent) + QStringLiteral("%)"));
}

// Does nothing unless a table node is selected in an open workspace; NewQueryTab then also
// requires the connection to support queries.
void TMainForm::ScriptTableAs(const std::function<QString(TConnection &, const QString &)> &script)
{
    TConnection *connection = OpenConnectionObject();
    if (!connection || !TableSelected())
        return;
    NewQueryTab(script(*connection, SelectedNodeText()));
}

// Keeps one information tab of each type: an existing page holding a Tab is brought to the front,
// and only when none exists is a new one made, named after the selected node and run.
template <class Tab>
void TMainForm::ShowInfoTab()
{
    for (int i = 0; i < pageTabs->count(); ++i) {
        if (qobject_cast<Tab *>(TTarvelDbRezovuziTab::FromSheet(pageTabs->widget(i)))) {
            pageTabs->setCurrentIndex(i);
            UpdateActions();
            return;
        }
    }
    auto *tab = new Tab(m_rezovuziFile);
    tab->SetDescription(SelectedNodeText());
    ShowNewTab(tab, true);
}

// Connection and tables nodes show their information tabs; a table node opens a query tab when
// queries are possible, else a table tab, else nothing.
void TMainForm::treeDbDblClick()
{
    if (!OpenConnectionObject())
        return;
    switch (SelectedNodeKind()) {
    case tiConnection:
        ShowInfoTab<TConnectionTab>();
        break;
    case tiTables:
        ShowInfoTab<TTablesTab>();
        break;
    case tiTable:
        if (acOpenQuery->isEnabled())
            acOpenQueryExecute();
        else if (acOpenTable->isEnabled())
            acOpenTableExecute();
        // Called even when neither command ran, so the actions follow the new selection.
        UpdateActions();
        break;
    default:
        break;
    }
}

// Sets what the tree menu shows for the node it was opened on: the open and new commands on a
// table node, Properties on any other node, Refresh only on the tables node.
void TMainForm::popupTreePopup()
{
    const int kind = SelectedNodeKind();
    for (QAction *item : {mnuTreeOpenQuery, mnuTreeOpenTable, mnuTreeNewQuery})
        item->setVisible(kind == tiTable);
    mnuProperties->setVisible(kind != -1 && kind != tiTable);
    mnuRefresh->setVisible(kind == tiTables);
}

// Only ever disables Rename, for a tab that refuses it; the shared action stays off in the Edit
// menu too until the next UpdateActions turns it back on.
void TMainForm::popupPageControlPopup()
{
    const TTarvelDbRezovuziTab *tab = GetActiveTab();
    if (tab && !tab->CanRename())
        acRenameTab->setEnabled(false);
}

// The first panel reads " Working..." while the tab runs and " Ready" afterwards, also after an
// error.
void TMainForm::acExecuteExecute()
{
    TTarvelDbRezovuziTab *tab = GetActiveTab();
    if (!tab)
        return;
    WithStatus(0, QStringLiteral(" Working..."), [&] {
        tab->Execute(false);
        UpdateActions();
    }, [] { return QStringLiteral(" Ready"); });
}

void TMainForm::acBackExecute()
{
    if (TTarvelDbRezovuziTab *tab = GetActiveTab(); tab && tab->IsActionEnabled(taBack))
        tab->Back();
    UpdateActions();
}

void TMainForm::acForwardExecute()
{
    if (TTarvelDbRezovuziTab *tab = GetActiveTab(); tab && tab->IsActionEnabled(taForward))
        tab->Forward();
    UpdateActions();
}

void TMainForm::acClearHistoryExecute()
{
    if (TTarvelDbRezovuziTab *tab = GetActiveTab())
        tab->ClearHistory();
    UpdateActions();
}

void TMainForm::acCopyTabExecute()
{
    if (TTarvelDbRezovuziTab *tab = GetActiveTab())
        tab->CopyTab();
    UpdateActions();
}

// Acts on the current page; with no page the index is -1, the widget lookup gives nullptr and
// CloseTab returns.
void TMainForm::acCloseTabExecute()
{
    CloseTab(pageTabs->currentIndex());
}

// Refuses a locked tab; a page without a tab object is still closed.
void TMainForm::CloseTab(int index)
{
    QWidget *sheet = pageTabs->widget(index);
    TTarvelDbRezovuziTab *tab = TTarvelDbRezovuziTab::FromSheet(sheet);
    if (!sheet || (tab && tab->Locked()))
        return;
    // a record left in edit is posted first; when that fails the tab stays
    if (tab)
        tab->BeforeSave();
    // Taken before the deletes, which remove the page and shift the indexes after it.
    const bool active = index == pageTabs->currentIndex();
    delete tab;
    // the page that followed becomes active, or the new last one
    delete sheet;
    // This moves to the page on the left instead; for pages 0 to 3 with page 2 active, closing it
    // leaves page 1 active, while closing page 0 keeps the toolkit's choice.
    if (active && index > 0)
        pageTabs->setCurrentIndex(index - 1);
    UpdateActions();
}

// The dialog starts with the page's current text; on OK the new description is given to the tab.
void TMainForm::acRenameTabExecute()
{
    TTarvelDbRezovuziTab *tab = GetActiveTab();
    if (!tab || tab->Locked())
        return;
    TRenameTabForm form(this);
    form.eName->setText(pageTabs->tabText(pageTabs->currentIndex()));
    if (ExecModal(form) == QDialog::Accepted)
        tab->SetDescription(form.eName->text());
    UpdateActions();
}

void TMainForm::acLockTabExecute()
{
    TTarvelDbRezovuziTab *tab = GetActiveTab();
    if (!tab)
        return;
    // The page text is read back from Caption after the flag flips, so it follows whatever Caption
    // gives for the new lock state.
    tab->SetLocked(!tab->Locked());
    pageTabs->setTabText(pageTabs->currentIndex(), tab->Caption());
    UpdateActions();
}

void TMainForm::acSaveHistoryExecute()
{
    if (TTarvelDbRezovuziTab *tab = GetActiveTab())
        tab->SetSaveHistory(!tab->SaveHistory());
    UpdateActions();
}

void TMainForm::acExecuteAtLoadExecute()
{
    if (TTarvelDbRezovuziTab *tab = GetActiveTab())
        tab->SetExecuteAtLoad(!tab->ExecuteAtLoad());
    UpdateActions();
}

// Loads a file chosen by the user into the active tab; Cancel or an empty selection loads nothing.
void TMainForm::acOpenExecute()
{
    TTarvelDbRezovuziTab *tab = GetActiveTab();
    if (!tab)
        return;
    QFileDialog dialog(this, QString(), QString(), sqlFileFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        tab->LoadFromFile(dialog.selectedFiles().constFirst());
    UpdateActions();
}

void TMainForm::acSaveExecute()
{
    TTarvelDbRezovuziTab *tab = GetActiveTab();
    if (!tab)
        return;
    // A name typed without a suffix is saved with ".sql" added.
    QFileDialog dialog(this, QString(), QString(), sqlFileFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    if (ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        tab->SaveToFile(dialog.selectedFiles().constFirst());
    UpdateActions();
}

// The first panel reads " Printing..." while the tab prints and " Ready" afterwards.
void TMainForm::acPrintExecute()
{
    TTarvelDbRezovuziTab *tab = GetActiveTab();
    if (!tab || !tab->IsActionEnabled(taPrint))
        return;
    WithStatus(0, QStringLiteral(" Printing..."), [&] {
        tab->Print();
        UpdateActions();
    }, [] { return QStringLiteral(" Ready"); });
}

void TMainForm::acPageSetupExecute()
{
    ShowPageSetup(GetSettingsFileName(), this);
}

void TMainForm::acExportExecute()
{
    if (TTarvelDbRezovuziTab *tab = GetActiveTab(); tab && tab->IsActionEnabled(taExport))
        tab->Export();
    UpdateActions();
}

// Opens a transaction on the connection shared by all tabs and shows " Transaction" in the second
// panel; a throw from StartTransaction reaches run before the panel changes.
void TMainForm::acStartTransactionExecute()
{
    TConnection *connection = OpenConnectionObject();
    if (!GetActiveTab() || !connection)
        return;
    connection->StartTransaction();
    UpdateActions();
    SetStatus(1, QStringLiteral(" Transaction"));
}

// After Commit or Rollback, also a failed one: the state the connection
// reports, so an open transaction is never shown as ended.
void TMainForm::acCommitExecute()
{
    TConnection *connection = OpenConnectionObject();
    if (!GetActiveTab() || !connection)
        return;
    // Edits pending in any tab are posted first, so they are part of what is committed.
    PostPendingEdits();
    WithStatus(1, QStringLiteral(" Commiting"), [&] {
        connection->Commit();
        UpdateActions();
    }, [connection] { return connection->InTransaction() ? QStringLiteral(" Transaction") : QStringLiteral(" Ready"); });
}

void TMainForm::acRollbackExecute()
{
    TConnection *connection = OpenConnectionObject();
    if (!GetActiveTab() || !connection)
        return;
    PostPendingEdits();
    // After a rollback every tab is refreshed, as the data they show may hold changes the rollback
    // has undone.
    WithStatus(1, QStringLiteral(" Rollback"), [&] {
        connection->Rollback();
        UpdateActions();
        RefreshAllTabs();
    }, [connection] { return connection->InTransaction() ? QStringLiteral(" Transaction") : QStringLiteral(" Ready"); });
}

// Visits every page, but only dataset tabs have edits to post; a refusal throws out of this loop
// and stops the caller before Commit or Rollback.
void TMainForm::PostPendingEdits()
{
    for (int i = 0; i < pageTabs->count(); ++i)
        if (auto *tab = qobject_cast<TDatasetTab *>(TTarvelDbRezovuziTab::FromSheet(pageTabs->widget(i))))
            tab->PostPendingEdit();
}

// Asks every page's tab to refresh, in page order.
void TMainForm::RefreshAllTabs()
{
    for (int i = 0; i < pageTabs->count(); ++i)
        if (TTarvelDbRezovuziTab *tab = TTarvelDbRezovuziTab::FromSheet(pageTabs->widget(i)))
            tab->Refresh();
}

QString TMainForm::HelpFileName()
{
    return GetExeFolder() + QStringLiteral("TarvelDBRezovuzi.chm");
}

// Checks that the file exists first, so a missing file and a missing viewer give different
// messages.
void TMainForm::acHelpExecute()
{
    const QString file = HelpFileName();
    if (!QFileInfo(file).isFile()) {
        ShowError(QStringLiteral("The help file %1 is missing.").arg(file));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        ShowError(QStringLiteral("No program to show the help file %1 was found.").arg(file));
}

void TMainForm::acOptionsExecute()
{
    ShowOptions(this);
}

void TMainForm::mnuAboutClick()
{
    ShowAbout(this, QStringLiteral("Tarvel Database Rezovuzi"), UpdateUrl(DefaultUpdateHost, ProductPagePath).toString(),
              QStringLiteral("Support software developers and donate."),
              QStringLiteral("Donations by bank transfer: %1/donate").arg(DefaultUpdateHost));
}

// Routes the events this window watches: the tab strip's mouse events for dragging and closing,
// keys on the connection list, filter box and tree, and right presses on the tree.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (pageTabs && watched == pageTabs->tabBar())
        return pageTabsMouseEvent(event) || QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter or Return on the connection list opens the selected connection, through the action
        // so its enabling and error handling apply.
        if (watched == eFiles && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            acOpenConnection->trigger();
            return true;
        }
        // Down in the filter box moves into the list at its first item; with an empty list the key
        // is left to the box.
        if (watched == eFilter && key == Qt::Key_Down && eFiles->topLevelItemCount() > 0) {
            eFiles->setCurrentItem(eFiles->topLevelItem(0));
            eFiles->setFocus();
            return true;
        }
        if (watched == treeDb && treeDbKeyDown(key))
            return true;
    }
    if (treeDb && watched == treeDb->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // A right press selects the node under the cursor before the menu opens, so the menu
            // and UpdateActions act on that node.
            if (QTreeWidgetItem *node = treeDb->itemAt(mouse->position().toPoint())) {
                treeDb->setCurrentItem(node);
                UpdateActions();
                popupTree->popup(mouse->globalPosition().toPoint());
            }
            // Consumed even over empty space, where no menu opens.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// F5 refills the tree only when the tables node is selected; other keys go on to the tree.
bool TMainForm::treeDbKeyDown(int key)
{
    if (key == Qt::Key_F5 && SelectedNodeKind() == tiTables) {
        run([this] { FillTree(); });
        return true;
    }
    return false;
}

// Press and release of the left button, with moves between, drag a tab; a middle release closes
// the tab under the cursor; other events pass on.
bool TMainForm::pageTabsMouseEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint position = mouse->position().toPoint();
    QTabBar *tabs = pageTabs->tabBar();
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton) {
            // a drag starts only once the mouse has moved far enough
            m_dragStart = position;
            m_dragPending = true;
        } else if (mouse->button() == Qt::RightButton && tabs->tabAt(position) >= 0) {
            // the tab menu acts on the tab it was opened on
            pageTabs->setCurrentIndex(tabs->tabAt(position));
        }
        return false;
    }
    if (type == QEvent::MouseMove) {
        if (!m_dragPending || !(mouse->buttons() & Qt::LeftButton))
            return false;
        // For example, with a start distance of 10, a move of 6 right and 4 down reaches it.
        if (!m_dragging && (position - m_dragStart).manhattanLength() >= QApplication::startDragDistance())
            m_dragging = true;
        if (m_dragging)
            pageTabsDragOver(position);
        // Moves are consumed only during a drag, so the tab bar does no dragging of its own
        // meanwhile.
        return m_dragging;
    }
    // The middle button closes on release, not on press, through run so a refused close reaches
    // the error display.
    if (mouse->button() == Qt::MiddleButton) {
        const int index = tabs->tabAt(position);
        if (index >= 0)
            run([this, index] { CloseTab(index); });
        return true;
    }
    // A release without a drag clears the pending state and is passed on as a normal click.
    if (mouse->button() == Qt::LeftButton && m_dragPending) {
        const bool dropped = m_dragging;
        m_dragPending = false;
        m_dragging = false;
        if (dropped) {
            pageTabsDragDrop(position);
            pageTabsEndDrag();
            return true;
        }
    }
    return false;
}

// Shows the drop marker over the tab under the mouse; outside any tab the marker stays where it
// was.
void TMainForm::pageTabsDragOver(const QPoint &position)
{
    QTabBar *tabs = pageTabs->tabBar();
    const int index = tabs->tabAt(position);
    if (index < 0)
        return;
    const QPoint origin = tabs->mapToGlobal(QPoint(tabs->tabRect(index).left(), 0));
    // The marker sits 5 pixels left of and 10 above the target tab's top-left corner; a tab
    // starting at global (300, 120) puts it at (295, 110).
    Marker->ShowMarker(QPoint(origin.x() - 5, origin.y() - 10));
}

// Moves the current page to the slot of the tab it is dropped on; a drop outside every tab moves
// nothing.
void TMainForm::pageTabsDragDrop(const QPoint &position)
{
    QTabBar *tabs = pageTabs->tabBar();
    const int index = tabs->tabAt(position);
    if (index < 0)
        return;
    Marker->HideMarker();
    if (pageTabs->currentIndex() != index)
        tabs->moveTab(pageTabs->currentIndex(), index);
    UpdateActions();
}

// Hides the marker in every case, including a drop outside the tabs, where pageTabsDragDrop
// returns before hiding it.
void TMainForm::pageTabsEndDrag()
{
    Marker->HideMarker();
}

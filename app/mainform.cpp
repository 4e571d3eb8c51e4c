/*
 * Runs the main window, which has two modes: the list of saved connections, filtered by eFilter,
 * and an open workspace, which is a splitter with the table tree and the tab pages. Opening or
 * creating a connection loads a TTarvelRezovuziFile into m_rezovuziFile inside EnterWorkspace,
 * which on any failure closes everything and returns to the list. A non-empty m_currentName marks
 * an open workspace; closing it saves first, through SaveBeforeClosing, and LeaveWorkspace then
 * shows the list again. Saved connections are .tvlnk files in the data folder, each copied into
 * the history folder before it is rewritten. The window placement, tree width and last selected
 * row go to the "Settings" section.
 */
#include "app/mainform.h"

#include "app/datapath.h"
#include "app/rezovuzifile.h"
#include "app/splashform.h"
#include "app/tabs/registertabs.h"
#include "app/tabs/tab.h"
#include "app/updatecheck.h"
#include "data/connection/connection.h"
#include "data/connection/connectionname.h"
#include "data/connection/defineconnectionform.h"
#include "foundation/controls/dsmarker.h"
#include "foundation/controls/extcontrols.h"
#include "foundation/dfmutils.h"
#include "foundation/fileutils.h"
#include "foundation/iniutils.h"
#include "foundation/msgbox.h"
#include "foundation/scrambler/tokens.h"
#include "foundation/translate.h"
#include "platform/core/exceptions.h"
#include "platform/core/wholefile.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/application.h"
#include "platform/widgets/modal.h"
#include "platform/widgets/waitcursor.h"
#include "platform/widgets/windowshortcuts.h"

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
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString settingsSection = QStringLiteral("Settings");
// Saved connections and their backups are written readable and writable by their owner only.
const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

QString savedFileName(const QString &name)
{
    return GetDataPath() + name + QStringLiteral(".tvlnk");
}

// Copies a saved connection's file into the history folder under the first
// free number; a connection that has no file yet has nothing to copy.
void backupSavedFile(const QString &name)
{
    EnsureDataFolder();
    const QString source = savedFileName(name);
    if (!QFile::exists(source))
        return;
    // The backup name counts up from 1: with name.tvlnk.~1~ and ~2~ present, the copy goes to ~3~,
    // so earlier backups are never overwritten.
    const QString base = GetHistoryPath() + name + QStringLiteral(".tvlnk.~");
    int n = 1;
    while (QFile::exists(base + QString::number(n) + QLatin1Char('~')))
        ++n;
    const QString backup = base + QString::number(n) + QLatin1Char('~');
    const QByteArray bytes = LoadBytesFromFile(source);
    WholeFile copy(backup, ownerOnly);
    try {
        copy.Open();
        copy.Write(bytes);
        copy.CommitNew();
    } catch (const EStreamError &) {
        // The message names both paths. Because WriteConnectionFile backs up first, a failed
        // backup stops the save before the saved file is touched.
        throw EStreamError(QStringLiteral("Unable to back up %1 to %2; the saved connection was not written: %3")
                               .arg(source, backup, copy.errorString()));
    }
}

// The lines of a memo as a string list holds them: none for an empty memo.
QStringList memoLines(const QPlainTextEdit *memo)
{
    QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    // The trailing newline's empty piece is dropped: "a\nb\n" gives a and b, and an empty memo
    // gives no lines. Only one empty piece goes, so "a\n\n" keeps a and one empty line.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QIcon treeIcon(int image)
{
    const QStyle *style = QApplication::style();
    switch (image) {
    case tiConnection: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case tiTables: return style->standardIcon(QStyle::SP_DirIcon);
    // Table nodes, and any other image number, get the file icon.
    default: return style->standardIcon(QStyle::SP_FileIcon);
    }
}

QTreeWidgetItem *treeNode(const QString &text, int image)
{
    auto *node = new QTreeWidgetItem(QStringList{text});
    node->setIcon(0, treeIcon(image));
    // The image number stays on the node, so its kind can be read back from the tree.
    node->setData(0, Qt::UserRole, image);
    return node;
}

// "a.tvlnk, b.tvlnk (why)" of the files left out for their names or for
// their content, naming at most three; empty when there are none.
QString leftOutGroup(const QList<TLeftOutFile> &files, bool forTheirNames, const QString &why)
{
    constexpr qsizetype named = 3;
    QStringList shown;
    qsizetype count = 0;
    for (const TLeftOutFile &file : files) {
        if (file.ForItsName != forTheirNames)
            continue;
        // All matching files are counted, but only the first three are named. With five, the text
        // reads "a, b, c and 2 more (why)".
        if (++count <= named)
            shown << ShownName(file.File);
    }
    if (count == 0)
        return QString();
    QString text = shown.join(QStringLiteral(", "));
    if (count > named)
        text += QStringLiteral(" and %1 more").arg(count - named);
    return text + QStringLiteral(" (") + why + QLatin1Char(')');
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
    new WindowShortcuts(this);
    createMenus();
    createToolBar();
    createPopupMenus();

    // The registrations and the scrambler pass phrase are set before LoadConnectionList reads the
    // saved files.
    RegisterConnections();
    RegisterTabClasses();
    PortableMode = ReadPortableSwitch(GetIniFileName());
    SetScramblerPassPhrase(TIniFile(GetSettingsFileName())
                               .ReadString(settingsSection, QStringLiteral("ScramblerPassPhrase"),
                                           QString::fromLatin1(DefaultScramblerPassPhrase)));
    LoadConnectionList();

    Marker = new TdsMarker(this);
    Marker->resize(10, 10);
    Marker->SetMarkerColor(Qt::blue);
    Marker->SetDirection(TdsMarker::mdDown);

    StartUpdateCheck();
}

TMainForm::~TMainForm()
{
    // a check or download still running ends here, before anything it reports to goes
    delete m_check.data();
    delete m_download.data();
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
    eFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    // A double click takes the same path as the menu command, with the same checks.
    connect(eFiles, &QTreeWidget::itemDoubleClicked, this, [this] { acOpenConnection->trigger(); });
    connect(eFiles, &QTreeWidget::currentItemChanged, this, &TMainForm::UpdateActions);

    pMain = new TSplitter(Qt::Horizontal, central);
    pMain->setObjectName(QStringLiteral("pMain"));
    treeDb = new QTreeWidget(pMain);
    treeDb->setObjectName(QStringLiteral("treeDb"));
    treeDb->setHeaderHidden(true);
    treeDb->setExpandsOnDoubleClick(false);
    treeDb->installEventFilter(this);
    treeDb->viewport()->installEventFilter(this);
    pageTabs = new QTabWidget(pMain);
    pageTabs->setObjectName(QStringLiteral("pageTabs"));
    pageTabs->tabBar()->installEventFilter(this);
    pageTabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    pMain->setStretchFactor(1, 1);
    pMain->setSizes({DesignedTreeWidth, 700});
    // The workspace splitter stays hidden until a connection is opened; the list fills the window
    // until then.
    pMain->hide();
    connect(pageTabs, &QTabWidget::currentChanged, this, &TMainForm::UpdateActions);
    // a page the user picks (or opens, closes, moves) is the active page from then on
    connect(pageTabs, &QTabWidget::currentChanged, this, [this] { m_keepSavedActiveTab = false; });
    connect(pageTabs, &QTabWidget::tabBarClicked, this, [this] { m_keepSavedActiveTab = false; });
    connect(treeDb, &QTreeWidget::currentItemChanged, this, &TMainForm::UpdateActions);
    // Errors from a double click are shown through run, instead of leaving the slot as exceptions.
    connect(treeDb, &QTreeWidget::itemDoubleClicked, this, [this] { run([this] { treeDbDblClick(); }); });

    layout->addWidget(createNewVersionBar(central));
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
    eFilter->installEventFilter(this);
    // Each change of the search text rebuilds the list from m_connections.
    connect(eFilter, &QLineEdit::textChanged, this, &TMainForm::FillConnectionList);

    // Panel 0 shows the list's status and left-out files, and panel 1 shows the workspace's
    // messages.
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(this);
        // file names and messages, never markup
        m_statusPanels[i]->setTextFormat(Qt::PlainText);
        m_statusPanels[i]->setMinimumWidth(i == 0 ? 150 : 50);
        statusBar()->addWidget(m_statusPanels[i]);
    }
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
    // Every new status text clears the tooltip, so a tooltip is only there while the left-out
    // report set it last.
    m_statusPanels[panel]->setToolTip(QString());
    // An immediate repaint shows the text while long synchronous work is still running.
    m_statusPanels[panel]->repaint();
}

QString TMainForm::Status(int panel) const
{
    return m_statusPanels[panel]->text();
}

void TMainForm::LoadConnectionList()
{
    WaitCursor wait;
    TSavedConnections saved = ReadSavedConnections();
    m_connections = std::move(saved.Items);
    m_leftOut = std::move(saved.LeftOut);
    FillConnectionList();
    ReportLeftOutFiles();
}

void TMainForm::ReportLeftOutFiles()
{
    QLabel *panel = m_statusPanels[0];
    if (m_leftOut.isEmpty()) {
        // the files named before are gone, renamed or mended
        if (!panel->toolTip().isEmpty())
            SetStatus(0, QString());
        return;
    }
    QStringList groups;
    for (const QString &group : {leftOutGroup(m_leftOut, true, QStringLiteral("names a saved connection cannot have")),
                                 leftOutGroup(m_leftOut, false, QStringLiteral("cannot be read"))}) {
        if (!group.isEmpty())
            groups << group;
    }
    SetStatus(0, QStringLiteral(" Not listed: ") + groups.join(QStringLiteral("; ")));
    QStringList reasons;
    for (const TLeftOutFile &file : std::as_const(m_leftOut))
        reasons << ShownName(file.File) + QStringLiteral(": ") + file.Reason;
    // a tip that looks like markup is shown as such: the file names are text
    panel->setToolTip(Qt::convertFromPlainText(reasons.join(QLatin1Char('\n')), Qt::WhiteSpaceNormal));
}

void TMainForm::FillConnectionList()
{
    // The search ignores case and matches any of the four columns; an empty search lists every
    // connection.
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
    // After each refill the first row is current, so the actions that need a selected row are
    // ready to use.
    if (eFiles->topLevelItemCount() > 0)
        eFiles->setCurrentItem(eFiles->topLevelItem(0));
    eFiles->setUpdatesEnabled(true);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Settings are read only on the first show, not each time the window is shown again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    const TIniFile settings(GetSettingsFileName());
    LoadFormPlacement(this, settings);
    m_treeWidth = settings.ReadInteger(settingsSection, QStringLiteral("TreeWidth"), DesignedTreeWidth);
    // The right pane gets at least 100 pixels. With a width of 920 and a saved tree width of 250,
    // the sizes are 250 and 670.
    pMain->setSizes({m_treeWidth, qMax(100, width() - m_treeWidth)});
    const int lastDB = settings.ReadInteger(settingsSection, QStringLiteral("LastDB"), 0);
    // A saved -1, or a row that no longer exists after files went away, leaves the first row
    // current.
    if (lastDB >= 0 && lastDB < eFiles->topLevelItemCount())
        eFiles->setCurrentItem(eFiles->topLevelItem(lastDB));
    eFiles->setFocus();
    UpdateActions();
    delete m_splash.data();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // An open workspace must be saved, or the user must agree to lose it, before the window can
    // close.
    if (!m_currentName.isEmpty() && !SaveBeforeClosing()) {
        event->ignore();
        return;
    }
    try {
        SaveSettings();
    } catch (const Exception &e) {
        // settings that cannot be written are lost, but never keep the program open
        TApplication::ShowException(e.message());
    }
    event->accept();
}

int TMainForm::TreeWidth() const
{
    // a splitter that was never shown has no widths of its own yet
    return pMain->isHidden() ? m_treeWidth : pMain->sizes().constFirst();
}

void TMainForm::SaveSettings()
{
    EnsureDataFolder();
    TIniFile settings(GetSettingsFileName());
    SaveFormPlacement(this, settings);
    settings.WriteInteger(settingsSection, QStringLiteral("TreeWidth"), TreeWidth());
    // -1 is stored when no row is current, and FormShow then ignores it.
    settings.WriteInteger(settingsSection, QStringLiteral("LastDB"),
                          eFiles->currentItem() ? eFiles->indexOfTopLevelItem(eFiles->currentItem()) : -1);
}

void TMainForm::WithStatus(int panel, const QString &text, const std::function<void()> &command,
                           const std::function<QString()> &after)
{
    SetStatus(panel, text);
    try {
        command();
    } catch (...) {
        // The after text is set whether the command succeeds or throws, so "Working..." never
        // stays behind.
        SetStatus(panel, after());
        throw;
    }
    SetStatus(panel, after());
}

void TMainForm::acOpenConnectionExecute()
{
    // The command works only in list mode and with a row selected.
    if (eFiles->isHidden() || !eFiles->currentItem())
        return;
    const QString name = eFiles->currentItem()->text(0);
    WithStatus(0, QStringLiteral(" Working..."), [&] {
        OpenConnection(name);
        UpdateActions();
    }, [] { return QStringLiteral(" Ready"); });
}

void TMainForm::OpenConnection(const QString &name)
{
    // a workspace is opened only under a name it can be saved under again
    CheckConnectionName(name);
    WaitCursor wait;
    m_currentName = name;
    // Any earlier file object is replaced before loading, so a failed load never leaves the old
    // one in place.
    delete m_rezovuziFile.data();
    m_rezovuziFile = new TTarvelRezovuziFile(this);
    m_rezovuziFile->ConnectionName = name;
    EnterWorkspace([&] {
        StringsToComponent(*m_rezovuziFile, LoadStringsFromFile(savedFileName(name)), false);
        // The file can load without a connection when its type is not registered, and opening is
        // refused then.
        if (!m_rezovuziFile->Connection())
            throw Exception(QStringLiteral("The saved connection %1 names no known connection type").arg(name));
        m_rezovuziFile->Connection()->Open();
        FillTree();
        RestoreTabs();
    });
}

void TMainForm::EnterWorkspace(const std::function<void()> &open)
{
    try {
        open();
    } catch (...) {
        // back to the list: nothing of this connection stays open or is saved later
        CloseAllPages();
        // The connection can be missing when loading failed before its type was known.
        if (TConnection *connection = m_rezovuziFile->Connection())
            connection->Close();
        delete m_rezovuziFile.data();
        m_currentName.clear();
        UpdateActions();
        throw;
    }
    // Only a complete open shows the workspace: the caption, a cleared panel 1, the splitter
    // instead of the list.
    SetCaption();
    SetStatus(1, QString());
    pMain->show();
    eFiles->hide();
    UpdateActions();
}

void TMainForm::FillTree()
{
    treeDb->clear();
    QStringList tables;
    m_rezovuziFile->Connection()->GetTableNames(tables);
    // The tree is always one connection node with one "Tables" folder holding every table name the
    // connection reports.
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
    // The tab's frame sits inside a plain sheet widget; FromSheet later finds the tab again from
    // that sheet.
    pageTabs->addTab(sheet, TabIcon(tab->GetImageIndex()), tab->Caption());
    return sheet;
}

void TMainForm::RestoreTabs()
{
    for (TTarvelDbRezovuziTab *tab : m_rezovuziFile->Tabs()) {
        AddTabSheet(tab);
        // AfterLoad runs once the tab's sheet is on the page control.
        tab->AfterLoad();
    }
    const int active = m_rezovuziFile->ActiveTab();
    // A saved page beyond the restored ones: the page control still shows
    // one, but the saved value is kept until the user picks a page.
    m_keepSavedActiveTab = active < 0 || active >= pageTabs->count();
    if (!m_keepSavedActiveTab)
        pageTabs->setCurrentIndex(active);
}

void TMainForm::SetCaption()
{
    setWindowTitle(QStringLiteral("Tarvel Database Rezovuzi - ") + m_currentName);
}

void TMainForm::WriteConnectionFile(TTarvelRezovuziFile &file, const QString &name)
{
    CheckConnectionName(name);
    backupSavedFile(name);
    QStringList lines;
    ComponentToStrings(file, lines);
    SaveObjectTextToFile(lines, savedFileName(name), ownerOnly);
}

void TMainForm::SaveConnection()
{
    m_rezovuziFile->TabList.clear();
    // The active page is written only when the user picked one or the saved one was restored.
    if (!m_keepSavedActiveTab)
        m_rezovuziFile->SetActiveTab(pageTabs->currentIndex());
    // TabList is rebuilt in the pages' current order, so moved tabs are saved in their new order;
    // sheets that are not tabs are skipped.
    for (int i = 0; i < pageTabs->count(); ++i) {
        if (TTarvelDbRezovuziTab *tab = TTarvelDbRezovuziTab::FromSheet(pageTabs->widget(i))) {
            tab->BeforeSave();
            m_rezovuziFile->TabList << tab;
        }
    }
    WriteConnectionFile(*m_rezovuziFile, m_currentName);
    UpdateActions();
}

bool TMainForm::SaveBeforeClosing()
{
    try {
        SaveConnection();
        return true;
    } catch (const EAbort &) {
        // a tab that could not be saved has said why
        return false;
    } catch (const Exception &e) {
        // Yes closes without saving and No keeps the workspace open.
        const std::unique_ptr<TdsMessageBox> box(CreateMessageBox(
            QStringLiteral("The workspace could not be saved:\n%1\n\nClose it without saving? Its saved file keeps "
                           "the state it was last saved in. No keeps the workspace open, to close it again once the "
                           "cause is mended.")
                .arg(e.message()),
            Translate(QStringLiteral("Question")), 2, 0));
        // the keyboard starts on No: Enter, like Esc, loses nothing
        box->VisibleButtons().constLast()->setFocus();
        return ExecModal(*box) == mrYes;
    }
}

void TMainForm::CloseAllPages()
{
    // Counting down keeps the remaining indexes valid while pages are deleted.
    for (int i = pageTabs->count() - 1; i >= 0; --i)
        delete pageTabs->widget(i);
    UpdateActions();
}

void TMainForm::acCloseConnectionExecute()
{
    if (m_currentName.isEmpty() || !SaveBeforeClosing())
        return;
    CloseAllPages();
    TConnection *connection = m_rezovuziFile->Connection();
    // closing ends an open transaction: its changes are rolled back
    const bool rolledBack = connection->InTransaction();
    connection->Close();
    // The name is copied because LeaveWorkspace clears m_currentName, and the tooltip still needs
    // it.
    const QString name = m_currentName;
    LeaveWorkspace();
    if (rolledBack) {
        SetStatus(1, QStringLiteral(" Transaction rolled back"));
        m_statusPanels[1]->setToolTip(
            QStringLiteral("The transaction open on %1 was rolled back when it was closed: its changes were not kept.")
                .arg(name));
    }
}

void TMainForm::LeaveWorkspace()
{
    // The width is taken while the splitter is still shown; once hidden, TreeWidth returns this
    // stored value.
    m_treeWidth = TreeWidth();
    delete m_rezovuziFile.data();
    pMain->hide();
    eFiles->show();
    eFiles->setFocus();
    m_currentName.clear();
    m_keepSavedActiveTab = false;
    SetStatus(1, QString());
    ReportLeftOutFiles();
    UpdateActions();
}

void TMainForm::acNewExecute()
{
    if (eFiles->isHidden())
        return;
    TDefineConnectionForm form(this);
    // Cancelling, or a form that made no connection, leaves the list unchanged.
    if (ExecModal(form) != QDialog::Accepted || !form.Connection())
        return;
    const QString name = form.eName->text();
    if (QFile::exists(savedFileName(name))
        && !Confirm(QStringLiteral("A saved connection named %1 exists already. Replace it?").arg(name)))
        return;
    try {
        CreateConnection(name, *form.Connection(), memoLines(form.eDescription));
    } catch (...) {
        // the new file may be written although connecting failed: list it
        LoadConnectionList();
        UpdateActions();
        throw;
    }
    LoadConnectionList();
    UpdateActions();
}

void TMainForm::CreateConnection(const QString &name, const TConnection &connection, const QStringList &description)
{
    CheckConnectionName(name);
    WaitCursor wait;
    m_currentName = name;
    delete m_rezovuziFile.data();
    m_rezovuziFile = new TTarvelRezovuziFile(this);
    // The type is set first so that Connection() exists for Assign to copy into.
    m_rezovuziFile->SetConnectionType(connection.ClassName());
    m_rezovuziFile->Connection()->Assign(connection);
    m_rezovuziFile->SetDescription(description);
    m_rezovuziFile->ConnectionName = name;
    EnterWorkspace([&] {
        // The file is written before the connection opens, so the new saved connection exists even
        // when connecting fails.
        SaveConnection();
        m_rezovuziFile->Connection()->Open();
        FillTree();
    });
}

void TMainForm::acEditConnectionExecute()
{
    if (eFiles->isHidden() || !eFiles->currentItem())
        return;
    // The row position is kept so the same place can be selected again after the list is reloaded.
    const int index = eFiles->indexOfTopLevelItem(eFiles->currentItem());
    const QString oldName = eFiles->currentItem()->text(0);
    TTarvelRezovuziFile file;
    // The saved file is only read here; its connection is never opened.
    StringsToComponent(file, LoadStringsFromFile(savedFileName(oldName)), false);
    TDefineConnectionForm form(this);
    form.eName->setText(oldName);
    form.eDescription->setPlainText(file.Description().join(QLatin1Char('\n')));
    // A file whose connection type is unknown opens the form with the name and description only.
    if (file.Connection())
        form.LoadConnection(*file.Connection());
    if (ExecModal(form) != QDialog::Accepted || !form.Connection()) {
        UpdateActions();
        return;
    }
    const QString name = form.eName->text();
    if (name != oldName && QFile::exists(savedFileName(name))
        && !Confirm(QStringLiteral("A saved connection named %1 exists already. Replace it?").arg(name))) {
        UpdateActions();
        return;
    }
    {
        WaitCursor wait;
        file.SetConnectionType(form.Connection()->ClassName());
        file.Connection()->Assign(*form.Connection());
        file.SetDescription(memoLines(form.eDescription));
        // the workspace stays as it was saved: its tabs in their order and its active tab
        file.TabList = file.Tabs();
        WriteConnectionFile(file, name);
    }
    LoadConnectionList();
    // If the list got shorter, the row index may be past its end, and the default first row stays
    // current.
    if (index < eFiles->topLevelItemCount())
        eFiles->setCurrentItem(eFiles->topLevelItem(index));
    UpdateActions();
}

void TMainForm::acDeleteConnectionExecute()
{
    if (eFiles->isHidden() || !eFiles->currentItem())
        return;
    const QString name = eFiles->currentItem()->text(0);
    // Nothing is deleted unless the user confirms.
    if (!Confirm(QStringLiteral("Delete %1").arg(name)))
        return;
    DeleteFileGetError(savedFileName(name));
    LoadConnectionList();
    UpdateActions();
}

TTarvelDbRezovuziTab *TMainForm::GetActiveTab() const
{
    // The result is null when no page is open or the current page holds no tab.
    return TTarvelDbRezovuziTab::FromSheet(pageTabs->currentWidget());
}

#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TdsMarker;
class TIniFile;
class TClickLabel;
class TCheckNewVersionThread;
class TDownloadThread;
#include "app/splashform.h"
class TConnection;
class TNewQueryTab;
class TTarvelDbRezovuziTab;
#include "app/rezovuzifile.h"
#include "app/savedconnections.h"

// Node kinds of the table tree, by their image.
enum TTreeImage { tiConnection = 0, tiTable = 1, tiTables = 2 };

// The program's one main window: the list of saved connections while none is
// open, the table tree and the workspace tabs of the open one otherwise.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The saved connections of the data folder and the visible list.
    void LoadConnectionList();
    void FillConnectionList();
    // Names in the status bar the saved files the list leaves out, for their
    // names (see SavedConnectionFiles) or for content that cannot be read,
    // each file's reason in its tip; again whenever the list is shown.
    void ReportLeftOutFiles();
    const QList<TConnectionItem> &Connections() const { return m_connections; }

    // Saved connections: new, edit, delete, and the new one saved and opened.
    void acNewExecute();
    void acEditConnectionExecute();
    void acDeleteConnectionExecute();
    void CreateConnection(const QString &name, const TConnection &connection, const QStringList &description);

    // Opening, saving and closing a workspace.
    void OpenConnection(const QString &name);
    void FillTree();
    void RestoreTabs();
    void SaveConnection();
    void CloseAllPages();
    void SetCaption();

    void acOpenConnectionExecute();
    void acCloseConnectionExecute();

    // New tabs.
    void acOpenQueryExecute();
    void acOpenTableExecute();
    void acNewQueryExecute();
    // A new query tab holding text, with text as its first history entry; not run.
    void NewQueryTab(const QString &text);
    // The import wizard; on OK its statement in a new query tab, not run.
    void acImportWizardExecute();
    // The import's progress in the first status panel.
    void ImportProgress(int percent);
    void ApplyTabDefaults(TTarvelDbRezovuziTab *tab);

    // Commands on the active tab.
    void acExecuteExecute();
    void acBackExecute();
    void acForwardExecute();
    void acClearHistoryExecute();
    void acCopyTabExecute();
    void acCloseTabExecute();
    void acRenameTabExecute();
    void acLockTabExecute();
    void acSaveHistoryExecute();
    void acExecuteAtLoadExecute();
    void acOpenExecute();
    void acSaveExecute();
    void acPrintExecute();
    void acPageSetupExecute();
    void acExportExecute();
    void acStartTransactionExecute();
    void acCommitExecute();
    void acRollbackExecute();
    void acHelpExecute();
    void acOptionsExecute();
    void mnuAboutClick();
    // Closes the page at index unless its tab is locked.
    void CloseTab(int index);
    void RefreshAllTabs();
    // The value being typed and the record left in edit of every tab are
    // posted (TDatasetTab::PostPendingEdit), so that they belong to the
    // transaction that Commit or Rollback ends; a refusal aborts.
    void PostPendingEdits();

    // The tree: a tab for the selected node, and the menu's items.
    void treeDbDblClick();
    void popupTreePopup();
    void popupPageControlPopup();
    // "Script table as": the statement for the selected table in a new query tab.
    void ScriptTableAs(const std::function<QString(TConnection &, const QString &)> &script);

    // The check for a newer version at start-up and its download. The
    // check runs on the "UpdateHost" setting's server (see updatecheck.h).
    static void CompareVersion(TCheckNewVersionThread &sender, bool &newVersion);
    void CheckDone(TCheckNewVersionThread &sender);
    void lblNewVersionClick();
    void DownloadProgress(TDownloadThread &sender);
    void DownloadDone(TDownloadThread &sender);
    void SpeedButton1Click();
    // The check or the download while it runs, else nullptr.
    TCheckNewVersionThread *RunningCheck() const;
    TDownloadThread *RunningDownload() const;

    void UpdateActions();
    // The tab of the active page, or nullptr.
    TTarvelDbRezovuziTab *GetActiveTab() const;
    // A new page for a tab, showing its frame.
    QWidget *AddTabSheet(TTarvelDbRezovuziTab *tab);
    TTarvelRezovuziFile *RezovuziFile() const { return m_rezovuziFile; }
    const QString &CurrentName() const { return m_currentName; }
    // Panel 0 shows the work state, panel 1 the transaction state.
    void SetStatus(int panel, const QString &text);
    QString Status(int panel) const;
    void SetSplash(TSplashForm *splash) { m_splash = splash; }
    // The help file: "TarvelDBRezovuzi.chm" in the program's folder.
    static QString HelpFileName();

    QTreeWidget *eFiles = nullptr;
    QWidget *pFilter = nullptr;
    QLineEdit *eFilter = nullptr;
    QSplitter *pMain = nullptr;
    QTreeWidget *treeDb = nullptr;
    QTabWidget *pageTabs = nullptr;
    TdsMarker *Marker = nullptr;
    // The bar that offers a newer version.
    QWidget *pNewVersion = nullptr;
    QLabel *Image1 = nullptr;
    TClickLabel *lblNewVersion = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    QAction *acNew;
    QAction *acEditConnection;
    QAction *acDeleteConnection;
    QAction *acOpenConnection;
    QAction *acCloseConnection;
    QAction *acOptions;
    QAction *acPageSetup;
    QAction *acPrint;
    QAction *acExport;
    QAction *acImportWizard;
    QAction *acExit;
    QAction *acRenameTab;
    QAction *acCopyTab;
    QAction *acLockTab;
    QAction *acSaveHistory;
    QAction *acExecuteAtLoad;
    QAction *acCloseTab;
    QAction *acClearHistory;
    QAction *acOpenQuery;
    QAction *acOpenTable;
    QAction *acNewQuery;
    QAction *acOpen;
    QAction *acSave;
    QAction *acExecute;
    QAction *acBack;
    QAction *acForward;
    QAction *acStartTransaction;
    QAction *acCommit;
    QAction *acRollback;
    QAction *acHelp;
    QAction *mnuAbout;

    QMenu *popupFiles;
    QMenu *popupTree;
    QMenu *popupPageControl;
    // The tree menu's own items.
    QAction *mnuTreeOpenQuery;
    QAction *mnuTreeOpenTable;
    QAction *mnuTreeNewQuery;
    QAction *mnuProperties;
    QAction *mnuRefresh;
    QMenu *mnuScript;
    QAction *mnuCreate;
    QAction *mnuDrop;
    QAction *mnuSelect;
    QAction *mnuInsert;
    QAction *mnuUpdate;
    QAction *mnuDelete;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createWidgets();
    void createActions();
    void createMenus();
    void createToolBar();
    void createPopupMenus();
    QWidget *createNewVersionBar(QWidget *parent);
    void StartUpdateCheck();
    QAction *newAction(const char *name, const QString &caption, const QKeySequence &shortcut,
                       void (TMainForm::*execute)());
    void FormShow();
    // Runs a command; errors reach the application's error display.
    void run(const std::function<void()> &command);
    // Runs the opening steps; on success shows the workspace, on an error
    // leaves nothing of the connection open and goes on with the error.
    void EnterWorkspace(const std::function<void()> &open);
    void LeaveWorkspace();
    // Saves the open workspace before it closes. When the save fails the user
    // is told why and chooses: close without saving (the saved file keeps its
    // last state: true) or keep the workspace open (false).
    bool SaveBeforeClosing();
    // The tree's width: the splitter's while the workspace is shown, else the last known one.
    int TreeWidth() const;
    // Placement, tree width and the selected connection into the settings file.
    void SaveSettings();
    // Shows text in a status panel while command runs, and afterwards (also
    // after an error) what after gives.
    void WithStatus(int panel, const QString &text, const std::function<void()> &command,
                    const std::function<QString()> &after);
    // Writes a saved connection under a name: the file there is backed up first.
    void WriteConnectionFile(TTarvelRezovuziFile &file, const QString &name);

    // The selected tree node's kind (-1 when none) and text.
    int SelectedNodeKind() const;
    QString SelectedNodeText() const;
    bool TableSelected() const;
    TConnection *OpenConnectionObject() const;
    // Shows the tab's page (a new one) and runs the tab.
    void ShowNewTab(TTarvelDbRezovuziTab *tab, bool execute);
    // Shows a new query tab holding text, with text as its first history entry.
    void ShowNewQueryTab(TNewQueryTab *tab, const QString &text);
    template <class Tab>
    void ShowInfoTab();

    // Tab dragging on the page control's tab strip.
    bool pageTabsMouseEvent(QEvent *event);
    void pageTabsDragOver(const QPoint &position);
    void pageTabsDragDrop(const QPoint &position);
    void pageTabsEndDrag();
    bool treeDbKeyDown(int key);

    static constexpr int DesignedTreeWidth = 201;

    QList<TConnectionItem> m_connections;
    QList<TLeftOutFile> m_leftOut;
    QAction *m_filterAction = nullptr;
    QPointer<TTarvelRezovuziFile> m_rezovuziFile;
    QString m_currentName;
    // The open file's ActiveTab names no restored page and the user has not
    // picked one yet: saving keeps it as it is.
    bool m_keepSavedActiveTab = false;
    QLabel *m_statusPanels[2];
    QPointer<TSplashForm> m_splash;
    int m_treeWidth = DesignedTreeWidth;
    bool m_shown = false;
    // A left press on a tab that may become a drag.
    QPoint m_dragStart;
    bool m_dragPending = false;
    bool m_dragging = false;
    QPointer<TCheckNewVersionThread> m_check;
    QPointer<TDownloadThread> m_download;
    QUrl m_archiveUrl;
};

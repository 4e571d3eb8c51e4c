#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TIniFile;
#include "app/splashform.h"
class TTarvelDbRezovuziTab;
#include "app/rezovuzifile.h"

// One readable saved connection of the data folder, as the list shows it.
struct TConnectionItem
{
    QString Name;
    QString TypeName;
    QString Parameters;
    QString Description;
};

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
    const QList<TConnectionItem> &Connections() const { return m_connections; }

    // Opening, saving and closing a workspace.
    void OpenConnection(const QString &name);
    void FillTree();
    void RestoreTabs();
    void SaveConnection();
    void BackupConnectionFile();
    void CloseAllPages();
    void SetCaption();

    void acOpenConnectionExecute();
    void acCloseConnectionExecute();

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

    QTreeWidget *eFiles;
    QWidget *pFilter;
    QLineEdit *eFilter;
    QSplitter *pMain;
    QTreeWidget *treeDb;
    QTabWidget *pageTabs;
    QAction *acOpenConnection;
    QAction *acCloseConnection;
    QAction *acExit;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createWidgets();
    void createActions();
    void FormShow();
    // Runs a command; errors reach the application's error display.
    void run(const std::function<void()> &command);
    void LeaveWorkspace();

    static constexpr int DesignedTreeWidth = 201;

    QList<TConnectionItem> m_connections;
    QAction *m_filterAction = nullptr;
    QPointer<TTarvelRezovuziFile> m_rezovuziFile;
    QString m_currentName;
    QLabel *m_statusPanels[2];
    QPointer<TSplashForm> m_splash;
    bool m_shown = false;
};

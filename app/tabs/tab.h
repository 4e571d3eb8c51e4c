#pragma once

#include "platform/streaming/persistent.h"

#include <QFrame>
#include <QPointer>

class TdsPrinter;
class TTarvelDbRezovuziTab;
class TTarvelRezovuziFile;
class QTabWidget;

// The pictures of the tabs' pages, by their index in the program's images.
enum TTabImage {
    imgTableTab = 7,
    imgQueryTab = 10,
    imgNewQueryTab = 13,
    imgConnectionTab = 26,
    imgTablesTab = 27
};

// What IsActionEnabled is asked about.
enum TTabAction {
    taForward = 2,
    taBack = 3,
    taPrint = 4,
    taExport = 5,
    taStartTransaction = 6,
    taCommit = 7,
    taRollback = 8
};

// The frame of a tab: what the tab shows on its page. The tab it belongs
// to can always be found from it.
class TTabFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TTabFrame(TTarvelDbRezovuziTab *tab, QWidget *parent = nullptr);
    TTarvelDbRezovuziTab *Tab() const { return m_tab; }

private:
    TTarvelDbRezovuziTab *m_tab;
};

// One workspace tab: a page of the main window's page control and the object
// that describes, stores and runs it. Owned by the saved connection's file object.
class TTarvelDbRezovuziTab : public TComponent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TTarvelDbRezovuziTab(QObject *owner = nullptr);
    ~TTarvelDbRezovuziTab() override;

    const QString &Description() const { return m_description; }
    // Renaming also renames the page the tab is shown on.
    void SetDescription(const QString &description);
    bool SaveHistory() const { return m_saveHistory; }
    void SetSaveHistory(bool save) { m_saveHistory = save; }
    bool Locked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }
    bool ExecuteAtLoad() const { return m_executeAtLoad; }
    void SetExecuteAtLoad(bool execute) { m_executeAtLoad = execute; }

    // "*" before the description of a locked tab.
    QString Caption() const;
    TTarvelRezovuziFile *RezovuziFile() const;
    // The name of the saved connection the tab belongs to.
    QString ConnectionName() const;
    // The tab's frame, made on first use.
    TTabFrame *Frame();
    bool HasFrame() const { return !m_frame.isNull(); }
    // The page control the tab's frame is shown in, and its page there.
    QTabWidget *PageControl() const;
    QWidget *Sheet() const;
    // The tab a page belongs to, or nullptr.
    static TTarvelDbRezovuziTab *FromSheet(QWidget *sheet);

    virtual void Execute(bool atLoad) {}
    // Makes the tab's page the active one.
    virtual void Activate();
    virtual void AfterLoad() {}
    virtual void BeforeSave() {}
    virtual void Print() {}
    virtual void Export() {}
    virtual void ClearHistory() {}
    virtual void Back() {}
    virtual void Forward() {}
    virtual void CopyTab() {}
    virtual void Refresh() {}
    virtual void SaveToFile(const QString &fileName) {}
    virtual void LoadFromFile(const QString &fileName) {}
    virtual bool IsActionEnabled(TTabAction action) const { return false; }
    virtual bool CanRename() const { return true; }
    virtual int GetImageIndex() const { return 0; }

protected:
    virtual TTabFrame *CreateFrame() = 0;

    // Page settings from the settings file, and the connection header and
    // page footer on every page.
    void SetUpPrinter(TdsPrinter &printer) const;

private:
    QString m_description;
    bool m_saveHistory = true;
    bool m_locked = false;
    bool m_executeAtLoad = true;
    QPointer<TTabFrame> m_frame;
};

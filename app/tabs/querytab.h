#pragma once

#include "app/sqleditor.h"
#include "app/tabs/datasettab.h"
#include "data/connection/connection.h"

class QFrame;
class QLabel;
class TQueryTab;

// The frame of a query tab: the SQL editor above the grid, with the run's
// time and row count under it. The editor completes the names of the
// tab's connection.
class TQueryFrame : public TDatasetFrame
{
    Q_OBJECT
public:
    explicit TQueryFrame(TTarvelDbRezovuziTab *tab, QWidget *parent = nullptr);

    TSqlEditor *eSQL;
    QFrame *Panel4;
    QLabel *lblRows;
    QLabel *lblTime;

private:
    void CreateEditor();
    void CreateStatusPanel();
    TConnection *Connection() const;
};

// A tab that runs the SQL typed into its editor, statement by statement.
class TQueryTab : public TDatasetTab
{
    Q_OBJECT
public:
    using TDatasetTab::TDatasetTab;

    TQueryFrame *QueryFrame() { return static_cast<TQueryFrame *>(Frame()); }
    // The editor's text; setting it ends lines with CR LF.
    void SetSQL(const QString &text);
    QString SQLText();
    // The editor's text as lines (a line break at the end opens no line).
    QStringList SQLLines();
    // The parameters of the last statement that ran, with their values.
    const TTarvelParams &LastParams() const { return m_lastParams; }

    // Runs the selected statements, or all of them: a SELECT fills the grid,
    // an IMPORT copies rows from another saved connection, anything else is
    // executed; each failure is written to the message page and the next
    // statement runs. The editor's text then joins the history.
    void Execute(bool atLoad) override;
    void Activate() override;
    // A new query tab with this one's text, run at once when it only selects.
    void CopyTab() override;
    void SaveToFile(const QString &fileName) override;
    void LoadFromFile(const QString &fileName) override;
    int GetImageIndex() const override { return imgQueryTab; }
    // Only a text of SELECT statements without parameters runs by itself.
    bool CanExecuteAtLoad() override;
    // The SQL text with its highlighting, over as many pages as it takes,
    // and a rule 1 mm under its last line; the grid begins 2 mm under it.
    int PrintHeader(TdsDBGridPrinter &printer) override;

protected:
    TTabFrame *CreateFrame() override;
    // The entry's text into the editor, the caret at its end.
    void ShowHistoryEntry(const QString &text) override;

private:
    TConnection &Connection() const;
    void ExecuteStatement(const QString &statement, const TTarvelParams &params);
    // Opens a SELECT's rows in the grid; returns how long opening took.
    qint64 OpenQuery(const QString &statement, const TTarvelParams &params);
    // Reads the rest of the rows a SELECT of the run shows, before a later
    // statement of the run changes what they would be.
    void ReadResultWhole();
    void ReportError(const Exception &error);
    // Says on the message page why a run ran nothing; source is what was to run.
    void ReportNothingToRun(const QString &source);
    void CaretToEnd();

    TTarvelParams m_lastParams;
};

// The same tab made by New query, scripts and the import wizard.
class TNewQueryTab : public TQueryTab
{
    Q_OBJECT
public:
    using TQueryTab::TQueryTab;
    int GetImageIndex() const override { return imgNewQueryTab; }
};

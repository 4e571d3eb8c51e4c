#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QStackedWidget;

// The base window of the program's wizards: one page per step in Pages1,
// an information line above them, and Previous / Next-or-Finish / Cancel
// below. A page whose widget is disabled is skipped in both directions and
// not counted as a step. Subclasses add pages (the first one, tabStartPage,
// is there already) and override the hooks; the base steps, keeps the
// buttons and writes "(step n of m)" after the caption.
class TWizardForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWizardForm(QWidget *parent = nullptr);

    // Pages are numbered from 1.
    int CurrentPage() const;
    int PageCount() const;
    // The current page's place among the enabled pages, and their number.
    int CurrentStep() const;
    int StepCount() const;
    // Adds a page after the others and returns its number.
    int AddPage(QWidget *page);
    QWidget *Page(int number) const;
    bool PageEnabled(int number) const;

    // The buttons' work, as a click does it.
    void GoNext();
    void GoPrevious();

    QLabel *lblInfo;
    QStackedWidget *Pages1;
    QWidget *tabStartPage;
    QPushButton *btnPrevious;
    QPushButton *btnNext;
    QPushButton *btnCancel;

protected:
    virtual void UpdateCaption();
    virtual void UpdateButtons();
    // Around a change of page; FromPage 0 when no page was shown before.
    virtual void BeforeChange(int FromPage, int ToPage, bool Forward) {}
    virtual void AfterChange(int FromPage, int ToPage, bool Forward) {}
    // Once per showing, before the first page's AfterChange.
    virtual void Init() {}
    virtual void Finish();
    virtual void Cancel();
    // False keeps the wizard on its page (the subclass has told the user why).
    virtual bool CanGoNext() { return true; }
    // The first enabled page after / before the current one; 0 when there is none.
    virtual int NextPage() const;
    virtual int PreviousPage() const;
    void FocusFirstControl();

    void showEvent(QShowEvent *event) override;
    // Esc and the window's close button cancel the wizard.
    void reject() override;

private:
    void ChangePage(int to, bool forward);

    QString m_designedCaption;
    QString m_shownCaption;   // the caption with its step text, as last set
};

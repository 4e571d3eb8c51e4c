/*
 * Provides the frame for step-by-step wizards: an info label strip, a stack of pages, and
 * Previous, Next and Cancel buttons. Pages are numbered from 1, and a page disabled within the
 * stack is skipped by navigation and left out of the step count in the title. Moving between pages
 * goes through ChangePage, which runs BeforeChange, switches the page and runs AfterChange, then
 * refreshes buttons, caption and focus. Each showing restarts at page 1 and runs Init first.
 * Finish and Cancel close the dialog with mrOk or mrCancel.
 */
#include "data/files/wizardform.h"

#include "foundation/translate.h"
#include "platform/widgets/modal.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPushButton *wizardButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Fixed-size buttons that never become default on focus.
    button->setFixedSize(89, 28);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TWizardForm::TWizardForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("WizardForm"));
    QFont font(QStringLiteral("MS Shell Dlg 2"));
    font.setPixelSize(13);
    setFont(font);
    setFixedSize(666, 452);

    auto *panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(25);
    lblInfo = new QLabel(panel1);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAutoFillBackground(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette info = lblInfo->palette();
    // The info label uses the inactive highlight colours of the dialog's palette.
    info.setColor(QPalette::Window, palette().color(QPalette::Inactive, QPalette::Highlight));
    info.setColor(QPalette::WindowText, palette().color(QPalette::Inactive, QPalette::HighlightedText));
    lblInfo->setPalette(info);
    auto *infoLayout = new QHBoxLayout(panel1);
    infoLayout->setContentsMargins(4, 4, 4, 0);
    infoLayout->addWidget(lblInfo);

    Pages1 = new QStackedWidget(this);
    Pages1->setObjectName(QStringLiteral("Pages1"));
    // Page 1 is always present, so the stack always has a current widget.
    tabStartPage = new QWidget;
    tabStartPage->setObjectName(QStringLiteral("tabStartPage"));
    Pages1->addWidget(tabStartPage);

    auto *panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedHeight(55);
    auto *bevel = new QFrame(panel2);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    btnPrevious = wizardButton(QStringLiteral("btnPrevious"), QStringLiteral("< ") + Translate(QStringLiteral("&Previous")), panel2);
    btnNext = wizardButton(QStringLiteral("btnNext"), Translate(QStringLiteral("&Next")) + QStringLiteral(" >"), panel2);
    btnCancel = wizardButton(QStringLiteral("btnCancel"), Translate(QStringLiteral("&Cancel")), panel2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrevious);
    buttons->addWidget(btnNext);
    buttons->addSpacing(8);
    buttons->addWidget(btnCancel);
    auto *bottom = new QVBoxLayout(panel2);
    bottom->setContentsMargins(8, 0, 8, 8);
    bottom->addWidget(bevel);
    bottom->addStretch();
    bottom->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel1);
    layout->addWidget(Pages1, 1);
    layout->addWidget(panel2);

    connect(btnNext, &QPushButton::clicked, this, &TWizardForm::GoNext);
    connect(btnPrevious, &QPushButton::clicked, this, &TWizardForm::GoPrevious);
    connect(btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
}

int TWizardForm::CurrentPage() const
{
    // Stack indexes start at 0, page numbers at 1.
    return Pages1->currentIndex() + 1;
}

int TWizardForm::PageCount() const
{
    return Pages1->count();
}

QWidget *TWizardForm::Page(int number) const
{
    return Pages1->widget(number - 1);
}

bool TWizardForm::PageEnabled(int number) const
{
    const QWidget *page = Page(number);
    // isEnabledTo(Pages1) looks only at the page and its parents up to the stack, so a disabled
    // dialog does not disable pages; a number out of range has no page and counts as disabled.
    return page && page->isEnabledTo(Pages1);
}

int TWizardForm::AddPage(QWidget *page)
{
    return Pages1->addWidget(page) + 1;
}

int TWizardForm::CurrentStep() const
{
    // Example: four pages with page 2 disabled, on page 3: step 2 of 3.
    int step = 0;
    for (int page = 1; page <= CurrentPage(); ++page)
        step += PageEnabled(page) ? 1 : 0;
    return step;
}

int TWizardForm::StepCount() const
{
    int steps = 0;
    for (int page = 1; page <= PageCount(); ++page)
        steps += PageEnabled(page) ? 1 : 0;
    return steps;
}

int TWizardForm::NextPage() const
{
    // 0 means no enabled page follows, which GoNext treats as finishing.
    for (int page = CurrentPage() + 1; page <= PageCount(); ++page)
        if (PageEnabled(page))
            return page;
    return 0;
}

int TWizardForm::PreviousPage() const
{
    for (int page = CurrentPage() - 1; page >= 1; --page)
        if (PageEnabled(page))
            return page;
    return 0;
}

void TWizardForm::UpdateCaption()
{
    // Example: a designed caption Import on step 2 of 3 becomes Import (step 2 of 3), the words
    // passing through Translate.
    m_shownCaption = m_designedCaption + QStringLiteral(" (") + Translate(QStringLiteral("step")) + QLatin1Char(' ')
                   + QString::number(CurrentStep()) + QLatin1Char(' ') + Translate(QStringLiteral("of"))
                   + QLatin1Char(' ') + QString::number(StepCount()) + QLatin1Char(')');
    setWindowTitle(m_shownCaption);
}

void TWizardForm::UpdateButtons()
{
    // Previous is off on the first enabled page.
    btnPrevious->setEnabled(PreviousPage() > 0);
    // a disabled last page makes the page before it the last step
    btnNext->setText(NextPage() > 0 ? Translate(QStringLiteral("&Next")) + QStringLiteral(" >")
                                    : Translate(QStringLiteral("&Finish")));
}

void TWizardForm::Finish()
{
    done(mrOk);
}

void TWizardForm::Cancel()
{
    done(mrCancel);
}

void TWizardForm::reject()
{
    // Escape and the window's close button end up here, so they close like the Cancel button.
    Cancel();
}

void TWizardForm::FocusFirstControl()
{
    QWidget *page = Pages1->currentWidget();
    // Walks the focus chain from the page and takes the first control inside it that is shown,
    // enabled and reachable by Tab; with none, the stack itself gets focus.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    Pages1->setFocus(Qt::TabFocusReason);
}

void TWizardForm::ChangePage(int to, bool forward)
{
    const int from = CurrentPage();
    // BeforeChange still sees the old page as current.
    BeforeChange(from, to, forward);
    Pages1->setCurrentIndex(to - 1);
    AfterChange(from, to, forward);
    UpdateButtons();
    UpdateCaption();
    FocusFirstControl();
}

void TWizardForm::GoNext()
{
    // CanGoNext can hold the wizard on the current page.
    if (!CanGoNext())
        return;
    const int to = NextPage();
    if (to > 0)
        ChangePage(to, true);
    else
        Finish();
}

void TWizardForm::GoPrevious()
{
    const int to = PreviousPage();
    if (to > 0)
        ChangePage(to, false);
}

void TWizardForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // a caption the caller set since the last showing is the new designed one
    if (windowTitle() != m_shownCaption || m_designedCaption.isNull())
        m_designedCaption = windowTitle();
    // Each showing restarts at the first page.
    Pages1->setCurrentIndex(0);
    UpdateButtons();
    UpdateCaption();
    Init();
    // 0 as the previous page marks the first arrival, after Init has run.
    AfterChange(0, 1, true);
    FocusFirstControl();
    // Every override cursor still set, however deeply nested, is removed so the wizard shows the
    // normal cursor.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

#include "app/tabs/querytab.h"

#include <Qsci/qsciscintilla.h>

#include <QVBoxLayout>

TQueryFrame::TQueryFrame(TTarvelDbRezovuziTab *tab, QWidget *parent)
    : TDatasetFrame(tab, 121, parent)
{
    setObjectName(QStringLiteral("QueryFrame"));
    eSQL = new QsciScintilla(pTop);
    eSQL->setObjectName(QStringLiteral("eSQL"));
    // 13 pixels at the screen's 96 dpi
    QFont font(QStringLiteral("Courier New"), 10);
    eSQL->setFont(font);
    eSQL->setMarginWidth(1, 0);
    eSQL->setUtf8(true);
    auto *layout = new QVBoxLayout(pTop);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(eSQL);
}

TTabFrame *TQueryTab::CreateFrame()
{
    return new TQueryFrame(this);
}

void TQueryTab::SetSQL(const QString &text)
{
    QueryFrame()->eSQL->setText(text);
}

QString TQueryTab::SQLText()
{
    return QueryFrame()->eSQL->text();
}

void TQueryTab::Activate()
{
    TDatasetTab::Activate();
    QsciScintilla *editor = QueryFrame()->eSQL;
    const int last = editor->lines() - 1;
    editor->setCursorPosition(last, editor->text(last).size());
}

void TQueryTab::ShowHistoryEntry(int index)
{
    SetSQL(History()->Items(index)->SQL().join(QLatin1String("\r\n")));
    Activate();
}

void TQueryTab::AfterLoad()
{
    HistoryIndex = History()->Count() - 1;
    if (History()->Count() > 0)
        SetSQL(History()->Items(HistoryIndex)->SQL().join(QLatin1String("\r\n")));
    TDatasetTab::AfterLoad();
}

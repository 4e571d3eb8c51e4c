#include "app/tabs/tabletab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TTableFrame::TTableFrame(TTarvelDbRezovuziTab *tab, QWidget *parent)
    : TDatasetFrame(tab, 49, parent)
{
    setObjectName(QStringLiteral("TableFrame"));
    auto *label = new QLabel(QStringLiteral("Filter:"), pTop);
    label->setObjectName(QStringLiteral("Label1"));
    eFilter = new QLineEdit(pTop);
    eFilter->setObjectName(QStringLiteral("eFilter"));
    label->setBuddy(eFilter);
    auto *layout = new QHBoxLayout(pTop);
    layout->setContentsMargins(16, 13, 20, 13);
    layout->addWidget(label);
    layout->addWidget(eFilter, 1);
}

const PropertyList &TTableTab::properties()
{
    static const PropertyList list = Published<TTableTab>(TDatasetTab::properties())
        .string("TableName", &TTableTab::TableName, &TTableTab::SetTableName);
    return list;
}

TTabFrame *TTableTab::CreateFrame()
{
    return new TTableFrame(this);
}

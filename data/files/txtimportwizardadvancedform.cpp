#include "data/files/txtimportwizardadvancedform.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLineEdit *addBox(QFormLayout *form, const QString &name, const QString &label, int maxLength = 32767)
{
    auto *box = new QLineEdit;
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    form->addRow(label, box);
    return box;
}

QFormLayout *addPage(QTabWidget *pages, const QString &caption)
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setContentsMargins(12, 12, 12, 12);
    pages->addTab(page, caption);
    return form;
}

} // namespace

TTxtImportWizardAdvancedForm::TTxtImportWizardAdvancedForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TxtImportWizardAdvancedForm"));
    setWindowTitle(QStringLiteral("Advanced settings"));
    setFixedSize(387, 212);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    QFormLayout *numbers = addPage(PageControl1, QStringLiteral("Numbers"));
    eFloatFormat = addBox(numbers, QStringLiteral("eFloatFormat"), QStringLiteral("Float Format:"));
    eThousandSep = addBox(numbers, QStringLiteral("eThousandSep"), QStringLiteral("Thousand Separator:"), 1);
    eDecimalSep = addBox(numbers, QStringLiteral("eDecimalSep"), QStringLiteral("Decimal Separator:"), 1);
    QFormLayout *date = addPage(PageControl1, QStringLiteral("Date"));
    eDateFormat = addBox(date, QStringLiteral("eDateFormat"), QStringLiteral("Date Format:"));
    eEmptyDate = addBox(date, QStringLiteral("eEmptyDate"), QStringLiteral("Empty Date:"));
    QFormLayout *time = addPage(PageControl1, QStringLiteral("Time"));
    eTimeFormat = addBox(time, QStringLiteral("eTimeFormat"), QStringLiteral("Time Format:"));
    eEmptyTime = addBox(time, QStringLiteral("eEmptyTime"), QStringLiteral("Empty Time:"));
    QFormLayout *boolean = addPage(PageControl1, QStringLiteral("Bool"));
    eTrue = addBox(boolean, QStringLiteral("eTrue"), QStringLiteral("True Value:"));
    eFalse = addBox(boolean, QStringLiteral("eFalse"), QStringLiteral("False Value:"));
    QFormLayout *other = addPage(PageControl1, QStringLiteral("Other options"));
    eCsvFormat = new QCheckBox(QStringLiteral("Use csv format"));
    eCsvFormat->setObjectName(QStringLiteral("eCsvFormat"));
    eTrimStr = new QCheckBox(QStringLiteral("Trim string fields"));
    eTrimStr->setObjectName(QStringLiteral("eTrimStr"));
    other->addRow(eCsvFormat);
    other->addRow(eTrimStr);

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
}

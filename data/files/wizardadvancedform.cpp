/*
 * Builds the fixed-size advanced settings dialog: a tab control with Numbers, Date, Time and Bool
 * pages, each a form of labelled line edits, over OK and Cancel buttons that accept and reject it.
 * The constructor builds every page and box through AddPage and AddBox, so a new setting is one
 * more AddBox call on a page's form. The separator helpers convert between a single character and
 * the text a box shows.
 */
#include "data/files/wizardadvancedform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TWizardAdvancedForm::TWizardAdvancedForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Advanced settings"));
    setFixedSize(387, 212);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    m_numbers = AddPage(QStringLiteral("Numbers"));
    // Separators are limited to one character, the only one SeparatorOf reads back.
    eThousandSep = AddBox(m_numbers, QStringLiteral("eThousandSep"), QStringLiteral("Thousand Separator:"), 1);
    eDecimalSep = AddBox(m_numbers, QStringLiteral("eDecimalSep"), QStringLiteral("Decimal Separator:"), 1);
    QFormLayout *date = AddPage(QStringLiteral("Date"));
    eDateFormat = AddBox(date, QStringLiteral("eDateFormat"), QStringLiteral("Date Format:"));
    eEmptyDate = AddBox(date, QStringLiteral("eEmptyDate"), QStringLiteral("Empty Date:"));
    QFormLayout *time = AddPage(QStringLiteral("Time"));
    eTimeFormat = AddBox(time, QStringLiteral("eTimeFormat"), QStringLiteral("Time Format:"));
    eEmptyTime = AddBox(time, QStringLiteral("eEmptyTime"), QStringLiteral("Empty Time:"));
    QFormLayout *boolean = AddPage(QStringLiteral("Bool"));
    eTrue = AddBox(boolean, QStringLiteral("eTrue"), QStringLiteral("True Value:"));
    eFalse = AddBox(boolean, QStringLiteral("eFalse"), QStringLiteral("False Value:"));

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // OK is the default button, so Enter accepts.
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

QLineEdit *TWizardAdvancedForm::AddBox(QFormLayout *form, const QString &name, const QString &label, int maxLength)
{
    // Created without a parent; addRow places it in the page's widget.
    auto *box = new QLineEdit;
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    form->addRow(label, box);
    return box;
}

QFormLayout *TWizardAdvancedForm::AddPage(const QString &caption)
{
    // Created without a parent; addTab hands it to the tab control.
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setContentsMargins(12, 12, 12, 12);
    PageControl1->addTab(page, caption);
    return form;
}

void TWizardAdvancedForm::ShowSeparator(QLineEdit *box, QChar separator)
{
    // A null character shows as an empty box and an empty box reads back as null, so the two
    // round-trip.
    box->setText(separator.isNull() ? QString() : QString(separator));
}

QChar TWizardAdvancedForm::SeparatorOf(const QLineEdit *box)
{
    return box->text().isEmpty() ? QChar() : box->text().at(0);
}

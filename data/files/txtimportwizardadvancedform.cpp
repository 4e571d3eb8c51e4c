/*
 * Extends the common advanced-settings dialog with a float format box at the top of its numbers
 * page, and adds a page with two checkboxes for CSV quoting and string trimming. The text import
 * wizard fills these public widgets and reads them back.
 */
#include "data/files/txtimportwizardadvancedform.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

TTxtImportWizardAdvancedForm::TTxtImportWizardAdvancedForm(QWidget *parent)
    : TWizardAdvancedForm(parent)
{
    setObjectName(QStringLiteral("TxtImportWizardAdvancedForm"));
    eFloatFormat = new QLineEdit;
    eFloatFormat->setObjectName(QStringLiteral("eFloatFormat"));
    // Row 0 puts the float format above the rows the numbers page already has.
    NumbersPage()->insertRow(0, QStringLiteral("Float Format:"), eFloatFormat);
    // first on its page, and first in the focus order of the page
    setTabOrder(eThousandSep->previousInFocusChain(), eFloatFormat);
    QFormLayout *other = AddPage(QStringLiteral("Other options"));
    eCsvFormat = new QCheckBox(QStringLiteral("Use csv format"));
    eCsvFormat->setObjectName(QStringLiteral("eCsvFormat"));
    eTrimStr = new QCheckBox(QStringLiteral("Trim string fields"));
    eTrimStr->setObjectName(QStringLiteral("eTrimStr"));
    other->addRow(eCsvFormat);
    other->addRow(eTrimStr);
}

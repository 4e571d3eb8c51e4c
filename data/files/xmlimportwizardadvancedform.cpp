/*
 * Constructs the XML wizard's advanced-settings dialog: the shared advanced form under its own
 * object name.
 */
#include "data/files/xmlimportwizardadvancedform.h"

TXmlImportWizardAdvancedForm::TXmlImportWizardAdvancedForm(QWidget *parent)
    : TWizardAdvancedForm(parent)
{
    setObjectName(QStringLiteral("XmlImportWizardAdvancedForm"));
}

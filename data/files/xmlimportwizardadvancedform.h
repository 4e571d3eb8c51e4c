#pragma once

#include "data/files/wizardadvancedform.h"

// "Advanced settings" of the XML table wizard: separators, date and time
// masks and Boolean texts.
class TXmlImportWizardAdvancedForm : public TWizardAdvancedForm
{
    Q_OBJECT

public:
    explicit TXmlImportWizardAdvancedForm(QWidget *parent = nullptr);
};

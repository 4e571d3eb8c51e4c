#pragma once

#include "data/files/wizardadvancedform.h"

class QCheckBox;

// "Advanced settings" of the text table wizard: besides the common ones the
// float format, CSV quoting and trimming.
class TTxtImportWizardAdvancedForm : public TWizardAdvancedForm
{
    Q_OBJECT

public:
    explicit TTxtImportWizardAdvancedForm(QWidget *parent = nullptr);

    QLineEdit *eFloatFormat;
    QCheckBox *eCsvFormat;
    QCheckBox *eTrimStr;
};

#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "Advanced settings" of the text table wizard: number, date, time and
// Boolean formats, CSV quoting and trimming.
class TTxtImportWizardAdvancedForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTxtImportWizardAdvancedForm(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QLineEdit *eFloatFormat;
    QLineEdit *eThousandSep;
    QLineEdit *eDecimalSep;
    QLineEdit *eDateFormat;
    QLineEdit *eEmptyDate;
    QLineEdit *eTimeFormat;
    QLineEdit *eEmptyTime;
    QLineEdit *eTrue;
    QLineEdit *eFalse;
    QCheckBox *eCsvFormat;
    QCheckBox *eTrimStr;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

#pragma once

#include "data/files/wizardform.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class TTxtWizard;

// "Text import wizard": describes one text file as a table in three steps
// (file type and header; delimiter or column breaks; each column's name and
// type), with the advanced settings for numbers, dates, times, Booleans,
// CSV quoting and trimming. The caller sets FileName, shows it and, on OK,
// reads the choices and the preview's columns.
class TTxtImportWizardForm : public TWizardForm
{
    Q_OBJECT

public:
    explicit TTxtImportWizardForm(QWidget *parent = nullptr);

    QString FileName;
    QString FloatFormat = QStringLiteral("#0.00");
    QChar ThousandSeparator;   // 0: none
    QChar DecimalSeparator;    // 0: the system's
    QString DateFormat = QStringLiteral("dd.mm.yyyy");
    QString EmptyDate;
    QString TimeFormat = QStringLiteral("hh:nn:ss");
    QString EmptyTime;
    QString BoolTrue = QStringLiteral("T");
    QString BoolFalse = QStringLiteral("F");
    bool TrimStrings = false;

    // The delimiter the buttons choose; 0 for an empty "Other" box.
    QChar Delimiter() const;

    // Page 1
    QRadioButton *rbDelimited;
    QRadioButton *rbFixed;
    QCheckBox *cbHeader;
    TTxtWizard *Preview;
    QScrollBar *FHorzBar;
    QScrollBar *FVertBar;
    // Page 2
    QWidget *TabSheet2;
    QWidget *pFixed;
    QWidget *pDelimited;
    QRadioButton *rbTab;
    QRadioButton *rbSemicolon;
    QRadioButton *rbComma;
    QRadioButton *rbOther;
    QLineEdit *eDelimiter;
    // Page 3
    QWidget *TabSheet3;
    QLineEdit *eFieldName;
    QComboBox *eDataType;
    QPushButton *btnAdvanced;

protected:
    void Init() override;
    void AfterChange(int FromPage, int ToPage, bool Forward) override;
    // No step past the delimiter page without a delimiter, and no finishing
    // with a column unnamed, named twice or too wide for a field.
    bool CanGoNext() override;

private:
    void BuildStartPage();
    void BuildDelimiterPage();
    void BuildColumnsPage();
    void PlacePreview(QWidget *page);
    void DelimiterChoice();
    void ShowActiveColumn();
    void AdvancedClick();
    void UpdateScrollBars();
    QString ColumnsError() const;

    QWidget *m_previewBox;
};

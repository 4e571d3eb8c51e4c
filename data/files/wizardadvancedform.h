#pragma once

#include <QDialog>

class QFormLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "Advanced settings" of the table wizards: how numbers, dates, times and
// Booleans are written in the file, one page each, with OK and Cancel.
class TWizardAdvancedForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWizardAdvancedForm(QWidget *parent = nullptr);

    // A separator as its box shows it (empty for 0), and as read back:
    // the box's first character, 0 when it is empty.
    static void ShowSeparator(QLineEdit *box, QChar separator);
    static QChar SeparatorOf(const QLineEdit *box);

    QTabWidget *PageControl1;
    QLineEdit *eThousandSep;
    QLineEdit *eDecimalSep;
    QLineEdit *eDateFormat;
    QLineEdit *eEmptyDate;
    QLineEdit *eTimeFormat;
    QLineEdit *eEmptyTime;
    QLineEdit *eTrue;
    QLineEdit *eFalse;
    QPushButton *btnOk;
    QPushButton *btnCancel;

protected:
    QFormLayout *AddPage(const QString &caption);
    static QLineEdit *AddBox(QFormLayout *form, const QString &name, const QString &label, int maxLength = 32767);
    QFormLayout *NumbersPage() const { return m_numbers; }

private:
    QFormLayout *m_numbers;
};

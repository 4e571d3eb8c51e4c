#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class TdsPageSettings;
class TdsPrinter;

// The paper size and the six distances the user chose in the page setup
// dialog live in the section "PageSettings" of the settings file: "PageSize"
// (0 A4, 1 A5, 2 Letter, 3 Legal) and "Left", "Top", "Right", "Bottom",
// "Header", "Footer" in whole millimetres. Every printout takes them.

// Fills the printer's page settings from the settings file: the paper size
// (any other value leaves the printer's) and the margins, header and footer
// distances, with the defaults 10, 20, 10, 20, 10 and 10 mm for missing keys.
// The orientation is left as it is. Raises when the margins leave no room to
// print on the page.
void ApplyPageSettings(TdsPrinter &printer, const QString &settingsFile);

// Raises when the margins of the settings leave no room to print on the
// page in its current orientation.
void CheckMargins(const TdsPageSettings &settings);

// The page setup dialog over a settings file. OK checks every distance
// first: a value that is no whole number of millimetres, or margins that
// leave no room on the paper, are named in a message and the dialog stays
// open with nothing written. Cancel writes nothing.
class TPageSetupForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPageSetupForm(const QString &settingsFile, QWidget *parent = nullptr);

    void FormShow();
    void btnOkClick();

    QComboBox *ePageSize;
    QLineEdit *eLeft;
    QLineEdit *eTop;
    QLineEdit *eRight;
    QLineEdit *eBottom;
    QLineEdit *eHeader;
    QLineEdit *eFooter;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    QString m_settingsFile;
    // The six distances' edits, in the order of the settings keys.
    std::array<QLineEdit *, 6> m_edits{};
};

// Shows the page setup dialog modally.
void ShowPageSetup(const QString &settingsFile, QWidget *parent = nullptr);

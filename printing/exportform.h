#pragma once

#include <QDialog>

class QCheckBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDBGridEh;

// The export dialog: the user picks a format (and, for delimited text, the
// separator) and whether to open the file afterwards; OK asks for the file
// name and writes every record of DBGrid into it. An error of the export
// leaves the dialog open for another try.
class TExportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExportForm(QWidget *parent = nullptr);

    // The grid to export; the caller sets it before showing the dialog.
    TDBGridEh *DBGrid = nullptr;

    // The separator edit is enabled exactly with "Delimited".
    void rbCSVClick();
    // Asks for the file name, exports, opens the file when asked and closes
    // the dialog; a cancelled file dialog leaves this one open.
    void btnOkClick();

    QRadioButton *rbCSV;
    QLineEdit *eDelimiter;
    QRadioButton *rbTEXT;
    QRadioButton *rbXLS;
    QRadioButton *rbRTF;
    QRadioButton *rbHTML;
    QRadioButton *rbXML;
    QCheckBox *cbOpen;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QFileDialog *SaveDialog1;
};

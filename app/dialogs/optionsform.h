#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

// "Options": the defaults for new query and table tabs, kept in section
// "Settings" of the settings file.
class TOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget *parent = nullptr);

    // The check boxes from the settings (checked when a key is missing).
    void FormShow();
    // Writes both check boxes and closes with OK, also when the settings
    // cannot be written (then the error is shown and nothing is saved).
    void btnOkClick();

    QCheckBox *cbTabHistory;
    QCheckBox *cbExecuteTabs;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

// Shows the Options dialog.
void ShowOptions(QWidget *parent);

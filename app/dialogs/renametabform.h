#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Rename tab": the new caption of a workspace tab.
class TRenameTabForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRenameTabForm(QWidget *parent = nullptr);

    QLineEdit *eName;
    QPushButton *btnOk;
    QPushButton *btnCancel;
};

#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The connection string editor: an ODBC driver (from those unixODBC has
// installed, or a driver library's path typed in) or a data source (those of
// odbc.ini), and the string's other entries as name and value rows. The
// string it makes is shown as it changes.
class TConnectionStringForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConnectionStringForm(const QString &connectionString, QWidget *parent = nullptr);

    // The string the dialog's controls make.
    QString ConnectionString() const;
    // Whether it differs from the string the dialog was opened with.
    bool Changed() const { return ConnectionString() != m_initial; }

    QRadioButton *rbDriver;
    QComboBox *cbDriver;
    QRadioButton *rbDataSource;
    QComboBox *cbDataSource;
    QTableWidget *gridEntries;
    QPushButton *btnRemove;
    QLineEdit *eResult;   // the string, its passwords masked
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    void FillChoices();
    void Load(const QString &connectionString);
    // Keeps one empty row at the end for a new entry.
    void EnsureEmptyRow();
    void RemoveCurrentRow();
    void UpdateResult();

    QString m_initial;
};

// Opens the editor on text; true with text replaced when the user confirmed a
// changed string, false with text as it was otherwise.
bool EditConnectionString(QWidget *parent, QString &text);

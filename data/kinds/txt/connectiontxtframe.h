#pragma once

#include "data/connection/connection.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class TConnectionTXT;
class TTxtImportWizardForm;
class TTxtTable;

// The text-file kind's parameters: the folder, and its table definitions,
// added through the text table wizard and deleted here.
class TConnectionTXTFrame : public TConnectionParamsFrame
{
    Q_OBJECT
public:
    explicit TConnectionTXTFrame(TConnectionTXT *connection, QWidget *parent = nullptr);

    // One line per table: its name.
    void FillTables();

    QLineEdit *eDatabase;
    QPushButton *btnDatabaseName;
    QListWidget *eTables;
    QPushButton *btnAdd;
    QPushButton *btnDelete;

private:
    TConnectionTXT &Txt() const;
    void btnDatabaseNameClick();
    void btnAddClick();
    void btnDeleteClick();
};

// Fills a table definition with what the wizard was told.
void ReadTableFromWizard(const TTxtImportWizardForm &wizard, TTxtTable &table);

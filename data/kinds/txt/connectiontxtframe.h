#pragma once

#include "data/files/foldertablesframe.h"

class TConnectionTXT;
class TTxtImportWizardForm;
class TTxtTable;

// The text-file kind's parameters: the folder, and its table definitions,
// added through the text table wizard.
class TConnectionTXTFrame : public TFolderTablesFrame
{
    Q_OBJECT
public:
    explicit TConnectionTXTFrame(TConnectionTXT *connection, QWidget *parent = nullptr);

protected:
    QString FileFilter() const override;
    void AddTable(const QString &fileName) override;

private:
    TConnectionTXT &Txt() const;
};

// Fills a table definition with what the wizard was told.
void ReadTableFromWizard(const TTxtImportWizardForm &wizard, TTxtTable &table);

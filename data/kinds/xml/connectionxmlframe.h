#pragma once

#include "data/files/foldertablesframe.h"

class TConnectionXML;
class TXmlImportWizardForm;
class TXmlTable;

// The XML kind's parameters: the folder, and its table definitions, added
// through the XML table wizard.
class TConnectionXMLFrame : public TFolderTablesFrame
{
    Q_OBJECT
public:
    explicit TConnectionXMLFrame(TConnectionXML *connection, QWidget *parent = nullptr);

protected:
    QString FileFilter() const override;
    void AddTable(const QString &fileName) override;

private:
    TConnectionXML &Xml() const;
};

// Fills a table definition with what the wizard was told.
void ReadTableFromWizard(const TXmlImportWizardForm &wizard, TXmlTable &table);

/*
 * The XML parameters frame: the folder-tables frame plus an add action. That action loads the
 * chosen file into the XML import wizard. On OK, ReadTableFromWizard copies the root and record
 * paths, the node options, the formats and the field rows into a new TXmlTable.
 */
#include "data/kinds/xml/connectionxmlframe.h"

#include "data/files/xmlimportwizardform.h"
#include "data/kinds/xml/connectionxml.h"
#include "foundation/msgbox.h"
#include "platform/widgets/modal.h"

#include <QCheckBox>
#include <QFileInfo>

void ReadTableFromWizard(const TXmlImportWizardForm &wizard, TXmlTable &table)
{
    // Only the file's name is kept, without its folder.
    table.SetFileName(QFileInfo(wizard.FileName()).fileName());
    table.SetRoot(wizard.RootPath());
    table.SetRecordNode(wizard.RecordPath());
    table.SetAttributesAsFields(wizard.cbAttributesAsFields->isChecked());
    table.SetExpandNodeAsFields(wizard.cbExpandNodeAsFields->isChecked());
    table.SetThousandSeparator(wizard.ThousandSeparator);
    table.SetDecimalSeparator(wizard.DecimalSeparator);
    table.SetDateFormat(wizard.DateFormat);
    table.SetEmptyDate(wizard.EmptyDate);
    table.SetTimeFormat(wizard.TimeFormat);
    table.SetEmptyTime(wizard.EmptyTime);
    table.SetBoolTrue(wizard.BoolTrue);
    table.SetBoolFalse(wizard.BoolFalse);
    table.Fields().Clear();
    for (const TXmlFieldRow &row : wizard.FieldRows())
        table.Fields().Add(row.Name, TTxtDataType(row.TypeIndex), quint16(row.Size));
}

TConnectionXMLFrame::TConnectionXMLFrame(TConnectionXML *connection, QWidget *parent)
    : TFolderTablesFrame(connection, &connection->Tables(), QStringLiteral("Database"),
                         QStringLiteral("&Database name:"), parent)
{
    setObjectName(QStringLiteral("ConnectionXMLFrame"));
}

TConnectionXML &TConnectionXMLFrame::Xml() const
{
    return *static_cast<TConnectionXML *>(Connection());
}

QString TConnectionXMLFrame::FileFilter() const
{
    return QStringLiteral("XML files (*.xml)");
}

void TConnectionXMLFrame::AddTable(const QString &fileName)
{
    TXmlImportWizardForm wizard(window());
    // A file the wizard cannot load shows its error before the wizard opens, and no table is
    // added.
    try {
        wizard.SetFileName(fileName);
    } catch (const Exception &e) {
        ShowError(e.message());
        return;
    }
    // Cancel adds nothing.
    if (ExecModal(wizard) == mrOk)
        ReadTableFromWizard(wizard, *Xml().Tables().Add());
}

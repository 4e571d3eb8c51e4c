/*
 * Fits the text-file kind into the folder-tables frame. Adding a file runs the text import wizard
 * on it. When the user confirms, ReadTableFromWizard copies the wizard's answers into a new
 * TTxtTable of the connection. dataTypeOf turns the wizard's type list index into a field type.
 */
#include "data/kinds/txt/connectiontxtframe.h"

#include "data/files/txtimportwizardform.h"
#include "data/files/txtwizard.h"
#include "data/kinds/txt/connectiontxt.h"
#include "platform/widgets/modal.h"

#include <QFileInfo>
#include <QCheckBox>
#include <QRadioButton>

namespace {

// The wizard's type list ("Text", "Integer", ...) as field types.
TTxtDataType dataTypeOf(int typeIndex)
{
    // Indexes 2 and 3 both give tdtFloat. Example: index 4 gives tdtBool, while -1 or 7 fall back
    // to tdtString.
    static const TTxtDataType types[] = {tdtString, tdtInteger, tdtFloat, tdtFloat, tdtBool, tdtDate, tdtTime};
    return typeIndex >= 0 && typeIndex < int(std::size(types)) ? types[typeIndex] : tdtString;
}

} // namespace

void ReadTableFromWizard(const TTxtImportWizardForm &wizard, TTxtTable &table)
{
    // Only the file's name is kept, without its folder.
    table.SetFileName(QFileInfo(wizard.FileName).fileName());
    table.SetFileType(wizard.rbDelimited->isChecked() ? tftDelimiter : tftFixed);
    table.SetDelimiter(wizard.Delimiter());
    // The header is the only option set from the wizard; any other option the table had is
    // cleared.
    table.SetOptions(wizard.cbHeader->isChecked() ? TTxtFileOptions(tfoHeader) : TTxtFileOptions());
    table.SetThousandSeparator(wizard.ThousandSeparator);
    table.SetDecimalSeparator(wizard.DecimalSeparator);
    table.SetFloatFormat(wizard.FloatFormat);
    table.SetDateFormat(wizard.DateFormat);
    table.SetEmptyDate(wizard.EmptyDate);
    table.SetTimeFormat(wizard.TimeFormat);
    table.SetEmptyTime(wizard.EmptyTime);
    table.SetBoolTrue(wizard.BoolTrue);
    table.SetBoolFalse(wizard.BoolFalse);
    table.SetCsvFormat(wizard.Preview->CsvFormat());
    table.SetTrimStrings(wizard.TrimStrings);
    // The fields are rebuilt in the preview's column order, with names trimmed and widths cut to
    // 16 bits.
    table.Fields().Clear();
    for (const TTxtColumn &column : wizard.Preview->Columns())
        table.Fields().Add(column.Name.trimmed(), dataTypeOf(column.TypeIndex), quint16(column.Width));
}

TConnectionTXTFrame::TConnectionTXTFrame(TConnectionTXT *connection, QWidget *parent)
    : TFolderTablesFrame(connection, &connection->Tables(), QStringLiteral("Definition"), QStringLiteral("&Database:"),
                         parent)
{
    setObjectName(QStringLiteral("ConnectionTXTFrame"));
}

TConnectionTXT &TConnectionTXTFrame::Txt() const
{
    return *static_cast<TConnectionTXT *>(Connection());
}

QString TConnectionTXTFrame::FileFilter() const
{
    return QStringLiteral("All files (*.txt *.csv)");
}

void TConnectionTXTFrame::AddTable(const QString &fileName)
{
    TTxtImportWizardForm wizard(window());
    wizard.FileName = fileName;
    // A table is added only on OK; cancel leaves the tables unchanged.
    if (ExecModal(wizard) == mrOk)
        ReadTableFromWizard(wizard, *Txt().Tables().Add());
}

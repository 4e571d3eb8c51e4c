/*
 * Builds the export dialog in code and runs the export. The radio buttons select an entry of the
 * format table, which supplies the writer, the save dialog's suffix and its filter. OK creates the
 * writer and asks for a file name. It then writes the grid's data while a wait cursor is shown,
 * and opens the file afterwards if the user asked for that.
 */
#include "printing/exportform.h"

#include "foundation/msgbox.h"
#include "foundation/stringutils.h"
#include "platform/widgets/modal.h"
#include "platform/widgets/waitcursor.h"
#include "printing/gridexport.h"
#include "printing/gridexportdoc.h"
#include "printing/gridexportxls.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <memory>

namespace {

// One factory per writer type, so the table can hold plain function pointers.
template <class Writer>
std::unique_ptr<TDBGridEhExport> make()
{
    return std::make_unique<Writer>();
}

// The writer of each choice, and the file type the save dialog offers for it.
struct Format
{
    // A pointer to a member, so one static table serves whichever dialog object reads it.
    QRadioButton *TExportForm::*button;
    const char *extension;
    const char *filter;
    std::unique_ptr<TDBGridEhExport> (*make)();
};

// Order matters: btnOkClick takes the last checked entry, and the last entry is also the fallback.
const Format formats[] = {
    {&TExportForm::rbCSV, "csv", "CSV dafiles (*.csv)", make<TDBGridEhExportAsCSV>},
    {&TExportForm::rbTEXT, "txt", "TXT files (*.txt)", make<TDBGridEhExportAsText>},
    {&TExportForm::rbXLS, "xls", "XLS files (*.xls)", make<TDBGridEhExportAsXLS>},
    {&TExportForm::rbRTF, "rtf", "RTF files (*.rtf)", make<TDBGridEhExportAsRTF>},
    {&TExportForm::rbHTML, "htm", "HTML files (*.htm)", make<TDBGridEhExportAsHTML>},
    {&TExportForm::rbXML, "xml", "XML files (*.xml)", make<TDBGridEhExportAsXML>},
};

} // namespace

TExportForm::TExportForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportForm"));
    setWindowTitle(QStringLiteral("Export"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(275, 263);

    // Every radio button, not only rbCSV, is connected to rbCSVClick. Picking any other choice
    // therefore also disables the separator edit.
    const auto radio = [this](const char *name, const QString &caption) {
        auto *button = new QRadioButton(caption, this);
        button->setObjectName(QLatin1String(name));
        connect(button, &QRadioButton::clicked, this, &TExportForm::rbCSVClick);
        return button;
    };
    rbCSV = radio("rbCSV", QStringLiteral("Delimited"));
    rbCSV->setChecked(true);
    eDelimiter = new QLineEdit(QStringLiteral(";"), this);
    eDelimiter->setObjectName(QStringLiteral("eDelimiter"));
    // Only one character can be typed as the separator.
    eDelimiter->setMaxLength(1);
    eDelimiter->setFixedWidth(32);
    rbTEXT = radio("rbTEXT", QStringLiteral("Fixed length"));
    rbXLS = radio("rbXLS", QStringLiteral("Excel"));
    rbRTF = radio("rbRTF", QStringLiteral("Word"));
    rbHTML = radio("rbHTML", QStringLiteral("Html"));
    rbXML = radio("rbXML", QStringLiteral("XML"));
    cbOpen = new QCheckBox(QStringLiteral("Open file after export"), this);
    cbOpen->setObjectName(QStringLiteral("cbOpen"));

    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TExportForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setVerticalSpacing(6);
    layout->addWidget(rbCSV, 0, 0);
    layout->addWidget(eDelimiter, 0, 1, Qt::AlignLeft);
    // Row layout: "Delimited" and its edit on row 0, the other five choices on rows 1 to 5, a
    // 4-pixel gap on row 6 and the check box on row 7. Row 8 stretches to take the spare height,
    // the line is on row 9 and the buttons are on row 10.
    int row = 1;
    for (QWidget *below : {static_cast<QWidget *>(rbTEXT), static_cast<QWidget *>(rbXLS),
                           static_cast<QWidget *>(rbRTF), static_cast<QWidget *>(rbHTML),
                           static_cast<QWidget *>(rbXML)})
        layout->addWidget(below, row++, 0, 1, 2);
    layout->setRowMinimumHeight(row++, 4);
    layout->addWidget(cbOpen, row++, 0, 1, 2);
    layout->setRowStretch(row++, 1);
    layout->addWidget(bevel, row++, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons, row, 0, 1, 3);
    // Column 2 is otherwise empty and takes the spare width, so columns 0 and 1 stay at their
    // natural widths.
    layout->setColumnStretch(2, 1);
}

void TExportForm::rbCSVClick()
{
    eDelimiter->setEnabled(rbCSV->isChecked());
}

void TExportForm::btnOkClick()
{
    // XML when none of the others is checked
    const Format *format = &formats[std::size(formats) - 1];
    for (const Format &other : formats)
        if ((this->*other.button)->isChecked())
            format = &other;
    // The writer is made before the file dialog opens. If the edit is empty, the CSV writer keeps
    // the separator its constructor took.
    const std::unique_ptr<TDBGridEhExport> writer = format->make();
    if (auto *csv = dynamic_cast<TDBGridEhExportAsCSV *>(writer.get()); csv && !eDelimiter->text().isEmpty())
        csv->Separator = CharAt(eDelimiter->text(), 1);
    // The file dialog adds the suffix when the typed name has none.
    SaveDialog1->setDefaultSuffix(QLatin1String(format->extension));
    SaveDialog1->setNameFilter(QLatin1String(format->filter));
    // An empty selection is treated like a cancel.
    if (ExecModal(*SaveDialog1) != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty())
        return;
    const QString fileName = SaveDialog1->selectedFiles().constFirst();

    {
        // An exception from SaveToFile skips the done call below, and the wait cursor is released
        // as its scope ends on the way out.
        const WaitCursor wait;
        writer->DBGridEh = DBGrid;
        writer->SaveToFile(fileName);
    }
    // A failed open only shows a message: the export has already succeeded, so the dialog still
    // closes with mrOk.
    if (cbOpen->isChecked() && !QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        ShowError(QStringLiteral("No program to open %1 was found.").arg(fileName));
    done(mrOk);
}

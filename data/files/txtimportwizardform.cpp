/*
 * Builds and runs the three-page text import wizard. The start page chooses delimited or fixed
 * width and whether there is a header; the second page sets the delimiter or the column breaks;
 * the third names and types each column. A single preview widget and its two scroll bars are
 * created once, and AfterChange moves them onto whichever page is shown, switching the preview's
 * view mode as the user steps forward and back. The delimiter buttons, the column editors and the
 * advanced dialog write straight into the preview's state, and CanGoNext refuses to advance on a
 * missing delimiter or faulty columns.
 */
#include "data/files/txtimportwizardform.h"

#include "data/files/txtimportwizardadvancedform.h"
#include "data/files/txtwizard.h"
#include "foundation/msgbox.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/widgets/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A choice with its note beside it.
QRadioButton *addChoice(QGridLayout *grid, int row, const QString &name, const QString &caption, const QString &note)
{
    // The button goes in column 0 of the row and its note, a plain label, in column 1; the caller
    // keeps only the button.
    auto *button = new QRadioButton(caption);
    button->setObjectName(name);
    grid->addWidget(button, row, 0);
    grid->addWidget(new QLabel(note), row, 1);
    return button;
}

QLabel *note(const QString &text)
{
    // Word wrap lets a long note break across lines.
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// The largest value a TTxtField's quint16 Size can hold; ColumnsError refuses wider columns.
constexpr int MaxFieldWidth = 65535;

} // namespace

// The separators start from the format settings, while the other advanced values come from their
// member initializers.
TTxtImportWizardForm::TTxtImportWizardForm(QWidget *parent)
    : TWizardForm(parent)
    , ThousandSeparator(FormatSettings().ThousandSeparator)
    , DecimalSeparator(FormatSettings().DecimalSeparator)
{
    setObjectName(QStringLiteral("TxtImportWizardForm"));
    setWindowTitle(QStringLiteral("Text import wizard"));

    // The preview and its bars share one container so PlacePreview can move them together; the
    // container stays parented to the form until then.
    m_previewBox = new QWidget(this);
    Preview = new TTxtWizard(m_previewBox);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setMinimumSize(567, 119);
    FHorzBar = new QScrollBar(Qt::Horizontal, m_previewBox);
    FHorzBar->setObjectName(QStringLiteral("FHorzBar"));
    FVertBar = new QScrollBar(Qt::Vertical, m_previewBox);
    FVertBar->setObjectName(QStringLiteral("FVertBar"));
    auto *previewGrid = new QGridLayout(m_previewBox);
    previewGrid->setContentsMargins(0, 0, 0, 0);
    previewGrid->setSpacing(0);
    previewGrid->addWidget(Preview, 0, 0);
    previewGrid->addWidget(FVertBar, 0, 1);
    previewGrid->addWidget(FHorzBar, 1, 0);
    // The horizontal bar sets the preview's first visible character, and the vertical bar sets its
    // first line.
    connect(FHorzBar, &QScrollBar::valueChanged, Preview, &TTxtWizard::SetLeftChar);
    connect(FVertBar, &QScrollBar::valueChanged, Preview, &TTxtWizard::SetTopLine);
    // Selecting a column in the preview loads its name and type into the page 3 editors.
    Preview->OnActiveColumnChange = [this] { ShowActiveColumn(); };

    // Pages are built in step order; tabStartPage is not created here, while the other two pages
    // are added with AddPage.
    BuildStartPage();
    BuildDelimiterPage();
    BuildColumnsPage();
}

void TTxtImportWizardForm::BuildStartPage()
{
    auto *choices = new QGridLayout;
    rbDelimited = addChoice(choices, 0, QStringLiteral("rbDelimited"), QStringLiteral("Delimited"),
                            QStringLiteral("- Characters such as commas or tabs separate each field."));
    rbFixed = addChoice(choices, 1, QStringLiteral("rbFixed"), QStringLiteral("Fixed width"),
                        QStringLiteral("- Fields are aligned in columns with spaces between each field."));
    cbHeader = new QCheckBox(QStringLiteral("Has header"));
    cbHeader->setObjectName(QStringLiteral("cbHeader"));
    choices->addWidget(cbHeader, 2, 0);
    choices->addWidget(new QLabel(QStringLiteral("- Header (Field names) is included in the file")), 2, 1);
    choices->setColumnStretch(1, 1);
    // Every page layout ends with a stretch, which PlacePreview relies on.
    auto *layout = new QVBoxLayout(tabStartPage);
    layout->setContentsMargins(28, 16, 28, 16);
    layout->addLayout(choices);
    layout->addStretch();
}

void TTxtImportWizardForm::BuildDelimiterPage()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    // pFixed and pDelimited become two panels of one stacked widget; AfterChange finds the stack
    // through pFixed's parent and shows one of them.
    pFixed = new QWidget;
    pFixed->setObjectName(QStringLiteral("pFixed"));
    auto *fixedNotes = new QVBoxLayout(pFixed);
    fixedNotes->addWidget(note(QStringLiteral("Lines with arrows signify a column break.")));
    fixedNotes->addWidget(note(QStringLiteral("To CREATE a break line, click at the desired position.")));
    fixedNotes->addWidget(note(QStringLiteral("To DELETE a break line, click on the line.")));
    fixedNotes->addStretch();

    pDelimited = new QWidget;
    pDelimited->setObjectName(QStringLiteral("pDelimited"));
    auto *delimiters = new QGridLayout(pDelimited);
    // Every delimiter button re-runs DelimiterChoice on click, so the preview follows the choice
    // at once.
    const auto addDelimiter = [&](const QString &name, const QString &caption, int column) {
        auto *button = new QRadioButton(caption);
        button->setObjectName(name);
        delimiters->addWidget(button, 0, column);
        connect(button, &QRadioButton::clicked, this, &TTxtImportWizardForm::DelimiterChoice);
        return button;
    };
    rbTab = addDelimiter(QStringLiteral("rbTab"), QStringLiteral("Tab"), 0);
    rbSemicolon = addDelimiter(QStringLiteral("rbSemicolon"), QStringLiteral("Semicolon"), 1);
    rbComma = addDelimiter(QStringLiteral("rbComma"), QStringLiteral("Comma"), 2);
    rbOther = addDelimiter(QStringLiteral("rbOther"), QStringLiteral("Other"), 3);
    // Tab is the default; the Other box is enabled only while Other is checked (see
    // DelimiterChoice).
    rbTab->setChecked(true);
    eDelimiter = new QLineEdit;
    eDelimiter->setObjectName(QStringLiteral("eDelimiter"));
    // One character only, since Delimiter reads just the first.
    eDelimiter->setMaxLength(1);
    eDelimiter->setFixedWidth(40);
    eDelimiter->setEnabled(false);
    delimiters->addWidget(eDelimiter, 0, 4);
    delimiters->setColumnStretch(5, 1);
    delimiters->setRowStretch(1, 1);
    // Typing in the Other box also re-runs DelimiterChoice, so clearing the box returns the
    // preview to view mode 0.
    connect(eDelimiter, &QLineEdit::textChanged, this, &TTxtImportWizardForm::DelimiterChoice);

    auto *panels = new QStackedWidget;
    panels->addWidget(pFixed);
    panels->addWidget(pDelimited);
    auto *layout = new QVBoxLayout(TabSheet2);
    layout->setContentsMargins(28, 16, 28, 16);
    layout->addWidget(panels);
    layout->addStretch();
    AddPage(TabSheet2);
}

void TTxtImportWizardForm::BuildColumnsPage()
{
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    eFieldName = new QLineEdit;
    eFieldName->setObjectName(QStringLiteral("eFieldName"));
    eDataType = new QComboBox;
    eDataType->setObjectName(QStringLiteral("eDataType"));
    // The index of an item in this combo is what a column stores as its TypeIndex.
    eDataType->addItems(TxtWizardTypeNames());
    btnAdvanced = new QPushButton(QStringLiteral("Advanced settings"));
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    connect(btnAdvanced, &QPushButton::clicked, this, &TTxtImportWizardForm::AdvancedClick);
    // textEdited fires only on user edits, not on the setText in ShowActiveColumn, so showing a
    // column never writes back into it. The name is stored untrimmed and is checked later in
    // ColumnsError.
    connect(eFieldName, &QLineEdit::textEdited, this, [this](const QString &text) {
        QList<TTxtColumn> &columns = Preview->Columns();
        const int active = Preview->ActiveColumn();
        if (active >= 0 && active < columns.size() && columns.at(active).Name != text) {
            columns[active].Name = text;
            Preview->update();
        }
    });
    // activated likewise fires only when the user picks an item; the index is narrowed to quint8.
    connect(eDataType, &QComboBox::activated, this, [this](int index) {
        QList<TTxtColumn> &columns = Preview->Columns();
        const int active = Preview->ActiveColumn();
        if (active >= 0 && active < columns.size()) {
            columns[active].TypeIndex = quint8(index);
            Preview->update();
        }
    });

    auto *grid = new QGridLayout;
    grid->addWidget(note(QStringLiteral("This screen lets you select each column and set the data format.")), 0, 0, 1, 5);
    auto *nameLabel = new QLabel(QStringLiteral("Name"));
    nameLabel->setBuddy(eFieldName);
    auto *typeLabel = new QLabel(QStringLiteral("DataType"));
    typeLabel->setBuddy(eDataType);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(eFieldName, 1, 1);
    grid->addWidget(typeLabel, 1, 2);
    grid->addWidget(eDataType, 1, 3);
    grid->addWidget(btnAdvanced, 1, 4);
    grid->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(TabSheet3);
    layout->setContentsMargins(28, 16, 28, 16);
    layout->addLayout(grid);
    layout->addStretch();
    AddPage(TabSheet3);
}

// The buttons are tested in the order Tab, Semicolon, Comma, Other. With Other checked and ":"
// typed the result is ':'. An empty Other box, or no checked button, gives a null QChar, which
// callers treat as no delimiter.
QChar TTxtImportWizardForm::Delimiter() const
{
    if (rbTab->isChecked())
        return QLatin1Char('\t');
    if (rbSemicolon->isChecked())
        return QLatin1Char(';');
    if (rbComma->isChecked())
        return QLatin1Char(',');
    if (rbOther->isChecked())
        return eDelimiter->text().isEmpty() ? QChar() : eDelimiter->text().at(0);
    return QChar();
}

void TTxtImportWizardForm::PlacePreview(QWidget *page)
{
    // The cast assumes a QVBoxLayout, as each page builder makes.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    // the preview goes above the stretch that closes every page
    layout->insertWidget(layout->count() - 1, m_previewBox);
    // A widget moved to a new parent stays hidden until it is shown again.
    m_previewBox->show();
}

void TTxtImportWizardForm::UpdateScrollBars()
{
    // Called after each change to the preview's content or mode, so the ranges of the bars match
    // it.
    Preview->UpdateScrollBars(FHorzBar, FVertBar);
}

// A file that fails to load is reported, and the wizard still goes on with whatever Preview holds.
void TTxtImportWizardForm::Init()
{
    try {
        Preview->LoadFile(FileName);
    } catch (const Exception &e) {
        ShowError(e.message());
    }
    Preview->SetViewMode(0);
    UpdateScrollBars();
    // A detected type of 2 checks Delimited; any other result checks Fixed width.
    if (Preview->DetectFileType() == 2)
        rbDelimited->setChecked(true);
    else
        rbFixed->setChecked(true);
    cbHeader->setChecked(Preview->HasHeader());
}

// Runs after each page change in either direction, with pages counted from 1; the Forward flag is
// not read.
void TTxtImportWizardForm::AfterChange(int FromPage, int ToPage, bool)
{
    // Every page gets the preview before anything else is done.
    PlacePreview(Page(ToPage));
    if (ToPage == 1) {
        lblInfo->setText(QStringLiteral(" Choose the file type that best describes your data"));
        Preview->DetectFileType();
        Preview->SetViewMode(0);
    } else if (ToPage == 2) {
        // The header choice reaches the preview only on entering page 2, so toggling it after
        // going back to page 1 takes effect on the next step forward.
        Preview->SetHasHeader(cbHeader->isChecked());
        auto *panels = static_cast<QStackedWidget *>(pFixed->parentWidget());
        // Coming forward from page 1, the panel is chosen by file type; coming back from page 3,
        // only the view mode is undone.
        if (FromPage == 1 && rbDelimited->isChecked()) {
            lblInfo->setText(QStringLiteral(" Set delimiter"));
            panels->setCurrentWidget(pDelimited);
            // Checks the button for the delimiter the preview holds; for example ':' checks Other
            // and fills the box. A null character leaves the current button as it was.
            const QChar known = Preview->DelimiterChar();
            if (known == QLatin1Char('\t'))
                rbTab->setChecked(true);
            else if (known == QLatin1Char(','))
                rbComma->setChecked(true);
            else if (known == QLatin1Char(';'))
                rbSemicolon->setChecked(true);
            else if (!known.isNull()) {
                rbOther->setChecked(true);
                // Blocks textChanged so that DelimiterChoice does not run before ResetBreaks; it
                // runs once, explicitly, below.
                const QSignalBlocker quiet(eDelimiter);
                eDelimiter->setText(QString(known));
            }
            Preview->ResetBreaks();
            DelimiterChoice();
        } else if (FromPage == 1) {
            lblInfo->setText(QStringLiteral(" Set field widths"));
            panels->setCurrentWidget(pFixed);
            // Mode 1 with cleared breaks, then GuessBreaks places a first set of breaks that the
            // user can click to change.
            Preview->SetViewMode(1);
            Preview->ResetBreaks();
            Preview->GuessBreaks();
        } else if (Preview->ViewMode() == 3) {
            Preview->SetViewMode(1);
        } else if (Preview->ViewMode() == 4) {
            Preview->SetViewMode(2);
        }
        Preview->update();
    } else if (ToPage == 3) {
        lblInfo->setText(QStringLiteral(" Select each columns and set name and data format"));
        // Fixed-width columns are built from the breaks on entering page 3; the delimited path has
        // already called MeasureColumns in DelimiterChoice.
        if (Preview->ViewMode() == 1) {
            Preview->BuildFixedColumns();
            Preview->SetViewMode(3);
        } else if (Preview->ViewMode() == 2) {
            Preview->SetViewMode(4);
        }
        ShowActiveColumn();
    }
    UpdateScrollBars();
}

void TTxtImportWizardForm::DelimiterChoice()
{
    // CSV quoting is reset on every call and turned on only for Comma, so this choice overrides
    // the CSV box of the advanced settings.
    Preview->SetCsvFormat(false);
    eDelimiter->setEnabled(rbOther->isChecked());
    if (rbComma->isChecked())
        Preview->SetCsvFormat(true);
    if (rbOther->isChecked() && eDelimiter->isVisible())
        eDelimiter->setFocus();
    const QChar delimiter = Delimiter();
    // A null delimiter drops back to view mode 0; otherwise the preview splits lines on it in mode
    // 2 and measures the columns.
    if (delimiter.isNull()) {
        Preview->SetViewMode(0);
    } else {
        Preview->SetDelimiterChar(delimiter);
        Preview->SetViewMode(2);
        Preview->MeasureColumns();
    }
    UpdateScrollBars();
}

void TTxtImportWizardForm::ShowActiveColumn()
{
    const QList<TTxtColumn> &columns = Preview->Columns();
    const int active = Preview->ActiveColumn();
    // An active column out of range, such as -1, leaves the editors as they are.
    if (active < 0 || active >= columns.size())
        return;
    eFieldName->setText(columns.at(active).Name);
    eDataType->setCurrentIndex(columns.at(active).TypeIndex);
}

void TTxtImportWizardForm::AdvancedClick()
{
    // The dialog is local: it is filled from this form's members, and everything is copied back
    // only when it closes with mrOk, so any other result discards the edits.
    TTxtImportWizardAdvancedForm form(this);
    form.eFloatFormat->setText(FloatFormat);
    form.ShowSeparator(form.eThousandSep, ThousandSeparator);
    form.ShowSeparator(form.eDecimalSep, DecimalSeparator);
    form.eDateFormat->setText(DateFormat);
    form.eEmptyDate->setText(EmptyDate);
    form.eTimeFormat->setText(TimeFormat);
    form.eEmptyTime->setText(EmptyTime);
    form.eTrue->setText(BoolTrue);
    form.eFalse->setText(BoolFalse);
    form.eCsvFormat->setChecked(Preview->CsvFormat());
    form.eTrimStr->setChecked(TrimStrings);
    if (ExecModal(form) != mrOk)
        return;
    FloatFormat = form.eFloatFormat->text();
    // SeparatorOf and ShowSeparator convert between a separator box and a QChar, where 0 stands
    // for none or for the system's separator, as the member comments say.
    ThousandSeparator = form.SeparatorOf(form.eThousandSep);
    DecimalSeparator = form.SeparatorOf(form.eDecimalSep);
    DateFormat = form.eDateFormat->text();
    EmptyDate = form.eEmptyDate->text();
    TimeFormat = form.eTimeFormat->text();
    EmptyTime = form.eEmptyTime->text();
    BoolTrue = form.eTrue->text();
    BoolFalse = form.eFalse->text();
    Preview->SetCsvFormat(form.eCsvFormat->isChecked());
    TrimStrings = form.eTrimStr->isChecked();
    // Delimited columns are measured again so their widths follow the new CSV setting; fixed-width
    // breaks are left alone.
    if (rbDelimited->isChecked())
        Preview->MeasureColumns();
    Preview->update();
}

// Returns the first fault found, checking column by column, or an empty string when there is none.
QString TTxtImportWizardForm::ColumnsError() const
{
    const QList<TTxtColumn> &columns = Preview->Columns();
    if (columns.isEmpty())
        return QStringLiteral("The file has no columns.");
    QSet<QString> names;
    for (int i = 0; i < columns.size(); ++i) {
        // Names are compared trimmed and without regard to case. "Id" and " ID " clash, giving
        // "Two columns are named ID." Column numbers in the messages count from 1.
        const QString name = columns.at(i).Name.trimmed();
        if (name.isEmpty())
            return QStringLiteral("Column %1 has no name.").arg(i + 1);
        if (names.contains(name.toUpper()))
            return QStringLiteral("Two columns are named %1.").arg(name);
        names << name.toUpper();
        // A width of 70000, for example, is refused because a field's Size holds at most 65535.
        if (columns.at(i).Width > MaxFieldWidth)
            return QStringLiteral("Column %1 is %2 characters wide; a column holds at most %3.")
                .arg(name).arg(columns.at(i).Width).arg(MaxFieldWidth);
    }
    return QString();
}

bool TTxtImportWizardForm::CanGoNext()
{
    QString error;
    // From page 2 on, a delimiter is required when Delimited is checked. Otherwise only the last
    // page, where CurrentPage equals PageCount, checks the columns.
    if (CurrentPage() >= 2 && rbDelimited->isChecked() && Delimiter().isNull())
        error = QStringLiteral("Choose the delimiter: Tab, Semicolon, Comma, or a character in the Other box.");
    else if (CurrentPage() == PageCount())
        error = ColumnsError();
    // Any error is shown and blocks the step.
    if (error.isEmpty())
        return true;
    ShowError(error);
    return false;
}

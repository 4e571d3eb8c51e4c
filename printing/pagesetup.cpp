/*
 * Keeps the page setup in one section of a settings file: ApplyPageSettings reads it into a
 * printer's page settings, and the dialog loads it into its edits when built and writes it back on
 * OK. Distances are stored in whole millimetres and multiplied by ten into the tenths of a
 * millimetre the page settings use. The stored page size is a position in the dialog's list,
 * mapped to a paper size through pageSizes. Both paths run CheckMargins, which raises when the
 * margins leave no printable area; the dialog then writes nothing.
 */
#include "printing/pagesetup.h"

#include "foundation/msgbox.h"
#include "platform/core/exceptions.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/modal.h"
#include "printing/dsprinter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

const QString section = QStringLiteral("PageSettings");
const QString pageSizeKey = QStringLiteral("PageSize");

// The list positions of the dialog's paper sizes.
constexpr std::array<TPaperSize, 4> pageSizes = {psA4, psA5, psLetter, psLegal};

// One of the six distances: its key (also its label), where it goes in the
// page settings, and its defaults in the dialog and when printing.
struct Distance
{
    const char *key;
    TdsMargins::Index margin;
    // Only Bottom and Footer differ: for a missing key the dialog shows 30 and 20 mm while
    // printing uses 20 and 10 mm.
    int dialogDefault;
    int printDefault;
};

constexpr std::array<Distance, 6> distances = {{
    {"Left", TdsMargins::miLeft, 10, 10},
    {"Top", TdsMargins::miTop, 20, 20},
    {"Right", TdsMargins::miRight, 10, 10},
    {"Bottom", TdsMargins::miBottom, 30, 20},
    {"Header", TdsMargins::miHeaderFromEdge, 10, 10},
    {"Footer", TdsMargins::miFooterFromEdge, 20, 10},
}};

QString mm(qint32 tenths)
{
    // 2100 gives "210" and 1485 gives "148.5".
    return QString::number(tenths / 10.0);
}

} // namespace

void CheckMargins(const TdsPageSettings &settings)
{
    const TdsMargins &margins = settings.Margins();
    // With no printable height available, it is worked out here: A4 portrait with top 200 and
    // bottom 2770 leaves 2970 - 200 - 2770 = 0 and raises.
    if (settings.PrintableWidth() <= 0
        || settings.OrientedHeight() - margins.Top() - margins.Bottom() <= 0)
        throw Exception(QStringLiteral("The margins leave no room to print on a page of %1 x %2 mm.")
                            .arg(mm(settings.OrientedWidth()), mm(settings.OrientedHeight())));
}

void ApplyPageSettings(TdsPrinter &printer, const QString &settingsFile)
{
    const TIniFile settings(settingsFile);
    TdsPageSettings &page = printer.PageSettings();
    const int pageSize = settings.ReadInteger(section, pageSizeKey, 0);
    // A missing key reads as 0 (A4); a negative or too large value leaves the printer's paper size
    // as it is.
    if (pageSize >= 0 && pageSize < int(pageSizes.size()))
        page.SetPageSize(pageSizes[pageSize]);
    for (const Distance &distance : distances)
        page.Margins().SetValue(distance.margin,
                                10 * settings.ReadInteger(section, QLatin1String(distance.key), distance.printDefault));
    // The check comes after the values are set, so when it raises the printer keeps the values
    // just applied.
    CheckMargins(page);
}

TPageSetupForm::TPageSetupForm(const QString &settingsFile, QWidget *parent)
    : QDialog(parent)
    , m_settingsFile(settingsFile)
{
    setObjectName(QStringLiteral("PageSetupForm"));
    setWindowTitle(QStringLiteral("Page setup"));
    resize(301, 290);

    ePageSize = new QComboBox(this);
    ePageSize->setObjectName(QStringLiteral("ePageSize"));
    ePageSize->addItems({QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("Letter"), QStringLiteral("Legal")});
    auto *fields = new QGridLayout;
    fields->setContentsMargins(16, 16, 16, 8);
    fields->setHorizontalSpacing(8);
    fields->setColumnStretch(1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Page size:"), this), 0, 0);
    fields->addWidget(ePageSize, 0, 1, 1, 2);
    fields->setRowMinimumHeight(1, 8);
    for (int i = 0; i < int(distances.size()); ++i) {
        const QString key = QLatin1String(distances[i].key);
        // m_edits follows the order of distances, which the e* assignments below rely on to pair
        // each edit with its key.
        QLineEdit *edit = m_edits[i] = new QLineEdit(this);
        edit->setObjectName(QLatin1Char('e') + key);
        auto *label = new QLabel(key + QLatin1Char(':'), this);
        label->setBuddy(edit);
        // Rows start at 2 because row 0 holds the page size and row 1 is an 8-pixel spacer.
        fields->addWidget(label, i + 2, 0);
        fields->addWidget(edit, i + 2, 1);
        fields->addWidget(new QLabel(QStringLiteral("mm"), this), i + 2, 2);
    }
    eLeft = m_edits[0];
    eTop = m_edits[1];
    eRight = m_edits[2];
    eBottom = m_edits[3];
    eHeader = m_edits[4];
    eFooter = m_edits[5];

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TPageSetupForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
    // Loading here fills the edits from the file before the dialog is first shown.
    FormShow();
}

void TPageSetupForm::FormShow()
{
    const TIniFile settings(m_settingsFile);
    const int pageSize = settings.ReadInteger(section, pageSizeKey, 0);
    // A stored index outside the list selects nothing (-1) rather than a wrong size.
    ePageSize->setCurrentIndex(pageSize >= 0 && pageSize < ePageSize->count() ? pageSize : -1);
    for (int i = 0; i < int(distances.size()); ++i)
        m_edits[i]->setText(QString::number(
            settings.ReadInteger(section, QLatin1String(distances[i].key), distances[i].dialogDefault)));
}

void TPageSetupForm::btnOkClick()
{
    // The values are gathered first so that the file is written only after all six pass.
    std::array<int, distances.size()> values{};
    // A scratch object starting at A4 portrait, used only to check the margins, so the check is
    // made against the portrait page.
    TdsPageSettings page;
    const int pageSize = ePageSize->currentIndex();
    if (pageSize >= 0)
        page.SetPageSize(pageSizes[pageSize]);
    for (int i = 0; i < int(distances.size()); ++i) {
        const QString key = QLatin1String(distances[i].key);
        bool ok = false;
        // Text is trimmed before conversion; a decimal such as "12.5" fails toInt and is rejected.
        values[i] = m_edits[i]->text().trimmed().toInt(&ok);
        if (!ok || values[i] < 0 || values[i] > 10000) {
            // Focus and selection land on the failing edit so the user can retype it at once.
            m_edits[i]->setFocus();
            m_edits[i]->selectAll();
            ShowError(QStringLiteral("%1: \"%2\" is not a number of millimetres from 0 to 10000.")
                          .arg(key, m_edits[i]->text()));
            return;
        }
        page.Margins().SetValue(distances[i].margin, 10 * values[i]);
    }
    try {
        CheckMargins(page);
        TIniFile settings(m_settingsFile);
        // With no size selected, -1 is written back; ApplyPageSettings then leaves the printer's
        // size as it is.
        settings.WriteInteger(section, pageSizeKey, pageSize);
        for (int i = 0; i < int(distances.size()); ++i)
            settings.WriteInteger(section, QLatin1String(distances[i].key), values[i]);
    } catch (const Exception &e) {
        // Any Exception raised in this block, the margin check included, is shown and keeps the
        // dialog open.
        ShowError(e.message());
        return;
    }
    // Reached only after the check and all seven writes have succeeded.
    accept();
}

void ShowPageSetup(const QString &settingsFile, QWidget *parent)
{
    // The dialog lives on the stack and is destroyed when this function returns.
    TPageSetupForm form(settingsFile, parent);
    ExecModal(form);
}

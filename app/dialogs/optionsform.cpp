/*
 * Shows a dialog with two checkboxes for defaults kept in the Settings section of the settings INI
 * file. It reads them when it is built and writes them on OK. ShowOptions runs it modally, and the
 * dialog does its own saving.
 */
#include "app/dialogs/optionsform.h"

#include "app/datapath.h"
#include "foundation/msgbox.h"
#include "platform/core/exceptions.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/modal.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString settingsSection = QStringLiteral("Settings");
const QString tabsHistoryKey = QStringLiteral("TabsHistory");
const QString executeTabsKey = QStringLiteral("ExecuteTabs");

} // namespace

TOptionsForm::TOptionsForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    resize(301, 130);
    cbTabHistory = new QCheckBox(QStringLiteral("Save tab history by default"), this);
    cbTabHistory->setObjectName(QStringLiteral("cbTabHistory"));
    cbExecuteTabs = new QCheckBox(QStringLiteral("Execute tabs at load by default"), this);
    cbExecuteTabs->setObjectName(QStringLiteral("cbExecuteTabs"));
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TOptionsForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *boxes = new QVBoxLayout;
    boxes->setContentsMargins(24, 16, 16, 8);
    boxes->setSpacing(14);
    boxes->addWidget(cbTabHistory);
    boxes->addWidget(cbExecuteTabs);
    boxes->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(boxes, 1);
    layout->addLayout(buttons);
    // Loads the stored values into the boxes before the dialog is shown.
    FormShow();
}

void TOptionsForm::FormShow()
{
    const TIniFile settings(GetSettingsFileName());
    // A key that is missing from the file reads as true, so both boxes start checked on a new
    // system.
    cbTabHistory->setChecked(settings.ReadBool(settingsSection, tabsHistoryKey, true));
    cbExecuteTabs->setChecked(settings.ReadBool(settingsSection, executeTabsKey, true));
}

void TOptionsForm::btnOkClick()
{
    try {
        // on a fresh system the data folder does not exist yet
        EnsureDataFolder();
        TIniFile settings(GetSettingsFileName());
        settings.WriteBool(settingsSection, tabsHistoryKey, cbTabHistory->isChecked());
        settings.WriteBool(settingsSection, executeTabsKey, cbExecuteTabs->isChecked());
    } catch (const Exception &e) {
        ShowError(e.message());
    }
    accept();
}

void ShowOptions(QWidget *parent)
{
    TOptionsForm form(parent);
    // The result is not read, because OK has already written the settings.
    ExecModal(form);
}

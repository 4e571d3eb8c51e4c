// The main window's side of the update check: the bar that offers a newer
// version, and its download.
#include "app/mainform.h"

#include "app/updatecheck.h"
#include "foundation/controls/clicklabel.h"
#include "foundation/msgbox.h"
#include "foundation/utils.h"
#include "platform/widgets/modal.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

namespace {

// The label's caption whenever no download is running; DownloadDone puts it back after each
// download, successful or not.
const QString newVersionCaption = QStringLiteral("New version available. Click here to download.");
// The text that comes just before the version on the product page; CompareVersion takes everything
// after it up to the next closing parenthesis.
const QString versionKey = QStringLiteral("Tarvel Database Rezovuzi (");

} // namespace

// Builds the bar hidden and keeps its parts in members, which the check and download handlers
// later show, hide and relabel; only CheckDone shows the bar, and only when the check reported
// another version.
QWidget *TMainForm::createNewVersionBar(QWidget *parent)
{
    pNewVersion = new QWidget(parent);
    pNewVersion->setObjectName(QStringLiteral("pNewVersion"));
    pNewVersion->setFixedHeight(30);
    pNewVersion->setAutoFillBackground(true);
    QPalette colours = pNewVersion->palette();
    // Uses the tooltip background colour so the bar stands out from the rest of the window.
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    pNewVersion->setPalette(colours);

    Image1 = new QLabel(pNewVersion);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    Image1->setFixedSize(16, 16);
    lblNewVersion = new TClickLabel(newVersionCaption, pNewVersion);
    lblNewVersion->setObjectName(QStringLiteral("lblNewVersion"));
    QFont font = lblNewVersion->font();
    font.setPixelSize(13);
    lblNewVersion->setFont(font);
    // navy while it can be clicked; greyed while a download runs
    QPalette navy = lblNewVersion->palette();
    // Only the Active and Inactive groups turn navy, so the Disabled group keeps the style's grey
    // while lblNewVersionClick has the label disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        navy.setColor(group, QPalette::WindowText, QColor(0, 0, 128));
    lblNewVersion->setPalette(navy);
    connect(lblNewVersion, &TClickLabel::clicked, this, [this] { run([this] { lblNewVersionClick(); }); });
    ProgressBar1 = new QProgressBar(pNewVersion);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedSize(150, 16);
    ProgressBar1->setTextVisible(false);
    // Stays hidden until DownloadProgress first reports; DownloadDone hides it again.
    ProgressBar1->hide();
    SpeedButton1 = new QToolButton(pNewVersion);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFixedSize(16, 16);
    SpeedButton1->setIconSize(QSize(12, 12));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    SpeedButton1->setToolTip(QStringLiteral("Close"));
    connect(SpeedButton1, &QToolButton::clicked, this, &TMainForm::SpeedButton1Click);

    auto *layout = new QHBoxLayout(pNewVersion);
    layout->setContentsMargins(8, 0, 6, 0);
    layout->setSpacing(8);
    layout->addWidget(Image1);
    layout->addWidget(lblNewVersion);
    // The stretch pushes the progress bar and the close button to the right edge.
    layout->addStretch();
    layout->addWidget(ProgressBar1);
    layout->addWidget(SpeedButton1);
    pNewVersion->hide();
    return pNewVersion;
}

// Does nothing when UpdateHost gives no host; the archive URL is fixed here, so a later download
// uses the same host as the check. m_check holds the thread until CheckDone clears it.
void TMainForm::StartUpdateCheck()
{
    const QString host = UpdateHost();
    if (host.isEmpty())
        return;
    m_archiveUrl = UpdateUrl(host, ArchivePath);
    auto *check = new TCheckNewVersionThread;
    check->URL = UpdateUrl(host, ProductPagePath);
    // CompareVersion only ever sets the flag to true, so a page it cannot parse counts as no new
    // version.
    check->OnCheck = &TMainForm::CompareVersion;
    check->OnDone = [this](TCheckNewVersionThread &sender) { CheckDone(sender); };
    m_check = check;
    check->Resume();
}

void TMainForm::CompareVersion(TCheckNewVersionThread &sender, bool &newVersion)
{
    const qsizetype key = sender.Page.indexOf(versionKey);
    if (key < 0)
        return;
    const qsizetype start = key + versionKey.size();
    const qsizetype end = sender.Page.indexOf(QLatin1Char(')'), start);
    if (end < 0)
        return;
    // an older version on the page counts as another version too
    if (sender.Page.mid(start, end - start) != GetFileVersion(QCoreApplication::applicationFilePath(), 4))
        newVersion = true;
}

void TMainForm::CheckDone(TCheckNewVersionThread &sender)
{
    // Cleared before anything else so RunningCheck reports no check once the thread has finished.
    m_check = nullptr;
    if (sender.NewVersion)
        pNewVersion->show();
}

TCheckNewVersionThread *TMainForm::RunningCheck() const
{
    return m_check;
}

TDownloadThread *TMainForm::RunningDownload() const
{
    return m_download;
}

void TMainForm::lblNewVersionClick()
{
    // one download at a time: a second one would write into the same file
    if (m_download)
        return;
    QFileDialog SaveDialog3(this);
    SaveDialog3.setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog3.setDefaultSuffix(QStringLiteral("zip"));
    SaveDialog3.setNameFilter(QStringLiteral("Zip files (*.zip)"));
    SaveDialog3.selectFile(QStringLiteral("tarveldbexplorer.zip"));
    // A cancelled dialog or an empty selection starts nothing and leaves the label as it was.
    if (ExecModal(SaveDialog3) != QDialog::Accepted || SaveDialog3.selectedFiles().isEmpty())
        return;
    lblNewVersion->setText(QStringLiteral("Downloading..."));
    // Disabling switches the label to its Disabled palette group, which was left grey above.
    lblNewVersion->setEnabled(false);
    auto *download = new TDownloadThread;
    download->URL = m_archiveUrl;
    download->FileName = SaveDialog3.selectedFiles().constFirst();
    download->OnProgress = [this](TDownloadThread &sender) { DownloadProgress(sender); };
    download->OnDone = [this](TDownloadThread &sender) { DownloadDone(sender); };
    // Set until DownloadDone clears it; the early return at the top tests this.
    m_download = download;
    download->Resume();
}

void TMainForm::DownloadProgress(TDownloadThread &sender)
{
    // the bar counts in ints; an unknown size shows a busy bar, which takes no position
    const auto scale = [](quint32 bytes) { return int(qMin<quint32>(bytes, INT_MAX)); };
    ProgressBar1->setMaximum(scale(sender.Max));
    if (sender.Max > 0)
        ProgressBar1->setValue(scale(sender.Position));
    ProgressBar1->show();
}

void TMainForm::DownloadDone(TDownloadThread &sender)
{
    // Both outcomes restore the label and hide the progress bar; after an error the bar stays
    // visible, so the download can be tried again.
    m_download = nullptr;
    ProgressBar1->hide();
    lblNewVersion->setText(newVersionCaption);
    lblNewVersion->setEnabled(true);
    if (!sender.ErrorText.isEmpty()) {
        ShowError(QStringLiteral("The new version could not be downloaded: %1").arg(sender.ErrorText));
        return;
    }
    pNewVersion->hide();
    // When the system cannot open the saved archive, the user is told where it was saved instead.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(sender.FileName)))
        ShowInfo(QStringLiteral("The new version was saved to %1.").arg(sender.FileName));
}

void TMainForm::SpeedButton1Click()
{
    // Only hides the bar; a running download is not stopped, and DownloadDone still runs when it
    // ends.
    pNewVersion->hide();
}

/*
 * Builds the About dialog with its controls and layouts, and ShowAbout fills in the caller's
 * title, web link, version and two lines before running it modally. The form's public label
 * pointers and Link field are filled in by ShowAbout after construction. Clicking the e-mail label
 * or the link label hands a mailto or web address to the desktop's default handler.
 */
#include "app/dialogs/aboutform.h"

#include "foundation/controls/clicklabel.h"
#include "foundation/utils.h"
#include "platform/widgets/modal.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The maker's own lines.
const QString authorLine = QStringLiteral("Written by the Tarvel developers");
const QString authorMail = QStringLiteral("rezovuzi@tarvel.example");

// Makes a clickable label that looks like a link (underlined, in the palette's highlight colour)
// and that the Tab key can reach, because StrongFocus gives it keyboard focus.
TClickLabel *linkLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new TClickLabel(text, parent);
    label->setObjectName(name);
    label->setFocusPolicy(Qt::StrongFocus);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    label->setPalette(palette);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    // This is only the starting size; the layouts below may make the dialog larger.
    resize(342, 231);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(32, 32);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    QFont bold = lblVersion->font();
    bold.setBold(true);
    lblVersion->setFont(bold);
    Label2 = new QLabel(authorLine, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    lblMail = linkLabel(QStringLiteral("lblMail"), authorMail, this);
    // This caption is a placeholder; ShowAbout replaces it with one that names the program.
    lblLink = linkLabel(QStringLiteral("lblLink"), QStringLiteral("App on internet"), this);
    lblLine1 = new QLabel(this);
    lblLine1->setObjectName(QStringLiteral("lblLine1"));
    lblLine2 = new QLabel(this);
    lblLine2->setObjectName(QStringLiteral("lblLine2"));
    // Word wrap lets long caller-supplied lines break within the dialog's width instead of
    // widening it.
    for (QLabel *line : {lblLine1, lblLine2})
        line->setWordWrap(true);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setFixedSize(89, 25);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(lblMail, &TClickLabel::clicked, this, &TAboutForm::lblMailClick);
    connect(lblLink, &TClickLabel::clicked, this, &TAboutForm::lblLinkClick);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    // The casts are needed because one braced list cannot deduce a single element type from QLabel
    // and TClickLabel pointers together.
    for (QWidget *text : {static_cast<QWidget *>(lblVersion), static_cast<QWidget *>(Label2),
                          static_cast<QWidget *>(lblMail), static_cast<QWidget *>(lblLink)})
        texts->addWidget(text, 0, Qt::AlignLeft);
    texts->addSpacing(16);
    texts->addWidget(lblLine1);
    texts->addWidget(lblLine2);
    // The trailing stretch keeps the texts at the top when the dialog is taller than they need.
    texts->addStretch();
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(Image1, 0, Qt::AlignTop);
    // Stretch factor 1 gives any extra width to the texts, not to the fixed 32x32 icon.
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 13, 14);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // Focus starts on OK, so Enter or Space closes the dialog at once.
    btnOk->setFocus();
}

void TAboutForm::lblMailClick()
{
    // The address comes from the label's text, so the shown and the used address cannot differ.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + lblMail->text()));
}

void TAboutForm::lblLinkClick()
{
    // Link is the address ShowAbout stored; the label's caption is not used.
    QDesktopServices::openUrl(QUrl(Link));
}

void ShowAbout(QWidget *parent, const QString &title, const QString &link, const QString &line1,
               const QString &line2)
{
    // The form lives on the stack, so it is destroyed as soon as ExecModal returns.
    TAboutForm form(parent);
    form.setWindowTitle(QStringLiteral("About ") + title);
    form.Link = link;
    // The application icon is scaled to 32x32 to match Image1's fixed size.
    form.Image1->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    // The version is read from the running executable's file, so it follows the built binary
    // rather than any text in the source.
    form.lblVersion->setText(title + QLatin1Char(' ') + GetFileVersion(QCoreApplication::applicationFilePath(), 4));
    form.lblLink->setText(title + QStringLiteral(" on internet"));
    form.lblLine1->setText(line1);
    form.lblLine2->setText(line2);
    ExecModal(form);
}

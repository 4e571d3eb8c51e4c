/*
 * Builds the program's own message box as a fixed-size dialog and shows it. The constructor
 * creates every icon and button hidden. Then applyButtons shows and wires the buttons of the
 * chosen set, showIcon shows one icon, and layOutText measures the wrapped text, lets
 * MessageBoxSize cap it, and fixes the sizes of the text area and the dialog. Esc and the title
 * bar's close button go through reject, which answers with the result applyButtons chose. The free
 * functions create a box, run it modally and delete it.
 */
#include "foundation/msgbox.h"

#include "foundation/translate.h"
#include "platform/core/exceptions.h"
#include "platform/widgets/modal.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <memory>

namespace {

QFont pixelFont(const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

QLabel *iconLabel(QWidget *parent, const char *name, QStyle::StandardPixmap pixmap)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedSize(32, 32);
    label->setPixmap(parent->style()->standardIcon(pixmap).pixmap(32, 32));
    label->hide();
    return label;
}

QPushButton *button(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(97, 28);
    b->hide();
    return b;
}

// The height the text area gives the text: every line wrapped at word
// boundaries, or inside a word wider than the area, as the area lays it out,
// and one pixel more, which the area keeps free below the last line.
int wrappedTextHeight(const QString &text, const QFont &font, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal height = 0;
    // CR LF, a lone CR and LF all become LF. Each paragraph is laid out on its own, and the
    // heights of its wrapped lines are added up.
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                       .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                       .split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // With leading included, each line's height is the full line spacing, not ascent plus
            // descent alone.
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
    }
    return qCeil(height) + 1;
}

} // namespace

MessageBoxSizing MessageBoxSize(int wrappedTextHeight, int screenHeight)
{
    MessageBoxSizing sizing;
    // Divides before multiplying: a 768-pixel screen gives 256 * 2 = 512, and a 1000-pixel one
    // gives 333 * 2 = 666.
    const int limit = screenHeight / 3 * 2;
    sizing.textHeight = wrappedTextHeight;
    if (wrappedTextHeight > limit) {
        sizing.textHeight = limit;
        sizing.scrollBar = true;
    }
    // A 40-pixel text gives max(118, 45 + 40 + 50) = 135. On a 768-pixel screen a 600-pixel text
    // is cut to 512 with a scroll bar, and the box becomes 45 + 512 + 50 = 607 high.
    sizing.clientHeight = qMax(int(TdsMessageBox::DesignedHeight),
                               TdsMessageBox::ButtonPanelHeight + sizing.textHeight + 50);
    return sizing;
}

TdsMessageBox::TdsMessageBox(const QString &text, const QString &caption, int buttons, int icon)
    : m_text(text)
{
    setObjectName(QStringLiteral("dsMessageBox"));
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(pixelFont(QStringLiteral("MS Shell Dlg 2"), 14));

    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    imgQuestion = iconLabel(panel1, "imgQuestion", QStyle::SP_MessageBoxQuestion);
    imgWarning = iconLabel(panel1, "imgWarning", QStyle::SP_MessageBoxWarning);
    imgError = iconLabel(panel1, "imgError", QStyle::SP_MessageBoxCritical);
    imgInfo = iconLabel(panel1, "imgInfo", QStyle::SP_MessageBoxInformation);
    eText = new QPlainTextEdit(panel1);
    eText->setObjectName(QStringLiteral("eText"));
    eText->setReadOnly(true);
    eText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    eText->setFrameShape(QFrame::NoFrame);
    // The text takes focus only by a click, so Tab moves among the buttons alone.
    eText->setFocusPolicy(Qt::ClickFocus);
    eText->setFont(pixelFont(QStringLiteral("Tahoma"), 15));
    eText->setFixedWidth(TextWidth);
    // Without a document margin the area lays the text out at the full TextWidth that
    // wrappedTextHeight measures with.
    eText->document()->setDocumentMargin(0);
    QPalette palette = eText->palette();
    // Base takes the Button colour, so the read-only text sits on the dialog's background instead
    // of an edit field's colour.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    eText->setPalette(palette);

    auto *icons = new QVBoxLayout;
    icons->setContentsMargins(10, 16, 11, 0);
    // The icons stack at the top of the left column, in the same order that showIcon indexes them.
    for (QLabel *image : {imgQuestion, imgWarning, imgError, imgInfo})
        icons->addWidget(image);
    icons->addStretch();
    auto *panel1Layout = new QHBoxLayout(panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->setSpacing(0);
    panel1Layout->addLayout(icons);
    auto *textColumn = new QVBoxLayout;
    textColumn->setContentsMargins(0, 20, 26, 0);
    textColumn->addWidget(eText);
    textColumn->addStretch();
    panel1Layout->addLayout(textColumn);

    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(3);

    auto *panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFixedHeight(ButtonPanelHeight);
    btnHelp = button(panel2, "btnHelp");
    btn1 = button(panel2, "btn1");
    btn2 = button(panel2, "btn2");
    btn3 = button(panel2, "btn3");
    btn4 = button(panel2, "btn4");
    auto *buttonsLayout = new QHBoxLayout(panel2);
    buttonsLayout->setContentsMargins(8, 8, 16, 9);
    buttonsLayout->setSpacing(6);
    buttonsLayout->addWidget(btnHelp);
    buttonsLayout->addStretch();
    // btnHelp sits left of the stretch and applyButtons never shows it. The four result buttons
    // sit on the right, so each set uses the rightmost ones.
    for (QPushButton *b : {btn1, btn2, btn3, btn4})
        buttonsLayout->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel1, 1);
    layout->addWidget(bevel);
    layout->addWidget(panel2);

    // layOutText runs last and sets the dialog's final fixed size.
    applyButtons(buttons);
    showIcon(icon);
    TranslateForm(this);
    TranslateControls(panel2);
    layOutText();
}

void TdsMessageBox::applyButtons(int buttons)
{
    struct Choice
    {
        QPushButton *button;
        const char *caption;
        int result;
    };
    const Choice ok{btn4, "&OK", 1};
    QList<Choice> choices;
    // Each set fills from btn4 leftwards, so the last button of every set is btn4, the default
    // one. Results are 1 OK, 2 Cancel, 6 Yes, 7 No and 8 All. Any other set number shows no
    // button.
    switch (buttons) {
    case 0: choices = {ok}; break;
    case 1: choices = {{btn3, "&OK", 1}, {btn4, "&Cancel", 2}}; break;
    case 2: choices = {{btn3, "&Yes", 6}, {btn4, "&No", 7}}; break;
    case 3: choices = {{btn2, "&Yes", 6}, {btn3, "&No", 7}, {btn4, "&Cancel", 2}}; break;
    case 4: choices = {{btn1, "&Yes", 6}, {btn2, "&No", 7}, {btn3, "&Cancel", 2}, {btn4, "&All", 8}}; break;
    default: break;
    }
    for (const Choice &choice : choices) {
        choice.button->setText(Translate(QLatin1String(choice.caption)));
        choice.button->show();
        const int result = choice.result;
        // The result is copied out of the loop's Choice, so each lambda keeps its own value; done
        // closes the dialog with it.
        connect(choice.button, &QPushButton::clicked, this, [this, result] { done(result); });
    }
    btn4->setDefault(true);
    // Esc and the close button answer OK when OK is all there is, otherwise
    // Cancel: never Yes.
    m_escapeResult = buttons == 0 ? 1 : 2;
}

void TdsMessageBox::showIcon(int icon)
{
    const QList<QLabel *> images{imgQuestion, imgWarning, imgError, imgInfo};
    // Any index outside 0..3, such as -1, leaves every icon hidden.
    if (icon >= 0 && icon < images.size())
        images.at(icon)->show();
}

void TdsMessageBox::layOutText()
{
    const int wrapped = wrappedTextHeight(m_text, eText->font(), TextWidth);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the sizing assumes a 768-pixel screen, which caps the text at 512
    // pixels.
    const MessageBoxSizing sizing = MessageBoxSize(wrapped, screen ? screen->geometry().height() : 768);
    eText->setPlainText(m_text);
    eText->setFixedHeight(sizing.textHeight);
    // Only a capped text gets a vertical scroll bar. Lines wrap, so there is never a horizontal
    // one.
    eText->setVerticalScrollBarPolicy(sizing.scrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    eText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedSize(DesignedWidth, sizing.clientHeight);
}

QList<QPushButton *> TdsMessageBox::VisibleButtons() const
{
    QList<QPushButton *> visible;
    // isHidden reflects each button's own state even before the dialog is shown, so this also
    // works on a box from CreateMessageBox. btnHelp is never listed.
    for (QPushButton *b : {btn1, btn2, btn3, btn4})
        if (!b->isHidden())
            visible << b;
    return visible;
}

int TdsMessageBox::TextHeight() const
{
    // After layOutText this is the fixed height that MessageBoxSize chose.
    return eText->height();
}

void TdsMessageBox::reject()
{
    // QDialog routes both Esc and the window's close button here.
    done(m_escapeResult);
}

TdsMessageBox *CreateMessageBox(const QString &text, const QString &caption, int buttons, int icon)
{
    return new TdsMessageBox(text, caption, buttons, icon);
}

int ShowMessageBox(const QString &text, const QString &caption, int buttons, int icon)
{
    // The unique_ptr deletes the box when ExecModal returns or raises.
    std::unique_ptr<TdsMessageBox> box(CreateMessageBox(text, caption, buttons, icon));
    return ExecModal(*box);
}

void ShowError(const QString &text)
{
    ShowMessageBox(text, Translate(QStringLiteral("Error")), 0, 2);
}

void ShowInfo(const QString &text)
{
    ShowMessageBox(text, Translate(QStringLiteral("Info")), 0, 3);
}

bool Confirm(const QString &text)
{
    // Esc gives 2, so it answers false, the same as No.
    return ShowMessageBox(text, Translate(QStringLiteral("Question")), 2, 0) == 6;
}

void ShowErrorAndAbort(const QString &text)
{
    ShowError(text);
    // Raised only after the modal box has closed, because ShowError returns only then.
    throw EAbort();
}

/*
 * Supplies form controls that share two helpers: one picks bevel colours and one paints nested
 * one-pixel rings. TdsLabel draws border sides, lets a mouse drag select part of its text and
 * copies text through one shared menu. TdsSplitter's handles paint a grip and a button that
 * collapses a neighbouring widget and later restores its remembered size. TdsCustomPanel paints
 * bevels, a border and a caption, or a plain themed look. TdsCheckBox and TdsRadioGroup save and
 * load their state under one ini section, and all five classes are registered with the control
 * registry during static initialisation.
 */
#include "foundation/controls/dsctrls.h"

#include "foundation/utils.h"
#include "platform/streaming/classregistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Each control's key in this section is its objectName, so two controls with the same name read
// and write one value.
const QString SettingsSection = QStringLiteral("MainSettings");

// The colours of a bevel's top-left and bottom-right edges.
std::pair<QColor, QColor> bevelColours(TBevelCut cut, const QPalette &palette, const QColor &flat)
{
    // Lowered puts the dark edge top-left so the area looks sunk, and raised reverses it. Any
    // other cut, bvNone included, gives the flat colour on every edge.
    switch (cut) {
    case bvLowered:
        return {palette.color(QPalette::Dark), palette.color(QPalette::Light)};
    case bvRaised:
        return {palette.color(QPalette::Light), palette.color(QPalette::Dark)};
    default:
        return {flat, flat};
    }
}

// A frame of the given width: top-left edges in one colour, bottom-right in the other.
QRect drawFrame(QPainter &painter, QRect rect, const QColor &topLeft, const QColor &bottomRight, int width)
{
    // Each pass paints one ring and shrinks rect by a pixel on every side, stopping early once
    // rect is empty. A 10x10 rect of width 2 returns the 6x6 rect at (2,2). The right and bottom
    // edges are painted last, so the top-right and bottom-left corner pixels take the bottom-right
    // colour.
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
    return rect;
}

// The bool exists only so the lambda runs before main, registering the five control classes.
const bool controlsRegistered = [] {
    RegisteredControls().Register<TdsLabel>();
    RegisteredControls().Register<TdsSplitter>();
    RegisteredControls().Register<TdsPanel>();
    RegisteredControls().Register<TdsCheckBox>();
    RegisteredControls().Register<TdsRadioGroup>();
    return true;
}();

} // namespace

bool ThemesEnabled(const QWidget *control)
{
    // Any style other than "windows" counts as themed. TdsCustomPanel then skips its classic
    // bevels.
    return control->style()->name() != QLatin1String("windows");
}

QRect DrawBevel(QPainter &painter, const QRect &rect, TBevelCut cut, const QPalette &palette)
{
    if (cut == bvNone)
        return rect;
    // bvNone has already returned, so every other cut draws as either lowered or raised and the
    // flat colour is never used.
    const auto [topLeft, bottomRight] = bevelColours(cut == bvLowered ? bvLowered : bvRaised, palette, QColor());
    return drawFrame(painter, rect, topLeft, bottomRight, 1);
}

// TdsLabel

TdsLabel::TdsLabel(QWidget *parent)
    : QLabel(parent)
{
}

TdsLabel::TdsLabel(const QString &caption, QWidget *parent)
    : QLabel(caption, parent)
{
}

void TdsLabel::SetBorder(TLabelBorder value)
{
    if (value == m_border)
        return;
    m_border = value;
    // The margins and the size hint depend on both the border sides and BorderWidth, so both
    // setters recompute them.
    UpdateMargins();
}

void TdsLabel::SetBorderWidth(int value)
{
    if (value == m_borderWidth)
        return;
    m_borderWidth = value;
    UpdateMargins();
}

void TdsLabel::SetBevelInner(TBevelCut value)
{
    SetAndRepaint(this, m_bevelInner, value);
}

void TdsLabel::SetBevelOuter(TBevelCut value)
{
    SetAndRepaint(this, m_bevelOuter, value);
}

void TdsLabel::SetSelectedText(const QString &value)
{
    // While selection is off, the stored selection is left as it was. Setting the same text again
    // skips the repaint.
    if (!m_canSelectText || value == m_selectedText)
        return;
    m_selectedText = value;
    update();
}

// The text keeps 2 pixels from each bordered side, and BorderWidth from all.
void TdsLabel::UpdateMargins()
{
    // With only a left border and BorderWidth 1, the margins are 3, 1, 1, 1.
    const auto side = [this](TLabelBorderSide s) { return (m_border.testFlag(s) ? 2 : 0) + m_borderWidth; };
    setContentsMargins(side(lbLeft), side(lbTop), side(lbRight), side(lbBottom));
    updateGeometry();
    update();
}

QSize TdsLabel::BorderGrowth() const
{
    // A left and a right border together still add only 4 across, not 8.
    return QSize(m_border & (lbLeft | lbRight) ? 4 : 0, m_border & (lbTop | lbBottom) ? 4 : 0);
}

// The text's own size, grown by 4 pixels across for a left or right border
// and 4 down for a top or bottom one.
QSize TdsLabel::sizeHint() const
{
    // QLabel's hint already counts the contents margins. Taking them out and adding only the
    // growth means BorderWidth never enlarges the hint.
    const QMargins margins = contentsMargins();
    return QLabel::sizeHint() - QSize(margins.left() + margins.right(), margins.top() + margins.bottom())
           + BorderGrowth();
}

QSize TdsLabel::minimumSizeHint() const
{
    // The label is never laid out smaller than its text plus the border growth.
    return sizeHint();
}

void TdsLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    if (m_canSelectText && !m_selectedText.isEmpty()) {
        // The band spans the full height. Its x offsets are measured from the contents rect's
        // left, as the mouse handlers measure them. The selected text is redrawn in white over the
        // highlight.
        const QRect band(contentsRect().left() + m_selectionLeft, 0, m_selectionRight - m_selectionLeft, height());
        painter.fillRect(band, palette().color(QPalette::Highlight));
        painter.setPen(Qt::white);
        painter.drawText(band, Qt::AlignVCenter | Qt::AlignLeft, m_selectedText);
    }
    // Sides with a bvNone bevel are painted in the background colour, so they do not show.
    const QColor flat = palette().color(backgroundRole());
    const auto [outerTopLeft, outerBottomRight] = bevelColours(m_bevelOuter, palette(), flat);
    const auto [innerTopLeft, innerBottomRight] = bevelColours(m_bevelInner, palette(), flat);
    const int w = width();
    const int h = height();
    // Each bordered side gets two lines: the outer one on the widget's edge and the inner one just
    // inside. These fill the 2 pixels of margin kept for that side.
    if (m_border & lbLeft) {
        painter.fillRect(0, 0, 1, h, outerTopLeft);
        painter.fillRect(1, 0, 1, h, innerTopLeft);
    }
    if (m_border & lbTop) {
        painter.fillRect(0, 0, w, 1, outerTopLeft);
        painter.fillRect(0, 1, w, 1, innerTopLeft);
    }
    if (m_border & lbRight) {
        painter.fillRect(w - 2, 0, 1, h, innerBottomRight);
        painter.fillRect(w - 1, 0, 1, h, outerBottomRight);
    }
    if (m_border & lbBottom) {
        painter.fillRect(0, h - 2, w, 1, innerBottomRight);
        painter.fillRect(0, h - 1, w, 1, outerBottomRight);
    }
}

void TdsLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    // A click on the label hands the focus to its buddy after the base handling.
    if (buddy())
        buddy()->setFocus(Qt::MouseFocusReason);
    if (m_canSelectText && event->button() == Qt::LeftButton) {
        // The drag start is kept in contents coordinates, and any old selection is cleared.
        m_dragStart = event->position().toPoint().x() - contentsRect().left();
        SetSelectedText(QString());
    }
}

void TdsLabel::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    // The selection follows the mouse only while the left button alone is held.
    if (m_canSelectText && event->buttons() == Qt::LeftButton)
        SelectBetween(m_dragStart, event->position().toPoint().x() - contentsRect().left());
}

void TdsLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (m_canSelectText && event->button() == Qt::LeftButton)
        SelectBetween(m_dragStart, event->position().toPoint().x() - contentsRect().left());
}

// From the first character whose right edge lies right of the left end to
// the first, from there on, whose right edge lies right of the other end;
// a drag ending beyond the text selects nothing.
void TdsLabel::SelectBetween(int x1, int x2)
{
    // A click without movement keeps the selection that the press cleared.
    if (x1 == x2)
        return;
    if (x1 > x2)
        std::swap(x1, x2);
    const QString caption = text();
    const QFontMetrics metrics(font());
    const auto rightEdge = [&](qsizetype i) { return metrics.horizontalAdvance(caption.left(i + 1)); };
    qsizetype first = 0;
    // With "abc" at 10 pixels a character, x1 = 12 and x2 = 25: first stops at 1 (right edge 20 >
    // 12) and last stops at 2 (30 > 25). The selection is "bc", with the band running from 10 to
    // 30.
    while (first < caption.size() && rightEdge(first) <= x1)
        ++first;
    qsizetype last = first;
    while (last < caption.size() && rightEdge(last) <= x2)
        ++last;
    // An end past the last character's right edge, or a start past it, leaves last at the text's
    // size and clears the selection.
    if (last >= caption.size()) {
        SetSelectedText(QString());
        return;
    }
    // The band starts at the right edge of the character before the first selected one.
    m_selectionLeft = first > 0 ? rightEdge(first - 1) : 0;
    m_selectionRight = rightEdge(last);
    SetSelectedText(caption.mid(first, last - first + 1));
    update();
}

void TdsLabel::contextMenuEvent(QContextMenuEvent *event)
{
    // Only the default policy shows the shared menu; every other policy is left to QLabel.
    if (contextMenuPolicy() != Qt::DefaultContextMenu) {
        QLabel::contextMenuEvent(event);
        return;
    }
    // One menu serves all labels, so it is pointed at this label before exec, which blocks until
    // the menu closes.
    TdsLabelMenu &menu = TdsLabelMenu::Shared();
    menu.SetTarget(this);
    menu.exec(event->globalPos());
}

// TdsLabelMenu

TdsLabelMenu::TdsLabelMenu(QWidget *parent)
    : QMenu(parent)
{
    // The data tag 1 marks the copy item, and ItemClick acts on that tag alone.
    QAction *copy = addAction(QStringLiteral("Kopiraj"));
    copy->setData(1);
    connect(this, &QMenu::triggered, this, &TdsLabelMenu::ItemClick);
}

TdsLabelMenu &TdsLabelMenu::Shared()
{
    // The QPointer drops to null if the menu is deleted, so a later call builds a new one. The
    // menu has no parent and is queued for deletion when the application object is destroyed.
    static QPointer<TdsLabelMenu> menu;
    if (!menu) {
        menu = new TdsLabelMenu;
        QObject::connect(qApp, &QObject::destroyed, menu, &QObject::deleteLater);
    }
    return *menu;
}

void TdsLabelMenu::ItemClick(QAction *action)
{
    // Other actions, or a missing target, do nothing. Otherwise the selection is copied, or the
    // whole text when nothing is selected.
    if (action->data().toInt() != 1 || !m_target)
        return;
    const QString selected = m_target->SelectedText();
    QGuiApplication::clipboard()->setText(selected.isEmpty() ? m_target->text() : selected);
}

// TdsSplitter

TdsSplitter::TdsSplitter(QWidget *parent)
    : TdsSplitter(alTop, parent)
{
}

TdsSplitter::TdsSplitter(TAlign align, QWidget *parent)
    : QSplitter(parent)
    , m_align(align)
{
    setHandleWidth(8);
    setChildrenCollapsible(true);
    // Top and bottom alignment stack the widgets vertically; left and right place them side by
    // side.
    SetAlign(align);
}

void TdsSplitter::SetAlign(TAlign value)
{
    m_align = value;
    setOrientation(value == alTop || value == alBottom ? Qt::Vertical : Qt::Horizontal);
    // the bars never show a resize cursor
    for (int i = 0; i < count(); ++i)
        handle(i)->setCursor(Qt::ArrowCursor);
}

void TdsSplitter::SetShowGrip(bool value)
{
    // Handles are repainted so the grip appears or disappears at once.
    m_showGrip = value;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

void TdsSplitter::SetGripType(TGripType value)
{
    // Handles are repainted so the new grip style shows at once.
    m_gripType = value;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

QRect TdsSplitter::ButtonRect(const QRect &bar, bool verticalBar)
{
    // The button is 30 pixels long, centred along the bar and inset 2 pixels across it. On a bar 8
    // wide and 200 tall, the button spans 4 pixels across and runs from centre - 15 to centre +
    // 15.
    const QPoint centre = bar.center();
    if (verticalBar)
        return QRect(bar.left() + 2, centre.y() - 15, bar.width() - 4, 30);
    return QRect(centre.x() - 15, bar.top() + 2, 30, bar.height() - 4);
}

QPolygon TdsSplitter::Triangle(const QRect &button, TAlign align, bool collapsed)
{
    // The table is indexed by the align value, so a collapsed bar's triangle points the opposite
    // way to an open one.
    static const TAlign opposite[] = {alBottom, alTop, alRight, alLeft};
    const TAlign towards = collapsed ? opposite[align] : align;
    const QPoint c = button.center();
    // Each triangle is 8 pixels wide and 4 deep around the button's centre, with its point facing
    // the chosen way.
    switch (towards) {
    case alTop:
        return QPolygon({QPoint(c.x(), c.y() - 2), QPoint(c.x() + 4, c.y() + 2), QPoint(c.x() - 4, c.y() + 2)});
    case alBottom:
        return QPolygon({QPoint(c.x(), c.y() + 2), QPoint(c.x() - 4, c.y() - 2), QPoint(c.x() + 4, c.y() - 2)});
    case alLeft:
        return QPolygon({QPoint(c.x() - 2, c.y()), QPoint(c.x() + 2, c.y() - 4), QPoint(c.x() + 2, c.y() + 4)});
    case alRight:
        return QPolygon({QPoint(c.x() + 2, c.y()), QPoint(c.x() - 2, c.y() + 4), QPoint(c.x() - 2, c.y() - 4)});
    }
    return QPolygon();
}

QWidget *TdsSplitter::Neighbour(int handleIndex) const
{
    // With top or left alignment, the neighbour is the widget before the handle; otherwise it is
    // the widget at the handle's index. Handle 0 never has a neighbour, and a hidden or disabled
    // widget counts as none.
    const int index = m_align == alTop || m_align == alLeft ? handleIndex - 1 : handleIndex;
    QWidget *neighbour = handleIndex > 0 ? widget(index) : nullptr;
    return neighbour && neighbour->isVisible() && neighbour->isEnabled() ? neighbour : nullptr;
}

bool TdsSplitter::Collapsed(int handleIndex) const
{
    QWidget *neighbour = Neighbour(handleIndex);
    // Collapsed needs both a remembered size for this handle and a current size of 0, so dragging
    // a widget to 0 by hand does not count.
    return neighbour && m_collapsedSizes.contains(handleIndex) && sizes().value(indexOf(neighbour)) == 0;
}

void TdsSplitter::ToggleCollapsed(int handleIndex)
{
    QWidget *neighbour = Neighbour(handleIndex);
    if (!neighbour)
        return;
    const int index = indexOf(neighbour);
    // The widget on the other side of the handle gains or loses the space.
    const int other = index == handleIndex ? handleIndex - 1 : handleIndex;
    QList<int> lengths = sizes();
    if (Collapsed(handleIndex)) {
        // The remembered size is capped by the pair's current total. If 120 was remembered and the
        // other widget now holds 300, the result is 120 and 180; if it holds only 80, the result
        // is 80 and 0. take also forgets the size.
        const int restored = qMin(m_collapsedSizes.take(handleIndex), lengths[index] + lengths[other]);
        lengths[other] -= restored - lengths[index];
        lengths[index] = restored;
    } else {
        // The current length is remembered under the handle's index and handed to the other
        // widget.
        m_collapsedSizes.insert(handleIndex, lengths[index]);
        lengths[other] += lengths[index];
        lengths[index] = 0;
    }
    setSizes(lengths);
    // The handle is repainted so its triangle flips.
    handle(handleIndex)->update();
}

QSplitterHandle *TdsSplitter::createHandle()
{
    auto *bar = new TdsSplitterHandle(orientation(), this);
    // New bars get the arrow cursor; SetAlign resets bars that already exist.
    bar->setCursor(Qt::ArrowCursor);
    return bar;
}

TdsSplitterHandle::TdsSplitterHandle(Qt::Orientation orientation, TdsSplitter *parent)
    : QSplitterHandle(orientation, parent)
{
    setAttribute(Qt::WA_Hover);
}

int TdsSplitterHandle::Index() const
{
    // Handle indices follow the splitter's widget indices, and -1 means the handle was not found.
    for (int i = 0; i < splitter()->count(); ++i)
        if (splitter()->handle(i) == this)
            return i;
    return -1;
}

QRect TdsSplitterHandle::Button() const
{
    // A horizontal splitter has tall bars, so its button runs along their height.
    return TdsSplitter::ButtonRect(rect(), orientation() == Qt::Horizontal);
}

void TdsSplitterHandle::paintEvent(QPaintEvent *event)
{
    const TdsSplitter *owner = Owner();
    // Without the grip, the handle keeps the default look and has no button drawn.
    if (!owner->ShowGrip()) {
        QSplitterHandle::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QPalette &colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Button));
    // The outer ring looks sunk. The inner raised ring is left off while the bar is pressed, so a
    // pressed bar looks pushed in.
    QRect inner = drawFrame(painter, rect(), colours.color(QPalette::Dark), colours.color(QPalette::Light), 1);
    if (!m_pressed)
        drawFrame(painter, inner, colours.color(QPalette::Light), colours.color(QPalette::Dark), 1);

    const bool raised = owner->GripType() == TdsSplitter::gtRaised;
    const QColor first = raised ? QColor(Qt::white) : QColor(Qt::gray);
    const QColor second = raised ? QColor(Qt::gray) : QColor(Qt::white);
    // A dot pair is placed every 4 pixels, starting 2 pixels in, with the second dot offset by one
    // pixel. A bar 8 pixels wide fits (8 - 2) / 4 = 1 column.
    for (int i = 0; i < (width() - 2) / 4; ++i)
        for (int j = 0; j < (height() - 2) / 4; ++j) {
            painter.fillRect(4 * i + 2, 4 * j + 2, 2, 2, first);
            painter.fillRect(4 * i + 3, 4 * j + 3, 2, 2, second);
        }

    // The button is painted over the dots. Its triangle uses the highlight colour while hovered.
    const QRect button = Button();
    painter.fillRect(button, colours.color(QPalette::Button));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_hovered ? colours.color(QPalette::Highlight) : colours.color(QPalette::Mid));
    painter.drawPolygon(TdsSplitter::Triangle(button, owner->Align(), owner->Collapsed(Index())));
}

void TdsSplitterHandle::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    update();
    // A press on the button does not start a drag; a press anywhere else goes to QSplitterHandle.
    if (!Button().contains(event->position().toPoint()))
        QSplitterHandle::mousePressEvent(event);
}

void TdsSplitterHandle::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    update();
    // A release on the button toggles the neighbour, wherever the press began.
    if (Button().contains(event->position().toPoint()))
        Owner()->ToggleCollapsed(Index());
    else
        QSplitterHandle::mouseReleaseEvent(event);
}

void TdsSplitterHandle::enterEvent(QEnterEvent *event)
{
    // The hover flag only sets the triangle's colour.
    m_hovered = true;
    update();
    QSplitterHandle::enterEvent(event);
}

void TdsSplitterHandle::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QSplitterHandle::leaveEvent(event);
}

// TdsCustomPanel

TdsCustomPanel::TdsCustomPanel(QWidget *parent)
    : QWidget(parent)
{
}

void TdsCustomPanel::SetBevelOuter(TBevelCut value)
{
    SetAndRepaint(this, m_bevelOuter, value);
}

void TdsCustomPanel::SetBevelInner(TBevelCut value)
{
    SetAndRepaint(this, m_bevelInner, value);
}

void TdsCustomPanel::SetBevelWidth(int value)
{
    SetAndRepaint(this, m_bevelWidth, value);
}

void TdsCustomPanel::SetBorderWidth(int value)
{
    SetAndRepaint(this, m_borderWidth, value);
}

void TdsCustomPanel::SetCaption(const QString &value)
{
    m_caption = value;
    update();
}

void TdsCustomPanel::SetAlignment(Qt::Alignment value)
{
    SetAndRepaint(this, m_alignment, value);
}

void TdsCustomPanel::SetColor(const QColor &value)
{
    m_color = value;
    update();
}

QRect TdsCustomPanel::DrawFrame(QPainter &painter, QRect rect, TBevelCut cut, int width) const
{
    if (cut == bvNone)
        return rect;
    const auto [topLeft, bottomRight] = bevelColours(cut == bvLowered ? bvLowered : bvRaised, palette(), QColor());
    return drawFrame(painter, rect, topLeft, bottomRight, width);
}

void TdsCustomPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An invalid colour, such as a default QColor, falls back to the palette's Window colour.
    const QColor colour = m_color.isValid() ? m_color : palette().color(QPalette::Window);
    QRect rest = rect();
    const bool themes = ThemesEnabled(this);
    // In the classic style the outer bevel, a border in the panel colour and the inner bevel are
    // painted in turn, each inside the last. BevelWidth 1 and BorderWidth 2 with both bevels inset
    // the fill by 4 pixels a side. Themed styles replace all of this with one Mid line when either
    // bevel is set.
    if (!themes) {
        rest = DrawFrame(painter, rest, m_bevelOuter, m_bevelWidth);
        rest = drawFrame(painter, rest, colour, colour, m_borderWidth);
        rest = DrawFrame(painter, rest, m_bevelInner, m_bevelWidth);
    }
    painter.fillRect(rest, colour);
    if (themes && (m_bevelOuter != bvNone || m_bevelInner != bvNone))
        drawFrame(painter, rest, palette().color(QPalette::Mid), palette().color(QPalette::Mid), 1);
    if (m_caption.isEmpty())
        return;
    // The caption fills one font-height line centred down the panel, and only the horizontal part
    // of the alignment is kept.
    const int band = painter.fontMetrics().height();
    const QRect line(rest.left(), rest.top() + (rest.height() - band) / 2, rest.width(), band);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(line, int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextExpandTabs,
                     m_caption);
}

// TdsCheckBox

TdsCheckBox::TdsCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    // Background filling lets the Window colour set by ShowFocus show behind the box.
    setAutoFillBackground(true);
}

void TdsCheckBox::SaveSettings(TIniFile &ini) const
{
    ini.WriteBool(SettingsSection, objectName(), isChecked());
}

void TdsCheckBox::LoadSettings(const TIniFile &ini)
{
    // A missing key keeps the current state.
    setChecked(ini.ReadBool(SettingsSection, objectName(), isChecked()));
}

void TdsCheckBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter move the focus on, through FocusNextControl with m_nextControl, instead
        // of reaching the check box.
        FocusNextControl(this, m_nextControl);
        return;
    }
    QCheckBox::keyPressEvent(event);
}

void TdsCheckBox::focusInEvent(QFocusEvent *event)
{
    QCheckBox::focusInEvent(event);
    ShowFocus(true);
}

void TdsCheckBox::focusOutEvent(QFocusEvent *event)
{
    QCheckBox::focusOutEvent(event);
    ShowFocus(false);
}

// The box takes the tooltip colour while it has the focus.
void TdsCheckBox::ShowFocus(bool focused)
{
    QPalette colours = palette();
    const QPalette standard = QApplication::palette(this);
    // Focus out restores the application's Window colour, replacing any other colour the box had.
    // The text colour is reset to the standard one either way.
    colours.setColor(QPalette::Window, focused ? standard.color(QPalette::ToolTipBase) : standard.color(QPalette::Window));
    colours.setColor(QPalette::WindowText, standard.color(QPalette::WindowText));
    setPalette(colours);
}

// TdsRadioGroup

TdsRadioGroup::TdsRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_buttons(new QButtonGroup(this))
{
    // The layout belongs to the group, and SetItems adds each new button to it.
    new QVBoxLayout(this);
}

QStringList TdsRadioGroup::Items() const
{
    QStringList items;
    for (QAbstractButton *button : m_buttons->buttons())
        items.append(button->text());
    return items;
}

void TdsRadioGroup::SetItems(const QStringList &items)
{
    // The old buttons are deleted, and the new ones take ids 0 to n - 1 in list order.
    qDeleteAll(m_buttons->buttons());
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        m_buttons->addButton(button, i);
        layout()->addWidget(button);
    }
}

int TdsRadioGroup::ItemIndex() const
{
    // -1 when no button is checked.
    return m_buttons->checkedId();
}

void TdsRadioGroup::SetItemIndex(int index)
{
    // An index with no button, such as -1, unchecks them all. Exclusivity is turned off first
    // because an exclusive group will not uncheck its checked button.
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    m_buttons->setExclusive(false);
    for (QAbstractButton *button : m_buttons->buttons())
        button->setChecked(false);
    m_buttons->setExclusive(true);
}

void TdsRadioGroup::SaveSettings(TIniFile &ini) const
{
    // Writes -1 when nothing is checked, so loading it again clears the group.
    ini.WriteInteger(SettingsSection, objectName(), ItemIndex());
}

void TdsRadioGroup::LoadSettings(const TIniFile &ini)
{
    // A missing key keeps the current choice.
    SetItemIndex(ini.ReadInteger(SettingsSection, objectName(), ItemIndex()));
}

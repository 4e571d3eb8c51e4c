#pragma once

#include "platform/ini/inifile.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

class QButtonGroup;
class QRadioButton;

// How a bevel looks: cut in, standing out, or a flat band.
enum TBevelCut : quint8 { bvNone, bvLowered, bvRaised, bvSpace };

// Stores a new value of a property and repaints the control, only when the
// value changes.
template <typename T>
void SetAndRepaint(QWidget *control, T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    control->update();
}

// Whether a control is drawn by a styled look (the counterpart of visual
// themes) rather than the classic Windows one.
bool ThemesEnabled(const QWidget *control);

// Draws a one-pixel bevel just inside rect: lowered is shadowed at its top
// and left, raised and space at its bottom and right. Returns rect less
// that pixel; bvNone draws nothing and returns rect.
QRect DrawBevel(QPainter &painter, const QRect &rect, TBevelCut cut, const QPalette &palette);

// A control that can keep its value in the section "MainSettings" of an ini
// file, under its object name.
class IdsSettingsControl
{
public:
    virtual ~IdsSettingsControl() = default;
    virtual int SettingsOption() const { return 0; }
    virtual void SaveSettings(TIniFile &ini) const = 0;
    // A missing key keeps the current value.
    virtual void LoadSettings(const TIniFile &ini) = 0;
    virtual QWidget *SettingsControl() = 0;
};

// A label with borders on chosen sides and, when asked, text that can be
// selected with the mouse; its context menu copies the selection (or the
// whole caption).
class TdsLabel : public QLabel
{
    Q_OBJECT
public:
    enum TLabelBorderSide : quint8 { lbLeft = 1, lbTop = 2, lbRight = 4, lbBottom = 8 };
    Q_DECLARE_FLAGS(TLabelBorder, TLabelBorderSide)

    explicit TdsLabel(QWidget *parent = nullptr);
    explicit TdsLabel(const QString &caption, QWidget *parent = nullptr);

    TLabelBorder Border() const { return m_border; }
    void SetBorder(TLabelBorder value);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    bool CanSelectText() const { return m_canSelectText; }
    void SetCanSelectText(bool value) { m_canSelectText = value; }
    QString SelectedText() const { return m_selectedText; }
    // Changes only when text can be selected.
    void SetSelectedText(const QString &value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void UpdateMargins();
    void SelectBetween(int x1, int x2);
    QSize BorderGrowth() const;

    TLabelBorder m_border;
    int m_borderWidth = 0;
    TBevelCut m_bevelInner = bvRaised;
    TBevelCut m_bevelOuter = bvLowered;
    bool m_canSelectText = false;
    QString m_selectedText;
    int m_dragStart = 0;
    int m_selectionLeft = 0;
    int m_selectionRight = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TdsLabel::TLabelBorder)

// The context menu of labels: "Kopiraj" puts the label's selected text, or
// its caption when nothing is selected, on the clipboard.
class TdsLabelMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TdsLabelMenu(QWidget *parent = nullptr);

    // The menu labels share.
    static TdsLabelMenu &Shared();

    TdsLabel *Target() const { return m_target; }
    void SetTarget(TdsLabel *label) { m_target = label; }

private:
    void ItemClick(QAction *action);

    QPointer<TdsLabel> m_target;
};

// A splitter whose bars show a grip of dots and a button that collapses
// the neighbour on the splitter's aligned side, and restores it.
class TdsSplitter : public QSplitter
{
    Q_OBJECT
public:
    // The side of each bar its neighbour is on.
    enum TAlign : quint8 { alTop, alBottom, alLeft, alRight };
    enum TGripType : quint8 { gtRaised, gtSunken };

    explicit TdsSplitter(QWidget *parent = nullptr);
    explicit TdsSplitter(TAlign align, QWidget *parent = nullptr);

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign value);
    bool ShowGrip() const { return m_showGrip; }
    void SetShowGrip(bool value);
    TGripType GripType() const { return m_gripType; }
    void SetGripType(TGripType value);

    // The button of a bar: 30 pixels along it, in its middle, 2 pixels in
    // from its sides; and the corners of its triangle, 8 pixels wide and 4
    // deep, pointing at the neighbour, or away from it while collapsed.
    static QRect ButtonRect(const QRect &bar, bool verticalBar);
    static QPolygon Triangle(const QRect &button, TAlign align, bool collapsed);

    // The control the bar at index collapses: the visible and enabled one
    // on its aligned side, or none.
    QWidget *Neighbour(int handleIndex) const;
    bool Collapsed(int handleIndex) const;
    // Collapses the neighbour, or gives it back the size it had.
    void ToggleCollapsed(int handleIndex);

protected:
    QSplitterHandle *createHandle() override;

private:
    TAlign m_align;
    bool m_showGrip = true;
    TGripType m_gripType = gtRaised;
    QHash<int, int> m_collapsedSizes;   // by bar: the neighbour's size before it collapsed
};

class TdsSplitterHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    TdsSplitterHandle(Qt::Orientation orientation, TdsSplitter *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TdsSplitter *Owner() const { return static_cast<TdsSplitter *>(splitter()); }
    int Index() const;
    QRect Button() const;

    bool m_pressed = false;
    bool m_hovered = false;
};

// A panel that draws its bevels and border in the classic way, and a
// one-pixel outline in place of them under a styled look, with its caption
// in a band as high as a line of text.
class TdsCustomPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TdsCustomPanel(QWidget *parent = nullptr);

    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut value);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect DrawFrame(QPainter &painter, QRect rect, TBevelCut cut, int width) const;

    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QColor m_color;
};

class TdsPanel : public TdsCustomPanel
{
    Q_OBJECT
public:
    using TdsCustomPanel::TdsCustomPanel;
};

// A check box that moves the focus on with Enter, shows when it has the
// focus, and can keep its state in an ini file.
class TdsCheckBox : public QCheckBox, public IdsSettingsControl
{
    Q_OBJECT
public:
    explicit TdsCheckBox(QWidget *parent = nullptr);

    // Where Enter moves the focus; none: the next control in tab order.
    QWidget *NextControl() const { return m_nextControl; }
    void SetNextControl(QWidget *control) { m_nextControl = control; }

    void SaveSettings(TIniFile &ini) const override;
    void LoadSettings(const TIniFile &ini) override;
    QWidget *SettingsControl() override { return this; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void ShowFocus(bool focused);

    QPointer<QWidget> m_nextControl;
};

// A framed group of radio buttons, one per item, with the index of the
// checked one; it can keep that index in an ini file.
class TdsRadioGroup : public QGroupBox, public IdsSettingsControl
{
    Q_OBJECT
public:
    explicit TdsRadioGroup(QWidget *parent = nullptr);

    QStringList Items() const;
    void SetItems(const QStringList &items);
    // -1 when none is checked.
    int ItemIndex() const;
    void SetItemIndex(int index);

    void SaveSettings(TIniFile &ini) const override;
    void LoadSettings(const TIniFile &ini) override;
    QWidget *SettingsControl() override { return this; }

private:
    QButtonGroup *m_buttons;
};

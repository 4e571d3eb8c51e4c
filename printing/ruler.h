#pragma once

#include "foundation/controls/dsctrls.h"

#include <QBrush>
#include <QPen>
#include <QWidget>

#include <functional>

class TdsRuler;

enum TdsRulerAlignment : quint8 { raLeftUp, raRightDown };
enum TdsRulerType : quint8 { rtHoriz, rtVert };
enum TGMeasureUnit : quint8 { muMM, muInch, muPonits };

using TOnDrawBackground = std::function<void(TdsRuler *sender, QPainter &canvas)>;

// A horizontal or vertical ruler from RulerStart to RulerEnd: numbered long
// ticks every LongUnit, chosen from 1, 2, 5, 10, 20, 50, ... so that the
// labels never crowd, and unnumbered half ticks between them. It can show
// a hair at a position and a hint with the value under the mouse.
class TdsRuler : public QWidget
{
    Q_OBJECT
public:
    explicit TdsRuler(QWidget *parent = nullptr);

    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    const QPen &Pen() const { return m_pen; }
    void SetPen(const QPen &value);
    const QBrush &Brush() const { return m_brush; }
    void SetBrush(const QBrush &value);
    // The side the ticks stand on: the right or bottom edge for raRightDown.
    TdsRulerAlignment RulerAlignment() const { return m_alignment; }
    void SetRulerAlignment(TdsRulerAlignment value);
    // A value equal to the other end is ignored.
    int RulerStart() const { return m_rulerStart; }
    void SetRulerStart(int value);
    int RulerEnd() const { return m_rulerEnd; }
    void SetRulerEnd(int value);
    // Units drawn before the start and after the end.
    int RulerStartMargin() const { return m_startMargin; }
    void SetRulerStartMargin(int value);
    int RulerEndMargin() const { return m_endMargin; }
    void SetRulerEndMargin(int value);
    // Kept only: the values mean whatever RulerStart and RulerEnd mean.
    TGMeasureUnit MeasureUnit() const { return m_measureUnit; }
    void SetMeasureUnit(TGMeasureUnit value) { m_measureUnit = value; }
    TdsRulerType RulerType() const { return m_type; }
    void SetRulerType(TdsRulerType value);
    bool ShowPositionHint() const { return m_showPositionHint; }
    void SetShowPositionHint(bool value) { m_showPositionHint = value; }
    bool DrawPositionHair() const { return m_drawHair; }
    void SetDrawPositionHair(bool value);
    QColor HairColor() const { return m_hairColor; }
    void SetHairColor(const QColor &value);

    TOnDrawBackground OnDrawBackGround;
    std::function<void(TdsRuler *sender)> OnMouseLeave;

    // Worked out by CalcUnits, which every paint runs.
    int LongUnit() const { return m_longUnit; }
    double PixelsPerUnit() const { return m_pixelsPerUnit; }
    int Span() const { return m_span; }
    int TickCount() const { return m_tickCount; }
    int HairPos() const { return m_hairPos; }
    void CalcUnits();

    // Pixel of a value counted from RulerStart, and back.
    int ValueToPosition(double value) const;
    double PositionToValue(int position) const;
    // Moves the hair to a pixel position.
    void MoveHair(int position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void DoMouseLeave();

private:
    int Length() const;
    void DrawBackground(QPainter &painter);
    void DrawTicks(QPainter &painter);
    void DrawHair(QPainter &painter) const;

    TBevelCut m_bevelInner = bvLowered;
    TBevelCut m_bevelOuter = bvNone;
    QPen m_pen;
    QBrush m_brush = QBrush(Qt::white);
    TdsRulerAlignment m_alignment = raRightDown;
    int m_rulerStart = 0;
    int m_rulerEnd = 100;
    int m_startMargin = 0;
    int m_endMargin = 0;
    TGMeasureUnit m_measureUnit = muMM;
    TdsRulerType m_type = rtHoriz;
    bool m_showPositionHint = false;
    bool m_drawHair = false;
    QColor m_hairColor = Qt::red;

    int m_longUnit = 1;
    double m_pixelsPerUnit = 0;
    int m_span = 0;
    int m_tickCount = 0;
    int m_hairPos = -100;
};

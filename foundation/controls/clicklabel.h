#pragma once

#include <QLabel>

// A label that acts on a click, like a link: the hand cursor, and clicked
// on a left click inside it, or on Return, Enter or Space while it has the
// focus (give it a focus policy to reach it by keyboard).
class TClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TClickLabel(const QString &text = {}, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pressed = false;
};

#pragma once

#include <QList>
#include <QPoint>
#include <QSplitter>
#include <QSplitterHandle>

// A splitter whose bar shows a grip of five dots in its middle.
class TSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit TSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Where the five 2 x 2 dots of a bar's grip start: from the middle of
    // the bar, 3 pixels apart, downwards on an upright bar (verticalBar),
    // rightwards on a lying one.
    static QList<QPoint> GripDots(const QRect &bar, bool verticalBar);

protected:
    QSplitterHandle *createHandle() override;
};

class TSplitterHandle : public QSplitterHandle
{
    Q_OBJECT
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *event) override;
};

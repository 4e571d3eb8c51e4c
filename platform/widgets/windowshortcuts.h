#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// Gives a window's action shortcuts precedence over the key maps of the
// widgets inside it: an editor that binds Ctrl+L or Ctrl+T itself would
// otherwise take those keys while it has the focus. A key that one of the
// window's actions has as a shortcut always goes to that action, and never
// to the widget, also while the action is disabled.
class WindowShortcuts : public QObject
{
    Q_OBJECT
public:
    // Watches the keys of window's widgets for as long as window lives.
    explicit WindowShortcuts(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsActionShortcut(const QKeyEvent &key) const;

    QWidget *m_window;
};

#include "platform/widgets/windowshortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

WindowShortcuts::WindowShortcuts(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // Widgets ask first whether they want a key themselves (ShortcutOverride),
    // and that question goes to whichever widget has the focus.
    qApp->installEventFilter(this);
}

bool WindowShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType()
        || static_cast<QWidget *>(watched)->window() != m_window)
        return false;
    if (!IsActionShortcut(*static_cast<QKeyEvent *>(event)))
        return false;
    // Unanswered, the key goes on to the window's shortcut. It arrives as a
    // key press only when its action is disabled: then it does nothing.
    event->ignore();
    return true;
}

bool WindowShortcuts::IsActionShortcut(const QKeyEvent &key) const
{
    const QKeySequence pressed(key.keyCombination());
    const QList<QAction *> actions = m_window->findChildren<QAction *>();
    return std::any_of(actions.cbegin(), actions.cend(),
                       [&](const QAction *action) { return action->shortcuts().contains(pressed); });
}

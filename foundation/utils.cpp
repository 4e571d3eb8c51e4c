/*
 * Version numbers for the program's own file, and keyboard navigation across tab pages.
 * TFileVersionInfo reads the application version, falling back to TARVEL_VERSION, and
 * GetFileVersion formats it. FocusNextControl walks the focus chain and calls SelectNextTabPage
 * when it reaches the window, with canTakeFocus deciding which widget may take the focus.
 */
#include "foundation/utils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTabWidget>
#include <QWidget>

TFileVersionInfo::TFileVersionInfo(const QString &fileName)
{
    if (QFileInfo(fileName) != QFileInfo(QCoreApplication::applicationFilePath()))
        return;
    // the application's version, which the program sets from its build
    const QString version = QCoreApplication::applicationVersion();
    // Each dotted part fills one field in order: "2.5.1" gives 2, 5, 1, 0, and toUShort turns a
    // non-number or anything over 65535 into 0.
    const QStringList parts = (version.isEmpty() ? QStringLiteral(TARVEL_VERSION) : version).split(QLatin1Char('.'));
    quint16 *fields[] = {&Major, &Minor, &Release, &Build};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        *fields[i] = parts.at(i).toUShort();
}

QString GetFileVersion(const QString &fileName, int parts)
{
    const TFileVersionInfo info(fileName);
    const quint16 numbers[] = {info.Major, info.Minor, info.Release, info.Build};
    QStringList text;
    // parts is capped at 4; 0 or less gives an empty string.
    for (int i = 0; i < qMin(parts, 4); ++i)
        text << QString::number(numbers[i]);
    return text.join(QLatin1Char('.'));
}

bool SelectNextTabPage(QWidget *control)
{
    for (QWidget *parent = control ? control->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(parent);
        if (!tabs || tabs->count() <= 1)
            continue;
        // From the last page the search starts again at 0, but it never runs past the end, so
        // hidden pages up to the end send it on to the next tab widget out.
        const int candidate = tabs->currentIndex() + 1 >= tabs->count() ? 0 : tabs->currentIndex() + 1;
        for (int i = candidate; i < tabs->count(); ++i) {
            if (tabs->isTabVisible(i)) {
                tabs->setCurrentIndex(i);
                return true;
            }
        }
    }
    return false;
}

namespace {

bool canTakeFocus(const QWidget *w, const QWidget *control)
{
    // Being visible to the window excludes controls on hidden tab pages, and the ancestry test
    // excludes the control's own children.
    return w != control && !control->isAncestorOf(w) && w->isVisibleTo(w->window()) && w->isEnabled()
        && (w->focusPolicy() & Qt::TabFocus);
}

} // namespace

void FocusNextControl(QWidget *control, QWidget *target)
{
    if (target) {
        target->setFocus(Qt::TabFocusReason);
        return;
    }
    bool switched = false;
    for (QWidget *w = control->nextInFocusChain(); w && w != control; w = w->nextInFocusChain()) {
        // The chain passes through the window widget when the tab order wraps; there the next page
        // is tried once, and failing that the search goes on from the first control.
        if (!switched && w == control->window()) {
            // the tab order ran out: the next page, if there is one, takes the focus
            if (SelectNextTabPage(control))
                return;
            switched = true;
        }
        if (canTakeFocus(w, control)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

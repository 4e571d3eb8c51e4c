/*
 * Reads ini values, and saves and restores a window's placement as a text of numbers separated by
 * "|". SaveFormPlacement stores the text from FormPlacementToString under the form's object name
 * in section FormPlacement. LoadFormPlacement reads that text back and passes it to
 * ApplyFormPlacement, which checks each number against the primary screen's virtual desktop before
 * using it.
 */
#include "foundation/iniutils.h"

#include "platform/ini/inifile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

const QString placementSection = QStringLiteral("FormPlacement");

QRect desktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen the rectangle is null: its right edge lies left of its left edge and
    // its width is 0, so no position and no size pass the checks.
    return screen ? screen->virtualGeometry() : QRect();
}

} // namespace

QString GetIniFileName()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return program.path() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".ini");
}

QString ReadIniString(const QString &fileName, const QString &section, const QString &key,
                      const QString &defaultValue)
{
    // A longer value is cut to its first 4096 characters.
    return TIniFile(fileName).ReadString(section, key, defaultValue).left(4096);
}

QString FormPlacementToString(const QWidget *form)
{
    // A maximised or minimised window's geometry is not its normal one, so the normal geometry is
    // stored. A window at 100,50 of 800x600 gives "100|50|900|650|0".
    const QRect normal = form->isMaximized() || form->isMinimized() ? form->normalGeometry() : form->geometry();
    const QPoint position = form->isMaximized() || form->isMinimized() ? normal.topLeft() : form->pos();
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(position.x())
        .arg(position.y())
        .arg(position.x() + normal.width())
        .arg(position.y() + normal.height())
        .arg(form->isMaximized() ? 1 : 0);
}

void ApplyFormPlacement(QWidget *form, const QString &text)
{
    if (text.isEmpty())
        return;
    // Reading stops at the first part that is not an integer, so "100|x|900" applies only the left
    // edge.
    const QStringList parts = QString(text).replace(QLatin1Char(';'), QLatin1Char('|')).split(QLatin1Char('|'));
    const QRect area = desktop();
    QList<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            break;
        numbers << n;
    }
    // what was read before a part that is not a number is still applied
    QPoint position = form->pos();
    if (numbers.size() >= 1 && numbers[0] >= area.left() && numbers[0] <= area.right())
        position.setX(numbers[0]);
    if (numbers.size() >= 2 && numbers[1] >= area.top() && numbers[1] <= area.bottom())
        position.setY(numbers[1]);
    form->move(position);
    if (numbers.size() >= 3) {
        // The size comes from the stored edges even when the stored left was refused;
        // "100|50|900|650|1" gives 800 by 600, then maximised.
        const int width = numbers[2] - numbers[0];
        if (width > 0 && width <= area.width())
            form->resize(width, form->height());
    }
    if (numbers.size() >= 4) {
        const int height = numbers[3] - numbers[1];
        if (height > 0 && height <= area.height())
            form->resize(form->width(), height);
    }
    if (numbers.size() >= 5 && numbers[4] == 1)
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
}

void SaveFormPlacement(const QWidget *form, TIniFile &ini)
{
    ini.WriteString(placementSection, form->objectName(), FormPlacementToString(form));
}

void LoadFormPlacement(QWidget *form, const TIniFile &ini)
{
    ApplyFormPlacement(form, ini.ReadString(placementSection, form->objectName(), QString()));
}

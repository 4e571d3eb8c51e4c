#pragma once

#include <QList>
#include <QString>

class QWidget;

// The version of a file: major, minor, release, build. Only the program's
// own file carries one (the version it was built as); other files give zeros.
class TFileVersionInfo
{
public:
    TFileVersionInfo() = default;
    explicit TFileVersionInfo(const QString &fileName);

    quint16 Major = 0;
    quint16 Minor = 0;
    quint16 Release = 0;
    quint16 Build = 0;
};

// The first parts (1 to 4) of a file's version joined by "."; empty for 0 parts.
QString GetFileVersion(const QString &fileName, int parts);

// Frees every object of the list, last first; the list keeps its (now
// dangling) entries for the caller to clear.
template <typename T>
void FreeListObjects(const QList<T *> &list)
{
    for (auto i = list.size(); i-- > 0;)
        delete list.at(i);
}

// Makes the next page with a visible tab current in the nearest tab widget
// around control that has more than one page; false when none switched.
bool SelectNextTabPage(QWidget *control);

// Focuses target, or else the next control after control in tab order,
// switching to the next tab page when the order runs out.
void FocusNextControl(QWidget *control, QWidget *target = nullptr);

/*
 * Resolves a relative path below a base folder (or below "/" when the path starts with a slash)
 * one name at a time. Each name is taken as it exists or, failing that, as the folder entry equal
 * to it without regard to case.
 */
#include "data/btrieve/btrvtableio.h"

#include <QDir>
#include <QFileInfo>

namespace BtrvIO {

QString FindIgnoringCase(const QString &base, const QString &relative)
{
    QString path = base;
    if (relative.startsWith(QLatin1Char('/')))
        path = QStringLiteral("/");
    const QStringList names = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Stays false after a name matches no entry, so later names are appended as given without
    // listing folders that cannot exist.
    bool searching = true;
    for (const QString &name : names) {
        QString found = name;
        if (searching && !QFileInfo::exists(QDir(path).filePath(name))) {
            searching = false;
            const QStringList entries = QDir(path.isEmpty() ? QStringLiteral(".") : path)
                                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    searching = true;
                    break;
                }
            }
        }
        path = path.isEmpty() ? found : QDir(path).filePath(found);
    }
    return path;
}

} // namespace BtrvIO

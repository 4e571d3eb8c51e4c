/*
 * Locates the program's data folder, builds the settings and history paths inside it, creates both
 * folders, and lists the saved connection files found there. Each path is rebuilt from
 * PortableMode on every call, so that switch must be set before the first path is asked for.
 * Folders are created on demand and restricted to the owner, except the program folder itself in
 * portable mode.
 */
#include "app/datapath.h"

#include "data/connection/connectionname.h"
#include "foundation/fileutils.h"
#include "foundation/iniutils.h"
#include "platform/core/exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

bool PortableMode = false;

bool ReadPortableSwitch(const QString &programIniFile)
{
    // A missing key falls back to "0", and any value other than exactly "1" (such as "true" or "
    // 1") leaves portable mode off.
    return ReadIniString(programIniFile, QStringLiteral("Options"), QStringLiteral("Portable"), QStringLiteral("0"))
        == QLatin1String("1");
}

QString GetDataPath()
{
    return PortableMode ? GetExeFolder() : GetAppDataFolder(QStringLiteral("TarvelDbRezovuzi"));
}

QString GetSettingsFileName()
{
    return GetDataPath() + QStringLiteral("TarvelDbRezovuzi.ini");
}

QString GetHistoryPath()
{
    return GetDataPath() + QStringLiteral("history/");
}

namespace {

void makePrivateFolder(const QString &path)
{
    QDir dir(path);
    if (!dir.exists() && !QDir().mkpath(path))
        throw EStreamError(QStringLiteral("Unable to create folder %1").arg(path));
    // Only the program folder in portable mode keeps its permissions; the history folder below it
    // is still restricted to the owner.
    if (!PortableMode || path != GetExeFolder())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

void EnsureDataFolder()
{
    // The data folder comes first so it exists and is restricted before the history folder inside
    // it is made.
    makePrivateFolder(GetDataPath());
    makePrivateFolder(GetHistoryPath());
}

QStringList SavedConnectionFiles(QStringList *leftOut)
{
    QStringList found;
    FindFiles(QStringLiteral("*.tvlnk"), GetDataPath(), false, true, found);
    QStringList files;
    QStringList unusable;
    for (const QString &file : std::as_const(found)) {
        // An empty error text means the name is acceptable; any other text sends the file to the
        // unusable list.
        if (ConnectionNameError(ExtractFileNameNoExt(file)).isEmpty())
            files << file;
        else
            unusable << QFileInfo(file).fileName();
    }
    // leftOut is appended to, not cleared, and its names are sorted among themselves only.
    if (leftOut) {
        unusable.sort();
        *leftOut << unusable;
    }
    // Folder and extension are ignored when comparing, so "b.tvlnk" sorts after "A.tvlnk" by "A"
    // before "b", whatever the case.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return QString::compare(ExtractFileNameNoExt(a), ExtractFileNameNoExt(b), Qt::CaseInsensitive) < 0;
    });
    return files;
}

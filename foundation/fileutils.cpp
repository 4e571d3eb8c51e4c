/*
 * Helpers for the file system and windows: finding files by mask, locating the program and data
 * folders, reading and writing whole files, choosing a folder and centring a window. Folder paths
 * pass through withDelimiter, which is how FindFiles builds child paths by plain concatenation.
 * Every read goes through LoadBytesFromFile, which raises EStreamError when the file cannot be
 * opened. Every write goes through SaveBytesToFile into WholeFile::Save, with lines joined by CR
 * LF and encoded either as UTF-8 or as object text.
 */
#include "foundation/fileutils.h"

#include "platform/core/exceptions.h"
#include "platform/core/wholefile.h"
#include "platform/streaming/objectstream.h"
#include "platform/widgets/modal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <cerrno>

#include <unistd.h>

namespace {

QString withDelimiter(const QString &folder)
{
    // A "/" is added only when missing: "a" and "a/" both become "a/".
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

int FindFiles(const QString &mask, const QString &folder, bool recurse, bool fullPaths, QStringList &list)
{
    const QString base = withDelimiter(folder);
    QDir dir(base);
    // A missing folder returns 0 and leaves list untouched.
    if (!dir.exists())
        return 0;
    int count = 0;
    // Files of this folder are added before any sub-folder is visited, so they precede their
    // sub-folders' files in list. Symbolic links to folders are not followed.
    const QStringList files = dir.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive,
                                            QDir::Unsorted);
    for (const QString &name : files) {
        list << (fullPaths ? base + name : name);
        ++count;
    }
    if (recurse) {
        const QStringList folders = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                  QDir::Unsorted);
        // Each recursive call appends to the same list, and its count is added, so the result is
        // the total over all levels.
        for (const QString &name : folders)
            count += FindFiles(mask, base + name, recurse, fullPaths, list);
    }
    return count;
}

QString GetExeFolder()
{
    return withDelimiter(QCoreApplication::applicationDirPath());
}

QString GetAppDataFolder(const QString &subFolder)
{
    // Number 26 maps to the generic data location; with subFolder "App" the result is that
    // location, "/", then "App/".
    return withDelimiter(GetSpecialFolderPath(26)) + withDelimiter(subFolder);
}

QString GetSpecialFolderPath(int folder)
{
    switch (folder) {
    case 0:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case 5:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case 26:
    case 28:
    case 35:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    default:
        return QString();
    }
}

QString ExtractFileNameNoExt(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the last dot cuts: "a.tar.gz" gives "a.tar", a name without a dot comes back whole, and
    // ".profile" gives an empty string.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// errno is read in the same expression as the failing unlink, before any other call can change it.
int DeleteFileGetError(const QString &fileName)
{
    // unlink, not remove: a folder of that name is no file and stays
    return ::unlink(QFile::encodeName(fileName).constData()) == 0 ? 0 : errno;
}

bool SelectDirectory(const QString &caption, const QString &root, QString &folder, bool statusText)
{
    // The dialog opens on folder when that exists, otherwise on root.
    QFileDialog dialog(QApplication::activeWindow(), caption, QDir(folder).exists() ? folder : root);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (statusText)
        dialog.setLabelText(QFileDialog::LookIn, caption);
    // On cancel or an empty selection, folder keeps its value.
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    folder = dialog.selectedFiles().constFirst();
    return true;
}

void CenterWindow(QWidget *window)
{
    // A window without a screen yet falls back to the primary screen.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    // The frame size centres the whole frame: with an area of width 1920 at x 0 and a frame 400
    // wide, x is 960 - 200 = 760.
    window->move(area.x() + area.width() / 2 - size.width() / 2, area.y() + area.height() / 2 - size.height() / 2);
}

QByteArray LoadBytesFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return file.readAll();
}

QStringList LoadStringsFromFile(const QString &fileName)
{
    // CR LF is turned into LF and one trailing line break is dropped, so "a\r\nb\r\n" gives ["a",
    // "b"].
    QString text = DecodeObjectText(LoadBytesFromFile(fileName));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // An empty file gives an empty list rather than one empty line.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

namespace {

QString joinLines(const QStringList &lines)
{
    QString text;
    // Every line, the last included, ends with CR LF; LoadStringsFromFile drops that final break
    // on reading.
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

} // namespace

void SaveBytesToFile(const QByteArray &bytes, const QString &fileName, QFile::Permissions permissions)
{
    WholeFile::Save(bytes, fileName, permissions);
}

void SaveStringsToFile(const QStringList &lines, const QString &fileName, QFile::Permissions permissions)
{
    SaveBytesToFile(joinLines(lines).toUtf8(), fileName, permissions);
}

void SaveObjectTextToFile(const QStringList &lines, const QString &fileName, QFile::Permissions permissions)
{
    // Only the encoding differs from SaveStringsToFile: EncodeObjectText instead of UTF-8.
    SaveBytesToFile(EncodeObjectText(joinLines(lines)), fileName, permissions);
}

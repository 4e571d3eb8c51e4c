#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

class QWidget;

// Adds the files of folder that match the wildcard mask (case-sensitive,
// hidden files included, in directory order), with their folder when
// fullPaths is set; with recurse, the same for every sub-folder. Returns how
// many were added; a missing folder adds nothing.
int FindFiles(const QString &mask, const QString &folder, bool recurse, bool fullPaths, QStringList &list);

// The program's folder, ending with "/".
QString GetExeFolder();

// The user's data folder followed by subFolder, ending with "/"; nothing is created.
QString GetAppDataFolder(const QString &subFolder);

// Special folders by their Windows numbers: 0 desktop, 5 documents,
// 26 and 28 application data, 35 shared application data; empty for others.
QString GetSpecialFolderPath(int folder);

// The file name without its folder, cut before its last ".".
QString ExtractFileNameNoExt(const QString &path);

// Deletes the file: 0 on success, otherwise the system's error number.
int DeleteFileGetError(const QString &fileName);

// Lets the user pick a folder; true and folder set when one was chosen.
bool SelectDirectory(const QString &caption, const QString &root, QString &folder, bool statusText = false);

// The lines of a text file (UTF-8, or CP1252 where the bytes are not UTF-8;
// CR LF or LF). Raises EStreamError "Cannot open file "x". reason".
QStringList LoadStringsFromFile(const QString &fileName);

// The whole content of a file. Raises EStreamError "Cannot open file "x". reason".
QByteArray LoadBytesFromFile(const QString &fileName);

// Writes the bytes through WholeFile: the whole file or, on failure, nothing
// (the old file stays). Raises EStreamError "Cannot create file "x". reason",
// the reason in the system's words ("No space left on device").
void SaveBytesToFile(const QByteArray &bytes, const QString &fileName, QFile::Permissions permissions = {});

// Writes the lines, each ended by CR LF, as UTF-8: the whole file or, on
// failure, nothing (the old file stays). With permissions other than the
// default, the file gets them. Raises EStreamError "Cannot create file "x". reason".
void SaveStringsToFile(const QStringList &lines, const QString &fileName,
                       QFile::Permissions permissions = {});
// The same for lines of object text (ComponentToStrings), written in its
// 8-bit form (EncodeObjectText).
void SaveObjectTextToFile(const QStringList &lines, const QString &fileName,
                          QFile::Permissions permissions = {});

// Centres a window on its screen without resizing or activating it.
void CenterWindow(QWidget *window);

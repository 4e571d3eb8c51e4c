#pragma once

#include <QString>
#include <QStringList>

// Set once at start-up: the data folder is the program's folder.
extern bool PortableMode;

// Reads the portable switch: "Portable" = "1" (exactly) in section
// "Options" of the program's own ini file.
bool ReadPortableSwitch(const QString &programIniFile);

// The folder of the saved connections, their history and the settings file,
// ending with "/"; not created here.
QString GetDataPath();
// "<data folder>TarvelDbRezovuzi.ini".
QString GetSettingsFileName();
// Creates the data folder (and history folder) when missing, readable by
// the user alone, since saved connections hold passwords.
void EnsureDataFolder();
QString GetHistoryPath();

// The saved connections' files ("*.tvlnk") of the data folder, full paths,
// sorted by connection name ignoring case: the order of the connection list.
// A file whose name no connection can have (ConnectionNameError) is left
// out, since its workspace could not be saved again: its file name goes to
// leftOut, when given.
QStringList SavedConnectionFiles(QStringList *leftOut = nullptr);

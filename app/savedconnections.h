#pragma once

#include <QList>
#include <QString>

// One readable saved connection of the data folder, as the list shows it.
struct TConnectionItem
{
    QString Name;
    QString TypeName;
    QString Parameters;
    QString Description;
};

// A saved file the list leaves out: its name, why, and whether for its name
// (one a saved connection cannot have) or for its content.
struct TLeftOutFile
{
    QString File;
    QString Reason;
    bool ForItsName = false;
};

// The saved connections of the data folder: those that can be opened, in
// the order of the connection list (SavedConnectionFiles), and the files
// left out, those whose names no connection can have first.
struct TSavedConnections
{
    QList<TConnectionItem> Items;
    QList<TLeftOutFile> LeftOut;
};

// Reads every saved file of the data folder; a file is listed when it reads
// as a saved connection of a known kind, read errors passed over (as opening
// it passes over them).
TSavedConnections ReadSavedConnections();

class TTarvelRezovuziFile;

// Reads the saved connection name (its file as SourceConnectionFile finds
// it) into file, as the source of an import: read errors of its properties
// are shown and passed over; a file that is no saved connection, or that
// names no known kind, raises (naming the file it could not read).
void ReadSourceConnection(TTarvelRezovuziFile &file, const QString &name);

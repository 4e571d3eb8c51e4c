#pragma once

// The door to the record manager library "WBTRV32": loaded at the first
// call, by name, from the program's folder (or its lib folder) and then the
// system's search path. Every record manager operation of the Btrieve table
// layer passes through these two routines.

#include <QStringList>
#include <QtGlobal>

// Loads the library and binds its entry points: 0, or 20 when it cannot be
// loaded or lacks BTRCALL or BTRCALLID (then nothing is kept, and the next
// call tries again).
qint16 LoadBtrieveLibrary();

// Frees the library when it is loaded (done once at program end).
void FreeBtrieveLibrary();

// One operation: status 1 without calling the library when a buffer is
// missing; DataLength passes widened to 32 bits and comes back as the low
// 16 bits of what the record manager reports; the key length is always 255
// and the low byte of KeyNumber passes.
qint16 BtrvCall(quint16 Operation, void *PosBlock, void *DataBuffer, quint16 &DataLength,
                void *KeyBuffer, int KeyNumber);
qint16 BtrvCallId(quint16 Operation, void *PosBlock, void *DataBuffer, quint16 &DataLength,
                  void *KeyBuffer, int KeyNumber, void *ClientId);

// The folders searched before the system's search path.
QStringList &BtrieveLibrarySearchPath();

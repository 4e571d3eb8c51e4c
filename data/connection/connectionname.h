#pragma once

#include <QString>

// A saved connection's name is its file name in the data folder
// ("<name>.tvlnk") and the name an IMPORT statement gives after FROM
// CONNECTION. One rule decides which names can be one: the definition
// dialog refuses the others, the connection list and the import wizard
// leave out files that carry them, a workspace is saved only under such a
// name, and the IMPORT statement looks up no other.

// The longest name in bytes (UTF-8): a file name has at most 255, and the
// program adds ".tvlnk", a backup's ".~N~" and, while it writes a file, a
// temporary suffix.
constexpr qsizetype MaxConnectionNameBytes = 200;

// Why a name cannot be a saved connection's name, or an empty text when it can.
QString ConnectionNameError(const QString &name);
// Raises an Exception with ConnectionNameError's text for a name that cannot be used.
void CheckConnectionName(const QString &name);
// A name (or a file name) as one line of text shows it: a control character
// or a line break as "#" and its code.
QString ShownName(const QString &name);

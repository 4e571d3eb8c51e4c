/*
 * Reads saved-connection files from the data folder, either all of them for the connection list or
 * one by name as the source of an import. The listing records each file's failure in LeftOut
 * instead of throwing. The single read turns a failure into one exception that names the file.
 */
#include "app/savedconnections.h"

#include "app/datapath.h"
#include "app/rezovuzifile.h"
#include "app/statements.h"
#include "data/connection/connection.h"
#include "data/connection/connectionname.h"
#include "foundation/dfmutils.h"
#include "foundation/fileutils.h"
#include "platform/core/exceptions.h"

#include <QFileInfo>

TSavedConnections ReadSavedConnections()
{
    TSavedConnections saved;
    QStringList refused;
    const QStringList files = SavedConnectionFiles(&refused);
    // Names that SavedConnectionFiles refused go into LeftOut first, marked ForItsName, with the
    // reason from the name check.
    for (const QString &file : std::as_const(refused))
        saved.LeftOut << TLeftOutFile{file, ConnectionNameError(ExtractFileNameNoExt(file)), true};
    for (const QString &path : files) {
        QString reason;
        try {
            // A fresh file object for each path, destroyed with its connection at the end of each
            // pass.
            TTarvelRezovuziFile file;
            StringsToComponent(file, LoadStringsFromFile(path), false);
            if (const TConnection *connection = file.Connection()) {
                saved.Items << TConnectionItem{ExtractFileNameNoExt(path), connection->GetTypeName(),
                                               connection->GetDescription(), file.Description().join(QLatin1Char(' '))};
                continue;
            }
            // No connection means the type was missing or named a class CreateConnection could not
            // find; the reason repeats that.
            reason = file.ConnectionType().isEmpty()
                         ? QStringLiteral("No connection type")
                         : QStringLiteral("Class %1 not found").arg(file.ConnectionType());
        } catch (const Exception &e) {
            reason = e.message();
        }
        // Content failures record the file name with its extension, while listed items drop it.
        saved.LeftOut << TLeftOutFile{QFileInfo(path).fileName(), reason, false};
    }
    return saved;
}

void ReadSourceConnection(TTarvelRezovuziFile &file, const QString &name)
{
    const QString path = SourceConnectionFile(GetDataPath(), name);
    // The name is set before reading, so it is already in place if the read throws.
    file.ConnectionName = name;
    const QStringList lines = LoadStringsFromFile(path);
    try {
        LoadComponentFromText(file, lines);
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("The saved connection file %1 cannot be read: %2").arg(path, e.message()));
    }
    // Reading can succeed and still leave no connection, so this needs its own check.
    if (!file.Connection())
        throw Exception(QStringLiteral("The saved connection %1 names no known connection type").arg(name));
}

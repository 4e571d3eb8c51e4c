/*
 * Finds the Oracle client library at run time and fills one shared table of entry points from it.
 * Load walks the names that LibraryNames gives, loads the first one the system's loader accepts,
 * and resolves every entry point into a static Api. The mutex serializes callers, and the loaded
 * flag makes every later call return that same table. A failure leaves the flag false, so the next
 * call searches again.
 */
#include "platform/oci/ocilibrary.h"

#include <QMutex>

namespace Oci {

QStringList LibraryNames()
{
    // When the variable is set, only its name is tried, even if that library fails to load.
    const QString chosen = qEnvironmentVariable("TARVEL_OCI_LIBRARY");
    if (!chosen.isEmpty())
        return {chosen};
    // the Instant Client installs only the versioned name
    QStringList names{QStringLiteral("clntsh")};
    // QLibrary adds the platform's prefix and suffix to the bare "clntsh", while the versioned
    // names are full file names; they are tried newest first.
    for (const char *version : {"23.1", "21.1", "19.1", "18.1", "12.1", "11.1"})
        names << QStringLiteral("libclntsh.so.") + QLatin1String(version);
    return names;
}

namespace {

template<typename Function>
bool resolve(QLibrary &library, const char *name, Function &entry, QString &error)
{
    entry = reinterpret_cast<Function>(library.resolve(name));
    if (!entry)
        error = QStringLiteral("The Oracle client library %1 has no %2").arg(library.fileName(), QLatin1String(name));
    return entry != nullptr;
}

bool resolveAll(QLibrary &library, Api &api, QString &error)
{
    // The && chain stops at the first missing entry point, so error names that one, and the fields
    // after it keep whatever they held before.
    return resolve(library, "OCIEnvNlsCreate", api.EnvNlsCreate, error)
        && resolve(library, "OCIHandleAlloc", api.HandleAlloc, error)
        && resolve(library, "OCIHandleFree", api.HandleFree, error)
        && resolve(library, "OCIDescriptorFree", api.DescriptorFree, error)
        && resolve(library, "OCIErrorGet", api.ErrorGet, error)
        && resolve(library, "OCILogon2", api.Logon2, error)
        && resolve(library, "OCILogoff", api.Logoff, error)
        && resolve(library, "OCIStmtPrepare2", api.StmtPrepare2, error)
        && resolve(library, "OCIStmtRelease", api.StmtRelease, error)
        && resolve(library, "OCIStmtExecute", api.StmtExecute, error)
        && resolve(library, "OCIStmtFetch2", api.StmtFetch2, error)
        && resolve(library, "OCIBindByPos", api.BindByPos, error)
        && resolve(library, "OCIDefineByPos", api.DefineByPos, error)
        && resolve(library, "OCIParamGet", api.ParamGet, error)
        && resolve(library, "OCIAttrGet", api.AttrGet, error)
        && resolve(library, "OCIAttrSet", api.AttrSet, error)
        && resolve(library, "OCITransCommit", api.TransCommit, error)
        && resolve(library, "OCITransRollback", api.TransRollback, error);
}

} // namespace

const Api *Load(QString &error)
{
    // tried again on every call until it loads: the client may be installed meanwhile
    static QMutex mutex;
    static Api api;
    static bool loaded = false;
    QMutexLocker lock(&mutex);
    if (loaded)
        return &api;
    for (const QString &name : LibraryNames()) {
        QLibrary library(name);
        if (!library.load())
            continue;
        // A library that loads but lacks an entry point ends the search here: the names after it
        // are not tried, and the call returns that library's error.
        if (!resolveAll(library, api, error)) {
            library.unload();
            return nullptr;
        }
        loaded = true;   // kept loaded for the program's life
        return &api;
    }
    error = QStringLiteral("The Oracle client library was not found (%1). Install the Oracle Instant Client and "
                           "make its folder known to the system's loader, or name the library in TARVEL_OCI_LIBRARY.")
                .arg(LibraryNames().join(QStringLiteral(", ")));
    return nullptr;
}

} // namespace Oci

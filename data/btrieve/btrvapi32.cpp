/*
 * Loads libWBTRV32.so at run time and forwards BtrvCall and BtrvCallId to its BTRCALL and
 * BTRCALLID entries. One static BtrieveLibrary holds the handle and entry points. The first call
 * loads it if LoadBtrieveLibrary has not. FreeBtrieveLibrary closes it, and the next call loads it
 * again. The folders of BtrieveLibrarySearchPath are tried before the loader's own search.
 */
#include "data/btrieve/btrvapi32.h"

#include "platform/recordmanager/btrcall.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace {

constexpr char LibraryName[] = "WBTRV32";
constexpr quint8 KeyLength = Btrieve::MaxKeyLength;

struct BtrieveLibrary
{
    void *handle = nullptr;
    BTRCALLFUNC call = nullptr;
    BTRCALLIDFUNC callId = nullptr;
    BTRCALLBACKREGFUNC callback = nullptr; // looked up with the others, never called

    ~BtrieveLibrary() { free(); }
    void free()
    {
        if (handle)
            dlclose(handle);
        handle = nullptr;
        call = nullptr;
        callId = nullptr;
        callback = nullptr;
    }
};

BtrieveLibrary &library()
{
    static BtrieveLibrary state;
    return state;
}

QStringList programFolders()
{
    // /proc/self/exe is the running executable on Linux, so these are its folder, a lib folder
    // inside it and a lib folder beside it.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return {folder, folder + QStringLiteral("/lib"), folder + QStringLiteral("/../lib")};
}

void *openLibrary()
{
    const QString file = QStringLiteral("lib%1.so").arg(QLatin1String(LibraryName));
    for (const QString &folder : std::as_const(BtrieveLibrarySearchPath())) {
        // RTLD_NOW resolves every symbol at load time, so a library that cannot link fails here
        // and the next folder is tried.
        if (void *handle = dlopen(QFile::encodeName(folder + u'/' + file).constData(),
                                  RTLD_NOW | RTLD_LOCAL))
            return handle;
    }
    // A bare file name leaves the search to dlopen's own rules.
    return dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
}

template<typename Function>
Function entry(void *handle, const char *name)
{
    return reinterpret_cast<Function>(dlsym(handle, name));
}

} // namespace

QStringList &BtrieveLibrarySearchPath()
{
    // The list is built on first use. Callers may change it before loading, because openLibrary
    // reads it on each attempt.
    static QStringList folders = programFolders();
    return folders;
}

qint16 LoadBtrieveLibrary()
{
    BtrieveLibrary &state = library();
    if (state.handle)
        return Btrieve::StatusSuccess;
    void *handle = openLibrary();
    if (!handle)
        return Btrieve::StatusInactive;
    state.handle = handle;
    state.callback = entry<BTRCALLBACKREGFUNC>(handle, "BTRCALLBACK");
    state.call = entry<BTRCALLFUNC>(handle, "BTRCALL");
    state.callId = entry<BTRCALLIDFUNC>(handle, "BTRCALLID");
    // No call is ever made through a missing entry point.
    if (!state.call || !state.callId) {
        // Freeing sets the handle back to null, so a later call tries the load afresh.
        state.free();
        return Btrieve::StatusInactive;
    }
    return Btrieve::StatusSuccess;
}

void FreeBtrieveLibrary()
{
    library().free();
}

namespace {

template<typename Invoke>
qint16 callLibrary(void *PosBlock, void *DataBuffer, quint16 &DataLength, void *KeyBuffer,
                   Invoke invoke)
{
    if (!library().handle) {
        if (const qint16 status = LoadBtrieveLibrary())
            return status;
    }
    if (!PosBlock || !DataBuffer || !KeyBuffer)
        return Btrieve::StatusInvalidOperation;
    // The library takes a 32-bit length, and its reply is written back narrowed to 16 bits.
    quint32 length = DataLength;
    const qint16 status = invoke(&length);
    DataLength = quint16(length);
    return status;
}

} // namespace

qint16 BtrvCall(quint16 Operation, void *PosBlock, void *DataBuffer, quint16 &DataLength,
                void *KeyBuffer, int KeyNumber)
{
    return callLibrary(PosBlock, DataBuffer, DataLength, KeyBuffer, [&](quint32 *length) {
        // Only KeyNumber's low byte is passed, as a signed 8-bit value, so 255 becomes -1.
        return library().call(Operation, PosBlock, DataBuffer, length, KeyBuffer, KeyLength,
                              qint8(KeyNumber & 0xFF));
    });
}

qint16 BtrvCallId(quint16 Operation, void *PosBlock, void *DataBuffer, quint16 &DataLength,
                  void *KeyBuffer, int KeyNumber, void *ClientId)
{
    return callLibrary(PosBlock, DataBuffer, DataLength, KeyBuffer, [&](quint32 *length) {
        return library().callId(Operation, PosBlock, DataBuffer, length, KeyBuffer, KeyLength,
                                qint8(KeyNumber & 0xFF), ClientId);
    });
}

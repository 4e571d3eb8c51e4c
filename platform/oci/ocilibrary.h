#pragma once

#include <QLibrary>
#include <QString>

#include <cstddef>
#include <cstdint>

// The part of the Oracle client library (the Oracle Call Interface) that the
// Oracle driver uses, loaded at run time: the program builds and runs without
// the client, and only an Oracle connection needs it. Handles are opaque; the
// numbers are the call interface's own.
namespace Oci {

using Handle = void;
using Status = int32_t;

enum : Status { Success = 0, SuccessWithInfo = 1, NoData = 100, Error = -1, InvalidHandle = -2 };
enum : uint32_t {
    Default = 0,
    Threaded = 1,
    // handle and descriptor types
    HtypeEnv = 1,
    HtypeError = 2,
    HtypeSvcCtx = 3,
    HtypeStmt = 4,
    DtypeParam = 53,
    // statement preparation and execution
    NativeSyntax = 1,
    FetchNext = 2,
    // attributes
    AttrDataSize = 1,
    AttrDataType = 2,
    AttrName = 4,
    AttrPrecision = 5,
    AttrScale = 6,
    AttrIsNull = 7,
    AttrRowCount = 9,
    AttrPrefetchRows = 11,
    AttrParamCount = 18,
    AttrStmtType = 24,
    AttrCharSize = 286,
    // statement types
    StmtSelect = 1,
    // character set id of UTF-8
    Al32Utf8 = 873
};
// External data types (SQLT_...)
enum : uint16_t {
    TypeChar = 1,
    TypeNumber = 2,
    TypeString = 5,   // zero-terminated text
    TypeLong = 8,
    TypeDate = 12,
    TypeRaw = 23,
    TypeLongRaw = 24,
    TypeBinaryFloat = 100,
    TypeBinaryDouble = 101,
    TypeRowId = 104,
    TypeFixedChar = 96,
    TypeClob = 112,
    TypeBlob = 113,
    TypeTimestamp = 187,
    TypeTimestampTz = 188,
    TypeTimestampLtz = 232,
    TypeLongVarChar = 94,   // 4-byte length, then the text
    TypeLongVarRaw = 95     // 4-byte length, then the bytes
};

// The entry points, resolved by name.
struct Api
{
    Status (*EnvNlsCreate)(Handle **env, uint32_t mode, void *context, void *(*allocate)(void *, size_t),
                           void *(*reallocate)(void *, void *, size_t), void (*release)(void *, void *),
                           size_t extra, void **userMemory, uint16_t charset, uint16_t ncharset);
    Status (*HandleAlloc)(const Handle *parent, Handle **handle, uint32_t type, size_t extra, void **userMemory);
    Status (*HandleFree)(Handle *handle, uint32_t type);
    Status (*DescriptorFree)(Handle *descriptor, uint32_t type);
    Status (*ErrorGet)(Handle *handle, uint32_t record, unsigned char *sqlState, int32_t *code, unsigned char *buffer,
                       uint32_t size, uint32_t type);
    Status (*Logon2)(Handle *env, Handle *error, Handle **service, const unsigned char *user, uint32_t userLength,
                     const unsigned char *password, uint32_t passwordLength, const unsigned char *database,
                     uint32_t databaseLength, uint32_t mode);
    Status (*Logoff)(Handle *service, Handle *error);
    Status (*StmtPrepare2)(Handle *service, Handle **statement, Handle *error, const unsigned char *text,
                           uint32_t length, const unsigned char *key, uint32_t keyLength, uint32_t language,
                           uint32_t mode);
    Status (*StmtRelease)(Handle *statement, Handle *error, const unsigned char *key, uint32_t keyLength,
                          uint32_t mode);
    Status (*StmtExecute)(Handle *service, Handle *statement, Handle *error, uint32_t iterations, uint32_t offset,
                          const void *snapshotIn, void *snapshotOut, uint32_t mode);
    Status (*StmtFetch2)(Handle *statement, Handle *error, uint32_t rows, uint16_t orientation, int32_t offset,
                         uint32_t mode);
    Status (*BindByPos)(Handle *statement, Handle **bind, Handle *error, uint32_t position, void *value, int32_t size,
                        uint16_t type, void *indicator, uint16_t *length, uint16_t *returnCode, uint32_t maxElements,
                        uint32_t *elements, uint32_t mode);
    Status (*DefineByPos)(Handle *statement, Handle **define, Handle *error, uint32_t position, void *value,
                          int32_t size, uint16_t type, void *indicator, uint16_t *length, uint16_t *returnCode,
                          uint32_t mode);
    Status (*ParamGet)(const Handle *handle, uint32_t type, Handle *error, Handle **parameter, uint32_t position);
    Status (*AttrGet)(const Handle *handle, uint32_t type, void *value, uint32_t *size, uint32_t attribute,
                      Handle *error);
    Status (*AttrSet)(Handle *handle, uint32_t type, void *value, uint32_t size, uint32_t attribute, Handle *error);
    Status (*TransCommit)(Handle *service, Handle *error, uint32_t flags);
    Status (*TransRollback)(Handle *service, Handle *error, uint32_t flags);
};

// The client library, loaded once for the program; nullptr with the reason
// in error when it is missing or lacks an entry point.
const Api *Load(QString &error);

// The file names tried, newest client first (TARVEL_OCI_LIBRARY, when set, alone).
QStringList LibraryNames();

} // namespace Oci

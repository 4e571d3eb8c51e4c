// A folder of text files queried with SQL: a damaged saved definition of
// the tables (object text) and a damaged file of the first table, read,
// queried and changed through the SQL engine's tables. Input: the saved
// connection, a "--8<--" line, the file.

#include "filetables.h"

#include "data/kinds/txt/connectiontxt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::QuerySavedFolder<TConnectionTXT>(data, size, true);
    return 0;
}

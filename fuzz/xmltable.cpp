// A folder of XML files queried with SQL: a damaged saved definition of
// the tables (object text) and a damaged XML file of the first table, read
// by the loader and queried through the SQL engine's tables. Input: the
// saved connection, a "--8<--" line, the file.

#include "filetables.h"

#include "data/kinds/xml/connectionxml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::QuerySavedFolder<TConnectionXML>(data, size, false);
    return 0;
}

#pragma once

#include "data/btrieve/btrvfields.h"

#include <QString>

#include <memory>

class TBTRVTable;

// The data dictionary of a folder of Btrieve files: FILE.DDF (a record per
// table), FIELD.DDF (a record per field, and records naming indexes),
// INDEX.DDF (a record per key segment) and, optionally, FIELDEXT.DDF
// (extended field types). They are read as ordinary tables with the layouts
// PrepareDDFTable gives them.

enum TDDFKind { ddfFile = 0, ddfField = 1, ddfIndex = 2, ddfFieldExt = 3 };

// Makes (when table is empty) and prepares the table of a dictionary file:
// its record layout and indexes, and its TableName, the file in folder
// (found without regard to case). FILE.DDF records hold a 10-byte reserved
// field when withReserved is true (97 bytes, else 87).
void PrepareDDFTable(int kind, std::unique_ptr<TBTRVTable> &table, const QString &folder, bool withReserved);

// Fills the table's field list, index definitions and file path from the
// open dictionary tables (fieldExtDDF may be nullptr or closed). Raises
// Exception "Can't find record for X in File.ddf." for a table the
// dictionary does not name, and EBTRVException for a field of an unknown
// type; a location outside the dictionary folder is refused.
void LoadStructureFromDDF(TBTRVTable &table, TBTRVTable *fileDDF, TBTRVTable *fieldDDF,
                          TBTRVTable *fieldExtDDF, TBTRVTable *indexDDF);

// The field type of a DDF type code of that size (flags: Xe$Flags); false
// for a code that has none.
bool MapDDFType(int code, int size, int flags, bool useZString, TBTRVDataType &type);
// The size a field of that type takes for a dictionary size.
int AdjustDDFFieldSize(TBTRVDataType type, int ddfSize, bool correctZString);

/*
 * Defines the record layouts and indexes used to read the four dictionary files as tables, maps
 * their type codes to field types, and rebuilds a table's field list and index definitions from
 * them. PrepareDDFTable must set up each dictionary table, and the tables must be open, before
 * LoadStructureFromDDF reads them. The loader finds the table's id in FILE.DDF by name and
 * collects extended type codes from FIELDEXT.DDF. It then walks that id's FIELD.DDF records to
 * make fields and note index names, and finally walks its INDEX.DDF segments, naming fields by the
 * ids seen in FIELD.DDF. It switches the dictionary tables' current indexes as it goes, and sets
 * only FIELD.DDF's back to "0".
 */
#include "data/btrieve/ddfmgr.h"

#include "data/btrieve/btrvdatabase.h"
#include "data/btrieve/btrvtable.h"
#include "data/btrieve/btrvtableio.h"

#include <QMap>

namespace {

// Indexed by TDDFKind; PrepareDDFTable clamps the kind to 0..3 before indexing here.
const char *const FileNames[] = {"FILE.DDF", "FIELD.DDF", "INDEX.DDF", "FIELDEXT.DDF"};

// Every index segment defined below carries this flag.
constexpr TBTIIndexFlags Ext = BExtended;

// Appends the fields in order, packed with no gaps: each offset is the sum of the sizes before it.
// For FILE.DDF that puts Xf$Id at 0, Xf$Name at 2, Xf$Loc at 22 and Xf$Flags at 86, for 87 bytes;
// Xf$Reserved at 87 brings the record to 97.
void AddFields(TBTRVFields &fields, const QList<std::tuple<const char *, TBTRVDataType, int>> &layout)
{
    int offset = 0;
    for (const auto &[name, type, size] : layout) {
        TBTRVField *field = fields.AddField(QString::fromLatin1(name), type);
        field->SetSize(quint16(size));
        field->SetOffset(quint16(offset));
        offset += size;
    }
}

void DefineFileDDF(TBTRVTable &table, bool withReserved)
{
    QList<std::tuple<const char *, TBTRVDataType, int>> layout = {
        {"Xf$Id", btSmallInt, 2}, {"Xf$Name", btString, 20}, {"Xf$Loc", btString, 64}, {"Xf$Flags", btByte, 1}};
    // The reserved field only lengthens the record to match the file; nothing here reads it.
    if (withReserved)
        layout.append({"Xf$Reserved", btString, 10});
    AddFields(table.BTRVFields(), layout);
    TBTRVIndexes &indexes = table.IndexDefs();
    indexes.AddIndexSegment(QStringLiteral("Xf$Id"), 0, 0, 0, QStringLiteral("Xf$Id"), Ext);
    // LoadStructureFromDDF searches this name index, whose CaseInsensitive flag lets a table name
    // match whatever case the dictionary stored.
    indexes.AddIndexSegment(QStringLiteral("Xf$Name"), 1, 0, 0, QStringLiteral("Xf$Name"), Modifiable | Ext | CaseInsensitive);
}

void DefineFieldDDF(TBTRVTable &table)
{
    AddFields(table.BTRVFields(), {{"Xe$Id", btSmallInt, 2}, {"Xe$File", btSmallInt, 2}, {"Xe$Name", btString, 20},
                                   {"Xe$DataType", btByte, 1}, {"Xe$Offset", btSmallInt, 2}, {"Xe$Size", btSmallInt, 2},
                                   {"Xe$Dec", btByte, 1}, {"Xe$Flags", btSmallInt, 2}});
    TBTRVIndexes &indexes = table.IndexDefs();
    indexes.AddIndexSegment(QStringLiteral("Xe$Id"), 0, 0, 0, QStringLiteral("Xe$Id"), Ext);
    indexes.AddIndexSegment(QStringLiteral("Xe$File"), 1, 0, 0, QStringLiteral("Xe$File"), Duplicates | Ext);
    indexes.AddIndexSegment(QStringLiteral("Xe$Name"), 2, 0, 0, QStringLiteral("Xe$Name"),
                            Duplicates | Modifiable | Ext | CaseInsensitive);
    // Consecutive calls with one name and number add the segments of one key, in order; every
    // segment but the last carries Segmented.
    indexes.AddIndexSegment(QStringLiteral("Xe$File1"), 3, 0, 0, QStringLiteral("Xe$File"), Modifiable | Segmented | Ext);
    indexes.AddIndexSegment(QStringLiteral("Xe$File1"), 3, 0, 0, QStringLiteral("Xe$Name"), Modifiable | Ext | CaseInsensitive);
    // Shared by the first two of Xe$File2's three segments; the last segment drops Segmented
    // because it ends the key.
    const TBTIIndexFlags segmented = Duplicates | Modifiable | Segmented | Ext;
    indexes.AddIndexSegment(QStringLiteral("Xe$File2"), 4, 0, 0, QStringLiteral("Xe$File"), segmented);
    indexes.AddIndexSegment(QStringLiteral("Xe$File2"), 4, 0, 0, QStringLiteral("Xe$Offset"), segmented);
    indexes.AddIndexSegment(QStringLiteral("Xe$File2"), 4, 0, 0, QStringLiteral("Xe$Dec"), Duplicates | Modifiable | Ext);
}

void DefineIndexDDF(TBTRVTable &table)
{
    // Five 2-byte integers, so the record is 10 bytes.
    AddFields(table.BTRVFields(), {{"Xi$File", btSmallInt, 2}, {"Xi$Field", btSmallInt, 2}, {"Xi$Number", btSmallInt, 2},
                                   {"Xi$Part", btSmallInt, 2}, {"Xi$Flags", btSmallInt, 2}});
    TBTRVIndexes &indexes = table.IndexDefs();
    indexes.AddIndexSegment(QStringLiteral("Xi$File"), 0, 0, 0, QStringLiteral("Xi$File"), Duplicates | Ext);
    indexes.AddIndexSegment(QStringLiteral("Xi$Field"), 1, 0, 0, QStringLiteral("Xi$Field"), Duplicates | Ext);
    // A key over file, index number and segment part; the loader reads a file's segments through
    // it.
    indexes.AddIndexSegment(QStringLiteral("Xi$File1"), 2, 0, 0, QStringLiteral("Xi$File"), Modifiable | Segmented | Ext);
    indexes.AddIndexSegment(QStringLiteral("Xi$File1"), 2, 0, 0, QStringLiteral("Xi$Number"), Modifiable | Segmented | Ext);
    indexes.AddIndexSegment(QStringLiteral("Xi$File1"), 2, 0, 0, QStringLiteral("Xi$Part"), Modifiable | Ext);
}

void DefineFieldExtDDF(TBTRVTable &table)
{
    AddFields(table.BTRVFields(), {{"XX$File", btSmallInt, 2}, {"XX$Field", btSmallInt, 2}, {"XX$DataType", btByte, 1},
                                   {"XX$Dec", btByte, 1}});
    TBTRVIndexes &indexes = table.IndexDefs();
    // The only key, over file and field, is how the loader reaches one file's extended types.
    indexes.AddIndexSegment(QStringLiteral("XX$File1"), 0, 0, 0, QStringLiteral("XX$File"), Segmented | Ext);
    indexes.AddIndexSegment(QStringLiteral("XX$File1"), 0, 0, 0, QStringLiteral("XX$Field"), Ext);
}

// Looks the field up by name on every call and reads the current record's value.
int IntOf(TBTRVTable &table, const char *name)
{
    return table.FieldByName(QString::fromLatin1(name))->AsInteger();
}

QString TextOf(TBTRVTable &table, const char *name)
{
    // Trimmed of surrounding whitespace before the text is used as a field or index name.
    return table.FieldByName(QString::fromLatin1(name))->AsString().trimmed();
}

} // namespace

// The layout is rebuilt from empty on each call, so a table prepared before can be prepared again
// without keeping old fields or indexes.
void PrepareDDFTable(int kind, std::unique_ptr<TBTRVTable> &table, const QString &folder, bool withReserved)
{
    if (!table)
        table = std::make_unique<TBTRVTable>();
    table->BTRVFields().Clear();
    table->IndexDefs().Clear();
    table->SetOffsets(foManual);
    // Any kind other than 0, 1 or 2 gets FIELDEXT.DDF's layout.
    switch (kind) {
    case ddfFile: DefineFileDDF(*table, withReserved); break;
    case ddfField: DefineFieldDDF(*table); break;
    case ddfIndex: DefineIndexDDF(*table); break;
    default: DefineFieldExtDDF(*table); break;
    }
    table->SetTableName(BtrvIO::FindIgnoringCase(folder, QLatin1String(FileNames[qBound(0, kind, 3)])));
}

// Codes 1, 2, 7 and 14 choose by size. A size not in the list falls to btVarChar and still
// succeeds: a 3-byte code-1 field becomes btVarChar. Only a code outside the listed cases returns
// false.
bool MapDDFType(int code, int size, int flags, bool useZString, TBTRVDataType &type)
{
    const auto bySize = [&](std::initializer_list<std::pair<int, TBTRVDataType>> sizes) {
        for (const auto &[s, t] : sizes) {
            if (s == size) {
                type = t;
                return true;
            }
        }
        type = btVarChar;
        return true;
    };
    switch (code) {
    case 0: type = btString; return true;
    case 1: return bySize({{1, btTinyInt}, {2, btSmallInt}, {4, btInteger}, {8, btInt64}});
    case 2: return bySize({{4, btSingle}, {8, btDouble}});
    case 3: type = btDate; return true;
    case 4: type = btTime; return true;
    case 5: case 6: type = btBCD; return true;
    case 7: return bySize({{1, btSmallBool}, {2, btLongBool}});
    case 10: type = btLString; return true;
    // Code 11 becomes btZString only when the table's options ask for it.
    case 11: type = useZString ? btZString : btVarChar; return true;
    case 12: type = btNOTE; return true;
    case 13: type = btLVAR; return true;
    case 14: return bySize({{1, btByte}, {2, btWord}, {4, btCardinal}, {8, btInt64}});
    // A 2-byte code 15 becomes btAutoIncSmall; any other size becomes btAutoInc.
    case 15: type = size == 2 ? btAutoIncSmall : btAutoInc; return true;
    case 16: type = btBit; return true;
    case 19: type = btCurrency; return true;
    case 20: type = btTimeStamp; return true;
    // Bit value 4096 of the field's flags picks btBLOB over btMemo.
    case 21: type = (flags & 4096) ? btBLOB : btMemo; return true;
    case 255: type = btReal48; return true;
    default: return false;
    }
}

// A btVarChar field, including every size fallback of MapDDFType, is one byte shorter than the
// dictionary says, for example 21 becomes 20. A btZString is shortened only when correctZString is
// set; every other type keeps its size.
int AdjustDDFFieldSize(TBTRVDataType type, int ddfSize, bool correctZString)
{
    if (type == btVarChar)
        return ddfSize - 1;
    if (type == btZString && correctZString)
        return ddfSize - 1;
    return ddfSize;
}

void LoadStructureFromDDF(TBTRVTable &table, TBTRVTable *fileDDF, TBTRVTable *fieldDDF, TBTRVTable *fieldExtDDF,
                          TBTRVTable *indexDDF)
{
    // The extension table is consulted only when it is given and open.
    const bool extensions = fieldExtDDF && fieldExtDDF->Active();
    const QString name = table.TableName();
    fileDDF->SetIndexFieldNames(QStringLiteral("Xf$Name"));
    // The table is found by its own TableName through the name index; failing that, the load stops
    // before anything is cleared.
    if (!fileDDF->FindKey({name}))
        throw Exception(QStringLiteral("Can't find record for ") + name + QStringLiteral(" in File.ddf."));
    const int fileId = IntOf(*fileDDF, "Xf$Id");
    // Clearing only after the table is found leaves the old definitions in place when the name is
    // missing.
    table.BTRVFields().Clear();
    table.IndexDefs().Clear();

    // extended types by field id
    QMap<int, int> extendedTypes;
    if (extensions) {
        fieldExtDDF->SetIndexName(QStringLiteral("0"));
        // Positioning at (fileId, 0) reaches the file's first extension record; the loop stops at
        // the end or at another file's id.
        if (fieldExtDDF->FindNearest({fileId, 0})) {
            for (; !fieldExtDDF->Eof() && IntOf(*fieldExtDDF, "XX$File") == fileId; fieldExtDDF->Next())
                extendedTypes.insert(IntOf(*fieldExtDDF, "XX$Field"), IntOf(*fieldExtDDF, "XX$DataType"));
        }
    }

    const TZStringOptions options = table.ZStringOptions();
    QMap<int, QString> indexNames;
    QMap<int, QString> fieldNames;
    // Index "4" is selected, and (fileId, 0, 0) positions the table at this file's first field
    // record.
    fieldDDF->SetIndexName(QStringLiteral("4"));
    if (fieldDDF->FindNearest({fileId, 0, 0})) {
        for (; !fieldDDF->Eof() && IntOf(*fieldDDF, "Xe$File") == fileId; fieldDDF->Next()) {
            // An extended code for this field id replaces the dictionary's own type code for the
            // mapping. The 227 and 255 tests below still read Xe$DataType itself.
            const int code = extendedTypes.value(IntOf(*fieldDDF, "Xe$Id"), IntOf(*fieldDDF, "Xe$DataType"));
            const QString fieldName = TextOf(*fieldDDF, "Xe$Name");
            const int size = IntOf(*fieldDDF, "Xe$Size");
            // Records whose own type code is 227 make no field.
            if (IntOf(*fieldDDF, "Xe$DataType") == 227)
                continue;
            // A record of type 255 names an index instead of describing a field: Xe$Offset holds
            // the index number and Xe$Name the name. The name is applied here and again once the
            // segments exist.
            if (IntOf(*fieldDDF, "Xe$DataType") == 255) {
                const int number = IntOf(*fieldDDF, "Xe$Offset");
                table.IndexDefs().SetIndexNameByNumber(number, fieldName);
                indexNames.insert(number, fieldName);
                continue;
            }
            TBTRVDataType type;
            // The error lists the field's name, the code used (extended when present) and the
            // dictionary size.
            if (!MapDDFType(code, size, IntOf(*fieldDDF, "Xe$Flags"), options.testFlag(soUseZString), type))
                throw EBTRVException(&table, QStringLiteral("\r\nUnknown data type.\r\nField name   :") + fieldName
                                                 + QStringLiteral("\r\nDDF data type:") + QString::number(code)
                                                 + QStringLiteral("\r\nDDF data size:") + QString::number(size));
            TBTRVField *field = table.BTRVFields().Add();
            field->SetFieldName(fieldName);
            field->SetDataType(type);
            field->SetSize(quint16(AdjustDDFFieldSize(type, size, options.testFlag(soCorrectDDFReading))));
            // For a bit field Xe$Dec holds the bit number, stored as a mask: bit 3 gives 1 << 3 =
            // 8. Any other type keeps Xe$Dec as its decimals.
            if (type == btBit) {
                // the number of the field's bit in the byte at Xe$Offset
                const int bit = IntOf(*fieldDDF, "Xe$Dec");
                if (bit > 7)
                    throw EBTRVException(&table, QStringLiteral("Field %1 is bit %2 of its byte; a byte has bits 0 to 7")
                                                     .arg(fieldName).arg(bit));
                field->SetOffsetBit(quint8(1 << bit));
            } else {
                field->SetDecimals(quint8(IntOf(*fieldDDF, "Xe$Dec")));
            }
            field->SetOffset(quint16(IntOf(*fieldDDF, "Xe$Offset")));
            // Bit value 4 of Xe$Flags sets TrueNull.
            field->SetTrueNull(IntOf(*fieldDDF, "Xe$Flags") & 4);
            // INDEX.DDF names fields by id, so the ids are kept to resolve its segments.
            fieldNames.insert(IntOf(*fieldDDF, "Xe$Id"), fieldName);
        }
    }
    // FIELD.DDF is left on index "0" for later users.
    fieldDDF->SetIndexName(QStringLiteral("0"));

    // Index "2" is selected, and (fileId, 0) positions the table at this file's first segment
    // record.
    indexDDF->SetIndexName(QStringLiteral("2"));
    if (indexDDF->FindNearest({fileId, 0})) {
        // Segments of one index number share a name, its number as text: segments numbered 0, 0, 1
        // go to indexes "0", "0" and "1".
        int previous = -1;
        QString current;
        for (; !indexDDF->Eof() && IntOf(*indexDDF, "Xi$File") == fileId; indexDDF->Next()) {
            const int number = IntOf(*indexDDF, "Xi$Number");
            if (number != previous)
                current = QString::number(number);
            previous = number;
            // a segment over a field the dictionary does not describe has
            // nothing to name; the file's own key description replaces it at open
            const QString field = fieldNames.value(IntOf(*indexDDF, "Xi$Field"));
            if (!field.isEmpty())
                table.IndexDefs().AddIndexSegment(current, number, 0, 0, field,
                                                  TBTIIndexFlags(IntOf(*indexDDF, "Xi$Flags") & 0xFFFF));
        }
    }
    // The names from FIELD.DDF are applied again now that the segments exist, since the segments
    // were added under their numeric names.
    for (auto it = indexNames.cbegin(); it != indexNames.cend(); ++it)
        table.IndexDefs().SetIndexNameByNumber(it.key(), it.value());
}

/*
 * Translates a fixture table into the Btrieve table layer's field and index collections, as a
 * dictionary would describe them. Fields keep the fixture's type, size, decimals, offset and null
 * indicator, and each key's segments are added in order under the key's position in the table.
 */
#include "btrvlayout.h"

#include "data/btrieve/btrvfields.h"
#include "data/btrieve/btrvindex.h"

void AddFixtureFields(TBTRVFields &fields, const BtrieveFixture::Table &table)
{
    for (const BtrieveFixture::Field &source : table.fields()) {
        TBTRVField *field = fields.AddField(QString::fromLatin1(source.name),
                                            TypeFromExtendedType(source.type, source.size));
        field->SetSize(source.size);
        field->SetDecimals(source.decimals);
        field->SetOffset(source.offset);
        field->SetTrueNull(source.trueNull);
    }
}

void AddFixtureIndexes(TBTRVIndexes &indexes, const BtrieveFixture::Table &table)
{
    for (int number = 0; number < table.keys().size(); ++number) {
        const BtrieveFixture::Key &key = table.keys()[number];
        // An unnamed key takes its number as its name, so the third key without a name becomes
        // "Key2".
        const QString name = key.name.isEmpty() ? QStringLiteral("Key%1").arg(number) : QString::fromLatin1(key.name);
        for (const BtrieveFixture::Segment &segment : key.segments)
            indexes.AddIndexSegment(name, number, 0, segment.nullValue, QString::fromLatin1(segment.field),
                                    TBTIIndexFlags(int(segment.flags)));
    }
}

int FixtureKeyType(const BtrieveFixture::Table &table, int key, int segment)
{
    // The segment's field is looked up by name, and that field's type code is the key type.
    return table.fieldNamed(table.keys()[key].segments[segment].field).type;
}

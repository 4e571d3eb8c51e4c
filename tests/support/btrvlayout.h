#pragma once

#include "btrievefixture.h"

class TBTRVFields;
class TBTRVIndexes;

// The Btrieve table layer's description of a fixture table, as a
// dictionary would give it: its fields at the fixture's offsets, and its keys.
void AddFixtureFields(TBTRVFields &fields, const BtrieveFixture::Table &table);
void AddFixtureIndexes(TBTRVIndexes &indexes, const BtrieveFixture::Table &table);
// The extended type a fixture key sorts a field's segment by.
int FixtureKeyType(const BtrieveFixture::Table &table, int key, int segment);

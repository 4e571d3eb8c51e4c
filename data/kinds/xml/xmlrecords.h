#pragma once

#include <QObject>
#include <QString>

#include <memory>

class TdsTxtDataset;
class TXmlTable;

// A dataset of the table's records, held in memory. Opening it reads the
// file (every time it opens): the element at the table's root path, then
// every node under it in document order, a record element giving a record
// of its values and any other node an empty record. Values are converted
// by the table's separators, masks and Boolean texts as they are read; a
// value its field cannot take, a malformed file or a root path that
// matches nothing raises an error naming the file and the line, and the
// dataset stays closed. The dataset keeps its own copy of the definition.
std::unique_ptr<TdsTxtDataset> NewXmlDataSet(const TXmlTable &table, const QString &fileName, QObject *owner);

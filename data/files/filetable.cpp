/*
 * A file table's name is its file name without the extension. Lookups in a table collection
 * compare that name ignoring case and return the first match.
 */
#include "data/files/filetable.h"

#include "foundation/fileutils.h"

TFileTable::TFileTable(QObject *parent)
    : TCollectionItem(parent)
    , m_fields(this)
{
}

QString TFileTable::TableName() const
{
    return ExtractFileNameNoExt(m_fileName);
}

TFileTable *FindFileTable(const TCollection &tables, const QString &name)
{
    for (int i = 0; i < tables.Count(); ++i) {
        auto *table = static_cast<TFileTable *>(tables.Item(i));
        if (table->TableName().compare(name, Qt::CaseInsensitive) == 0)
            return table;
    }
    return nullptr;
}

/*
 * Builds the table error text and the exception that carries it; a null table gives an empty
 * component name and an empty file name.
 */
#include "data/btrieve/btrvexception.h"

QString BtrvErrorText(const TBTRVTableInfo *table, const QString &message)
{
    const QString name = table ? table->ComponentName() : QString();
    const QString file = table ? table->TableName() : QString();
    return name + QLatin1String(": ") + message + u'(' + file + QLatin1String(").");
}

EBTRVException::EBTRVException(const TBTRVTableInfo *table, const QString &message)
    : Exception(BtrvErrorText(table, message))
{
}

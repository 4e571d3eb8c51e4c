#pragma once

#include "platform/core/exceptions.h"

#include <QString>

// The table a piece of the Btrieve table layer (its fields, indexes and
// extended filter) belongs to, as its errors name it.
class TBTRVTableInfo
{
public:
    virtual ~TBTRVTableInfo() = default;
    // The table's component name.
    virtual QString ComponentName() const = 0;
    // The table's file name.
    virtual QString TableName() const = 0;
};

// Every error of the Btrieve table layer. Its text is the table's component
// name, ": ", the message, "(" without a blank before it, the file name and
// ")." - so "T1: Field X doesn't exists(CUST.BTR).".
class EBTRVException : public Exception
{
public:
    // The table error text of a message; without a table both names are empty.
    EBTRVException(const TBTRVTableInfo *table, const QString &message);

protected:
    explicit EBTRVException(const QString &text) : Exception(text) {}
};

// A field that reaches beyond the physical record.
class EBTRVBadRecordDef : public EBTRVException
{
public:
    using EBTRVException::EBTRVException;
};

// The table error text of a message.
QString BtrvErrorText(const TBTRVTableInfo *table, const QString &message);

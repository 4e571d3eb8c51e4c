#pragma once

#include "data/files/txtfields.h"
#include "platform/streaming/persistent.h"

#include <QChar>
#include <QString>

// What the tables of the text and XML kinds have in common: the file (a
// name inside the connection's folder), the fields, and how numbers, dates,
// times and Booleans are written in the file. Each kind publishes these
// with its own in the order its saved files have them.
class TFileTable : public TCollectionItem
{
    Q_OBJECT
public:
    explicit TFileTable(QObject *parent = nullptr);

    TTxtFields &Fields() { return m_fields; }
    const TTxtFields &Fields() const { return m_fields; }
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    // 0: not given
    QChar ThousandSeparator() const { return m_thousandSeparator; }
    void SetThousandSeparator(QChar separator) { m_thousandSeparator = separator; }
    // 0: not given (the system's)
    QChar DecimalSeparator() const { return m_decimalSeparator; }
    void SetDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }
    const QString &DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString &format) { m_dateFormat = format; }
    const QString &EmptyDate() const { return m_emptyDate; }
    void SetEmptyDate(const QString &text) { m_emptyDate = text; }
    const QString &TimeFormat() const { return m_timeFormat; }
    void SetTimeFormat(const QString &format) { m_timeFormat = format; }
    const QString &EmptyTime() const { return m_emptyTime; }
    void SetEmptyTime(const QString &text) { m_emptyTime = text; }
    const QString &BoolTrue() const { return m_boolTrue; }
    void SetBoolTrue(const QString &text) { m_boolTrue = text; }
    const QString &BoolFalse() const { return m_boolFalse; }
    void SetBoolFalse(const QString &text) { m_boolFalse = text; }

    // The file name without its extension.
    QString TableName() const;

private:
    TTxtFields m_fields;
    QString m_fileName;
    QChar m_thousandSeparator;
    QChar m_decimalSeparator;
    QString m_dateFormat;
    QString m_emptyDate;
    QString m_timeFormat;
    QString m_emptyTime;
    QString m_boolTrue;
    QString m_boolFalse;
};

// The table of that name in a collection of file tables, ignoring case;
// nullptr when there is none.
TFileTable *FindFileTable(const TCollection &tables, const QString &name);

// The file tables of a kind, with typed access.
template <class TableClass>
class TFileTablesOf : public TCollectionOf<TableClass>
{
public:
    using TCollectionOf<TableClass>::TCollectionOf;
    TableClass *FindTable(const QString &name) const
    {
        return static_cast<TableClass *>(FindFileTable(*this, name));
    }
};

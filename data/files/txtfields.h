#pragma once

#include "platform/dataset/dbtypes.h"
#include "platform/streaming/persistent.h"

#include <QFlags>
#include <QString>
#include <QStringList>

// Field definitions of text tables, shared by the text-file dataset, the
// text and XML table definitions and their wizards. The enumerations are
// stored by name in saved connection files: keep their order and names.
enum TTxtDataType { tdtString, tdtInteger, tdtFloat, tdtDate, tdtBool, tdtTime, tdtCurrency };
enum TTxtFileType { tftDelimiter, tftFixed };
enum TTxtFileOption {
    tfoHeader = 1,             // the first line is a header, not a record
    tfoTrimStrFields = 2,      // blanks around string values are dropped when reading
    tfoSaveTableAfterPost = 4, // the file is written after every posted or deleted record
};
Q_DECLARE_FLAGS(TTxtFileOptions, TTxtFileOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTxtFileOptions)

// The names the enumerations are stored by, in ordinal (bit) order.
QStringList TxtDataTypeNames();
QStringList TxtFileTypeNames();
QStringList TxtFileOptionNames();

// The dataset field type of a text field type.
TFieldType TxtDataTypeToFieldType(TTxtDataType type);

// One field of a text table: its name, type and the width of its slot in
// characters (for fixed-width tables also its width in the line).
class TTxtField : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TCollectionItem::TCollectionItem;

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    TTxtDataType DataType() const { return m_dataType; }
    void SetDataType(TTxtDataType type) { m_dataType = type; }
    quint16 Size() const { return m_size; }
    void SetSize(quint16 size) { m_size = size; }
    // The field name, or the item's class name when it has none.
    QString DisplayName() const;
    // Set when a dataset opens: the sum of the sizes of the fields before it.
    int Offset() const { return m_offset; }
    void SetOffset(int offset) { m_offset = offset; }

private:
    QString m_fieldName;
    TTxtDataType m_dataType = tdtString;
    quint16 m_size = 0;
    int m_offset = 0;
};

// The fields of a text table, in record order.
class TTxtFields : public TCollectionOf<TTxtField>
{
public:
    using TCollectionOf<TTxtField>::TCollectionOf;
    using TCollectionOf<TTxtField>::Add;

    TTxtField *Add(const QString &fieldName, TTxtDataType dataType, quint16 size);
    // The first field of that name, ignoring case; nullptr when there is none.
    TTxtField *FindByName(const QString &name) const;
};

/*
 * Names the text dataset's data types, file types and file options, maps each text data type to a
 * dataset field type, publishes a text field's properties for saving and looking up, and finds a
 * field by name. Other code works with these through the functions and collection shown here.
 */
#include "data/files/txtfields.h"

#include "data/files/txtdataset.h"

QStringList TxtDataTypeNames()
{
    return {"tdtString", "tdtInteger", "tdtFloat", "tdtDate", "tdtBool", "tdtTime", "tdtCurrency"};
}

QStringList TxtFileTypeNames()
{
    return {"tftDelimiter", "tftFixed"};
}

QStringList TxtFileOptionNames()
{
    return {"tfoHeader", "tfoTrimStrFields", "tfoSaveTableAfterPost"};
}

TFieldType TxtDataTypeToFieldType(TTxtDataType type)
{
    switch (type) {
    case tdtString: return ftString;
    case tdtInteger: return ftInteger;
    case tdtFloat: return ftFloat;
    case tdtDate: return ftDate;
    case tdtBool: return ftBoolean;
    case tdtTime: return ftTime;
    case tdtCurrency: return ftCurrency;
    }
    // a DataType is one of the seven: saved files and the wizard give it by name
    Q_UNREACHABLE();
}

const PropertyList &TTxtField::properties()
{
    using T = TTxtField;
    // no defaults: every property is written
    static const PropertyList list = Published<T>(TCollectionItem::properties())
        .string("FieldName", &T::FieldName, &T::SetFieldName)
        .enumeration("DataType", &T::DataType, &T::SetDataType, TxtDataTypeNames())
        .integer("Size", &T::Size, &T::SetSize);
    return list;
}

QString TTxtField::DisplayName() const
{
    // A field with an empty name shows its class name instead, so it still has a label.
    return m_fieldName.isEmpty() ? ClassName() : m_fieldName;
}

TTxtField *TTxtFields::Add(const QString &fieldName, TTxtDataType dataType, quint16 size)
{
    TTxtField *field = Add();
    field->SetFieldName(fieldName);
    field->SetDataType(dataType);
    field->SetSize(size);
    return field;
}

TTxtField *TTxtFields::FindByName(const QString &name) const
{
    // The match ignores case, so "name" finds "NAME". With duplicate names the first in collection
    // order wins, and nullptr means there is no match.
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return Items(i);
    }
    return nullptr;
}

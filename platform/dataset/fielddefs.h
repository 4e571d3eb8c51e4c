#pragma once

#include "platform/dataset/dbtypes.h"

#include <QList>
#include <QString>

class TDataSet;
class TField;

// faUnsigned: a 64-bit integer column that holds 0 to 2^64 - 1.
enum TFieldAttribute { faHiddenCol = 1, faReadonly = 2, faRequired = 4, faFixed = 8, faUnsigned = 16 };
Q_DECLARE_FLAGS(TFieldAttributes, TFieldAttribute)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFieldAttributes)

// What a dataset knows of one column before its fields exist: the name, the
// type and its size (characters of a string, decimals of a BCD), the
// precision of numbers and the attributes. A subclass fills the definitions in
// InternalInitFieldDefs; the dataset makes its default fields from them.
struct TFieldDef
{
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    int Precision = 0;
    TFieldAttributes Attributes;
    int FieldNo = 0;    // 1-based position, set by TFieldDefs

    bool Required() const { return Attributes.testFlag(faRequired); }
    bool ReadOnly() const { return Attributes.testFlag(faReadonly); }
    bool Hidden() const { return Attributes.testFlag(faHiddenCol); }

    // A field of the type's class, named and sized after this definition,
    // added to dataset; nullptr for a type no field class holds.
    TField *CreateField(TDataSet *dataSet) const;
};

class TFieldDefs
{
public:
    int Count() const { return int(m_defs.size()); }
    const TFieldDef &Items(int index) const;
    const TFieldDef &operator[](int index) const { return Items(index); }
    QList<TFieldDef>::const_iterator begin() const { return m_defs.cbegin(); }
    QList<TFieldDef>::const_iterator end() const { return m_defs.cend(); }

    // Appends a definition and returns it for further settings.
    TFieldDef &Add(const QString &name, TFieldType dataType, int size = 0, bool required = false);
    // Index of the definition of that name, ignoring case; -1 when there is none.
    int IndexOf(const QString &name) const;
    // The definition of that name; raises EDatabaseError "Field 'x' not found".
    const TFieldDef &Find(const QString &name) const;
    void Clear() { m_defs.clear(); }
    QStringList Names() const;

private:
    QList<TFieldDef> m_defs;
};

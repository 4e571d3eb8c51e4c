/*
 * Builds fields from column definitions and keeps the ordered list of those definitions, searched
 * by name without regard to case. Add numbers each definition by its position. CreateField copies
 * a definition onto a new field of the class CreateFieldOfType picks, then applies the settings
 * that only some field classes have.
 */
#include "platform/dataset/fielddefs.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"

#include <memory>

TField *TFieldDef::CreateField(TDataSet *dataSet) const
{
    // The unique_ptr frees the field if a setter throws; release hands ownership to the caller
    // only at the end.
    std::unique_ptr<TField> field(CreateFieldOfType(DataType));
    if (!field)
        return nullptr;
    field->SetFieldName(Name);
    field->SetSize(Size);
    field->SetRequired(Required());
    field->SetReadOnly(ReadOnly());
    field->SetVisible(!Hidden());
    field->SetFieldNo(FieldNo);
    if (auto *bcd = dynamic_cast<TBCDField *>(field.get()))
        bcd->SetPrecision(Precision);
    // A zero Precision keeps the float field's default of 15 digits.
    if (auto *flt = dynamic_cast<TFloatField *>(field.get()); flt && Precision > 0)
        flt->SetPrecision(Precision);
    // For a date-time field, Precision is the number of digits in a fraction of a second, which
    // SetDecimals bounds to 0..6.
    if (auto *stamp = dynamic_cast<TDateTimeField *>(field.get()))
        stamp->SetDecimals(Precision);
    if (auto *large = dynamic_cast<TLargeintField *>(field.get()))
        large->SetUnsigned(Attributes.testFlag(faUnsigned));
    if (dataSet)
        field->SetDataSet(dataSet);
    return field.release();
}

const TFieldDef &TFieldDefs::Items(int index) const
{
    if (index < 0 || index >= m_defs.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_defs.at(index);
}

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType dataType, int size, bool required)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = dataType;
    def.Size = size;
    if (required)
        def.Attributes |= faRequired;
    // The third definition added gets FieldNo 3; after Clear, numbering restarts at 1.
    def.FieldNo = int(m_defs.size()) + 1;
    m_defs.append(def);
    return m_defs.last();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    for (int i = 0; i < m_defs.size(); ++i) {
        // The first match wins, so of two names differing only in case the earlier index is
        // returned.
        if (m_defs.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const TFieldDef &TFieldDefs::Find(const QString &name) const
{
    const int index = IndexOf(name);
    if (index < 0)
        DatabaseError(DbMessages::FieldNotFound.arg(name));
    return m_defs.at(index);
}

QStringList TFieldDefs::Names() const
{
    QStringList names;
    for (const TFieldDef &def : m_defs)
        names << def.Name;
    return names;
}

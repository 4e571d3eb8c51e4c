/*
 * Carries out import operations on one open dataset. Insert and Update first put the table into
 * insert or edit state, then share Write. Write cancels the row if anything throws.
 */
#include "data/connection/importtarget.h"

#include "platform/dataset/dataset.h"

TImportTarget::~TImportTarget() = default;

void TDataSetImportTarget::Prepare(const QStringList &fields, const QStringList &keys, ImportMode)
{
    m_fields = fields;
    // Locate takes the key names as one ';'-joined text: ["Id","Code"] becomes "Id;Code".
    m_locateKeys = keys.join(QLatin1Char(';'));
}

bool TDataSetImportTarget::Find(const QVariantList &keyValues)
{
    const QVariant keys = keyValues.size() == 1 ? keyValues.first() : QVariant(keyValues);
    return m_table.Locate(m_locateKeys, keys, loCaseInsensitive);
}

void TDataSetImportTarget::Write(const TStatementValues &values)
{
    try {
        for (int i = 0; i < m_fields.size() && i < values.Count(); ++i) {
            const QVariant value = values.Variant(i);
            // Skipping null or empty values leaves the field's default or old value.
            if (!VarIsNullOrEmpty(value))
                m_table.FieldByName(m_fields.at(i))->SetAsVariant(value);
        }
        m_table.Post();
    } catch (...) {
        m_table.Cancel();
        throw;
    }
}

void TDataSetImportTarget::Insert(const TStatementValues &values)
{
    m_table.Insert();
    Write(values);
}

void TDataSetImportTarget::Update(const TStatementValues &values)
{
    m_table.Edit();
    Write(values);
}

void TDataSetImportTarget::Delete()
{
    m_table.Delete();
}

#pragma once

#include "data/files/filetable.h"

// One table of a folder of XML files: the file, where its records stand
// and which of their elements and attributes are the fields.
class TXmlTable : public TFileTable
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TFileTable::TFileTable;

    // The path of the element whose children are the records ("/a/b"),
    // empty when the record element is the document's top element.
    const QString &Root() const { return m_root; }
    void SetRoot(const QString &root) { m_root = root; }
    // The path of the record element itself ("/a/b/record").
    const QString &RecordNode() const { return m_recordNode; }
    void SetRecordNode(const QString &path) { m_recordNode = path; }
    // Attributes of the record element and of its child elements are fields.
    bool AttributesAsFields() const { return m_attributesAsFields; }
    void SetAttributesAsFields(bool on) { m_attributesAsFields = on; }
    // Child elements holding further elements are searched for fields, at any depth.
    bool ExpandNodeAsFields() const { return m_expandNodeAsFields; }
    void SetExpandNodeAsFields(bool on) { m_expandNodeAsFields = on; }

    // The record element's name: RecordNode after its last "/".
    QString RecordName() const;
    // The steps of Root, top first.
    QStringList RootSteps() const;

private:
    QString m_root;
    QString m_recordNode;
    bool m_attributesAsFields = false;
    bool m_expandNodeAsFields = false;
};

using TXmlTables = TFileTablesOf<TXmlTable>;

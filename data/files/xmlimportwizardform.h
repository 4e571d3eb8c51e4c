#pragma once

#include "data/files/wizardform.h"

#include <QDomDocument>
#include <QHash>
#include <QList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QModelIndex;
class QStandardItemModel;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TVirtualEditor;
class TVirtualTreeDelegate;

// One field of the table the wizard describes.
struct TXmlFieldRow
{
    QString Name;
    quint8 TypeIndex = 0;   // a TTxtDataType: "String", "Integer", "Float", ...
    int Size = 50;
};

// "Xml import wizard": describes one XML file as a table. On the first page
// the user picks the first record element in the document's tree and says
// whether attributes and nested elements are fields; on the second the
// fields found in that element get their types and sizes, with the
// advanced settings for numbers, dates, times and Booleans. The caller sets
// the file, shows the wizard and, on OK, reads the paths, the check boxes,
// the settings and the field rows.
class TXmlImportWizardForm : public TWizardForm
{
    Q_OBJECT

public:
    explicit TXmlImportWizardForm(QWidget *parent = nullptr);
    ~TXmlImportWizardForm() override;

    // Reads the file and shows its nodes. Raises EXmlError when it cannot
    // be read.
    void SetFileName(const QString &fileName);
    const QString &FileName() const { return m_fileName; }

    // "/a/b/c" for the chosen element c under b under a; empty with none.
    QString RecordPath() const;
    // The same for the chosen element's parent ("/a/b").
    QString RootPath() const;
    const QList<TXmlFieldRow> &FieldRows() const { return m_rows; }

    QChar ThousandSeparator;   // 0: not given
    QChar DecimalSeparator;    // 0: not given
    QString DateFormat;
    QString EmptyDate;
    QString TimeFormat;
    QString EmptyTime;
    QString BoolTrue;
    QString BoolFalse;

    // Page 1
    QTreeWidget *TreeView1;
    QCheckBox *cbAttributesAsFields;
    QCheckBox *cbExpandNodeAsFields;
    // Page 2
    QWidget *TabSheet3;
    QTreeView *eList2;
    QStandardItemModel *Rows;
    QPushButton *btnAdvanced;
    // The editors of the grid's cells
    QComboBox *eDataType;
    QLineEdit *eSize;

protected:
    void AfterChange(int FromPage, int ToPage, bool Forward) override;
    void Finish() override;
    // No step without a chosen element, and no finishing with a field
    // unnamed, named twice or of a size outside 1..65535.
    bool CanGoNext() override;

private:
    void BuildStartPage();
    void BuildFieldsPage();
    void addNode(QTreeWidgetItem *parent, const QDomNode &node);
    void addChildren(QTreeWidgetItem *item);
    QTreeWidgetItem *ChosenItem() const;
    QString PathOf(const QTreeWidgetItem *item) const;

    void BuildFieldList();
    void ScanElement(const QDomElement &element, QStringList &names) const;
    void ShowRows();
    void ShowRow(int row);
    QString FieldsError() const;

    std::shared_ptr<TVirtualEditor> eList2CreateEditor(const QModelIndex &node);
    void eList2Edited(const QModelIndex &node);
    void eList2HeaderClick(int column);
    void AdvancedClick();

    QString m_fileName;
    QDomDocument m_document;
    QHash<const QTreeWidgetItem *, QDomNode> m_nodes;   // items whose children are not made yet
    QList<QDomNode> m_truncated;                        // elements with more nodes than shown
    QList<TXmlFieldRow> m_rows;
    TVirtualTreeDelegate *m_delegate;
};

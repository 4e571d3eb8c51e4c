/*
 * Builds the two pages of the XML import wizard and carries the user's choices from the first page
 * to the second. SetFileName loads the document and fills TreeView1 lazily: addNode records in
 * m_nodes each item whose node has children, and addChildren makes those children on first
 * expansion, adding a disabled "..." item under elements listed in m_truncated. Each arrival at
 * page 2 runs BuildFieldList, which looks up the chosen item's path in the document and collects
 * field names into m_rows according to the two check boxes, and ShowRows mirrors m_rows into the
 * Rows model row for row. Cell edits pass through the delegate's hooks into m_rows, and CanGoNext
 * and Finish end any open edit before the rows are checked or the base Finish runs.
 */
#include "data/files/xmlimportwizardform.h"

#include "data/files/txtfields.h"
#include "data/files/xmlimportwizardadvancedform.h"
#include "foundation/msgbox.h"
#include "foundation/virtualeditor.h"
#include "foundation/safexml.h"
#include "platform/widgets/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column numbers of the field grid, matching the header labels set in BuildFieldsPage; only the
// type and size columns get editors.
constexpr int NameColumn = 0;
constexpr int TypeColumn = 1;
constexpr int SizeColumn = 2;
// The largest accepted field size: eList2Edited ignores larger input and FieldsError reports it.
constexpr int MaxFieldSize = 65535;
// The nodes of one element the tree shows: enough to choose from, however
// large the file.
constexpr int ShownChildNodes = 1000;

// The type names in the order of TTxtDataType.
const QStringList &typeNames()
{
    // Built once on first use; the combo box items and ShowRow both read this list, so a combo
    // index and a TypeIndex name the same type.
    static const QStringList names = {QStringLiteral("String"), QStringLiteral("Integer"), QStringLiteral("Float"),
                                      QStringLiteral("Date"),   QStringLiteral("Bool"),    QStringLiteral("Time"),
                                      QStringLiteral("Currency")};
    return names;
}

// An element holding only text (and CDATA): the value of a field.
bool isTextElement(const QDomElement &element)
{
    // Stays false for an element with no children or with only comments or processing
    // instructions, so an empty element such as <note/> is not a text element.
    bool hasText = false;
    // Any child element ends the test at once: <a>x<b/></a> is false although it holds text.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            return false;
        hasText = hasText || child.isText();   // CDATA sections are text too
    }
    return hasText;
}

// The first node of each level whose name is the path's step, ignoring case.
QDomNode findPath(const QDomNode &top, const QString &path)
{
    // An empty path, or one of slashes only, returns top itself because SkipEmptyParts drops every
    // step; "/root/item" from the document finds the first child named root, then its first child
    // named item.
    QDomNode node = top;
    for (const QString &step : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QDomNode child = node.firstChild();
        // A linear search per level where the first match wins, so later siblings of the same name
        // are never reached.
        while (!child.isNull() && child.nodeName().compare(step, Qt::CaseInsensitive) != 0)
            child = child.nextSibling();
        // A missing step gives a null node, which toElement turns into a null element for the
        // caller.
        if (child.isNull())
            return child;
        node = child;
    }
    return node;
}

// A cell's text; an empty one shows as five blanks.
QString cellText(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("     ") : text;
}

} // namespace

TXmlImportWizardForm::TXmlImportWizardForm(QWidget *parent)
    : TWizardForm(parent)
{
    setObjectName(QStringLiteral("XmlImportWizardForm"));
    setWindowTitle(QStringLiteral("Xml import wizard"));
    setFixedSize(609, 396);
    lblInfo->setText(QStringLiteral(" Choose the the first recod node"));
    // Page 1 is filled into tabStartPage, which the base already holds, before the field page is
    // appended, so the field page becomes page 2, the number AfterChange tests for.
    BuildStartPage();
    BuildFieldsPage();
}

TXmlImportWizardForm::~TXmlImportWizardForm()
{
    // an edit still open ends when its editor goes with the children, after
    // this form is gone: nothing of it may reach the form then
    m_delegate->OnEdited = nullptr;
    m_delegate->OnCreateEditor = nullptr;
}

void TXmlImportWizardForm::BuildStartPage()
{
    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    // With one selected item at most, ChosenItem can simply take the first of the selection.
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Children are only made on expansion, so this connection is what fills every level below the
    // top; without it an item would show its expand arrow and nothing under it.
    connect(TreeView1, &QTreeWidget::itemExpanded, this, &TXmlImportWizardForm::addChildren);
    cbAttributesAsFields = new QCheckBox(QStringLiteral("Attributes are fields"));
    cbAttributesAsFields->setObjectName(QStringLiteral("cbAttributesAsFields"));
    cbExpandNodeAsFields = new QCheckBox(QStringLiteral("Expand nodes as fields"));
    cbExpandNodeAsFields->setObjectName(QStringLiteral("cbExpandNodeAsFields"));
    auto *layout = new QVBoxLayout(tabStartPage);
    layout->addWidget(TreeView1, 1);
    layout->addWidget(cbAttributesAsFields);
    layout->addWidget(cbExpandNodeAsFields);
}

void TXmlImportWizardForm::BuildFieldsPage()
{
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto *note = new QLabel(QStringLiteral("This screen lets you select each column and set the data format."));

    // Rows are added only by ShowRows, which rebuilds them from m_rows, so the model holds display
    // text and m_rows holds the values.
    Rows = new QStandardItemModel(0, 3, this);
    Rows->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("DataType"), QStringLiteral("Size")});
    eList2 = new QTreeView;
    eList2->setObjectName(QStringLiteral("eList2"));
    eList2->setModel(Rows);
    eList2->setRootIsDecorated(false);
    eList2->setIndentation(0);
    eList2->setUniformRowHeights(true);
    eList2->setItemsExpandable(false);
    // Every trigger goes through the delegate, whose editor hook gives a control only for the type
    // and size columns.
    eList2->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed);
    eList2->header()->setStretchLastSection(false);
    eList2->header()->setSectionsMovable(false);
    eList2->header()->setSectionsClickable(true);
    eList2->setColumnWidth(NameColumn, 121);
    eList2->setColumnWidth(TypeColumn, 216);
    eList2->setColumnWidth(SizeColumn, 100);
    m_delegate = new TVirtualTreeDelegate(eList2);
    m_delegate->DefaultNodeHeight = 24;
    m_delegate->GridLines = true;
    // The delegate asks eList2CreateEditor for a cell's control and calls eList2Edited when the
    // edit ends, so every change lands in m_rows rather than in the model.
    m_delegate->OnCreateEditor = [this](const QModelIndex &node) { return eList2CreateEditor(node); };
    m_delegate->OnEdited = [this](const QModelIndex &node, TVirtualEditor &) { eList2Edited(node); };
    eList2->setItemDelegate(m_delegate);
    // A header click opens the editor of that column in the focused row.
    connect(eList2->header(), &QHeaderView::sectionClicked, this, &TXmlImportWizardForm::eList2HeaderClick);

    // One combo box and one line edit, hidden children of the viewport, serve every row:
    // eList2CreateEditor loads a row's values into them before handing one over.
    eDataType = new QComboBox(eList2->viewport());
    eDataType->setObjectName(QStringLiteral("eDataType"));
    eDataType->addItems(typeNames());
    eDataType->hide();
    eSize = new QLineEdit(eList2->viewport());
    eSize->setObjectName(QStringLiteral("eSize"));
    eSize->setFrame(false);
    eSize->hide();

    btnAdvanced = new QPushButton(QStringLiteral("Advanced settings"));
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    connect(btnAdvanced, &QPushButton::clicked, this, &TXmlImportWizardForm::AdvancedClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAdvanced);
    auto *layout = new QVBoxLayout(TabSheet3);
    layout->addWidget(note);
    layout->addWidget(eList2, 1);
    layout->addLayout(buttons);
    // Appended after tabStartPage, this is page 2.
    AddPage(TabSheet3);
}

// --- the document's tree ---

void TXmlImportWizardForm::SetFileName(const QString &fileName)
{
    // The tree is cleared before m_nodes, whose keys point at the items clear() deletes; rows and
    // truncation marks of the previous document go too.
    TreeView1->clear();
    m_nodes.clear();
    m_rows.clear();
    m_truncated.clear();
    // Loading fills m_truncated with the elements cut at ShownChildNodes; if it throws, the tree
    // and rows are already empty and m_fileName still names the previous file.
    m_document = LoadXmlDocument(fileName, ShownChildNodes, &m_truncated);
    m_fileName = fileName;
    // Each top-level node, including a processing instruction before the root element, becomes a
    // top item.
    for (QDomNode node = m_document.firstChild(); !node.isNull(); node = node.nextSibling())
        addNode(nullptr, node);
    // the top element open: its children are the first choice
    const QList<QTreeWidgetItem *> top = TreeView1->findItems(m_document.documentElement().nodeName(), Qt::MatchExactly);
    if (!top.isEmpty())
        TreeView1->expandItem(top.first());
}

// One item per node, labelled with its name; only elements can be chosen.
// The children of an item are made when it is first expanded.
void TXmlImportWizardForm::addNode(QTreeWidgetItem *parent, const QDomNode &node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
    // The label is also the path step PathOf joins later, so an element's item must carry its node
    // name for findPath to find it again.
    item->setText(0, node.isProcessingInstruction() ? node.toProcessingInstruction().target() : node.nodeName());
    // Non-element items stay enabled but cannot be selected, so ChosenItem only ever returns an
    // element's item.
    if (!node.isElement())
        item->setFlags(Qt::ItemIsEnabled);
    // Only nodes with children are remembered; the indicator draws an expand arrow before any
    // child item exists.
    if (node.hasChildNodes()) {
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        m_nodes.insert(item, node);
    }
}

void TXmlImportWizardForm::addChildren(QTreeWidgetItem *item)
{
    // Items already filled, or never registered, are ignored, so collapsing and expanding again
    // does not add children twice.
    if (!m_nodes.contains(item))
        return;
    // take removes the entry, which marks the item as filled.
    const QDomNode node = m_nodes.take(item);
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        addNode(item, child);
    // the element has more nodes than the tree shows
    if (m_truncated.contains(node)) {
        auto *more = new QTreeWidgetItem(item, {QStringLiteral("...")});
        // Without flags the "..." item can be neither selected nor chosen as a record.
        more->setFlags(Qt::NoItemFlags);
    }
}

QTreeWidgetItem *TXmlImportWizardForm::ChosenItem() const
{
    const QList<QTreeWidgetItem *> selected = TreeView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QString TXmlImportWizardForm::PathOf(const QTreeWidgetItem *item) const
{
    // Walks up to the top, prepending one step each time: item "item" under "root" gives
    // "/root/item"; a null item gives an empty string.
    QString path;
    for (; item; item = item->parent())
        path.prepend(QLatin1Char('/') + item->text(0));
    return path;
}

QString TXmlImportWizardForm::RecordPath() const
{
    return PathOf(ChosenItem());
}

QString TXmlImportWizardForm::RootPath() const
{
    const QTreeWidgetItem *item = ChosenItem();
    // A chosen top-level item has no parent, so its root path is empty, as it is with no choice at
    // all.
    return item ? PathOf(item->parent()) : QString();
}

// --- the field list ---

void TXmlImportWizardForm::AfterChange(int, int ToPage, bool)
{
    // Going back to page 1 and forward again rebuilds the list, so a changed choice takes effect
    // and earlier type and size edits return to their defaults.
    if (ToPage == 2)
        BuildFieldList();
}

// The names of the fields the XML kind reads from the element: with
// attributes as fields those of the element and of its child elements,
// the child elements that hold only text, and with nodes expanded the same
// within the other child elements, at any depth. A name is listed once.
void TXmlImportWizardForm::ScanElement(const QDomElement &element, QStringList &names) const
{
    const bool attributes = cbAttributesAsFields->isChecked();
    // Duplicates are found ignoring case, so "Id" and "ID" make one field under the first spelling
    // met.
    const auto add = [&names](const QString &name) {
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    };
    const auto addAttributes = [&](const QDomElement &of) {
        const QDomNamedNodeMap map = of.attributes();
        for (int i = 0; i < map.count(); ++i)
            add(map.item(i).nodeName());
    };
    // Only child elements are scanned; text directly inside the element is no field.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // Each child's attributes are added whether the child holds text or nested elements, ahead
        // of the child's own name.
        if (attributes)
            addAttributes(child);
        // In <rec><name>Ann</name><addr><city>X</city></addr></rec>, name is a field; addr adds
        // city only when nodes are expanded, and nothing otherwise.
        if (isTextElement(child))
            add(child.tagName());
        else if (cbExpandNodeAsFields->isChecked())
            ScanElement(child, names);
    }
}

void TXmlImportWizardForm::BuildFieldList()
{
    // the first element of the path is scanned, whichever of that name was chosen
    const QDomElement record = findPath(m_document, RecordPath()).toElement();
    QStringList names;
    if (!record.isNull()) {
        // The record's own attributes come first and are added without the duplicate test, but
        // ScanElement's test then compares against them.
        if (cbAttributesAsFields->isChecked()) {
            const QDomNamedNodeMap map = record.attributes();
            for (int i = 0; i < map.count(); ++i)
                names << map.item(i).nodeName();
        }
        ScanElement(record, names);
    }
    m_rows.clear();
    for (const QString &name : std::as_const(names))
        m_rows.append({name, 0, 50});
    ShowRows();
}

void TXmlImportWizardForm::ShowRows()
{
    // Dropping all rows and rebuilding keeps model row i equal to m_rows[i], which the edit hooks
    // rely on when they use a row number.
    Rows->setRowCount(0);
    for (int row = 0; row < m_rows.size(); ++row) {
        QList<QStandardItem *> items{new QStandardItem, new QStandardItem, new QStandardItem};
        // The name cell is read-only; only type and size can change.
        items.first()->setEditable(false);
        Rows->appendRow(items);
        ShowRow(row);
    }
}

void TXmlImportWizardForm::ShowRow(int row)
{
    const TXmlFieldRow &field = m_rows.at(row);
    Rows->item(row, NameColumn)->setText(cellText(field.Name));
    // value() yields an empty string for an index past the list, which then shows as blanks.
    Rows->item(row, TypeColumn)->setText(cellText(typeNames().value(field.TypeIndex)));
    Rows->item(row, SizeColumn)->setText(cellText(QString::number(field.Size)));
}

std::shared_ptr<TVirtualEditor> TXmlImportWizardForm::eList2CreateEditor(const QModelIndex &node)
{
    // No control for the name column, so its cells cannot be edited.
    if (node.column() != TypeColumn && node.column() != SizeColumn)
        return nullptr;
    const TXmlFieldRow &field = m_rows.at(node.row());
    // Both controls are loaded from the row whichever column is edited; only one is handed over.
    eDataType->setCurrentIndex(field.TypeIndex);
    eSize->setText(QString::number(field.Size));
    auto link = std::make_shared<TVirtualEditor>();
    if (node.column() == TypeColumn) {
        link->Control = eDataType;
    } else {
        link->Control = eSize;
        // Selecting the text makes typing replace the old size.
        eSize->selectAll();
    }
    return link;
}

void TXmlImportWizardForm::eList2Edited(const QModelIndex &node)
{
    TXmlFieldRow &field = m_rows[node.row()];
    // currentIndex is -1 when the combo has no current item; the type then stays as it was.
    if (node.column() == TypeColumn && eDataType->currentIndex() >= 0) {
        // The list has seven entries, so any valid index fits the quint8.
        field.TypeIndex = quint8(eDataType->currentIndex());
    } else if (node.column() == SizeColumn) {
        // a text that is no size keeps the size as it was
        bool number = false;
        const int size = eSize->text().trimmed().toInt(&number);
        // " 120 " trims to 120 and is kept; "0", "70000" or "abc" leave the old size.
        if (number && size >= 1 && size <= MaxFieldSize)
            field.Size = size;
    }
    // Redrawn from m_rows, so the cell shows the stored value and not rejected text.
    ShowRow(node.row());
}

void TXmlImportWizardForm::eList2HeaderClick(int column)
{
    if (m_rows.isEmpty())
        return;
    QModelIndex focused = eList2->currentIndex();
    // With no current cell the first row's name cell becomes current, so a header click still has
    // a row to edit.
    if (!focused.isValid()) {
        focused = Rows->index(0, NameColumn);
        eList2->setCurrentIndex(focused);
    }
    // A click on the name header only moves the focus.
    if (column == TypeColumn || column == SizeColumn)
        eList2->edit(Rows->index(focused.row(), column));
}

void TXmlImportWizardForm::AdvancedClick()
{
    // The settings are copied into a local dialog and copied back only after OK, so cancelling
    // leaves them unchanged.
    TXmlImportWizardAdvancedForm form(this);
    form.ShowSeparator(form.eThousandSep, ThousandSeparator);
    form.ShowSeparator(form.eDecimalSep, DecimalSeparator);
    form.eDateFormat->setText(DateFormat);
    form.eEmptyDate->setText(EmptyDate);
    form.eTimeFormat->setText(TimeFormat);
    form.eEmptyTime->setText(EmptyTime);
    form.eTrue->setText(BoolTrue);
    form.eFalse->setText(BoolFalse);
    if (ExecModal(form) != mrOk)
        return;
    ThousandSeparator = form.SeparatorOf(form.eThousandSep);
    DecimalSeparator = form.SeparatorOf(form.eDecimalSep);
    DateFormat = form.eDateFormat->text();
    EmptyDate = form.eEmptyDate->text();
    TimeFormat = form.eTimeFormat->text();
    EmptyTime = form.eEmptyTime->text();
    BoolTrue = form.eTrue->text();
    BoolFalse = form.eFalse->text();
}

// --- stepping ---

QString TXmlImportWizardForm::FieldsError() const
{
    // No rows means the element gave no fields, such as a record holding only text, or one whose
    // children all nest while nodes are not expanded and attributes are off.
    if (m_rows.isEmpty())
        return QStringLiteral("The element %1 holds no fields: choose the element of one record.").arg(RecordPath());
    QSet<QString> names;
    for (const TXmlFieldRow &field : m_rows) {
        if (field.Name.trimmed().isEmpty())
            return QStringLiteral("Every column needs a name.");
        // Names are compared trimmed and lowercased, so "Id" and " id" count as the same.
        const QString key = field.Name.trimmed().toLower();
        if (names.contains(key))
            return QStringLiteral("The column name %1 is given twice.").arg(field.Name);
        names.insert(key);
        if (field.Size < 1 || field.Size > MaxFieldSize)
            return QStringLiteral("The size of column %1 must be between 1 and %2.").arg(field.Name).arg(MaxFieldSize);
    }
    // An empty string means every row passed.
    return QString();
}

bool TXmlImportWizardForm::CanGoNext()
{
    QString error;
    // Page 1 needs a chosen element; any other page is the field page and needs valid rows.
    if (CurrentPage() == 1) {
        if (!ChosenItem())
            error = QStringLiteral("Choose the element of the first record in the tree.");
    } else {
        // A value still in an open editor is stored in m_rows before the rows are checked.
        m_delegate->EndEditNode();
        error = FieldsError();
    }
    if (error.isEmpty())
        return true;
    // The message is shown and false keeps the wizard on its page.
    ShowError(error);
    return false;
}

void TXmlImportWizardForm::Finish()
{
    // A pending cell edit reaches m_rows before the base Finish, so FieldRows holds it when the
    // caller reads them.
    m_delegate->EndEditNode();
    TWizardForm::Finish();
}

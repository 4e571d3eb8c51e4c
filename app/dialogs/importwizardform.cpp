/*
 * Builds an import wizard whose pages produce the text of an IMPORT statement, optionally preceded
 * by a CREATE TABLE statement and a GO line. On each Next, CanGoNext asks PageError for the
 * current page's check. Leaving page 1 loads the source connection, Test on page 2 runs the source
 * query into m_sourceData, and leaving page 3 opens the destination table into m_targetData. Page
 * 4's mapping grid is built from those two datasets, and page 5's key-field menu is built from
 * that grid. MappingChanged is shared state: any change upstream sets it, and the mapping and
 * target are rebuilt on the next pass. Finish composes the text and refuses it unless
 * SplitStatements and ParseImportStatement read it back unchanged.
 */
#include "app/dialogs/importwizardform.h"

#include "app/datapath.h"
#include "app/rezovuzifile.h"
#include "app/savedconnections.h"
#include "app/sqleditor.h"
#include "app/statements.h"
#include "data/connection/connection.h"
#include "foundation/fileutils.h"
#include "foundation/msgbox.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/waitcursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Separates the statement's lines; ComposeImportText also turns every line break of the source SQL
// into it.
const QString crlf = QStringLiteral("\r\n");

// The words of eMode's items in the MODE clause; append writes none.
const QStringList modeWords = {QString(), QStringLiteral("SKIP"), QStringLiteral("OVERWRITE"), QStringLiteral("DELETE")};

// The QPointer members become null once their dataset is deleted, so callers get an empty list
// before a Test or before a target is opened.
QStringList fieldNames(const TDataSet *dataSet)
{
    return dataSet ? dataSet->GetFieldNames() : QStringList();
}

// Case-insensitive, so "ID" and "id" count as one name in the duplicate, existing-table and key
// checks.
bool containsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    return layout;
}

// A drop-down list of fixed width: a choice among the given items only.
QComboBox *dropDownList(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setFixedWidth(320);
    return box;
}

// The value cells of the mapping grid: a drop-down list of the destination
// fields, led by an empty item that leaves the source column out.
class PickListDelegate : public QStyledItemDelegate
{
public:
    // The pick list is a function called each time an editor opens, so the choices follow
    // whichever destination table m_targetData holds at that moment.
    PickListDelegate(std::function<QStringList()> pickList, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_pickList(std::move(pickList))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItem(QString());
        box->addItems(m_pickList());
        // the cell takes each choice at once, by mouse or by key
        auto *self = const_cast<PickListDelegate *>(this);
        connect(box, &QComboBox::currentIndexChanged, self, [self, box] { emit self->commitData(box); });
        return box;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // findText gives -1 for a value the list lacks, such as a field of an earlier destination
        // table; qMax turns that into item 0, the empty item.
        box->setCurrentIndex(qMax(0, box->findText(index.data().toString())));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Choosing the leading empty item stores an empty string, which MappedField reports as a
        // column left out.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    std::function<QStringList()> m_pickList;
};

} // namespace

// Pages 2 to 5 are appended by AddPage in the order of these calls, which gives them the numbers
// that AfterChange and PageError switch on.
TImportWizardForm::TImportWizardForm(QWidget *parent)
    : TWizardForm(parent)
{
    setObjectName(QStringLiteral("ImportWizardForm"));
    setWindowTitle(QStringLiteral("Import wizard"));
    BuildSourcePage();
    BuildSqlPage();
    BuildTablePage();
    BuildMappingPage();
    BuildOptionsPage();
}

TImportWizardForm::~TImportWizardForm()
{
    // the datasets go before the source connection they read through
    DataSource1->SetDataSet(nullptr);
    delete m_sourceData.data();
    delete m_targetData.data();
    delete m_sourceFile.data();
}

void TImportWizardForm::BuildSourcePage()
{
    QVBoxLayout *layout = pageLayout(tabStartPage);
    Label1 = new QLabel(QStringLiteral("Source connection:"), tabStartPage);
    Label1->setObjectName(QStringLiteral("Label1"));
    eSrcConn = dropDownList(QStringLiteral("eSrcConn"), tabStartPage);
    Label1->setBuddy(eSrcConn);
    layout->addWidget(Label1);
    layout->addWidget(eSrcConn);
    layout->addStretch();
}

void TImportWizardForm::BuildSqlPage()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    // The connection is looked up each time it is needed because m_sourceFile is set only on
    // leaving page 1 and is replaced when another connection is chosen; before that the editor
    // gets null.
    eSQL = new TSqlEditor([this] { return m_sourceFile ? m_sourceFile->Connection() : nullptr; }, TabSheet1);
    eSQL->setFixedHeight(121);
    btnTest = new QPushButton(QStringLiteral("Test"), TabSheet1);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    btnTest->setAutoDefault(false);
    DataSource1 = new TDataSource(this);
    DBGridEh1 = new TDBGridEh(DataSource1, TabSheet1);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetReadOnly(true);
    auto *layout = new QGridLayout(TabSheet1);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(eSQL, 0, 0);
    layout->addWidget(btnTest, 0, 1, Qt::AlignTop);
    layout->addWidget(DBGridEh1, 1, 0, 1, 2);
    connect(btnTest, &QPushButton::clicked, this, &TImportWizardForm::btnTestClick);
    AddPage(TabSheet1);
}

void TImportWizardForm::BuildTablePage()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    QVBoxLayout *layout = pageLayout(TabSheet2);
    Label2 = new QLabel(QStringLiteral("Destination table:"), TabSheet2);
    Label2->setObjectName(QStringLiteral("Label2"));
    eDestTable = dropDownList(QStringLiteral("eDestTable"), TabSheet2);
    Label2->setBuddy(eDestTable);
    cbCreateNewTable = new QCheckBox(QStringLiteral("Create new table"), TabSheet2);
    cbCreateNewTable->setObjectName(QStringLiteral("cbCreateNewTable"));
    layout->addWidget(Label2);
    layout->addWidget(eDestTable);
    layout->addSpacing(8);
    layout->addWidget(cbCreateNewTable);
    layout->addStretch();
    // Only user changes reach this, because Init blocks the combo's signals while it refills the
    // list.
    connect(eDestTable, &QComboBox::currentIndexChanged, this, [this] { MappingChanged = true; });
    connect(cbCreateNewTable, &QCheckBox::toggled, this, &TImportWizardForm::cbCreateNewTableClick);
    AddPage(TabSheet2);
}

void TImportWizardForm::BuildMappingPage()
{
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    // one row per source column: the column, and the destination field it goes to
    eFields = new QTableWidget(0, 2, TabSheet3);
    eFields->setObjectName(QStringLiteral("eFields"));
    eFields->setHorizontalHeaderLabels({QStringLiteral("Source field"), QStringLiteral("Destination field")});
    eFields->setColumnWidth(0, 224);
    eFields->setColumnWidth(1, 263);
    eFields->horizontalHeader()->setStretchLastSection(true);
    eFields->verticalHeader()->hide();
    eFields->setSelectionMode(QAbstractItemView::SingleSelection);
    // A cell opens its drop-down on any trigger, so a single click is enough to pick a field.
    eFields->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Only column 1 gets the delegate; FillMapping makes column 0 items non-editable.
    eFields->setItemDelegateForColumn(1, new PickListDelegate([this] { return fieldNames(m_targetData); }, eFields));
    Label4 = new QLabel(QStringLiteral("New table name:"), TabSheet3);
    Label4->setObjectName(QStringLiteral("Label4"));
    eNewTableName = new QLineEdit(TabSheet3);
    eNewTableName->setObjectName(QStringLiteral("eNewTableName"));
    eNewTableName->setFixedWidth(320);
    Label4->setBuddy(eNewTableName);
    // Hidden until AfterChange shows them in place of the grid for a new table.
    Label4->hide();
    eNewTableName->hide();
    QVBoxLayout *layout = pageLayout(TabSheet3);
    layout->addWidget(eFields, 1);
    layout->addWidget(Label4);
    layout->addWidget(eNewTableName);
    layout->addStretch();
    AddPage(TabSheet3);
}

void TImportWizardForm::BuildOptionsPage()
{
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    QVBoxLayout *layout = pageLayout(TabSheet4);
    Label3 = new QLabel(QStringLiteral("Import options:"), TabSheet4);
    Label3->setObjectName(QStringLiteral("Label3"));
    eMode = dropDownList(QStringLiteral("eMode"), TabSheet4);
    // The item indexes 0 to 3 match modeWords, and KeyFieldsError and ComposeImportText rely on
    // that.
    eMode->addItems({QStringLiteral("Append records"), QStringLiteral("Skip existing records"),
                     QStringLiteral("Overwrite  existing records"), QStringLiteral("Delete existing records")});
    Label3->setBuddy(eMode);
    lblKeyFields = new QLabel(QStringLiteral("Key fields:"), TabSheet4);
    lblKeyFields->setObjectName(QStringLiteral("lblKeyFields"));
    eKeyFields = new QLineEdit(TabSheet4);
    eKeyFields->setObjectName(QStringLiteral("eKeyFields"));
    eKeyFields->setFixedWidth(296);
    lblKeyFields->setBuddy(eKeyFields);
    btnAdd = new QToolButton(TabSheet4);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setText(QStringLiteral("+"));
    btnAdd->setFixedSize(22, 22);
    mnuFields = new QMenu(this);
    mnuFields->setObjectName(QStringLiteral("mnuFields"));
    auto *keys = new QHBoxLayout;
    keys->setSpacing(2);
    keys->addWidget(eKeyFields);
    keys->addWidget(btnAdd);
    keys->addStretch();
    layout->addWidget(Label3);
    layout->addWidget(eMode);
    layout->addSpacing(8);
    layout->addWidget(lblKeyFields);
    layout->addLayout(keys);
    layout->addStretch();
    connect(eMode, &QComboBox::currentIndexChanged, this, &TImportWizardForm::eModeChange);
    connect(btnAdd, &QToolButton::clicked, this, &TImportWizardForm::btnAddClick);
    // The signal is connected after addItems, so it never fired for the first item; this call sets
    // the key widgets to the Append state, which is disabled.
    eModeChange();
    AddPage(TabSheet4);
}

QString TImportWizardForm::MappedField(int row) const
{
    const QTableWidgetItem *item = eFields->item(row, 1);
    // A row without an item, as in a grid not yet filled, reads as left out.
    return item ? item->text() : QString();
}

void TImportWizardForm::SetMappedField(int row, const QString &field)
{
    // Needs the row's item to exist; FillMapping creates one for every row.
    eFields->item(row, 1)->setText(field);
}

bool TImportWizardForm::CreatesTable() const
{
    return cbCreateNewTable->isChecked();
}

void TImportWizardForm::Init()
{
    {
        const WaitCursor wait;
        eSrcConn->clear();
        for (const TConnectionItem &item : ReadSavedConnections().Items)
            eSrcConn->addItem(item.Name);
        // No connection is preselected, so page 1 refuses to advance until one is chosen.
        eSrcConn->setCurrentIndex(-1);
    }
    QStringList tables;
    // With no TargetFile or connection, the destination list stays empty.
    if (TargetFile && TargetFile->Connection())
        TargetFile->Connection()->GetTableNames(tables);
    const QSignalBlocker blocker(eDestTable);
    eDestTable->clear();
    eDestTable->addItems(tables);
    eDestTable->setCurrentIndex(-1);
    // Not blocked, so a change back to Append runs eModeChange and disables the key fields.
    eMode->setCurrentIndex(0);
}

void TImportWizardForm::AfterChange(int FromPage, int ToPage, bool Forward)
{
    Q_UNUSED(FromPage)
    Q_UNUSED(Forward)
    switch (ToPage) {
    case 1:
        lblInfo->setText(QStringLiteral(" Select source connection"));
        break;
    case 2:
        lblInfo->setText(QStringLiteral(" Define source SQL"));
        break;
    case 3:
        lblInfo->setText(QStringLiteral(" Select destination table"));
        break;
    case 4:
        lblInfo->setText(CreatesTable() ? QStringLiteral(" Define new table name") : QStringLiteral(" Fields mapping"));
        // With nothing changed since the last visit, the grid keeps the user's choices.
        if (!MappingChanged)
            break;
        MappingChanged = false;
        Label4->setVisible(CreatesTable());
        eNewTableName->setVisible(CreatesTable());
        eFields->setVisible(!CreatesTable());
        if (!CreatesTable())
            FillMapping();
        break;
    case 5:
        lblInfo->setText(QStringLiteral(" Select update options"));
        // Only Append is offered for a new table; the index change runs eModeChange, which
        // disables the key fields.
        if (CreatesTable())
            eMode->setCurrentIndex(0);
        eMode->setEnabled(!CreatesTable());
        Label3->setEnabled(!CreatesTable());
        // the "+" menu offers the fields the rows go to
        mnuFields->clear();
        // The condition leaves the menu empty for a new table, whose mode is Append and needs no
        // keys.
        for (int row = 0; row < eFields->rowCount() && !CreatesTable(); ++row) {
            const QString field = MappedField(row);
            if (field.isEmpty())
                continue;
            QAction *item = mnuFields->addAction(field);
            item->setToolTip(field);
            connect(item, &QAction::triggered, this, [this, field] {
                const QString keys = eKeyFields->text();
                // For example, text "ID" and the field CODE give "ID,CODE".
                eKeyFields->setText(keys.isEmpty() ? field : keys + QLatin1Char(',') + field);
            });
        }
        break;
    default:
        break;
    }
}

void TImportWizardForm::FillMapping()
{
    // a column keeps its destination while the destination table still has it
    QHash<QString, QString> chosen;
    // Keyed by source column name, so a column keeps its choice even if a new Test moves it to
    // another row.
    for (int row = 0; row < eFields->rowCount(); ++row)
        chosen.insert(eFields->item(row, 0)->text(), MappedField(row));
    const QStringList targets = fieldNames(m_targetData);
    const QStringList sources = fieldNames(m_sourceData);
    // Clearing to zero rows first drops every old item, so each row below gets fresh ones.
    eFields->setRowCount(0);
    eFields->setRowCount(int(sources.size()));
    for (int row = 0; row < sources.size(); ++row) {
        auto *name = new QTableWidgetItem(sources.at(row));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        eFields->setItem(row, 0, name);
        const QString field = chosen.value(sources.at(row));
        // The check is case-sensitive. For example, Name mapped to FULLNAME keeps that choice only
        // if the new target still lists exactly FULLNAME; otherwise the row starts empty.
        eFields->setItem(row, 1, new QTableWidgetItem(targets.contains(field) ? field : QString()));
    }
}

void TImportWizardForm::cbCreateNewTableClick()
{
    Label2->setEnabled(!CreatesTable());
    eDestTable->setEnabled(!CreatesTable());
    // Page 4 must switch between the grid and the name field on the next visit.
    MappingChanged = true;
}

void TImportWizardForm::eModeChange()
{
    // Index 0 (Append) and -1 need no keys; Skip, Overwrite and Delete match rows by them.
    const bool keys = eMode->currentIndex() > 0;
    lblKeyFields->setEnabled(keys);
    eKeyFields->setEnabled(keys);
    btnAdd->setEnabled(keys);
}

void TImportWizardForm::btnAddClick()
{
    // Opens the menu just below the button's lower-left corner.
    mnuFields->popup(btnAdd->mapToGlobal(QPoint(0, btnAdd->height())));
}

void TImportWizardForm::DiscardSourceData()
{
    DataSource1->SetDataSet(nullptr);
    // Deleting nulls the QPointer, so page 2 refuses to advance until a new Test succeeds.
    delete m_sourceData.data();
    m_testedText.clear();
    m_sourceSQL.clear();
    // The columns may differ after a new Test, so the mapping and target are redone.
    MappingChanged = true;
}

void TImportWizardForm::btnTestClick()
{
    // Discarding first means a failed Test leaves no earlier result behind.
    DiscardSourceData();
    if (!m_sourceFile || !m_sourceFile->Connection())
        return;
    const WaitCursor wait;
    try {
        const QString text = eSQL->text();
        const QString sql = ImportSourceSQL(text);
        m_sourceData = m_sourceFile->Connection()->CreateQuery(this, sql, {});
        // Open failures go to the catch below and are shown there.
        m_sourceData->Open();
        if (m_sourceData->FieldCount() == 0)
            throw Exception(QStringLiteral("The source SQL returns no columns."));
        DataSource1->SetDataSet(m_sourceData);
        // Set only after success. m_testedText lets PageError detect an edit made after the Test,
        // and m_sourceSQL is what the statement later embeds.
        m_testedText = text;
        m_sourceSQL = sql;
    } catch (const Exception &e) {
        // Removes any query created before the failure; when none was created the pointer is null
        // and the delete does nothing.
        delete m_sourceData.data();
        // An EAbort is dropped without a message; any other Exception is shown.
        if (!dynamic_cast<const EAbort *>(&e))
            ShowError(e.message());
    }
}

void TImportWizardForm::LoadSource()
{
    const QString name = eSrcConn->currentText();
    // The same connection, still connected, is kept with its Test result and mapping.
    if (m_sourceFile && name == m_sourceName && m_sourceFile->Connection()->GetConnected())
        return;
    const WaitCursor wait;
    // The data goes before the connection it was read through, in the same order as in the
    // destructor.
    DiscardSourceData();
    delete m_sourceFile.data();
    // Cleared before loading so a failure leaves neither a file nor a name behind.
    m_sourceName.clear();
    // Held by unique_ptr until Open succeeds, so an exception from reading or opening deletes it
    // and m_sourceFile stays null.
    auto file = std::make_unique<TTarvelRezovuziFile>();
    ReadSourceConnection(*file, name);
    file->Connection()->Open();
    file->setParent(this);
    m_sourceFile = file.release();
    m_sourceName = name;
}

void TImportWizardForm::OpenTarget()
{
    // Reopens only when no table is open or something upstream changed; MappingChanged is also set
    // by a new Test or source.
    if (m_targetData && !MappingChanged)
        return;
    const WaitCursor wait;
    delete m_targetData.data();
    // Needs TargetFile with a connection. If Open throws, the unique_ptr deletes the table and
    // m_targetData stays null from the delete above.
    std::unique_ptr<TDataSet> table(TargetFile->Connection()->CreateTable(this, eDestTable->currentText()));
    table->Open();
    m_targetData = table.release();
}

bool TImportWizardForm::CanGoNext()
{
    QString error;
    try {
        error = PageError();
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &e) {
        error = e.message();
    }
    if (error.isEmpty())
        return true;
    ShowError(error);
    return false;
}

QString TImportWizardForm::PageError()
{
    switch (CurrentPage()) {
    case 1:
        if (eSrcConn->currentIndex() < 0)
            return QStringLiteral("Select source connection.");
        LoadSource();
        return {};
    case 2:
        // The refusal stays until a successful Test, since DiscardSourceData nulls m_sourceData.
        if (!m_sourceData || !m_sourceData->Active())
            return QStringLiteral("Define source data.");
        // Compares against the text that was tested, so an edit after the Test forces a new one.
        if (eSQL->text() != m_testedText)
            return QStringLiteral("The source SQL has changed since its Test: press Test again.");
        return {};
    case 3:
        // A new table has no existing destination to check or open.
        if (CreatesTable())
            return {};
        if (eDestTable->currentIndex() < 0)
            return QStringLiteral("Select destination table.");
        OpenTarget();
        return {};
    case 4:
        return MappingError();
    case 5:
        return KeyFieldsError();
    default:
        return {};
    }
}

QString TImportWizardForm::MappingError() const
{
    if (CreatesTable()) {
        const QString name = eNewTableName->text().trimmed();
        if (name.isEmpty())
            return QStringLiteral("Define name for the new table.");
        QStringList tables;
        // Compares with the destination list that Init filled, ignoring case. For example,
        // "orders" is refused when "Orders" exists.
        for (int i = 0; i < eDestTable->count(); ++i)
            tables << eDestTable->itemText(i);
        if (containsName(tables, name))
            return QStringLiteral("The table %1 already exists: choose it as the destination table, or give "
                                  "the new table another name.").arg(name);
        return {};
    }
    QStringList targets;
    for (int row = 0; row < eFields->rowCount(); ++row) {
        const QString field = MappedField(row);
        if (field.isEmpty())
            continue;
        // For example, ID and id chosen for two rows are refused as one field chosen twice.
        if (containsName(targets, field))
            return QStringLiteral("The destination field %1 is chosen for more than one source field.").arg(field);
        targets << field;
    }
    if (targets.isEmpty())
        return QStringLiteral("Choose the destination field of at least one source field.");
    return {};
}

QString TImportWizardForm::KeyFieldsError() const
{
    // For a new table AfterChange forces Append, so this check returns before reading the grid.
    if (eMode->currentIndex() <= 0)
        return {};
    const QString keys = eKeyFields->text().trimmed();
    if (keys.isEmpty())
        return QStringLiteral("Define key fields: records are skipped, overwritten or deleted by them.");
    QStringList targets;
    for (int row = 0; row < eFields->rowCount(); ++row)
        targets << MappedField(row);
    // Each comma-separated name is trimmed. For example, "ID, ,CODE" fails on its empty middle
    // name, and "ID,CODE" fails when only ID is mapped.
    for (const QString &key : keys.split(QLatin1Char(','))) {
        if (key.trimmed().isEmpty())
            return QStringLiteral("The key field list %1 holds an empty name.").arg(keys);
        if (!containsName(targets, key.trimmed()))
            return QStringLiteral("The key field %1 is not among the imported fields.").arg(key.trimmed());
    }
    return {};
}

void TImportWizardForm::Finish()
{
    try {
        ImportText = ComposeImportText();
    } catch (const Exception &e) {
        // Cleared so a caller never reads a stale text; returning before TWizardForm::Finish keeps
        // the wizard open.
        ImportText.clear();
        ShowError(e.message());
        return;
    }
    TWizardForm::Finish();
}

QString TImportWizardForm::MappedSourceSQL(const QList<int> &rows) const
{
    bool leading = true;   // the mapped columns are the query's first ones, in order
    for (int i = 0; i < rows.size(); ++i)
        leading = leading && rows.at(i) == i;
    if (leading)
        return m_sourceSQL;
    // a column left out before a mapped one: select the mapped ones by name
    const QStringList sources = fieldNames(m_sourceData);
    QStringList columns;
    for (int row : rows)
        columns << m_sourceFile->Connection()->QuoteName(sources.at(row));
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + crlf + QStringLiteral("FROM (") + crlf
           + m_sourceSQL + crlf + QStringLiteral(") S");
}

QString TImportWizardForm::ComposeImportText() const
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString create;
    QString table;
    QList<int> rows;
    QStringList targets;
    if (CreatesTable()) {
        table = eNewTableName->text().trimmed();
        // The new table is described from the Test's columns, and every column is then imported
        // under its own name, in order.
        create = TargetFile->Connection()->GetCreateTableSQL(table, *m_sourceData);
        targets = fieldNames(m_sourceData);
        for (int row = 0; row < targets.size(); ++row)
            rows << row;
    } else {
        table = eDestTable->currentText();
        for (int row = 0; row < eFields->rowCount(); ++row) {
            if (!MappedField(row).isEmpty()) {
                rows << row;
                targets << MappedField(row);
            }
        }
    }
    const int mode = eMode->currentIndex();
    // Keys appear only for modes that use them; for Append both the KEY FIELDS and MODE lines are
    // left out.
    const QString keys = mode > 0 ? eKeyFields->text().trimmed() : QString();
    QStringList lines = {QStringLiteral("IMPORT ") + QString(MappedSourceSQL(rows)).replace(lineBreak, crlf),
                         QStringLiteral("FROM CONNECTION ") + m_sourceName, QStringLiteral("INTO ") + table,
                         QStringLiteral("FIELDS ") + targets.join(QStringLiteral(", "))};
    if (mode > 0)
        lines << QStringLiteral("KEY FIELDS ") + keys << QStringLiteral("MODE ") + modeWords.value(mode);
    const QString import = lines.join(crlf);
    // A GO line separates the CREATE TABLE statement from the IMPORT, so the text splits into two
    // statements.
    const QString text = create.isEmpty() ? import : create + crlf + QStringLiteral("GO") + crlf + import;

    // The query tab must read back exactly what was meant: a name or the
    // source SQL holding a keyword, or a line ending in ";", would change it.
    const QStringList statements = SplitStatements(text);
    // Expects one statement, or two with a CREATE TABLE, with the last equal to the IMPORT exactly
    // as written.
    const bool split = statements.size() == (create.isEmpty() ? 1 : 2) && statements.last() == import;
    const TImportStatement read = split ? ParseImportStatement(import) : TImportStatement();
    // mid(7) drops the seven characters of "IMPORT ". Every parsed part must equal what was
    // written; an empty mode word stands for Append.
    if (!split || read.SourceSQL != lines.first().mid(7).trimmed() || read.ConnectionName != m_sourceName || read.TableName != table
        || read.Fields != targets.join(QStringLiteral(", ")) || read.KeyFields != keys
        || read.Mode != modeWords.value(mode))
        throw Exception(QStringLiteral("The IMPORT statement would not read back as written: the source SQL or a "
                                       "name holds one of its keywords (FROM CONNECTION, INTO, FIELDS, KEY FIELDS, "
                                       "MODE) or a line ending in \";\", or a name begins or ends with a blank."));
    return text;
}

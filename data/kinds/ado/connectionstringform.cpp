/*
 * Implements the connection string editor. Load splits the incoming string: the first DRIVER or
 * DSN entry sets the radio buttons and their combo, and every other entry becomes a name and value
 * row. ConnectionString rebuilds a string from those controls, and UpdateResult shows it with
 * passwords masked after each edit. The grid always ends with one empty row for typing a new
 * entry, which EnsureEmptyRow keeps there. EditConnectionString runs the dialog modally and hands
 * back the rebuilt string only when it differs from the one the dialog built on opening.
 */
#include "data/kinds/ado/connectionstringform.h"

#include "data/connection/framelayout.h"
#include "platform/core/exceptions.h"
#include "platform/odbc/odbcapi.h"
#include "platform/odbc/odbcconnectionstring.h"
#include "platform/widgets/modal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace {

const QString DriverKey = QStringLiteral("DRIVER");
const QString DataSourceKey = QStringLiteral("DSN");

// Shown in place of a nonempty password value, both in the grid and in the result line; an empty
// password is shown empty.
const QString Mask = QStringLiteral("****");

// Trimmed, and empty for a cell without an item, so a name or value of spaces counts as blank.
QString CellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// Matched without regard to case, so "pwd" and "PWD" are treated alike when OdbcPasswordKeys holds
// either spelling.
bool IsPasswordKey(const QString &key)
{
    return OdbcPasswordKeys().contains(key.trimmed(), Qt::CaseInsensitive);
}

// The value column: a password is shown masked and typed unseen.
class TValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the painted text changes; the model keeps the real value, which ConnectionString
        // reads.
        if (IsPassword(index) && !option->text.isEmpty())
            option->text = Mask;
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The cell editor hides a password's characters while it is typed, not only once it is
        // shown.
        if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && IsPassword(index))
            edit->setEchoMode(QLineEdit::Password);
        return editor;
    }

private:
    static bool IsPassword(const QModelIndex &index)
    {
        // Decided by the row's name cell, so renaming a row to a password key masks the value
        // already in it.
        return IsPasswordKey(index.siblingAtColumn(0).data().toString());
    }
};

} // namespace

TConnectionStringForm::TConnectionStringForm(const QString &connectionString, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectionStringForm"));
    setWindowTitle(QStringLiteral("Connection String"));
    resize(520, 460);

    rbDriver = new QRadioButton(QStringLiteral("&Driver:"), this);
    rbDriver->setObjectName(QStringLiteral("rbDriver"));
    cbDriver = new QComboBox(this);
    cbDriver->setObjectName(QStringLiteral("cbDriver"));
    // a driver library's path may be typed in
    cbDriver->setEditable(true);
    // NoInsert keeps typed text out of the list, so the list holds only what FillChoices found.
    cbDriver->setInsertPolicy(QComboBox::NoInsert);
    rbDataSource = new QRadioButton(QStringLiteral("Data &source:"), this);
    rbDataSource->setObjectName(QStringLiteral("rbDataSource"));
    cbDataSource = new QComboBox(this);
    cbDataSource->setObjectName(QStringLiteral("cbDataSource"));
    cbDataSource->setEditable(true);
    cbDataSource->setInsertPolicy(QComboBox::NoInsert);

    gridEntries = new QTableWidget(0, 2, this);
    gridEntries->setObjectName(QStringLiteral("gridEntries"));
    gridEntries->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    gridEntries->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    gridEntries->horizontalHeader()->setStretchLastSection(true);
    gridEntries->setColumnWidth(0, 160);
    gridEntries->verticalHeader()->hide();
    gridEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridEntries->setSelectionMode(QAbstractItemView::SingleSelection);
    gridEntries->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Only the value column gets the masking delegate; names are edited as plain text.
    gridEntries->setItemDelegateForColumn(1, new TValueDelegate(gridEntries));
    btnRemove = new QPushButton(QStringLiteral("&Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    // WidgetShortcut makes Delete remove a row only while the grid itself has focus, so Delete
    // inside a cell editor or a combo keeps its usual meaning.
    auto *removeKey = new QShortcut(QKeySequence::Delete, gridEntries);
    removeKey->setContext(Qt::WidgetShortcut);

    eResult = new QLineEdit(this);
    eResult->setObjectName(QStringLiteral("eResult"));
    eResult->setReadOnly(true);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 8, 16, 12);
    AddSectionHeading(grid, 0, QStringLiteral("Source"));
    grid->addWidget(rbDriver, 1, 0);
    grid->addWidget(cbDriver, 1, 1, 1, 2);
    grid->addWidget(rbDataSource, 2, 0);
    grid->addWidget(cbDataSource, 2, 1, 1, 2);
    AddSectionHeading(grid, 3, QStringLiteral("Entries"));
    grid->addWidget(gridEntries, 4, 0, 1, 3);
    auto *removeRow = new QHBoxLayout;
    removeRow->addStretch();
    removeRow->addWidget(btnRemove);
    grid->addLayout(removeRow, 5, 0, 1, 3);
    AddSectionHeading(grid, 6, QStringLiteral("Connection string"));
    grid->addWidget(eResult, 7, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 8, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);

    // The order matters. FillChoices runs before Load so that Load can clear the combo that adding
    // items gave a current entry. m_initial is taken from the rebuilt controls, not from the
    // argument, so Changed ignores differences that rebuilding alone makes, such as the source
    // entry moving to the front. The signals are connected only afterwards, so loading does not
    // flip the radio buttons.
    FillChoices();
    Load(connectionString);
    m_initial = ConnectionString();
    UpdateResult();

    connect(rbDriver, &QRadioButton::toggled, this, &TConnectionStringForm::UpdateResult);
    // Choosing or typing a driver selects the driver radio, so the result follows the combo that
    // was touched last.
    connect(cbDriver, &QComboBox::currentTextChanged, this, [this] {
        rbDriver->setChecked(true);
        UpdateResult();
    });
    connect(cbDataSource, &QComboBox::currentTextChanged, this, [this] {
        rbDataSource->setChecked(true);
        UpdateResult();
    });
    connect(gridEntries, &QTableWidget::itemChanged, this, [this] {
        // A value typed into the trailing empty row makes it a real entry, so a fresh empty row is
        // added before the result is rebuilt.
        EnsureEmptyRow();
        UpdateResult();
    });
    connect(btnRemove, &QPushButton::clicked, this, &TConnectionStringForm::RemoveCurrentRow);
    connect(removeKey, &QShortcut::activated, this, &TConnectionStringForm::RemoveCurrentRow);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TConnectionStringForm::FillChoices()
{
    // without a usable driver manager the lists stay empty and names can be typed
    try {
        for (const TOdbcDriver &driver : OdbcDrivers())
            cbDriver->addItem(driver.Name);
        for (const TOdbcDataSource &source : OdbcDataSources())
            cbDataSource->addItem(source.Name);
    } catch (const Exception &) {
    }
}

void TConnectionStringForm::Load(const QString &connectionString)
{
    const TOdbcConnectionString entries = TOdbcConnectionString::Parse(connectionString);
    // Only the first DRIVER or DSN entry becomes the source; a later one, such as a DSN after a
    // DRIVER, is kept as an ordinary row.
    bool sourceSeen = false;
    const QSignalBlocker blockGrid(gridEntries);
    for (const TOdbcConnectionString::TEntry &entry : entries.Entries()) {
        const bool isDriver = entry.Key.compare(DriverKey, Qt::CaseInsensitive) == 0;
        const bool isDataSource = entry.Key.compare(DataSourceKey, Qt::CaseInsensitive) == 0;
        if ((isDriver || isDataSource) && !sourceSeen) {
            sourceSeen = true;
            (isDriver ? rbDriver : rbDataSource)->setChecked(true);
            (isDriver ? cbDriver : cbDataSource)->setCurrentText(entry.Value);
            continue;
        }
        const int row = gridEntries->rowCount();
        gridEntries->insertRow(row);
        gridEntries->setItem(row, 0, new QTableWidgetItem(entry.Key));
        gridEntries->setItem(row, 1, new QTableWidgetItem(entry.Value));
    }
    // With no source entry, the driver radio is chosen with an empty combo, so ConnectionString
    // writes no DRIVER or DSN key.
    if (!sourceSeen) {
        rbDriver->setChecked(true);
        cbDriver->setCurrentIndex(-1);
        cbDriver->setCurrentText(QString());
    }
    // Adding items in FillChoices made the first one current; the combo that was not chosen is
    // cleared so it does not show a source the string never named.
    if (!rbDataSource->isChecked())
        cbDataSource->setCurrentIndex(-1);
    EnsureEmptyRow();
}

void TConnectionStringForm::EnsureEmptyRow()
{
    const int last = gridEntries->rowCount() - 1;
    // Returns when the last row is already blank in both cells. With no rows at all, last is -1
    // and a row 0 is inserted.
    if (last >= 0 && CellText(gridEntries, last, 0).isEmpty() && CellText(gridEntries, last, 1).isEmpty())
        return;
    // Blocked so that the inserts do not fire itemChanged, whose handler calls this method again.
    const QSignalBlocker block(gridEntries);
    gridEntries->insertRow(last + 1);
    gridEntries->setItem(last + 1, 0, new QTableWidgetItem);
    gridEntries->setItem(last + 1, 1, new QTableWidgetItem);
}

void TConnectionStringForm::RemoveCurrentRow()
{
    const int row = gridEntries->currentRow();
    // Nothing is removed when there is no current row, or when it is the trailing empty row kept
    // for new entries.
    if (row < 0 || row == gridEntries->rowCount() - 1)
        return;
    gridEntries->removeRow(row);
    UpdateResult();
}

QString TConnectionStringForm::ConnectionString() const
{
    TOdbcConnectionString entries;
    // Only the checked radio's combo counts, and the other combo's text is ignored even when
    // filled; an empty source adds no DRIVER or DSN key.
    const QString source = (rbDriver->isChecked() ? cbDriver : cbDataSource)->currentText().trimmed();
    if (!source.isEmpty())
        entries.SetValue(rbDriver->isChecked() ? DriverKey : DataSourceKey, source);
    for (int row = 0; row < gridEntries->rowCount(); ++row) {
        // a driver takes the first of repeated keys
        const QString key = CellText(gridEntries, row, 0);
        // Rows with a blank name are skipped, the trailing empty row among them, and a key already
        // set, including the source key, is not overwritten by a row. A row without a value item
        // gives an empty value.
        if (!key.isEmpty() && !entries.Contains(key))
            entries.SetValue(key, gridEntries->item(row, 1) ? gridEntries->item(row, 1)->text() : QString());
    }
    return entries.ToString();
}

void TConnectionStringForm::UpdateResult()
{
    // shown with its passwords masked
    TOdbcConnectionString entries = TOdbcConnectionString::Parse(ConnectionString());
    // The entries are copied first because SetValue changes entries while the loop walks the list.
    const QList<TOdbcConnectionString::TEntry> given = entries.Entries();
    for (const TOdbcConnectionString::TEntry &entry : given) {
        // A nonempty password becomes the mask, so eResult does not show it; an empty one stays
        // empty.
        if (IsPasswordKey(entry.Key) && !entry.Value.isEmpty())
            entries.SetValue(entry.Key, Mask);
    }
    eResult->setText(entries.ToString());
}

bool EditConnectionString(QWidget *parent, QString &text)
{
    TConnectionStringForm form(text, parent);
    // Cancel, or OK on a string equal to the one built on opening, returns false and leaves text
    // untouched.
    if (ExecModal(form) != QDialog::Accepted || !form.Changed())
        return false;
    text = form.ConnectionString();
    return true;
}

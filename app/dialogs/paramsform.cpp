/*
 * Builds the "Insert parameters" dialog. It is a two-column list of parameter names and values,
 * and each value is edited in place through one shared line edit handed to a TVirtualTreeDelegate.
 * Each row stores its value twice: as the QVariant under valueRole, and as display text. Editing
 * starts when the dialog is shown, when the list is clicked and when a printable key is typed on
 * it. The event filter turns Up and Down in the editor into moving to the next row, and Enter into
 * OK. OK ends the open edit before accepting, so RowValue afterwards reads what was typed.
 */
#include "app/dialogs/paramsform.h"

#include "foundation/translate.h"
#include "foundation/virtualeditor.h"
#include "platform/dataset/variants.h"
#include "platform/widgets/modal.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int nameColumn = 0;
constexpr int valueColumn = 1;
// The value's own QVariant is kept under this role, apart from its shown text, so RowValue returns
// the value as given and not its text form.
constexpr int valueRole = Qt::UserRole + 1;

} // namespace

TParametersForm::TParametersForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ParametersForm"));
    setWindowTitle(QStringLiteral("Insert parameters"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(387, 277);

    Rows = new QStandardItemModel(0, 2, this);
    Rows->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});

    eList2 = new QTreeView(this);
    eList2->setObjectName(QStringLiteral("eList2"));
    eList2->setModel(Rows);
    eList2->setRootIsDecorated(false);
    eList2->setIndentation(0);
    eList2->setUniformRowHeights(true);
    eList2->setItemsExpandable(false);
    eList2->setAllColumnsShowFocus(false);
    eList2->setSelectionBehavior(QAbstractItemView::SelectRows);
    eList2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    eList2->header()->setFixedHeight(24);
    eList2->header()->setStretchLastSection(false);
    eList2->header()->setSectionsMovable(false);
    eList2->setColumnWidth(nameColumn, 121);
    eList2->setColumnWidth(valueColumn, 216);
    // The delegate gets its editor from eList2CreateEditor and reports a finished edit to
    // eList2Edited, so all value editing passes through these two callbacks.
    m_delegate = new TVirtualTreeDelegate(eList2);
    m_delegate->DefaultNodeHeight = 24;
    m_delegate->GridLines = true;
    m_delegate->OnCreateEditor = [this](const QModelIndex &node) { return eList2CreateEditor(node); };
    m_delegate->OnEdited = [this](const QModelIndex &node, TVirtualEditor &) { eList2Edited(node); };
    eList2->setItemDelegate(m_delegate);

    // Created once and hidden; every edit hands this same widget to the delegate, so only one row
    // can be edited at a time.
    eValue = new QLineEdit(eList2->viewport());
    eValue->setObjectName(QStringLiteral("eValue"));
    eValue->setFrame(false);
    eValue->hide();
    // the filter watches widgets that all exist by now
    eValue->installEventFilter(this);
    // Key presses on the list start an edit by typing, and mouse releases on its viewport start
    // one by clicking; clicks land on the viewport, not on the view.
    eList2->installEventFilter(this);
    eList2->viewport()->installEventFilter(this);

    pButtons = new QWidget(this);
    pButtons->setObjectName(QStringLiteral("pButtons"));
    pButtons->setFixedHeight(38);
    btnOk = new QPushButton(QStringLiteral("&OK"), pButtons);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), pButtons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout(pButtons);
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(eList2);
    layout->addWidget(pButtons);

    connect(btnOk, &QPushButton::clicked, this, &TParametersForm::btnOkClick);
    // Unlike OK, Cancel does not end an open edit first.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Runs after every caption and button text is set, so all of them are there to translate.
    TranslateForm(this);
}

TParametersForm::~TParametersForm()
{
    // an edit still open ends when its editor goes with the children, after
    // this form is gone: nothing of it may reach the form then
    m_delegate->OnEdited = nullptr;
    m_delegate->OnCreateEditor = nullptr;
}

void TParametersForm::AddRow(const QString &name, const QVariant &value)
{
    auto *nameItem = new QStandardItem(name);
    nameItem->setEditable(false);
    // The value cell starts empty and is filled by setRowValue, so a row added with a value and a
    // row edited later show it the same way.
    Rows->appendRow({nameItem, new QStandardItem});
    setRowValue(Rows->rowCount() - 1, value);
}

int TParametersForm::RowCount() const
{
    return Rows->rowCount();
}

QString TParametersForm::RowName(int row) const
{
    // The row must lie in 0..RowCount()-1; item() has no item to return outside that range.
    return Rows->item(row, nameColumn)->text();
}

QVariant TParametersForm::RowValue(int row) const
{
    return Rows->item(row, valueColumn)->data(valueRole);
}

void TParametersForm::setRowValue(int row, const QVariant &value)
{
    QStandardItem *item = Rows->item(row, valueColumn);
    const QString text = VarToStr(value);
    item->setData(value, valueRole);
    // An empty text is shown as blanks instead of nothing, while valueRole keeps the value exactly
    // as given.
    item->setText(text.isEmpty() ? QStringLiteral("     ") : text);
}

void TParametersForm::eList2Click()
{
    QModelIndex focused = eList2->currentIndex();
    // With no current row, the first row's Value becomes current, so a dialog with rows always
    // opens an edit; with no rows nothing happens.
    if (!focused.isValid() && RowCount() > 0) {
        focused = Rows->index(0, valueColumn);
        eList2->setCurrentIndex(focused);
    }
    // A second click on the row being edited does not restart its edit, which would reload the
    // text and lose what was typed. The edit always opens on the Value column, even when the name
    // was clicked.
    if (focused.isValid() && m_delegate->EditNode().row() != focused.row())
        eList2->edit(Rows->index(focused.row(), valueColumn));
}

std::shared_ptr<TVirtualEditor> TParametersForm::eList2CreateEditor(const QModelIndex &node)
{
    // only the Value column is edited
    if (node.column() != valueColumn)
        return nullptr;
    // The editor opens with the row's current value as text, all selected, so the first typed
    // character replaces it.
    eValue->setText(VarToStr(RowValue(node.row())));
    auto link = std::make_shared<TVirtualEditor>();
    link->Control = eValue;
    eValue->selectAll();
    return link;
}

void TParametersForm::eList2Edited(const QModelIndex &node)
{
    // an untouched edit keeps the row's value as it was, Null or typed
    if (eValue->text() != VarToStr(RowValue(node.row())))
        setRowValue(node.row(), eValue->text());
}

void TParametersForm::moveEdit(int step)
{
    // At the first row Up, and at the last row Down, give a row out of range, and the key then
    // does nothing.
    const int row = eList2->currentIndex().row() + step;
    if (row < 0 || row >= RowCount())
        return;
    // moving the focus ends the current edit, keeping its value
    eList2->setCurrentIndex(Rows->index(row, valueColumn));
    eList2Click();
}

void TParametersForm::btnOkClick()
{
    // Ending the edit first writes eValue's text into its row, so values read back after the
    // dialog closes include the last typed one.
    m_delegate->EndEditNode();
    accept();
}

void TParametersForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Opening an edit right after showing lets the user type the first value at once.
    eList2Click();
}

bool TParametersForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eValue && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The key is consumed so the line edit does not treat Up and Down itself.
            moveEdit(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the value answers the dialog as its default button does
            btnOkClick();
            return true;
        }
    } else if (watched == eList2->viewport() && event->type() == QEvent::MouseButtonRelease) {
        eList2Click();
    } else if (watched == eList2 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a printable key starts an edit, and only when none is open; Tab, arrows and
        // shortcuts keep their usual meaning on the list.
        if (!key->text().isEmpty() && key->text().at(0).isPrint() && !m_delegate->EditNode().isValid()) {
            // typing on a row edits its value, starting with what was typed
            eList2Click();
            if (eValue->isVisible()) {
                // The same key is sent again to the editor, so the typed character replaces the
                // selected old value. If no edit opened (an empty list), the key goes on to the
                // list as usual.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(eValue, &copy);
                return true;
            }
        }
    }
    // All other events keep their normal handling.
    return QDialog::eventFilter(watched, event);
}

/*
 * Hosts creator-owned edit controls over tree cells through the delegate's editing hooks.
 * createEditor asks OnCreateEditor for a link, PrepareEdit moves its control into the viewport and
 * BeginEdit shows it, and the control is then keyed in m_edits for the later hooks. setModelData
 * marks the edit kept and hands it to OnEdited, and destroyEditor removes the entry and hides the
 * control through EndEdit or CancelEdit according to that mark.
 */
#include "foundation/virtualeditor.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

bool TVirtualEditor::BeginEdit()
{
    if (!Control)
        return false;
    Control->show();
    // A control that refuses focus is still shown, only not focused.
    if (Control->focusPolicy() != Qt::NoFocus)
        Control->setFocus();
    return true;
}

bool TVirtualEditor::CancelEdit()
{
    if (Control)
        Control->hide();
    return true;
}

bool TVirtualEditor::EndEdit()
{
    return CancelEdit();
}

bool TVirtualEditor::PrepareEdit(QTreeView *tree, const QModelIndex &, int column)
{
    // Tree and column are stored before the check, so they stand even when there is no control.
    m_tree = tree;
    m_column = column;
    if (!Control)
        return false;
    // QWidget::setParent hides the widget, so BeginEdit has to run afterwards; option.rect is in
    // viewport coordinates, which this parent matches.
    if (Control->parentWidget() != tree->viewport())
        Control->setParent(tree->viewport());
    return true;
}

QRect TVirtualEditor::GetBounds() const
{
    return Control ? Control->geometry() : QRect();
}

void TVirtualEditor::SetBounds(const QRect &rect)
{
    if (!Control || !m_tree)
        return;
    const QHeaderView *header = m_tree->header();
    const int columnRight = header->sectionViewportPosition(m_column) + header->sectionSize(m_column);
    // A section at 100 with width 200 and a 20-pixel row give columnRight 300 and right 272;
    // QRect's points are inclusive, so the control ends at pixel 271.
    const int right = columnRight - rect.height() - 8;   // exclusive, as the column's bound
    Control->setGeometry(QRect(QPoint(rect.left(), rect.top()), QPoint(right - 1, rect.bottom())));
}

TVirtualTreeDelegate::TVirtualTreeDelegate(QTreeView *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

QModelIndex TVirtualTreeDelegate::EditNode() const
{
    // QHash keeps no order, so with several open edits any one of them is returned.
    return m_edits.isEmpty() ? QModelIndex() : QModelIndex(m_edits.cbegin()->node);
}

void TVirtualTreeDelegate::EndEditNode()
{
    if (m_edits.isEmpty())
        return;
    QWidget *editor = m_edits.cbegin().key();
    // commitData comes first so that setModelData marks the edit kept before closeEditor reaches
    // destroyEditor, which then calls EndEdit rather than CancelEdit.
    emit commitData(editor);
    emit closeEditor(editor, NoHint);
}

void TVirtualTreeDelegate::CancelEditNode()
{
    if (!m_edits.isEmpty())
        emit closeEditor(m_edits.cbegin().key(), RevertModelCache);
}

QWidget *TVirtualTreeDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    std::shared_ptr<TVirtualEditor> link = OnCreateEditor ? OnCreateEditor(index) : nullptr;
    // Returning nullptr leaves the cell without an editor; the parent the view proposes is
    // ignored, since PrepareEdit has already placed the control.
    if (!link || !link->Control || !link->PrepareEdit(m_tree, index, index.column()))
        return nullptr;
    QWidget *control = link->Control;
    m_edits.insert(control, Edit{link, index, false});
    link->BeginEdit();
    return control;
}

void TVirtualTreeDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
    // the creator fills its control when it hands it over
}

void TVirtualTreeDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    const auto edit = m_edits.find(editor);
    if (edit == m_edits.end())
        return;
    // The model is never written: the value goes through OnEdited, which is skipped when the row
    // has gone and the persistent index is invalid.
    edit->kept = true;
    if (OnEdited && edit->node.isValid())
        OnEdited(edit->node, *edit->link);
}

void TVirtualTreeDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    const auto edit = m_edits.constFind(editor);
    if (edit != m_edits.cend())
        edit->link->SetBounds(option.rect);
}

void TVirtualTreeDelegate::destroyEditor(QWidget *editor, const QModelIndex &) const
{
    // take returns a default Edit with no link for an unknown widget; the base class is not
    // called, since it would delete the widget.
    const Edit edit = m_edits.take(editor);
    if (!edit.link)
        return;
    // the control is its creator's: it is hidden, never deleted
    if (edit.kept)
        edit.link->EndEdit();
    else
        edit.link->CancelEdit();
}

void TVirtualTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!GridLines)
        return;
    // save and restore keep the grid pen from carrying over to later cells.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize TVirtualTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (DefaultNodeHeight > 0)
        size.setHeight(DefaultNodeHeight);
    return size;
}

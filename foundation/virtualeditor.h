#pragma once

#include <QHash>
#include <QModelIndex>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class QTreeView;

// The edit link of the tree grid: it hosts any ready-made edit control (a
// line edit, a combo box, a date edit...) that its creator hands it, puts
// it over the cell being edited, and hides it again. The creator owns the
// control and may hand the same one to the next edit; the tree holds the
// link only while the cell is edited.
class TVirtualEditor
{
public:
    // Set by the creator right after construction; not owned.
    QPointer<QWidget> Control;

    QTreeView *Tree() const { return m_tree; }
    int Column() const { return m_column; }

    // Shows the control and gives it the focus when it takes focus.
    bool BeginEdit();
    // Hide the control; the creator reads its value after EndEdit.
    bool CancelEdit();
    bool EndEdit();
    // Binds the link to the cell and puts the control into the tree's viewport.
    bool PrepareEdit(QTreeView *tree, const QModelIndex &node, int column);
    QRect GetBounds() const;
    // Places the control over the proposed cell rectangle, its right edge
    // the column's right bound less the cell's height less 8 pixels.
    void SetBounds(const QRect &rect);

private:
    QTreeView *m_tree = nullptr;
    int m_column = -1;
};

// The tree grid's side of editing: an item delegate that edits cells
// through edit links. OnCreateEditor gives the link of a cell (none: the
// cell is not edited); OnEdited reads the value of an edit that ended with
// its value kept. Optionally draws grid lines and gives every row one height.
class TVirtualTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using TCreateEditorEvent = std::function<std::shared_ptr<TVirtualEditor>(const QModelIndex &node)>;
    using TEditedEvent = std::function<void(const QModelIndex &node, TVirtualEditor &link)>;

    explicit TVirtualTreeDelegate(QTreeView *tree);

    TCreateEditorEvent OnCreateEditor;
    TEditedEvent OnEdited;
    int DefaultNodeHeight = 0;   // 0: the style's height
    bool GridLines = false;

    // The cell being edited, or an invalid index.
    QModelIndex EditNode() const;
    // Ends the current edit keeping its value, or dropping it.
    void EndEditNode();
    void CancelEditNode();

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Edit
    {
        std::shared_ptr<TVirtualEditor> link;
        QPersistentModelIndex node;
        bool kept = false;
    };

    QTreeView *m_tree;
    mutable QHash<QWidget *, Edit> m_edits;
};

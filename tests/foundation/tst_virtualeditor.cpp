/*
 * Tests the tree delegate that edits a cell through a TVirtualEditor link wrapping a control the
 * test owns. The fixture's OnCreateEditor wraps the current control in a new link, and OnEdited
 * copies the control's value into the model. Each test starts an edit with QTreeView::edit and
 * checks the control's parent, visibility and bounds. It then ends the edit with CancelEditNode,
 * EndEditNode or the Return key and checks what reached the model. A weak pointer to the last link
 * and a creation counter let the tests see how many links were made and whether the delegate let
 * go of them.
 */
#include "foundation/virtualeditor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

namespace {

// A two-column tree whose second column is edited through one control the
// test owns, the way a dialog hands its edit box to every edit. The control
// becomes a child of the tree's viewport: it is declared after the fixture.
struct Fixture
{
    // The column widths put the Value column's right edge at 121 + 216 = 337 in viewport
    // coordinates, which the bounds test relies on. The last section is not stretched, so that
    // column keeps its 216 pixels inside the 400-wide tree.
    Fixture()
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
        for (const char *name : {"first", "second"})
            model.appendRow({new QStandardItem(QLatin1String(name)), new QStandardItem(QStringLiteral("old"))});
        tree.setModel(&model);
        tree.setRootIsDecorated(false);
        tree.header()->setStretchLastSection(false);
        tree.setColumnWidth(0, 121);
        tree.setColumnWidth(1, 216);
        tree.resize(400, 200);
        delegate = new TVirtualTreeDelegate(&tree);
        // The bounds test expects both the cell and the editor bounds to be 24 high, the height
        // set here.
        delegate->DefaultNodeHeight = 24;
        // Every request for an editor is counted and gets a fresh link around whatever control the
        // test put in the fixture. Only a weak reference is kept here, so lastLink expires once
        // the delegate releases the link.
        delegate->OnCreateEditor = [this](const QModelIndex &) {
            ++created;
            auto link = std::make_shared<TVirtualEditor>();
            link->Control = control;
            lastLink = link;
            return link;
        };
        // This is the only path by which an edit reaches the model in these tests. Cancelling must
        // not call it, and ending or Return must.
        delegate->OnEdited = [this](const QModelIndex &node, TVirtualEditor &link) {
            model.setData(node, read(link.Control));
        };
        tree.setItemDelegate(delegate);
        tree.show();
        // The tree must be on screen before edit() so the control's visibility can be checked
        // after it is shown in the viewport.
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
    }

    // Picks the value by the control's class: a line edit's text, a combo box's current text,
    // otherwise a date edit's date in ISO form, such as 2024-02-29.
    static QString read(QWidget *control)
    {
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            return edit->text();
        if (auto *combo = qobject_cast<QComboBox *>(control))
            return combo->currentText();
        return qobject_cast<QDateEdit *>(control)->date().toString(Qt::ISODate);
    }

    // The text of the Value column in the given row, which starts as "old".
    QString value(int row) const { return model.item(row, 1)->text(); }

    QStandardItemModel model;
    QTreeView tree;
    TVirtualTreeDelegate *delegate = nullptr;
    // A QPointer turns null if the control is deleted, which lets a test check that the tree never
    // deletes the control it was given.
    QPointer<QWidget> control;
    std::weak_ptr<TVirtualEditor> lastLink;
    int created = 0;
};

// Builds the control named by a data row's kind. The combo box lists "old" then "new", so index 1
// is "new". Any other kind gets a date edit starting on 2024-01-05.
QWidget *makeControl(const QString &kind)
{
    if (kind == QLatin1String("line edit"))
        return new QLineEdit;
    if (kind == QLatin1String("combo box")) {
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("old"), QStringLiteral("new")});
        return combo;
    }
    return new QDateEdit(QDate(2024, 1, 5));
}

// Acts as the user's edit. Each kind then holds the value its data row expects to be stored: "new"
// for the line edit and combo box, and 2024-02-29 for the date edit. The static casts rely on the
// kind matching the control makeControl built.
void type(QWidget *control, const QString &kind)
{
    if (kind == QLatin1String("line edit")) {
        static_cast<QLineEdit *>(control)->setText(QStringLiteral("new"));
    } else if (kind == QLatin1String("combo box")) {
        static_cast<QComboBox *>(control)->setCurrentIndex(1);
    } else {
        static_cast<QDateEdit *>(control)->setDate(QDate(2024, 2, 29));
    }
}

} // namespace

class TestVirtualEditor : public QObject
{
    Q_OBJECT
private slots:
    // The editor's right edge is the column's right edge less the bounds' height less 8. With a
    // height of 24 that is 337 - 24 - 8 = 305. Left, top and height follow the cell.
    void boundsEndBeforeTheColumnsRightEdge()
    {
        Fixture f;
        QLineEdit edit;
        f.control = &edit;
        // Goes through the delegate, which calls OnCreateEditor and places the link's control in
        // the viewport.
        f.tree.edit(f.model.index(0, 1));
        QVERIFY(edit.isVisible());
        QCOMPARE(edit.parentWidget(), f.tree.viewport());
        auto link = f.lastLink.lock();
        QVERIFY(link);
        QCOMPARE(link->Tree(), &f.tree);
        QCOMPARE(link->Column(), 1);
        const QRect cell = f.tree.visualRect(f.model.index(0, 1));
        QCOMPARE(cell.height(), 24);
        QCOMPARE(cell.left() + cell.width(), 337);
        // GetBounds is read from the link, not the control, so the check covers the rectangle the
        // link computes.
        const QRect bounds = link->GetBounds();
        QCOMPARE(bounds.left() + bounds.width(), 337 - 24 - 8);
        QCOMPARE(bounds.left(), cell.left());
        QCOMPARE(bounds.top(), cell.top());
        QCOMPARE(bounds.height(), 24);

        // the proposed right edge does not matter, only the column's
        link->SetBounds(QRect(cell.left(), 48, 500, 30));
        // With the height of 30 passed in, the edge moves to 337 - 30 - 8 = 299, although the
        // rectangle asked for a width of 500.
        QCOMPARE(link->GetBounds().left() + link->GetBounds().width(), 337 - 30 - 8);
        // Ends the edit while the control and the link still exist, before the stack objects are
        // destroyed.
        f.delegate->CancelEditNode();
    }

    // The kind names the control to build. The stored text is what OnEdited writes into the model
    // after type() changes that control.
    void anyControlEditsThroughTheLink_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        QTest::newRow("line edit") << "line edit" << "new";
        QTest::newRow("combo box") << "combo box" << "new";
        QTest::newRow("date edit") << "date edit" << "2024-02-29";
    }
    // Runs two edits with one control, a cancelled one and then an ended one. The counter reaching
    // 2 shows that each edit asks for a new link even though the control is reused.
    void anyControlEditsThroughTheLink()
    {
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        Fixture f;
        // The test owns the control through unique_ptr. The tree only borrows it through the link.
        std::unique_ptr<QWidget> control(makeControl(kind));
        f.control = control.get();

        // cancelled: the value stays, the control is only hidden
        f.tree.edit(f.model.index(0, 1));
        QVERIFY(f.delegate->EditNode().isValid());
        // Changing the value before cancelling shows that a cancel discards a changed control
        // value instead of writing it.
        type(control.get(), kind);
        f.delegate->CancelEditNode();
        QCOMPARE(f.value(0), QStringLiteral("old"));
        QVERIFY(!control->isVisible());
        QVERIFY(!f.delegate->EditNode().isValid());

        // ended: the creator's handler reads the control; the same control serves again
        f.tree.edit(f.model.index(1, 1));
        QVERIFY(f.delegate->EditNode().isValid());
        QCOMPARE(f.delegate->EditNode().row(), 1);
        QVERIFY(control->isVisible());
        type(control.get(), kind);
        f.delegate->EndEditNode();
        QCOMPARE(f.value(1), stored);
        QCOMPARE(f.value(0), QStringLiteral("old"));
        QVERIFY(!control->isVisible());
        // One link for each of the two edits.
        QCOMPARE(f.created, 2);

        // the tree dropped its links and never deletes the creator's control
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.control);
        QVERIFY(f.lastLink.expired());
    }

    // Return pressed inside the control commits the edit through the item view's normal editor
    // handling.
    void returnInTheEditorKeepsTheValue()
    {
        Fixture f;
        QLineEdit edit;
        f.control = &edit;
        f.tree.edit(f.model.index(0, 1));
        edit.setText(QStringLiteral("typed"));
        // The commit can arrive through the event loop, so the next check waits with QTRY_COMPARE
        // instead of comparing at once.
        QTest::keyClick(&edit, Qt::Key_Return);
        QTRY_COMPARE(f.value(0), QStringLiteral("typed"));
        QVERIFY(!edit.isVisible());
    }

    // When OnCreateEditor returns no link, no editor opens and no node counts as being edited.
    void aCellWithoutLinkIsNotEdited()
    {
        Fixture f;
        QLineEdit edit;
        f.control = &edit;
        // An empty shared pointer is the "no editor" answer. The fixture's control is never
        // attached.
        f.delegate->OnCreateEditor = [](const QModelIndex &) { return std::shared_ptr<TVirtualEditor>(); };
        f.tree.edit(f.model.index(0, 1));
        QVERIFY(!edit.isVisible());
        QVERIFY(!f.delegate->EditNode().isValid());
    }
};

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestVirtualEditor)
#include "tst_virtualeditor.moc"

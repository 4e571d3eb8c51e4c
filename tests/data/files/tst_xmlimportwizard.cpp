/*
 * Tests TXmlImportWizardForm, the two-step wizard that picks a record element from an XML file and
 * builds a field list from it, and the XML connection frame that adds a table through it.
 * wizardOver writes a document to a temporary file, loads it into a new wizard and shows it.
 * itemAt opens the node tree along a path of labels the way a user would, while clickCell and
 * columnOf reach into the field grid and its model. The last test follows a table from the frame
 * through a query and a saved and reloaded connection.
 */
#include "app/rezovuzifile.h"
#include "data/files/xmlimportwizardadvancedform.h"
#include "data/files/xmlimportwizardform.h"
#include "data/kinds/xml/connectionxml.h"
#include "data/kinds/xml/connectionxmlframe.h"
#include "foundation/dfmutils.h"
#include "platform/dataset/dataset.h"
#include "support/dialogrecorder.h"
#include "support/savedfiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Two orders with different children: the first has item, a price with an attribute and a nested
// address, the second item and total, and a comment sits before them, so the tests can tell which
// order's children become fields and that non-element nodes show in the tree.
const QByteArray Shop = "<?xml version=\"1.0\"?>\n"
                        "<shop>\n"
                        "  <!-- orders of May -->\n"
                        "  <order no=\"1\">\n"
                        "    <item>Pear</item>\n"
                        "    <price cur=\"EUR\">0.5</price>\n"
                        "    <address kind=\"home\"><street>Main</street><city>Oslo</city></address>\n"
                        "  </order>\n"
                        "  <order no=\"2\"><item>Fig</item><total>3</total></order>\n"
                        "</shop>\n";

// The tree's item at a path of labels from the top, expanded on the way as
// a user opens it.
QTreeWidgetItem *itemAt(QTreeWidget *tree, const QStringList &labels, int lastIndex = 0)
{
    // Starts at the top level, where item is null, and descends one label per step.
    QTreeWidgetItem *item = nullptr;
    for (int step = 0; step < labels.size(); ++step) {
        const int count = item ? item->childCount() : tree->topLevelItemCount();
        int seen = 0;
        QTreeWidgetItem *found = nullptr;
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem *child = item ? item->child(i) : tree->topLevelItem(i);
            // Earlier labels take the first match; only the last label counts matches in seen and
            // takes the one numbered lastIndex, so {"shop","order"} with lastIndex 1 yields the
            // second order.
            if (child->text(0) == labels.at(step) && (step < labels.size() - 1 || seen++ == lastIndex))
                found = child;
        }
        // A missing label ends the walk with null, which callers check with QVERIFY.
        if (!found)
            return nullptr;
        item = found;
        // Opening every item on the way makes its children visible, which visualItemRect needs for
        // the clicks the tests make; the last item is left as it is.
        if (step < labels.size() - 1)
            tree->expandItem(item);
    }
    return item;
}

// The texts of one model column from top to bottom; every row is expected to have an item in that
// column.
QStringList columnOf(const QStandardItemModel *rows, int column)
{
    QStringList texts;
    for (int row = 0; row < rows->rowCount(); ++row)
        texts << rows->item(row, column)->text();
    return texts;
}

// A click in the middle of a cell of the field grid.
void clickCell(QTreeView *grid, int row, int column)
{
    // visualRect is in viewport coordinates, so the click goes to the viewport rather than to the
    // tree view itself.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class TestXmlImportWizard : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // The wizard is returned already shown, with the file loaded before showing; every call writes
    // to the same shop.xml path.
    std::unique_ptr<TXmlImportWizardForm> wizardOver(const QByteArray &xml)
    {
        const QString path = m_dir.filePath(QStringLiteral("shop.xml"));
        WriteFile(path, xml);
        auto wizard = std::make_unique<TXmlImportWizardForm>();
        wizard->SetFileName(path);
        wizard->show();
        return wizard;
    }

private slots:
    void initTestCase() { RegisterConnections(); }

    void pagesAndTexts()
    {
        auto w = wizardOver(Shop);
        QCOMPARE(w->windowTitle(), QStringLiteral("Xml import wizard (step 1 of 2)"));
        QCOMPARE(w->lblInfo->text(), QStringLiteral(" Choose the the first recod node"));
        QCOMPARE(w->cbAttributesAsFields->text(), QStringLiteral("Attributes are fields"));
        QCOMPARE(w->cbExpandNodeAsFields->text(), QStringLiteral("Expand nodes as fields"));
        // the document's nodes, the top element open
        QTreeWidgetItem *shop = itemAt(w->TreeView1, {"shop"});
        QVERIFY(shop && shop->isExpanded());
        QStringList children;
        for (int i = 0; i < shop->childCount(); ++i)
            children << shop->child(i)->text(0);
        // Each order is listed on its own, and the comment node appears as "#comment".
        QCOMPARE(children, QStringList({"#comment", "order", "order"}));
        // Element text shows as a "#text" child beneath its element.
        QTreeWidgetItem *item = itemAt(w->TreeView1, {"shop", "order", "item", "#text"});
        QVERIFY(item);
        // No element is chosen yet, so the record path is empty.
        QCOMPARE(w->RecordPath(), QString());
    }

    // A large file shows the first nodes of each element, and "..." after them.
    void aLargeFileShowsItsFirstNodes()
    {
        // 1005 orders under one element, more than the tree lists.
        QByteArray xml = "<orders>";
        for (int i = 0; i < 1005; ++i)
            xml += "<order><id>" + QByteArray::number(i) + "</id></order>";
        auto w = wizardOver(xml + "</orders>");
        QTreeWidgetItem *orders = itemAt(w->TreeView1, {"orders"});
        // 1000 orders are listed, and a 1001st child reads "...".
        QCOMPARE(orders->childCount(), 1001);
        QTreeWidgetItem *more = orders->child(1000);
        QCOMPARE(more->text(0), QStringLiteral("..."));
        QVERIFY(!(more->flags() & Qt::ItemIsSelectable));
        // The last listed order is still a valid choice, and its child id becomes the only field.
        orders->child(999)->setSelected(true);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(columnOf(w->Rows, 0), QStringList{"id"});
    }

    void fieldsOfTheChosenElement_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("attributes");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<QStringList>("names");
        // Without options only child elements holding text become fields: address holds elements,
        // and total belongs to the second order only.
        QTest::newRow("text elements only") << QStringList{"shop", "order"} << 0 << false << false
                                            << QStringList{"item", "price"};
        // Choosing the second order still lists item and price, not total, so the fields come from
        // the first order.
        QTest::newRow("the second order scans the first") << QStringList{"shop", "order"} << 1 << false << false
                                                           << QStringList{"item", "price"};
        // Expanding adds the text elements inside address after the order's own fields.
        QTest::newRow("expanded") << QStringList{"shop", "order"} << 0 << false << true
                                  << QStringList{"item", "price", "street", "city"};
        // Attributes are placed before their element's fields in document order: no before item,
        // cur before price, and kind where address stands.
        QTest::newRow("attributes") << QStringList{"shop", "order"} << 0 << true << false
                                    << QStringList{"no", "item", "cur", "price", "kind"};
        QTest::newRow("both") << QStringList{"shop", "order"} << 0 << true << true
                              << QStringList{"no", "item", "cur", "price", "kind", "street", "city"};
        // With address chosen, the record path is /shop/order/address and the root /shop/order.
        QTest::newRow("a nested element") << QStringList{"shop", "order", "address"} << 0 << false << false
                                          << QStringList{"street", "city"};
    }
    void fieldsOfTheChosenElement()
    {
        QFETCH(QStringList, path);
        QFETCH(int, which);
        QFETCH(bool, attributes);
        QFETCH(bool, expand);
        QFETCH(QStringList, names);
        auto w = wizardOver(Shop);
        QTreeWidgetItem *item = itemAt(w->TreeView1, path, which);
        QVERIFY(item);
        // The click goes to the item's centre in the tree viewport, as a user would choose it.
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, w->TreeView1->visualItemRect(item).center());
        // The record path joins the labels, as in /shop/order, and the root drops the last one, as
        // in /shop.
        QCOMPARE(w->RecordPath(), QLatin1Char('/') + path.join(QLatin1Char('/')));
        QCOMPARE(w->RootPath(), QLatin1Char('/') + path.mid(0, path.size() - 1).join(QLatin1Char('/')));
        w->cbAttributesAsFields->setChecked(attributes);
        w->cbExpandNodeAsFields->setChecked(expand);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->windowTitle(), QStringLiteral("Xml import wizard (step 2 of 2)"));
        QCOMPARE(columnOf(w->Rows, 0), names);
        // Every field starts as a String of size 50.
        QCOMPARE(columnOf(w->Rows, 1), QStringList(names.size(), QStringLiteral("String")));
        QCOMPARE(columnOf(w->Rows, 2), QStringList(names.size(), QStringLiteral("50")));
        // back and again: the list is built anew
        QTest::mouseClick(w->btnPrevious, Qt::LeftButton);
        w->cbExpandNodeAsFields->setChecked(false);
        w->cbAttributesAsFields->setChecked(false);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        // With both options off again the first order gives item and price only, so nothing from
        // the earlier pass remains.
        QCOMPARE(w->Rows->rowCount(), 2);
    }

    void onlyElementsCanBeChosen()
    {
        auto w = wizardOver(Shop);
        DialogRecorder dialogs;
        // A comment node and a text node, both children of elements, are tried in turn.
        for (const QStringList &path : {QStringList{"shop", "#comment"}, QStringList{"shop", "order", "item", "#text"}}) {
            QTreeWidgetItem *item = itemAt(w->TreeView1, path);
            QVERIFY(item);
            QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {},
                              w->TreeView1->visualItemRect(item).center());
            // Neither can be selected, and the record path stays empty.
            QVERIFY(!item->isSelected());
            QCOMPARE(w->RecordPath(), QString());
        }
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->CurrentPage(), 1);
        // Next without a chosen element stays on step one and shows one message.
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY(dialogs.Messages.first().contains(QStringLiteral("Choose the element")));
    }

    void editingTypesAndSizes()
    {
        auto w = wizardOver(Shop);
        // Selecting the item is enough for Next; no click is needed.
        itemAt(w->TreeView1, {"shop", "order"})->setSelected(true);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->Rows->rowCount(), 2);
        // a size typed over the selected text
        w->eList2->setFocus();
        // The cell is made current with focus first, so the click below lands on the focused
        // current cell, which is what starts an edit.
        w->eList2->setCurrentIndex(w->Rows->index(0, 2));
        clickCell(w->eList2, 0, 2);
        // a click on the focused cell edits it once it is sure to be no double click
        QTRY_VERIFY(w->eSize->isVisible());
        // The editor opens with the current size, 50, selected, so the typed 120 replaces it.
        QCOMPARE(w->eSize->selectedText(), QStringLiteral("50"));
        QTest::keyClicks(w->eSize, QStringLiteral("120"));
        QTest::keyClick(w->eSize, Qt::Key_Return);
        // the edit ends once the line edit has had the key
        QTRY_VERIFY(!w->eSize->isVisible());
        // The edit reaches both FieldRows and the grid's text.
        QCOMPARE(w->FieldRows().at(0).Size, 120);
        QCOMPARE(w->Rows->item(0, 2)->text(), QStringLiteral("120"));
        // no number, or none a field can have: the size stays
        for (const QString &text : {QStringLiteral("wide"), QStringLiteral("0"), QStringLiteral("70000")}) {
            w->eList2->edit(w->Rows->index(0, 2));
            QVERIFY(w->eSize->isVisible());
            // Ctrl+A selects the editor's text so the typed value replaces it.
            QTest::keyClick(w->eSize, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(w->eSize, text);
            QTest::keyClick(w->eSize, Qt::Key_Return);
            QTRY_VERIFY(!w->eSize->isVisible());
            QCOMPARE(w->FieldRows().at(0).Size, 120);
        }
        // the type through the combo box: price becomes a Float
        w->eList2->edit(w->Rows->index(1, 1));
        QVERIFY(w->eDataType->isVisible());
        QCOMPARE(w->eDataType->currentText(), QStringLiteral("String"));
        // Index 2 in the type combo is Float.
        w->eDataType->setCurrentIndex(2);
        // finishing ends the open edit and keeps its value
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(mrOk));
        QCOMPARE(w->FieldRows().at(1).TypeIndex, quint8(tdtFloat));
        // the name column is not edited
        QVERIFY(!(w->Rows->item(0, 0)->flags() & Qt::ItemIsEditable));
    }

    void headerClicks()
    {
        // r has two children: p, holding the element a, and the element empty, which holds
        // nothing.
        auto w = wizardOver("<r><p><a>1</a></p><empty/></r>");
        itemAt(w->TreeView1, {"r", "empty"})->setSelected(true);
        DialogRecorder dialogs;
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        // empty has no children, so step two lists no fields.
        QCOMPARE(w->Rows->rowCount(), 0);
        // no rows: a header click edits nothing
        const QHeaderView *header = w->eList2->header();
        // The click lands 5 pixels into the header section of the size column, index 2.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        QVERIFY(!w->eSize->isVisible());
        // and there is nothing to finish with
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QVERIFY(w->isVisible());
        QCOMPARE(dialogs.Messages.size(), 1);
        // Finishing with no fields shows one message and keeps the wizard open.
        QVERIFY(dialogs.Messages.first().contains(QStringLiteral("holds no fields")));

        QTest::mouseClick(w->btnPrevious, Qt::LeftButton);
        // The earlier choice of empty is still selected after going back, so it is cleared before
        // choosing p.
        w->TreeView1->clearSelection();
        itemAt(w->TreeView1, {"r", "p"})->setSelected(true);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->Rows->rowCount(), 1);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
        // With one row, the same header click opens the size editor on row 0.
        QVERIFY(w->eSize->isVisible());
        QCOMPARE(w->eList2->currentIndex().row(), 0);
    }

    void advancedSettings()
    {
        auto w = wizardOver(Shop);
        itemAt(w->TreeView1, {"shop", "order"})->setSelected(true);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QStringList shown;
        // The hook receives the advanced settings dialog, records its title and the thousand
        // separator, decimal separator and date format it opens with, fills in new values and
        // accepts.
        ScopedModalHook hook([&](QDialog &dialog) {
            auto &form = static_cast<TXmlImportWizardAdvancedForm &>(dialog);
            shown << dialog.windowTitle() << form.eThousandSep->text() << form.eDecimalSep->text()
                  << form.eDateFormat->text();
            form.eDecimalSep->setText(QStringLiteral(","));
            form.eDateFormat->setText(QStringLiteral("dd.mm.yyyy"));
            form.eTrue->setText(QStringLiteral("yes"));
            return int(mrOk);
        });
        QTest::mouseClick(w->btnAdvanced, Qt::LeftButton);
        // All three fields open empty.
        QCOMPARE(shown, QStringList({"Advanced settings", "", "", ""}));
        QCOMPARE(w->DecimalSeparator, QLatin1Char(','));
        // The thousand separator was left empty, which leaves ThousandSeparator a null QChar.
        QVERIFY(w->ThousandSeparator.isNull());
        QCOMPARE(w->DateFormat, QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(w->BoolTrue, QStringLiteral("yes"));
    }

    void unreadableFileIsRefused()
    {
        const QString path = m_dir.filePath(QStringLiteral("bad.xml"));
        WriteFile(path, "<shop>\n<order>\n</shop>\n");
        TXmlImportWizardForm wizard;
        try {
            wizard.SetFileName(path);
            QFAIL("a malformed file was read");
        } catch (const Exception &e) {
            // The message starts with the file path and the failing line, and QVERIFY2 shows the
            // whole message if it does not.
            QVERIFY2(e.message().startsWith(path + QStringLiteral(", line 3")), qPrintable(e.message()));
        }
    }

    // The frame adds a table through the wizard; the table reads the file,
    // and the saved connection keeps the definition.
    void frameAddsATable()
    {
        QTemporaryDir folder;
        WriteFile(folder.filePath(QStringLiteral("shop.xml")), Shop);
        TTarvelRezovuziFile saved;
        saved.SetConnectionType(QStringLiteral("TConnectionXML"));
        auto &connection = static_cast<TConnectionXML &>(*saved.Connection());
        // The trailing slash ends the folder path that tables must lie within.
        connection.SetDatabase(folder.path() + QLatin1Char('/'));
        TConnectionXMLFrame frame(&connection);
        connection.WriteToFrame(&frame);
        QStringList filters;
        // One callback answers both dialogs btnAdd opens: the file dialog picks shop.xml and
        // accepts, and any other dialog is taken to be the import wizard, which is driven through
        // both steps.
        DialogRecorder dialogs([&](QDialog &dialog) {
            if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
                filters = files->nameFilters();
                files->selectFile(folder.filePath(QStringLiteral("shop.xml")));
                return int(QDialog::Accepted);
            }
            auto &wizard = static_cast<TXmlImportWizardForm &>(dialog);
            wizard.show();
            itemAt(wizard.TreeView1, {"shop", "order"})->setSelected(true);
            // With attributes on, the first field row is no, so the type set on row 0 makes no an
            // integer.
            wizard.cbAttributesAsFields->setChecked(true);
            wizard.GoNext();
            wizard.eList2->edit(wizard.Rows->index(0, 1));
            // The combo index is given as the type's enum value.
            wizard.eDataType->setCurrentIndex(tdtInteger);
            wizard.GoNext();
            return wizard.result();
        });
        QTest::mouseClick(frame.btnAdd, Qt::LeftButton);
        QCOMPARE(dialogs.Messages, QStringList());
        // The file dialog offers only XML files.
        QCOMPARE(filters, QStringList{"XML files (*.xml)"});
        QCOMPARE(frame.eTables->count(), 1);
        // The table is named after the file without its extension.
        QCOMPARE(frame.eTables->item(0)->text(), QStringLiteral("shop"));
        const TXmlTable &table = *connection.Tables().Items(0);
        // The table keeps the file name relative to the folder, together with the root and record
        // paths chosen in the wizard.
        QCOMPARE(table.FileName(), QStringLiteral("shop.xml"));
        QCOMPARE(table.Root(), QStringLiteral("/shop"));
        QCOMPARE(table.RecordNode(), QStringLiteral("/shop/order"));
        QVERIFY(table.AttributesAsFields());
        // Five fields: no, item, cur, price and kind.
        QCOMPARE(table.Fields().Count(), 5);

        std::unique_ptr<TDataSet> rows(connection.CreateQuery(nullptr, QStringLiteral("SELECT no, item FROM shop "
                                                                                      "WHERE no IS NOT NULL"), {}));
        rows->Open();
        // Both orders carry a no attribute, so both rows pass the filter.
        QCOMPARE(rows->RecordCount(), 2);

        QStringList lines;
        // Writing, reading and writing again must give the same lines, and the connection read
        // back keeps the record node and the integer type.
        QVERIFY(ComponentToStrings(saved, lines));
        TTarvelRezovuziFile read;
        QVERIFY(StringsToComponent(read, lines, false));
        QStringList again;
        QVERIFY(ComponentToStrings(read, again));
        QCOMPARE(again, lines);
        const auto &back = static_cast<TConnectionXML &>(*read.Connection());
        QCOMPARE(back.Tables().Items(0)->RecordNode(), QStringLiteral("/shop/order"));
        QCOMPARE(back.Tables().Items(0)->Fields().Items(0)->DataType(), tdtInteger);

        // a file outside the folder is refused
        QTemporaryDir elsewhere;
        WriteFile(elsewhere.filePath(QStringLiteral("x.xml")), "<r/>");
        DialogRecorder outside([&](QDialog &dialog) {
            // This callback treats every dialog it receives as the file dialog.
            static_cast<QFileDialog &>(dialog).selectFile(elsewhere.filePath(QStringLiteral("x.xml")));
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(frame.btnAdd, Qt::LeftButton);
        QCOMPARE(outside.Messages.size(), 1);
        // The refusal is one message ending with the folder rule.
        QVERIFY(outside.Messages.first().endsWith(
            QStringLiteral("Table must be in the same folder as defined for a database.")));
    }
};

QTEST_MAIN(TestXmlImportWizard)
#include "tst_xmlimportwizard.moc"

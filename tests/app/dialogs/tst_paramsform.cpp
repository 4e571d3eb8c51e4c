/*
 * Tests the parameters dialog: a model Rows of names and values shown in the tree eList2, with the
 * line edit eValue placed over the row being edited. The fixture adds three rows, the last with no
 * value, then shows and activates the form, because the focus and selection checks need a window
 * that is exposed and active. Rows are moved through with the arrow keys, mouse clicks or typing,
 * and each test then compares the stored RowValue with the text shown in column 1.
 */
#include "app/dialogs/paramsform.h"
#include "platform/widgets/modal.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

namespace {

// A dialog with three rows, shown the way it is shown for a run.
struct Fixture
{
    Fixture()
    {
        form.AddRow(QStringLiteral("id"), QStringLiteral("42"));
        form.AddRow(QStringLiteral("name"), QStringLiteral("'O''Brien'"));
        // An invalid QVariant stands for a row that has no value at all.
        form.AddRow(QStringLiteral("since"), QVariant());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
    }

    int editedRow() const
    {
        // Finds the row under the editor's centre; -1 while the editor is hidden.
        return form.eValue->isVisible() ? form.eList2->indexAt(form.eValue->geometry().center()).row() : -1;
    }
    // Column 1's display text, which can differ from the value RowValue keeps.
    QString shown(int row) const { return form.Rows->item(row, 1)->text(); }

    TParametersForm form;
};

} // namespace

class TestParamsForm : public QObject
{
    Q_OBJECT
private slots:
    void layout()
    {
        TParametersForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Insert parameters"));
        QCOMPARE(form.size(), QSize(387, 277));
        QCOMPARE(form.Rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Parameter"));
        QCOMPARE(form.Rows->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
        // The widths 121 and 216 are fixed, as is the 387 by 277 size.
        QCOMPARE(form.eList2->columnWidth(0), 121);
        QCOMPARE(form.eList2->columnWidth(1), 216);
        QCOMPARE(form.btnOk->text(), QStringLiteral("&OK"));
        QCOMPARE(form.btnCancel->text(), QStringLiteral("&Cancel"));
        QVERIFY(form.btnOk->isDefault());
    }

    void opensEditingTheFirstValueAllSelected()
    {
        Fixture f;
        QCOMPARE(f.editedRow(), 0);
        QVERIFY(f.form.eValue->hasFocus());
        QCOMPARE(f.form.eValue->text(), QStringLiteral("42"));
        QCOMPARE(f.form.eValue->selectedText(), QStringLiteral("42"));
        QCOMPARE(f.form.eValue->height(), 24);
    }

    void emptyValueShowsBlanksAndEditsEmpty()
    {
        Fixture f;
        // A missing value is shown as five spaces, yet the editor opens on it empty.
        QCOMPARE(f.shown(2), QStringLiteral("     "));
        QTest::keyClick(f.form.eValue, Qt::Key_Down);
        QTest::keyClick(f.form.eValue, Qt::Key_Down);
        QCOMPARE(f.editedRow(), 2);
        QCOMPARE(f.form.eValue->text(), QString());
        // leaving it untouched keeps "no value", not an empty text
        QTest::keyClick(f.form.eValue, Qt::Key_Up);
        // Leaving the row without typing stores nothing, so the value stays invalid rather than
        // becoming an empty string.
        QVERIFY(!f.form.RowValue(2).isValid());
    }

    void arrowsMoveBetweenRowsKeepingWhatWasTyped()
    {
        Fixture f;
        f.form.eValue->setText(QStringLiteral("7"));
        QTest::keyClick(f.form.eValue, Qt::Key_Down);
        QCOMPARE(f.editedRow(), 1);
        // Moving off a row stores what was typed there and shows it in column 1.
        QCOMPARE(f.form.RowValue(0), QVariant(QStringLiteral("7")));
        QCOMPARE(f.shown(0), QStringLiteral("7"));
        // The next row's value opens with all of it selected.
        QCOMPARE(f.form.eValue->selectedText(), QStringLiteral("'O''Brien'"));
        QTest::keyClick(f.form.eValue, Qt::Key_Up);
        QCOMPARE(f.editedRow(), 0);
        QCOMPARE(f.form.eValue->text(), QStringLiteral("7"));
    }

    void arrowsAtTheEndsStayInTheEdit_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::newRow("Up on the first row") << 0 << int(Qt::Key_Up);
        QTest::newRow("Down on the last row") << 2 << int(Qt::Key_Down);
    }
    void arrowsAtTheEndsStayInTheEdit()
    {
        QFETCH(int, row);
        QFETCH(int, key);
        Fixture f;
        // Down is pressed row times to reach the row under test.
        for (int i = 0; i < row; ++i)
            QTest::keyClick(f.form.eValue, Qt::Key_Down);
        f.form.eValue->setText(QStringLiteral("abc"));
        f.form.eValue->setCursorPosition(1);
        QTest::keyClick(f.form.eValue, Qt::Key(key));
        QCOMPARE(f.editedRow(), row);
        // At the first or last row the arrow neither changes row nor moves the cursor, and the
        // typed text is kept.
        QCOMPARE(f.form.eValue->cursorPosition(), 1);
        QCOMPARE(f.form.eValue->text(), QStringLiteral("abc"));
    }

    void okStoresTheEditInProgress()
    {
        Fixture f;
        QTest::keyClick(f.form.eValue, Qt::Key_Down);
        f.form.eValue->setText(QStringLiteral("'Smith'"));
        // OK first stores the text typed in the open editor, then accepts.
        QTest::mouseClick(f.form.btnOk, Qt::LeftButton);
        QCOMPARE(f.form.result(), int(mrOk));
        QCOMPARE(f.form.RowValue(1), QVariant(QStringLiteral("'Smith'")));
        QCOMPARE(f.form.RowValue(0), QVariant(QStringLiteral("42")));
    }

    void returnInTheEditorStoresAndAccepts()
    {
        Fixture f;
        f.form.eValue->setText(QStringLiteral("43"));
        QTest::keyClick(f.form.eValue, Qt::Key_Return);
        QCOMPARE(f.form.result(), int(mrOk));
        QCOMPARE(f.form.RowValue(0), QVariant(QStringLiteral("43")));
    }

    void cancelAndClosingAreNotOk()
    {
        {
            Fixture f;
            f.form.eValue->setText(QStringLiteral("changed"));
            QTest::mouseClick(f.form.btnCancel, Qt::LeftButton);
            QCOMPARE(f.form.result(), int(mrCancel));
        }
        {
            Fixture f;
            QTest::keyClick(f.form.eValue, Qt::Key_Escape);   // ends the edit, dropping it
            QCOMPARE(f.form.RowValue(0), QVariant(QStringLiteral("42")));
            f.form.close();
            QVERIFY(f.form.result() != mrOk);
        }
    }

    void clickEditsTheValueOfTheClickedRow()
    {
        Fixture f;
        const QRect name = f.form.eList2->visualRect(f.form.Rows->index(2, 0));
        QTest::mouseClick(f.form.eList2->viewport(), Qt::LeftButton, {}, name.center());
        QCOMPARE(f.editedRow(), 2);
        // below the rows the focused row stays the one edited
        QTest::mouseClick(f.form.eList2->viewport(), Qt::LeftButton, {}, QPoint(10, 200));
        QCOMPARE(f.editedRow(), 2);
    }

    void typingOnARowStartsItsEdit()
    {
        Fixture f;
        QTest::keyClick(f.form.eValue, Qt::Key_Escape);
        QVERIFY(!f.form.eValue->isVisible());
        // A digit typed on the list opens the editor on the current row with that digit as its
        // text, so the next key appends to it.
        QTest::keyClick(f.form.eList2, Qt::Key_9);
        QCOMPARE(f.editedRow(), 0);
        QVERIFY(f.form.eValue->hasFocus());
        QTest::keyClick(f.form.eValue, Qt::Key_8);
        QCOMPARE(f.form.eValue->text(), QStringLiteral("98"));
    }
};

QTEST_MAIN(TestParamsForm)
#include "tst_paramsform.moc"

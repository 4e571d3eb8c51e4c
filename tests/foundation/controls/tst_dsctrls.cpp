/*
 * Tests the ds-prefixed controls as they appear on screen and in use. The cases cover the panel
 * bevel under two styles and label border sizing. They also cover label text selection and copying
 * it through the shared label menu, and the collapse button of TdsSplitter. Further cases check
 * that settings load and save through TIniFile, that Enter moves the focus on, and that controls
 * can be created by class name from RegisteredControls. Widgets are grabbed to images so the tests
 * can compare exact pixels with palette colours.
 */
#include "foundation/controls/dsctrls.h"
#include "platform/streaming/classregistry.h"

#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets>

class TestDsCtrls : public QObject
{
    Q_OBJECT
private slots:
    // A raised outer bevel: a 3-D frame in the classic look, a flat
    // one-pixel outline under a styled one.
    void panelFrameFollowsTheLook_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QPalette::ColorRole>("topLeft");
        QTest::addColumn<QPalette::ColorRole>("bottomRight");
        QTest::newRow("classic") << "Windows" << QPalette::Light << QPalette::Dark;
        QTest::newRow("styled") << "Fusion" << QPalette::Mid << QPalette::Mid;
    }
    void panelFrameFollowsTheLook()
    {
        QFETCH(QString, style);
        QFETCH(QPalette::ColorRole, topLeft);
        QFETCH(QPalette::ColorRole, bottomRight);
        TdsPanel panel;
        // The test keeps ownership of the created style; setStyle only points the panel at it.
        std::unique_ptr<QStyle> look(QStyleFactory::create(style));
        panel.setStyle(look.get());
        panel.SetBevelOuter(bvRaised);
        panel.SetColor(QColor(10, 200, 10));
        panel.resize(40, 30);
        const QImage image = panel.grab().toImage();
        // The corner pixels hold the outer bevel colours. The classic look is expected to show
        // Light over Dark, and the styled look Mid on both corners.
        QCOMPARE(image.pixel(0, 0), panel.palette().color(topLeft).rgb());
        QCOMPARE(image.pixel(39, 29), panel.palette().color(bottomRight).rgb());
        // Just inside the frame, the fill colour set by SetColor must show.
        QCOMPARE(image.pixel(1, 1), QColor(10, 200, 10).rgb());
    }

    void labelGrowsForItsBorders_data()
    {
        QTest::addColumn<int>("border");
        QTest::addColumn<QSize>("growth");
        // The expected growth is 4 px on an axis whenever any side on that axis has a border. Left
        // alone and left plus right both add 4 to the width.
        QTest::newRow("left") << int(TdsLabel::lbLeft) << QSize(4, 0);
        QTest::newRow("left and right") << int(TdsLabel::lbLeft | TdsLabel::lbRight) << QSize(4, 0);
        QTest::newRow("bottom") << int(TdsLabel::lbBottom) << QSize(0, 4);
        QTest::newRow("all") << int(TdsLabel::lbLeft | TdsLabel::lbTop | TdsLabel::lbRight | TdsLabel::lbBottom)
                             << QSize(4, 4);
    }
    void labelGrowsForItsBorders()
    {
        QFETCH(int, border);
        TdsLabel plain(QStringLiteral("Connection"));
        TdsLabel framed(QStringLiteral("Connection"));
        framed.SetBorder(TdsLabel::TLabelBorder(border));
        // QTEST compares the size difference with this row's growth column.
        QTEST(framed.sizeHint() - plain.sizeHint(), "growth");

        framed.resize(framed.sizeHint());
        const QImage image = framed.grab().toImage();
        // the lowered outer bevel is shadowed on the left
        if (border & TdsLabel::lbLeft)
            QCOMPARE(image.pixel(0, 5), framed.palette().color(QPalette::Dark).rgb());
    }

    void labelSelectsTheCharactersDraggedOver()
    {
        TdsLabel label(QStringLiteral("Tarvel Rezovuzi"));
        label.SetCanSelectText(true);
        label.resize(label.sizeHint());
        const QFontMetrics metrics(label.font());
        const int x = label.contentsRect().left();
        // edge(n) is the x of the boundary after the first n characters of the caption.
        const auto edge = [&](int chars) { return x + metrics.horizontalAdvance(label.text().left(chars)); };
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(edge(1) + 1, 5));
        // The press lands inside character 1 and the release inside character 5 ("l"). So
        // characters 1 to 5 inclusive, "arvel", are selected.
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(edge(5) + 1, 5));
        QCOMPARE(label.SelectedText(), QStringLiteral("arvel"));

        // "Kopiraj" copies the selection, or the caption without one
        TdsLabelMenu &menu = TdsLabelMenu::Shared();
        menu.SetTarget(&label);
        // The first action of the shared menu is taken to be the copy entry, acting on the label
        // set as target.
        menu.actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("arvel"));

        // a drag beyond the end selects nothing
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(edge(2) + 1, 5));
        // The caption has 15 characters, so edge(15) + 3 lies past its end. The test expects this
        // to clear the selection, not select to the end.
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(edge(15) + 3, 5));
        QCOMPARE(label.SelectedText(), QString());
        menu.actions().first()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Tarvel Rezovuzi"));
    }

    // The button of a top-aligned bar collapses the control above it; the
    // triangle then points down, and a second click gives the control its
    // height back.
    void splitterButtonCollapsesAndRestores()
    {
        TdsSplitter splitter(TdsSplitter::alTop);
        auto *above = new QTextEdit;
        auto *below = new QTextEdit;
        splitter.addWidget(above);
        splitter.addWidget(below);
        splitter.resize(200, 300);
        // The above control starts at 120 px, and the test later expects collapsing and restoring
        // to bring back exactly this height.
        splitter.setSizes({120, 172});
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        QSplitterHandle *bar = splitter.handle(1);
        // The bar is expected to show a plain arrow cursor, not a resize cursor.
        QCOMPARE(bar->cursor().shape(), Qt::ArrowCursor);
        // For a top-aligned bar, the neighbour that collapses is the control above handle 1.
        QCOMPARE(splitter.Neighbour(1), above);
        const QRect button = TdsSplitter::ButtonRect(bar->rect(), false);
        // This counts Mid-coloured pixels across the button on the rows just above and just below
        // its centre. A triangle pointing up has its narrow tip on top, so the upper row has fewer
        // marked pixels.
        const auto triangleRows = [&] {
            const QImage image = bar->grab().toImage();
            const QRgb mark = bar->palette().color(QPalette::Mid).rgb();
            int upper = 0;
            int lower = 0;
            for (int x = button.left(); x <= button.right(); ++x) {
                upper += image.pixel(x, button.center().y() - 1) == mark;
                lower += image.pixel(x, button.center().y() + 1) == mark;
            }
            return std::pair(upper, lower);
        };
        const auto [upShown, downShown] = triangleRows();
        QVERIFY2(upShown < downShown, "points up, at the control above");

        QTest::mouseClick(bar, Qt::LeftButton, {}, button.center());
        QVERIFY(splitter.Collapsed(1));
        QCOMPARE(above->height(), 0);
        const auto [upCollapsed, downCollapsed] = triangleRows();
        QVERIFY2(upCollapsed > downCollapsed, "points down");

        QTest::mouseClick(bar, Qt::LeftButton, {}, button.center());
        QVERIFY(!splitter.Collapsed(1));
        // The second click restores the height held from before the collapse.
        QCOMPARE(splitter.sizes().first(), 120);
        QCOMPARE(above->height(), 120);
    }

    void settingsKeepTheirStateWhenTheKeyIsMissing()
    {
        QTemporaryDir folder;
        // The file is new and empty, so no key exists for the first load.
        TIniFile ini(folder.filePath(QStringLiteral("settings.ini")));
        QWidget form;
        auto *check = new TdsCheckBox(&form);
        check->setObjectName(QStringLiteral("cbWrap"));
        check->setChecked(true);
        auto *group = new TdsRadioGroup(&form);
        group->setObjectName(QStringLiteral("rgKind"));
        group->SetItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        group->SetItemIndex(2);

        // With no key for their object names, both loads must keep the current state (checked,
        // index 2).
        check->LoadSettings(ini);
        group->LoadSettings(ini);
        QVERIFY(check->isChecked());
        QCOMPARE(group->ItemIndex(), 2);

        ini.WriteString(QStringLiteral("MainSettings"), QStringLiteral("cbWrap"), QStringLiteral("0"));
        // Settings live in section MainSettings, keyed by each control's object name. The value -1
        // means no item selected.
        ini.WriteString(QStringLiteral("MainSettings"), QStringLiteral("rgKind"), QStringLiteral("-1"));
        check->LoadSettings(ini);
        group->LoadSettings(ini);
        QVERIFY(!check->isChecked());
        QCOMPARE(group->ItemIndex(), -1);

        group->SetItemIndex(1);
        check->setChecked(true);
        group->SaveSettings(ini);
        check->SaveSettings(ini);
        // The section and key are read back in different case, so lookup is expected to ignore
        // case. The check box stores its state as "1".
        QCOMPARE(ini.ReadString(QStringLiteral("mainsettings"), QStringLiteral("RGKIND"), QString()), QStringLiteral("1"));
        QCOMPARE(ini.ReadString(QStringLiteral("MainSettings"), QStringLiteral("cbWrap"), QString()), QStringLiteral("1"));
        // A check box names itself as its settings control, with option 0.
        QCOMPARE(check->SettingsControl(), check);
        QCOMPARE(check->SettingsOption(), 0);
    }

    void enterMovesTheFocusOn()
    {
        QWidget form;
        auto *check = new TdsCheckBox(&form);
        auto *next = new QLineEdit(&form);
        auto *chosen = new QLineEdit(&form);
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(check);
        layout->addWidget(next);
        layout->addWidget(chosen);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        check->setFocus();
        // A focused check box takes the ToolTipBase colour as its background, and gets the normal
        // Window colour back once focus leaves.
        QCOMPARE(check->palette().color(QPalette::Window), QApplication::palette().color(QPalette::ToolTipBase));
        // Without a chosen next control, Return moves focus to the next widget in tab order.
        QTest::keyClick(check, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(check->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));

        check->SetNextControl(chosen);
        check->setFocus();
        // Keypad Enter works like Return and goes to the control set by SetNextControl.
        QTest::keyClick(check, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), chosen);
        delete chosen;
        // Deleting the chosen control must clear the stored link, not leave it pointing at the
        // deleted widget.
        QCOMPARE(check->NextControl(), nullptr);
    }

    void formsCanNameTheControls()
    {
        QWidget form;
        for (const char *name : {"TdsLabel", "TdsSplitter", "TdsPanel", "TdsCheckBox", "TdsRadioGroup"}) {
            // Each name must create a widget of exactly that class, already parented to the form.
            QWidget *control = RegisteredControls().Create(QString::fromLatin1(name), &form);
            QCOMPARE(control->metaObject()->className(), name);
            QCOMPARE(control->parentWidget(), &form);
        }
    }
};

QTEST_MAIN(TestDsCtrls)
#include "tst_dsctrls.moc"

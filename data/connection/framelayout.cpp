/*
 * Builds the shared grid layout of the connection parameter frames. Column 0 holds captions,
 * column 1 the control and column 2 an optional button, and a control with no button spans columns
 * 1 and 2. AddLoginRows creates its edits with the frame as parent and binds them to the frame's
 * properties before placing them, so the frame knows them before they are laid out.
 */
#include "data/connection/framelayout.h"

#include "data/connection/connection.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

void AddSectionHeading(QGridLayout *grid, int row, const QString &text)
{
    auto *heading = new QWidget;
    auto *layout = new QHBoxLayout(heading);
    // Eight pixels above the heading and four below, so the gap before a new section is wider than
    // the gap after its heading.
    layout->setContentsMargins(0, 8, 0, 4);
    auto *label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(label);
    // Stretch 1 lets the rule take the width the bold label leaves, so the line runs to the grid's
    // right edge.
    layout->addWidget(rule, 1);
    grid->addWidget(heading, row, 0, 1, 3);
    // the controls take the width the labels leave
    grid->setColumnStretch(1, 1);
}

void AddLabelledRow(QGridLayout *grid, int row, const QString &label, QWidget *control)
{
    auto *caption = new QLabel(label);
    // With the label as the control's buddy, a mnemonic such as "&Username:" moves focus to the
    // control.
    caption->setBuddy(control);
    grid->addWidget(caption, row, 0);
    // Spans columns 1 and 2 so the control ends level with rows that have a button in column 2.
    grid->addWidget(control, row, 1, 1, 2);
}

void AddLabelledRow(QGridLayout *grid, int row, const QString &label, QWidget *control, QWidget *button)
{
    auto *caption = new QLabel(label);
    caption->setBuddy(control);
    grid->addWidget(caption, row, 0);
    grid->addWidget(control, row, 1);
    grid->addWidget(button, row, 2);
}

QLineEdit *NamedLineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // The name goes through QLatin1String, so it must be plain Latin-1 text.
    edit->setObjectName(QLatin1String(name));
    return edit;
}

void AddLoginRows(TConnectionParamsFrame &frame, QGridLayout *grid, int row, QLineEdit *&userName,
                  QLineEdit *&password, QCheckBox *&savePassword)
{
    userName = NamedLineEdit("eUserName", &frame);
    password = NamedLineEdit("ePassword", &frame);
    password->setEchoMode(QLineEdit::Password);
    savePassword = new QCheckBox(QStringLiteral("Save password"), &frame);
    savePassword->setObjectName(QStringLiteral("cbSavePassword"));
    frame.BindProperty(QStringLiteral("UserName"), userName);
    frame.BindProperty(QStringLiteral("Password"), password, TConnectionParamsFrame::vfEncoded);
    frame.BindProperty(QStringLiteral("SavePassword"), savePassword);
    AddLabelledRow(grid, row, QStringLiteral("&Username:"), userName);
    AddLabelledRow(grid, row + 1, QStringLiteral("&Password:"), password);
    grid->addWidget(savePassword, row + 2, 1, 1, 2);
    // The row after the three login rows takes the spare height, keeping the rows at the top: for
    // row 2, rows 2 to 4 are used and row 5 stretches.
    grid->setRowStretch(row + 3, 1);
}

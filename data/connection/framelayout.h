#pragma once

#include <QString>

class QCheckBox;
class QGridLayout;
class TConnectionParamsFrame;
class QLineEdit;
class QWidget;

// The common look of the kinds' parameter frames: section headings with a
// rule, and label-plus-control rows.
void AddSectionHeading(QGridLayout *grid, int row, const QString &text);
void AddLabelledRow(QGridLayout *grid, int row, const QString &label, QWidget *control);
// The same with a button (a "..." picker) beside the control.
void AddLabelledRow(QGridLayout *grid, int row, const QString &label, QWidget *control, QWidget *button);
// A line edit with its object name.
QLineEdit *NamedLineEdit(const char *name, QWidget *parent);
// The rows of a kind that logs on with a user name and a password, from
// row on: eUserName ("&Username:"), ePassword ("&Password:", masked; the
// property holds its encoded form) and cbSavePassword ("Save password"),
// bound to UserName, Password and SavePassword.
void AddLoginRows(TConnectionParamsFrame &frame, QGridLayout *grid, int row, QLineEdit *&userName,
                  QLineEdit *&password, QCheckBox *&savePassword);

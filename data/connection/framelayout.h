#pragma once

#include <QString>

class QGridLayout;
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

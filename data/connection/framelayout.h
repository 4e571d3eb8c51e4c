#pragma once

#include <QString>

class QGridLayout;
class QWidget;

// The common look of the kinds' parameter frames: section headings with a
// rule, and label-plus-control rows.
void AddSectionHeading(QGridLayout *grid, int row, const QString &text);
void AddLabelledRow(QGridLayout *grid, int row, const QString &label, QWidget *control);

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;

// A dataset shown in a grid and exported in a format ("csv", "txt", "xls",
// "htm", "xml"), read back by the format's independent reader
// (tests/tools/readexport.py): its rows, each a list of cell texts (xls
// cells "s:text" or "n:number", xml cells "name=text"). A failure fails the
// running test and gives no rows.
QList<QStringList> ExportedRows(TDataSet &dataSet, const QString &format);

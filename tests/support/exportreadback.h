#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TDataSet;
class TDBGridEh;
class TDBGridEhExport;

// The writer of a format: "csv", "txt", "htm", "rtf", "xls" or "xml".
std::unique_ptr<TDBGridEhExport> NewExportWriter(const QString &format);
// Exports a grid to the file in a format.
void ExportGrid(TDBGridEh &grid, const QString &format, const QString &fileName);
// The rows an exported file holds as the format's independent reader
// (tests/tools/readexport.py: "csv", "txt", "html", "xls", "xml") reads it
// back, each a list of cell texts (xls cells "s:text" or "n:number", xml
// cells "name=text"). A failure fails the running test and gives no rows.
QList<QStringList> ReadExport(const QString &reader, const QString &fileName);
// A dataset shown in a grid, exported in a format and read back.
QList<QStringList> ExportedRows(TDataSet &dataSet, const QString &format);

#pragma once

#include "platform/pagerecord/pagerecording.h"
#include "printing/printercatalog.h"

#include <QStringList>

#include <memory>

// A made-up printer: what it offers is set by the test.
struct FakePrinter
{
    QString Name;
    int DpiX = 100;
    int DpiY = 100;
    QPoint PhysicalOffset;
    QMargins Unprintable;
    QList<TPrinterPaper> Papers;
    QList<TPrinterBin> Bins;
    bool BinsFail = false;   // Bins raises "DevCap Error"
};

// One sheet a job sent: the source asked for it (0: as the sheet before)
// and what was drawn on it, at the printer's resolution.
struct PrintedSheet
{
    int Job = 0;             // 1 for the first job started
    int Source = 0;
    PageRecording Recording;
};

// Where the jobs of made-up printers end: the sheets of every job that
// ended, and a log of the jobs ("start <printer>: <settings>", "end",
// "abort").
struct SheetSink
{
    QStringList Log;
    QList<TPrintJobSettings> Jobs;
    QList<PrintedSheet> Sheets;
};

// A printer catalogue of made-up printers whose jobs print into a sink.
class SheetSinkCatalog : public TPrinterCatalog
{
public:
    QList<FakePrinter> Printers;
    QString DefaultPrinter;  // empty: the first
    std::shared_ptr<SheetSink> Sink = std::make_shared<SheetSink>();

    QStringList PrinterNames() const override;
    QString DefaultPrinterName() const override;
    std::unique_ptr<TPrinterDevice> OpenPrinter(const QString &name) const override;
};

// A4 and Letter with their usual codes, and two trays.
FakePrinter OfficePrinter(const QString &name = QStringLiteral("Office"));

// The texts of a recording's text runs, in drawing order.
QStringList TextsOf(const PageRecording &recording);

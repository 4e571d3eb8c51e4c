#pragma once

#include "printing/printercatalog.h"

// The system's printers: names, papers and resolution from Qt's printer
// information, paper sources (which CUPS takes from a queue's InputSlot
// choices) and jobs through CUPS. A job is drawn into PDF files, one per
// run of sheets from one source, and sent to the queue when it ends, so an
// aborted job prints nothing.
class TSystemPrinterCatalog : public TPrinterCatalog
{
public:
    QStringList PrinterNames() const override;
    QString DefaultPrinterName() const override;
    std::unique_ptr<TPrinterDevice> OpenPrinter(const QString &name) const override;
};

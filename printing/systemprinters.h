#pragma once

#include "printing/printercatalog.h"

// The system's printers: names, papers and resolution from Qt's printer
// information; paper sources from the InputSlot choices of a CUPS queue's
// PPD (or the media sources of a queue without one); jobs through CUPS. A job is drawn into PDF files, one per
// run of sheets from one source, and sent to the queue when it ends, so an
// aborted job prints nothing.
class TSystemPrinterCatalog : public TPrinterCatalog
{
public:
    QStringList PrinterNames() const override;
    QString DefaultPrinterName() const override;
    std::unique_ptr<TPrinterDevice> OpenPrinter(const QString &name) const override;
};

#pragma once

#include "printing/pagegeometry.h"

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;

// A paper a printer offers: its code, name and size in 0.1 mm as the paper
// stands upright.
struct TPrinterPaper
{
    int Code = 0;
    QString Name;
    int Width = 0;
    int Height = 0;
};

// A paper source (tray) of a printer, with its code.
struct TPrinterBin
{
    int Code = 0;
    QString Name;
};

// The code of a paper of the job's own size, not one of the printer's papers.
inline constexpr int CustomPaperCode = 256;

// What a job asks of the printer before its first sheet.
struct TPrintJobSettings
{
    QString Title;
    TPaperOrientation Orientation = poPortrait;
    int PaperCode = CustomPaperCode;   // a code of the printer's papers
    int PaperWidth = 0;                // 0.1 mm, the paper upright
    int PaperHeight = 0;
    bool Duplex = false;               // both sides, turned on the long edge
    int Source = 0;                    // a code of the printer's bins; 0 the printer's choice
};

// One job on a printer: sheets painted one after another.
class TPrintJob
{
public:
    virtual ~TPrintJob() = default;

    // The painter of the current sheet, in printer pixels from the
    // printer's physical offset on the paper.
    virtual QPainter &Canvas() = 0;
    // Ends the sheet and starts the next; a source other than 0 feeds the
    // next sheet from that paper source.
    virtual void NewSheet(int source) = 0;
    // Sends the job to the printer.
    virtual void End() = 0;
    // Drops the job: none of its sheets is printed.
    virtual void Abort() = 0;
};

// One printer: what it offers and its jobs.
class TPrinterDevice
{
public:
    virtual ~TPrinterDevice() = default;

    virtual QString Name() const = 0;
    // Resolution in dots per inch.
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    // Where a job's canvas origin lies on the paper, in printer pixels.
    virtual QPoint PhysicalOffset() const = 0;
    // The paper border the printer cannot print on, in printer pixels.
    virtual QMargins UnprintableMargins() const = 0;
    // In the driver's order.
    virtual QList<TPrinterPaper> Papers() const = 0;
    // In the driver's order; raises "DevCap Error" when the printer cannot tell.
    virtual QList<TPrinterBin> Bins() const = 0;
    virtual std::unique_ptr<TPrintJob> StartJob(const TPrintJobSettings &settings) = 0;
};

// The printers a program can print on.
class TPrinterCatalog
{
public:
    virtual ~TPrinterCatalog() = default;

    virtual QStringList PrinterNames() const = 0;
    // Empty without printers.
    virtual QString DefaultPrinterName() const = 0;
    // Raises for a name the catalogue does not hold.
    virtual std::unique_ptr<TPrinterDevice> OpenPrinter(const QString &name) const = 0;
};

// The printers of the system, or those a test put in their place.
std::shared_ptr<TPrinterCatalog> PrinterCatalog();
// Replaces the catalogue (nullptr: the system's again); returns the one before.
std::shared_ptr<TPrinterCatalog> SetPrinterCatalog(std::shared_ptr<TPrinterCatalog> catalog);

class ScopedPrinterCatalog
{
public:
    explicit ScopedPrinterCatalog(std::shared_ptr<TPrinterCatalog> catalog)
        : m_previous(SetPrinterCatalog(std::move(catalog)))
    {
    }
    ~ScopedPrinterCatalog() { SetPrinterCatalog(std::move(m_previous)); }
    ScopedPrinterCatalog(const ScopedPrinterCatalog &) = delete;
    ScopedPrinterCatalog &operator=(const ScopedPrinterCatalog &) = delete;

private:
    std::shared_ptr<TPrinterCatalog> m_previous;
};

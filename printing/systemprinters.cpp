/*
 * Connects the program's printer interface to the system's printers. The catalog lists Qt's
 * printer names and opens a SystemPrinter, which reads its resolution, minimum margins and paper
 * sizes through QPrinter and QPrinterInfo, and asks CUPS for paper sources on each call. StartJob
 * hands out a SystemPrintJob that draws sheets through a QPainter onto a QPdfWriter, writing a PDF
 * in a temporary folder, and starts a new part with its own file whenever the source changes. End
 * finishes and commits every file before sending any, then submits each part to the queue with its
 * media, duplex and source options. Abort only drops the parts.
 */
#include "printing/systemprinters.h"

#include "platform/core/exceptions.h"
#include "platform/core/wholefile.h"

#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// Sources without a code of their own are numbered from here, as drivers
// number the sources they define.
constexpr int FirstSourceCode = 256;

// Reads CUPS's last error text in the local encoding, so it is only meaningful right after the
// CUPS call that failed.
QString cupsError()
{
    return QString::fromLocal8Bit(cupsLastErrorString());
}

// A paper source and the job option that selects it.
struct PaperSource
{
    // Submit matches bin.Code against a part's source and then passes option=value to the queue as
    // one job option.
    TPrinterBin bin;
    QByteArray option;
    QByteArray value;
};

// The PPD's InputSlot choices of a queue that has a PPD; false without one.
// The PPD functions are the only way to the names a driver gives its trays.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool inputSlots(const QByteArray &printer, QList<PaperSource> &sources)
{
    // cupsGetPPD2 copies the queue's PPD to a file and gives its name, or null for a queue without
    // one. The copy is unlinked whether or not parsing succeeds, because the parsed ppd no longer
    // needs it.
    const char *fileName = cupsGetPPD2(CUPS_HTTP_DEFAULT, printer.constData());
    if (!fileName)
        return false;
    ppd_file_t *ppd = ppdOpenFile(fileName);
    unlink(fileName);
    if (!ppd)
        return false;
    // Codes follow the choices' order from FirstSourceCode, so the third choice gets 258. A PPD
    // without an InputSlot option still returns true with no sources, so paperSources then skips
    // the media-source query.
    if (const ppd_option_t *slot = ppdFindOption(ppd, "InputSlot"))
        for (int i = 0; i < slot->num_choices; ++i)
            sources.append({{FirstSourceCode + i, QString::fromLocal8Bit(slot->choices[i].text)},
                            QByteArrayLiteral("InputSlot"), QByteArray(slot->choices[i].choice)});
    ppdClose(ppd);
    return true;
}
#pragma GCC diagnostic pop

// The paper sources of a queue, in the driver's order: its PPD's InputSlot
// choices, or the media sources a queue without a PPD reports. Raises
// "DevCap Error" when the queue cannot be asked.
QList<PaperSource> paperSources(const QString &printer)
{
    // Each early return or throw below frees the destination through the scope guard, including
    // the throw when the destination info cannot be copied.
    const QByteArray name = printer.toLocal8Bit();
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        throw Exception(QStringLiteral("DevCap Error"));
    const auto freeDest = qScopeGuard([dest] { cupsFreeDests(1, dest); });
    QList<PaperSource> sources;
    // With a PPD its list is final, even when empty.
    if (inputSlots(name, sources))
        return sources;
    cups_dinfo_t *info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info)
        throw Exception(QStringLiteral("DevCap Error"));
    const auto freeInfo = qScopeGuard([info] { cupsFreeDestInfo(info); });
    // When the queue reports no media-source attribute, the list stays empty. The localized text
    // stands in for the keyword when CUPS has one, and codes are numbered as for PPD choices.
    if (ipp_attribute_t *supported = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "media-source")) {
        for (int i = 0; i < ippGetCount(supported); ++i) {
            const char *keyword = ippGetString(supported, i, nullptr);
            const char *text = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest, info, "media-source", keyword);
            sources.append({{FirstSourceCode + i, QString::fromUtf8(text ? text : keyword)},
                            QByteArrayLiteral("media-source"), QByteArray(keyword)});
        }
    }
    return sources;
}

// Keeps Qt's page size next to the program's paper description, so StartJob can hand the job the
// exact QPageSize for a chosen paper code.
struct SystemPaper
{
    TPrinterPaper paper;
    QPageSize size;
};

// One run of sheets fed from one source, drawn into a PDF file.
struct JobPart
{
    // 0 names no source: OpenSheet never starts a part for it, and Submit adds no source option
    // for it, since source codes start at FirstSourceCode.
    int source = 0;
    // Members are destroyed in reverse order, so the painter goes before the writer, the writer
    // before the file it writes into, and the file before its folder is removed.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<WholeFile> file;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
};

class SystemPrintJob : public TPrintJob
{
public:
    // The page layout has no margins, because the canvas covers the whole sheet. The first part
    // takes the job's own source.
    SystemPrintJob(QString printer, const TPrintJobSettings &settings, QPageSize paper, int resolution)
        : m_printer(std::move(printer))
        , m_settings(settings)
        , m_layout(std::move(paper),
                   settings.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                   QMarginsF())
        , m_resolution(resolution)
        , m_nextSource(settings.Source)
    {
    }

    // Repeated calls on one sheet return the same painter and draw on the same page. Only the
    // first call opens the sheet.
    QPainter &Canvas() override
    {
        OpenSheet();
        return *m_parts.back().painter;
    }

    // The sheet is opened before it is closed, so a sheet never drawn on still becomes a blank
    // page. The next Canvas or NewSheet then starts the following page, fed from `source`.
    void NewSheet(int source) override
    {
        OpenSheet();
        m_sheetOpen = false;
        m_nextSource = source;
    }

    // Every file is committed before anything is submitted, so a write error sends no part.
    // Clearing the parts afterwards means a second End submits nothing.
    void End() override
    {
        for (JobPart &part : m_parts) {
            // Earlier parts were already ended by OpenSheet when the source changed, so only the
            // last painter is usually still active.
            if (part.painter->isActive())
                part.painter->end();
            try {
                part.file->Commit();
            } catch (const EStreamError &) {
                throw EStreamError(
                    QStringLiteral("Cannot write the print file for %1: %2").arg(m_printer, part.file->errorString()));
            }
        }
        QList<PaperSource> sources;
        // CUPS is only asked when some part names a source, so a job with all sources 0 never
        // reaches the DevCap Error that paperSources can raise.
        if (std::any_of(m_parts.begin(), m_parts.end(), [](const JobPart &part) { return part.source != 0; }))
            sources = paperSources(m_printer);
        for (const JobPart &part : m_parts)
            Submit(part, sources);
        m_parts.clear();
    }

    // The parts are destroyed without Commit or Submit, so nothing reaches the queue.
    void Abort() override { m_parts.clear(); }

private:
    // A sheet starts when it is first drawn on or skipped, so that a job
    // without sheets prints nothing; a sheet from another source starts a
    // new part.
    void OpenSheet()
    {
        if (m_sheetOpen)
            return;
        // A new part is started for the first sheet, or when a non-zero source differs from the
        // current part's; source 0 continues the current part. The old painter is ended first so
        // its PDF is complete.
        if (m_parts.empty() || (m_nextSource != 0 && m_nextSource != m_parts.back().source)) {
            if (!m_parts.empty())
                m_parts.back().painter->end();
            StartPart(m_nextSource);
        } else if (!m_parts.back().writer->newPage()) {
            throw Exception(QStringLiteral("Cannot start a new sheet for %1").arg(m_printer));
        }
        m_sheetOpen = true;
    }

    // The writer takes the printer's resolution and the job's layout, so the painter's coordinates
    // are printer pixels on the whole sheet. The part joins m_parts only after everything has
    // succeeded; on a throw its members are destroyed here.
    void StartPart(int source)
    {
        JobPart part;
        part.source = source;
        // the file handed to the spooler is checked whole like every file the program writes
        part.folder = std::make_unique<QTemporaryDir>();
        if (!part.folder->isValid())
            throw EStreamError(
                QStringLiteral("Cannot create a print file for %1: %2").arg(m_printer, part.folder->errorString()));
        part.file = std::make_unique<WholeFile>(part.folder->filePath(QStringLiteral("job.pdf")));
        part.file->Open();
        part.writer = std::make_unique<QPdfWriter>(part.file.get());
        part.writer->setTitle(m_settings.Title);
        part.writer->setResolution(m_resolution);
        part.writer->setPageLayout(m_layout);
        part.painter = std::make_unique<QPainter>();
        if (!part.painter->begin(part.writer.get()))
            throw Exception(QStringLiteral("Cannot start the print job on %1").arg(m_printer));
        m_parts.push_back(std::move(part));
    }

    void Submit(const JobPart &part, const QList<PaperSource> &sources) const
    {
        // For the custom code the size is written in millimetres from tenths: PaperWidth 2100 and
        // PaperHeight 2970 give "Custom.210x297mm". Other papers use the page size's key.
        cups_option_t *options = nullptr;
        int count = 0;
        const QByteArray media = m_settings.PaperCode == CustomPaperCode
                                     ? QStringLiteral("Custom.%1x%2mm")
                                           .arg(m_settings.PaperWidth / 10.0).arg(m_settings.PaperHeight / 10.0).toUtf8()
                                     : m_layout.pageSize().key().toUtf8();
        count = cupsAddOption("media", media.constData(), count, &options);
        if (m_settings.Duplex)
            count = cupsAddOption("sides", "two-sided-long-edge", count, &options);
        // Only the source whose code equals the part's gets its option, so a part with source 0 is
        // sent without one.
        for (const PaperSource &source : sources)
            if (source.bin.Code == part.source)
                count = cupsAddOption(source.option.constData(), source.value.constData(), count, &options);
        const int job = cupsPrintFile(m_printer.toLocal8Bit().constData(),
                                      part.file->FileName().toLocal8Bit().constData(),
                                      m_settings.Title.toUtf8().constData(), count, options);
        // The options are freed before the failure check, so a throw does not leak them.
        // cupsPrintFile returns job id 0 on failure.
        cupsFreeOptions(count, options);
        if (job == 0)
            throw Exception(QStringLiteral("Printing on %1 failed: %2").arg(m_printer, cupsError()));
    }

    QString m_printer;
    TPrintJobSettings m_settings;
    QPageLayout m_layout;
    int m_resolution;
    // The source of the sheet that opens next. NewSheet sets it, and the constructor starts it at
    // the job's source.
    int m_nextSource;
    // True while the current page of the last part has been started and may still be drawn on.
    bool m_sheetOpen = false;
    std::vector<JobPart> m_parts;
};

class SystemPrinter : public TPrinterDevice
{
public:
    explicit SystemPrinter(const QPrinterInfo &info)
        : m_info(info)
    {
        // A high-resolution QPrinter supplies the DPI that jobs later use as their PDF resolution.
        QPrinter printer(info, QPrinter::HighResolution);
        m_dpiX = printer.logicalDpiX();
        m_dpiY = printer.logicalDpiY();
        QPageLayout layout = printer.pageLayout();
        layout.setUnits(QPageLayout::Point);
        const QMarginsF points = layout.minimumMargins();
        // Converts points to pixels: 12 pt at 600 dpi gives 12 / 72 * 600 = 100.
        const auto pixels = [](qreal pt, int dpi) { return qRound(pt / 72 * dpi); };
        m_unprintable = QMargins(pixels(points.left(), m_dpiX), pixels(points.top(), m_dpiY),
                                 pixels(points.right(), m_dpiX), pixels(points.bottom(), m_dpiY));
        const QList<QPageSize> sizes = info.supportedPageSizes();
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const QSizeF millimetres = sizes[i].size(QPageSize::Millimeter);
            // Sizes without a positive windowsId get 1000 plus their index, so these codes differ
            // from one another within one printer. Sizes are kept in tenths of a millimetre, so
            // 210 mm becomes 2100.
            const int code = sizes[i].windowsId() > 0 ? sizes[i].windowsId() : int(1000 + i);
            m_papers.append({{code, sizes[i].name(), qRound(millimetres.width() * 10),
                              qRound(millimetres.height() * 10)},
                             sizes[i]});
        }
    }

    QString Name() const override { return m_info.printerName(); }
    int DpiX() const override { return m_dpiX; }
    int DpiY() const override { return m_dpiY; }
    // A job's sheets are whole PDF pages: the canvas starts at the paper's corner.
    QPoint PhysicalOffset() const override { return QPoint(); }
    QMargins UnprintableMargins() const override { return m_unprintable; }

    QList<TPrinterPaper> Papers() const override
    {
        QList<TPrinterPaper> papers;
        for (const SystemPaper &paper : m_papers)
            papers.append(paper.paper);
        return papers;
    }

    // Asks CUPS on every call, and throws "DevCap Error" when the queue cannot be asked.
    QList<TPrinterBin> Bins() const override
    {
        QList<TPrinterBin> bins;
        for (const PaperSource &source : paperSources(Name()))
            bins.append(source.bin);
        return bins;
    }

    std::unique_ptr<TPrintJob> StartJob(const TPrintJobSettings &settings) override
    {
        // Starts from an exact custom size in millimetres built from the settings. A supported
        // paper whose code equals PaperCode replaces it, and when several match, the last one
        // wins.
        QPageSize size(QSizeF(settings.PaperWidth / 10.0, settings.PaperHeight / 10.0), QPageSize::Millimeter,
                       QString(), QPageSize::ExactMatch);
        for (const SystemPaper &paper : m_papers)
            if (paper.paper.Code == settings.PaperCode)
                size = paper.size;
        // The job's resolution is DpiX alone, so the PDF uses one resolution for both axes.
        return std::make_unique<SystemPrintJob>(Name(), settings, size, m_dpiX);
    }

private:
    QPrinterInfo m_info;
    int m_dpiX = 0;
    int m_dpiY = 0;
    QMargins m_unprintable;
    QList<SystemPaper> m_papers;
};

} // namespace

QStringList TSystemPrinterCatalog::PrinterNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString TSystemPrinterCatalog::DefaultPrinterName() const
{
    // When the system names no default, the first listed printer is used, or an empty name when
    // there are none.
    const QString name = QPrinterInfo::defaultPrinterName();
    if (!name.isEmpty())
        return name;
    const QStringList names = PrinterNames();
    return names.isEmpty() ? QString() : names.first();
}

std::unique_ptr<TPrinterDevice> TSystemPrinterCatalog::OpenPrinter(const QString &name) const
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    // A null QPrinterInfo means no printer has that name, so no device is built.
    if (info.isNull())
        throw Exception(QStringLiteral("Printer %1 not found").arg(name));
    return std::make_unique<SystemPrinter>(info);
}

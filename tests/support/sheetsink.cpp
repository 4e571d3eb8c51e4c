/*
 * Fake printers that record what a job draws instead of printing it. SheetSinkCatalog hands out a
 * SinkPrinter by name, and every printer shares the catalogue's SheetSink. A printer's StartJob
 * makes a SinkJob, which logs its settings at once and opens a PageRecorder and a QPainter for a
 * sheet only when drawing or a sheet break needs one. A job adds its sheets to the sink only in
 * End, while Abort drops the open sheet and logs, so an aborted job's sheets never reach Sheets.
 */
#include "sheetsink.h"

#include "platform/core/exceptions.h"
#include "platform/pagerecord/pagerecorder.h"

#include <QPainter>

namespace {

class SinkJob : public TPrintJob
{
public:
    SinkJob(const FakePrinter &printer, const TPrintJobSettings &settings, std::shared_ptr<SheetSink> sink)
        : m_printer(printer)
        , m_settings(settings)
        , m_sink(std::move(sink))
        , m_number(int(m_sink->Jobs.size()) + 1)
    {
        m_sink->Jobs.append(settings);
        // A portrait A4 job titled Report on Office, with tray 7 and no duplex, logs "start
        // Office: Report portrait paper 9 2100x2970 source 7".
        m_sink->Log.append(QStringLiteral("start %1: %2 %3 paper %4 %5x%6%7 source %8")
                               .arg(printer.Name, settings.Title,
                                    settings.Orientation == poLandscape ? QStringLiteral("landscape")
                                                                        : QStringLiteral("portrait"))
                               .arg(settings.PaperCode).arg(settings.PaperWidth).arg(settings.PaperHeight)
                               .arg(settings.Duplex ? QStringLiteral(" duplex") : QString())
                               .arg(settings.Source));
    }

    // A sheet starts when it is first drawn on, or skipped, so that a job
    // without sheets prints none.
    QPainter &Canvas() override
    {
        if (!m_painter)
            StartSheet();
        return *m_painter;
    }

    void NewSheet(int source) override
    {
        // A break before anything was drawn still makes a blank sheet, so skipped sheets are
        // counted.
        if (!m_painter)
            StartSheet();
        FinishSheet();
        // The source asked for applies to the next sheet, not to the one just finished.
        m_nextSource = source;
    }

    void End() override
    {
        // Only End publishes the sheets; a job that ends without End adds none.
        FinishSheet();
        m_sink->Sheets.append(m_sheets);
        m_sink->Log.append(QStringLiteral("end"));
    }

    void Abort() override
    {
        // The painter goes before its device, so painting ends while the recorder still exists.
        m_painter.reset();
        m_device.reset();
        m_sink->Log.append(QStringLiteral("abort"));
    }

private:
    void StartSheet()
    {
        const bool landscape = m_settings.Orientation == poLandscape;
        // Paper sizes are in tenths of a millimetre and are swapped for landscape: portrait A4 at
        // 100 dpi is 2100/254*100 ≈ 827 by 2970/254*100 ≈ 1169 pixels.
        const int width = landscape ? m_settings.PaperHeight : m_settings.PaperWidth;
        const int height = landscape ? m_settings.PaperWidth : m_settings.PaperHeight;
        m_sheets.append({m_number, m_nextSource,
                         PageRecording(QSize(qRound(width / 254.0 * m_printer.DpiX),
                                             qRound(height / 254.0 * m_printer.DpiY)),
                                       m_printer.DpiX, m_printer.DpiY)});
        m_device = std::make_unique<PageRecorder>(m_sheets.last().Recording);
        m_painter = std::make_unique<QPainter>(m_device.get());
    }

    void FinishSheet()
    {
        // Painter first, then device, for the same reason as in Abort.
        m_painter.reset();
        m_device.reset();
    }

    FakePrinter m_printer;
    TPrintJobSettings m_settings;
    std::shared_ptr<SheetSink> m_sink;
    int m_number;
    // The first sheet uses the source in the settings until NewSheet asks for another.
    int m_nextSource = m_settings.Source;
    QList<PrintedSheet> m_sheets;
    std::unique_ptr<PageRecorder> m_device;
    std::unique_ptr<QPainter> m_painter;
};

class SinkPrinter : public TPrinterDevice
{
public:
    SinkPrinter(FakePrinter printer, std::shared_ptr<SheetSink> sink)
        : m_printer(std::move(printer))
        , m_sink(std::move(sink))
    {
    }

    QString Name() const override { return m_printer.Name; }
    int DpiX() const override { return m_printer.DpiX; }
    int DpiY() const override { return m_printer.DpiY; }
    QPoint PhysicalOffset() const override { return m_printer.PhysicalOffset; }
    QMargins UnprintableMargins() const override { return m_printer.Unprintable; }
    QList<TPrinterPaper> Papers() const override { return m_printer.Papers; }

    QList<TPrinterBin> Bins() const override
    {
        // BinsFail lets a test see how callers cope when the tray query fails.
        if (m_printer.BinsFail)
            throw Exception(QStringLiteral("DevCap Error"));
        return m_printer.Bins;
    }

    std::unique_ptr<TPrintJob> StartJob(const TPrintJobSettings &settings) override
    {
        return std::make_unique<SinkJob>(m_printer, settings, m_sink);
    }

private:
    FakePrinter m_printer;
    std::shared_ptr<SheetSink> m_sink;
};

} // namespace

QStringList SheetSinkCatalog::PrinterNames() const
{
    QStringList names;
    for (const FakePrinter &printer : Printers)
        names.append(printer.Name);
    return names;
}

QString SheetSinkCatalog::DefaultPrinterName() const
{
    // An empty DefaultPrinter falls back to the first printer; with no printers the result is
    // empty.
    return DefaultPrinter.isEmpty() && !Printers.isEmpty() ? Printers.first().Name : DefaultPrinter;
}

std::unique_ptr<TPrinterDevice> SheetSinkCatalog::OpenPrinter(const QString &name) const
{
    for (const FakePrinter &printer : Printers)
        if (printer.Name == name)
            return std::make_unique<SinkPrinter>(printer, Sink);
    // An unknown name throws rather than giving a null device.
    throw Exception(QStringLiteral("Printer %1 not found").arg(name));
}

FakePrinter OfficePrinter(const QString &name)
{
    FakePrinter printer;
    printer.Name = name;
    // Letter has code 1 and A4 code 9, sized in tenths of a millimetre as StartSheet reads them.
    printer.Papers = {{1, QStringLiteral("Letter"), 2159, 2794}, {9, QStringLiteral("A4"), 2100, 2970}};
    printer.Bins = {{7, QStringLiteral("Automatically select")}, {2, QStringLiteral("Tray 2")}};
    return printer;
}

QStringList TextsOf(const PageRecording &recording)
{
    QStringList texts;
    for (const PageRecord &record : recording.records())
        if (const auto *text = std::get_if<PageRecords::Text>(&record))
            texts.append(text->text);
    return texts;
}

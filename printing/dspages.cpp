/*
 * Holds a printer's recorded pages and, when the printer's SwapPages is above 0, limits how many
 * stay in memory. m_inMemory queues the resident pages oldest first; pages past the limit are
 * appended to one temporary file and their recordings freed, each page keeping its offset and size
 * there. Metafile reads a swapped page back when asked, which queues it again and may push older
 * pages out. A page whose canvas is open is never swapped out.
 */
#include "printing/dspages.h"

#include "platform/core/exceptions.h"
#include "printing/dsprinter.h"

#include <QDir>
#include <QTemporaryFile>

TdsPage::TdsPage(TdsPages &owner)
    : m_owner(owner)
{
}

PageRecording &TdsPage::Metafile()
{
    // Only a page whose content sits solely in the file is read back.
    if (!m_inMemory && m_swapped)
        m_owner.SwapIn(*this);
    return m_metafile;
}

qint32 TdsPage::Width() const
{
    const TdsPageSettings &settings = m_owner.Printer().PageSettings();
    // A page recorded in the other orientation has width and height exchanged.
    return Orientation == settings.Orientation() ? settings.OrientedWidth() : settings.OrientedHeight();
}

qint32 TdsPage::Height() const
{
    const TdsPageSettings &settings = m_owner.Printer().PageSettings();
    return Orientation == settings.Orientation() ? settings.OrientedHeight() : settings.OrientedWidth();
}

TdsPages::TdsPages(TdsPrinter &printer)
    : m_printer(printer)
{
}

TdsPages::~TdsPages() = default;

int TdsPages::Add(std::unique_ptr<TdsPage> page)
{
    TdsPage &added = *page;
    m_pages.push_back(std::move(page));
    // Without swapping no queue is kept and every page stays in memory.
    if (m_printer.SwapPages > 0)
        Enqueue(added);
    return Count() - 1;
}

TdsPage &TdsPages::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_pages[index];
}

void TdsPages::Clear()
{
    // The queue points into m_pages, so it is emptied first.
    m_inMemory.clear();
    m_pages.clear();
    // Resetting the QTemporaryFile removes it from disk.
    m_swapFile.reset();
}

QTemporaryFile &TdsPages::SwapFile()
{
    if (m_swapFile)
        return *m_swapFile;
    const QString folder = m_printer.SwapPath.isEmpty() ? QDir::tempPath() : m_printer.SwapPath;
    // QTemporaryFile replaces the XXXXXX with a unique part.
    auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("dsPXXXXXX.tmp")));
    if (!file->open())
        throw EStreamError(QStringLiteral("Cannot create a page swap file in %1").arg(folder));
    m_swapFile = std::move(file);
    return *m_swapFile;
}

QString TdsPages::SwapFileName() const
{
    return m_swapFile ? m_swapFile->fileName() : QString();
}

// The page goes to the end of the queue; the oldest pages beyond the
// allowed count are swapped out, except those still being drawn and the
// page just queued.
void TdsPages::Enqueue(TdsPage &page)
{
    m_inMemory.append(&page);
    // i stops before the last entry, so the page just queued stays; with SwapPages 2 and queue A,
    // B, C, A is swapped out and B, C remain.
    for (qsizetype i = 0; i < m_inMemory.size() - 1 && m_inMemory.size() > m_printer.SwapPages;) {
        TdsPage &candidate = *m_inMemory[i];
        if (candidate.m_canvasOpen) {
            ++i;
            continue;
        }
        SwapOut(candidate);
        m_inMemory.removeAt(i);
    }
}

void TdsPages::SwapOut(TdsPage &page)
{
    // A page swapped before is not written again; its earlier bytes in the file stand.
    if (page.m_inMemory && !page.m_swapped) {
        QTemporaryFile &file = SwapFile();
        const QByteArray bytes = page.m_metafile.toByteArray();
        // Appended at the end, so earlier pages' offsets stay valid.
        const qint64 offset = file.size();
        if (!file.seek(offset) || file.write(bytes) != bytes.size() || !file.flush())
            throw EStreamError(QStringLiteral("Cannot write the page swap file %1").arg(file.fileName()));
        page.m_swapOffset = offset;
        page.m_swapSize = bytes.size();
        page.m_swapped = true;
    }
    // The empty recording frees the page's memory.
    page.m_metafile = PageRecording();
    page.m_inMemory = false;
}

void TdsPages::SwapIn(TdsPage &page)
{
    QByteArray bytes;
    // A missing file, failed seek or short read all end in one error.
    if (m_swapFile && m_swapFile->seek(page.m_swapOffset))
        bytes = m_swapFile->read(page.m_swapSize);
    if (bytes.size() != page.m_swapSize)
        throw EStreamError(QStringLiteral("Cannot read the page swap file %1").arg(SwapFileName()));
    try {
        page.m_metafile = PageRecording::fromByteArray(bytes);
    } catch (const EStreamError &) {
        throw EStreamError(QStringLiteral("The page swap file %1 is damaged.").arg(SwapFileName()));
    }
    page.m_inMemory = true;
    // Queued again as the newest, which may swap out others.
    Enqueue(page);
}

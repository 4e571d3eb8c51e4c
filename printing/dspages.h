#pragma once

#include "platform/pagerecord/pagerecording.h"
#include "printing/pagegeometry.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QTemporaryFile;
class TdsPages;
class TdsPrinter;

// An object placed on a page, with a rectangle in 0.1 mm page coordinates;
// prepared pages draw it and the preview forwards clicks to it.
class TSpecialPageObject
{
public:
    explicit TSpecialPageObject(const QRect &rect) : Rect(rect) {}
    virtual ~TSpecialPageObject() = default;

    virtual void Draw(QObject *owner) = 0;
    virtual void Click() {}

    QRect Rect;
};

// One recorded page. Its content may live in the swap file of its page
// list; Metafile reads it back first.
class TdsPage
{
public:
    explicit TdsPage(TdsPages &owner);
    TdsPage(const TdsPage &) = delete;
    TdsPage &operator=(const TdsPage &) = delete;

    PageRecording &Metafile();

    // Size in 0.1 mm: the settings' oriented size, turned when this page's
    // orientation differs from the settings' current one.
    qint32 Width() const;
    qint32 Height() const;

    bool InMemory() const { return m_inMemory; }
    bool Swapped() const { return m_swapped; }
    qint64 SwapOffset() const { return m_swapOffset; }
    qint64 SwapSize() const { return m_swapSize; }
    bool CanvasOpen() const { return m_canvasOpen; }

    TPaperOrientation Orientation = poPortrait;
    QString Background;
    std::vector<std::unique_ptr<TSpecialPageObject>> SpecialObjects;

private:
    friend class TdsPages;
    friend class TdsMetafileCanvas;

    TdsPages &m_owner;
    PageRecording m_metafile;
    bool m_inMemory = true;
    bool m_swapped = false;
    bool m_canvasOpen = false;
    qint64 m_swapOffset = 0;
    qint64 m_swapSize = 0;
};

// The pages of one printer. With the printer's SwapPages above 0, at most
// that many pages stay in memory and the others are kept in a swap file;
// a page whose canvas is open always stays.
class TdsPages
{
public:
    explicit TdsPages(TdsPrinter &printer);
    ~TdsPages();
    TdsPages(const TdsPages &) = delete;
    TdsPages &operator=(const TdsPages &) = delete;

    TdsPrinter &Printer() const { return m_printer; }

    int Add(std::unique_ptr<TdsPage> page);
    int Count() const { return int(m_pages.size()); }
    TdsPage &Items(int index) const;
    // Frees every page and deletes the swap file.
    void Clear();
    // The swap file, created by the first page swapped out (prefix "dsP",
    // in the printer's SwapPath or the temporary folder); empty before.
    QString SwapFileName() const;

private:
    friend class TdsPage;

    QTemporaryFile &SwapFile();
    void Enqueue(TdsPage &page);
    void SwapOut(TdsPage &page);
    void SwapIn(TdsPage &page);

    TdsPrinter &m_printer;
    std::vector<std::unique_ptr<TdsPage>> m_pages;
    QList<TdsPage *> m_inMemory;
    std::unique_ptr<QTemporaryFile> m_swapFile;
};

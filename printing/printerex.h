#pragma once

#include "printing/dsprinter.h"

#include <QRect>

class QTextDocument;

// The printer of the line printouts and the value editor: every page of a
// document keeps the first page's orientation, and rich text runs on over
// as many pages as it needs.
class TdsPrinterEx : public TdsPrinter
{
    Q_OBJECT
public:
    using TdsPrinter::TdsPrinter;

    // Prints the document's whole text with its own formatting from the
    // current page on, in the same rectangle (0.1 mm, from (left, top) to
    // (right, bottom)) of every page, starting new pages as it goes on. The
    // text is laid out for the recording resolution. Raises, before drawing
    // anything, when a line is higher than the rectangle.
    void PrintRichEdit(const QTextDocument &document, const QRect &rect);

protected:
    void DoNewPage() override;
};

// The header of a page being prepared: "Connection: " and the name, 2 points
// smaller than the printer's font, at the left margin and the header distance.
void PrintConnectionHeader(TdsPrinter &printer, const QString &connectionName);
// The footer of a page being prepared: "Page n of m", 2 points smaller than
// the printer's font, centred on the page and hanging below the footer line.
void PrintPageFooter(TdsPrinter &printer);

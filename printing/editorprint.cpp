/*
 * Prints a Scintilla editor's text onto the printer's recorded pages. It works out the printable
 * rectangle in device pixels and lets the editor lay out and draw as much text as fits on each
 * page. It then measures how far down the last page the text reaches.
 */
#include "printing/editorprint.h"

#include "platform/core/exceptions.h"
#include "printing/dsprinter.h"

#include <Qsci/qsciscintillabase.h>

namespace {

// A page margin plus the printer's unprintable margin, in whole millimetres
// (as 0.1 mm).
qint32 wholeMillimetres(qint32 margin, qint32 unprintable)
{
    // Each part is cut to whole millimetres before the two are added: a margin of 125 and an
    // unprintable border of 43 give (12 + 4) * 10 = 160, not 168.
    return (margin / 10 + unprintable / 10) * 10;
}

long formatRange(QsciScintillaBase &editor, bool draw, QPainter &canvas, const QRect &area, long from, long to)
{
    // Save and restore bracket the call, so no painter state set by the editor carries over into
    // later drawing. SCI_FORMATRANGE returns the position of the first character that did not fit.
    canvas.save();
    const long next = editor.SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, draw ? 1UL : 0UL, &canvas, area,
                                           from, to);
    canvas.restore();
    return next;
}

// The lowest bottom edge of the area that still takes the text from `from`
// to `to` whole: where its last line ends.
int lastLineBottom(QsciScintillaBase &editor, QPainter &canvas, QRect area, long from, long to)
{
    // A binary search that uses measuring passes (draw false, so nothing is painted). It assumes
    // the full area already takes the whole text, so `high` starts as a bottom that fits. Example:
    // top 100, bottom 300, and the text fits from 212 down; the bounds close in until low = high =
    // 212.
    int low = area.top();
    int high = area.bottom();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        area.setBottom(middle);
        if (formatRange(editor, false, canvas, area, from, to) >= to)
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

} // namespace

qint32 PrintEditorText(TdsPrinter &printer, QsciScintillaBase &editor)
{
    const TdsPageSettings &settings = printer.PageSettings();
    const TdsMargins &margins = settings.Margins();
    const QMargins unprintable = printer.GetUnprintableMargins();
    const QRect area(QPoint(printer.UnitToDeviceX(wholeMillimetres(margins.Left(), unprintable.left())),
                            printer.UnitToDeviceY(wholeMillimetres(margins.Top(), unprintable.top()))),
                     QPoint(printer.UnitToDeviceX(settings.OrientedWidth()
                                                  - wholeMillimetres(margins.Right(), unprintable.right())),
                            printer.UnitToDeviceY(settings.OrientedHeight()
                                                  - wholeMillimetres(margins.Bottom(), unprintable.bottom()))));

    editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE, long(QsciScintillaBase::SC_PRINT_COLOURONWHITE));
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    long position = 0;
    // Each pass draws one page starting at `position`. Canvas() is fetched again on every pass
    // because NewPage moves recording to a new page. A result no further than the start means not
    // even one line fit, so the loop could never end.
    forever {
        const long next = formatRange(editor, true, printer.Canvas(), area, position, length);
        if (next >= length)
            break;
        if (next <= position)
            throw Exception(QStringLiteral("The text cannot be printed: a line of it is higher than the space "
                                           "between the page margins."));
        printer.NewPage();
        position = next;
    }
    // Only the text left for the last page is measured, and its pixel bottom is turned back into
    // 0.1 mm.
    return printer.DeviceToUnitY(lastLineBottom(editor, printer.Canvas(), area, position, length));
}

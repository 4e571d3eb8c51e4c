#pragma once

#include <QtGlobal>

class QsciScintillaBase;
class TdsPrinter;

// Prints an editor's whole text with its highlighting in colour on white,
// from the current page on, between the page margins plus the printer's
// unprintable margins (each taken in whole millimetres), starting new pages
// as the text needs them. Returns where the last line ends, in 0.1 mm from
// the top of its page. Raises when a line is higher than the space between
// the margins, since the text could then never go on.
qint32 PrintEditorText(TdsPrinter &printer, QsciScintillaBase &editor);

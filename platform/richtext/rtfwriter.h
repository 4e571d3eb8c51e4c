#pragma once

#include <QByteArray>

class QString;
class QTextDocument;

// The document as rich text format, in 7-bit ASCII: every paragraph with its
// alignment, each run of characters with its font, size, colour, bold,
// italic, underline and strike-out; characters beyond ASCII as \uN followed
// by their CP1252 byte (\'xx), or "?" where CP1252 has none; pictures as PNG.
// Every paragraph, the last one too, ends with \par.
QByteArray WriteRtf(const QTextDocument &document);

// Text for a rich text document: \, { and } escaped, tabs and line breaks
// (CR LF, LF or the line separator) as their control words, characters
// beyond ASCII as above.
QByteArray RtfText(const QString &text);

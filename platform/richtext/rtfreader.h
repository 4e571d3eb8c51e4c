#pragma once

class QByteArray;
class QString;
class QTextDocument;

// Reading rich text format into a text document, in place of the document's
// content. What it keeps: paragraphs with their alignment; bold, italic,
// underline, strike-out, font, size and colour of the characters; line
// breaks, tabs and the special characters; characters written as \uN or as
// \'xx bytes (decoded in the font's character set or the document's code
// page); pictures in PNG or JPEG.
//
// A group it does not know keeps its text in the surrounding format: nothing
// of the document's text is passed over. Only groups that hold no text of the
// document are passed over: the font and colour tables (read for the
// formats), the style sheet, the document information, list, revision and
// file tables, field instructions (their shown result is kept), pictures in
// other formats, and every group that its writer marked as ignorable (\*).
//
// Data that does not begin with "{\rtf" is taken as plain text (UTF-8, or
// CP1252 where the bytes are not UTF-8). Raises Exception for groups nested
// deeper than MaxRtfGroupDepth.
void ReadRtf(const QByteArray &data, QTextDocument &document);

// The same for rich text held in a text value (a memo): characters beyond
// ASCII are taken as they stand, only \'xx escapes go through the code page.
void ReadRtf(const QString &text, QTextDocument &document);

// Does the value begin like rich text ("{\rtf")?
bool IsRtf(const QByteArray &data);

constexpr int MaxRtfGroupDepth = 256;

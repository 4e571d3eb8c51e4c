#pragma once

#include <QFont>

class QsciScintilla;

// The font of the program's text editors: "Courier New" 13 pixels at the
// screen's 96 dots per inch (the editor takes point sizes only).
QFont CodeEditorFont();

// The program's text editors: UTF-8, line breaks CR LF, no margins (no
// gutter), a horizontal scroll bar only for lines wider than the editor.
void SetUpCodeEditor(QsciScintilla &editor);

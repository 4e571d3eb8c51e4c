/*
 * Supplies the font and the shared QScintilla settings for the program's text editors, so every
 * editor that calls them looks and behaves alike.
 */
#include "app/codeeditor.h"

#include <Qsci/qsciscintilla.h>

QFont CodeEditorFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(9.75);
    return font;
}

void SetUpCodeEditor(QsciScintilla &editor)
{
    editor.setUtf8(true);
    editor.setEolMode(QsciScintilla::EolWindows);
    // Loops over margins() rather than fixed indexes, so every margin the editor has gets width 0.
    for (int margin = 0; margin < editor.margins(); ++margin)
        editor.setMarginWidth(margin, 0);
    editor.SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
    editor.SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
}

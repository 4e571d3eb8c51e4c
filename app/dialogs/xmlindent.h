#pragma once

#include <QString>
#include <QStringList>

// The XML editor shows a value one element a line, children two blanks deeper
// than their parent, and stores it compact again.
//
// IndentXml: each tag that follows another tag directly (or after white
// space that holds a line break) begins a new line, except a closing tag
// right after its opening tag and text, which ends that line. The first tag
// is indented by two blanks; a tag that opens an element (also a comment,
// processing instruction or declaration) makes the next opening tag one level
// deeper, a closing tag after a closed element one level shallower. Text and
// character data between tags, and white space between tags on one line,
// stay as they stand beside their tags (over as many lines as they have), so
// nothing but the layout white space between tags is changed. Raises
// Exception for a text nested deeper than MaxXmlDepth.
QStringList IndentXml(const QString &text);

// The editor's text stored again: white space at either end, and white space
// that holds a line break between two tags (the layout), is removed;
// everything else stays, line breaks within text, tags, comments and
// character data included.
QString CompactXml(const QString &text);

#pragma once

#include "platform/core/exceptions.h"

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QXmlStreamReader>

class QIODevice;

// XML from outside the program (files, field values) is read without loading
// document type definitions or expanding entities, and no deeper than this
// many nested elements: a reader that met more would need memory or stack
// without bound.
constexpr int MaxXmlDepth = 256;

// Raises Exception "The XML text is nested deeper than 256 elements." when
// depth passes MaxXmlDepth.
void CheckXmlDepth(int depth);

// An XML document that cannot be read: malformed, deeper than MaxXmlDepth,
// declaring or referring to entities. The message names the source and the
// line.
TARVEL_EXCEPTION(EXmlError, Exception)

// Reads XML that comes from outside the program, token by token, and
// never loads anything the document points to: a DTD is skipped unread,
// entity declarations are refused (so no entity is ever expanded, nor
// looked up outside the document), and so is a reference to an entity the
// document does not declare. Predefined entities (&amp; ...) and character
// references are read as usual. Namespaces are not processed: names are the
// qualified names as written, and "xmlns" declarations are attributes.
class TSafeXmlReader
{
public:
    // sourceName (a file name, or empty) starts every error message.
    TSafeXmlReader(QIODevice *device, const QString &sourceName);
    TSafeXmlReader(const QByteArray &data, const QString &sourceName);

    // The next token. Raises EXmlError on a malformed document, on an
    // entity declaration or reference and on nesting beyond MaxXmlDepth.
    QXmlStreamReader::TokenType ReadNext();
    bool AtEnd() const { return m_reader.atEnd(); }
    // The elements open around the current token (1 inside the top element).
    int Depth() const { return m_depth; }
    // The current token's name, attributes and text.
    const QXmlStreamReader &Token() const { return m_reader; }
    // Reads on to the end of the element whose start is the current token.
    void SkipElement();
    // Raises EXmlError with reason, the source and the current line.
    [[noreturn]] void Fail(const QString &reason) const;

private:
    void checkDtd() const;

    QXmlStreamReader m_reader;
    QString m_source;
    int m_depth = 0;
};

// A whole document read through TSafeXmlReader into a DOM tree. Text that
// is only whitespace between elements is dropped, as QDomDocument does.
QDomDocument ReadXmlDocument(const QByteArray &data, const QString &sourceName);
// The same for a file; a file that cannot be opened raises EXmlError too.
// With maxChildren, each node keeps only its first maxChildren child nodes
// (the rest is read all the same) and truncated, when given, lists the
// nodes that had more.
QDomDocument LoadXmlDocument(const QString &fileName, int maxChildren = 0, QList<QDomNode> *truncated = nullptr);

/*
 * Reads XML from outside the program through a wrapper around QXmlStreamReader, which checks each
 * token as it comes: it refuses entity declarations and references, and it counts element depth.
 * Every failure becomes an EXmlError that names the source, line and column. TDocumentBuilder
 * pulls tokens from that reader one at a time and copies them into a QDomDocument. It keeps a
 * stack of open nodes and a matching stack of child counts, so it can cap each node's children.
 * ReadXmlDocument and LoadXmlDocument each build a reader over bytes or an opened file and pass it
 * to a builder.
 */
#include "foundation/safexml.h"

#include "platform/core/exceptions.h"

#include <QFile>
#include <QList>

void CheckXmlDepth(int depth)
{
    if (depth > MaxXmlDepth)
        throw Exception(QStringLiteral("The XML text is nested deeper than %1 elements.").arg(MaxXmlDepth));
}

TSafeXmlReader::TSafeXmlReader(QIODevice *device, const QString &sourceName)
    : m_reader(device), m_source(sourceName)
{
    // With namespace processing off, names keep the prefix as written, and an xmlns declaration
    // comes back as an ordinary attribute.
    m_reader.setNamespaceProcessing(false);
}

TSafeXmlReader::TSafeXmlReader(const QByteArray &data, const QString &sourceName)
    : m_reader(data), m_source(sourceName)
{
    m_reader.setNamespaceProcessing(false);
}

void TSafeXmlReader::Fail(const QString &reason) const
{
    const QString place = QStringLiteral("line %1, column %2").arg(m_reader.lineNumber()).arg(m_reader.columnNumber());
    if (m_source.isEmpty())
        throw EXmlError(QStringLiteral("XML error at %1: %2").arg(place, reason));
    throw EXmlError(QStringLiteral("%1, %2: %3").arg(m_source, place, reason));
}

void TSafeXmlReader::checkDtd() const
{
    // the declarations as written: parameter entities are not in entityDeclarations()
    const auto declarations = m_reader.entityDeclarations();
    if (!declarations.isEmpty())
        Fail(QStringLiteral("The document declares the entity \"%1\"; documents that declare entities are not read.")
                 .arg(declarations.first().name()));
    // The DTD token's text holds the internal subset as written, so this catches declarations that
    // entityDeclarations() leaves out.
    if (m_reader.text().contains(QLatin1String("<!ENTITY")))
        Fail(QStringLiteral("The document declares entities; documents that declare entities are not read."));
}

QXmlStreamReader::TokenType TSafeXmlReader::ReadNext()
{
    const QXmlStreamReader::TokenType token = m_reader.readNext();
    switch (token) {
    case QXmlStreamReader::Invalid:
        // Fail never returns, so this case and the entity case need no break.
        Fail(m_reader.errorString());
    case QXmlStreamReader::DTD:
        checkDtd();
        break;
    case QXmlStreamReader::EntityReference:
        Fail(QStringLiteral("The entity \"%1\" is not declared in the document; entities from outside it are not read.")
                 .arg(m_reader.name()));
    case QXmlStreamReader::StartElement:
        try {
            // The depth is raised before the check, so the 257th nested element fails. The
            // Exception is caught and raised again through Fail so that the message carries the
            // source and position.
            CheckXmlDepth(++m_depth);
        } catch (const Exception &e) {
            Fail(e.message());
        }
        break;
    case QXmlStreamReader::EndElement:
        --m_depth;
        break;
    default:
        break;
    }
    return token;
}

void TSafeXmlReader::SkipElement()
{
    // The current token is the element's start, which is already counted in m_depth. Reading stops
    // after its matching end, once the depth drops below that count; at depth 3, reading stops
    // when it returns to 2. Skipped tokens still pass every ReadNext check.
    const int depth = m_depth;
    while (m_depth >= depth)
        ReadNext();
}

namespace {

// Builds a document from a reader, keeping at most maxChildren child nodes
// of each node (0: all of them).
class TDocumentBuilder
{
public:
    TDocumentBuilder(TSafeXmlReader &reader, int maxChildren, QList<QDomNode> *truncated)
        : m_reader(reader), m_maxChildren(maxChildren), m_truncated(truncated)
    {
    }

    QDomDocument Read()
    {
        const QXmlStreamReader &token = m_reader.Token();
        for (;;) {
            switch (m_reader.ReadNext()) {
            case QXmlStreamReader::StartElement: {
                // Skipping consumes the element's end tag, so m_open and m_counts are not pushed
                // here and are not popped later either.
                if (!roomForChild()) {
                    // read all the same: the rest of the file must be well formed too
                    m_reader.SkipElement();
                    break;
                }
                QDomElement element = m_document.createElement(token.qualifiedName().toString());
                for (const QXmlStreamAttribute &attribute : token.attributes())
                    element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
                m_open.last().appendChild(element);
                m_open.append(element);
                m_counts.append(0);
                m_hasElement = true;
                break;
            }
            case QXmlStreamReader::EndElement:
                m_open.removeLast();
                m_counts.removeLast();
                break;
            case QXmlStreamReader::Characters:
                // CDATA is tested first, so a CDATA section is kept even when it holds only
                // whitespace.
                if (token.isCDATA())
                    add(m_document.createCDATASection(token.text().toString()));
                else if (!token.isWhitespace())
                    add(m_document.createTextNode(token.text().toString()));
                break;
            case QXmlStreamReader::Comment:
                add(m_document.createComment(token.text().toString()));
                break;
            case QXmlStreamReader::ProcessingInstruction:
                add(m_document.createProcessingInstruction(token.processingInstructionTarget().toString(),
                                                           token.processingInstructionData().toString()));
                break;
            case QXmlStreamReader::EndDocument:
                // A comment or processing instruction alone does not count as content.
                if (!m_hasElement)
                    m_reader.Fail(QStringLiteral("The document has no element."));
                return m_document;
            default:
                break;
            }
        }
    }

private:
    // Counts a child of the open node; false when it has its fill.
    bool roomForChild()
    {
        // The document node has a count too, so nodes before and after the top element count
        // against the cap. With maxChildren 2, the third child is skipped and its parent is listed
        // once, however many more follow.
        if (m_maxChildren > 0 && m_counts.last() >= m_maxChildren) {
            if (m_truncated && !m_truncated->contains(m_open.last()))
                m_truncated->append(m_open.last());
            return false;
        }
        ++m_counts.last();
        return true;
    }
    void add(const QDomNode &node)
    {
        if (roomForChild())
            m_open.last().appendChild(node);
    }

    TSafeXmlReader &m_reader;
    const int m_maxChildren;
    QList<QDomNode> *m_truncated;
    // a default QDomDocument is null: nothing can be added to it
    QDomDocument m_document{QDomDocumentType()};
    // The bottom of both stacks is the document itself, so top-level nodes are appended to it.
    QList<QDomNode> m_open{m_document};
    QList<int> m_counts{0};
    bool m_hasElement = false;
};

} // namespace

QDomDocument ReadXmlDocument(const QByteArray &data, const QString &sourceName)
{
    TSafeXmlReader reader(data, sourceName);
    // A cap of 0 keeps every child, and no truncation list is kept.
    return TDocumentBuilder(reader, 0, nullptr).Read();
}

QDomDocument LoadXmlDocument(const QString &fileName, int maxChildren, QList<QDomNode> *truncated)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    TSafeXmlReader reader(&file, fileName);
    return TDocumentBuilder(reader, maxChildren, truncated).Read();
}

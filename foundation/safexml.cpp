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
    if (m_reader.text().contains(QLatin1String("<!ENTITY")))
        Fail(QStringLiteral("The document declares entities; documents that declare entities are not read."));
}

QXmlStreamReader::TokenType TSafeXmlReader::ReadNext()
{
    const QXmlStreamReader::TokenType token = m_reader.readNext();
    switch (token) {
    case QXmlStreamReader::Invalid:
        Fail(m_reader.errorString());
    case QXmlStreamReader::DTD:
        checkDtd();
        break;
    case QXmlStreamReader::EntityReference:
        Fail(QStringLiteral("The entity \"%1\" is not declared in the document; entities from outside it are not read.")
                 .arg(m_reader.name()));
    case QXmlStreamReader::StartElement:
        try {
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
    const int depth = m_depth;
    while (m_depth >= depth)
        ReadNext();
}

namespace {

QDomDocument readDocument(TSafeXmlReader &reader)
{
    // a default QDomDocument is null: nothing can be added to it
    QDomDocument document{QDomDocumentType()};
    QList<QDomNode> open{document};
    bool hasElement = false;
    for (;;) {
        const QXmlStreamReader &token = reader.Token();
        switch (reader.ReadNext()) {
        case QXmlStreamReader::StartElement: {
            QDomElement element = document.createElement(token.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : token.attributes())
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            open.last().appendChild(element);
            open.append(element);
            hasElement = true;
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (token.isCDATA())
                open.last().appendChild(document.createCDATASection(token.text().toString()));
            else if (!token.isWhitespace())
                open.last().appendChild(document.createTextNode(token.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            open.last().appendChild(document.createComment(token.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            open.last().appendChild(document.createProcessingInstruction(
                token.processingInstructionTarget().toString(), token.processingInstructionData().toString()));
            break;
        case QXmlStreamReader::EndDocument:
            if (!hasElement)
                reader.Fail(QStringLiteral("The document has no element."));
            return document;
        default:
            break;
        }
    }
}

} // namespace

QDomDocument ReadXmlDocument(const QByteArray &data, const QString &sourceName)
{
    TSafeXmlReader reader(data, sourceName);
    return readDocument(reader);
}

QDomDocument LoadXmlDocument(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    TSafeXmlReader reader(&file, fileName);
    return readDocument(reader);
}

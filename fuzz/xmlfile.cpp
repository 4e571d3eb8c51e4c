// XML files read into a document with a cap on the children each node
// keeps (the input's length, modulo 4, picks it: 0 keeps them all). Every
// node keeps at most that many, and each one reported as cut keeps exactly
// that many.

#include "fuzz/scratchfile.h"
#include "foundation/safexml.h"

namespace {

void checkChildren(const QDomNode &node, int maxChildren)
{
    const QDomNodeList children = node.childNodes();
    if (maxChildren > 0 && children.size() > maxChildren)
        abort();
    for (int i = 0; i < children.size(); ++i)
        checkChildren(children.at(i), maxChildren);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchFile file(QStringLiteral("fuzz.xml"));
    file.write(data, size);
    const int maxChildren = int(size % 4);
    QList<QDomNode> truncated;
    try {
        const QDomDocument document = LoadXmlDocument(file.fileName(), maxChildren, &truncated);
        checkChildren(document, maxChildren);
        for (const QDomNode &node : std::as_const(truncated))
            if (node.childNodes().size() != maxChildren)
                abort();
    } catch (const Exception &) {
    }
    return 0;
}

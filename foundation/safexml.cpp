#include "foundation/safexml.h"

#include "platform/core/exceptions.h"

void CheckXmlDepth(int depth)
{
    if (depth > MaxXmlDepth)
        throw Exception(QStringLiteral("The XML text is nested deeper than %1 elements.").arg(MaxXmlDepth));
}

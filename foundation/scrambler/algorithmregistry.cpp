/*
 * Derives registry names from class names by dropping a leading "T" and any prefix.
 */
#include "foundation/scrambler/algorithmregistry.h"

QString WithoutPrefix(const QString &name)
{
    // With no "_", indexOf gives -1 and mid(0) returns the whole name.
    return name.mid(name.indexOf(QLatin1Char('_')) + 1);
}

QString AlgorithmName(const QString &className)
{
    const QString name = className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
    return WithoutPrefix(name);
}

#include "data/connection/connectionname.h"

#include "platform/core/exceptions.h"

#include <algorithm>

namespace {

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

// The name as a message can show it: a control character as "#" and its code.
QString shown(const QString &name)
{
    QString text;
    for (const QChar c : name)
        text += isControl(c) ? QLatin1Char('#') + QString::number(c.unicode()) : QString(c);
    return text;
}

} // namespace

QString ConnectionNameError(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Enter name");
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || std::any_of(name.begin(), name.end(), isControl))
        return QStringLiteral("The name \"%1\" cannot be used: a connection's name is its file name, so it may not be "
                              "\".\" or \"..\" nor hold \"/\", \"\\\" or a control character")
            .arg(shown(name));
    return QString();
}

void CheckConnectionName(const QString &name)
{
    const QString error = ConnectionNameError(name);
    if (!error.isEmpty())
        throw Exception(error);
}

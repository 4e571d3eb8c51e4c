/*
 * Decides whether a text can be a saved connection's name. ConnectionNameError returns the reason
 * a name is refused, or an empty text when it is accepted. CheckConnectionName turns that reason
 * into an exception. ShownName makes a refused name printable inside the message by writing each
 * control character or line break as "#" and its code.
 */
#include "data/connection/connectionname.h"

#include "platform/core/exceptions.h"

#include <QFile>

#include <algorithm>

namespace {

// A control character or a line or paragraph separator: a name stands on
// one line of the list and of an IMPORT statement.
bool isControl(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

} // namespace

QString ShownName(const QString &name)
{
    QString text;
    // A tab becomes "#9" and a line feed "#10", so the error message stays on one line whatever
    // the name holds.
    for (const QChar c : name)
        text += isControl(c) ? QLatin1Char('#') + QString::number(c.unicode()) : QString(c);
    return text;
}

QString ConnectionNameError(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Enter name");
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || std::any_of(name.begin(), name.end(), isControl))
        return QStringLiteral("The name \"%1\" cannot be used: a connection's name is its file name, so it may not be "
                              "\".\" or \"..\" nor hold \"/\", \"\\\", a control character or a line break")
            .arg(ShownName(name));
    // The limit counts the bytes of the encoded file name, not the characters: a name of 100
    // two-byte characters has 200 bytes and still passes, one more and it is refused.
    const qsizetype bytes = QFile::encodeName(name).size();
    if (bytes > MaxConnectionNameBytes)
        return QStringLiteral("The name \"%1...\" is too long: a connection's name is its file name, and its backups "
                              "add a number to it, so it may have at most %2 bytes in UTF-8 (this one has %3)")
            .arg(ShownName(name.left(40)), QString::number(MaxConnectionNameBytes), QString::number(bytes));
    return QString();
}

void CheckConnectionName(const QString &name)
{
    const QString error = ConnectionNameError(name);
    if (!error.isEmpty())
        throw Exception(error);
}

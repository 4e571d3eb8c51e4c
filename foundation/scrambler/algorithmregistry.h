#pragma once

#include <QList>
#include <QString>

// A name less everything up to and including its first "_".
QString WithoutPrefix(const QString &name);
// The name a class is registered under when it is given none: the class name
// less its leading "T" and its prefix ("TCipher_SCOP" gives "SCOP").
QString AlgorithmName(const QString &className);

// The registered classes of one kind (hashes or ciphers), as lines
// "Name=Comment" that each carry their class. Class must have a `className`.
template <typename Class>
class TAlgorithmRegistry
{
public:
    struct Line
    {
        QString name;
        QString comment;
        const Class *cls;
    };

    // Registering a class again replaces its line.
    void Register(const Class &cls, const QString &name = {}, const QString &comment = {})
    {
        const Line line{name.isEmpty() ? AlgorithmName(QString::fromLatin1(cls.className)) : name,
                        comment, &cls};
        for (Line &entry : m_lines) {
            if (entry.cls == &cls) {
                entry = line;
                return;
            }
        }
        m_lines.append(line);
    }

    // The class for a name: first by the class names less their prefix
    // (ignoring case), then by the line names; nullptr when neither knows it.
    const Class *Find(const QString &name) const
    {
        const QString wanted = WithoutPrefix(name);
        for (const Line &line : m_lines) {
            if (WithoutPrefix(QString::fromLatin1(line.cls->className)).compare(wanted, Qt::CaseInsensitive) == 0)
                return line.cls;
        }
        for (const Line &line : m_lines) {
            if (line.name.compare(name, Qt::CaseInsensitive) == 0)
                return line.cls;
        }
        return nullptr;
    }

    const Line *LineOf(const Class *cls) const
    {
        for (const Line &line : m_lines) {
            if (line.cls == cls)
                return &line;
        }
        return nullptr;
    }

private:
    QList<Line> m_lines;
};

#pragma once

// What the targets share: Qt's application object (widgets, fonts and
// images on the offscreen platform), an input cut into parts, a scratch
// folder emptied for every input, and every row of a dataset read.

#include "platform/core/exceptions.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace Fuzz {

// The application object, made on the first call: QApplication for
// widgets, QGuiApplication for fonts and images, QCoreApplication for
// neither.
template <class Application = QApplication>
void StartApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    new Application(argc, argv);
}

// The input cut at each separator line into at most `count` parts; the
// last part keeps the rest of the input.
inline QList<QByteArray> SplitInput(const uint8_t *data, size_t size, int count)
{
    static const QByteArray separator = "\n--8<--\n";
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> parts;
    qsizetype from = 0;
    while (parts.size() + 1 < count) {
        const qsizetype at = input.indexOf(separator, from);
        if (at < 0)
            break;
        parts << input.mid(from, at - from);
        from = at + separator.size();
    }
    parts << input.mid(from);
    while (parts.size() < count)
        parts << QByteArray();
    return parts;
}

// A folder of this process's own, removed when the process ends: the
// targets' folders live below it, so that no run leaves one behind.
inline QString ProcessFolder()
{
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX"));
    return folder.path() + QLatin1Char('/');
}

// A folder of this process's own, empty; the same path on every call.
inline QString ScratchFolder()
{
    static const QString folder = ProcessFolder() + QStringLiteral("scratch/");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// Writes bytes under a name from the input when it names a file of the
// folder (no path, not "." or ".."); false otherwise.
inline bool WriteScratchFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        return false;
    QFile file(folder + name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(bytes) == bytes.size();
}

// Every value of every row, as the grid shows them, and the rows back again.
inline void ReadRows(TDataSet &dataSet)
{
    dataSet.Open();
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (const TField *field : dataSet.Fields()) {
            field->DisplayText();
            field->AsVariant();
        }
    }
    for (dataSet.Last(); !dataSet.Bof(); dataSet.Prior()) {
    }
}

// Runs a step; the errors it reports as it should are no finding.
template <class Step>
void Try(Step step)
{
    try {
        step();
    } catch (const Exception &) {
    }
}

} // namespace Fuzz

/*
 * Converts components, object text and the binary resource form into one another. Every conversion
 * goes through one round trip: resourceForm wraps an object stream in a resource header, and
 * fromResourceForm strips that header to read the stream back. Devices are read from their start
 * by readWhole and written by replaceContent, which empties a buffer or file before writing.
 * TFormReader answers true to each read error and shows the message first only when ShowErrors is
 * set.
 */
#include "foundation/dfmutils.h"

#include "foundation/msgbox.h"

#include <QBuffer>
#include <QFileDevice>

namespace {

// The header carries the byte size of the finished stream, and fromResourceForm skips exactly
// ResourceHeaderSize bytes before reading the object back.
QByteArray resourceForm(const StreamObject &object, const QString &resourceName)
{
    const QByteArray stream = WriteObjectBinary(object);
    return ResourceHeader(resourceName, quint32(stream.size())) + stream;
}

StreamObject fromResourceForm(const QByteArray &resource)
{
    return ReadObjectBinary(resource, ResourceHeaderSize(resource));
}

// Seeking to 0 first yields the whole content wherever the device was positioned.
QByteArray readWhole(QIODevice &device)
{
    device.seek(0);
    return device.readAll();
}

void replaceContent(QIODevice &device, const QByteArray &content)
{
    // what the device held before goes: a shorter result leaves no old tail
    if (auto *buffer = qobject_cast<QBuffer *>(&device)) {
        buffer->buffer().clear();
        buffer->seek(0);
    } else if (auto *file = qobject_cast<QFileDevice *>(&device)) {
        file->resize(0);
        file->seek(0);
    } else {
        device.seek(0);
    }
    device.write(content);
    // Rewinding lets the caller read the new content from its start.
    device.seek(0);
}

QString linesToText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

} // namespace

TFormReader::TFormReader(bool showErrors, const TClassRegistry<TComponent> &classes)
    : TReader(classes)
    , ShowErrors(showErrors)
{
}

bool TFormReader::Error(const QString &message)
{
    // Returns true whether or not the message is shown, so ShowErrors only decides whether the
    // user sees it.
    if (ShowErrors)
        ShowError(message);
    return true;
}

bool ComponentToStrings(const TComponent &component, QStringList &lines)
{
    // The component goes through its resource form, so this path and BinaryToText share one
    // reader.
    const QByteArray resource = resourceForm(TWriter::WriteComponent(component), QString());
    QString text = WriteObjectText(fromResourceForm(resource));
    // The trailing CR LF is cut so that split yields no empty last line: "object A\r\nend\r\n"
    // gives two lines, not three.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    lines = text.split(QLatin1String("\r\n"));
    return true;
}

bool StringsToComponent(TComponent &root, const QStringList &lines, bool showErrors)
{
    // The text is parsed before root is touched, so a parse error leaves root as it was. The
    // resource header then takes the object's class name.
    const StreamObject object = ParseObjectText(linesToText(lines));
    const QByteArray resource = resourceForm(object, object.className);
    TFormReader reader(showErrors);
    reader.ReadRootComponent(root, fromResourceForm(resource));
    return true;
}

bool TextToBinary(QIODevice &text, QIODevice &binary)
{
    const StreamObject object = ParseObjectText(DecodeObjectText(readWhole(text)));
    // The text device is rewound after reading, as it is on the binary side in BinaryToText.
    text.seek(0);
    replaceContent(binary, resourceForm(object, object.className));
    return true;
}

bool BinaryToText(QIODevice &binary, QIODevice &text)
{
    const StreamObject object = fromResourceForm(readWhole(binary));
    binary.seek(0);
    replaceContent(text, EncodeObjectText(WriteObjectText(object)));
    return true;
}

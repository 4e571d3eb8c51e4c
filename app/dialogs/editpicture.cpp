/*
 * Turns stored bytes into a picture and back again, and builds the picture file dialogs' filters.
 * ReadPicture rejects some formats by their leading bytes, then decodes with Qt's image readers
 * and keeps the format name and the original bytes together with the image. Saving, or storing as
 * JPEG, writes the original bytes when the target format matches and re-encodes otherwise. Both
 * filter lists come from fixed format tables and keep only the formats that have a Qt reader or
 * writer at run time.
 */
#include "app/dialogs/editpicture.h"

#include "foundation/fileutils.h"
#include "platform/core/exceptions.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace {

struct PictureFormat
{
    const char *name;        // as the picture readers and writers name it
    const char *description;
    // Patterns are separated by spaces; SavePicture splits them to match a file's suffix, and
    // filterEntry puts them inside the parentheses.
    const char *extensions;  // the first is the one a saved file gets
};

// The formats of the open dialog, in its order; those without a reader here are left out.
constexpr PictureFormat OpenFormats[] = {
    {"jpeg", "JPEG files", "*.jpg *.jpeg"},  {"gif", "GIF files", "*.gif"},
    {"tiff", "TIFF files", "*.tif *.tiff"},  {"png", "PNG files", "*.png"},
    {"bmp", "Windows bitmaps", "*.bmp"},     {"ico", "Windows icons", "*.ico"},
    {"cur", "Windows cursors", "*.cur"},
};

// The formats of the save dialog, in its order; those without a writer here are left out.
constexpr PictureFormat SaveFormats[] = {
    {"jpeg", "JPEG files", "*.jpg *.jpeg"}, {"tiff", "TIFF files", "*.tif *.tiff"},
    {"png", "PNG files", "*.png"},          {"bmp", "Windows bitmaps", "*.bmp"},
    {"ppm", "PPM files", "*.ppm"},          {"pgm", "PGM files", "*.pgm"},
    {"pbm", "PBM files", "*.pbm"},
};

QString filterEntry(const PictureFormat &format)
{
    // Example: the PNG entry gives "PNG files (*.png)".
    return QStringLiteral("%1 (%2)").arg(QLatin1String(format.description), QLatin1String(format.extensions));
}

quint32 littleEndian32(const QByteArray &data, int at)
{
    // Returns 0 when fewer than four bytes remain from at, so the callers' checks simply fail on
    // short data.
    if (data.size() < at + 4)
        return 0;
    // Example: bytes 01 00 00 00 give 1, the first byte being the lowest.
    return quint32(uchar(data[at])) | quint32(uchar(data[at + 1])) << 8 | quint32(uchar(data[at + 2])) << 16
           | quint32(uchar(data[at + 3])) << 24;
}

// The name of a picture format that no reader here decodes, told by the
// bytes it begins with; empty when the bytes are none of them.
QString unreadableFormat(const QByteArray &data)
{
    // The checks run in order and the first match wins; mid and startsWith compare shorter data as
    // unequal, so short input falls through to an empty result.
    if (data.size() >= 4 && uchar(data[0]) == 0x0A && uchar(data[1]) <= 5 && uchar(data[2]) <= 1)
        return QStringLiteral("PCX");
    if (littleEndian32(data, 0) == 0x9AC6CDD7u || data.startsWith(QByteArray("\x01\x00\x09\x00", 4))
        || data.startsWith(QByteArray("\x02\x00\x09\x00", 4)))
        return QStringLiteral("WMF");
    if (littleEndian32(data, 0) == 1 && data.mid(40, 4) == " EMF")
        return QStringLiteral("EMF");
    if (data.startsWith("RIFF") && data.mid(8, 4) == "AVI ")
        return QStringLiteral("AVI");
    if (data.startsWith(QByteArray("\x00\x00\x00\x0CjP  ", 8)) || data.startsWith("\xFF\x4F\xFF\x51"))
        return QStringLiteral("JPEG 2000");
    if (littleEndian32(data, 0) == 0x3ADE68B1u)
        return QStringLiteral("DCX");
    if (data.startsWith("8BPS"))
        return QStringLiteral("PSD");
    return QString();
}

QImage onWhite(const QImage &image)
{
    // The image is composited onto opaque white because JPEG stores no alpha channel.
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

QByteArray encode(const QImage &image, const QByteArray &format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Quality 90 is set for JPEG only; other formats use the writer's defaults.
    if (format == "jpeg")
        writer.setQuality(90);
    // A failed write is raised as an exception, so callers never get a partial or empty buffer
    // back.
    if (!writer.write(format == "jpeg" ? onWhite(image) : image))
        throw Exception(QStringLiteral("The picture cannot be written as %1: %2.")
                            .arg(QString::fromLatin1(format).toUpper(), writer.errorString()));
    return data;
}

} // namespace

TPicture ReadPicture(const QByteArray &data)
{
    // No bytes give an empty picture rather than an error, so a field with no data opens with
    // nothing shown.
    if (data.isEmpty())
        return TPicture();
    // Known unreadable formats are rejected by name first, which gives a clearer message than the
    // reader's own error.
    const QString unreadable = unreadableFormat(data);
    if (!unreadable.isEmpty())
        throw Exception(QStringLiteral("Pictures in %1 format cannot be shown.").arg(unreadable));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Auto-transform applies orientation stored in the file, so the image appears upright.
    reader.setAutoTransform(true);
    TPicture picture;
    // The format is the one the reader detected from the bytes; SavePicture and PictureAsJpeg
    // compare against it to decide whether re-encoding is needed.
    picture.Format = reader.format();
    picture.Image = reader.read();
    if (picture.Image.isNull())
        throw Exception(QStringLiteral("The picture cannot be read: %1.").arg(reader.errorString()));
    // The original bytes are kept so that saving in the same format writes them unchanged.
    picture.Data = data;
    return picture;
}

QByteArray PictureAsJpeg(const TPicture &picture)
{
    // Bytes that are already JPEG are returned as they are, avoiding a second lossy compression.
    if (picture.Format == "jpeg")
        return picture.Data;
    return encode(picture.Image, "jpeg");
}

void SavePicture(const TPicture &picture, const QString &fileName)
{
    if (picture.IsEmpty())
        throw Exception(QStringLiteral("There is no picture to save."));
    // Example: "Photo.JPG" gives "*.jpg", which matches the JPEG entry's first pattern.
    const QString extension = QStringLiteral("*.") + QFileInfo(fileName).suffix().toLower();
    const PictureFormat *format = nullptr;
    for (const PictureFormat &candidate : SaveFormats) {
        if (QString::fromLatin1(candidate.extensions).split(QLatin1Char(' ')).contains(extension))
            format = &candidate;
    }
    // The extension must be in the save table and also have a writer at run time; otherwise the
    // error names the bare extension.
    if (!format || !QImageWriter::supportedImageFormats().contains(format->name))
        throw Exception(QStringLiteral("Pictures cannot be saved as \"%1\" files.").arg(extension.mid(2)));
    // Re-encoding happens only when the detected format differs from the target's.
    SaveBytesToFile(picture.Format == format->name ? picture.Data : encode(picture.Image, format->name), fileName);
}

QString PictureOpenFilter()
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList entries;
    QStringList all;
    for (const PictureFormat &format : OpenFormats) {
        if (readable.contains(format.name)) {
            entries << filterEntry(format);
            all << QLatin1String(format.extensions);
        }
    }
    // The combined entry is put first, so the open dialog starts by showing every readable picture
    // type together.
    entries.prepend(QStringLiteral("All graphics (%1)").arg(all.join(QLatin1Char(' '))));
    return entries.join(QLatin1String(";;"));
}

QString PictureSaveFilter()
{
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    QStringList entries;
    for (const PictureFormat &format : SaveFormats) {
        if (writable.contains(format.name))
            entries << filterEntry(format);
    }
    // There is no combined entry here, so each save filter names exactly one format, which is what
    // btnSaveClick needs to read a suffix from it.
    return entries.join(QLatin1String(";;"));
}

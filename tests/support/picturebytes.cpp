/*
 * Encodes an image by saving it through a QBuffer that writes into a byte array.
 */
#include "picturebytes.h"

#include <QBuffer>

QByteArray PictureBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

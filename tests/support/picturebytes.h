#pragma once

#include <QByteArray>
#include <QImage>

// The picture encoded in a format the picture writers know ("PNG", "BMP", ...).
QByteArray PictureBytes(const QImage &image, const char *format);

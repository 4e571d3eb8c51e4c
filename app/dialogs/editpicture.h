#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture of the value editor with the bytes it was read from.
struct TPicture
{
    QImage Image;
    QByteArray Data;
    // The format of Data as the picture readers name it ("png", "jpeg", ...);
    // empty for no picture.
    QByteArray Format;

    bool IsEmpty() const { return Image.isNull(); }
};

// The picture the bytes hold; no bytes give an empty picture. Raises
// Exception for bytes that no picture reader decodes, naming the format
// where it is one that no reader here knows (PCX, WMF, EMF, AVI...).
TPicture ReadPicture(const QByteArray &data);

// The picture as a JPEG stream: bytes that are a JPEG already stay as they
// are; any other picture is encoded, transparent parts on white.
QByteArray PictureAsJpeg(const TPicture &picture);

// Writes the picture to the file in the format its extension names: its own
// bytes when that is their format, else encoded. Raises for an extension no
// picture writer here knows, and for a file that cannot be written.
void SavePicture(const TPicture &picture, const QString &fileName);

// The filters of the picture file dialogs: the formats that can be read,
// and those that can be written.
QString PictureOpenFilter();
QString PictureSaveFilter();

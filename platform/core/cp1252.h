#pragma once

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

// The Windows-1252 byte of a UTF-16 unit, or -1 where the code page has none:
// every character from U+0080 to U+009F among them (its bytes 80h to 9Fh
// stand for other characters, and five of them for none).
int Cp1252Byte(char16_t c);
// The character of a Windows-1252 byte; the five bytes the code page leaves
// out (81h, 8Dh, 8Fh, 90h, 9Dh) as the C1 controls of their numbers, as
// Windows reads them.
char16_t Cp1252Char(uchar byte);
// The Windows-1252 bytes of a text up to its first character the code page
// has no byte for: as long as the text when it has one for every character.
QByteArray Cp1252Bytes(QStringView text);

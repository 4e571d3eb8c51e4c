#pragma once

#include <QByteArray>
#include <QStringView>

// The Windows-1252 byte of a UTF-16 unit, or -1 where the code page has none:
// every character from U+0080 to U+009F among them (its bytes 80h to 9Fh
// stand for other characters, and five of them for none).
int Cp1252Byte(char16_t c);
// The Windows-1252 bytes of a text up to its first character the code page
// has no byte for: as long as the text when it has one for every character.
QByteArray Cp1252Bytes(QStringView text);

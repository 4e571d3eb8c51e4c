#pragma once

// The Windows-1252 byte of a UTF-16 unit, or -1 where the code page has none:
// every character from U+0080 to U+009F among them (its bytes 80h to 9Fh
// stand for other characters, and five of them for none).
int Cp1252Byte(char16_t c);

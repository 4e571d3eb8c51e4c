#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Texts a database keeps as UTF-8 bytes, read and written back byte for
// byte. Qt's UTF-8 decoding drops a leading byte-order mark and turns bytes
// that are no UTF-8 into U+FFFD, so a text read and written again would lose
// them. Here a leading mark stays the character U+FEFF, and each byte that
// is no UTF-8 becomes a lone surrogate, U+DC80 to U+DCFF, which Utf8Bytes
// writes back as the byte it stands for.
QString TextFromUtf8(const char *data, qsizetype size);
QByteArray Utf8Bytes(QStringView text);

// Whether bytes are all UTF-8 (no overlong forms, surrogates or code points
// beyond U+10FFFF): TextFromUtf8 then decodes them as Qt does, and the text
// goes back to the same bytes.
bool IsUtf8(const char *data, qsizetype size);
// Whether a text holds bytes that were no UTF-8 (lone surrogates).
bool HasUndecodedBytes(QStringView text);
// A text as it is shown and exported: each byte that was no UTF-8 as U+FFFD.
QString ShownText(QString text);

#pragma once

#include <QByteArray>
#include <QString>

// Saved passwords and coded connection strings pass through EncodeToken and
// DecodeToken. This is obfuscation, not protection: the pass phrase is the
// same for every installation, so a saved file is readable on any machine,
// and anyone who has the file and the phrase can read what it holds.
//
// The stored text is Base64 of the SCOP cipher text (CTS mode) under the MD5
// digest of the pass phrase. Every call codes from the same starting point, so
// equal strings give equal texts.

// The phrase used unless the settings name another.
inline constexpr char DefaultScramblerPassPhrase[] = "KQZT";

// Sets the pass phrase for every later call; "" restores the default. The
// start-up hands over the setting it reads (key "ScramblerPassPhrase" of
// section "Settings"), whose default is DefaultScramblerPassPhrase.
void SetScramblerPassPhrase(const QString &phrase);
QString ScramblerPassPhrase();

// Texts are coded as their 8-bit form: Windows-1252 when it can hold every
// character, which is what saved files have always held; otherwise a UTF-8
// byte order mark and UTF-8. Decoding reads both forms back.
QString EncodeToken(const QString &plain);
// EStringFormat for a character outside the Base64 alphabet and the
// characters it ignores. Any other text decodes, to whatever bytes it gives.
QString DecodeToken(const QString &stored);

// The same on the bytes themselves.
QString EncodeTokenBytes(const QByteArray &plain);
QByteArray DecodeTokenBytes(const QString &stored);

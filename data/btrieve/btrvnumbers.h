#pragma once

#include <QtGlobal>

#include <optional>

// Number forms of Btrieve records that have no counterpart in C++: packed
// decimals and the 6-byte real.

// Packed decimal: two digits a byte, the last byte's low nibble the sign
// (0xD or 0xB negative, anything else positive). Values travel as 64-bit
// integers with four implied decimals, the record's form has `Decimals`.
//
// Writes Value into Size bytes: digits beyond Decimals are truncated, the
// sign nibble is 0xF or 0xD. Returns false and leaves the buffer alone when
// the integer part needs more digits than the bytes hold.
bool EncodeBCD(char *Buffer, int Size, int Decimals, qint64 Value);
// The value scaled by 10000 (more decimals are rounded away step by step);
// none when it is beyond a 64-bit integer.
std::optional<qint64> DecodeBCD(const char *Buffer, int Size, int Decimals);
// The value as a double, for any size.
double DecodeBCDToDouble(const char *Buffer, int Size, int Decimals);
// Packs the digits of an integer (the record's form, Decimals included);
// false when they do not fit.
bool PackBCD(char *Buffer, int Size, qint64 Digits);
// The largest integer Size bytes hold (all nines), at most the 64-bit maximum.
qint64 MaxBCD(int Size);

// The 6-byte real: exponent byte first (bias 129, 0 for zero), then 39
// mantissa bits with the sign in the top bit of the last byte.
double Real48ToDouble(const char *Buffer);
// Rounds to the nearest real48; false (buffer untouched) when the value is
// too large for it or not a number. Values too small become zero.
bool DoubleToReal48(double Value, char *Buffer);

#pragma once

#include "foundation/scrambler/cipher.h"

// SCOP: a stream cipher over a table of 384 32-bit words that a polynomial
// key generator fills, coding blocks of 128 bytes. Every block starts from the
// indices the key set-up left; only the table's upper part carries the
// keystream on from block to block, and Rewind restores it.
class TCipher_SCOP : public TCipher
{
public:
    TCipher_SCOP();

    void SetKey(const QByteArray &key, const QByteArray &vector = {}) override;
    void EncodeBlock(char *block) override;
    void DecodeBlock(char *block) override;
    void Rewind() override;

    static const TCipherClass &StaticClass();

private:
    void CodeBlock(char *block, bool decode);
};

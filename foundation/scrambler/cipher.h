#pragma once

#include "foundation/scrambler/algorithmregistry.h"
#include "foundation/scrambler/protection.h"

#include <memory>
#include <vector>

class TCipher;
class THash;
struct THashClass;

// Feedback modes; the values are fixed. Only cmCTS is implemented: the other
// modes raise an ECipherException when data is coded.
enum TCipherMode : quint8 {
    cmCTS = 0, cmCBC = 1, cmCFB = 2, cmOFB = 3, cmECB = 4, cmCTSMAC = 5, cmCBCMAC = 6, cmCFBMAC = 7
};

class ECipherException : public Exception
{
public:
    enum { errGeneric = 0, errNotInitialized = 3 };
    ECipherException(int errorCode, const QString &message)
        : Exception(message), m_errorCode(errorCode) {}
    int ErrorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};

// A cipher class as the registry and the managers see it.
struct TCipherClass
{
    const char *className;
    int blockSize;   // bytes per block
    int keySize;     // largest key in bytes
    int stateSize;   // bytes of cipher state, a multiple of 4
    std::unique_ptr<TCipher> (*create)();
};

// Base of the block ciphers: key set-up from a key or from a pass phrase
// through a hash, the feedback modes, and wiping of every buffer. Each coding
// call (ProcessStream, ProcessString) starts and ends with Rewind, so every
// call codes from the state the key set-up left.
class TCipher : public TProtection
{
public:
    ~TCipher() override;

    const TCipherClass &Class() const { return m_class; }
    int BlockSize() const { return m_class.blockSize; }
    int KeySize() const { return m_class.keySize; }

    TCipherMode Mode() const { return m_mode; }
    void SetMode(TCipherMode mode) { m_mode = mode; }

    const THashClass *HashClass() const { return m_hashClass; }
    // A changed hash class drops the hash object made from the old one.
    void SetHashClass(const THashClass *hashClass);
    // The hash object, made from the hash class on first use.
    THash &Hash();

    // The key is the digest of the phrase. An empty Vector: the cipher makes
    // its own initial vector by coding a block of 0xFF bytes.
    void SetPhrase(const QByteArray &phrase, const QByteArray &vector = {});
    // A key longer than KeySize is cut to it.
    virtual void SetKey(const QByteArray &key, const QByteArray &vector = {}) = 0;

    void EncodeData(const char *source, char *dest, qsizetype size);
    void DecodeData(const char *source, char *dest, qsizetype size);
    virtual void EncodeBlock(char *block) = 0;
    virtual void DecodeBlock(char *block) = 0;

    // Back to the state right after the key set-up; the feedback is the vector again.
    virtual void Rewind();
    void Wipe();

    // Bit 0: the key came from a pass phrase; bit 1: a key is set and the
    // vector made, so data can be coded.
    enum { sfPhrase = 0, sfInitialized = 1 };
    bool HasStateFlag(int index) const { return m_flags & (1u << index); }

    void StartCoding(TCodingAction action) override;
    void FinishCoding(TCodingAction action) override;
    void CodeChunk(char *buffer, qsizetype size, TCodingAction action) override;

protected:
    explicit TCipher(const TCipherClass &cls);

    void SetStateFlag(int index, bool value);
    // Wipes everything and returns the key size to use (0 to KeySize).
    qsizetype StartKeySetup(qsizetype size);
    void FinishKeySetup(const QByteArray &vector);

    std::vector<quint32> &State() { return m_state; }

private:
    void CheckInitialized() const;
    void CheckMode() const;
    // The last partial block of the CTS mode, encoding and decoding alike.
    void CodeTail(const char *source, char *dest, qsizetype size);

    const TCipherClass &m_class;
    TCipherMode m_mode = cmCTS;
    const THashClass *m_hashClass = nullptr;
    std::unique_ptr<THash> m_hash;
    QByteArray m_scratch;    // work block of the modes; the last feedback after a rewind
    QByteArray m_vector;
    QByteArray m_feedback;
    std::vector<quint32> m_state;
    quint32 m_flags = 0;
};

// The registered cipher classes; SCOP is there from the start.
TAlgorithmRegistry<TCipherClass> &CipherClasses();

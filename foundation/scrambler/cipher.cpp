/*
 * A base block cipher. Each full block is encoded as C := E(P xor F), and the feedback block F
 * takes in each result. A trailing part block is XORed with E(F). Key setup runs StartKeySetup
 * (which wipes), then the algorithm's own setup, then FinishKeySetup, which sets the vector and
 * the initialized flag. Every coding call checks that flag and the mode. StartCoding and
 * FinishCoding rewind F to the vector, so each run starts from the same state. The hash object
 * used for passphrases is created lazily from the chosen hash class. The registry of cipher
 * classes is built on first use.
 */
#include "foundation/scrambler/cipher.h"

#include "foundation/scrambler/cipherscop.h"
#include "foundation/scrambler/hash.h"

#include <algorithm>
#include <cstring>

namespace {

void XorInto(char *target, const char *source, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        target[i] = char(target[i] ^ source[i]);
}

} // namespace

// The buffers are one block each, and m_state has one element per four bytes of stateSize. The
// Wipe fills the vector and feedback with 0xFF and clears the flags.
TCipher::TCipher(const TCipherClass &cls)
    : m_class(cls)
    , m_scratch(cls.blockSize, '\0')
    , m_vector(cls.blockSize, '\0')
    , m_feedback(cls.blockSize, '\0')
    , m_state(cls.stateSize / 4)
{
    Wipe();
}

TCipher::~TCipher()
{
    Wipe();
}

void TCipher::SetHashClass(const THashClass *hashClass)
{
    // Choosing the same class again keeps the current hash object. Choosing a new class drops it,
    // so the next call to Hash() creates one of the new class.
    if (hashClass == m_hashClass)
        return;
    m_hashClass = hashClass;
    m_hash.reset();
}

THash &TCipher::Hash()
{
    if (!m_hash) {
        if (!m_hashClass)
            throw EClassNotFound(QStringLiteral("No hash algorithm is chosen for %1.")
                                     .arg(QString::fromLatin1(m_class.className)));
        m_hash = m_hashClass->create();
    }
    return *m_hash;
}

void TCipher::SetPhrase(const QByteArray &phrase, const QByteArray &vector)
{
    THash &hash = Hash();
    hash.Reset();
    hash.Update(phrase);
    hash.Finish();
    QByteArray key = hash.Digest();
    // Resetting once the digest is taken leaves the shared hash object ready for its next use.
    hash.Reset();
    SetKey(key.left(KeySize()), vector);
    // Coding the key once overwrites it; the rewind undoes what that did to the state.
    EncodeData(key.constData(), key.data(), key.size());
    Rewind();
    SetStateFlag(sfPhrase, true);
}

void TCipher::EncodeData(const char *source, char *dest, qsizetype size)
{
    CheckInitialized();
    CheckMode();
    const int n = BlockSize();
    // For example, with 20 bytes and 8-byte blocks, two full blocks are coded here and the last 4
    // bytes go to CodeTail. memmove is used because CodeChunk passes the same buffer as source and
    // destination.
    for (; size >= n; size -= n, source += n, dest += n) {
        // C := E(P xor F); F := F xor C
        std::memmove(dest, source, size_t(n));
        XorInto(dest, m_feedback.constData(), n);
        EncodeBlock(dest);
        XorInto(m_feedback.data(), dest, n);
    }
    if (size > 0)
        CodeTail(source, dest, size);
}

void TCipher::DecodeData(const char *source, char *dest, qsizetype size)
{
    CheckInitialized();
    CheckMode();
    const int n = BlockSize();
    for (; size >= n; size -= n, source += n, dest += n) {
        // P := D(C) xor F; F := F xor C
        std::copy_n(source, n, m_scratch.data());
        std::memmove(dest, source, size_t(n));
        DecodeBlock(dest);
        XorInto(dest, m_feedback.constData(), n);
        XorInto(m_feedback.data(), m_scratch.constData(), n);
    }
    if (size > 0)
        CodeTail(source, dest, size);
}

void TCipher::CodeTail(const char *source, char *dest, qsizetype size)
{
    // K := E(F); the data is XORed with the first bytes of K; F := F xor K
    std::copy_n(m_feedback.constData(), BlockSize(), m_scratch.data());
    // The tail uses only the encoding of F, and XOR undoes itself, so this same step serves both
    // encoding and decoding.
    EncodeBlock(m_scratch.data());
    std::memmove(dest, source, size_t(size));
    XorInto(dest, m_scratch.constData(), size);
    XorInto(m_feedback.data(), m_scratch.constData(), BlockSize());
}

void TCipher::Rewind()
{
    // The feedback being replaced is left in m_scratch.
    if (m_feedback != m_vector) {
        m_scratch = m_feedback;
        m_feedback = m_vector;
    }
}

void TCipher::Wipe()
{
    SetStateFlag(sfPhrase, false);
    SetStateFlag(sfInitialized, false);
    m_vector.fill(char(0xFF));
    m_feedback.fill(char(0xFF));
    m_scratch.fill('\0');
    std::fill(m_state.begin(), m_state.end(), 0u);
}

void TCipher::StartCoding(TCodingAction action)
{
    CheckInitialized();
    Rewind();
    TProtection::StartCoding(action);
}

void TCipher::FinishCoding(TCodingAction action)
{
    TProtection::FinishCoding(action);
    Rewind();
}

void TCipher::CodeChunk(char *buffer, qsizetype size, TCodingAction action)
{
    // The order mirrors itself: the base step always sees the plain data, after decoding here and
    // before encoding.
    if (action == caDecode) {
        if (IsAllowed(action))
            DecodeData(buffer, buffer, size);
        TProtection::CodeChunk(buffer, size, action);
    } else {
        TProtection::CodeChunk(buffer, size, action);
        if (IsAllowed(action))
            EncodeData(buffer, buffer, size);
    }
}

void TCipher::SetStateFlag(int index, bool value)
{
    if (value)
        m_flags |= 1u << index;
    else
        m_flags &= ~(1u << index);
}

qsizetype TCipher::StartKeySetup(qsizetype size)
{
    Wipe();
    // For example, with a KeySize of 32, a size of 40 gives 32 and a negative size gives 0.
    return std::clamp<qsizetype>(size, 0, KeySize());
}

void TCipher::FinishKeySetup(const QByteArray &vector)
{
    if (vector.isEmpty())
        EncodeBlock(m_vector.data());   // the wiped vector is a block of 0xFF
    else
        m_vector.replace(0, qMin(vector.size(), m_vector.size()), vector.left(m_vector.size()));
    m_feedback = m_vector;
    SetStateFlag(sfInitialized, true);
}

void TCipher::CheckInitialized() const
{
    if (!HasStateFlag(sfInitialized))
        throw ECipherException(ECipherException::errNotInitialized,
            QStringLiteral("%1 is not initialized call Init() or InitKey() before.")
                .arg(QString::fromLatin1(m_class.className)));
}

void TCipher::CheckMode() const
{
    if (m_mode != cmCTS)
        throw ECipherException(ECipherException::errGeneric,
            QStringLiteral("Cipher mode %1 is not supported.").arg(int(m_mode)));
}

TAlgorithmRegistry<TCipherClass> &CipherClasses()
{
    // The static is built once, on the first call, and C++ makes that first initialization
    // thread-safe.
    static TAlgorithmRegistry<TCipherClass> registry = [] {
        TAlgorithmRegistry<TCipherClass> classes;
        classes.Register(TCipher_SCOP::StaticClass());
        return classes;
    }();
    return registry;
}

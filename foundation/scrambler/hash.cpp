/*
 * MD4 and MD5 digests over QCryptographicHash, plus the hash registry. One class serves both
 * algorithms through a protected constructor. Finish copies the result out and resets the engine,
 * so the next Update starts a new message.
 */
#include "foundation/scrambler/hash.h"

THash_MD4::THash_MD4()
    : THash_MD4(QCryptographicHash::Md4)
{
}

THash_MD4::THash_MD4(QCryptographicHash::Algorithm algorithm)
    : m_hash(algorithm)
    , m_digest(16, '\0')
{
}

THash_MD4::~THash_MD4()
{
    // Zeroes the stored digest before its memory is released.
    m_digest.fill('\0');
}

const THashClass &THash_MD4::Class() const { return StaticClass(); }

void THash_MD4::Reset()
{
    m_hash.reset();
    m_digest.fill('\0');
}

void THash_MD4::Update(const QByteArray &data)
{
    m_hash.addData(data);
}

void THash_MD4::Finish()
{
    m_digest = m_hash.result();
    m_hash.reset();
}

QByteArray THash_MD4::Digest() const { return m_digest; }

const THashClass &THash_MD4::StaticClass()
{
    static const THashClass cls{"THash_MD4", 16, [] { return std::unique_ptr<THash>(new THash_MD4); }};
    return cls;
}

THash_MD5::THash_MD5()
    : THash_MD4(QCryptographicHash::Md5)
{
}

const THashClass &THash_MD5::Class() const { return StaticClass(); }

const THashClass &THash_MD5::StaticClass()
{
    static const THashClass cls{"THash_MD5", 16, [] { return std::unique_ptr<THash>(new THash_MD5); }};
    return cls;
}

TAlgorithmRegistry<THashClass> &HashClasses()
{
    // Built once, on the first call, with both classes registered under the comment "Hash".
    static TAlgorithmRegistry<THashClass> registry = [] {
        TAlgorithmRegistry<THashClass> classes;
        classes.Register(THash_MD4::StaticClass(), QStringLiteral("Message Digest 4"), QStringLiteral("Hash"));
        classes.Register(THash_MD5::StaticClass(), QStringLiteral("Message Digest 5"), QStringLiteral("Hash"));
        return classes;
    }();
    return registry;
}

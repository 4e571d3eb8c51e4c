#pragma once

#include "foundation/scrambler/algorithmregistry.h"
#include "foundation/scrambler/protection.h"

#include <QCryptographicHash>
#include <memory>

class THash;

// A hash class as the registry and the cipher see it.
struct THashClass
{
    const char *className;
    int digestSize;   // bytes
    std::unique_ptr<THash> (*create)();
};

// Base of the message digests: Reset, Update any number of times, Finish,
// then Digest holds DigestSize bytes.
class THash : public TProtection
{
public:
    virtual const THashClass &Class() const = 0;
    int DigestSize() const { return Class().digestSize; }

    virtual void Reset() = 0;
    virtual void Update(const QByteArray &data) = 0;
    virtual void Finish() = 0;
    // The digest made by the last Finish; zeros before it and after a Reset.
    virtual QByteArray Digest() const = 0;
};

// MD4 (RFC 1320); MD5 shares everything but the digest function itself.
class THash_MD4 : public THash
{
public:
    THash_MD4();
    ~THash_MD4() override;

    const THashClass &Class() const override;
    void Reset() override;
    void Update(const QByteArray &data) override;
    void Finish() override;
    QByteArray Digest() const override;

    static const THashClass &StaticClass();

protected:
    explicit THash_MD4(QCryptographicHash::Algorithm algorithm);

private:
    QCryptographicHash m_hash;
    QByteArray m_digest;
};

// MD5 (RFC 1321).
class THash_MD5 : public THash_MD4
{
public:
    THash_MD5();

    const THashClass &Class() const override;

    static const THashClass &StaticClass();
};

// The registered hash classes; MD4 and MD5 are there from the start.
TAlgorithmRegistry<THashClass> &HashClasses();

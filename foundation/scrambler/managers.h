#pragma once

#include "foundation/scrambler/cipher.h"
#include "foundation/scrambler/hash.h"

#include <QObject>
#include <QPointer>

// Chooses a hash class by name. A name that no registered class answers to
// raises EClassNotFound; until a class is chosen there is none.
class THashManager : public QObject
{
    Q_OBJECT
public:
    explicit THashManager(QObject *owner = nullptr);

    // The registry's name of the chosen class ("Message Digest 5"); "" when none.
    QString Algorithm() const;
    void SetAlgorithm(const QString &name);
    // "Hash, 128bit Digestsize": the class's comment and its digest size.
    QString Description() const;

    const THashClass *HashClass() const { return m_class; }

private:
    const THashClass *m_class = nullptr;
};

// Chooses a cipher class by name and codes strings with it, taking the key
// from a pass phrase hashed by the class of its hash manager.
class TCipherManager : public QObject
{
    Q_OBJECT
public:
    explicit TCipherManager(QObject *owner = nullptr);
    ~TCipherManager() override;

    // The registry's name of the chosen class ("SCOP"); "" when none. Choosing
    // another class frees the cipher object.
    QString Algorithm() const;
    void SetAlgorithm(const QString &name);
    // "384bit Key": the class's comment, if any, and its key size.
    QString Description() const;

    TCipherMode Mode() const { return m_mode; }
    void SetMode(TCipherMode mode);

    // Forgotten when the hash manager is destroyed.
    THashManager *HashManager() const { return m_hashManager; }
    void SetHashManager(THashManager *manager) { m_hashManager = manager; }

    // The cipher object, made on first use with the manager's mode.
    TCipher &Cipher();

    void InitKey(const QByteArray &phrase, const QByteArray &vector = {});
    // Bytes to coded text in the default string format, and back.
    QByteArray EncodeString(const QByteArray &s);
    QByteArray DecodeString(const QByteArray &s);

private:
    const TCipherClass *m_class = nullptr;
    std::unique_ptr<TCipher> m_cipher;
    TCipherMode m_mode = cmCTS;
    QPointer<THashManager> m_hashManager;
};

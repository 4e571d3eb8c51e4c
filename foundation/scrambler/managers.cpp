/*
 * Managers that choose a hash or cipher class by its registry name and report it back. The cipher
 * manager makes the cipher object lazily from the chosen class and hands it the current mode. In
 * InitKey it also passes the hash class of its hash manager before keying the cipher from a
 * phrase.
 */
#include "foundation/scrambler/managers.h"

namespace {

template <typename Class>
const Class &FindAlgorithm(const TAlgorithmRegistry<Class> &registry, const QString &name,
                           const QString &kind)
{
    const Class *cls = registry.Find(name);
    if (!cls)
        throw EClassNotFound(QStringLiteral("%1 algorithm \"%2\" is not registered.").arg(kind, name));
    return *cls;
}

template <typename Class>
QString LineName(const TAlgorithmRegistry<Class> &registry, const Class *cls)
{
    const auto *line = registry.LineOf(cls);
    return line ? line->name : QString();
}

template <typename Class>
QString Describe(const TAlgorithmRegistry<Class> &registry, const Class *cls, int bits,
                 const QString &unit)
{
    if (!cls)
        return {};
    const auto *line = registry.LineOf(cls);
    const QString comment = line ? line->comment : QString();
    // The comment, then a comma when there is one, then the bits. Comment "Hash" with a 16-byte
    // digest gives "Hash, 128bit Digestsize".
    return comment + (comment.isEmpty() ? QString() : QStringLiteral(", "))
        + QString::number(bits) + unit;
}

} // namespace

// ---- THashManager

THashManager::THashManager(QObject *owner)
    : QObject(owner)
{
}

QString THashManager::Algorithm() const
{
    return LineName(HashClasses(), m_class);
}

void THashManager::SetAlgorithm(const QString &name)
{
    m_class = &FindAlgorithm(HashClasses(), name, QStringLiteral("Hash"));
}

QString THashManager::Description() const
{
    return Describe(HashClasses(), m_class, m_class ? m_class->digestSize * 8 : 0,
                    QStringLiteral("bit Digestsize"));
}

// ---- TCipherManager

TCipherManager::TCipherManager(QObject *owner)
    : QObject(owner)
{
}

TCipherManager::~TCipherManager() = default;

QString TCipherManager::Algorithm() const
{
    return LineName(CipherClasses(), m_class);
}

void TCipherManager::SetAlgorithm(const QString &name)
{
    const TCipherClass &cls = FindAlgorithm(CipherClasses(), name, QStringLiteral("Cipher"));
    // Choosing the same class again keeps the cipher object with its key and mode. Another class
    // drops the object, so the next Cipher call makes a new, unkeyed one.
    if (&cls == m_class)
        return;
    m_class = &cls;
    m_cipher.reset();
}

QString TCipherManager::Description() const
{
    return Describe(CipherClasses(), m_class, m_class ? m_class->keySize * 8 : 0,
                    QStringLiteral("bit Key"));
}

void TCipherManager::SetMode(TCipherMode mode)
{
    m_mode = mode;
    // The mode is stored even with no cipher yet, so a cipher made later gets it too.
    if (m_cipher)
        m_cipher->SetMode(mode);
}

TCipher &TCipherManager::Cipher()
{
    if (!m_cipher) {
        if (!m_class)
            throw EClassNotFound(QStringLiteral("No cipher algorithm is chosen."));
        m_cipher = m_class->create();
        m_cipher->SetMode(m_mode);
    }
    return *m_cipher;
}

void TCipherManager::InitKey(const QByteArray &phrase, const QByteArray &vector)
{
    TCipher &cipher = Cipher();
    // With no hash manager, the cipher keeps whatever hash class it already has.
    if (m_hashManager)
        cipher.SetHashClass(m_hashManager->HashClass());
    cipher.SetPhrase(phrase, vector);
}

QByteArray TCipherManager::EncodeString(const QByteArray &s)
{
    // ProcessString runs with its default format -1, which stands for the registry's default
    // string format.
    return Cipher().ProcessString(s, caEncode);
}

QByteArray TCipherManager::DecodeString(const QByteArray &s)
{
    return Cipher().ProcessString(s, caDecode);
}

#include "foundation/scrambler/tokens.h"

#include "foundation/scrambler/managers.h"
#include "platform/core/cp1252.h"

#include <QStringDecoder>

namespace {

const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");
const char *const EightBitCodePage = "windows-1252";

QString &PassPhrase()
{
    static QString phrase = QString::fromLatin1(DefaultScramblerPassPhrase);
    return phrase;
}

QByteArray ToEightBit(const QString &text)
{
    const QByteArray bytes = Cp1252Bytes(text);
    // A text that starts with the mark's own three characters takes the
    // UTF-8 form too, or it would read back as UTF-8.
    if (bytes.size() < text.size() || bytes.startsWith(Utf8Mark))
        return Utf8Mark + text.toUtf8();
    return bytes;
}

QString FromEightBit(const QByteArray &bytes)
{
    if (bytes.startsWith(Utf8Mark)) {
        // what follows the mark is the text itself, even a U+FEFF it begins with
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(QByteArrayView(bytes).sliced(Utf8Mark.size()));
    }
    QStringDecoder decoder(EightBitCodePage);
    return decoder.decode(bytes);
}

// The managers set up as every call needs them; both live for one call.
struct Scrambler
{
    Scrambler()
    {
        hashes.SetAlgorithm(QStringLiteral("MD5"));
        ciphers.SetMode(cmCTS);
        ciphers.SetHashManager(&hashes);
        ciphers.SetAlgorithm(QStringLiteral("SCOP"));
        ciphers.InitKey(ToEightBit(ScramblerPassPhrase()));
    }

    THashManager hashes;
    TCipherManager ciphers;   // destroyed first
};

} // namespace

void SetScramblerPassPhrase(const QString &phrase)
{
    PassPhrase() = phrase.isEmpty() ? QString::fromLatin1(DefaultScramblerPassPhrase) : phrase;
}

QString ScramblerPassPhrase()
{
    return PassPhrase();
}

QString EncodeTokenBytes(const QByteArray &plain)
{
    if (plain.isEmpty())
        return {};
    return QString::fromLatin1(Scrambler().ciphers.EncodeString(plain));
}

QByteArray DecodeTokenBytes(const QString &stored)
{
    if (stored.isEmpty())
        return {};
    // Characters beyond Latin-1 become "?", which the format refuses as well.
    return Scrambler().ciphers.DecodeString(stored.toLatin1());
}

QString EncodeToken(const QString &plain)
{
    return EncodeTokenBytes(ToEightBit(plain));
}

QString DecodeToken(const QString &stored)
{
    return FromEightBit(DecodeTokenBytes(stored));
}

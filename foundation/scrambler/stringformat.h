#pragma once

#include "platform/core/exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

TARVEL_EXCEPTION(EStringFormat, Exception)

// A way of writing bytes as printable text and reading them back. Formats
// hold no data of their own: each class has one shared instance, and the
// registry finds it by its id.
class TStringFormat
{
public:
    virtual ~TStringFormat() = default;

    virtual QByteArray TextToBytes(const QByteArray &text) const;
    virtual QByteArray BytesToText(const QByteArray &data) const;
    virtual QString DisplayName() const;
    virtual int FormatId() const;
    // ToBytes: whether Data is text to be read (true) or bytes to be written.
    virtual bool IsValidText(const QByteArray &data, bool toBytes) const;

    static const TStringFormat &Instance();

protected:
    TStringFormat() = default;
};

// Formats over a character table: the text may hold only characters of the
// table. The table's last characters are ignorable (IgnorableCount of them).
class TStringFormat_HEX : public TStringFormat
{
public:
    QByteArray TextToBytes(const QByteArray &text) const override;
    QByteArray BytesToText(const QByteArray &data) const override;
    QString DisplayName() const override;
    int FormatId() const override;
    bool IsValidText(const QByteArray &data, bool toBytes) const override;
    virtual QByteArray Alphabet() const;

    static const TStringFormat_HEX &Instance();

protected:
    TStringFormat_HEX() = default;
    // The table without its ignorable characters.
    QByteArray Digits() const;
    bool IsIgnorable(char c) const;
};

class TStringFormat_HEXL : public TStringFormat_HEX
{
public:
    QString DisplayName() const override;
    int FormatId() const override;
    QByteArray Alphabet() const override;

    static const TStringFormat_HEXL &Instance();

protected:
    TStringFormat_HEXL() = default;
};

// Base64. Reading skips the ignorable characters wherever they stand and
// completes a text whose length is not a multiple of four with "=".
class TStringFormat_MIME64 : public TStringFormat_HEX
{
public:
    QByteArray TextToBytes(const QByteArray &text) const override;
    QByteArray BytesToText(const QByteArray &data) const override;
    QString DisplayName() const override;
    int FormatId() const override;
    QByteArray Alphabet() const override;

    static const TStringFormat_MIME64 &Instance();

protected:
    TStringFormat_MIME64() = default;
};

// The format an id of -1 stands for.
inline constexpr int DefaultStringFormat = 0x1064;

// The registered format with that id (-1: the default), or nullptr.
const TStringFormat *FindStringFormat(int formatId);
// Adds each format to the registry, replacing one registered with its id.
void RegisterStringFormats(const QList<const TStringFormat *> &formats);

// Bytes written as text in a format; "" for no bytes or for format id 0.
QByteArray BytesToFormat(const QByteArray &data, int formatId = -1);
// Text in a format read back as bytes; "" for no text or for format id 0.
QByteArray FormatToBytes(const QByteArray &text, int formatId = -1);

#pragma once

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QString>

#include <array>
#include <functional>

class QObject;

// How the texts of a table's records are converted between the file's code
// page and what the user sees.
enum TConvertStrings { csNoConvert, csConvertOEM, csConvertSVN };
// The code pages a file or its presentation can be in; cp437 in the
// national-letter conversion is the 7-bit national variant of ASCII.
enum TCodePage { cp437, cp852, cp1250 };

// Replaces a conversion: receives the direction (ToOEM true towards the
// file) and the text as bytes of the ANSI code page or of the file, and
// returns the converted bytes.
using TConvertCPEvent = std::function<QByteArray(QObject *Sender, bool ToOEM, const QByteArray &Text)>;

// One 8-bit code page: every byte is one character, the table is built once
// from the system's converter (iconv) and serves both directions, so a text
// read and written back keeps every byte. Bytes the code page leaves
// undefined read as the control character of the same number.
class TBTRVCodePage
{
public:
    // The table of an iconv code page name ("IBM437", "CP1250", ...); raises
    // Exception when the system has no such converter.
    static const TBTRVCodePage &Named(const char *name);
    static const TBTRVCodePage &Of(TCodePage codePage);
    // The code page that stands for the system's ANSI one (windows-1252).
    static const TBTRVCodePage &Ansi();

    const char *Name() const { return m_name; }
    QChar Decode(uchar byte) const { return m_chars[byte]; }
    QString Decode(const QByteArray &bytes) const;
    // -1 for a character the code page cannot hold.
    int Encode(QChar character) const;
    // False when a character cannot be held (it is written as '?').
    bool Encode(const QString &text, QByteArray &bytes) const;

private:
    explicit TBTRVCodePage(const char *name);

    const char *m_name;
    std::array<QChar, 256> m_chars;
    QHash<char16_t, uchar> m_bytes;
};

// The ten national letters of a code page replaced by those of another;
// other bytes stay.
QByteArray ConvertSVN(TCodePage From, TCodePage To, const QByteArray &Text);

// The conversion settings of a table and the conversion itself.
class TBTRVTextConversion
{
public:
    TConvertStrings ConvertStrings = csNoConvert;
    TCodePage CPData = cp437;
    TCodePage CPPresentation = cp437;
    // When assigned, it converts in place of the settings above.
    TConvertCPEvent OnConvertCP;
    QObject *Sender = nullptr;

    // Towards the user: the text bytes of a record read.
    QString ConvertText(const QByteArray &Data) const;
    // Towards the file; Exact (when given) is false when a character had
    // no byte in the file's code page.
    QByteArray ConvertText(const QString &Text, bool *Exact = nullptr) const;

    // The character each byte of the file reads as; false for a conversion
    // through OnConvertCP, which has no such table.
    bool ByteTable(std::array<QChar, 256> &table) const;
    // The name of the code page of the text the file holds, for messages.
    QString DataCodePageName() const;

private:
    // The code page text is shown in, after the national letters were replaced.
    const TBTRVCodePage &PresentationPage() const;
};

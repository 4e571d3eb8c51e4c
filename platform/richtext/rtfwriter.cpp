/*
 * Turns a QTextDocument into rich text format bytes. RtfWriter walks every block and each fragment
 * in it, writing the body first. While it does so, it collects the fonts and colours it meets into
 * lists. Write then puts the font and colour tables built from those lists in front of the body,
 * so tables() must run after the body loop. RtfText escapes both fragment text and font names.
 * WriteRtf makes a fresh writer for each call, so the tables always start empty.
 */
#include "platform/richtext/rtfwriter.h"

#include "platform/core/cp1252.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace {

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// A character beyond ASCII (or a control character): \uN (N the signed
// UTF-16 unit) and its CP1252 byte.
QByteArray unicodeCharacter(char16_t c)
{
    const QByteArray written = "\\u" + number(qint16(c));
    const int byte = Cp1252Byte(c);
    if (byte < 0)
        return written + '?';
    return written + "\\'" + QByteArray(1, char(byte)).toHex();
}

QByteArray alignmentWord(Qt::Alignment alignment)
{
    // The checks go in this order, so a centred flag wins over the others. Qt::AlignLeft, or no
    // horizontal flag at all, falls through to \ql.
    if (alignment & Qt::AlignHCenter)
        return "\\qc";
    if (alignment & Qt::AlignRight)
        return "\\qr";
    if (alignment & Qt::AlignJustify)
        return "\\qj";
    return "\\ql";
}

// Holds only a reference to the document, so it must not outlive it. The position of a font in
// m_fonts is its \f number, and the position of a colour in m_colours plus one is its \cf number.
class RtfWriter
{
public:
    explicit RtfWriter(const QTextDocument &document) : m_document(document) {}
    QByteArray Write();

private:
    QByteArray fragment(const QTextFragment &fragment);
    QByteArray picture(const QTextImageFormat &format);
    QString fontFamily(const QTextCharFormat &format) const;
    double pointSize(const QTextCharFormat &format) const;
    int fontIndex(const QString &family);
    int colourIndex(const QTextCharFormat &format);
    QByteArray tables() const;

    const QTextDocument &m_document;
    QStringList m_fonts;
    QList<QColor> m_colours;
};

QByteArray RtfWriter::Write()
{
    QByteArray body;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        // Every paragraph opens with \pard, so the previous paragraph's alignment does not carry
        // over.
        body += "\\pard" + alignmentWord(block.blockFormat().alignment());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            body += fragment(it.fragment());
        body += "\\par\r\n";
    }
    // \deff0 makes font 0 the default. tables() is called here, after the loop, so it includes
    // every font and colour the fragments added.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1" + tables() + body + "}\r\n";
}

QByteArray RtfWriter::tables() const
{
    QByteArray written = "{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i) {
        QString name = m_fonts.at(i);
        // A semicolon ends a font entry in the table, so a name that contained one would cut the
        // entry short.
        name.remove(QLatin1Char(';'));
        written += "{\\f" + number(i) + "\\fnil\\fcharset0 " + RtfText(name) + ";}";
    }
    // The leading empty entry ";" is colour 0, the reader's automatic colour. This is why
    // colourIndex adds one to every list position.
    written += "}\r\n{\\colortbl ;";
    for (const QColor &colour : m_colours)
        written += "\\red" + number(colour.red()) + "\\green" + number(colour.green()) + "\\blue" + number(colour.blue()) + ';';
    return written + "}\r\n";
}

QString RtfWriter::fontFamily(const QTextCharFormat &format) const
{
    const QStringList families = format.fontFamilies().toStringList();
    // The format may name no family, and then the document's default font stands in.
    return families.isEmpty() ? m_document.defaultFont().family() : families.constFirst();
}

double RtfWriter::pointSize(const QTextCharFormat &format) const
{
    // The caller doubles this value for \fs, which counts half points: 10.5 pt becomes \fs21.
    if (format.fontPointSize() > 0)
        return format.fontPointSize();
    const QFont font = m_document.defaultFont();
    // a size in pixels, as on a screen of 96 pixels an inch
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
}

int RtfWriter::fontIndex(const QString &family)
{
    // The match is exact and case-sensitive, so "Arial" and "arial" get two table entries.
    qsizetype index = m_fonts.indexOf(family);
    if (index < 0) {
        index = m_fonts.size();
        m_fonts << family;
    }
    return int(index);
}

int RtfWriter::colourIndex(const QTextCharFormat &format)
{
    // Returning 0 makes fragment() write no \cf, so the reader's default colour applies.
    if (format.foreground().style() == Qt::NoBrush)
        return 0;
    const QColor colour = format.foreground().color();
    qsizetype index = m_colours.indexOf(colour);
    if (index < 0) {
        index = m_colours.size();
        m_colours << colour;
    }
    return int(index + 1);
}

QByteArray RtfWriter::fragment(const QTextFragment &fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    // A fragment with one image format can span several object characters, and each of them stands
    // for one picture. An image that cannot be found gives an empty result, so nothing is written
    // for it.
    if (format.isImageFormat())
        return picture(format.toImageFormat()).repeated(fragment.length());
    // Each run is its own group, so its properties end at the closing brace without any reset
    // words.
    QByteArray written = "{\\f" + number(fontIndex(fontFamily(format))) + "\\fs"
                         + number(qRound(pointSize(format) * 2));
    // Anything heavier than QFont::Medium (500) counts as bold, so DemiBold (600) gets \b as well.
    if (format.fontWeight() > QFont::Medium)
        written += "\\b";
    if (format.fontItalic())
        written += "\\i";
    if (format.fontUnderline())
        written += "\\ul";
    if (format.fontStrikeOut())
        written += "\\strike";
    if (const int colour = colourIndex(format))
        written += "\\cf" + number(colour);
    // The space ends the last control word, so text that starts with a letter or digit is not read
    // as part of it.
    return written + ' ' + RtfText(fragment.text()) + '}';
}

QByteArray RtfWriter::picture(const QTextImageFormat &format)
{
    // The image is looked up by its name among the document's resources. It may be stored as a
    // QPixmap or as a QImage.
    const QVariant resource = m_document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    const QImage image = resource.typeId() == QMetaType::QPixmap ? resource.value<QPixmap>().toImage()
                                                                 : resource.value<QImage>();
    if (image.isNull())
        return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // the size shown, in twentieths of a point at 96 pixels an inch
    const double width = format.width() > 0 ? format.width() : image.width();
    const double height = format.height() > 0 ? format.height() : image.height();
    // Twips per pixel are 1440 / 96 = 15, so a picture 200 pixels wide gets \picwgoal3000. \picw
    // and \pich give the PNG's own pixel size.
    return "{\\pict\\pngblip\\picw" + number(image.width()) + "\\pich" + number(image.height()) + "\\picwgoal"
           + number(qRound(width * 15)) + "\\pichgoal" + number(qRound(height * 15)) + "\r\n" + png.toHex() + "}";
}

} // namespace

QByteArray RtfText(const QString &text)
{
    QByteArray escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\\':
        case u'{':
        case u'}':
            escaped += '\\';
            escaped += char(c);
            break;
        case u'\r':
            // CR LF becomes a single \line because the LF is skipped. A CR on its own also becomes
            // a \line.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            escaped += "\\line ";
            break;
        case u'\n':
        case QChar::LineSeparator:
            escaped += "\\line ";
            break;
        case u'\t':
            escaped += "\\tab ";
            break;
        // The non-breaking space, the soft hyphen and the non-breaking hyphen have control symbols
        // of their own.
        case 0x00A0:
            escaped += "\\~";
            break;
        case 0x00AD:
            escaped += "\\-";
            break;
        case 0x2011:
            escaped += "\\_";
            break;
        default:
            if (c >= 0x20 && c < 0x80)
                escaped += char(c);
            else
                escaped += unicodeCharacter(c);
        }
    }
    return escaped;
}

QByteArray WriteRtf(const QTextDocument &document)
{
    return RtfWriter(document).Write();
}

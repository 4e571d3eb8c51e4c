// Terms of the extended-get descriptor for string fields. The client
// filter reads a text through the table's code page (btString trimmed of
// trailing blanks and control characters), may ignore case in the user's
// locale, knows "*" and "?", and orders texts by the user's locale; the
// record manager compares bytes, folding only ASCII letters or through an
// alternate collating sequence. A term is sent as far as both agree, and
// widened or dropped (accepting every record) where they may not.

#include "data/btrieve/btrvcodepage.h"
#include "data/btrieve/btrvterms.h"

#include <QLocale>

#include <array>

namespace {

using ByteTable = std::array<QChar, 256>;

const uchar *asciiUpper()
{
    static const std::array<uchar, 256> table = [] {
        std::array<uchar, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = (i >= 'a' && i <= 'z') ? uchar(i - 'a' + 'A') : uchar(i);
        return t;
    }();
    return table.data();
}

// Every character of the text comes from exactly one byte, so that texts
// are equal exactly when their bytes are.
bool encodedUniquely(const QString &text, const QByteArray &bytes, const ByteTable &chars)
{
    if (bytes.size() != text.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars[uchar(bytes[i])] != text.at(i))
            return false;
        int sources = 0;
        for (const QChar c : chars)
            sources += c == text.at(i);
        if (sources != 1)
            return false;
    }
    return true;
}

// ASCII bytes read as themselves and the others as characters beyond ASCII,
// so that byte order and character order agree on ASCII texts.
bool asciiTransparent(const ByteTable &chars)
{
    for (int b = 0; b < 256; ++b)
        if (b < 0x80 ? chars[b].unicode() != b : chars[b].unicode() < 0x80)
            return false;
    return true;
}

bool printableAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Case folding: the client upper-cases texts in the user's locale, the
// record manager maps bytes through `weights`.
class CaseFolding
{
public:
    CaseFolding(const ByteTable &chars, const uchar *weights) : m_chars(chars), m_weights(weights)
    {
        const QLocale locale;
        for (int b = 0; b < 256; ++b) {
            m_upper[b] = locale.toUpper(QString(chars[b]));
            if (m_upper[b].size() > 1)
                m_expansions.append(m_upper[b]);
        }
    }

    // Bytes whose characters upper-case alike have the same weight.
    bool weighsAlike(QChar c, uchar byte) const
    {
        const QString upper = QLocale().toUpper(QString(c));
        for (int b = 0; b < 256; ++b)
            if (m_upper[b] == upper && m_weights[b] != m_weights[byte])
                return false;
        return true;
    }

    // A value equal (or, when open, beginning equal) to the text ignoring
    // case has the same weights byte by byte: no character of it can stand
    // for several upper-case ones, and no byte of other characters weighs alike.
    bool matchesSound(const QString &text, const QByteArray &bytes, bool open, bool skipsCharacters) const
    {
        if (!m_expansions.isEmpty() && skipsCharacters)
            return false;
        const QString upper = QLocale().toUpper(text);
        for (const QString &expansion : m_expansions) {
            if (upper.contains(expansion))
                return false;
            for (qsizetype n = 1; open && n < expansion.size(); ++n)
                if (upper.endsWith(QStringView(expansion).left(n)))
                    return false;
        }
        for (qsizetype i = 0; i < text.size(); ++i)
            if (!weighsAlike(text.at(i), uchar(bytes[i])))
                return false;
        return true;
    }

    // Bytes of the same weight are characters the client takes as equal.
    bool equalWeightsEqual() const
    {
        for (int x = 0; x < 256; ++x)
            for (int y = x + 1; y < 256; ++y)
                if (m_weights[x] == m_weights[y] && m_upper[x] != m_upper[y])
                    return false;
        return true;
    }

    // Upper-casing keeps ASCII as the record manager folds it and every
    // other character beyond ASCII, so that orders agree against ASCII texts.
    bool ordersAlike() const
    {
        for (int b = 0; b < 256; ++b) {
            if (m_upper[b].size() != 1)
                return false;
            const char16_t upper = m_upper[b].at(0).unicode();
            if (b < 0x80 ? upper != m_weights[b] : upper < 0x80)
                return false;
        }
        return true;
    }

private:
    const ByteTable &m_chars;
    const uchar *m_weights;
    std::array<QString, 256> m_upper;
    QStringList m_expansions;
};

TBTRVTerm stringTerm(quint8 type, int offset, quint8 comparison, const QByteArray &value)
{
    TBTRVTerm term;
    term.Type = type;
    term.Offset = quint16(offset);
    term.Comparison = comparison;
    term.Value = value;
    return term;
}

// The value of a comparison over the field's whole length.
QByteArray wholeValue(TBTRVDataType type, const QByteArray &bytes, int size)
{
    if (type == btString)
        return bytes.left(size).leftJustified(size, ' ');
    if (type == btLString) {
        const QByteArray chars = bytes.left(size - 1);
        return (char(chars.size()) + chars).leftJustified(size, '\0');
    }
    return bytes.left(size).leftJustified(size, '\0');
}

bool isOrdering(quint8 op)
{
    return op == TBTRVTerm::Greater || op == TBTRVTerm::Less || op == TBTRVTerm::GreaterOrEqual
        || op == TBTRVTerm::LessOrEqual;
}

quint8 widened(quint8 op)
{
    if (op == TBTRVTerm::Greater)
        return TBTRVTerm::GreaterOrEqual;
    return op == TBTRVTerm::Less ? quint8(TBTRVTerm::LessOrEqual) : op;
}

} // namespace

bool LocaleOrdersByCode()
{
    return QLocale().language() == QLocale::C;
}

bool StringOrderAgrees(const TBTRVTextConversion &text, bool caseInsensitive, bool noPartialCompare)
{
    ByteTable chars;
    return !caseInsensitive && (noPartialCompare || LocaleOrdersByCode()) && text.ByteTable(chars)
        && asciiTransparent(chars);
}

TBTRVTerm WriteStringTerm(const TBTRVField &field, quint8 op, const QString &text, const TBTRVTermContext &context)
{
    ByteTable chars;
    if (!context.Text || !context.Text->ByteTable(chars))
        return TBTRVTerm::AcceptAll();
    const TBTRVDataType type = field.DataType();
    const int size = field.Size();
    const int capacity = type == btLString ? size - 1 : size;
    const int start = field.Offset() + (type == btLString ? 1 : 0);
    const quint8 wholeType = ExtendedTypeCode(type);

    // "?" at the front skip characters; the compared text ends at the next wildcard
    const bool partial = !context.NoPartialCompare
        && (text.contains(u'*') || text.contains(u'?'));
    int skip = 0;
    QString literal = text;
    if (partial) {
        while (skip < text.size() && text.at(skip) == u'?')
            ++skip;
        literal = text.mid(skip);
        const qsizetype star = literal.indexOf(u'*'), any = literal.indexOf(u'?');
        literal.truncate(star < 0 ? any : (any < 0 ? star : qMin(star, any)));
    }
    bool exact = true;
    const QByteArray bytes = context.Text->ConvertText(literal, &exact);
    if (!exact || !encodedUniquely(literal, bytes, chars))
        return TBTRVTerm::AcceptAll();
    if (bytes.contains('\0') && (type == btZString || type == btVarChar))
        return TBTRVTerm::AcceptAll();

    // ignoring case: ASCII folding, or the key's collating sequence
    quint8 flags = 0;
    const uchar *weights = nullptr;
    if (context.CaseInsensitive) {
        if (context.FieldHasACS && !context.AcsTable)
            return TBTRVTerm::AcceptAll();
        flags = context.FieldHasACS ? TBTRVTerm::UseACS : TBTRVTerm::IgnoreCase;
        weights = context.FieldHasACS ? context.AcsTable : asciiUpper();
    }
    const CaseFolding folding(chars, weights ? weights : asciiUpper());
    // the record manager takes the collating sequence of a key at the term's offset
    const bool shifted = partial ? (skip > 0 || type == btLString) : false;
    if (flags == TBTRVTerm::UseACS && shifted)
        return TBTRVTerm::AcceptAll();

    if (op == TBTRVTerm::Equal) {
        if (partial) {
            const QByteArray prefix = bytes.left(qMax(0, capacity - skip));
            if (prefix.isEmpty() || (weights && !folding.matchesSound(literal, bytes, true, skip > 0)))
                return TBTRVTerm::AcceptAll();
            return stringTerm(0, start + skip, op | flags, prefix);
        }
        if (weights && !folding.matchesSound(literal, bytes, type == btString, false))
            return TBTRVTerm::AcceptAll();
        if (type == btString) {
            // values are read trimmed: a prefix comparison also takes those
            // padded with zeros or control characters
            if (bytes.isEmpty())
                return TBTRVTerm::AcceptAll();
            return stringTerm(0, start, op | flags, bytes.left(capacity));
        }
        return stringTerm(wholeType, field.Offset(), op | flags, wholeValue(type, bytes, size));
    }

    if (op == TBTRVTerm::NotEqual) {
        // a text longer than the field, or one a trimmed value cannot end
        // with, differs from every value
        if (partial || bytes.size() > capacity || (weights && !folding.equalWeightsEqual())
            || (type == btString && !bytes.isEmpty() && uchar(bytes.back()) <= ' '))
            return TBTRVTerm::AcceptAll();
        return stringTerm(wholeType, field.Offset(), op | flags, wholeValue(type, bytes, size));
    }

    if (!isOrdering(op) || (!context.NoPartialCompare && !LocaleOrdersByCode()) || !asciiTransparent(chars)
        || !printableAscii(literal) || (weights && (context.FieldHasACS || !folding.ordersAlike())))
        return TBTRVTerm::AcceptAll();
    const bool below = op == TBTRVTerm::Less || op == TBTRVTerm::LessOrEqual;
    if (partial || type == btString) {
        // bytes past the end of a shorter text are only defined as padding of btString
        const QByteArray prefix = bytes.left(qMax(0, capacity - skip));
        if (prefix.isEmpty() || (partial && below && type != btString && shifted))
            return TBTRVTerm::AcceptAll();
        return stringTerm(0, start + skip, widened(op) | flags, prefix);
    }
    const quint8 comparison = bytes.size() > capacity ? widened(op) : op;
    return stringTerm(wholeType, field.Offset(), comparison | flags, wholeValue(type, bytes, size));
}

/*
 * Converts lengths between tenths of a millimetre and device pixels, keeps margins and paper
 * settings that report each real change through their OnChange callbacks, and parses page lists.
 * The page settings forward their margins' changes to their own Changed, so one listener on the
 * settings hears both. A page list is kept as "first,last" strings and turned into numbers only
 * when a range is read.
 */
#include "printing/pagegeometry.h"

#include "platform/core/exceptions.h"

#include <cmath>

namespace {

// Rounds to the nearest integer, halves to even (the default rounding mode).
int roundHalfEven(long double value)
{
    return int(std::nearbyintl(value));
}

int toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // An empty end, as in "3-", fails here, so a bad page list surfaces only when GetRange reads
    // it.
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// Leading and trailing blanks and control characters.
QString trimmed(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] <= QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] <= QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

} // namespace

int UnitToDevice(int value, int pixelsPerInch)
{
    // Dividing by 254 (tenths of a millimetre per inch) comes first: 127 at 1 dpi is exactly 0.5
    // and rounds to 0, while 381 gives 1.5 and rounds to 2.
    return roundHalfEven(static_cast<long double>(value) / 254 * pixelsPerInch);
}

int DeviceToUnit(int value, int pixelsPerInch)
{
    return roundHalfEven(static_cast<long double>(value) / pixelsPerInch * 254);
}

void TdsMargins::SetValue(int index, qint32 value)
{
    if (index < 0 || index >= int(m_values.size()) || m_values[index] == value)
        return;
    m_values[index] = value;
    Changed();
}

void TdsMargins::Assign(const TdsMargins &source)
{
    m_values = source.m_values;
}

void TdsMargins::Changed()
{
    if (OnChange)
        OnChange(this);
}

TdsPageSettings::TdsPageSettings()
{
    // Sends every real margin change on to this object's Changed; the captured this stays valid
    // because the margins are a member and neither class can be copied.
    m_margins.OnChange = [this](TdsMargins *) { Changed(); };
}

void TdsPageSettings::SetPageSize(TPaperSize value)
{
    if (value == m_pageSize)
        return;
    m_pageSize = value;
    // Width and height are replaced before Changed, so the listener sees the new size; psCustom
    // keeps the previous width and height.
    ApplyPaperSize();
    Changed();
}

void TdsPageSettings::SetPageWidth(qint32 value)
{
    if (value == m_pageWidth)
        return;
    m_pageWidth = value;
    Changed();
}

void TdsPageSettings::SetPageHeight(qint32 value)
{
    if (value == m_pageHeight)
        return;
    m_pageHeight = value;
    Changed();
}

void TdsPageSettings::SetOrientation(TPaperOrientation value)
{
    if (value == m_orientation)
        return;
    m_orientation = value;
    Changed();
}

qint32 TdsPageSettings::OrientedWidth() const
{
    // Landscape swaps the stored width and height when they are read, so A4 in landscape gives
    // 2970 x 2100 while 2100 x 2970 stays stored.
    return m_orientation == poPortrait ? m_pageWidth : m_pageHeight;
}

qint32 TdsPageSettings::OrientedHeight() const
{
    return m_orientation == poPortrait ? m_pageHeight : m_pageWidth;
}

qint32 TdsPageSettings::PrintableWidth() const
{
    // Zero or negative when the side margins are as wide as the paper or wider; CheckMargins
    // raises on that.
    return OrientedWidth() - m_margins.Left() - m_margins.Right();
}

void TdsPageSettings::Assign(const TdsPageSettings &source)
{
    m_pageSize = source.m_pageSize;
    m_pageWidth = source.m_pageWidth;
    m_pageHeight = source.m_pageHeight;
    m_orientation = source.m_orientation;
    // Assign copies only the values, so no OnChange fires on either side and the margins stay
    // bound to this object's Changed.
    m_margins.Assign(source.m_margins);
}

void TdsPageSettings::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TdsPageSettings::ApplyPaperSize()
{
    if (m_pageSize == psCustom)
        return;
    // Every enum value up to psCustom has an entry in PaperSizes, and psCustom has already
    // returned.
    m_pageWidth = PaperSizes[m_pageSize].Width;
    m_pageHeight = PaperSizes[m_pageSize].Height;
}

TPagesToPrint::TPagesToPrint(const QString &text)
{
    // All spaces are removed after trimming, so " 1, 5,9 - 11 " gives the pieces "1", "5" and
    // "9-11".
    QStringList pieces = trimmed(text).remove(QLatin1Char(' ')).split(QLatin1Char(','));
    // Only the rest after the last comma is dropped when empty.
    if (pieces.last().isEmpty())
        pieces.removeLast();
    for (const QString &piece : std::as_const(pieces)) {
        const qsizetype dash = piece.indexOf(QLatin1Char('-'));
        // "5" is stored as "5,5" and "9-11" as "9,11"; only the first dash splits, so "9-11-12"
        // becomes "9,11-12", whose end fails to convert.
        m_ranges.append(dash < 0 ? piece + QLatin1Char(',') + piece
                                 : piece.left(dash) + QLatin1Char(',') + piece.mid(dash + 1));
    }
}

void TPagesToPrint::GetRange(int index, int &first, int &last) const
{
    if (index < 0 || index >= m_ranges.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    const QString &range = m_ranges[index];
    // The constructor puts a comma in every stored range, so the split always finds one.
    const qsizetype comma = range.indexOf(QLatin1Char(','));
    first = toInteger(range.left(comma));
    last = toInteger(range.mid(comma + 1));
}

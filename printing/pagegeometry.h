#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// Every length of the printing subsystem is an integer number of tenths
// of a millimetre; device pixels appear only when drawing.

enum TPaperSize : quint8 { psA4, psA5, psA3, psFanfold210x12in, psLetter, psLegal, psCustom };

enum TPaperOrientation : quint8 { poPortrait, poLandscape };

struct TPaperSizeInfo
{
    qint32 Width;
    qint32 Height;
    QLatin1String Name;
};

inline constexpr std::array<TPaperSizeInfo, psCustom + 1> PaperSizes = {{
    {2100, 2970, QLatin1String("A4")},
    {1480, 2100, QLatin1String("A5")},
    {2970, 4200, QLatin1String("A3")},
    {2100, 3048, QLatin1String("Fanfold 210 x 12\"")},
    {2159, 2794, QLatin1String("Letter 8.5 x 11 in")},
    {2159, 3556, QLatin1String("Legal 8.5 x 14 in")},
    {1000, 1000, QLatin1String("Custom size")},
}};

// Conversions between tenths of a millimetre and device pixels at a
// resolution in dots per inch (above 0): the division comes first, and the
// result is rounded to the nearest integer, halves to even.
int UnitToDevice(int value, int pixelsPerInch);
int DeviceToUnit(int value, int pixelsPerInch);

class TdsMargins
{
public:
    enum Index { miLeft, miTop, miRight, miBottom, miHeaderFromEdge, miFooterFromEdge };

    TdsMargins() = default;
    TdsMargins(const TdsMargins &) = delete;
    TdsMargins &operator=(const TdsMargins &) = delete;
    virtual ~TdsMargins() = default;

    qint32 Left() const { return m_values[miLeft]; }
    qint32 Top() const { return m_values[miTop]; }
    qint32 Right() const { return m_values[miRight]; }
    qint32 Bottom() const { return m_values[miBottom]; }
    qint32 HeaderFromEdge() const { return m_values[miHeaderFromEdge]; }
    qint32 FooterFromEdge() const { return m_values[miFooterFromEdge]; }

    void SetLeft(qint32 value) { SetValue(miLeft, value); }
    void SetTop(qint32 value) { SetValue(miTop, value); }
    void SetRight(qint32 value) { SetValue(miRight, value); }
    void SetBottom(qint32 value) { SetValue(miBottom, value); }
    void SetHeaderFromEdge(qint32 value) { SetValue(miHeaderFromEdge, value); }
    void SetFooterFromEdge(qint32 value) { SetValue(miFooterFromEdge, value); }

    // Stores the value and runs Changed when it differs; an index outside
    // the six does nothing.
    void SetValue(int index, qint32 value);

    // Copies the six values without running Changed.
    void Assign(const TdsMargins &source);

    virtual void Changed();

    std::function<void(TdsMargins *sender)> OnChange;

private:
    std::array<qint32, 6> m_values{};
};

class TdsPageSettings
{
public:
    TdsPageSettings();
    TdsPageSettings(const TdsPageSettings &) = delete;
    TdsPageSettings &operator=(const TdsPageSettings &) = delete;
    virtual ~TdsPageSettings() = default;

    TPaperSize PageSize() const { return m_pageSize; }
    qint32 PageWidth() const { return m_pageWidth; }
    qint32 PageHeight() const { return m_pageHeight; }
    TPaperOrientation Orientation() const { return m_orientation; }
    TdsMargins &Margins() { return m_margins; }
    const TdsMargins &Margins() const { return m_margins; }

    // Each runs Changed only for a value that differs; a new PageSize takes
    // its width and height from PaperSizes unless it is psCustom.
    void SetPageSize(TPaperSize value);
    void SetPageWidth(qint32 value);
    void SetPageHeight(qint32 value);
    void SetOrientation(TPaperOrientation value);

    qint32 OrientedWidth() const;
    qint32 OrientedHeight() const;
    qint32 PrintableWidth() const;

    // Copies size, orientation and margins as they are, running no Changed.
    void Assign(const TdsPageSettings &source);

    virtual void Changed();

    std::function<void(TdsPageSettings *sender)> OnChange;

private:
    void ApplyPaperSize();

    TPaperSize m_pageSize = psA4;
    qint32 m_pageWidth = PaperSizes[psA4].Width;
    qint32 m_pageHeight = PaperSizes[psA4].Height;
    TPaperOrientation m_orientation = poPortrait;
    TdsMargins m_margins;
};

// The pages from First to Last, both included.
struct TPageRange
{
    int First = 0;
    int Last = 0;
    bool operator==(const TPageRange &) const = default;
};

// A page list such as "1,5,6,9-11": ranges of 1-based pages in the order
// given. Construction accepts any text; reading a range whose ends are not
// numbers raises EConvertError.
class TPagesToPrint
{
public:
    explicit TPagesToPrint(const QString &text);

    int Count() const { return int(m_ranges.size()); }
    void GetRange(int index, int &first, int &last) const;

private:
    QStringList m_ranges; // "first,last"
};

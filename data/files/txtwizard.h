#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollBar;

// One column of a text file as the text table wizard describes it: its
// width in characters, its type (an index into TxtWizardTypeNames) and name.
struct TTxtColumn
{
    int Width = 0;
    quint8 TypeIndex = 0;
    QString Name;
};

// "Text", "Integer", "Float", "Currency", "Boolean", "Date", "Time".
const QStringList &TxtWizardTypeNames();

// The preview of a text file in the text table wizard: the file's lines in a
// monospaced font under a header strip, column breaks of a fixed-width file
// set and cleared by clicks on the ruler, and the columns of a delimited
// file measured. The columns it holds become the table's fields. Scroll
// bars belong to the form; UpdateScrollBars sets them up.
//
// ViewMode: 0 the plain lines, 1 fixed width with its breaks, 2 delimited
// fields, 3 fixed-width columns, 4 delimited columns (3 and 4 select a
// column by a click).
class TTxtWizard : public QWidget
{
    Q_OBJECT

public:
    // The longest line measured; a longer one is cut for the preview.
    static constexpr int MaxLineLength = 1 << 20;

    explicit TTxtWizard(QWidget *parent = nullptr);

    int HeaderHeight() const { return m_headerHeight; }
    void SetHeaderHeight(int height);
    // Double quotes enclose delimited values (and their delimiters).
    bool CsvFormat() const { return m_csvFormat; }
    void SetCsvFormat(bool csvFormat) { m_csvFormat = csvFormat; }
    std::function<void()> OnActiveColumnChange;

    // Reads the file's lines; raises EStreamError when it cannot be read.
    void LoadFile(const QString &fileName);
    // 0 unknown, 1 fixed width, 2 delimited (DelimiterChar set).
    int DetectFileType();
    // MaxWidth from the lines (or from the columns once there are some), no breaks.
    void ResetBreaks();
    void GuessBreaks();
    void BuildFixedColumns();
    void MeasureColumns();
    // The name a column gets when the columns are built.
    QString ColumnName(int index, const QString &currentName) const;
    void UpdateScrollBars(QScrollBar *horizontal, QScrollBar *vertical) const;

    const QStringList &Lines() const { return m_lines; }
    bool HasHeader() const { return m_hasHeader; }
    // Takes the first line out as the header, or puts it back.
    void SetHasHeader(bool hasHeader);
    const QString &HeaderText() const { return m_headerText; }
    QChar DelimiterChar() const { return m_delimiterChar; }
    void SetDelimiterChar(QChar delimiter) { m_delimiterChar = delimiter; }
    int ViewMode() const { return m_viewMode; }
    void SetViewMode(int mode);
    int LeftChar() const { return m_leftChar; }
    void SetLeftChar(int leftChar);
    int TopLine() const { return m_topLine; }
    void SetTopLine(int topLine);
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    int MaxWidth() const { return m_maxWidth; }
    // Whether a column starts at the 0-based position (never at 0).
    const QList<bool> &Breaks() const { return m_breaks; }
    QList<TTxtColumn> &Columns() { return m_columns; }
    const QList<TTxtColumn> &Columns() const { return m_columns; }
    int ActiveColumn() const { return m_activeColumn; }
    void SetActiveColumn(int column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void MeasureFont();
    // Columns from widths: a column that stands where it stood keeps the
    // name the user gave it; types stay with their places.
    void SetColumns(const QList<int> &widths);
    int ColumnStart(int index) const;
    int TextX(int position) const { return (position - m_leftChar) * m_charWidth; }
    void PaintRuler(class QPainter &painter) const;
    void PaintColumnHeads(QPainter &painter) const;
    void PaintLines(QPainter &painter) const;
    void PaintFields(QPainter &painter) const;
    void PaintActiveColumn(QPainter &painter) const;

    int m_headerHeight = 30;
    bool m_csvFormat = false;
    QStringList m_lines;
    bool m_hasHeader = false;
    QString m_headerText;
    QChar m_delimiterChar;
    int m_viewMode = 0;
    int m_leftChar = 0;
    int m_topLine = 0;
    int m_charWidth = 8;
    int m_lineHeight = 16;
    int m_maxWidth = 0;
    QList<bool> m_breaks;
    QList<TTxtColumn> m_columns;
    QStringList m_builtNames;   // the names the columns were given when built
    int m_activeColumn = 0;
};

#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>

class QIODevice;
class TDBGridEh;
class TField;

// The separator every new delimited writer starts with.
extern QChar CSVDefaultSeparator;

// A font as the grid draws it: the face, and the colour of its text.
struct TExportFont
{
    QFont Font;
    QColor Color;
};

// What a writer knows of one exported grid column.
struct TColumnEh
{
    TField *Field = nullptr;
    int Width = 0;                 // pixels
    Qt::Alignment Alignment = Qt::AlignLeft;
    TExportFont Font;
    QColor Color;                  // the cells' background
    struct
    {
        QString Caption;
        Qt::Alignment Alignment = Qt::AlignLeft;
        TExportFont Font;
        QColor Color;
    } Title;
};

// How one data cell is written: filled from its column for every record.
struct TColCellParamsEh
{
    QString Text;
    Qt::Alignment Alignment = Qt::AlignLeft;
    TExportFont Font;
    QColor Background;
};

// Base of the grid export writers. A run walks every record of the grid's
// dataset and calls the hooks: the header, the title row (when the grid
// shows titles), a data row with its cells per record, and the trailer.
// The grid's visible columns are written in the order the user sees them.
//
// Records are read beside the current one: the dataset's current record, a
// record left in edit and the grid's scroll position stay as they are.
// SaveToFile writes the file whole or not at all: a failed run leaves no
// file, and an existing file as it was.
class TDBGridEhExport
{
public:
    TDBGridEhExport() = default;
    virtual ~TDBGridEhExport() = default;
    TDBGridEhExport(const TDBGridEhExport &) = delete;
    TDBGridEhExport &operator=(const TDBGridEhExport &) = delete;

    TDBGridEh *DBGridEh = nullptr;

    void SaveToFile(const QString &fileName);
    void WriteToStream(QIODevice &stream);

    // The columns a run exports, in display order.
    static QList<TColumnEh> ExportedColumns(const TDBGridEh &grid);
    // A font's size in whole points as the grid shows it.
    static int PointSize(const QFont &font);

protected:
    // Called once the grid is checked, before the header.
    virtual void StartRun(const QList<TColumnEh> &columns) {}
    virtual void WriteHeader() {}
    virtual void WriteTrailer() {}
    virtual void WriteTitleRow(const QList<TColumnEh> &columns) {}
    virtual void WriteDataRow(const QList<TColumnEh> &columns);
    virtual void WriteCell(const TColumnEh &column, const TColCellParamsEh &params) {}

    bool TitlesShown() const;
    // 0-based number of the record being written.
    qint64 RecordNo() const { return m_recordNo; }

    // Output, buffered, into the run's stream.
    void Write(const QByteArray &bytes) { Written(std::copy(bytes.cbegin(), bytes.cend(), Room(bytes.size()))); }
    void Write(const char *text) { Write(QByteArray::fromRawData(text, qsizetype(std::strlen(text)))); }
    void Write(char c)
    {
        char *to = Room(1);
        *to = c;
        Written(to + 1);
    }
    void WriteUtf8(QStringView text);
    void WriteLine(const QByteArray &bytes) { Write(bytes); Write("\r\n"); }
    // Room for at most n more bytes at the end of the output; Written keeps
    // what was put there up to end.
    char *Room(qsizetype n)
    {
        if (m_used + n > m_buffer.size())
            Grow(n);
        return m_buffer.data() + m_used;
    }
    void Written(const char *end)
    {
        m_used = end - m_buffer.constData();
        if (m_used >= flushSize)
            Flush();
    }
    // Puts text as UTF-8 at to; gives the end of what it put (3 bytes a UTF-16 unit at most).
    char *PutUtf8(char *to, QStringView text);
    // A field's display text as UTF-8 where it is made without a QString
    // (TField::DisplayUtf8); false where DisplayText must make it.
    bool DisplayUtf8(const TField &field, QByteArrayView &text);

private:
    static constexpr qsizetype flushSize = 1 << 16;
    void Grow(qsizetype n);
    void Flush();
    void WriteRecords(const QList<TColumnEh> &columns);

    QIODevice *m_stream = nullptr;
    QByteArray m_buffer;      // written up to m_used; the rest is room
    qsizetype m_used = 0;
    QStringEncoder m_utf8{QStringEncoder::Utf8};
    bool m_pendingHalf = false;   // the encoder holds the first half of a pair from the last text
    std::array<char, 64> m_textRoom;
    QList<TColCellParamsEh> m_cellParams;
    qint64 m_recordNo = -1;
};

// Tab-separated text, offered as "Fixed length": one line per title row and
// record, CR LF between lines and none after the last. A tab, CR, LF or
// backslash inside a value is written as \t, \r, \n or \\, so every line
// stays one row and a reader can restore the value.
class TDBGridEhExportAsText : public TDBGridEhExport
{
protected:
    void StartRun(const QList<TColumnEh> &columns) override;
    void WriteTitleRow(const QList<TColumnEh> &columns) override;
    void WriteDataRow(const QList<TColumnEh> &columns) override;

    void WriteRowSeparator();
    virtual void WriteCellSeparator();
    virtual void WriteValue(const QString &text);
    // The same for a text given as UTF-8.
    virtual void WriteValue(QByteArrayView utf8);

    bool m_firstRow = true;
    bool m_firstCell = true;
};

// Delimited text: every value in double quotes, quotes inside doubled,
// separated by Separator; lines as in the tab-separated text.
class TDBGridEhExportAsCSV : public TDBGridEhExportAsText
{
public:
    TDBGridEhExportAsCSV();

    QChar Separator;

protected:
    void StartRun(const QList<TColumnEh> &columns) override;
    void WriteCellSeparator() override;
    void WriteValue(const QString &text) override;
    void WriteValue(QByteArrayView utf8) override;

private:
    QByteArray m_separator;
};

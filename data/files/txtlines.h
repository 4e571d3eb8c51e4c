#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

// The lines of a text table, kept as the file's own bytes: the lines of a
// loaded file point into one buffer, where a changed line is written over
// its old bytes when it fits them; other changed and added lines hold
// their own. A file is read as UTF-8, or as windows-1252 when its bytes are not
// UTF-8, and written back in the same code page with the same line break
// (LF or CR LF) and byte-order mark, so lines nobody changed keep their
// bytes.
//
// Every line has an id of its own, given when it is read or added and kept
// while lines before it come and go: ids grow in line order, so a line is
// found by its id in logarithmic time.
class TTxtLines
{
public:
    // Replaces the lines with those of a file. Raises EStreamError when the
    // file cannot be read.
    void LoadFromFile(const QString &fileName);
    // Writes header (unless empty) and the lines, whole or not at all.
    // Raises EStreamError when the file cannot be written.
    void SaveToFile(const QString &fileName, const QString &header) const;

    qsizetype Count() const { return m_lines.size(); }
    bool IsEmpty() const { return m_lines.isEmpty(); }
    QString Line(qsizetype index) const;
    // Raises EDatabaseError when the file's code page cannot hold the text.
    void SetLine(qsizetype index, const QString &line);
    void Append(const QString &line);
    void Insert(qsizetype index, const QString &line);
    void Remove(qsizetype index);
    // The line's id, and the index of the line with that id (-1 when none has it).
    qint64 Id(qsizetype index) const { return m_ids.at(index); }
    qsizetype IndexOfId(qint64 id) const;
    void Clear();
    // Removes and returns the first line.
    QString TakeFirst();

    // A copy of a line's bytes, to put it back as it was.
    QByteArray RawLine(qsizetype index) const;
    void SetRawLine(qsizetype index, const QByteArray &bytes);
    // Puts a removed line back where it was, with its id.
    void InsertRaw(qsizetype index, const QByteArray &bytes, qint64 id);

    // The name of the code page lines are kept in ("UTF-8", "windows-1252").
    QString Encoding() const;

private:
    // The line in the file's code page, valid until the next call.
    QByteArrayView encode(const QString &line) const;
    // The text of the line set or added last, which is read again right
    // after (a dataset reads the record it posted) without decoding it.
    void keepText(qsizetype index, const QString &line);
    void forgetText();

    QByteArray m_buffer;
    QList<QByteArray> m_lines;
    QList<qint64> m_ids;
    qint64 m_nextId = 0;
    bool m_idsOrdered = true;   // false once a new line was inserted among the others
    bool m_utf8 = true;
    bool m_byteOrderMark = false;
    QByteArray m_lineBreak = "\n";
    // made in place: a converter moved into another loses its error state
    mutable std::optional<QStringDecoder> m_decoder;
    mutable std::optional<QStringEncoder> m_encoder;
    mutable QByteArray m_scratch;   // where a changed line is encoded before it is kept
    qint64 m_keptId = -1;           // the line whose text m_keptText holds, -1 for none
    QString m_keptText;
};

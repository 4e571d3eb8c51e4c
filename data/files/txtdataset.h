#pragma once

#include "data/files/txtfields.h"
#include "data/files/txtlines.h"
#include "foundation/dbfilter.h"
#include "platform/core/exceptions.h"
#include "platform/dataset/dataset.h"

#include <functional>

TARVEL_EXCEPTION(ETxtException, EDatabaseError)

class TTxtRecordBuffer;

// A dataset whose records are the lines of a text file, delimited or fixed
// width. The whole file is held in memory; a record keeps its line and
// turns the text of a field into a typed value (and back) only when the
// field is read or written, through the dataset's own separators, date and
// time masks, number formats and Boolean texts.
//
// Writing a record rebuilds its line field by field: fields nobody changed
// keep their text exactly as the file had it, values beyond the defined
// fields stay too. A post that would make a line that reads back as a
// different row (a line break, an unquoted delimiter, a value longer than
// its slot, a character the file's code page lacks) is refused.
//
// With IsMemory the rows live only in Lines: opening reads no file.
//
// Bookmarks are the lines' ids (TTxtLines::Id): a bookmark stays with its
// row while rows before it are deleted.
class TdsTxtDataset : public TDataSet
{
    Q_OBJECT

public:
    using TOnFieldDataCorrect = std::function<void(TField *Field, const TTxtField &TxtField, QString &s)>;

    explicit TdsTxtDataset(QObject *owner = nullptr);
    ~TdsTxtDataset() override;

    // Writes the file on closing when rows changed since it was read or saved.
    bool AutoSave() const { return m_autoSave; }
    void SetAutoSave(bool autoSave) { m_autoSave = autoSave; }
    // No editing and no saving; changes only while the dataset is closed.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    TTxtFields &TxtFields() { return m_txtFields; }
    const TTxtFields &TxtFields() const { return m_txtFields; }
    void SetTxtFields(const TTxtFields &fields) { m_txtFields.Assign(fields); }
    TTxtFileType FileType() const { return m_fileType; }
    void SetFileType(TTxtFileType fileType) { m_fileType = fileType; }
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar delimiter) { m_delimiter = delimiter; }
    TTxtFileOptions Options() const { return m_options; }
    void SetOptions(TTxtFileOptions options) { m_options = options; }
    bool IsMemory() const { return m_isMemory; }
    void SetIsMemory(bool isMemory) { m_isMemory = isMemory; }
    // Double-quote quoting of delimited values.
    bool CsvFormat() const { return m_csvFormat; }
    void SetCsvFormat(bool csvFormat) { m_csvFormat = csvFormat; }
    // The separators of numbers in the file; character 0 as the decimal
    // separator stands for the system's.
    QChar ThousandSeparator() const { return m_thousandSeparator; }
    void SetThousandSeparator(QChar separator) { m_thousandSeparator = separator; }
    QChar DecimalSeparator() const { return m_decimalSeparator; }
    void SetDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }
    const QString &FloatFormat() const { return m_floatFormat; }
    void SetFloatFormat(const QString &format) { m_floatFormat = format; }
    const QString &CurrencyFormat() const { return m_currencyFormat; }
    void SetCurrencyFormat(const QString &format) { m_currencyFormat = format; }
    // Masks for reading and formats for writing dates and times.
    const QString &DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString &format) { m_dateFormat = format; }
    const QString &TimeFormat() const { return m_timeFormat; }
    void SetTimeFormat(const QString &format) { m_timeFormat = format; }
    // Kept and copied with the table's settings; reading and writing ignore them.
    const QString &EmptyDate() const { return m_emptyDate; }
    void SetEmptyDate(const QString &text) { m_emptyDate = text; }
    const QString &EmptyTime() const { return m_emptyTime; }
    void SetEmptyTime(const QString &text) { m_emptyTime = text; }
    const QString &BoolTrue() const { return m_boolTrue; }
    void SetBoolTrue(const QString &text) { m_boolTrue = text; }
    const QString &BoolFalse() const { return m_boolFalse; }
    void SetBoolFalse(const QString &text) { m_boolFalse = text; }

    // May change a field's text after it is read from a record and before
    // it is converted / after it is formatted and before it is stored.
    TOnFieldDataCorrect OnGetFieldDataCorrect;
    TOnFieldDataCorrect OnSetFieldDataCorrect;

    // The records, one per line, without the header.
    TTxtLines &Lines() { return m_lines; }
    const TTxtLines &Lines() const { return m_lines; }
    const QString &HeaderLine() const { return m_headerLine; }
    void SetHeaderLine(const QString &line) { m_headerLine = line; }

    // Writes the header (with tfoHeader; the field names when the table has
    // rows but no header yet) and every line to FileName, whole or not at
    // all; nothing when ReadOnly.
    void SaveTable();
    // Reads the file again, dropping the changes not saved yet; an open
    // dataset stays open.
    void Reload();

    void SetFilterText(const QString &text) override;
    void SetFilterOptions(TFilterOptions options) override;
    void SetRecNo(int recNo) override;
    bool IsSequenced() const override { return !Filtered(); }
    bool GetRecordAt(int index, TRecordBuffer &buffer) override;
    bool BookmarkValid(const TBookmark &bookmark) override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return m_cursorOpen; }
    void InternalInitFieldDefs() override;
    void InternalFirst() override { m_currentLine = -1; }
    void InternalLast() override { m_currentLine = int(m_lines.Count()); }
    TGetResult GetRecord(TRecordBuffer &buffer, TGetMode getMode, bool doCheck) override;
    bool GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value) override;
    void SetFieldData(TField *field, TRecordBuffer &buffer, const QVariant &value) override;
    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    void InternalInitRecord(TRecordBuffer &buffer) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalGotoBookmark(const TBookmark &bookmark) override;
    void InternalSetToRecord(TRecordBuffer &buffer) override;
    std::unique_ptr<TRecordBuffer> InternalGetOldRecord() override;
    bool GetCanModify() const override { return !m_readOnly; }
    int GetRecordCount() override;
    int GetRecNo() override;
    bool AcceptRecord() override { return m_filter.Evaluate(); }

private:
    void lineToRecord(TTxtRecordBuffer &buffer, int lineIndex) const;
    // Works out where each field stands in the record's line, once.
    void readSpans(const TTxtRecordBuffer &buffer) const;
    QString recordToLine(const TTxtRecordBuffer &buffer) const;
    QStringView slotText(const TTxtRecordBuffer &buffer, int index, QString &owned) const;
    QString valueText(const TTxtField &txtField, const QVariant &value) const;
    void checkRecord(const TTxtRecordBuffer &buffer) const;
    QString csvQuote(const QString &value) const;
    QString fieldNamesLine() const;
    TFormatSettings numberSettings() const;
    // Saves after a change of Lines when the options ask for it; when the
    // save fails, undo puts Lines back and the error passes on.
    void changed(const std::function<void()> &undo);
    const TTxtField &txtField(int index) const;

    TTxtFields m_txtFields;
    TTxtLines m_lines;
    QString m_headerLine;
    int m_currentLine = -1;
    bool m_cursorOpen = false;
    bool m_dirty = false;          // Lines differ from what the file holds
    QString m_linesFileName;       // the file Lines were read from or written to
    int m_dataSize = 0;
    TdsDBFilter m_filter;

    bool m_autoSave = false;
    bool m_readOnly = false;
    QString m_fileName;
    TTxtFileType m_fileType = tftDelimiter;
    QChar m_delimiter;
    TTxtFileOptions m_options;
    bool m_isMemory = false;
    bool m_csvFormat = false;
    QChar m_thousandSeparator;
    QChar m_decimalSeparator;
    QString m_floatFormat = QStringLiteral("#0.00##");
    QString m_currencyFormat = QStringLiteral("#0.00##");
    QString m_dateFormat = QStringLiteral("dd.mm.yyyy");
    QString m_timeFormat = QStringLiteral("hh:nn:ss");
    QString m_emptyDate;
    QString m_emptyTime;
    QString m_boolTrue = QStringLiteral("T");
    QString m_boolFalse = QStringLiteral("F");
};

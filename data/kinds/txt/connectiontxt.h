#pragma once

#include "data/files/fileconnection.h"
#include "data/files/filetable.h"

#include <memory>

class TdsTxtDataset;

// One table of a folder of text files: its file and how its lines are read.
class TTxtTable : public TFileTable
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TFileTable::TFileTable;

    TTxtFileType FileType() const { return m_fileType; }
    void SetFileType(TTxtFileType fileType) { m_fileType = fileType; }
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar delimiter) { m_delimiter = delimiter; }
    bool CsvFormat() const { return m_csvFormat; }
    void SetCsvFormat(bool csvFormat) { m_csvFormat = csvFormat; }
    bool TrimStrings() const { return m_trimStrings; }
    void SetTrimStrings(bool trim) { m_trimStrings = trim; }
    TTxtFileOptions Options() const { return m_options; }
    void SetOptions(TTxtFileOptions options) { m_options = options; }
    const QString &FloatFormat() const { return m_floatFormat; }
    void SetFloatFormat(const QString &format) { m_floatFormat = format; }

private:
    // Options as the stream holds them, one bit per option.
    uint OptionBits() const { return uint(m_options.toInt()); }
    void SetOptionBits(uint bits) { m_options = TTxtFileOptions::fromInt(int(bits)); }

    TTxtFileType m_fileType = tftDelimiter;
    QChar m_delimiter;
    bool m_csvFormat = false;
    bool m_trimStrings = false;
    TTxtFileOptions m_options;
    QString m_floatFormat;
};

using TTxtTables = TFileTablesOf<TTxtTable>;

// "Txt Files": a folder of delimited or fixed-width text files as a
// database, one table per defined file. Table tabs read the files; SQL runs
// on the SQL engine over one dataset per table, which alone writes the
// files: once at the end of each statement that changed a table, the whole
// file or nothing. A file changed by another program between statements is
// read again.
class TConnectionTXT : public TFileConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionTXT(QObject *parent = nullptr);
    ~TConnectionTXT() override;

    TTxtTables &Tables() { return m_tables; }
    const TTxtTables &Tables() const { return m_tables; }

    void Assign(const TPersistent &source) override;

    // The folder through the frame's bound box; the tables are edited in place.
    void WriteToFrame(TConnectionParamsFrame *frame) override;
    TConnectionParamsFrame *CreateFrame() override;

    // Frees the statements' datasets (their changes are all written).
    void Close() override;

    // A read-only dataset over the table's file: only statements change files.
    TDataSet *CreateTable(QObject *owner, const QString &tableName) override;
    // The rows the statement inserted, changed or deleted; -1 for other statements.
    int ExecSQL(const QString &sql, const TTarvelParams &params) override;

    QString GetTypeName() const override { return QStringLiteral("Txt Files"); }

protected:
    const TCollection &FileTables() const override { return m_tables; }
    // The engine with every table registered, files changed since read again.
    TSqlEngine &Engine() override;

private:
    struct TCachedTable;

    // A dataset over the table's file, with every setting of the definition.
    std::unique_ptr<TdsTxtDataset> NewDataSet(const TTxtTable &table, QObject *owner);
    void ReleaseEngine();

    TTxtTables m_tables;
    std::vector<std::unique_ptr<TCachedTable>> m_cache;
    std::unique_ptr<TSqlEngine> m_engine;
};

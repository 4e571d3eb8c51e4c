#pragma once

#include "data/connection/connection.h"
#include "data/files/txtfields.h"

#include <QDateTime>

#include <memory>

class TdsTxtDataset;
class TSqlEngine;

// One table of a folder of text files: its file (a name inside the folder)
// and how its lines are read.
class TTxtTable : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TTxtTable(QObject *parent = nullptr);

    TTxtFields &Fields() { return m_fields; }
    const TTxtFields &Fields() const { return m_fields; }
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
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
    QChar ThousandSeparator() const { return m_thousandSeparator; }
    void SetThousandSeparator(QChar separator) { m_thousandSeparator = separator; }
    // 0: the system's
    QChar DecimalSeparator() const { return m_decimalSeparator; }
    void SetDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }
    const QString &FloatFormat() const { return m_floatFormat; }
    void SetFloatFormat(const QString &format) { m_floatFormat = format; }
    const QString &DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString &format) { m_dateFormat = format; }
    const QString &EmptyDate() const { return m_emptyDate; }
    void SetEmptyDate(const QString &text) { m_emptyDate = text; }
    const QString &TimeFormat() const { return m_timeFormat; }
    void SetTimeFormat(const QString &format) { m_timeFormat = format; }
    const QString &EmptyTime() const { return m_emptyTime; }
    void SetEmptyTime(const QString &text) { m_emptyTime = text; }
    const QString &BoolTrue() const { return m_boolTrue; }
    void SetBoolTrue(const QString &text) { m_boolTrue = text; }
    const QString &BoolFalse() const { return m_boolFalse; }
    void SetBoolFalse(const QString &text) { m_boolFalse = text; }

    // The file name without its extension.
    QString TableName() const;

private:
    // Options as the stream holds them, one bit per option.
    uint OptionBits() const { return uint(m_options.toInt()); }
    void SetOptionBits(uint bits) { m_options = TTxtFileOptions::fromInt(int(bits)); }

    TTxtFields m_fields;
    QString m_fileName;
    TTxtFileType m_fileType = tftDelimiter;
    QChar m_delimiter;
    bool m_csvFormat = false;
    bool m_trimStrings = false;
    TTxtFileOptions m_options;
    QChar m_thousandSeparator;
    QChar m_decimalSeparator;
    QString m_floatFormat;
    QString m_dateFormat;
    QString m_emptyDate;
    QString m_timeFormat;
    QString m_emptyTime;
    QString m_boolTrue;
    QString m_boolFalse;
};

class TTxtTables : public TCollectionOf<TTxtTable>
{
public:
    using TCollectionOf<TTxtTable>::TCollectionOf;
    // The table of that name, ignoring case; nullptr when there is none.
    TTxtTable *FindTable(const QString &name) const;
};

// "Txt Files": a folder of delimited or fixed-width text files as a
// database, one table per defined file. Table tabs read the files; SQL runs
// on the SQL engine over one dataset per table, which alone writes the
// files: once at the end of each statement that changed a table, the whole
// file or nothing. A file changed by another program between statements is
// read again.
class TConnectionTXT : public TConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionTXT(QObject *parent = nullptr);
    ~TConnectionTXT() override;

    const QString &Database() const { return m_database; }
    void SetDatabase(const QString &folder) { m_database = folder; }
    TTxtTables &Tables() { return m_tables; }
    const TTxtTables &Tables() const { return m_tables; }

    void Assign(const TPersistent &source) override;

    // The folder through the frame's bound box; the tables are edited in place.
    void WriteToFrame(TConnectionParamsFrame *frame) override;
    TConnectionParamsFrame *CreateFrame() override;

    // Checks that the folder exists.
    void Open() override;
    // Frees the statements' datasets (their changes are all written).
    void Close() override;
    bool GetConnected() const override { return m_connected; }

    void GetTableNames(QStringList &list) override;
    void GetFieldNames(const QString &tableName, QStringList &list) override;
    void GetParams(const QString &sql, TTarvelParams &list) override;
    void GetInfo(QStringList &lines) override;

    TDataSet *CreateQuery(QObject *owner, const QString &sql, const TTarvelParams &params) override;
    // A read-only dataset over the table's file: only statements change files.
    TDataSet *CreateTable(QObject *owner, const QString &tableName) override;
    // The rows the statement inserted, changed or deleted; -1 for other statements.
    int ExecSQL(const QString &sql, const TTarvelParams &params) override;

    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return false; }
    bool IsReadOnly() const override { return true; }
    bool HasNativeEngine() const override { return false; }

    QString GetSelectSQL(const QString &tableName) const override;
    QString QuoteName(const QString &name) const override;
    QString GetDescription() const override { return m_database; }
    QString GetTypeName() const override { return QStringLiteral("Txt Files"); }

    // The folder as the files are opened in it, ending with "/".
    QString Folder();

private:
    struct TCachedTable;

    const TTxtTable &FindTable(const QString &tableName) const;
    // A dataset over the table's file, with every setting of the definition.
    std::unique_ptr<TdsTxtDataset> NewDataSet(const TTxtTable &table, QObject *owner);
    // The engine with every table registered, files changed since read again.
    TSqlEngine &Engine();
    void ReleaseEngine();

    QString m_database;
    TTxtTables m_tables;
    bool m_connected = false;
    std::vector<std::unique_ptr<TCachedTable>> m_cache;
    std::unique_ptr<TSqlEngine> m_engine;
};

#pragma once

#include "data/btrieve/btrvcodepage.h"
#include "data/btrieve/btrvfields.h"
#include "data/btrieve/btrvfilter.h"
#include "data/btrieve/btrvindex.h"
#include "foundation/dbfilter.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"

#include <array>
#include <memory>
#include <vector>

class TBTRVDatabase;
class TBTRVStream;

// Record locking of reads.
enum TLockFlag { tfSingleLock = 0x1, tfMultiLock = 0x2, tfWait = 0x4 };
Q_DECLARE_FLAGS(TLockFlags, TLockFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLockFlags)

// The file-flags word of a file's statistics, bit by bit.
enum TBTIFileFlag : quint16 {
    VarRecs = 0x0001, BlankTrunc = 0x0002, PagePreAlloc = 0x0004, DataCompression = 0x0008,
    FKeyOnly = 0x0010, BalancedIndex = 0x0020, FFree_10 = 0x0040, FFree_20 = 0x0080,
    ReserveDuplicates = 0x0100, IncSystemData = 0x0200, SpecifyKeyNums = 0x0400, UseVats = 0x0800,
    NoSysData = 0x1000,
};
Q_DECLARE_FLAGS(TBTIFileFlags, TBTIFileFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TBTIFileFlags)

// How zero-terminated string fields of a dictionary are read.
enum TZStringOption { soUseZString = 0x1, soCorrectDDFReading = 0x2 };
Q_DECLARE_FLAGS(TZStringOptions, TZStringOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TZStringOptions)

class TBTRVTable;
// Sees every status error before it is raised; clearing RaiseException keeps it quiet.
using TStatusErrorEvent = std::function<void(TBTRVTable *Sender, int Status, bool &RaiseException)>;

// A dataset over one Btrieve file, read and written through the record
// manager: records in the order of an index or in physical order, filtered
// on the client side and (through the extended filter) by the record
// manager, searched by key, ranged by a master link, edited and posted with
// their blob values.
class TBTRVTable : public TDataSet, public TBTRVFilterTable
{
    Q_OBJECT

public:
    static constexpr int KeyBufferSize = 255;
    static constexpr int TransferBufferSize = 12288;

    explicit TBTRVTable(QObject *owner = nullptr);
    ~TBTRVTable() override;

    // --- properties ---
    TACS &ACS() { return m_acs; }
    TBTRVFields &BTRVFields() { return m_btrvFields; }
    const TBTRVFields &BTRVFields() const override { return m_btrvFields; }
    TBTRVIndexes &IndexDefs() { return m_indexDefs; }
    const TBTRVIndexes &IndexDefs() const override { return m_indexDefs; }
    // nullptr: the default database.
    TBTRVDatabase *Database() const { return m_database; }
    void SetDatabase(TBTRVDatabase *database);
    // The database whose client id and dictionary the table uses.
    TBTRVDatabase *EffectiveDatabase() const;
    QString ExtendedFilter() const { return m_extendedFilter.Text(); }
    void SetExtendedFilter(const QString &text);
    TExtendedFilter &ExtendedFilterObject() { return m_extendedFilter; }
    const QString &FileOwner() const { return m_fileOwner; }
    void SetFileOwner(const QString &owner) { m_fileOwner = owner; }
    QString IndexName() const override { return m_indexName; }
    void SetIndexName(const QString &name);
    QString IndexFieldNames() const;
    void SetIndexFieldNames(const QString &names);
    TBTIFileFlags FileFlags() const { return m_fileFlags; }
    void SetFileFlags(TBTIFileFlags flags);
    quint16 PageSize() const { return m_pageSize; }
    void SetPageSize(quint16 size) { m_pageSize = size; }
    bool ForcePageSize() const { return m_forcePageSize; }
    void SetForcePageSize(bool force) { m_forcePageSize = force; }
    TFieldOffsets Offsets() const { return m_offsets; }
    void SetOffsets(TFieldOffsets offsets);
    bool StructFromDDF() const { return m_structFromDDF; }
    void SetStructFromDDF(bool fromDDF) { m_structFromDDF = fromDDF; }
    QString TableName() const override { return m_tableName; }
    void SetTableName(const QString &name);
    bool Exclusive() const { return m_exclusive; }
    void SetExclusive(bool exclusive);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool KeyExclusive() const { return m_keyExclusive; }
    void SetKeyExclusive(bool exclusive);
    TLockFlags LockFlags() const { return m_lockFlags; }
    // tfMultiLock removes tfSingleLock.
    void SetLockFlags(TLockFlags flags);
    TConvertStrings ConvertStrings() const { return m_text.ConvertStrings; }
    void SetConvertStrings(TConvertStrings convert) { m_text.ConvertStrings = convert; }
    TCodePage CPData() const { return m_text.CPData; }
    void SetCPData(TCodePage page) { m_text.CPData = page; }
    TCodePage CPPresentation() const { return m_text.CPPresentation; }
    void SetCPPresentation(TCodePage page) { m_text.CPPresentation = page; }
    TConvertCPEvent &OnConvertCP() { return m_text.OnConvertCP; }
    const QString &MasterFields() const { return m_masterLink.FieldNames(); }
    void SetMasterFields(const QString &names) { m_masterLink.SetFieldNames(names); }
    TDataSource *MasterSource() const { return m_masterLink.DataSource(); }
    // Raises "Circular data link" for a source that would link the table to itself.
    void SetMasterSource(TDataSource *source) { m_masterLink.SetMasterSource(source); }
    TZStringOptions ZStringOptions() const { return m_zStringOptions; }
    void SetZStringOptions(TZStringOptions options) { m_zStringOptions = options; }
    // Records an extended read fetches ahead while browsing (0: none).
    int BlockReadSize() const { return m_blockReadSize; }
    void SetBlockReadSize(int size);
    TStatusErrorEvent OnStatusError;

    // Copies the settings of another table (closed first) and its Active.
    void Assign(const TBTRVTable &source);

    // --- the record manager ---
    // Status of the last call.
    qint16 Status() const { return m_status; }
    // Raises the table's status error for a status that is no success.
    void CheckStatus(qint16 status);
    // The current record's position, 0 when there is none.
    quint32 GetPosition();
    // Reads the record at position into buffer; returns the status.
    qint16 GotoPosition(quint32 position, TRecordBuffer &buffer);
    // The file path given to the record manager.
    const QString &FullPath() const { return m_fullPath; }
    // Number of the current index, -1 for physical order.
    int KeyNumber() const { return m_keyNumber; }
    quint16 LockBias() const { return m_lockBias; }
    int PhysicalRecordLength() const { return m_physicalLength; }
    const TBTRVTextConversion &TextConversion() const override { return m_text; }
    QString ConvertText(const QByteArray &data) const { return m_text.ConvertText(data); }
    QByteArray ConvertText(const QString &text) const { return m_text.ConvertText(text); }
    // A file path for the record manager: a dictionary location with "\"
    // separators, or a drive letter, mapped into the database folder.
    static QString NativePath(const QString &folder, const QString &location);

    // --- keys ---
    // Searches the current index for the values of its first segments:
    // Get Equal (FindKey) or Get Greater or Equal (FindNearest); true when a
    // record was found and passes the filters.
    bool FindKey(const QVariantList &values);
    bool FindNearest(const QVariantList &values);
    // Get Equal (or another search) for values of every segment; moves the
    // cursor only (no events).
    bool FindKeyValues(int operation, const QVariant &values);
    // Builds a key of the current index from values of its first segments.
    QByteArray FillKeyBuffer(const QVariantList &values, int operation) const;
    // A key of the current index for values of its first segments (null
    // ones: no value, or with nullIsEmpty the field's empty value), and the
    // operation that searches it. A value a segment cannot hold whole (a
    // text longer than the field, a number outside its range) is searched
    // where it would stand in the index's order; an equal search for it
    // cannot match.
    struct TKeySearch
    {
        QByteArray Key;
        int Operation = 0;
        bool CanMatch = true;
    };
    TKeySearch KeySearch(const QVariantList &values, int operation, bool nullIsEmpty = false) const;
    // Builds a key from a record's fields: segments 0..count from their
    // values, the others at the extreme of their type for operation.
    QByteArray FillRangeKeyBuffer(TRecordBuffer &record, int operation, int count);
    bool HasRange() const override { return m_rangeActive; }
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) override;
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) override;

    // --- dataset ---
    void SetFilterText(const QString &text) override;
    void SetFiltered(bool filtered) override;
    void SetFilterOptions(TFilterOptions options) override;
    void SetRecNo(int recNo) override;
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const override;
    int ReadRecords(const TBookmark &after, const QList<TRecordBuffer *> &buffers) override;
    std::unique_ptr<QIODevice> CreateBlobStream(TField *field, TBlobStreamMode mode) override;
    TDataSource *GetDataSource() const override { return m_masterLink.DataSource(); }
    static TBookmark PositionBookmark(quint32 position);
    static quint32 BookmarkPosition(const TBookmark &bookmark);

    // --- the extended filter's view ---
    QString ComponentName() const override { return Name(); }
    TDataSet *FilterDataSet() const override { return const_cast<TBTRVTable *>(this); }
    int RecordSize() const override { return m_physicalLength; }
    const uchar *AcsTable(int number) const override;
    int SegmentKeyType(int keyNumber, int segment) const override;

    // For the database.
    void DatabaseDestroyed() { m_database = nullptr; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return m_cursorOpen; }
    void InternalInitFieldDefs() override;
    void InternalFirst() override { m_crack = AtBeginning; }
    void InternalLast() override { m_crack = AtEnd; }
    TGetResult GetRecord(TRecordBuffer &buffer, TGetMode getMode, bool doCheck) override;
    bool GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value) override;
    void SetFieldData(TField *field, TRecordBuffer &buffer, const QVariant &value) override;
    int GetRecordSize() const override { return m_physicalLength; }
    void InternalInitRecord(TRecordBuffer &buffer) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalCancel() override;
    void InternalGotoBookmark(const TBookmark &bookmark) override;
    bool GetCanModify() const override { return !m_readOnly; }
    int GetRecordCount() override;
    int GetRecNo() override;
    bool AcceptRecord() override;
    bool BlobsInStreams() const override { return true; }
    QVariant BlobBytesToValue(const TField *field, const QByteArray &bytes) const override;
    QByteArray BlobValueToBytes(const TField *field, const QVariant &value) const override;

private:
    friend class TBTRVStream;
    friend class TBTRVBlobStream;
    friend class TBTRVLVARStream;
    enum Crack { AtBeginning, AtEnd, OnRecord };

    // the record manager
    qint16 Call(quint16 operation, void *data, quint16 &length, int keyNumber);
    qint16 Call(quint16 operation, QByteArray &data, int keyNumber);
    quint16 Biased(quint16 operation) const { return quint16(operation + m_lockBias); }
    void Stat();
    int SpecificationsEnd() const;
    void ReadStatistics();
    void RebuildIndexDefs();
    void ResolvePath();
    void CloseFile(bool destroying);
    [[noreturn]] void Error(const QString &message) const;

    // reading
    qint16 ReadFirst(TRecordBuffer &buffer);
    qint16 ReadLast(TRecordBuffer &buffer);
    qint16 ReadNext(TRecordBuffer &buffer, bool forward);
    qint16 ReadInto(quint16 operation, TRecordBuffer &buffer, int keyNumber);
    qint16 ReadExtended(bool forward, const char *startCode, TRecordBuffer &buffer);
    bool TakeCached(TRecordBuffer &buffer, bool forward);
    void DropCache();
    bool BlockReading() const { return m_batchSize > 0 || State() == dsBlockRead; }
    void SetBookmarkFromCursor(TRecordBuffer &buffer);
    bool ExtendedFiltering();
    void ReestablishCurrent(const TRecordBuffer &buffer);
    int InsertKeyNumber() const;
    void CheckWrite(qint16 status);
    // Reports a status error: OnStatusError, then EBTRVException.
    void StatusError(qint16 status);

    // writing
    void PostFixed(bool inserting, TRecordBuffer &buffer);
    void UpdateFixedPart(TRecordBuffer &buffer);
    void PostWithStreams(bool inserting, TRecordBuffer &buffer);
    void PostInOneCall(bool inserting, TRecordBuffer &buffer, int total);
    void PostInChunks(bool inserting, TRecordBuffer &buffer);
    void FreePendingStreams();
    TBTRVStream *PendingStream(const TField *field) const;

    // keys and ranges
    const TBTRVIndex *CurrentIndex() const;
    void ApplyIndex();
    bool FindKeyAt(int operation, const QVariantList &values);
    QByteArray KeyOfRecord(const TRecordBuffer &buffer) const;
    qint16 CheckRange(const QByteArray &key, bool forward);
    int CompareKeys(const QByteArray &a, const QByteArray &b, int count) const;
    void MasterChanged();
    void MasterDisabled();
    void ApplyRange();
    void CancelRange();
    bool ScanLocate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options);
    bool SearchLocate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options);

    TBTRVField *BTRVFieldOf(const TField *field) const;
    void ComputeLockBias();

    // settings
    TACS m_acs;
    TBTRVFields m_btrvFields{this};
    TBTRVIndexes m_indexDefs{this};
    TBTRVDatabase *m_database = nullptr;
    TExtendedFilter m_extendedFilter{this};
    TdsDBFilter m_clientFilter{this};
    TMasterDataLink m_masterLink{this};
    QString m_fileOwner;
    QString m_indexName;
    TBTIFileFlags m_fileFlags;
    quint16 m_pageSize = 0;
    bool m_forcePageSize = false;
    TFieldOffsets m_offsets = foAuto;
    bool m_structFromDDF = false;
    QString m_tableName;
    bool m_exclusive = false;
    bool m_readOnly = false;
    bool m_keyExclusive = false;
    TLockFlags m_lockFlags;
    TBTRVTextConversion m_text;
    TZStringOptions m_zStringOptions;
    int m_blockReadSize = 0;

    // the open file
    qint16 m_status = 0;
    std::array<char, 128> m_positionBlock{};
    QByteArray m_keyBuffer;
    int m_keyNumber = -1;
    Crack m_crack = AtBeginning;
    bool m_lastForward = true;
    bool m_reuseActive = false;
    QString m_fullPath;
    QByteArray m_statistics;
    int m_specifications = 0;          // key specifications in the statistics
    bool m_statsStale = true;
    int m_physicalLength = 0;
    QByteArray m_template;
    std::unique_ptr<TRecordBuffer> m_scratch;
    bool m_scratchCurrent = false;     // the scratch holds the record the cursor is on
    quint32 m_cursorPosition = 0;      // the record the dataset last read (the record manager may be ahead)
    quint16 m_lockBias = 0;
    bool m_cursorOpen = false;
    std::vector<TBTRVField *> m_fieldOfNumber;   // by FieldNo - 1

    // the block-read cache
    struct CachedRecord
    {
        quint32 Position;
        QByteArray Data;
    };
    QList<CachedRecord> m_cache;
    int m_cacheNext = 0;
    bool m_cacheForward = true;
    bool m_cacheEnd = false;
    bool m_useCurrent = false;
    int m_batchSize = 0;               // records a batch read asks for

    // keys and ranges
    bool m_rangeActive = false;
    bool m_rangeEmpty = false;         // a bound the index cannot hold: no record is in the range
    std::unique_ptr<TRecordBuffer> m_rangeStart, m_rangeEnd;
    int m_rangeStartCount = 0, m_rangeEndCount = 0;
    QByteArray m_rangeStartKey, m_rangeEndKey;

    // blob values edited since the last post or cancel
    std::vector<std::unique_ptr<TBTRVStream>> m_pending;
};

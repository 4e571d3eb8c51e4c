#pragma once

#include "platform/core/exceptions.h"
#include "platform/dataset/dbtypes.h"
#include "platform/dataset/field.h"
#include "platform/dataset/fielddefs.h"
#include "platform/dataset/storedvalue.h"

#include <QBitArray>
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

class TDataSource;

// Where a record is, in the terms of the dataset that holds it (a line
// number, a row id, a file position). Empty means no record.
using TBookmark = QByteArray;

// The framework's messages.
namespace DbMessages {
inline const QString NotEditing = QStringLiteral("Dataset not in edit mode.");
inline const QString DataSetClosed = QStringLiteral("Cannot perform this operation on a closed dataset");
inline const QString DataSetOpen = QStringLiteral("Cannot perform this operation on an open dataset");
inline const QString DataSetEmpty = QStringLiteral("Cannot perform this operation on an empty dataset");
inline const QString DataSetReadOnly = QStringLiteral("Cannot modify a read-only dataset");
inline const QString FieldNotFound = QStringLiteral("Field '%1' not found");
inline const QString FieldRequired = QStringLiteral("Field '%1' must have a value");
inline const QString FieldReadOnly = QStringLiteral("Field '%1' cannot be modified");
inline const QString FieldAccessError = QStringLiteral("Cannot access field '%1' as type %2");
// An update or delete by key that reached no row.
inline const QString RowNotFound = QStringLiteral(
    "Row cannot be located for updating. Some values may have been changed since it was last read.");
inline const QString FieldRangeError = QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4");
inline const QString InvalidBoolValue = QStringLiteral("'%1' is not a valid boolean value for field '%2'");
inline const QString FieldNoDataSet = QStringLiteral("Field '%1' has no dataset");
inline const QString RecordNotFound = QStringLiteral("Record not found");
inline const QString ParameterNotFound = QStringLiteral("Parameter '%1' not found");
inline const QString AbstractError = QStringLiteral("Abstract Error");
inline const QString CircularDataLink = QStringLiteral("Circular data link");
}

// Raises EDatabaseError with message, preceded by "Name: " when the
// component is given and has a name.
[[noreturn]] void DatabaseError(const QString &message, const TDataSet *component = nullptr);

// One record as a dataset holds it in memory. Data and its layout belong to
// the subclass (which may also derive its own buffer class and create it in
// AllocRecordBuffer); the rest is the framework's.
class TRecordBuffer
{
public:
    virtual ~TRecordBuffer() = default;

    QByteArray Data;                        // the subclass's record
    TBookmark Bookmark;                     // set by the subclass when it reads the record
    TBookmarkFlag BookmarkFlag = bfCurrent;
    QVariantList CalcValues;                // calculated fields, by their Offset
    // Set by the owner of a buffer it reads records into (ReadNextRecord and
    // the like) and only reads from: a dataset that keeps its rows as stored
    // values then gives its fields' values in place (TField::GetStoredValue)
    // and makes QVariants of them only when asked. Such a buffer holds its
    // record until the dataset's rows change (the next read, a fetch, an edit).
    bool ReadsInPlace = false;
};

// The buffer of datasets that keep a record as one value per column: the
// values, and which of them were changed since the record was read.
class TValueRecordBuffer : public TRecordBuffer
{
public:
    QVariantList Values;
    QBitArray Changed;
    // A buffer that reads in place: the values as stored, and the row of the
    // store whose values are still to be read into Values (-1 once they are).
    QList<TStoredValue> Stored;
    int ValuesRow = -1;
};

// A dataset: rows of fields with a current record, states, navigation,
// editing, bookmarks, filters, searches and events. Subclasses supply the
// records through the protected protocol below (the same steps as the class
// library's: InternalOpen, GetRecord, InternalPost, ...); TDataSet turns
// them into the public operations.
//
// The current record lives in one record buffer. Records read for other
// purposes (a view's rows, a search) go into other buffers, after which the
// framework puts the subclass's cursor back on the current record
// (InternalSetToRecord) before it moves or changes anything.
class TDataSet : public QObject
{
    Q_OBJECT

public:
    using TDataSetNotifyEvent = std::function<void(TDataSet *DataSet)>;
    using TFilterRecordEvent = std::function<void(TDataSet *DataSet, bool &Accept)>;
    using TDataSetErrorEvent = std::function<void(TDataSet *DataSet, const Exception &E, TDataAction &Action)>;

    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }

    // Opening and state
    bool Active() const { return m_state != dsInactive && m_state != dsOpening; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return m_state; }
    bool IsEmpty() const;
    bool CanModify() const { return GetCanModify(); }
    bool Modified() const { return m_modified; }
    bool AutoCalcFields() const { return m_autoCalcFields; }
    void SetAutoCalcFields(bool autoCalc) { m_autoCalcFields = autoCalc; }

    // Fields
    TFields &Fields() { return m_fields; }
    const TFields &Fields() const { return m_fields; }
    TFieldDefs &FieldDefs() { return m_fieldDefs; }
    const TFieldDefs &FieldDefs() const { return m_fieldDefs; }
    int FieldCount() const { return m_fields.Count(); }
    // The field of that name, ignoring case; nullptr when there is none.
    TField *FindField(const QString &fieldName) const { return m_fields.FindField(fieldName); }
    // The field of that name; raises EDatabaseError "Field 'x' not found".
    TField *FieldByName(const QString &fieldName) const;
    TField *FieldByNumber(int fieldNo) const { return m_fields.FieldByNumber(fieldNo); }
    // The fields of a ";"-separated list of names, in its order (raises for an unknown name).
    QList<TField *> GetFieldList(const QString &fieldNames) const;
    QStringList GetFieldNames() const;
    // The values of the named fields: one value, or a QVariantList for several names.
    QVariant FieldValues(const QString &fieldNames) const;
    // No persistent data fields: the fields are made from the field definitions at each open.
    bool DefaultFields() const;

    // Navigation
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves up to distance records forward (backward when negative); returns how far it went.
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    // Records of the dataset, -1 when the dataset cannot tell.
    int RecordCount();
    // Records of the dataset when it can tell without reading them all (a
    // count it keeps, or one its source gives by a query); -1 otherwise.
    int KnownRecordCount();
    // A unidirectional dataset is read forward once: the records behind the
    // current one may be let go, so a walk to the end holds only the records
    // at hand whatever their number. It may be set on an open dataset; a
    // view must not show it, and going back or to a bookmark behind the
    // current record then fails.
    bool UniDirectional() const { return m_uniDirectional; }
    void SetUniDirectional(bool uniDirectional) { m_uniDirectional = uniDirectional; }
    // 1-based number of the current record, -1 when the dataset has none.
    int RecNo() { return Active() ? GetRecNo() : -1; }
    // Makes record recNo the current one (the base does nothing).
    virtual void SetRecNo(int recNo) {}
    // Re-reads the records from their source.
    void Refresh();
    // Posts a pending edit or insert (the class library's way of leaving edit modes).
    void CheckBrowseMode();
    // Records have stable 0-based positions that GetRecordAt reaches directly.
    virtual bool IsSequenced() const { return false; }

    // Bookmarks
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark &bookmark);
    virtual bool BookmarkValid(const TBookmark &bookmark);
    // <0, 0, >0 as a lies before, at or after b; an empty bookmark comes first.
    virtual int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;
    // Bookmarks of integer positions, ordered like the numbers when compared as bytes.
    static TBookmark IntToBookmark(qint64 value);
    // The same into bookmark, whose bytes are reused when it holds them alone.
    static void IntToBookmark(qint64 value, TBookmark &bookmark);
    static qint64 BookmarkToInt(const TBookmark &bookmark);

    // Editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Sets every field of the record being edited to Null.
    void ClearFields();
    // Asks the linked controls to put their pending values into the fields.
    void UpdateRecord();
    // Sets the fields in their order (Unassigned values are passed over).
    void SetFields(const QVariantList &values);
    void AppendRecord(const QVariantList &values);
    void InsertRecord(const QVariantList &values);

    // Searching. KeyFields is a ";"-separated list; KeyValues one value or a
    // QVariantList with one element per key field. A match compares texts
    // (with the user's locale), ignoring case with loCaseInsensitive, and
    // only the key's length of the field with loPartialKey; a Null key
    // matches a null field. Locate keeps the current record when nothing
    // matches; Lookup never moves it and gives Null when nothing matches.
    virtual bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options);
    virtual QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // Filtering. The framework applies OnFilterRecord; what Filter's text
    // means is the subclass's (AcceptRecord).
    // The setters are the subclasses' to extend; the base stores the value
    // and, when the dataset is open and filtered, goes to the first record.
    const QString &Filter() const { return m_filterText; }
    void SetFilter(const QString &text) { SetFilterText(text); }
    virtual void SetFilterText(const QString &text);
    bool Filtered() const { return m_filtered; }
    virtual void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    virtual void SetFilterOptions(TFilterOptions options);

    // Controls: while disabled, the linked controls hear nothing; enabling
    // them again tells them the dataset changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

    // Views (a grid model) read records without moving the current one.
    std::unique_ptr<TRecordBuffer> NewRecordBuffer() { return AllocRecordBuffer(); }
    // The record at that bookmark; false when it is gone or filtered out.
    bool ReadRecord(const TBookmark &bookmark, TRecordBuffer &buffer);
    // The record after the one at that bookmark (the first one for an empty
    // bookmark); false at the end.
    bool ReadNextRecord(const TBookmark &after, TRecordBuffer &buffer);
    // While on, the current record of an open dataset, and each one moved
    // to, reads in place (TRecordBuffer::ReadsInPlace): for a reader that
    // takes each record's values before it moves on (an import).
    void SetReadsInPlace(bool inPlace);
    // Up to buffers.size() records after the one at that bookmark (from the
    // first one for an empty bookmark), in order; returns how many were read.
    // Datasets that fetch records in batches serve it in one go.
    virtual int ReadRecords(const TBookmark &after, const QList<TRecordBuffer *> &buffers);
    // Sequenced datasets: the record at that 0-based position.
    virtual bool GetRecordAt(int index, TRecordBuffer &buffer);
    // Sequenced datasets that fetch their records in steps: how many they
    // hold now, whether more can come, and fetching some more.
    virtual int FetchedRecordCount() { return RecordCount(); }
    virtual bool CanFetchMore() { return false; }
    virtual void FetchMore(int count) {}
    // While it lives, field values are read from buffer instead of the
    // current record (in the browse state only).
    class TReadScope
    {
    public:
        TReadScope(TDataSet &dataSet, const TRecordBuffer &buffer);
        ~TReadScope();
        TReadScope(const TReadScope &) = delete;
        TReadScope &operator=(const TReadScope &) = delete;

    private:
        TDataSet &m_dataSet;
        const TRecordBuffer *m_previous;
    };

    // Blob values as streams. The caller owns the stream; one opened for
    // writing stores what was written when it is closed explicitly (not
    // when it is only destroyed). The default is a buffer over the field's
    // whole value. Datasets whose blob values are not in their record
    // buffers override it (and BlobsInStreams): blob fields then read and
    // write their values through it.
    virtual std::unique_ptr<QIODevice> CreateBlobStream(TField *field, TBlobStreamMode mode);
    int BlobFieldCount() const;
    // The data source of the dataset's master, when it is linked to one.
    virtual TDataSource *GetDataSource() const { return nullptr; }
    // Whether the dataset is source's dataset or linked to it through its masters.
    bool IsLinkedTo(const TDataSource *source) const;

    // For fields and data sources.
    bool GetFieldValue(const TField *field, QVariant &value);
    // A data field's value where the record buffer holds it as a value, read
    // in place (no copy); nullptr where it must be got (GetFieldValue).
    // GetFieldValue gives the same, once converted by the field's ToNative.
    const QVariant *PeekFieldValue(const TField *field) const;
    // A data field's value as stored where the record buffer reads in place
    // (see TRecordBuffer::ReadsInPlace); false where it must be got as a QVariant.
    bool PeekStoredValue(const TField *field, TStoredValue &value) const;
    void SetFieldValue(TField *field, const QVariant &value);
    // The value a text typed into a field gives it, native being the field's
    // reading of the text; the base keeps that.
    virtual QVariant TypedValue(const TField &field, const QString &text, const QVariant &native) const
    {
        return native;
    }
    // A text typed into a field that its column takes as the text it is,
    // where the field would refuse it; an invalid QVariant for the field's
    // own reading. The base keeps no text.
    virtual QVariant KeptText(const TField &field, const QString &text) const { return QVariant(); }
    // The text a field's kept text (above) is shown and edited as, which
    // KeptText takes back; the base shows it as it is.
    virtual QString KeptTextShown(const TField &field, const QString &kept) const { return kept; }
    QVariant GetOldValue(const TField *field);
    void DataEvent(TDataEvent event, TField *field = nullptr, int info = 0);
    void AddField(TField *field);
    void RemoveField(TField *field);
    void AddDataSource(TDataSource *source);
    void RemoveDataSource(TDataSource *source);
    // The buffer whose values fields read and write in the current state;
    // nullptr when there is none (browsing an empty dataset).
    TRecordBuffer *GetActiveRecBuf() const;

protected:
    // --- The subclass protocol ---
    // Opens the cursor and fills FieldDefs (usually through
    // InternalInitFieldDefs). The framework then creates the default fields
    // and binds them, unless the subclass did so already.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() const = 0;
    virtual void InternalInitFieldDefs() {}
    // Before the first record / after the last one; GetRecord(gmNext) after
    // InternalFirst reads the first record.
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    // Reads the current, next or prior record into buffer, setting its
    // Bookmark; computes calculated fields (GetCalcFields) and skips records
    // that FilterRecord rejects. DoCheck asks for an exception instead of
    // grError.
    virtual TGetResult GetRecord(TRecordBuffer &buffer, TGetMode getMode, bool doCheck) = 0;
    // The value of a data field in buffer; false when it is null.
    virtual bool GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value) = 0;
    // The value GetFieldData gives, where buffer holds it as it stands (or
    // as the field's ToNative would convert it); nullptr otherwise, the default.
    virtual const QVariant *GetFieldDataRef(const TField *field, const TRecordBuffer &buffer) const
    {
        return nullptr;
    }
    // A data field's value in a buffer that reads in place, as stored: what
    // GetFieldData gives before any conversion. False where there is none
    // (the default).
    virtual bool GetStoredFieldData(const TField *field, const TRecordBuffer &buffer, TStoredValue &value) const
    {
        return false;
    }
    // Stores a data field's native value (Null for null) in buffer. The
    // framework has checked the state and validated the value, and sends the
    // change notice afterwards.
    virtual void SetFieldData(TField *field, TRecordBuffer &buffer, const QVariant &value);
    virtual std::unique_ptr<TRecordBuffer> AllocRecordBuffer();
    // Bytes of TRecordBuffer::Data in the buffers AllocRecordBuffer makes.
    virtual int GetRecordSize() const { return 0; }
    // Empties a buffer for a new record (the default zero-fills Data).
    virtual void InternalInitRecord(TRecordBuffer &buffer);
    virtual void InternalEdit() {}
    // The record as it is when its edit begins, kept for the old values;
    // nullptr when there is none. The default reads the current record
    // again; a dataset whose active buffer always holds the record as its
    // source has it may copy that buffer instead.
    virtual std::unique_ptr<TRecordBuffer> InternalGetOldRecord();
    virtual void InternalInsert() {}
    // Writes the record of the active buffer (State tells insert from edit)
    // and leaves the cursor on it, with the buffer's Bookmark set.
    virtual void InternalPost();
    // Deletes the current record, leaving the cursor where the next one is.
    virtual void InternalDelete();
    virtual void InternalCancel() {}
    virtual void InternalRefresh() {}
    virtual void InternalGotoBookmark(const TBookmark &bookmark);
    // Puts the cursor on the record of buffer; the default goes to its bookmark.
    virtual void InternalSetToRecord(TRecordBuffer &buffer) { InternalGotoBookmark(buffer.Bookmark); }
    virtual bool GetCanModify() const { return true; }
    virtual int GetRecordCount() { return -1; }
    // KnownRecordCount; the default is GetRecordCount.
    virtual int GetKnownRecordCount() { return GetRecordCount(); }
    virtual int GetRecNo() { return -1; }
    // Whether the record being filtered passes Filter's text (the default
    // accepts every record).
    virtual bool AcceptRecord() { return true; }
    // The filter of an open dataset changed; the default goes to the first record.
    virtual void FilterChanged();
    virtual void ClearCalcFields(TRecordBuffer &buffer);
    // Blob fields read and write their values through CreateBlobStream.
    virtual bool BlobsInStreams() const { return false; }
    // A blob field's value from the bytes of its stream, and back (the
    // defaults use the field's own conversions).
    virtual QVariant BlobBytesToValue(const TField *field, const QByteArray &bytes) const;
    virtual QByteArray BlobValueToBytes(const TField *field, const QVariant &value) const;

    // --- Helpers for subclasses ---
    // For the subclass's destructor, which must close the dataset itself:
    // closes without events and without raising.
    void CloseOnDestroy() noexcept;
    bool Destroying() const { return m_destroying; }
    TRecordBuffer *ActiveBuffer() const { return m_active.get(); }
    // True when not Filtered; else the record of buffer is tested in the
    // filter state by AcceptRecord and then OnFilterRecord.
    bool FilterRecord(TRecordBuffer &buffer);
    // Clears and computes the calculated fields of buffer (OnCalcFields).
    void GetCalcFields(TRecordBuffer &buffer);
    void CreateFields();
    void BindFields(bool binding);
    bool FieldsBound() const { return m_fieldsBound; }
    void InitFieldDefs() { m_fieldDefs.Clear(); InternalInitFieldDefs(); }
    void CheckActive() const;
    void CheckInactive() const;
    void SetModified(bool modified) { m_modified = modified; }
    // States entered for a moment (filter, calculated fields) without notices.
    TDataSetState SetTempState(TDataSetState state);
    void RestoreState(TDataSetState state) { m_state = state; }
    // The set-key state with keyRecord (a record buffer of the subclass's)
    // as the record that fields read and write, without notices; EndSetKey
    // returns to the state BeginSetKey gave. The current record is untouched.
    TDataSetState BeginSetKey(TRecordBuffer &keyRecord);
    void EndSetKey(TDataSetState previous);
    TRecordBuffer *KeyRecord() const { return m_keyRecord; }
    // The current record read again; when it is gone, the next or else the
    // prior one. Then event (a scroll when only the position changed).
    void Resync(TDataEvent event = deDataSetChange);
    // The cursor put back on the current record when something else moved it.
    void UpdateCursorPos();
    void CursorPosChanged() { m_cursorOnActive = false; }
    void DoBeforeScroll() { Fire(BeforeScroll); }
    void DoAfterScroll() { Fire(AfterScroll); }
    // Locate's search on its own: from the first record, without events;
    // true leaves the cursor and the active buffer on the found record.
    bool LocateRecord(const QString &keyFields, const QVariant &keyValues, TLocateOptions options);
    // Whether the fields of the current record match the key values (Locate's rules).
    bool RecordMatches(const QList<TField *> &fields, const QVariant &keyValues, TLocateOptions options);

private:
    friend class TReadScope;

    void OpenCursor();
    void CloseCursor();
    void FreeBuffers() noexcept;
    void MoveToEnd(bool first, TDataEvent event);
    TRecordBuffer &Spare();
    void TakeSpare();
    std::unique_ptr<TRecordBuffer> FindRecord(const QString &keyFields, const QVariant &keyValues, TLocateOptions options);
    template<typename Operation> void RunProtected(const TDataSetErrorEvent &handler, Operation operation);
    void SetState(TDataSetState state);
    void NotifyDataSources(TDataEvent event, TField *field, int info);
    void CheckCanModify() const;
    void CheckRequiredFields();
    void BeginInsert(bool append);
    void DestroyDefaultFields();
    void CalculateActiveFields();
    void Fire(const TDataSetNotifyEvent &event) { if (event && !m_destroying) event(this); }

    TDataSetState m_state = dsInactive;
    TFields m_fields;
    TFieldDefs m_fieldDefs;
    QList<TDataSource *> m_dataSources;
    std::unique_ptr<TRecordBuffer> m_active;       // the current record
    std::unique_ptr<TRecordBuffer> m_savedActive;  // the current record while one is inserted
    std::unique_ptr<TRecordBuffer> m_oldValues;    // the record as it was when its edit began
    std::unique_ptr<TRecordBuffer> m_spare;        // where the next record is read before it becomes current
    QList<TField *> m_defaultFields;
    TRecordBuffer *m_calcBuffer = nullptr;
    TRecordBuffer *m_filterBuffer = nullptr;
    TRecordBuffer *m_keyRecord = nullptr;
    bool m_keyModified = false;           // Modified before the key record was entered
    const TRecordBuffer *m_readBuffer = nullptr;
    bool m_hasRecord = false;       // the active buffer holds a record (read or being inserted)
    bool m_savedHasRecord = false;
    bool m_destroying = false;
    bool m_cursorOnActive = true;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_fieldsBound = false;
    bool m_autoCalcFields = true;
    bool m_uniDirectional = false;
    int m_calcFieldCount = 0;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    TDataSetState m_disableState = dsInactive;
    QString m_filterText;
    bool m_filtered = false;
    TFilterOptions m_filterOptions;
};

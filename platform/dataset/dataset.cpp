/*
 * TDataSet's shared behaviour: a state machine (inactive, opening, browse, edit, insert and
 * short-lived temporary states) over record buffers that the subclass fills through GetRecord and
 * the Internal* methods. m_active holds the current record, m_spare takes each newly read record
 * and is swapped in, m_savedActive keeps the record shown before an insert, and m_oldValues keeps
 * the record as it was before an edit. Field reads and writes go through GetActiveRecBuf, which
 * picks a buffer by state unless a TReadScope points elsewhere. SetActive(true) must come before
 * navigation, and Edit, Insert or Append before field writes. Every change is announced to the
 * data sources through DataEvent; while controls are disabled, these notices are held back.
 */
#include "platform/dataset/dataset.h"

#include "platform/core/utf8text.h"
#include "platform/dataset/datasource.h"

#include <QBuffer>
#include <QtEndian>

#include <exception>
#include <utility>

// Always throws. When the data set has a name, the message is prefixed with it, e.g. "Orders: "
// followed by the message.
void DatabaseError(const QString &message, const TDataSet *component)
{
    if (component && !component->Name().isEmpty())
        throw EDatabaseError(component->Name() + QStringLiteral(": ") + message);
    throw EDatabaseError(message);
}

TDataSet::TDataSet(QObject *owner)
    : QObject(owner)
{
}

TDataSet::~TDataSet()
{
    // The list is emptied before the loop, so a source that removes itself from this data set
    // while being told does not change the list being walked.
    for (TDataSource *source : std::exchange(m_dataSources, {}))
        source->DataSetDestroyed();
    m_fields.Clear();
}

void TDataSet::CloseOnDestroy() noexcept
{
    // m_destroying makes DataEvent send no notices. If closing throws, the buffers are still freed
    // and the state forced to inactive, and nothing escapes this noexcept method.
    m_destroying = true;
    try {
        SetActive(false);
    } catch (...) {
        FreeBuffers();
        m_state = dsInactive;
    }
}

// --- opening and closing ---

void TDataSet::SetActive(bool active)
{
    // Opening an open data set or closing a closed one does nothing, and no events fire.
    if (active == Active())
        return;
    if (active) {
        Fire(BeforeOpen);
        OpenCursor();
        Fire(AfterOpen);
        // AfterScroll fires only when a first record was read.
        if (m_hasRecord)
            Fire(AfterScroll);
    } else {
        Fire(BeforeClose);
        // An unposted edit or insert is dropped, not posted, before the state goes inactive.
        if (m_state == dsEdit || m_state == dsInsert)
            InternalCancel();
        SetState(dsInactive);
        CloseCursor();
        Fire(AfterClose);
    }
}

void TDataSet::OpenCursor()
{
    m_state = dsOpening;
    try {
        InternalOpen();
        // Fields are created and bound only once per opening. Default fields are created only
        // while no user-made data field exists.
        if (!m_fieldsBound) {
            if (DefaultFields())
                CreateFields();
            BindFields(true);
        }
        // The first record is read into a fresh m_active: bof is always true here, and eof is true
        // only when the data set is empty.
        m_active = AllocRecordBuffer();
        InternalFirst();
        m_hasRecord = GetRecord(*m_active, gmNext, false) == grOK;
        m_cursorOnActive = m_hasRecord;
        m_bof = true;
        m_eof = !m_hasRecord;
    } catch (...) {
        // On failure the state is set back to inactive. An error from CloseCursor is swallowed so
        // the original exception is the one rethrown.
        m_state = dsInactive;
        try {
            CloseCursor();
        } catch (...) {
        }
        throw;
    }
    // Browse state, and its deUpdateState notice, come only after everything has succeeded.
    SetState(dsBrowse);
}

void TDataSet::CloseCursor()
{
    FreeBuffers();
    // An InternalClose failure is held back so that the fields are still unbound and the default
    // fields deleted before it is rethrown.
    std::exception_ptr failure;
    try {
        if (IsCursorOpen())
            InternalClose();
    } catch (...) {
        failure = std::current_exception();
    }
    BindFields(false);
    DestroyDefaultFields();
    if (failure)
        std::rethrow_exception(failure);
}

void TDataSet::FreeBuffers() noexcept
{
    // Leaves the empty-data-set shape: no buffers, no record, and both bof and eof true.
    m_active.reset();
    m_savedActive.reset();
    m_oldValues.reset();
    m_spare.reset();
    m_hasRecord = false;
    m_savedHasRecord = false;
    m_cursorOnActive = false;
    m_bof = m_eof = true;
    m_modified = false;
}

void TDataSet::SetState(TDataSetState state)
{
    // Only a real change clears m_modified and sends deUpdateState.
    if (m_state == state)
        return;
    m_state = state;
    m_modified = false;
    DataEvent(deUpdateState);
}

TDataSetState TDataSet::SetTempState(TDataSetState state)
{
    // Unlike SetState, this neither clears m_modified nor notifies anyone. The previous state is
    // returned for the caller to put back.
    const TDataSetState previous = m_state;
    m_state = state;
    return previous;
}

bool TDataSet::IsEmpty() const
{
    // Tells whether there is a current record, not how many records there are.
    return !m_hasRecord;
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(DbMessages::DataSetClosed, this);
}

void TDataSet::CheckInactive() const
{
    if (Active())
        DatabaseError(DbMessages::DataSetOpen, this);
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        DatabaseError(DbMessages::DataSetReadOnly, this);
}

// --- fields ---

TField *TDataSet::FieldByName(const QString &fieldName) const
{
    TField *field = FindField(fieldName);
    // Raises instead of returning null for an unknown name.
    if (!field)
        DatabaseError(DbMessages::FieldNotFound.arg(fieldName), this);
    return field;
}

QList<TField *> TDataSet::GetFieldList(const QString &fieldNames) const
{
    QList<TField *> fields;
    // Names are separated by ';' and trimmed, with empty parts skipped: "Id; Name;;" gives Id and
    // Name. An unknown name raises.
    for (const QString &name : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!name.trimmed().isEmpty())
            fields << FieldByName(name.trimmed());
    }
    return fields;
}

QStringList TDataSet::GetFieldNames() const
{
    QStringList names;
    for (const TField *field : m_fields)
        names << field->FieldName();
    return names;
}

QVariant TDataSet::FieldValues(const QString &fieldNames) const
{
    const QList<TField *> fields = GetFieldList(fieldNames);
    // One field gives its bare value. Several fields, or none, give a list (an empty list for
    // none).
    if (fields.size() == 1)
        return fields.first()->AsVariant();
    QVariantList values;
    for (const TField *field : fields)
        values << field->AsVariant();
    return values;
}

bool TDataSet::DefaultFields() const
{
    for (TField *field : m_fields) {
        // Only data fields count, so user-made calculated fields do not stop default fields from
        // being created. With no data fields at all, the result is true.
        if (field->FieldKind() == fkData && !m_defaultFields.contains(field))
            return false;
    }
    return true;
}

void TDataSet::AddField(TField *field)
{
    CheckInactive();
    m_fields.Add(field);
}

void TDataSet::RemoveField(TField *field)
{
    m_fields.Remove(field);
    // Taking the field out of m_defaultFields keeps DestroyDefaultFields from deleting it.
    m_defaultFields.removeOne(field);
}

void TDataSet::CreateFields()
{
    // Default fields go to the front in definition order, ahead of fields already present.
    // Definitions that are hidden, or whose names are already used, are skipped. For example, with
    // definitions Id, Name, Price and a user field Name, Id lands at 0 and Price at 1.
    int position = 0;
    for (const TFieldDef &def : m_fieldDefs) {
        if (def.Hidden() || FindField(def.Name))
            continue;
        TField *field = def.CreateField(this);
        if (!field)
            continue;
        // The new field is taken from wherever creating it placed it and reinserted at the next
        // front position.
        m_fields.Remove(field);
        m_fields.Insert(position++, field);
        m_defaultFields << field;
    }
}

void TDataSet::BindFields(bool binding)
{
    // Calculated fields get consecutive slots in list order (0, 1, 2…) and field number 0. A data
    // field takes the FieldNo of the definition with its name, and raises when there is none.
    // Unbinding only resets the count and the flag.
    m_calcFieldCount = 0;
    m_fieldsBound = binding;
    if (!binding)
        return;
    for (TField *field : m_fields) {
        if (field->Calculated()) {
            field->SetOffset(m_calcFieldCount++);
            field->SetFieldNo(0);
        } else if (field->FieldKind() == fkData) {
            const int index = m_fieldDefs.IndexOf(field->FieldName());
            if (index < 0)
                DatabaseError(DbMessages::FieldNotFound.arg(field->DisplayName()), this);
            field->SetFieldNo(m_fieldDefs[index].FieldNo);
        }
    }
}

void TDataSet::DestroyDefaultFields()
{
    // Only default fields are deleted, and the list is emptied first.
    for (TField *field : std::exchange(m_defaultFields, {}))
        delete field;
}

TRecordBuffer *TDataSet::GetActiveRecBuf() const
{
    // A buffer set by TReadScope wins, except in the calc, filter, internal-calc and set-key
    // states, where the buffer set up for that state is used.
    if (m_readBuffer && m_state != dsCalcFields && m_state != dsFilter && m_state != dsInternalCalc
        && m_state != dsSetKey)
        return const_cast<TRecordBuffer *>(m_readBuffer);
    switch (m_state) {
    case dsBrowse:
        // In browse state an empty data set gives no buffer, so every field reads as Null.
        return m_hasRecord ? m_active.get() : nullptr;
    case dsSetKey:
        // Set-key mode falls back to the current record when no key record was given.
        return m_keyRecord ? m_keyRecord : m_active.get();
    case dsEdit: case dsInsert: case dsNewValue: case dsCurValue: case dsBlockRead:
        return m_active.get();
    case dsOldValue:
        // If no old record was saved, old values read from the current record.
        return m_oldValues ? m_oldValues.get() : m_active.get();
    case dsCalcFields: case dsInternalCalc:
        return m_calcBuffer;
    case dsFilter:
        return m_filterBuffer;
    default:
        // Inactive, opening and any other state give no buffer.
        return nullptr;
    }
}

bool TDataSet::GetFieldValue(const TField *field, QVariant &value)
{
    const TRecordBuffer *buffer = GetActiveRecBuf();
    bool present = false;
    if (buffer && field->Calculated()) {
        const int slot = field->Offset();
        // A slot outside CalcValues, such as an unbound field's -1, counts as no value.
        if (slot >= 0 && slot < buffer->CalcValues.size()) {
            value = buffer->CalcValues.at(slot);
            present = !VarIsNullOrEmpty(value);
        }
    } else if (buffer && field->FieldKind() == fkData) {
        if (field->IsBlob() && BlobsInStreams()) {
            // the record says whether there is a value; the stream holds it
            if (GetFieldData(const_cast<TField *>(field), *buffer, value))
                value = BlobBytesToValue(field, CreateBlobStream(const_cast<TField *>(field), bmRead)->readAll());
            else
                value = Null();
        }
        // For stream blobs, GetFieldData is not called a second time: presence rests only on the
        // value read above. Fields that are neither calculated nor data fields stay absent.
        present = (field->IsBlob() && BlobsInStreams() ? true : GetFieldData(const_cast<TField *>(field), *buffer, value))
            && !VarIsNullOrEmpty(value);
    }
    if (!present)
        value = Null();
    return present;
}

const QVariant *TDataSet::PeekFieldValue(const TField *field) const
{
    const TRecordBuffer *buffer = GetActiveRecBuf();
    // Gives a pointer into the record only for plain data fields. Stream blobs, other field kinds
    // and a missing buffer give null.
    if (!buffer || field->FieldKind() != fkData || (field->IsBlob() && BlobsInStreams()))
        return nullptr;
    return GetFieldDataRef(field, *buffer);
}

bool TDataSet::PeekStoredValue(const TField *field, TStoredValue &value) const
{
    const TRecordBuffer *buffer = GetActiveRecBuf();
    // Works only on a buffer marked ReadsInPlace (see SetReadsInPlace); otherwise the caller gets
    // false.
    if (!buffer || !buffer->ReadsInPlace || field->FieldKind() != fkData || (field->IsBlob() && BlobsInStreams()))
        return false;
    return GetStoredFieldData(field, *buffer, value);
}

void TDataSet::SetFieldValue(TField *field, const QVariant &value)
{
    switch (m_state) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter:
    case dsNewValue: case dsInternalCalc:
        break;
    default:
        DatabaseError(DbMessages::NotEditing, this);
    }
    // Read-only checks and validation apply only in edit and insert. Key, filter and calc states
    // write without them.
    const bool editing = m_state == dsEdit || m_state == dsInsert;
    if (editing && field->FieldKind() == fkData && field->ReadOnly())
        DatabaseError(DbMessages::FieldReadOnly.arg(field->DisplayName()));
    if (editing)
        field->Validate(value);
    TRecordBuffer *buffer = GetActiveRecBuf();
    if (!buffer)
        DatabaseError(DbMessages::NotEditing, this);
    if (field->Calculated()) {
        const int slot = field->Offset();
        // A calculated field without a slot is ignored. Otherwise the list is grown with Nulls
        // until the slot exists: slot 3 with one value adds three Nulls, then overwrites the last
        // one.
        if (slot < 0)
            return;
        while (buffer->CalcValues.size() <= slot)
            buffer->CalcValues << Null();
        buffer->CalcValues[slot] = value;
    } else if (field->FieldKind() == fkData && editing && field->IsBlob() && BlobsInStreams()) {
        // the stream tells of the change when it is closed
        const auto stream = CreateBlobStream(field, bmWrite);
        // The value is converted to the field's native type and then to bytes. The write stream
        // starts empty, so this replaces the whole blob.
        stream->write(BlobValueToBytes(field, field->ToNative(value)));
        stream->close();
        return;
    } else if (field->FieldKind() == fkData) {
        SetFieldData(field, *buffer, value);
    }
    // A change notice goes out only while editing, or in set-key mode on the current record. Calc
    // and filter writes send none.
    if (editing || (m_state == dsSetKey && !m_keyRecord))
        DataEvent(deFieldChange, field);
}

namespace {

// The default blob stream: the field's whole value in memory, stored back
// into the field when a stream opened for writing is closed.
class FieldValueStream : public QBuffer
{
public:
    FieldValueStream(TField *field, TBlobStreamMode mode, const QByteArray &bytes)
        : m_field(field), m_mode(mode)
    {
        // A write stream starts empty. Read and other modes start with the field's current bytes.
        if (mode != bmWrite)
            setData(bytes);
        open(mode == bmRead ? QIODevice::ReadOnly : QIODevice::ReadWrite);
    }

    void close() override
    {
        // The value is stored back only for a non-read stream that is open and was written to. The
        // bytes are taken before QBuffer::close.
        const bool store = isOpen() && m_mode != bmRead && m_written;
        const QByteArray bytes = data();
        QBuffer::close();
        // Clearing the flag keeps a second close from storing again.
        m_written = false;
        if (store)
            m_field->SetAsVariant(m_field->ToNative(bytes));
    }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        m_written = true;
        return QBuffer::writeData(data, length);
    }

private:
    TField *m_field;
    TBlobStreamMode m_mode;
    bool m_written = false;
};

} // namespace

std::unique_ptr<QIODevice> TDataSet::CreateBlobStream(TField *field, TBlobStreamMode mode)
{
    // Writing needs no current value, since the stream replaces it whole.
    const QByteArray bytes = mode == bmWrite ? QByteArray() : BlobValueToBytes(field, field->AsVariant());
    return std::make_unique<FieldValueStream>(field, mode, bytes);
}

int TDataSet::BlobFieldCount() const
{
    int count = 0;
    // Counts only data fields that are blobs.
    for (const TField *field : m_fields) {
        if (field->FieldKind() == fkData && field->IsBlob())
            ++count;
    }
    return count;
}

QVariant TDataSet::BlobBytesToValue(const TField *field, const QByteArray &bytes) const
{
    // Empty bytes read as Null, so an empty blob and a null blob look the same.
    if (bytes.isEmpty())
        return Null();
    return field->ToNative(bytes);
}

QByteArray TDataSet::BlobValueToBytes(const TField *field, const QVariant &value) const
{
    if (VarIsNullOrEmpty(value))
        return QByteArray();
    // Memo types are stored as UTF-8 text, other blobs as their raw bytes. Null or empty values
    // give no bytes.
    return IsMemoFieldType(field->DataType()) ? Utf8Bytes(value.toString()) : value.toByteArray();
}

bool TDataSet::IsLinkedTo(const TDataSource *source) const
{
    // Follows the chain from the source to its data set, then to that data set's source, and so
    // on. It stops at a missing link or data set, and is true when this data set turns up.
    for (const TDataSource *link = source; link && link->DataSet(); link = link->DataSet()->GetDataSource()) {
        if (link->DataSet() == this)
            return true;
    }
    return false;
}

TDataSetState TDataSet::BeginSetKey(TRecordBuffer &keyRecord)
{
    m_keyRecord = &keyRecord;
    // m_modified is saved here and restored by EndSetKey, so editing key values leaves the
    // record's modified flag as it was.
    m_keyModified = m_modified;
    return SetTempState(dsSetKey);
}

void TDataSet::EndSetKey(TDataSetState previous)
{
    m_keyRecord = nullptr;
    m_modified = m_keyModified;
    RestoreState(previous);
}

QVariant TDataSet::GetOldValue(const TField *field)
{
    // A record being inserted has no old values.
    if (m_state == dsInsert)
        return Null();
    if (m_state == dsEdit && m_oldValues) {
        // During an edit the field is read from the saved pre-edit record. The scope restores the
        // previous read buffer on return.
        TReadScope scope(*this, *m_oldValues);
        return field->AsVariant();
    }
    return field->AsVariant();
}

void TDataSet::SetFieldData(TField *field, TRecordBuffer &, const QVariant &)
{
    // This base version always raises the read-only error.
    DatabaseError(DbMessages::FieldReadOnly.arg(field->DisplayName()));
}

std::unique_ptr<TRecordBuffer> TDataSet::AllocRecordBuffer()
{
    auto buffer = std::make_unique<TRecordBuffer>();
    // Data is zero-filled to GetRecordSize bytes.
    buffer->Data.fill('\0', GetRecordSize());
    return buffer;
}

void TDataSet::InternalInitRecord(TRecordBuffer &buffer)
{
    buffer.Data.fill('\0', GetRecordSize());
}

void TDataSet::InternalPost()
{
    // Base versions of post, delete and go-to-bookmark always raise AbstractError.
    DatabaseError(DbMessages::AbstractError);
}

void TDataSet::InternalDelete()
{
    DatabaseError(DbMessages::AbstractError);
}

void TDataSet::InternalGotoBookmark(const TBookmark &)
{
    DatabaseError(DbMessages::AbstractError);
}

void TDataSet::ClearCalcFields(TRecordBuffer &buffer)
{
    // One Null per bound calculated field.
    buffer.CalcValues = QVariantList(m_calcFieldCount, Null());
}

void TDataSet::GetCalcFields(TRecordBuffer &buffer)
{
    // The previous state and calc buffer are restored on both the normal and the exception paths,
    // so nested calls return to the buffer in use before them. OnCalcFields writes through
    // SetFieldValue, which in dsCalcFields targets this buffer.
    if (m_calcFieldCount == 0)
        return;
    TRecordBuffer *const previousBuffer = m_calcBuffer;
    const TDataSetState previous = SetTempState(dsCalcFields);
    m_calcBuffer = &buffer;
    try {
        ClearCalcFields(buffer);
        if (OnCalcFields)
            OnCalcFields(this);
    } catch (...) {
        m_calcBuffer = previousBuffer;
        RestoreState(previous);
        throw;
    }
    m_calcBuffer = previousBuffer;
    RestoreState(previous);
}

void TDataSet::CalculateActiveFields()
{
    // Skipped when there are no calculated fields, when automatic calculation is off, or when
    // there is no current record buffer.
    if (m_calcFieldCount == 0 || !m_autoCalcFields || !m_active)
        return;
    GetCalcFields(*m_active);
}

bool TDataSet::FilterRecord(TRecordBuffer &buffer)
{
    // An unfiltered data set accepts every record. Otherwise AcceptRecord decides first, and
    // OnFilterRecord may overrule it.
    if (!m_filtered)
        return true;
    TRecordBuffer *const previousBuffer = m_filterBuffer;
    const TDataSetState previous = SetTempState(dsFilter);
    m_filterBuffer = &buffer;
    bool accept = true;
    try {
        accept = AcceptRecord();
        if (OnFilterRecord)
            OnFilterRecord(this, accept);
    } catch (...) {
        m_filterBuffer = previousBuffer;
        RestoreState(previous);
        throw;
    }
    m_filterBuffer = previousBuffer;
    RestoreState(previous);
    return accept;
}

// --- navigation ---

TRecordBuffer &TDataSet::Spare()
{
    // The spare buffer is allocated on first use.
    if (!m_spare)
        m_spare = AllocRecordBuffer();
    return *m_spare;
}

// The spare buffer, just read, becomes the current record.
void TDataSet::TakeSpare()
{
    // Swapping makes the old current buffer the next spare, so moving allocates nothing.
    std::swap(m_active, m_spare);
    m_hasRecord = true;
    m_cursorOnActive = true;
}

void TDataSet::UpdateCursorPos()
{
    // The cursor is put back on the current record only when it has moved away and no insert is
    // pending.
    if (m_hasRecord && !m_cursorOnActive && m_state != dsInsert) {
        InternalSetToRecord(*m_active);
        m_cursorOnActive = true;
    }
}

void TDataSet::MoveToEnd(bool first, TDataEvent event)
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    if (first)
        InternalFirst();
    else
        InternalLast();
    // First reads forward from the start, Last backward from the end.
    const bool found = GetRecord(Spare(), first ? gmNext : gmPrior, false) == grOK;
    if (found) {
        TakeSpare();
    } else {
        m_hasRecord = false;
        m_cursorOnActive = false;
    }
    // First on a non-empty data set gives bof true and eof false; Last gives the reverse. When
    // nothing is found, both are true.
    m_bof = first || !found;
    m_eof = !first || !found;
    DataEvent(event);
    Fire(AfterScroll);
}

void TDataSet::First()
{
    MoveToEnd(true, deDataSetScroll);
}

void TDataSet::Last()
{
    MoveToEnd(false, deDataSetScroll);
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    // Returns 0 with no events for a distance of 0, an empty data set, or a move past an end
    // already reached.
    if (distance == 0 || !m_hasRecord || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    Fire(BeforeScroll);
    m_bof = m_eof = false;
    UpdateCursorPos();
    const TGetMode mode = distance > 0 ? gmNext : gmPrior;
    int moved = 0;
    // Steps one record at a time. MoveBy(5) with only two records ahead moves 2, sets eof, and
    // returns 2.
    while (moved < qAbs(distance)) {
        if (GetRecord(Spare(), mode, false) != grOK) {
            (distance > 0 ? m_eof : m_bof) = true;
            // After the failed read, the cursor is past the current record.
            m_cursorOnActive = false;
            break;
        }
        TakeSpare();
        ++moved;
    }
    const int result = distance > 0 ? moved : -moved;
    // Scroll notices and AfterScroll fire only if at least one record was passed.
    if (moved > 0) {
        DataEvent(deDataSetScroll, nullptr, result);
        Fire(AfterScroll);
    }
    return result;
}

int TDataSet::RecordCount()
{
    CheckActive();
    return GetRecordCount();
}

int TDataSet::KnownRecordCount()
{
    CheckActive();
    return GetKnownRecordCount();
}

void TDataSet::Resync(TDataEvent event)
{
    TRecordBuffer &buffer = Spare();
    // Tries the current record, then the next, then the prior. After the last record is deleted,
    // current and next fail and prior gives the one before. Either way, bof and eof end up equal.
    if (GetRecord(buffer, gmCurrent, false) == grOK || GetRecord(buffer, gmNext, false) == grOK
        || GetRecord(buffer, gmPrior, false) == grOK) {
        TakeSpare();
        m_bof = m_eof = false;
    } else {
        m_hasRecord = false;
        m_cursorOnActive = false;
        m_bof = m_eof = true;
    }
    DataEvent(event);
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    Fire(BeforeRefresh);
    // The cursor is put on the current record before InternalRefresh, so Resync's gmCurrent read
    // finds it again.
    UpdateCursorPos();
    InternalRefresh();
    Resync();
    Fire(AfterRefresh);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    // The deCheckBrowseMode notice goes out before the state is checked. A modified edit is then
    // posted and an untouched one cancelled.
    if (m_state == dsEdit || m_state == dsInsert) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

// --- bookmarks ---

TBookmark TDataSet::GetBookmark() const
{
    // An empty bookmark comes back while inserting, when there is no record, or when the current
    // buffer is not flagged bfCurrent.
    if (!m_hasRecord || m_state == dsInsert || !m_active || m_active->BookmarkFlag != bfCurrent)
        return TBookmark();
    return m_active->Bookmark;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckBrowseMode();
    Fire(BeforeScroll);
    m_cursorOnActive = false;
    InternalGotoBookmark(bookmark);
    // An unreadable bookmark raises after BeforeScroll has fired. The current record stays, with
    // the cursor off it, and no AfterScroll fires.
    if (GetRecord(Spare(), gmCurrent, false) != grOK)
        DatabaseError(DbMessages::RecordNotFound, this);
    TakeSpare();
    m_bof = m_eof = false;
    DataEvent(deDataSetScroll);
    Fire(AfterScroll);
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark)
{
    if (bookmark.isEmpty() || !Active())
        return false;
    // Reads into a throwaway buffer. The current record is untouched, but the cursor is left
    // elsewhere.
    auto buffer = AllocRecordBuffer();
    return ReadRecord(bookmark, *buffer);
}

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    // An empty bookmark sorts before any other, and two empty ones are equal: an empty a with a
    // non-empty b gives 0 - 1 = -1.
    if (a.isEmpty() || b.isEmpty())
        return int(b.isEmpty()) - int(a.isEmpty());
    const int result = a.compare(b);
    // Byte comparison folded to -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

TBookmark TDataSet::IntToBookmark(qint64 value)
{
    TBookmark bookmark;
    IntToBookmark(value, bookmark);
    return bookmark;
}

void TDataSet::IntToBookmark(qint64 value, TBookmark &bookmark)
{
    // The bookmark's storage is reused only when it already has 8 bytes and is not shared.
    if (bookmark.size() != qsizetype(sizeof(quint64)) || !bookmark.isDetached())
        bookmark = TBookmark(sizeof(quint64), Qt::Uninitialized);
    // Flipping the sign bit and storing big-endian makes byte order match integer order: -1
    // becomes 7F FF … FF and 0 becomes 80 00 … 00, so -1 sorts first.
    qToBigEndian(quint64(value) ^ (quint64(1) << 63), bookmark.data());
}

qint64 TDataSet::BookmarkToInt(const TBookmark &bookmark)
{
    // Any size other than 8 bytes gives -1.
    if (bookmark.size() != sizeof(quint64))
        return -1;
    return qint64(qFromBigEndian<quint64>(bookmark.constData()) ^ (quint64(1) << 63));
}

// --- editing ---

template<typename Operation>
void TDataSet::RunProtected(const TDataSetErrorEvent &handler, Operation operation)
{
    // The operation is repeated until it succeeds. EAbort passes straight through. On any other
    // Exception the handler may change the action, which starts as daFail: daFail rethrows the
    // original, daAbort throws EAbort, and any other action tries again.
    for (;;) {
        try {
            operation();
            return;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &e) {
            TDataAction action = daFail;
            if (handler)
                handler(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort();
        }
    }
}

void TDataSet::Edit()
{
    // Already editing or inserting does nothing. A data set with no record appends instead.
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    CheckActive();
    if (!m_hasRecord) {
        Append();
        return;
    }
    CheckCanModify();
    Fire(BeforeEdit);
    RunProtected(OnEditError, [this] {
        // The cursor is forced back onto the current record before InternalEdit.
        m_cursorOnActive = false;
        UpdateCursorPos();
        InternalEdit();
    });
    // Old values are read at the cursor after InternalEdit succeeds. If that read fails, there are
    // none and GetOldValue falls back to current values.
    m_oldValues = InternalGetOldRecord();
    m_cursorOnActive = false;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    Fire(AfterEdit);
}

std::unique_ptr<TRecordBuffer> TDataSet::InternalGetOldRecord()
{
    auto old = AllocRecordBuffer();
    if (GetRecord(*old, gmCurrent, false) != grOK)
        return nullptr;
    return old;
}

void TDataSet::BeginInsert(bool append)
{
    CheckBrowseMode();
    CheckCanModify();
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    UpdateCursorPos();
    auto buffer = AllocRecordBuffer();
    InternalInitRecord(*buffer);
    ClearCalcFields(*buffer);
    buffer->BookmarkFlag = append ? bfEOF : bfInserted;
    // The blank buffer becomes the current record, and the previous one is kept for Post to
    // position by and for Cancel to restore. Append flags it bfEOF, Insert bfInserted.
    m_savedActive = std::exchange(m_active, std::move(buffer));
    m_savedHasRecord = m_hasRecord;
    m_hasRecord = true;
    m_bof = m_eof = false;
    InternalInsert();
    SetState(dsInsert);
    if (OnNewRecord) {
        OnNewRecord(this);
        // Values set by OnNewRecord do not count as a change, so CheckBrowseMode cancels a new
        // record nobody touched.
        m_modified = false;
    }
    DataEvent(deDataSetChange);
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void TDataSet::Insert()
{
    BeginInsert(false);
}

void TDataSet::Append()
{
    BeginInsert(true);
}

void TDataSet::CheckRequiredFields()
{
    for (TField *field : m_fields) {
        // The first required, writable data field that is null gets the focus, then raises; later
        // fields are not checked.
        if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull()) {
            field->FocusControl();
            DatabaseError(DbMessages::FieldRequired.arg(field->DisplayName()));
        }
    }
}

void TDataSet::Post()
{
    // UpdateRecord raises outside edit, insert and set-key modes, so the early return below is
    // reached only in set-key mode.
    UpdateRecord();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    Fire(BeforePost);
    CheckRequiredFields();
    RunProtected(OnPostError, [this] {
        if (m_state == dsEdit) {
            m_cursorOnActive = false;
            UpdateCursorPos();
        } else if (m_savedHasRecord && m_savedActive) {
            InternalSetToRecord(*m_savedActive);   // where the new record goes
        }
        InternalPost();
    });
    // Once posted, the saved and old buffers are dropped. Resync then re-reads the record at the
    // cursor.
    m_savedActive.reset();
    m_oldValues.reset();
    SetState(dsBrowse);
    Resync();
    Fire(AfterPost);
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    Fire(BeforeCancel);
    // The state is noted before InternalCancel, which may act on it.
    const bool inserting = m_state == dsInsert;
    InternalCancel();
    if (inserting) {
        // The record shown before the insert comes back. When there was none, an empty buffer is
        // allocated, so m_active is never null after a cancel.
        m_active = std::move(m_savedActive);
        m_hasRecord = m_savedHasRecord;
        if (!m_active)
            m_active = AllocRecordBuffer();
    }
    m_oldValues.reset();
    m_cursorOnActive = false;
    SetState(dsBrowse);
    // With a record, it is re-read; without one, sources only get a data-set change.
    if (m_hasRecord) {
        UpdateCursorPos();
        Resync();
    } else {
        DataEvent(deDataSetChange);
    }
    Fire(AfterCancel);
}

void TDataSet::Delete()
{
    CheckActive();
    // Cancel acts only in edit or insert, so in set-key mode Delete does nothing.
    if (m_state == dsInsert || m_state == dsSetKey) {
        Cancel();
        return;
    }
    if (!m_hasRecord)
        DatabaseError(DbMessages::DataSetEmpty, this);
    CheckCanModify();
    DataEvent(deCheckBrowseMode);
    Fire(BeforeDelete);
    Fire(BeforeScroll);
    // The cursor is put on the current record before InternalDelete.
    RunProtected(OnDeleteError, [this] {
        m_cursorOnActive = false;
        UpdateCursorPos();
        InternalDelete();
    });
    m_oldValues.reset();
    m_cursorOnActive = false;
    SetState(dsBrowse);
    // Afterwards the current record becomes the one at the cursor, or the next, or the prior.
    Resync();
    Fire(AfterDelete);
    Fire(AfterScroll);
}

void TDataSet::ClearFields()
{
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(DbMessages::NotEditing, this);
    // Writes Null straight into the record: no validation, no per-field notice, and m_modified is
    // not set. A single deRecordChange follows.
    for (TField *field : m_fields) {
        if (field->FieldKind() == fkData && !field->ReadOnly())
            SetFieldData(field, *m_active, Null());
    }
    ClearCalcFields(*m_active);
    DataEvent(deRecordChange);
}

void TDataSet::UpdateRecord()
{
    if (m_state != dsEdit && m_state != dsInsert && m_state != dsSetKey)
        DatabaseError(DbMessages::NotEditing, this);
    // Sends deUpdateRecord to the data sources.
    DataEvent(deUpdateRecord);
}

void TDataSet::SetFields(const QVariantList &values)
{
    // Values match fields by position. Extra values are ignored, missing ones leave fields as they
    // are, and an empty variant skips its field.
    for (int i = 0; i < values.size() && i < m_fields.Count(); ++i) {
        if (!VarIsEmpty(values.at(i)))
            m_fields[i]->SetAsVariant(values.at(i));
    }
}

void TDataSet::AppendRecord(const QVariantList &values)
{
    // If Post raises, the data set stays in insert state with the values set.
    Append();
    SetFields(values);
    Post();
}

void TDataSet::InsertRecord(const QVariantList &values)
{
    Insert();
    SetFields(values);
    Post();
}

// --- searching ---

bool TDataSet::RecordMatches(const QList<TField *> &fields, const QVariant &keyValues, TLocateOptions options)
{
    // A single value is treated as a one-element list. A null or empty key matches only a null
    // field.
    const QVariantList keys = VarIsArray(keyValues) ? keyValues.toList() : QVariantList{keyValues};
    for (int i = 0; i < fields.size(); ++i) {
        const TField *field = fields.at(i);
        const QVariant key = keys.value(i);
        if (VarIsNullOrEmpty(key)) {
            if (!field->IsNull())
                return false;
            continue;
        }
        if (field->IsNull())
            return false;
        QString keyText;
        // The key is rendered through the field's own type and text form, so both sides compare in
        // the same format. If conversion raises, the key's plain text is used.
        try {
            keyText = field->ValueText(field->ToNative(key), false);
        } catch (const Exception &) {
            keyText = VarToStr(key);
        }
        QString fieldText = field->ValueText(field->AsVariant(), false);
        // With loPartialKey the field text is cut to the key's length: key "Sm" matches "Smith".
        if (options.testFlag(loPartialKey))
            fieldText.truncate(keyText.size());
        const Qt::CaseSensitivity cs = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (fieldText.compare(keyText, cs) != 0)
            return false;
    }
    return true;
}

std::unique_ptr<TRecordBuffer> TDataSet::FindRecord(const QString &keyFields, const QVariant &keyValues,
                                                    TLocateOptions options)
{
    CheckBrowseMode();
    const QList<TField *> fields = GetFieldList(keyFields);
    auto buffer = AllocRecordBuffer();
    // A linear scan from the first record, with each candidate read through a TReadScope. The
    // current record stays in m_active, but the cursor ends elsewhere. Returns the first match or
    // null.
    m_cursorOnActive = false;
    InternalFirst();
    while (GetRecord(*buffer, gmNext, false) == grOK) {
        TReadScope scope(*this, *buffer);
        if (RecordMatches(fields, keyValues, options))
            return buffer;
    }
    return nullptr;
}

bool TDataSet::LocateRecord(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    auto found = FindRecord(keyFields, keyValues, options);
    if (!found)
        return false;
    // The matching buffer goes through the spare slot to become current. With no match, the
    // current record stays but the cursor is off it.
    m_spare = std::move(found);
    TakeSpare();
    m_bof = m_eof = false;
    return true;
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    // BeforeScroll fires even when nothing matches; AfterScroll only on a match.
    Fire(BeforeScroll);
    if (!LocateRecord(keyFields, keyValues, options))
        return false;
    DataEvent(deDataSetScroll);
    Fire(AfterScroll);
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    // Matches exactly, with no options. The current record stays; result fields are read from the
    // found buffer, and no match gives Null.
    auto found = FindRecord(keyFields, keyValues, {});
    if (!found)
        return Null();
    TReadScope scope(*this, *found);
    return FieldValues(resultFields);
}

// --- filtering ---

void TDataSet::SetFilterText(const QString &text)
{
    // The same text does nothing. New text refilters only when the data set is active and
    // filtered.
    if (text == m_filterText)
        return;
    if (Active())
        CheckBrowseMode();
    m_filterText = text;
    if (Active() && m_filtered)
        FilterChanged();
}

void TDataSet::SetFiltered(bool filtered)
{
    // Browse mode is checked before comparing, so an edit is posted or cancelled even when nothing
    // changes.
    if (Active())
        CheckBrowseMode();
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (Active())
        FilterChanged();
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options == m_filterOptions)
        return;
    if (Active())
        CheckBrowseMode();
    m_filterOptions = options;
    if (Active() && m_filtered)
        FilterChanged();
}

void TDataSet::FilterChanged()
{
    // Refiltering jumps to the first accepted record with a data-set change notice.
    MoveToEnd(true, deDataSetChange);
}

// --- views ---

bool TDataSet::ReadRecord(const TBookmark &bookmark, TRecordBuffer &buffer)
{
    // An Exception from the bookmark gives false. The cursor is left wherever that call left it.
    m_cursorOnActive = false;
    try {
        InternalGotoBookmark(bookmark);
    } catch (const Exception &) {
        return false;
    }
    return GetRecord(buffer, gmCurrent, false) == grOK;
}

bool TDataSet::ReadNextRecord(const TBookmark &after, TRecordBuffer &buffer)
{
    m_cursorOnActive = false;
    // An empty bookmark means starting before the first record.
    if (after.isEmpty()) {
        InternalFirst();
    } else {
        try {
            InternalGotoBookmark(after);
        } catch (const Exception &) {
            return false;
        }
    }
    return GetRecord(buffer, gmNext, false) == grOK;
}

void TDataSet::SetReadsInPlace(bool inPlace)
{
    // Nothing is marked while no current buffer exists. Both buffers are marked.
    if (!m_active)
        return;
    // a record moved to is read into the spare buffer, which then becomes the current one
    m_active->ReadsInPlace = inPlace;
    Spare().ReadsInPlace = inPlace;
}

int TDataSet::ReadRecords(const TBookmark &after, const QList<TRecordBuffer *> &buffers)
{
    // Fills consecutive buffers after the bookmark and returns how many: three buffers with two
    // records left give 2.
    if (buffers.isEmpty() || !ReadNextRecord(after, *buffers.first()))
        return 0;
    int read = 1;
    while (read < buffers.size() && GetRecord(*buffers.at(read), gmNext, false) == grOK)
        ++read;
    return read;
}

bool TDataSet::GetRecordAt(int, TRecordBuffer &)
{
    // The base version has no positional access and always reports false.
    return false;
}

TDataSet::TReadScope::TReadScope(TDataSet &dataSet, const TRecordBuffer &buffer)
    : m_dataSet(dataSet), m_previous(dataSet.m_readBuffer)
{
    // The previous buffer is kept and restored in the destructor, so scopes nest.
    dataSet.m_readBuffer = &buffer;
}

TDataSet::TReadScope::~TReadScope()
{
    m_dataSet.m_readBuffer = m_previous;
}

// --- controls and notices ---

void TDataSet::DisableControls()
{
    // Only the outermost call records the state and clears pending changes.
    if (m_disableCount++ == 0) {
        m_disableState = m_state;
        m_pendingChange = false;
    }
}

void TDataSet::EnableControls()
{
    // Calls beyond the matching count are ignored, and only the outermost call sends held-back
    // notices. Disable, Edit, Post, Enable gives no deUpdateState, since the state is browse
    // again, and one deDataSetChange.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (m_disableState != m_state)
        NotifyDataSources(deUpdateState, nullptr, 0);
    if (m_pendingChange && m_state != dsInactive)
        NotifyDataSources(deDataSetChange, nullptr, 0);
    m_pendingChange = false;
}

void TDataSet::DataEvent(TDataEvent event, TField *field, int info)
{
    // A change to a data or internal-calc field marks the record modified. Outside set-key mode, a
    // data-field change also recalculates calculated fields before the field's Change runs.
    if (event == deFieldChange && field) {
        if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)
            m_modified = true;
        if (m_state != dsSetKey) {
            if (field->FieldKind() == fkData)
                CalculateActiveFields();
            field->Change();
        }
    }
    if (m_destroying)
        return;
    // While disabled, only going inactive is announced at once. Any other event but a state change
    // marks a pending change for EnableControls.
    if (m_disableCount == 0 || (event == deUpdateState && m_state == dsInactive))
        NotifyDataSources(event, field, info);
    else if (event != deUpdateState)
        m_pendingChange = true;
}

void TDataSet::NotifyDataSources(TDataEvent event, TField *field, int info)
{
    // A copy is walked so that sources removed during a notice are skipped, and sources added
    // during it wait for the next notice.
    const QList<TDataSource *> sources = m_dataSources;
    for (TDataSource *source : sources) {
        if (m_dataSources.contains(source))
            source->DataEvent(event, field, info);
    }
}

void TDataSet::AddDataSource(TDataSource *source)
{
    // Adding a source twice has no effect.
    if (!m_dataSources.contains(source))
        m_dataSources << source;
}

void TDataSet::RemoveDataSource(TDataSource *source)
{
    m_dataSources.removeOne(source);
}

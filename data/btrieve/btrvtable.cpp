/*
 * Presents a Btrieve file as a dataset, with every record-manager request going through Call
 * together with the table's position block, key buffer and its database's client id. Changing a
 * property that affects the open file closes the table first. Opening resolves the path, either
 * from the dictionary's file table or from the database folder, then opens the file and keeps the
 * stat buffer in m_statistics. Key specifications, index definitions, ACS tables, segment key
 * types and the record count are all read from that buffer, so Stat must run before any of them.
 * Bookmarks are four-byte big-endian record positions, and statuses are filtered by CheckStatus
 * before StatusError raises.
 */
#include "data/btrieve/btrvtable.h"

#include "data/btrieve/btrvapi32.h"
#include "data/btrieve/btrvblobstream.h"
#include "data/btrieve/btrvdatabase.h"
#include "data/btrieve/btrvtableio.h"
#include "platform/core/wallclock.h"
#include "platform/recordmanager/btrcall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace BtrvIO;

// The key buffer is allocated once at KeyBufferSize and passed to every Call; InternalOpen zeroes
// it and writes the path into it.
TBTRVTable::TBTRVTable(QObject *owner)
    : TDataSet(owner), m_keyBuffer(KeyBufferSize, '\0')
{
    m_text.Sender = this;
    m_masterLink.OnMasterChange = [this] { MasterChanged(); };
    m_masterLink.OnMasterDisable = [this] { MasterDisabled(); };
}

// Closes while the database registration still exists, then drops pending streams, the master link
// and the registration.
TBTRVTable::~TBTRVTable()
{
    CloseOnDestroy();
    m_pending.clear();
    m_masterLink.SetDataSource(nullptr);
    if (m_database)
        m_database->UnregisterTable(this);
}

void TBTRVTable::Error(const QString &message) const
{
    // Always throws, so code after an Error call never runs on that path.
    throw EBTRVException(this, message);
}

// --- properties ---

TBTRVDatabase *TBTRVTable::EffectiveDatabase() const
{
    return m_database ? m_database : TBTRVDatabase::GetDefaultDatabase();
}

// Changing the database closes the table and moves its registration from the old database to the
// new one.
void TBTRVTable::SetDatabase(TBTRVDatabase *database)
{
    if (database == m_database)
        return;
    Close();
    if (m_database)
        m_database->UnregisterTable(this);
    m_database = database;
    if (database)
        database->RegisterTable(this);
}

void TBTRVTable::SetTableName(const QString &name)
{
    if (name == m_tableName)
        return;
    Close();
    m_tableName = name;
}

// Exclusive and read-only exclude each other: setting one clears the other. Either setter closes
// the table even when the value is unchanged.
void TBTRVTable::SetExclusive(bool exclusive)
{
    Close();
    m_exclusive = exclusive;
    if (exclusive)
        m_readOnly = false;
}

void TBTRVTable::SetReadOnly(bool readOnly)
{
    Close();
    m_readOnly = readOnly;
    if (readOnly)
        m_exclusive = false;
}

// Ignored while the table is active.
void TBTRVTable::SetFileFlags(TBTIFileFlags flags)
{
    if (!Active())
        m_fileFlags = flags;
}

// foAuto recomputes the offsets at once; other settings leave them as they are.
void TBTRVTable::SetOffsets(TFieldOffsets offsets)
{
    m_offsets = offsets;
    if (offsets == foAuto)
        m_btrvFields.ComputeOffsets();
}

void TBTRVTable::SetLockFlags(TLockFlags flags)
{
    // When both lock flags are given, the multi-record lock wins.
    if (flags.testFlag(tfMultiLock))
        flags.setFlag(tfSingleLock, false);
    m_lockFlags = flags;
    ComputeLockBias();
}

// Biased adds this to read operations. tfWait picks the lower value of each pair: 100 or 200 for
// single locks, 300 or 400 for multiple locks, and 0 without locks.
void TBTRVTable::ComputeLockBias()
{
    const bool wait = m_lockFlags.testFlag(tfWait);
    if (m_lockFlags.testFlag(tfSingleLock))
        m_lockBias = wait ? 100 : 200;
    else if (m_lockFlags.testFlag(tfMultiLock))
        m_lockBias = wait ? 300 : 400;
    else
        m_lockBias = 0;
}

void TBTRVTable::SetKeyExclusive(bool exclusive)
{
    if (exclusive == m_keyExclusive)
        return;
    m_keyExclusive = exclusive;
    // A key exclusivity change reapplies an active range, so its ends take the new setting.
    if (m_rangeActive && Active())
        ApplyRange();
}

// Negative sizes count as 0. The block-read state is entered only from browse and left only back
// to browse, and leaving it drops the cache and resynchronizes the cursor.
void TBTRVTable::SetBlockReadSize(int size)
{
    size = qMax(0, size);
    if (size == m_blockReadSize)
        return;
    if (Active())
        CheckBrowseMode();
    m_blockReadSize = size;
    if (!Active())
        return;
    if (size > 0 && State() == dsBrowse) {
        SetTempState(dsBlockRead);
    } else if (size == 0 && State() == dsBlockRead) {
        RestoreState(dsBrowse);
        DropCache();
        CursorPosChanged();
        UpdateCursorPos();
    }
}

void TBTRVTable::Assign(const TBTRVTable &source)
{
    Close();
    m_btrvFields.Assign(source.m_btrvFields);
    m_acs.Assign(source.m_acs);
    m_indexDefs.Assign(source.m_indexDefs);
    // SetDatabase also closes and re-registers, and SetLockFlags recomputes the lock bias. That is
    // why both go through setters rather than copying the fields.
    SetDatabase(source.m_database);
    SetFilterOptions(source.FilterOptions());
    SetFilterText(source.Filter());
    SetFiltered(source.Filtered());
    SetExtendedFilter(source.ExtendedFilter());
    m_fileOwner = source.m_fileOwner;
    m_indexName = source.m_indexName;
    m_fileFlags = source.m_fileFlags;
    m_pageSize = source.m_pageSize;
    m_forcePageSize = source.m_forcePageSize;
    m_structFromDDF = source.m_structFromDDF;
    m_tableName = source.m_tableName;
    m_exclusive = source.m_exclusive;
    m_readOnly = source.m_readOnly;
    m_keyExclusive = source.m_keyExclusive;
    SetLockFlags(source.m_lockFlags);
    m_text = source.m_text;
    // The copied text settings would otherwise still point at the source table.
    m_text.Sender = this;
    m_zStringOptions = source.m_zStringOptions;
    SetMasterSource(source.MasterSource());
    SetMasterFields(source.MasterFields());
    OnStatusError = source.OnStatusError;
    BeforeOpen = source.BeforeOpen; AfterOpen = source.AfterOpen;
    BeforeClose = source.BeforeClose; AfterClose = source.AfterClose;
    BeforeInsert = source.BeforeInsert; AfterInsert = source.AfterInsert;
    BeforeEdit = source.BeforeEdit; AfterEdit = source.AfterEdit;
    BeforePost = source.BeforePost; AfterPost = source.AfterPost;
    BeforeCancel = source.BeforeCancel; AfterCancel = source.AfterCancel;
    BeforeDelete = source.BeforeDelete; AfterDelete = source.AfterDelete;
    BeforeScroll = source.BeforeScroll; AfterScroll = source.AfterScroll;
    OnCalcFields = source.OnCalcFields; OnNewRecord = source.OnNewRecord;
    OnFilterRecord = source.OnFilterRecord;
    OnPostError = source.OnPostError; OnEditError = source.OnEditError; OnDeleteError = source.OnDeleteError;
    // Opening comes last, so every setting above is in place when the table opens.
    SetActive(source.Active());
}

// --- the record manager ---

qint16 TBTRVTable::Call(quint16 operation, void *data, quint16 &length, int keyNumber)
{
    return BtrvCallId(operation, m_positionBlock.data(), data, length, m_keyBuffer.data(), keyNumber,
                      EffectiveDatabase()->ClientIdBlock());
}

qint16 TBTRVTable::Call(quint16 operation, QByteArray &data, int keyNumber)
{
    // The length is capped at 0xFFFF. After the call the array is cut to the length the record
    // manager reports, so data holds only the returned bytes.
    quint16 length = quint16(qMin<qsizetype>(data.size(), 0xFFFF));
    const qint16 status = Call(operation, data.data(), length, keyNumber);
    data.truncate(length);
    return status;
}

void TBTRVTable::CheckStatus(qint16 status)
{
    m_status = status;
    switch (status) {
    // These statuses are stored in m_status and left for the caller. Status 22 is tolerated only
    // for files with VarRecs, and then reads as 0.
    case 0: case 4: case 8: case 9: case 43: case 59: case 64:
        return;
    case 22:
        if (m_fileFlags.testFlag(VarRecs)) {
            m_status = 0;
            return;
        }
        break;
    default:
        break;
    }
    StatusError(status);
}

void TBTRVTable::StatusError(qint16 status)
{
    m_status = status;
    const QString text = Name() + QStringLiteral(" (Status: ") + QString::number(status) + QStringLiteral(" on ")
        + m_tableName + QLatin1Char(')');
    bool raise = true;
    // The handler may set raise to false; the status then stays in m_status and no exception is
    // thrown.
    if (OnStatusError)
        OnStatusError(this, status, raise);
    if (raise)
        Error(text);
}

quint32 TBTRVTable::GetPosition()
{
    char position[4] = {};
    quint16 length = 4;
    const qint16 status = Call(Btrieve::OpGetPosition, position, length, m_keyNumber);
    if (status == 0)
        return get32(position);
    // Status 8 yields position 0 without an error. Another status that CheckStatus tolerates also
    // ends in 0.
    if (status != 8) {
        m_status = status;
        CheckStatus(status);
    }
    return 0;
}

qint16 TBTRVTable::GotoPosition(quint32 position, TRecordBuffer &buffer)
{
    DropCache();
    m_scratchCurrent = false;
    // The buffer is reset to the template, and the position goes in its first four bytes as the
    // request's data.
    buffer.Data = m_template;
    put32(buffer.Data.data(), position);
    quint16 length = quint16(buffer.Data.size());
    qint16 status = Call(Biased(Btrieve::OpGetDirect), buffer.Data.data(), length, m_keyNumber);
    CheckStatus(status);
    status = m_status;
    // The bookmark is taken from the record manager's position after the read, not from the
    // requested one.
    buffer.Bookmark = PositionBookmark(GetPosition());
    buffer.BookmarkFlag = bfCurrent;
    if (status == 0) {
        m_crack = OnRecord;
        m_cursorPosition = position;
        // A record read outside an active range is reported as status 9, even though it was read.
        if (m_rangeActive && CheckRange(KeyOfRecord(buffer), true) == 9) {
            m_status = 9;
            return 9;
        }
    }
    return status;
}

TBookmark TBTRVTable::PositionBookmark(quint32 position)
{
    TBookmark bookmark(4, Qt::Uninitialized);
    putBig32(bookmark.data(), position);
    return bookmark;
}

quint32 TBTRVTable::BookmarkPosition(const TBookmark &bookmark)
{
    // A bookmark of any other size gives position 0.
    return bookmark.size() == 4 ? getBig32(bookmark.constData()) : 0;
}

int TBTRVTable::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    // an empty bookmark orders after every other
    if (a.isEmpty() || b.isEmpty())
        return int(a.isEmpty()) - int(b.isEmpty());
    // With both bookmarks empty the result is 0; with only a empty it is 1.
    const quint32 x = BookmarkPosition(a), y = BookmarkPosition(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// --- opening and closing ---

QString TBTRVTable::NativePath(const QString &folder, const QString &location)
{
    QString path = location.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool drive = path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
    const bool unc = path.startsWith(QLatin1String("//"));
    if (!drive && !unc) {
        // Not a Windows location: absolute paths, or any path when no folder is set, are looked up
        // from the root, and others under the folder.
        if (QDir::isAbsolutePath(path) || folder.isEmpty())
            return FindIgnoringCase(QString(), path);
        return FindIgnoringCase(folder, path);
    }
    // a Windows location: the same file under the folder, by its trailing names
    QStringList parts = path.mid(drive ? 2 : 2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (unc && !parts.isEmpty())
        parts.removeFirst();   // the server
    while (!parts.isEmpty()) {
        const QString found = FindIgnoringCase(folder, parts.join(QLatin1Char('/')));
        if (QFileInfo::exists(found))
            return found;
        parts.removeFirst();
    }
    return QString();
}

void TBTRVTable::ResolvePath()
{
    TBTRVDatabase *database = EffectiveDatabase();
    // Only with a connected database does the dictionary decide: the table name is found
    // case-insensitively under Xf$Name, and its location is read from Xf$Loc.
    if (m_structFromDDF && database->Connected()) {
        TBTRVTable *files = database->FileDDF();
        if (!files)
            Error(QStringLiteral("Can't determine TableName from a database that does not exists"));
        if (!files->Locate(QStringLiteral("Xf$Name"), m_tableName, loCaseInsensitive))
            Error(QStringLiteral("Can't find record for ") + m_tableName + QStringLiteral(" in File.ddf"));
        const QString location = files->FieldByName(QStringLiteral("Xf$Loc"))->AsString().trimmed();
        m_fullPath = NativePath(database->DatabaseName(), location);
        if (m_fullPath.isEmpty())
            Error(QStringLiteral("The location ") + location + QStringLiteral(" of ") + m_tableName
                  + QStringLiteral(" is not in the dictionary folder ") + database->DatabaseName());
        return;
    }
    // relative names are always taken in the database's folder
    m_fullPath = NativePath(database->DatabaseName(), m_tableName);
    if (m_fullPath.isEmpty())
        Error(QStringLiteral("The location ") + m_tableName + QStringLiteral(" is not in the folder ")
              + database->DatabaseName());
}

void TBTRVTable::InternalInitFieldDefs()
{
    ResolvePath();
    if (m_structFromDDF) {
        TBTRVDatabase *database = EffectiveDatabase();
        if (!database->FileDDF())
            Error(QStringLiteral("Can't init fields from DDF if database is not assigned"));
        database->FillFieldsFromDDF(this);
        // Offsets filled from the dictionary are marked manual, so the ComputeOffsets below does
        // not overwrite them.
        m_offsets = foManual;
    }
    if (m_offsets == foAuto)
        m_btrvFields.ComputeOffsets();
    m_btrvFields.AddFieldDefs(FieldDefs());
}

void TBTRVTable::InternalOpen()
{
    m_btrvFields.CheckLayout();
    // InitFieldDefs resolves m_fullPath, and the file check below needs it.
    InitFieldDefs();
    if (!QFileInfo(m_fullPath).isFile())
        Error(QStringLiteral("File : \"") + m_fullPath + QStringLiteral("\" doesn't exists"));
    if (m_fileOwner.size() > 8)
        Error(QStringLiteral("Length of the FileOwner can't be more than 8 characters"));
    const QByteArray path = QFile::encodeName(m_fullPath);
    if (path.size() > Btrieve::MaxPathLength)
        Error(QStringLiteral("Length of the TableName can't be more than %1 bytes").arg(Btrieve::MaxPathLength));
    // The owner goes in a nine-byte zero-filled buffer, and the length passed includes its
    // terminating zero.
    QByteArray owner(9, '\0');
    const QByteArray ownerBytes = m_fileOwner.toLatin1();
    memcpy(owner.data(), ownerBytes.constData(), size_t(ownerBytes.size()));
    m_keyBuffer.fill('\0');
    memcpy(m_keyBuffer.data(), path.constData(), size_t(path.size()));
    m_positionBlock.fill('\0');
    quint16 length = quint16(ownerBytes.size() + 1);
    // The key number slot carries the open mode: -4 for exclusive, -2 for read-only, 0 otherwise.
    const int mode = m_exclusive ? -4 : (m_readOnly ? -2 : 0);
    CheckStatus(Call(Btrieve::OpOpen, owner.data(), length, mode));
    if (m_status != 0)
        Error(QStringLiteral("InternalOpen: Status ") + QString::number(m_status));
    m_cursorOpen = true;
    // Cleared so that Stat fetches a full buffer and counts the key specifications again.
    m_statistics.clear();
    Stat();
    // A table without defined fields gets them from its keys: the record length from the stat
    // buffer's first word, and each specification's position, length and type byte.
    if (m_btrvFields.Count() == 0) {
        QList<TBTRVKeySpec> specs;
        for (int at = 16; at + 16 <= SpecificationsEnd(); at += 16)
            specs << TBTRVKeySpec{get16(m_statistics.constData() + at), get16(m_statistics.constData() + at + 2),
                                  uchar(m_statistics.at(at + 10))};
        m_btrvFields.BuildFromKeys(get16(m_statistics.constData()), specs);
        FieldDefs().Clear();
        m_btrvFields.AddFieldDefs(FieldDefs());
    }
    m_physicalLength = m_btrvFields.PhysicalRecordLength(get16(m_statistics.constData()));
    m_template = m_btrvFields.TemplateRecord(m_physicalLength);
    m_scratch = AllocRecordBuffer();
    m_rangeStart = AllocRecordBuffer();
    m_rangeEnd = AllocRecordBuffer();
    RebuildIndexDefs();
    m_crack = AtBeginning;
    m_status = 0;
    if (m_fileFlags.testFlag(FKeyOnly) && m_indexDefs.Count() > 0)
        m_indexName = m_indexDefs.Items(0)->Name();
    // -1 means no index until ApplyIndex selects one.
    m_keyNumber = -1;
    ApplyIndex();
    m_clientFilter.SetFilterText(Filter());
    m_clientFilter.Options = FilterOptions();
    // An extended filter set explicitly is kept. Otherwise one is derived from the client filter.
    if (m_extendedFilter.Text().isEmpty())
        m_extendedFilter.AnalyzeFilter(m_clientFilter);
    m_batchSize = 0;
}

int TBTRVTable::SpecificationsEnd() const
{
    // The specifications are 16-byte blocks after a 16-byte header; for example, three
    // specifications end at byte 64.
    return 16 + 16 * m_specifications;
}

void TBTRVTable::Stat()
{
    qint16 status;
    if (m_statistics.isEmpty()) {
        QByteArray buffer(1920, '\0');
        status = Call(Btrieve::OpStat, buffer, 0);
        if (status == 22)
            status = 0;
        CheckStatus(status);
        if (m_status != 0)
            return;
        // key specifications until every key has ended
        const int keys = uchar(buffer.at(4));
        int ended = 0;
        m_specifications = 0;
        for (int at = 16; ended < keys && at + 16 <= buffer.size(); at += 16) {
            ++m_specifications;
            if (!(get16(buffer.constData() + at + 4) & Segmented))
                ++ended;
        }
        m_statistics = buffer;
    } else {
        // Later calls refresh the buffer at its first size, so the specification count and the
        // layout stay as the first call found them.
        QByteArray buffer(m_statistics.size(), '\0');
        status = Call(Btrieve::OpStat, buffer, 0);
        if (status == 22)
            status = 0;
        CheckStatus(status);
        if (m_status != 0)
            return;
        memcpy(m_statistics.data(), buffer.constData(), size_t(qMin(buffer.size(), m_statistics.size())));
    }
    // The file flags are reread on every successful Stat, and Stat clears m_statsStale.
    m_fileFlags = TBTIFileFlags(get16(m_statistics.constData() + 10));
    m_statsStale = false;
}

void TBTRVTable::RebuildIndexDefs()
{
    m_indexDefs.Clear();
    for (int at = 16; at < SpecificationsEnd(); at += 16) {
        const char *spec = m_statistics.constData() + at;
        const int number = uchar(spec[14]);
        const int position = get16(spec);
        const QString name = m_indexDefs.IndexNameByNumber(number);
        for (int i = 0; i < m_btrvFields.Count(); ++i) {
            const TBTRVField *field = m_btrvFields.Items(i);
            // Key positions count from 1. A TrueNull field's key starts at its null indicator
            // byte, which lies just before the field's offset, so its offset is compared
            // unchanged. A specification that matches no field adds no segment.
            if ((field->TrueNull() ? field->Offset() : field->Offset() + 1) == position) {
                m_indexDefs.AddIndexSegment(name, number, quint8(spec[15]), quint8(spec[11]), field->FieldName(),
                                            TBTIIndexFlags(get16(spec + 4)));
                break;
            }
        }
    }
}

const uchar *TBTRVTable::AcsTable(int number) const
{
    // The ACS definitions follow the key specifications, AcsDefinitionSize bytes each, and the
    // table itself starts nine bytes into a definition. The result is null while closed, for a
    // negative number, or past the buffer.
    const int at = SpecificationsEnd() + number * Btrieve::AcsDefinitionSize;
    if (!m_cursorOpen || number < 0 || at + Btrieve::AcsDefinitionSize > m_statistics.size())
        return nullptr;
    return reinterpret_cast<const uchar *>(m_statistics.constData() + at + 9);
}

int TBTRVTable::SegmentKeyType(int keyNumber, int segment) const
{
    int seen = 0;
    // Segments are counted in specification order among the specifications of that key number. The
    // result is -1 when the table is closed or the key has fewer segments.
    for (int at = 16; m_cursorOpen && at < SpecificationsEnd(); at += 16) {
        const char *spec = m_statistics.constData() + at;
        if (uchar(spec[14]) != keyNumber)
            continue;
        if (seen++ == segment)
            return uchar(spec[10]);
    }
    return -1;
}

void TBTRVTable::InternalClose()
{
    // a clean closed state first, then the report
    m_pending.clear();
    DropCache();
    m_rangeStart.reset();
    m_rangeEnd.reset();
    m_scratch.reset();
    m_template.clear();
    char nothing[1] = {};
    quint16 length = 0;
    const qint16 status = Call(Btrieve::OpClose, nothing, length, 0);
    m_cursorOpen = false;
    m_rangeActive = false;
    m_statistics.clear();
    m_specifications = 0;
    m_extendedFilter.Clear();
    m_status = status;
    // Status 3 is not raised, and no status is raised while the table is being destroyed. By this
    // point the table is already in its closed state, whatever CheckStatus throws.
    if (status != 0 && status != 3 && !Destroying())
        CheckStatus(status);
}

// --- records and fields ---

void TBTRVTable::InternalInitRecord(TRecordBuffer &buffer)
{
    buffer.Data = m_template;
    // A new record has no bookmark until it is posted.
    buffer.Bookmark.clear();
}

TBTRVField *TBTRVTable::BTRVFieldOf(const TField *field) const
{
    // FieldNo counts from 1 in field order. A dataset field outside that range is matched by name.
    const int index = field->FieldNo() - 1;
    if (index < 0 || index >= m_btrvFields.Count())
        return m_btrvFields.FieldByName(field->FieldName());
    return m_btrvFields.Items(index);
}

bool TBTRVTable::GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value)
{
    const TBTRVField *btrvField = BTRVFieldOf(field);
    if (IsBTRVBlobType(btrvField->DataType())) {
        // whether there is a value; the blob stream reads it
        value = true;
        if (&buffer == ActiveBuffer()) {
            if (const TBTRVStream *pending = PendingStream(field))
                return pending->size() > 0;
        }
        const int offset = btrvField->Offset();
        const bool variable = btrvField->DataType() == btLVAR || btrvField->DataType() == btNOTE;
        if (offset + (variable ? 2 : 4) > buffer.Data.size())
            return false;
        if (btrvField->TrueNull() && offset > 0 && buffer.Data.at(offset - 1) != 0)
            return false;
        return (variable ? quint32(get16(buffer.Data.constData() + offset)) : get32(buffer.Data.constData() + offset)) > 0;
    }
    if (!btrvField->GetValue(buffer.Data, m_text, value))
        return false;
    // a time or a time stamp as the wall-clock reading the fields hold (a time stamp's in the zone it is shown in)
    if (value.typeId() == QMetaType::QTime)
        value = QVariant::fromValue(TWallTime::FromTime(value.toTime()));
    else if (value.typeId() == QMetaType::QDateTime)
        value = QVariant::fromValue(TWallDateTime::FromDateTime(value.toDateTime()));
    return true;
}

void TBTRVTable::SetFieldData(TField *field, TRecordBuffer &buffer, const QVariant &value)
{
    BTRVFieldOf(field)->SetValue(buffer.Data, value, m_text);
}

QVariant TBTRVTable::BlobBytesToValue(const TField *field, const QByteArray &bytes) const
{
    // Empty bytes read as Null. Memo bytes pass through the table's text conversion, and other
    // blobs stay raw.
    if (bytes.isEmpty())
        return Null();
    if (IsMemoFieldType(field->DataType()))
        return m_text.ConvertText(bytes);
    return bytes;
}

QByteArray TBTRVTable::BlobValueToBytes(const TField *field, const QVariant &value) const
{
    if (VarIsNullOrEmpty(value))
        return QByteArray();
    if (IsMemoFieldType(field->DataType()))
        return m_text.ConvertText(value.toString());
    return value.toByteArray();
}

int TBTRVTable::GetRecordCount()
{
    if (!m_cursorOpen)
        return 0;
    // Inserts and deletes mark the statistics stale, so the count is refreshed lazily. It is read
    // from offset 6 of the stat buffer, and a closed table counts 0.
    if (m_statsStale)
        Stat();
    return int(get32(m_statistics.constData() + 6));
}

// --- filters ---

bool TBTRVTable::AcceptRecord()
{
    // An empty filter text accepts every record.
    return Filter().isEmpty() || m_clientFilter.Evaluate();
}

void TBTRVTable::SetFilterText(const QString &text)
{
    if (text == Filter())
        return;
    if (Active())
        CheckBrowseMode();
    m_clientFilter.SetFilterText(text);
    // Only an active table re-analyzes the extended filter here; InternalOpen does it for a closed
    // one.
    if (Active())
        m_extendedFilter.AnalyzeFilter(m_clientFilter);
    TDataSet::SetFilterText(text);
}

void TBTRVTable::SetFiltered(bool filtered)
{
    if (!Active()) {
        TDataSet::SetFiltered(filtered);
        return;
    }
    CheckBrowseMode();
    // On an active table, filtering stays off while there is no filter text.
    TDataSet::SetFiltered(filtered && !Filter().isEmpty());
}

void TBTRVTable::SetFilterOptions(TFilterOptions options)
{
    if (options == FilterOptions())
        return;
    m_clientFilter.Options = options;
    m_extendedFilter.SetCaseInsensitive(options.testFlag(foCaseInsensitive));
    m_extendedFilter.SetNoPartialCompare(options.testFlag(foNoPartialCompare));
    if (Active())
        m_extendedFilter.AnalyzeFilter(m_clientFilter);
    TDataSet::SetFilterOptions(options);
}

void TBTRVTable::SetExtendedFilter(const QString &text)
{
    m_extendedFilter.SetCaseInsensitive(FilterOptions().testFlag(foCaseInsensitive));
    m_extendedFilter.SetNoPartialCompare(FilterOptions().testFlag(foNoPartialCompare));
    m_extendedFilter.SetText(text);
    // Only an active, filtered table rereads from its first record. Otherwise the new text takes
    // effect at the next open or read.
    if (Active() && Filtered()) {
        CheckBrowseMode();
        First();
    }
}

bool TBTRVTable::ExtendedFiltering()
{
    // The extended filter is used only when filtering is on, no range is active, and its text
    // produced a descriptor.
    return Filtered() && !m_rangeActive && !m_extendedFilter.Text().isEmpty() && m_extendedFilter.HasDescriptor();
}

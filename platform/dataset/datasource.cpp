/*
 * Connects one dataset to any number of data links and relays the dataset's events to them.
 * TDataSource keeps the dataset pointer, an enabled flag and the last state it reported. It sends
 * deUpdateState to its links only when that state changes, and it passes other events on only
 * while it is not inactive. Each TDataLink turns those events into calls to its own overridable
 * handlers, and it works out whether it is active and editing. TMasterDataLink uses them to tell a
 * detail dataset when the master record or its fields change.
 */
#include "platform/dataset/datasource.h"

#include "platform/dataset/dataset.h"

#include <utility>

TDataSource::TDataSource(QObject *owner)
    : QObject(owner)
{
}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->RemoveDataSource(this);
    // Emptying m_links before the loop means a link that detaches while being told cannot change
    // the list being walked.
    for (TDataLink *link : std::exchange(m_links, {}))
        link->DataSourceDestroyed();
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Reporting the detached state first lets links hear the dataset going away before they hear
    // of the new one.
    if (m_dataSet) {
        m_dataSet->RemoveDataSource(this);
        m_dataSet = nullptr;
        StateChanged();
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->AddDataSource(this);
        StateChanged();
    }
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    StateChanged();
}

TDataSetState TDataSource::State() const
{
    // While the source is disabled, links see dsInactive even if the dataset is open. For example,
    // SetEnabled(false) on a browsing dataset makes each link inactive, and ActiveChanged runs on
    // each one.
    return m_dataSet && m_enabled ? m_dataSet->State() : dsInactive;
}

void TDataSource::Edit()
{
    if (m_autoEdit && State() == dsBrowse)
        m_dataSet->Edit();
}

void TDataSource::DataSetDestroyed()
{
    m_dataSet = nullptr;
    StateChanged();
}

void TDataSource::StateChanged()
{
    const TDataSetState state = State();
    // A repeated state is not announced again, so links get deUpdateState once for each real
    // change.
    if (state == m_state)
        return;
    m_state = state;
    NotifyLinks(deUpdateState, nullptr, 0);
    if (OnStateChange)
        OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent event, TField *field, int info)
{
    if (event == deUpdateState) {
        StateChanged();
        return;
    }
    if (State() == dsInactive)
        return;
    // Links hear the event before the OnDataChange and OnUpdateData callbacks run.
    NotifyLinks(event, field, info);
    switch (event) {
    case deFieldChange: case deRecordChange: case deDataSetChange: case deDataSetScroll: case deLayoutChange:
        if (OnDataChange)
            OnDataChange(this, event == deFieldChange ? field : nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(this);
        break;
    default:
        break;
    }
}

void TDataSource::NotifyLinks(TDataEvent event, TField *field, int info)
{
    // Links are called from a copy of the list, and each is checked again before its call. A link
    // removed by an earlier link's handler is skipped, and one added meanwhile waits for the next
    // event.
    const QList<TDataLink *> links = m_links;
    for (TDataLink *link : links) {
        if (m_links.contains(link))
            link->DataEvent(event, field, info);
    }
}

void TDataSource::AddDataLink(TDataLink *link)
{
    // A link added twice is kept once, so it is not notified twice.
    if (!m_links.contains(link))
        m_links << link;
}

void TDataSource::RemoveDataLink(TDataLink *link)
{
    m_links.removeOne(link);
}

// --- TDataLink ---

TDataLink::~TDataLink()
{
    if (m_dataSource)
        m_dataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->RemoveDataLink(this);
    m_dataSource = source;
    if (m_dataSource)
        m_dataSource->AddDataLink(this);
    UpdateState();
}

TDataSet *TDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    UpdateState();
}

bool TDataLink::Edit()
{
    if (!m_readOnly && m_dataSource)
        m_dataSource->Edit();
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    // While UpdateData runs, field and record changes it causes are not passed back to
    // RecordChanged. The flag is cleared again if UpdateData throws.
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

void TDataLink::DataSourceDestroyed()
{
    m_dataSource = nullptr;
    UpdateState();
}

void TDataLink::UpdateState()
{
    const TDataSetState state = m_dataSource ? m_dataSource->State() : dsInactive;
    // A dataset that is still opening counts as inactive.
    const bool active = state != dsInactive && state != dsOpening;
    if (active != m_active) {
        m_active = active;
        // ActiveChanged runs before EditingChanged, so a handler for editing already sees the new
        // active state.
        ActiveChanged();
    }
    const bool editing = active && !m_readOnly && (state == dsEdit || state == dsInsert || state == dsSetKey);
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, TField *field, int info)
{
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!m_active)
        return;
    switch (event) {
    case deFieldChange: case deRecordChange:
        if (!m_updating)
            RecordChanged(field);
        break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(info); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(field); break;
    default: break;
    }
}

// --- master links ---

void TMasterDataLink::SetMasterSource(TDataSource *source)
{
    // A detail already linked to this source is reported through DatabaseError as a circular link,
    // and this happens before SetDataSource.
    if (source && m_detail && m_detail->IsLinkedTo(source))
        DatabaseError(DbMessages::CircularDataLink, m_detail);
    SetDataSource(source);
}

void TMasterDataLink::SetFieldNames(const QString &names)
{
    if (names == m_fieldNames)
        return;
    m_fieldNames = names;
    ActiveChanged();
}

void TMasterDataLink::UpdateFields()
{
    m_fields.clear();
    if (Active() && DataSet())
        m_fields = DataSet()->GetFieldList(m_fieldNames);
}

void TMasterDataLink::ActiveChanged()
{
    UpdateFields();
    if (!m_detail || !m_detail->Active())
        return;
    if (Active() && !m_fields.isEmpty()) {
        if (OnMasterChange)
            OnMasterChange();
    } else if (OnMasterDisable) {
        OnMasterDisable();
    }
}

void TMasterDataLink::RecordChanged(TField *field)
{
    // Only a change to a whole record (null field) or to one of the master fields reaches the
    // detail, and none does while the source is in dsSetKey.
    if (DataSource() && DataSource()->State() != dsSetKey && m_detail && m_detail->Active()
        && !m_fields.isEmpty() && (!field || m_fields.contains(field)) && OnMasterChange)
        OnMasterChange();
}

void TMasterDataLink::CheckBrowseMode()
{
    if (m_detail && (m_detail->State() == dsEdit || m_detail->State() == dsInsert))
        m_detail->CheckBrowseMode();
}

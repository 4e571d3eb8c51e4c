#pragma once

#include "platform/dataset/dbtypes.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class TDataLink;
class TDataSet;
class TField;

// Connects a dataset to the controls that show it: each control holds a
// TDataLink on the data source and hears, through it, what the dataset does.
class TDataSource : public QObject
{
    Q_OBJECT

public:
    explicit TDataSource(QObject *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet *dataSet);
    // A disabled source tells its links that the dataset is inactive.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Controls may put the dataset into edit mode when the user types.
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    // The dataset's state, dsInactive without an enabled dataset.
    TDataSetState State() const;
    // Puts the dataset into edit mode when AutoEdit allows it.
    void Edit();

    std::function<void(TDataSource *Sender)> OnStateChange;
    std::function<void(TDataSource *Sender, TField *Field)> OnDataChange;
    std::function<void(TDataSource *Sender)> OnUpdateData;

    // For the dataset and the links.
    void DataEvent(TDataEvent event, TField *field, int info);
    void AddDataLink(TDataLink *link);
    void RemoveDataLink(TDataLink *link);
    void DataSetDestroyed();

private:
    void NotifyLinks(TDataEvent event, TField *field, int info);
    void StateChanged();

    TDataSet *m_dataSet = nullptr;
    QList<TDataLink *> m_links;
    bool m_enabled = true;
    bool m_autoEdit = true;
    TDataSetState m_state = dsInactive;
};

// One control's view of a data source. Subclasses override the notices
// they care about.
class TDataLink
{
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    // The data source is enabled and its dataset open.
    bool Active() const { return m_active; }
    // The dataset is in edit or insert mode.
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Puts the dataset into edit mode (through the data source's AutoEdit);
    // returns whether it is editing now.
    bool Edit();
    // Asks this link's control for its pending value (UpdateData).
    void UpdateRecord();

    // For the data source.
    void DataEvent(TDataEvent event, TField *field, int info);
    void DataSourceDestroyed();

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField *field) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField *field) {}
    virtual void UpdateData() {}

private:
    void UpdateState();

    TDataSource *m_dataSource = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
};

// The link of a detail dataset to its master: it knows the master's fields
// named by FieldNames and tells the detail when the master's record (or one
// of those fields) changes, and when the master goes away or closes.
class TMasterDataLink : public TDataLink
{
public:
    explicit TMasterDataLink(TDataSet *detail) : m_detail(detail) {}

    TDataSet *Detail() const { return m_detail; }
    // Raises "Circular data link" when the source's dataset is the detail
    // itself or is linked to it through its own masters.
    void SetMasterSource(TDataSource *source);
    const QString &FieldNames() const { return m_fieldNames; }
    void SetFieldNames(const QString &names);
    // The master's fields of FieldNames (empty while inactive).
    const QList<TField *> &Fields() const { return m_fields; }

    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override { ActiveChanged(); }
    void RecordChanged(TField *field) override;
    void CheckBrowseMode() override;

private:
    void UpdateFields();

    TDataSet *m_detail;
    QString m_fieldNames;
    QList<TField *> m_fields;
};

#pragma once

#include "platform/streaming/persistent.h"

// The value editor chosen for a field; the ordinal is also the tag of the
// grid's editor menu entries and the value editor's mode.
enum TEditType { etNone, etMemo, etRich, etXml, etHtml, etPicture };
const QStringList &EditTypeNames();

// One entry of a tab's history: a statement text or a filter text.
class TTabHistoryItem : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TCollectionItem::TCollectionItem;
    const QStringList &SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines) { m_sql = lines; }
    // From another history item: its lines; anything else raises.
    void Assign(const TPersistent &source) override;

private:
    QStringList m_sql;
};

class TTabHistory : public TCollectionOf<TTabHistoryItem>
{
    Q_OBJECT
public:
    using TCollectionOf::TCollectionOf;
};

// One grid column of a tab: its field and width.
class TTabColumn : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TCollectionItem::TCollectionItem;
    QString FieldName;
    int Width = 0;
};

class TTabColumns : public TCollectionOf<TTabColumn>
{
    Q_OBJECT
public:
    using TCollectionOf::TCollectionOf;
};

// The value editor chosen for one field.
class TEditItem : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TCollectionItem::TCollectionItem;
    QString FieldName;
    TEditType EditType = etNone;
    TEditType editType() const { return EditType; }
    void SetEditType(TEditType type) { EditType = type; }
    void Assign(const TPersistent &source) override;
};

class TEditItems : public TCollectionOf<TEditItem>
{
    Q_OBJECT
public:
    using TCollectionOf::TCollectionOf;
    // The first item of that field name, ignoring case; nullptr when none.
    TEditItem *FindByFieldName(const QString &name) const;
};

#pragma once

#include "platform/dataset/dbtypes.h"

#include <QBuffer>

class TBTRVField;
class TBTRVTable;
class TField;

// The value of a Btrieve blob field (btBLOB, btMemo: a descriptor in the
// fixed part; btLVAR, btNOTE: a length word and the bytes behind it) in
// memory. ReadFromRecord loads the value of the table's active record in
// chunks; WriteToRecord writes it into the current record in chunks.
// A stream opened for writing during an edit hands what was written to
// the table's pending value of its field when it is closed; the table
// writes pending values at the next post.
class TBTRVStream : public QBuffer
{
public:
    TBTRVStream(TBTRVTable &table, TField *field, const TBTRVField &btrvField, TBlobStreamMode mode);

    TField *Field() const { return m_field; }
    const TBTRVField &BTRVField() const { return m_btrvField; }
    TBlobStreamMode Mode() const { return m_mode; }
    bool Modified() const { return m_modified; }
    // The whole value, for the pending list.
    void SetContent(const QByteArray &bytes);

    // Stores a write-mode stream's content as its field's pending value.
    // Raises "TBTRVStream.Destroy: ups" when the field has no pending value
    // (no edit, or it was posted or cancelled meanwhile).
    void close() override;

    virtual void ReadFromRecord() = 0;
    // Writes the value into the current record; returns the bytes written.
    virtual qint64 WriteToRecord() = 0;
    // Bytes the value takes behind the fixed part when posted in one call.
    virtual int StoredSize() const { return int(size()); }
    bool IsVariableField() const;

protected:
    qint64 writeData(const char *data, qint64 length) override;
    // Reads `length` bytes of the record at position from offset on in
    // chunks; raises when the record manager gives fewer.
    QByteArray ReadChunks(quint32 position, quint32 offset, quint32 length, bool retry);
    void UpdateChunks(const QByteArray &data);

    TBTRVTable &m_table;
    TField *m_field;
    const TBTRVField &m_btrvField;
    TBlobStreamMode m_mode;
    quint16 m_offset;
    bool m_modified = false;
};

// btBLOB and btMemo.
class TBTRVBlobStream : public TBTRVStream
{
public:
    using TBTRVStream::TBTRVStream;
    void ReadFromRecord() override;
    qint64 WriteToRecord() override;
};

// btLVAR and btNOTE: at most MaxLength bytes.
class TBTRVLVARStream : public TBTRVStream
{
public:
    using TBTRVStream::TBTRVStream;
    int MaxLength() const;
    void ReadFromRecord() override;
    qint64 WriteToRecord() override;
    int StoredSize() const override { return int(size()) + 4; }
};

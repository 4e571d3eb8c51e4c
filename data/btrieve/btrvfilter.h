#pragma once

#include "data/btrieve/btrvexception.h"
#include "data/btrieve/btrvterms.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class TBTRVFields;
class TBTRVIndexes;
class TBTRVTextConversion;
class TDataSet;
class TdsDBFilter;

// What the extended filter asks of its table.
class TBTRVFilterTable : public TBTRVTableInfo
{
public:
    // The dataset whose fields the filter names and whose current record
    // the range tests read.
    virtual TDataSet *FilterDataSet() const = 0;
    virtual const TBTRVFields &BTRVFields() const = 0;
    virtual const TBTRVIndexes &IndexDefs() const = 0;
    // The name of the index the table reads by (empty: physical order).
    virtual QString IndexName() const = 0;
    // The bytes of a record that an extended read returns.
    virtual int RecordSize() const = 0;
    // A key range is applied.
    virtual bool HasRange() const = 0;
    // The table's code-page conversion (its ConvertText).
    virtual const TBTRVTextConversion &TextConversion() const = 0;
    // The 256 weights of the file's alternate collating sequence of that
    // number; nullptr when the table does not know them.
    virtual const uchar *AcsTable(int number) const = 0;
    // The extended data type the file's key of that number sorts a segment
    // by; -1 when the table does not know it.
    virtual int SegmentKeyType(int keyNumber, int segment) const = 0;
};

// One comparison of the extended filter text.
struct TBTRVExpression
{
    QString FieldName;
    quint8 Operator = 0;  // TFilterOperator, 1 to 6
    QVariant Constant;    // QString, double, TWallDateTime or bool
    quint8 Connector = 0; // to the next term: 0 last, 1 AND, 2 OR
};

// The server-side filter of a Btrieve table: a chain of comparisons (read
// strictly left to right, each connector joining a term with the whole rest
// of the chain) that the record manager evaluates in its extended get and
// step operations. AnalyzeFilter derives it from the client filter so that
// it selects every record the client filter accepts; the client filter
// still decides on each record returned.
class TExtendedFilter
{
public:
    // The table's operation buffer for extended reads; a longer descriptor
    // is not sent.
    static constexpr int BufferSize = 12288;

    explicit TExtendedFilter(TBTRVFilterTable *table);

    const QString &Text() const { return m_text; }
    // Stores the text; it is compiled at the next request.
    void SetText(const QString &text);
    // Drops terms and descriptor (the table does so on close).
    void Clear();

    // Copies of the table's filter options; a change drops the descriptor.
    bool CaseInsensitive() const { return m_caseInsensitive; }
    void SetCaseInsensitive(bool caseInsensitive);
    bool NoPartialCompare() const { return m_noPartialCompare; }
    void SetNoPartialCompare(bool noPartialCompare);

    // Records per extended call (below 1: 1).
    void SetMaxRecords(int count);
    quint16 MaxRecords() const { return m_maxRecords; }

    // Parses the text and builds the descriptor. Raises Exception for a text
    // that is no chain of comparisons, and "Cannot filter by Real48, Bit,
    // BLOB or Memo" for a comparison of such a field.
    void Compile();
    const QList<TBTRVExpression> &Terms();
    const QByteArray &GetDescriptor();
    int GetDescriptorLength() { return int(GetDescriptor().size()); }
    // A descriptor that fits the operation buffer: the table filters on
    // the client side only when there is none.
    bool HasDescriptor();
    bool HasOr();

    // Sets the text from the client filter: the comparisons the record
    // manager can evaluate. Empty while a key range is applied, and when
    // nothing of the filter can be sent.
    void AnalyzeFilter(TdsDBFilter &filter);

    // Key values ("v1;v2;") to position the first read by the index over
    // these fields: no record the filter accepts comes before them.
    QString GetStartKey(const QString &indexFieldNames);
    // The current record lies before (after) every record the filter
    // accepts and so do all records before (after) it in the index over
    // these fields: a backward (forward) read can end.
    bool IsBeforeRange(const QString &indexFieldNames);
    bool IsAfterRange(const QString &indexFieldNames);

private:
    void ParseExtendedChain();
    void BuildDescriptor();
    void CompileWhenNeeded();
    TBTRVTermContext TermContext(const QString &fieldName) const;
    bool PastRange(const QString &indexFieldNames, bool before);
    struct Segment;
    bool OrderedSegment(const QString &indexFieldNames, int position, Segment &segment);

    TBTRVFilterTable *m_table;
    QString m_text;
    QList<TBTRVExpression> m_terms;
    QByteArray m_descriptor;
    bool m_compiled = false;
    bool m_caseInsensitive = false;
    bool m_noPartialCompare = false;
    quint16 m_maxRecords = 0;
};

/*
 * Turns a filter text into a term list and into a Btrieve extended-operation descriptor. Changing
 * the text or an option that alters comparison clears the compiled state. Terms, GetDescriptor,
 * HasDescriptor and HasOr then compile again on first use. Compile parses the chain and then
 * builds the descriptor; on any failure it clears and rethrows. SetMaxRecords patches the
 * descriptor's extractor in place instead of recompiling.
 */
#include "data/btrieve/btrvfilter.h"

#include "data/btrieve/btrvfields.h"
#include "data/btrieve/btrvindex.h"
#include "data/btrieve/btrvterms.h"
#include "foundation/filterparser.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"

namespace {

// Header layout: total length word at 0, 'E' and 'G' at 2 and 3, term count word at 6.
constexpr int HeaderSize = 8;
constexpr int TermHeaderSize = 7;
// The closing extractor: max records, field count 1, record size, offset 0.
constexpr int ExtractorSize = 8;

// Little-endian; only the low 16 bits of value are kept.
void put16(QByteArray &out, int at, int value)
{
    out[at] = char(value);
    out[at + 1] = char(value >> 8);
}

void append16(QByteArray &out, int value)
{
    out.append(char(value)).append(char(value >> 8));
}

} // namespace

TExtendedFilter::TExtendedFilter(TBTRVFilterTable *table) : m_table(table)
{
}

void TExtendedFilter::SetText(const QString &text)
{
    m_text = text;
    Clear();
}

void TExtendedFilter::Clear()
{
    m_terms.clear();
    m_descriptor.clear();
    m_compiled = false;
}

void TExtendedFilter::SetCaseInsensitive(bool caseInsensitive)
{
    // The text is kept; only the compiled state is dropped, so the next use recompiles.
    if (caseInsensitive != m_caseInsensitive)
        Clear();
    m_caseInsensitive = caseInsensitive;
}

void TExtendedFilter::SetNoPartialCompare(bool noPartialCompare)
{
    if (noPartialCompare != m_noPartialCompare)
        Clear();
    m_noPartialCompare = noPartialCompare;
}

void TExtendedFilter::SetMaxRecords(int count)
{
    // Bounded to 1..65535, so 0 becomes 1 and 100000 becomes 65535. An existing descriptor gets
    // its extractor's first word rewritten at size - 8.
    m_maxRecords = quint16(qBound(1, count, 0xFFFF));
    if (m_descriptor.size() >= ExtractorSize)
        put16(m_descriptor, int(m_descriptor.size()) - ExtractorSize, m_maxRecords);
}

void TExtendedFilter::Compile()
{
    Clear();
    // Set before parsing so an empty text compiles to no terms and an empty descriptor. The Clear
    // in the catch resets the flag, so the next use tries again and throws again.
    m_compiled = true;
    if (m_text.isEmpty())
        return;
    try {
        ParseExtendedChain();
        BuildDescriptor();
    } catch (...) {
        Clear();
        throw;
    }
}

void TExtendedFilter::CompileWhenNeeded()
{
    if (!m_compiled)
        Compile();
}

const QList<TBTRVExpression> &TExtendedFilter::Terms()
{
    CompileWhenNeeded();
    return m_terms;
}

const QByteArray &TExtendedFilter::GetDescriptor()
{
    CompileWhenNeeded();
    return m_descriptor;
}

bool TExtendedFilter::HasDescriptor()
{
    const QByteArray &descriptor = GetDescriptor();
    // False for an empty text, or for a descriptor larger than BufferSize.
    return !descriptor.isEmpty() && descriptor.size() <= BufferSize;
}

bool TExtendedFilter::HasOr()
{
    for (const TBTRVExpression &term : Terms())
        if (term.Connector == 2)
            return true;
    return false;
}

// Grammar: field, operator, constant, then either the end or a word that joins the next term. Any
// word other than OR, in any case, gives connector 1. Numbers go through StrToFloat, dates become
// wall date-times, and only the token TRUE is true. "Name = 'X' or Age > 3" gives two terms, the
// first with connector 2.
void TExtendedFilter::ParseExtendedChain()
{
    const QString name = m_table->ComponentName();
    TdsFilterParser parser(m_text);
    // The message is the component name, the text, the token as written, and the closing text.
    const auto fail = [&](const char *text, const char *closing) {
        throw Exception(name + QLatin1String(text) + parser.WrittenToken() + QLatin1String(closing));
    };
    const TDataSet *dataSet = m_table->FilterDataSet();
    parser.NextToken();
    for (;;) {
        TBTRVExpression term;
        if (parser.TokenKind != tkIdentifier)
            fail(": Unexpected token '", "'");
        if (!dataSet->FindField(parser.Token))
            fail(": Field '", "' not found.");
        term.FieldName = parser.Token;
        parser.NextToken();
        // The operator is the code of its token's first character and must lie between opEqual and
        // opLessEqual.
        const quint8 op = parser.TokenKind == tkOperator ? quint8(parser.Token.at(0).unicode()) : 0;
        if (op < opEqual || op > opLessEqual)
            fail(": Compare operator expected but '", "' found.");
        term.Operator = op;
        parser.NextToken();
        switch (parser.TokenKind) {
        case tkString: term.Constant = parser.Token; break;
        case tkNumber: term.Constant = StrToFloat(parser.Token); break;
        case tkDate: term.Constant = QVariant::fromValue(StrToWallDateTime(parser.Token)); break;
        case tkBoolean: term.Constant = parser.Token == QLatin1String("TRUE"); break;
        default: fail(": String, number, date, time or bool expected but '", "' found.");
        }
        parser.NextToken();
        if (parser.TokenKind == tkEnd) {
            m_terms.append(term);
            return;
        }
        if (parser.TokenKind != tkWord)
            fail(": Unexpected token '", "'");
        term.Connector = parser.Token.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0 ? 2 : 1;
        m_terms.append(term);
        parser.NextToken();
    }
}

TBTRVTermContext TExtendedFilter::TermContext(const QString &fieldName) const
{
    TBTRVTermContext context;
    context.CaseInsensitive = m_caseInsensitive;
    context.NoPartialCompare = m_noPartialCompare;
    context.Text = &m_table->TextConversion();
    const TBTRVIndexes &indexes = m_table->IndexDefs();
    // The first segment on this field with the alternate collating flag supplies its index's ACS
    // table; the outer loop stops once one is found.
    for (int i = 0; i < indexes.Count() && !context.FieldHasACS; ++i) {
        const TBTRVSegments *segments = indexes.Items(i)->Segments();
        for (int s = 0; s < segments->Count(); ++s) {
            if (segments->Items(s)->Field() == fieldName && segments->Items(s)->Flags().testFlag(BAlternate)) {
                context.FieldHasACS = true;
                context.AcsTable = m_table->AcsTable(indexes.Items(i)->ACS());
                break;
            }
        }
    }
    return context;
}

void TExtendedFilter::BuildDescriptor()
{
    const TBTRVFields &fields = m_table->BTRVFields();
    QByteArray out(HeaderSize, '\0');
    out[2] = 'E';
    out[3] = 'G';
    put16(out, 6, int(m_terms.size()));
    for (const TBTRVExpression &expression : std::as_const(m_terms)) {
        // A field missing from the layout, or a constant that fails conversion, keeps this
        // accept-all term.
        TBTRVTerm term = TBTRVTerm::AcceptAll();
        // a field the layout does not hold has nothing to compare
        if (const TBTRVField *field = fields.FindField(expression.FieldName)) {
            if (!CanFilterType(field->DataType()))
                throw Exception(QStringLiteral("Cannot filter by Real48, Bit, BLOB or Memo"));
            try {
                term = BuildTerm(*field, expression.Operator, expression.Constant, TermContext(field->FieldName()));
            } catch (const EConvertError &) {
                // the client filter cannot compare it either
            }
        }
        // Each term is a type byte, a value length word, an offset word, a comparison byte and a
        // connector byte, followed by the value bytes.
        out.append(char(term.Type));
        append16(out, int(term.Value.size()));
        append16(out, term.Offset);
        out.append(char(term.Comparison)).append(char(expression.Connector));
        out.append(term.Value);
    }
    append16(out, m_maxRecords);
    // One extracted field: the whole record, starting at offset 0.
    append16(out, 1);
    append16(out, m_table->RecordSize());
    append16(out, 0);
    // The total length is written last, capped at 0xFFFF; HasDescriptor separately rejects a
    // descriptor larger than BufferSize.
    put16(out, 0, int(qMin<qsizetype>(out.size(), 0xFFFF)));
    m_descriptor = out;
}

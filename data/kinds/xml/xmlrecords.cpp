#include "data/kinds/xml/xmlrecords.h"

#include "data/files/txtdataset.h"
#include "data/kinds/xml/xmltable.h"
#include "foundation/datemask.h"
#include "foundation/safexml.h"
#include "foundation/stringutils.h"
#include "platform/core/sysutils.h"
#include "platform/core/wallclock.h"
#include "platform/dataset/fields.h"

#include <QFile>

namespace {

// How the lines of the in-memory dataset hold values: separated by the
// character 0, which XML text cannot hold; numbers with a point and no
// thousands separator, dates and times in ISO order (times with their
// milliseconds), Booleans as T and F.
const QChar ValueSeparator = QChar(0);
const QString LineDateFormat = QStringLiteral("yyyy-mm-dd");
const QString LineTimeFormat = QStringLiteral("hh:nn:ss.zzz");

struct TLayoutField
{
    QString Name;
    TTxtDataType Type = tdtString;
};

// What loading needs of a table definition, copied: the definition may go
// while its dataset lives on.
struct TXmlLayout
{
    QString FileName;
    QStringList RootSteps;
    QString RootPath;
    QString RecordName;
    bool AttributesAsFields = false;
    bool ExpandNodeAsFields = false;
    QChar ThousandSeparator;
    QChar DecimalSeparator;
    QString DateFormat;
    QString TimeFormat;
    QString BoolTrue;
    QString BoolFalse;
    QList<TLayoutField> Fields;

    int FieldIndex(QStringView name) const
    {
        for (int i = 0; i < Fields.size(); ++i)
            if (Fields.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// Reads the records of one file into the lines of a dataset.
class TXmlRecordReader
{
public:
    TXmlRecordReader(const TXmlLayout &layout, QIODevice *file, TTxtLines &lines)
        : m_layout(layout), m_reader(file, layout.FileName), m_lines(lines)
    {
        m_values.resize(layout.Fields.size());
    }

    void Read()
    {
        toTopElement();
        if (m_layout.RootSteps.isEmpty()) {
            // the records are at the top: the top element is the only one
            if (isRecord())
                readRecord();
        } else {
            findRoot();
            readRecords();
        }
        // the rest must be well formed too
        while (!m_reader.AtEnd())
            m_reader.ReadNext();
    }

private:
    const QXmlStreamReader &token() const { return m_reader.Token(); }
    bool isRecord() const { return token().qualifiedName().compare(m_layout.RecordName, Qt::CaseInsensitive) == 0; }

    void toTopElement()
    {
        while (m_reader.ReadNext() != QXmlStreamReader::StartElement) {
        }
    }

    [[noreturn]] void rootNotFound() const
    {
        throw EXmlError(QStringLiteral("The root path \"%1\" matches no element of the file %2.")
                            .arg(m_layout.RootPath, m_layout.FileName));
    }

    // Moves to the start of the root element: at each step the first
    // element of that name, ignoring case.
    void findRoot()
    {
        const auto matches = [this](const QString &step) {
            return token().qualifiedName().compare(step, Qt::CaseInsensitive) == 0;
        };
        if (!matches(m_layout.RootSteps.first()))
            rootNotFound();
        for (qsizetype step = 1; step < m_layout.RootSteps.size(); ++step) {
            const int depth = m_reader.Depth();
            for (;;) {
                const QXmlStreamReader::TokenType type = m_reader.ReadNext();
                if (type == QXmlStreamReader::EndElement && m_reader.Depth() < depth)
                    rootNotFound();
                if (type != QXmlStreamReader::StartElement)
                    continue;
                if (matches(m_layout.RootSteps.at(step)))
                    break;
                m_reader.SkipElement();
            }
        }
    }

    // Every node under the root: a record element a record, any other an
    // empty one (whitespace between elements is no node).
    void readRecords()
    {
        const int depth = m_reader.Depth();
        for (;;) {
            switch (m_reader.ReadNext()) {
            case QXmlStreamReader::StartElement:
                if (isRecord()) {
                    readRecord();
                } else {
                    m_reader.SkipElement();
                    addRecord();
                }
                break;
            case QXmlStreamReader::EndElement:
                if (m_reader.Depth() < depth)
                    return;
                break;
            case QXmlStreamReader::Characters:
                if (token().isCDATA() || !token().isWhitespace())
                    addRecord();
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                addRecord();
                break;
            default:
                break;
            }
        }
    }

    // An element under the record, open while its content is read.
    struct TOpenElement
    {
        QString Name;
        QString Text;
        bool HasElements = false;
    };

    // From the record element's start to its end.
    void readRecord()
    {
        const int depth = m_reader.Depth();
        if (m_layout.AttributesAsFields)
            takeAttributes();
        QList<TOpenElement> open;
        for (;;) {
            switch (m_reader.ReadNext()) {
            case QXmlStreamReader::StartElement:
                if (!open.isEmpty()) {
                    open.last().HasElements = true;
                    // the elements inside a child are fields only when expanded
                    if (!m_layout.ExpandNodeAsFields) {
                        m_reader.SkipElement();
                        break;
                    }
                }
                if (m_layout.AttributesAsFields)
                    takeAttributes();
                open.append({token().qualifiedName().toString(), QString(), false});
                break;
            case QXmlStreamReader::Characters:
                if (!open.isEmpty() && (token().isCDATA() || !token().isWhitespace()))
                    open.last().Text += token().text();
                break;
            case QXmlStreamReader::EndElement:
                if (m_reader.Depth() < depth) {
                    addRecord();
                    return;
                }
                // an element holding only text is the value of the field named like it
                if (const TOpenElement element = open.takeLast(); !element.HasElements && !element.Text.isEmpty())
                    setValue(element.Name, element.Text);
                break;
            default:
                break;
            }
        }
    }

    void takeAttributes()
    {
        for (const QXmlStreamAttribute &attribute : token().attributes())
            setValue(attribute.qualifiedName(), attribute.value().toString());
    }

    // A later value of a field replaces an earlier one; a value of no field is dropped.
    void setValue(QStringView name, const QString &text)
    {
        const int index = m_layout.FieldIndex(name);
        if (index >= 0)
            m_values[index] = lineText(m_layout.Fields.at(index), text);
    }

    void addRecord()
    {
        QString line;
        for (qsizetype i = 0; i < m_values.size(); ++i) {
            if (i > 0)
                line += ValueSeparator;
            line += m_values.at(i);
        }
        m_lines.Append(line);
        m_values.fill(QString());
    }

    // The value as the dataset's line holds it.
    QString lineText(const TLayoutField &field, const QString &text)
    {
        if (field.Type != tdtString && text.trimmed().isEmpty())
            return QString();
        try {
            return converted(field.Type, text);
        } catch (const Exception &e) {
            m_reader.Fail(QStringLiteral("The value '%1' of field '%2' cannot be read: %3")
                              .arg(text, field.Name, e.message()));
        }
    }

    QString converted(TTxtDataType type, const QString &text)
    {
        switch (type) {
        case tdtString:
            return text;
        case tdtInteger:
            return QString::number(StrToInt(text));
        case tdtFloat:
        case tdtCurrency:
            return number(text);
        // without a mask as the field reads a text: in the user's locale or in ISO form
        case tdtDate: {
            const QDate date = m_layout.DateFormat.isEmpty() ? m_dateField.ToNative(text).toDate()
                                                             : DateByMask(text.trimmed(), m_layout.DateFormat);
            return date.toString(Qt::ISODate);
        }
        case tdtTime: {
            const TWallTime time = m_layout.TimeFormat.isEmpty()
                                       ? ToWallTime(m_timeField.ToNative(text))
                                       : TWallTime::FromTime(TimeByMask(text.trimmed(), m_layout.TimeFormat));
            // the dataset's times keep milliseconds: more digits are refused, never cut
            if (time.Microsecond() % 1000 != 0)
                throw EConvertError(QStringLiteral("'%1' has digits beyond the millisecond, which the table's times "
                                                   "do not keep").arg(text));
            return time.ToTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        }
        case tdtBool:
            return boolean(text) ? QStringLiteral("T") : QStringLiteral("F");
        }
        return text;
    }

    // A number: with both of the table's separators, as they say; otherwise
    // in the format settings, the file's first number deciding which
    // separator is its decimal one (numberDecimal). Thousands separators
    // are then refused, as a float field refuses them: a text that could be
    // read either way is never read as another number.
    QString number(const QString &text)
    {
        const QStringView trimmed = QStringView(text).trimmed();
        const bool both = !m_layout.DecimalSeparator.isNull() && !m_layout.ThousandSeparator.isNull();
        const QChar decimal = both ? m_layout.DecimalSeparator : numberDecimal(trimmed);
        const QChar thousands = both && m_layout.ThousandSeparator != decimal ? m_layout.ThousandSeparator : QChar();
        double value = 0;
        if (!TextToNumber(trimmed, decimal, thousands, value))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        // every digit kept: the shortest text that reads back as the same number
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }

    // The decimal separator of the file's numbers, decided by its first
    // number: when it holds the separator the settings group thousands with
    // and not their decimal separator, it writes its decimals with that
    // separator, and so do all numbers of the file; otherwise they are
    // written as the settings write them.
    QChar numberDecimal(QStringView number)
    {
        if (m_decimal.isNull()) {
            const TFormatSettings &settings = FormatSettings();
            const QChar swapped = swappedSeparator(settings);
            const bool other = !number.contains(settings.DecimalSeparator) && number.contains(swapped);
            m_decimal = other ? swapped : settings.DecimalSeparator;
        }
        return m_decimal;
    }

    // The separator a file written the other way round takes for decimals:
    // the settings' thousands separator, or where they group with a blank
    // (fr_FR) the one of point and comma that is not their decimal separator.
    static QChar swappedSeparator(const TFormatSettings &settings)
    {
        const QChar thousands = settings.ThousandSeparator;
        if ((thousands == QLatin1Char('.') || thousands == QLatin1Char(',')) && thousands != settings.DecimalSeparator)
            return thousands;
        return settings.DecimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    }

    // The table's Boolean texts, ignoring case; else true and false as a
    // Boolean field reads them.
    bool boolean(const QString &text) const
    {
        const QString t = text.trimmed();
        if (!m_layout.BoolTrue.isEmpty() && t.compare(m_layout.BoolTrue, Qt::CaseInsensitive) == 0)
            return true;
        if (!m_layout.BoolFalse.isEmpty() && t.compare(m_layout.BoolFalse, Qt::CaseInsensitive) == 0)
            return false;
        if (t == QLatin1String("1") || QStringLiteral("True").startsWith(t, Qt::CaseInsensitive))
            return true;
        if (t == QLatin1String("0") || QStringLiteral("False").startsWith(t, Qt::CaseInsensitive))
            return false;
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    }

    const TXmlLayout &m_layout;
    TSafeXmlReader m_reader;
    TTxtLines &m_lines;
    QStringList m_values;
    const TDateField m_dateField;
    const TTimeField m_timeField;
    QChar m_decimal;   // the numbers' decimal separator; none before the file's first number
};

TXmlLayout layoutOf(const TXmlTable &table, const QString &fileName)
{
    TXmlLayout layout;
    layout.FileName = fileName;
    layout.RootSteps = table.RootSteps();
    layout.RootPath = table.Root();
    layout.RecordName = table.RecordName();
    layout.AttributesAsFields = table.AttributesAsFields();
    layout.ExpandNodeAsFields = table.ExpandNodeAsFields();
    layout.ThousandSeparator = table.ThousandSeparator();
    layout.DecimalSeparator = table.DecimalSeparator();
    layout.DateFormat = table.DateFormat();
    layout.TimeFormat = table.TimeFormat();
    layout.BoolTrue = table.BoolTrue();
    layout.BoolFalse = table.BoolFalse();
    for (int i = 0; i < table.Fields().Count(); ++i) {
        const TTxtField &field = *table.Fields().Items(i);
        layout.Fields.append({field.FieldName(), field.DataType()});
    }
    return layout;
}

void loadRecords(const TXmlLayout &layout, TdsTxtDataset &dataSet)
{
    QFile file(layout.FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlError(QStringLiteral("Cannot open file \"%1\". %2").arg(layout.FileName, file.errorString()));
    TTxtLines &lines = dataSet.Lines();
    lines.Clear();
    try {
        TXmlRecordReader(layout, &file, lines).Read();
    } catch (...) {
        lines.Clear();
        throw;
    }
}

} // namespace

std::unique_ptr<TdsTxtDataset> NewXmlDataSet(const TXmlTable &table, const QString &fileName, QObject *owner)
{
    auto dataSet = std::make_unique<TdsTxtDataset>(owner);
    dataSet->SetIsMemory(true);
    dataSet->SetReadOnly(true);
    dataSet->SetTxtFields(table.Fields());
    dataSet->SetFileName(fileName);
    dataSet->SetDelimiter(ValueSeparator);
    dataSet->SetDecimalSeparator(QLatin1Char('.'));
    dataSet->SetThousandSeparator(QChar());
    dataSet->SetDateFormat(LineDateFormat);
    dataSet->SetTimeFormat(LineTimeFormat);
    dataSet->SetBoolTrue(QStringLiteral("T"));
    dataSet->SetBoolFalse(QStringLiteral("F"));
    dataSet->BeforeOpen = [layout = layoutOf(table, fileName)](TDataSet *opened) {
        loadRecords(layout, static_cast<TdsTxtDataset &>(*opened));
    };
    return dataSet;
}

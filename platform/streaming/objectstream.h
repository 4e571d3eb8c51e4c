#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The object stream of component streaming as a tree: what the binary form
// ("TPF0") and the text form ("object ... end") both hold. Parsing either
// form gives this tree; writing it gives either form back, byte for byte.

enum class TValueType : quint8 {
    vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent,
    vaFalse, vaTrue, vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle,
    vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String, vaUString, vaQWord, vaDouble
};

struct StreamProperty;

struct StreamValue
{
    TValueType type = TValueType::vaNull;
    qint64 integer = 0;                   // integer types; an item's order in a collection
    double number = 0;                    // vaExtended, vaDouble, vaSingle, vaDate; vaCurrency as its value
    QString text;                         // strings and identifiers
    QByteArray binary;                    // vaBinary
    QStringList identifiers;              // vaSet
    std::vector<StreamValue> list;        // vaList: values; vaCollection: items (vaList each)
    std::vector<StreamProperty> properties; // a collection item's properties
    bool hasOrder = false;                // a collection item written as "item [n]"

    static StreamValue fromInteger(qint64 value);   // the smallest integer type that holds it
    static StreamValue fromString(const QString &value);
    static StreamValue fromBoolean(bool value);
    static StreamValue fromIdent(const QString &value);

    bool isInteger() const;
    bool isString() const;
    bool isFloat() const;
};

struct StreamProperty
{
    QString name;
    StreamValue value;
};

struct StreamObject
{
    quint8 flags = 0;        // inherited 1, child position 2, inline 4
    qint64 childPos = 0;
    QString className;
    QString name;
    std::vector<StreamProperty> properties;
    std::vector<StreamObject> children;
};

// Objects, lists and collections nest at most this deep in either form: far
// beyond any real stream and well within the stack. Counts one level while it lives.
class StreamNesting
{
public:
    static constexpr int Limit = 256;
    explicit StreamNesting(int &depth) : m_depth(++depth) {}
    ~StreamNesting() { --m_depth; }
    StreamNesting(const StreamNesting &) = delete;
    StreamNesting &operator=(const StreamNesting &) = delete;
    bool TooDeep() const { return m_depth > Limit; }

private:
    int &m_depth;
};

// Text form. Parsing raises EParserError for text that is not object text.
StreamObject ParseObjectText(const QString &text);
// CR LF line ends; every character of a string value fits the 8-bit code page
// (Windows-1252), the others written as "#n" escapes.
QString WriteObjectText(const StreamObject &object);
// Object text as a file holds it: the 8-bit code page (UTF-8 only for a name
// the code page cannot hold, which no value of ours has).
QByteArray EncodeObjectText(const QString &text);
// Object text as stored in a file: UTF-8, or CP1252 where the bytes are not UTF-8.
QString DecodeObjectText(const QByteArray &bytes);

// Binary form, from the "TPF0" signature on. Reading raises EReadError
// ("Invalid stream format", "Stream read error") for a damaged stream.
QByteArray WriteObjectBinary(const StreamObject &object);
StreamObject ReadObjectBinary(const QByteArray &binary, int offset = 0);

// The resource header that precedes the object stream in its resource form.
QByteArray ResourceHeader(const QString &resourceName, quint32 dataSize);
int ResourceHeaderSize(const QByteArray &stream);   // raises EReadError when there is none

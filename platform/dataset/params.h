#pragma once

#include "platform/dataset/dbtypes.h"
#include "platform/dataset/variants.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One parameter of a statement: a name, a type and a value that stays
// Unassigned until one is given.
class TParam
{
public:
    TParam() = default;
    TParam(const QString &name, TFieldType dataType = ftUnknown, TParamType paramType = ptInput)
        : Name(name), DataType(dataType), ParamType(paramType) {}

    QString Name;
    TFieldType DataType = ftUnknown;
    TParamType ParamType = ptInput;

    const QVariant &Value() const { return m_value; }
    // Stores the value; DataType follows the value's type while it is ftUnknown.
    void SetValue(const QVariant &value);
    bool IsNull() const { return VarIsNullOrEmpty(m_value); }
    // A value was given (Null counts as given).
    bool Bound() const { return !VarIsEmpty(m_value); }
    void Clear() { m_value = Null(); }

    QString AsString() const { return VarToStr(m_value); }
    void SetAsString(const QString &value) { SetTyped(value, ftString); }
    int AsInteger() const;
    void SetAsInteger(int value) { SetTyped(value, ftInteger); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value) { SetTyped(value, ftLargeint); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetTyped(value, ftFloat); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetTyped(value, ftBoolean); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value) { SetTyped(value, ftDateTime); }

private:
    void SetTyped(const QVariant &value, TFieldType type);
    QVariant m_value;
};

// A statement's text with its ":name" parameters found: the text with each
// of them replaced by "?", and the names in the order they occur (a name used
// twice is listed twice). Quoted texts and identifiers ('...', "...", `...`,
// [...]) and comments (-- and /* */) hold no parameters; "::" and a colon
// after a letter or digit (a cast, a time such as 12:30) start none.
// ":"quoted name"" names a parameter with blanks.
struct TParsedSQL
{
    QString SQL;
    QStringList Names;
};
TParsedSQL ParseSQLParams(const QString &sql);
// The parameter name as a statement writes it so that ParseSQLParams reads
// it back whole: ":name" when every character may stand in a plain name,
// else ":"name"" with a quote inside doubled.
QString SQLParamReference(const QString &name);

// The parameters of a statement, in order. Names compare ignoring case.
class TParams
{
public:
    int Count() const { return int(m_params.size()); }
    TParam *Items(int index) const;
    TParam *operator[](int index) const { return Items(index); }
    TParam *CreateParam(TFieldType dataType, const QString &name, TParamType paramType = ptInput);
    TParam *FindParam(const QString &name) const;
    // Raises EDatabaseError "Parameter 'x' not found".
    TParam *ParamByName(const QString &name) const;
    void Clear() { m_params.clear(); }
    // Copies the values of the parameters of the same name in source.
    void AssignValues(const TParams &source);

    // The statement's parameters (ParseSQLParams); with doCreate, one
    // parameter per new name is appended. Returns the text with "?".
    QString ParseSQL(const QString &sql, bool doCreate);

private:
    std::vector<std::unique_ptr<TParam>> m_params;
};

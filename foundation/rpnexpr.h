#pragma once

#include "platform/core/exceptions.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// Every compile and evaluation error of the expression evaluator.
TARVEL_EXCEPTION(EExprException, Exception)

// Token kinds of the expression parser; an operator item keeps its token
// kind as its operator code.
enum class TRPNTokenKind : quint8 {
    Unknown = 0,      // a character that starts no token; its text is the rest of the expression
    Eof = 1,
    LParen = 4,
    RParen = 5,
    Ident = 6,
    String = 7,
    Number = 8,
    Date = 9,
    Boolean = 10,     // TRUE or FALSE, text upper-cased
    Semicolon = 11,
    Mul = 12,
    Div = 13,
    DivAssign = 14,   // "/=": parses like "/", evaluates to an empty value
    ModAssign = 15,   // "%=": the same
    Plus = 16,
    Minus = 17,
    Less = 18,
    Greater = 19,
    LessEqual = 20,
    GreaterEqual = 21,
    NotEqual = 22,
    Equal = 23,
    Or = 24,
    And = 25,
    Not = 26,
    UnaryPlus = 27,   // operator items only
    UnaryMinus = 28,  // operator items only
    Field = 29,       // [field name]
};

class TdsRPNExpr;

// One item of a compiled expression, in reverse Polish order. Evaluating an
// item takes its operands from the top of the stack of values computed so far.
class TRPNObject
{
public:
    enum TKind : quint8 { Constant = 0, Operator = 1, Function = 2, DataField = 3, Variable = 4 };

    TRPNObject(TdsRPNExpr &owner, TKind kind) : m_owner(owner), m_kind(kind) {}
    virtual ~TRPNObject() = default;
    TRPNObject(const TRPNObject &) = delete;
    TRPNObject &operator=(const TRPNObject &) = delete;

    TdsRPNExpr &Owner() const { return m_owner; }
    TKind Kind() const { return m_kind; }

    virtual QString AsString() const = 0;
    virtual QVariant Evaluate(QList<QVariant> &stack) const = 0;
    virtual bool IsDataField() const { return false; }
    virtual void SetValue(const QVariant &) {}

private:
    TdsRPNExpr &m_owner;
    TKind m_kind;
};

// A named value an expression can refer to by its name (ignoring case).
struct TRPNVariableItem
{
    QString Name;
    QVariant Value;
};

class TRPNVariables
{
public:
    TRPNVariableItem &Add(const QString &name, const QVariant &value = QVariant());
    // nullptr when no variable has that name, ignoring case.
    TRPNVariableItem *Find(const QString &name);
    void Remove(const QString &name);
    void Clear() { m_items.clear(); }
    qsizetype Count() const { return m_items.size(); }

private:
    QList<TRPNVariableItem> m_items;
};

// What an expression's functions and [field] references read. The
// evaluator owns none; without a provider an identifier is a variable and
// evaluating a [field] raises.
class TRPNProvider
{
public:
    virtual ~TRPNProvider() = default;
    // The number of arguments of the function of that (upper-cased) name,
    // or -1 when there is no such function.
    virtual int FunctionArgCount(const QString &name) const = 0;
    virtual QVariant CallFunction(const QString &name, const QList<QVariant> &args) = 0;
    virtual QVariant FieldValue(const QString &name) = 0;
};

// Compiles an infix expression into reverse Polish notation and evaluates
// it over variants: numbers (doubles), strings ('it''s'), dates ("date" in
// the format settings' date format), TRUE and FALSE, with + - * /, the
// comparisons < > <= >= <> =, AND, OR and NOT. Numbers use DecimalSeparator.
class TdsRPNExpr
{
public:
    using TUnknownIdentEvent = std::function<void(TdsRPNExpr &sender, const QString &name, QVariant &value)>;

    TdsRPNExpr();
    ~TdsRPNExpr();
    TdsRPNExpr(const TdsRPNExpr &) = delete;
    TdsRPNExpr &operator=(const TdsRPNExpr &) = delete;

    QString Expression;
    QChar DecimalSeparator;
    TRPNVariables Variables;
    TUnknownIdentEvent OnUnknownIdent;
    TRPNProvider *Provider = nullptr;

    const std::vector<std::unique_ptr<TRPNObject>> &Items() const { return m_items; }

    // Replaces the items by the compiled Expression; a text that does not
    // compile leaves no items. An empty text compiles to no items.
    void Compile();
    // The value of the compiled expression; EListError without items.
    QVariant Evaluate() const;
    // A new variable item for name, or nullptr when there is no such variable.
    std::unique_ptr<TRPNObject> FindVariable(const QString &name);

private:
    friend class TdsRPNParser;
    std::vector<std::unique_ptr<TRPNObject>> m_items;
};

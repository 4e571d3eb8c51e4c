#pragma once

#include "platform/core/exceptions.h"
#include "platform/streaming/classregistry.h"
#include "platform/streaming/persistent.h"

#include <QFrame>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class TConnection;
class TDataSet;
class TField;
class TParams;
class TImportTarget;

// One parameter of a statement: a name and a value that stays Unassigned
// (an invalid QVariant) until the user gives one. Text is the text the
// user typed for the value in the parameters dialog, kept where the value's
// own text would not give it back: a number with more digits than a double
// holds (the value is its digits with a point), a date or time that no
// value holds exactly (the value is its ISO text), and a date or time
// written in ISO form, which a database that holds dates as texts compares
// as written; empty otherwise.
struct TTarvelParam
{
    QString Name;
    QVariant Value;
    QString Text = {};
};
using TTarvelParams = QList<TTarvelParam>;

// The operator codes of a filter item; an item with any other code adds no condition.
enum TFilterItemOperator : quint8 {
    fioEqual = 0,     // FieldName = :FltFieldName
    fioBetween = 2,   // FieldName BETWEEN :FltFieldNameFrom AND :FltFieldNameTo
    fioLike = 7       // FieldName LIKE :FltFieldName
};

// One condition of ReopenWithFilter.
struct TFilterItem
{
    QString FieldName;
    quint8 Operator = fioEqual;   // a TFilterItemOperator
    quint8 DataType = 0;   // a TFieldType
    QVariant Value;
    QVariant Value2;
};
using TFilterItems = QList<TFilterItem>;

// The parameter frame of a kind in the connection definition dialog. The
// frame binds each of its controls to a published property of the kind by
// the property's name; the contract's ReadFromFrame and WriteToFrame then
// move the values between them.
class TConnectionParamsFrame : public QFrame
{
    Q_OBJECT
public:
    // How a control's text stands for its property's value.
    enum TValueForm {
        vfPlain,     // as it is
        vfEncoded    // the property holds EncodeToken of the text the control shows
    };
    // A control and the property it shows: a line edit or an editable combo
    // box holds the text of a string property or the decimal text of an
    // integer one, a check box a Boolean, a drop-down list the ordinal of an
    // enumeration.
    struct TBinding
    {
        QString Property;
        QWidget *Control;
        TValueForm Form;
    };

    explicit TConnectionParamsFrame(TConnection *connection, QWidget *parent = nullptr);
    TConnection *Connection() const { return m_connection; }

    void BindProperty(const QString &property, QWidget *control, TValueForm form = vfPlain);
    const QList<TBinding> &Bindings() const { return m_bindings; }

private:
    TConnection *m_connection;
    QList<TBinding> m_bindings;
};

// An import that wrote what it could but lost rows: the message tells how
// many rows were written, how many failed and why the first one failed.
TARVEL_EXCEPTION(EImportError, Exception)

// The contract between the explorer and one kind of data source. A kind is
// a subclass whose published properties are the connection's parameters.
class TConnection : public TPersistent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnection(QObject *parent = nullptr);
    ~TConnection() override;

    // "Encode data": the ADO kind keeps its connection string encoded.
    bool Coded() const { return m_coded; }
    void SetCoded(bool coded) { m_coded = coded; }
    // Whether a new connection of the kind made in the definition dialog
    // starts with "Encode data" checked (the saved default stays False).
    virtual bool EncodeByDefault() const { return false; }
    // Statement text held for the caller; never stored.
    const QStringList &SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines) { m_sql = lines; }

    // From a connection of the same kind: every published property (Coded
    // first, then the kind's own, through their setters); the persistent
    // base's error for another kind.
    void Assign(const TPersistent &source) override;

    // Frames of the definition dialog: the values of the frame's bound
    // controls into their properties, and back. Reading raises
    // EConvertError for the text of an integer property that is no number.
    virtual void ReadFromFrame(TConnectionParamsFrame *frame);
    virtual void WriteToFrame(TConnectionParamsFrame *frame);
    virtual TConnectionParamsFrame *CreateFrame() = 0;

    // Connecting.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool GetConnected() const = 0;

    // What the data source holds.
    virtual void GetTableNames(QStringList &list) = 0;
    virtual void GetFieldNames(const QString &tableName, QStringList &list) = 0;
    // Appends one parameter (name only) per parameter of the statement.
    virtual void GetParams(const QString &sql, TTarvelParams &list) = 0;
    // Appends the lines of the connection information tab.
    virtual void GetInfo(QStringList &lines) = 0;

    // Transactions: the base does nothing.
    virtual void StartTransaction() {}
    virtual void Commit() {}
    virtual void Rollback() {}
    virtual bool InTransaction() const { return false; }

    // Datasets, created unopened and owned by owner (which may be null).
    virtual TDataSet *CreateQuery(QObject *owner, const QString &sql, const TTarvelParams &params) = 0;
    virtual TDataSet *CreateTable(QObject *owner, const QString &tableName) = 0;
    // Executes a statement; the rows affected, or -1 when the kind does not tell.
    virtual int ExecSQL(const QString &sql, const TTarvelParams &params) = 0;
    // Both run on the query CreateQuery makes (a TSqlQueryDataSet): the
    // statement reopened with the filter's conditions, and the value of
    // resultField in the row whose keyField holds value.
    virtual void ReopenWithFilter(TDataSet *dataSet, const QString &sql, const TFilterItems &filter,
                                  const TTarvelParams &params);
    virtual void LookupValue(const QString &sql, const QString &keyField, QVariant &value,
                             const TTarvelParams &params, const QString &resultField);
    // Copies the source's rows into a table; raises "Importing not supported." in the base.
    virtual int ImportData(TDataSet &source, const QString &tableName, const QString &fields,
                           const QString &keyFields, const QString &mode);

    // What the kind supports.
    virtual bool CanQuery() const = 0;
    virtual bool CanOpenTable() const = 0;
    virtual bool CanFilterTable() const = 0;
    virtual bool CanTransact() const = 0;
    virtual bool CanScriptCreate() const { return false; }
    virtual bool IsReadOnly() const { return false; }
    virtual bool HasNativeEngine() const { return true; }

    // Script templates and DDL.
    // The column's quoted name, its ColumnType and a comma.
    virtual QString GetColumnDefinition(const TField &field) const;
    // The SQL type of a new table's column that holds the field's values;
    // the base has one table of types for every kind.
    virtual QString ColumnType(const TField &field) const;
    virtual QString GetCreateTableSQL(const QString &tableName, const TDataSet &dataSet) const;
    virtual QString GetSelectSQL(const QString &tableName) const;
    virtual QString GetDropSQL(const QString &tableName) const;
    virtual QString GetDeleteSQL(const QString &tableName) const;
    virtual QString GetUpdateSQL(const QString &tableName);
    virtual QString GetInsertSQL(const QString &tableName);
    virtual QString GetSelectAllSQL(const QString &tableName) const;
    virtual QString GetTableDDL(const QString &tableName);

    // A table or column name as it goes into generated SQL: as it is when it
    // is a plain identifier, else quoted the kind's way.
    virtual QString QuoteName(const QString &name) const;
    // A table's name as it goes into generated SQL; the base quotes it as
    // one name, a kind with schemas may quote each part ("dbo"."T").
    virtual QString QuoteTableName(const QString &name) const;

    // The short parameter text of the connection list, and the kind's name.
    virtual QString GetDescription() const = 0;
    virtual QString GetTypeName() const = 0;

    // Cached once per connection object: the table names, and the field
    // names of a listed table (nullptr for a name that is not listed).
    const QStringList &TableNames();
    const QStringList *FieldNames(const QString &tableName);

    // A connection parameter on its way to the access layer; the handler,
    // when one is set, may change it.
    using TranslateHandler = std::function<void(TConnection &, QString &)>;
    void SetTranslateHandler(TranslateHandler handler) { m_translate = std::move(handler); }
    QString TranslateParam(const QString &value);
    static QString WildcardToLike(const QString &value);

    // The generic row import: the rows of source, from its current one to
    // its end, written into target by mode ("SKIP", "OVERWRITE", "DELETE",
    // anything else appends); fields names the target field of each source
    // column, keyFields the fields rows are found by. Returns the rows
    // written; when rows failed, raises EImportError once the others are
    // written. The source is read forward once (it is made unidirectional),
    // so memory stays flat whatever its size.
    static int ImportRows(TDataSet &source, TImportTarget &target, const QString &fields, const QString &keyFields,
                          const QString &mode);
    // The same into an open table dataset of any kind.
    static int ImportRows(TDataSet &source, TDataSet &target, const QString &fields, const QString &keyFields,
                          const QString &mode);
    // The filter condition builder.
    static QString BuildFilterWhere(const TFilterItems &filter);

protected:
    // Appends the statement's ":name" parameters, each new name once, in order.
    static void AppendSQLParams(const QString &sql, TTarvelParams &list);
    // Gives each parameter of target the value of the one of the same name in params.
    static void BindParams(TParams &target, const TTarvelParams &params);
    // A parameter that "Encode data" covers: the stored form of a plain text
    // (EncodeToken of it while Coded is set), and the plain text of a stored
    // one (DecodeToken raises EStringFormat for a text that is no Base64).
    QString CodedText(const QString &plain) const;
    QString PlainText(const QString &stored) const;

private:
    bool m_coded = false;
    QStringList m_sql;
    std::unique_ptr<QStringList> m_tableNames;
    QHash<QString, QStringList> m_fieldNames;   // by upper-cased table name
    TranslateHandler m_translate;
};

// Progress of ImportRows in percent, when the source tells its row count
// cheaply (each percent once); set by the main window.
extern std::function<void(int percent)> OnImportProgress;
// Progress of ImportRows when the source cannot tell its row count: the rows
// done so far, some ten times a second and once at the end.
extern std::function<void(int rows)> OnImportRows;

// The registered kinds: class names in registration order, and creation by name.
TClassRegistry<TConnection> &ConnectionClasses();
QStringList RegisteredConnections();
template <class T>
void RegisterConnectionClass()
{
    ConnectionClasses().Register<T>();
}
// Registers every kind the program has; called once at start-up.
void RegisterConnections();
// Creates a kind by class name; raises "Class X not found" for an unknown one.
TConnection *CreateConnection(const QString &className, QObject *parent = nullptr);

// Reads a saved connection's text into an existing root, showing each read
// error in the error box and going on.
void LoadComponentFromText(TComponent &root, const QStringList &lines);

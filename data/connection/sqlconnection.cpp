#include "data/connection/sqlconnection.h"

#include "platform/dataset/params.h"
#include "platform/dataset/sqlcursor.h"
#include "platform/dataset/sqldataset.h"

#include <QRegularExpression>

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

TSqlConnection::TSqlConnection(const QString &driver, QObject *parent)
    : TConnection(parent)
    , m_connectionName(QStringLiteral("tarvel-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase::addDatabase(driver, m_connectionName);
}

TSqlConnection::~TSqlConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase TSqlConnection::Database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void TSqlConnection::Connect()
{
    QSqlDatabase db = Database();
    if (db.isOpen())
        db.close();
    if (!db.open())
        RaiseSqlError(db.lastError());
}

void TSqlConnection::EnsureConnected()
{
    if (!Database().isOpen())
        Open();
}

void TSqlConnection::Close()
{
    Database().close();
    m_inTransaction = false;
}

bool TSqlConnection::GetConnected() const
{
    return Database().isOpen();
}

QStringList TSqlConnection::ColumnValues(const QString &sql)
{
    EnsureConnected();
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    if (!query.exec(sql))
        RaiseSqlError(query.lastError());
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

void TSqlConnection::GetParams(const QString &sql, TTarvelParams &list)
{
    QStringList seen;
    for (const QString &name : ParseSQLParams(sql).Names) {
        if (seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen << name;
        list << TTarvelParam{name, QVariant()};
    }
}

int TSqlConnection::ExecSQL(const QString &sql, const TTarvelParams &params)
{
    EnsureConnected();
    const TParsedSQL parsed = ParseSQLParams(sql);
    const QString statement = CheckOneStatement(Database(), parsed.SQL);
    QSqlQuery query(Database());
    if (!query.prepare(statement))
        RaiseSqlError(query.lastError());
    for (int i = 0; i < parsed.Names.size(); ++i) {
        QVariant value = QVariant();
        for (const TTarvelParam &param : params)
            if (param.Name.compare(parsed.Names.at(i), Qt::CaseInsensitive) == 0)
                value = param.Value;
        query.bindValue(i, value);
    }
    if (!query.exec())
        RaiseSqlError(query.lastError());
    return -1;
}

void TSqlConnection::StartTransaction()
{
    EnsureConnected();
    if (!Database().transaction())
        RaiseSqlError(Database().lastError());
    m_inTransaction = true;
}

void TSqlConnection::Commit()
{
    EnsureConnected();
    if (!Database().commit())
        RaiseSqlError(Database().lastError());
    m_inTransaction = false;
}

void TSqlConnection::Rollback()
{
    EnsureConnected();
    if (!Database().rollback())
        RaiseSqlError(Database().lastError());
    m_inTransaction = false;
}

namespace {

void bindParams(TParams &target, const TTarvelParams &params)
{
    for (const TTarvelParam &param : params)
        if (TParam *found = target.FindParam(param.Name))
            found->SetValue(param.Value);
}

void bindFilterValues(TParams &target, const TFilterItems &filter)
{
    auto set = [&](const QString &name, const QVariant &value) {
        if (TParam *found = target.FindParam(name))
            found->SetValue(value);
    };
    for (const TFilterItem &item : filter) {
        const QString base = QStringLiteral("Flt") + item.FieldName;
        const auto type = TFieldType(item.DataType);
        if (IsStringFieldType(type) || IsMemoFieldType(type)) {
            const QString text = TConnection::WildcardToLike(VarToStr(item.Value));
            if (item.Operator == fioEqual)
                set(base, text);
            else if (item.Operator == fioBetween) {
                set(base + QStringLiteral("From"), text);
                set(base + QStringLiteral("To"), TConnection::WildcardToLike(VarToStr(item.Value2)));
            } else if (item.Operator == fioLike)
                set(base, text + QLatin1Char('%'));
        } else if (IsNumericFieldType(type) || type == ftAutoInc || type == ftDate || type == ftTime
                   || type == ftDateTime) {
            if (item.Operator == fioEqual)
                set(base, item.Value);
            else if (item.Operator == fioBetween) {
                set(base + QStringLiteral("From"), item.Value);
                set(base + QStringLiteral("To"), item.Value2);
            }
        }
    }
}

} // namespace

TDataSet *TSqlConnection::CreateQuery(QObject *owner, const QString &sql, const TTarvelParams &params)
{
    EnsureConnected();
    auto *query = new TSqlQueryDataSet(owner);
    query->SetDatabase(Database());
    query->SetSQL(sql);
    bindParams(query->Params(), params);
    return query;
}

TDataSet *TSqlConnection::CreateTable(QObject *owner, const QString &tableName)
{
    EnsureConnected();
    auto *table = new TSqlTableDataSet(owner);
    table->SetDatabase(Database());
    table->SetTableName(tableName);
    return table;
}

void TSqlConnection::ReopenWithFilter(TDataSet *dataSet, const QString &sql, const TFilterItems &filter,
                                      const TTarvelParams &params)
{
    auto *query = qobject_cast<TSqlQueryDataSet *>(dataSet);
    if (!query)
        throw EDatabaseError(QStringLiteral("Only a query can be reopened with a filter"));
    query->Close();
    QString text = sql;
    const QString condition = BuildFilterWhere(filter);
    if (!condition.isEmpty())
        text += (sql.toUpper().contains(QLatin1String("WHERE")) ? QStringLiteral(" AND (") : QStringLiteral(" WHERE ("))
              + condition + QLatin1Char(')');
    query->SetSQL(text);
    bindFilterValues(query->Params(), filter);
    bindParams(query->Params(), params);
    query->Open();
}

void TSqlConnection::LookupValue(const QString &sql, const QString &keyField, QVariant &value,
                                 const TTarvelParams &params, const QString &resultField)
{
    // the key's value comes from Params; a Value given on the way in serves
    // when Params do not name the key
    TTarvelParams all;
    if (value.isValid())
        all << TTarvelParam{keyField, value};
    all << params;
    const QString text = sql + QLatin1Char('\n') + (sql.contains(QLatin1String("WHERE")) ? QStringLiteral("AND ") : QStringLiteral("WHERE "))
                       + QuoteName(keyField) + QStringLiteral(" = :") + keyField;
    std::unique_ptr<TDataSet> query(CreateQuery(nullptr, text, all));
    query->Open();
    value = query->FieldByName(resultField)->AsVariant();
}

int TSqlConnection::ImportData(TDataSet &source, const QString &tableName, const QString &fields,
                               const QString &keyFields, const QString &mode)
{
    std::unique_ptr<TDataSet> table(CreateTable(nullptr, tableName));
    table->Open();
    return ImportRows(source, *table, fields, keyFields, mode);
}

QString TSqlConnection::QuoteName(const QString &name) const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch() && !IsReservedWord(name))
        return name;
    const QChar quote = IdentifierQuote();
    return quote + QString(name).replace(quote, QString(2, quote)) + quote;
}

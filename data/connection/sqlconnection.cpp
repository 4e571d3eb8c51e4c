#include "data/connection/sqlconnection.h"

#include "data/connection/sqlimporttarget.h"
#include "platform/core/endingsignals.h"
#include "platform/dataset/params.h"
#include "platform/dataset/sqlcursor.h"
#include "platform/dataset/sqldataset.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

QString NewConnectionName()
{
    return QStringLiteral("tarvel-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// What a table that cannot roll back keeps of an import whose transaction
// ended: the rows it wrote (when: " before the error"), and where an error
// cut a statement off, maybe that statement's rows, which the database may
// have written before the error came (a connection lost while it ran).
QString KeptRows(const TSqlImportTarget &target, const QString &when)
{
    const qint64 written = target.RowsWritten();
    const qint64 cutOff = target.RowsCutOff();
    QString kept = QStringLiteral("the table, which cannot roll back, keeps the %1 rows the import wrote%2").arg(written).arg(when);
    if (cutOff > 0) {
        kept += QStringLiteral(", or %1 if the database wrote the %2 the error cut off")
                    .arg(written + cutOff)
                    .arg(cutOff == 1 ? QStringLiteral("row") : QStringLiteral("%1 rows").arg(cutOff));
    }
    return kept;
}

} // namespace

TSqlConnection::TSqlConnection(const QString &driver, std::shared_ptr<const TSqlDialect> dialect, QObject *parent)
    : TConnection(parent)
    , m_connectionName(NewConnectionName())
    , m_dialect(std::move(dialect))
{
    QSqlDatabase::addDatabase(driver, m_connectionName);
}

TSqlConnection::TSqlConnection(QSqlDriver *driver, std::shared_ptr<const TSqlDialect> dialect, QObject *parent)
    : TConnection(parent)
    , m_connectionName(NewConnectionName())
    , m_dialect(std::move(dialect))
{
    QSqlDatabase::addDatabase(driver, m_connectionName);
}

TSqlConnection::~TSqlConnection()
{
    Disconnect();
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
    // a client library's own answers to SIGINT and SIGTERM would keep the
    // program from ending on them
    const KeepEndingSignals keep;
    if (!db.open())
        RaiseSqlError(db.lastError());
}

bool TSqlConnection::ReconnectIfLost()
{
    const QSqlDatabase database = Database();
    // an import's own transaction fails whole; the next statement reconnects
    if (!database.isOpen() || m_importing || Dialect().ConnectionAlive(database))
        return false;
    const TSqlDialect::TSession session = Dialect().Session(database);
    if (m_inTransaction || session.InTransaction)
        throw EDatabaseError(QStringLiteral("The connection to the server was lost, and with it the changes of the "
                                            "open transaction. Rollback ends the transaction and connects again."));
    ConnectAgain(session);
    return true;
}

void TSqlConnection::ConnectAgain(const TSqlDialect::TSession &session)
{
    TSqlDataSet::AbandonPendingRows(Database());
    try {
        Connect();
        Dialect().ResumeSession(Database(), session);
    } catch (const Exception &e) {
        throw EDatabaseError(QStringLiteral("The connection to the server was lost and cannot be made again: %1")
                                 .arg(e.message()));
    }
}

std::function<bool()> TSqlConnection::Reconnect()
{
    return [connection = QPointer<TSqlConnection>(this)] { return connection && connection->ReconnectIfLost(); };
}

void TSqlConnection::Reconnecting(const std::function<void()> &work)
{
    RetryAfterReconnect(work, Reconnect());
}

void TSqlConnection::EnsureConnected()
{
    if (!Database().isOpen())
        Open();
}

void TSqlConnection::Close()
{
    Disconnect();
}

void TSqlConnection::Disconnect()
{
    {
        QSqlDatabase database = Database();
        if (database.isOpen()) {
            // a database does not close while statements of its datasets
            // still read: it would stay open, and its file locked
            TSqlDataSet::EndPendingRows(database);
            // the open transaction ends as a database ends it when a
            // connection goes (not every one does): rolled back; when that
            // fails, the connection was lost and the transaction with it
            if (m_inTransaction)
                database.rollback();
            database.close();
        }
    }
    m_inTransaction = false;
}

bool TSqlConnection::GetConnected() const
{
    return Database().isOpen();
}

void TSqlConnection::BeforeStatement()
{
    if (Dialect().OneActiveStatement())
        TSqlDataSet::FinishPendingRows(Database());
}

void TSqlConnection::GetTableNames(QStringList &list)
{
    EnsureConnected();
    Reconnecting([&] {
        BeforeStatement();
        list = Dialect().TableNames(Database());
    });
}

void TSqlConnection::GetFieldNames(const QString &tableName, QStringList &list)
{
    EnsureConnected();
    Reconnecting([&] {
        BeforeStatement();
        list = Dialect().FieldNames(Database(), tableName);
    });
}

QStringList TSqlConnection::ColumnValues(const QString &sql)
{
    EnsureConnected();
    QStringList values;
    Reconnecting([&] {
        BeforeStatement();
        values = FirstColumnValues(Database(), sql, {});
    });
    return values;
}

QSqlQuery TSqlConnection::SelectQuery(const QString &sql, const QVariantList &params)
{
    EnsureConnected();
    QSqlQuery query;
    Reconnecting([&] {
        BeforeStatement();
        query = ExecuteSelectQuery(Database(), sql, params);
    });
    return query;
}

void TSqlConnection::GetParams(const QString &sql, TTarvelParams &list)
{
    AppendSQLParams(sql, list);
}

int TSqlConnection::ExecuteStatement(const QString &sql, const TTarvelParams &params)
{
    std::unique_ptr<TDataSet> query(CreateQuery(nullptr, sql, params));
    return static_cast<TSqlQueryDataSet &>(*query).ExecSQL();
}

int TSqlConnection::ExecSQL(const QString &sql, const TTarvelParams &params)
{
    ExecuteStatement(sql, params);
    return -1;
}

void TSqlConnection::StartTransaction()
{
    EnsureConnected();
    Reconnecting([this] {
        BeforeStatement();
        if (!Database().transaction())
            RaiseSqlError(Database().lastError());
    });
    m_inTransaction = true;
}

void TSqlConnection::Commit()
{
    EnsureConnected();
    // a COMMIT that went out may have been done: it is never sent twice
    ChangeAfterReconnect([this] { BeforeStatement(); },
                         [this] {
                             if (!Database().commit())
                                 RaiseSqlError(Database().lastError());
                         },
                         Reconnect());
    m_inTransaction = false;
}

void TSqlConnection::Rollback()
{
    EnsureConnected();
    // A transaction lost with its connection took its changes with it: the
    // rollback ends it, and the connection is made anew.
    const auto lost = [this] { return !Dialect().ConnectionAlive(Database()); };
    bool ended = lost();
    if (!ended) {
        try {
            Reconnecting([this] {
                BeforeStatement();
                if (!Database().rollback())
                    RaiseSqlError(Database().lastError());
            });
        } catch (const EDatabaseError &) {
            if (!lost())
                throw;
            ended = true;
        }
    }
    m_inTransaction = false;
    if (ended)
        ConnectAgain(Dialect().Session(Database()));
}

TSqlQueryDataSet *TSqlConnection::NewQueryDataSet(QObject *owner)
{
    return new TSqlQueryDataSet(owner);
}

TSqlTableDataSet *TSqlConnection::NewTableDataSet(QObject *owner)
{
    return new TSqlTableDataSet(owner);
}

TDataSet *TSqlConnection::CreateQuery(QObject *owner, const QString &sql, const TTarvelParams &params)
{
    EnsureConnected();
    TSqlQueryDataSet *query = NewQueryDataSet(owner);
    query->SetDatabase(Database());
    query->SetDialect(m_dialect);
    query->SetReconnect(Reconnect());
    query->SetSQL(sql);
    TTarvelParams bound = params;
    for (TTarvelParam &param : bound)
        param.Value = m_dialect->TypedParameter(param.Value, param.Text);
    BindParams(query->Params(), bound);
    return query;
}

TSqlTableDataSet *TSqlConnection::BoundTable(QObject *owner, const QString &tableName)
{
    EnsureConnected();
    TSqlTableDataSet *table = NewTableDataSet(owner);
    table->SetDatabase(Database());
    table->SetDialect(m_dialect);
    table->SetReconnect(Reconnect());
    table->SetTableName(tableName);
    return table;
}

TDataSet *TSqlConnection::CreateTable(QObject *owner, const QString &tableName)
{
    return BoundTable(owner, tableName);
}

int TSqlConnection::ImportData(TDataSet &source, const QString &tableName, const QString &fields,
                               const QString &keyFields, const QString &mode)
{
    // the table's columns and key; none of its rows is read
    std::unique_ptr<TSqlTableDataSet> table(BoundTable(nullptr, tableName));
    BeforeStatement();
    table->SetFilter(QStringLiteral("1 = 0"));
    table->SetFiltered(true);
    table->Open();
    TSqlImportTarget target(*table, source);
    // a table whose changes no rollback undoes keeps the import's rows when
    // the database ends the transaction (which it may do by ending the
    // connection: asked before)
    const bool rollsBack = Dialect().RollsBack(Database(), tableName);
    const auto kept = [&target] { return KeptRows(target, QStringLiteral(" before the error")); };
    // within the user's transaction the import is part of it: their Commit
    // or Rollback decides, also over the rows written before an error that
    // ended the import (the rows held back among them); unless the database
    // ended the transaction itself, and its changes with it
    if (InTransaction()) {
        const auto ended = [this, rollsBack, &kept](const EImportStopped &e) {
            m_inTransaction = false;
            return EImportStopped(QStringLiteral("The database ended the transaction after an error, and with it the "
                                                 "changes of the open transaction%1; the import stopped: %2")
                                      .arg(rollsBack ? QString() : QStringLiteral(", but ") + kept(),
                                           e.message()));
        };
        try {
            return ImportRows(source, target, fields, keyFields, mode);
        } catch (const EImportStopped &e) {
            throw ended(e);
        } catch (...) {
            try {
                target.Flush();
            } catch (const EImportStopped &e) {
                throw ended(e);
            }
            throw;
        }
    }
    QSqlDatabase database = Database();
    if (!database.transaction())
        RaiseSqlError(database.lastError());
    const QScopedValueRollback importing(m_importing, true);
    int rows = 0;
    try {
        rows = ImportRows(source, target, fields, keyFields, mode);
    } catch (const EImportError &e) {
        CommitImport(target, rollsBack, e.message());   // the rows that did not fail are kept
        throw;
    } catch (const EImportStopped &e) {
        database.rollback();
        if (!rollsBack) {
            throw EImportStopped(QStringLiteral("The database ended the transaction after an error; the import stopped, and %1: %2")
                                     .arg(kept(), e.message()));
        }
        throw EImportStopped(QStringLiteral("The database ended the transaction after an error; the import stopped and "
                                            "none of its rows were kept: %1")
                                 .arg(e.message()));
    } catch (...) {
        database.rollback();
        throw;
    }
    CommitImport(target, rollsBack, QString());
    return rows;
}

void TSqlConnection::CommitImport(const TSqlImportTarget &target, bool rollsBack, const QString &said)
{
    QSqlDatabase database = Database();
    if (target.TransactionEnded()) {
        database.rollback();
        throw EImportStopped(QStringLiteral("The database ended the transaction before the import's rows were committed%1%2")
                                 .arg(rollsBack ? QStringLiteral(", and none of them were kept")
                                                : QStringLiteral("; ") + KeptRows(target, QString()),
                                      said.isEmpty() ? QString() : QStringLiteral(": ") + said));
    }
    if (!database.commit()) {
        const QString error = SqlErrorText(database.lastError());
        database.rollback();
        throw EDatabaseError(QStringLiteral("The commit of the import's rows failed%1: %2%3")
                                 .arg(rollsBack ? QString() : QStringLiteral("; ") + KeptRows(target, QString()), error,
                                      said.isEmpty() ? QString() : QStringLiteral(" (the import: %1)").arg(said)));
    }
}

QString TSqlConnection::QuoteName(const QString &name) const
{
    return Dialect().QuoteName(name);
}

QString TSqlConnection::QuoteTableName(const QString &name) const
{
    return Dialect().QuoteTableName(name);
}

QString TSqlConnection::ColumnType(const TField &field) const
{
    const QString type = m_dialect->ColumnType(field);
    return type.isEmpty() ? TConnection::ColumnType(field) : type;
}

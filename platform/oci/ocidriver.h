#pragma once

#include <QSqlDriver>

namespace Oci {
struct Api;
}
class TOciSession;

// A Qt SQL driver over the Oracle client library (platform/oci/ocilibrary.h),
// loaded when a connection opens: without the client, open fails and says so.
// The database name is the service (a TNS name or host:port/service).
//
// Statements use "?" for their parameters, bound in order. Values arrive as
// UTF-8 text and are read back as their types: whole NUMBERs as integers,
// other NUMBERs as their decimal text, DATE and TIMESTAMP as date-times, RAW
// and BLOB as bytes. Outside a transaction begun with beginTransaction every
// statement commits when it succeeds.
class TOciDriver : public QSqlDriver
{
    Q_OBJECT
public:
    explicit TOciDriver(QObject *parent = nullptr);
    ~TOciDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &database, const QString &user, const QString &password, const QString &host, int port,
              const QString &options) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    // The session while open; statements ask it whether to commit.
    TOciSession *Session() const { return m_session; }

private:
    // Records a failed open with its message; false.
    bool OpenFailed(const QSqlError &error);
    // Ends the transaction with the client's commit or rollback.
    bool EndTransaction(bool commit);

    TOciSession *m_session = nullptr;
};

// The statement as the client takes it: each "?" outside string literals,
// quoted names and comments becomes ":1", ":2", ... in order, and the ";"
// that ends a statement in a script goes (a PL/SQL block keeps its own).
QString OciStatementText(const QString &statement);

/*
 * Implements the ADO connection kind over the ODBC connection. It has one published property, the
 * connection string, copied to and from its frame's edit and passed through TranslateParam when
 * opening and when listing info.
 */
#include "data/kinds/ado/connectionado.h"

#include "data/kinds/ado/connectionadoframe.h"

#include <QLineEdit>

const PropertyList &TConnectionADO::properties()
{
    using T = TConnectionADO;
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("ConnectionString", &T::ConnectionString, &T::SetConnectionString);
    return list;
}

TConnectionADO::TConnectionADO(QObject *parent)
    : TOdbcConnection(parent)
{
}

void TConnectionADO::ReadFromFrame(TConnectionParamsFrame *frame)
{
    // The cast takes the frame to be the TConnectionADOFrame that CreateFrame makes.
    m_connectionString = static_cast<TConnectionADOFrame *>(frame)->eConnectionString->text();
}

void TConnectionADO::WriteToFrame(TConnectionParamsFrame *frame)
{
    static_cast<TConnectionADOFrame *>(frame)->eConnectionString->setText(m_connectionString);
}

TConnectionParamsFrame *TConnectionADO::CreateFrame()
{
    return new TConnectionADOFrame(this);
}

void TConnectionADO::Open()
{
    // Only the connection string used is translated; the stored one keeps its parameters as
    // entered.
    ConnectWith(TranslateParam(m_connectionString));
}

void TConnectionADO::GetInfo(QStringList &lines)
{
    lines << QStringLiteral("Connection string:") << QStringLiteral("  ") + TranslateParam(ConnectionString());
}

int TConnectionADO::ExecSQL(const QString &sql, const TTarvelParams &params)
{
    // Forwards to ExecuteStatement and returns its count.
    return ExecuteStatement(sql, params);
}

QString TConnectionADO::GetDescription() const
{
    // Described from the stored string, without TranslateParam.
    return DescribeConnectionString(m_connectionString);
}

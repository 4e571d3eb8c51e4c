/*
 * Builds a connection to a test MariaDB database from its server's host, port, user and password,
 * either as the MySQL kind or as an ADO connection through an ODBC driver string.
 */
#include "mariadbconnection.h"

#include "data/kinds/ado/connectionado.h"
#include "data/kinds/mysql/connectionmysql.h"
#include "foundation/scrambler/tokens.h"
#include "testservers.h"

void ConnectTo(TConnectionMySQL &connection, const MariaDBDatabase &database)
{
    connection.SetHost(database.Server().Host);
    connection.SetPort(database.Server().Port);
    connection.SetDatabaseName(database.Name());
    connection.SetUserName(database.Server().User);
    // The MySQL kind gets its password through EncodeToken, while the ODBC string carries it as
    // given.
    connection.SetPassword(EncodeToken(database.Server().Password));
    connection.SetSavePassword(true);
}

std::unique_ptr<TConnection> MariaDBConnection(const MariaDBDatabase &database, bool odbc)
{
    if (odbc) {
        const MariaDBServer &server = database.Server();
        auto ado = std::make_unique<TConnectionADO>();
        // Name, user and password go in one multi-argument arg call, so a % in one of them is
        // never taken as a placeholder for the next.
        ado->SetPlainConnectionString(QStringLiteral("DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
                                          .arg(server.Host)
                                          .arg(server.Port)
                                          .arg(database.Name(), server.User, server.Password));
        return ado;
    }
    auto maria = std::make_unique<TConnectionMySQL>();
    ConnectTo(*maria, database);
    return maria;
}

#include "mariadbconnection.h"

#include "data/kinds/mysql/connectionmysql.h"
#include "foundation/scrambler/tokens.h"
#include "testservers.h"

void ConnectTo(TConnectionMySQL &connection, const MariaDBDatabase &database)
{
    connection.SetHost(database.Server().Host);
    connection.SetPort(database.Server().Port);
    connection.SetDatabaseName(database.Name());
    connection.SetUserName(database.Server().User);
    connection.SetPassword(EncodeToken(database.Server().Password));
    connection.SetSavePassword(true);
}

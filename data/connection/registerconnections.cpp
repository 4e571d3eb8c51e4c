#include "data/connection/connection.h"
#include "data/kinds/sqlite/connectionsqlite.h"

void RegisterConnections()
{
    RegisterConnectionClass<TConnectionSQLite>();
}

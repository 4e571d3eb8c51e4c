#include "data/connection/connection.h"
#include "data/kinds/ado/connectionado.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "data/kinds/txt/connectiontxt.h"

void RegisterConnections()
{
    RegisterConnectionClass<TConnectionADO>();
    RegisterConnectionClass<TConnectionTXT>();
    RegisterConnectionClass<TConnectionSQLite>();
}

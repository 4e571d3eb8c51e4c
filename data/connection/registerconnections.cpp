#include "data/connection/connection.h"
#include "data/kinds/abs/connectionabs.h"
#include "data/kinds/ado/connectionado.h"
#include "data/kinds/bde/connectionbde.h"
#include "data/kinds/ib/connectionib.h"
#include "data/kinds/mssql/connectionmssql.h"
#include "data/kinds/mysql/connectionmysql.h"
#include "data/kinds/oracle/connectionoracle.h"
#include "data/kinds/psql/connectionpsql.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "data/kinds/txt/connectiontxt.h"
#include "data/kinds/xml/connectionxml.h"

// Registers the connection kinds in a fixed order, ADO first and Oracle last, with one call each.
// The BDE kind is the only conditional one.
void RegisterConnections()
{
    RegisterConnectionClass<TConnectionADO>();
    // Checked at each call: the BDE kind is registered only where IsBDEInstalled() returns true at
    // that moment.
    if (IsBDEInstalled())
        RegisterConnectionClass<TConnectionBDE>();
    RegisterConnectionClass<TConnectionTXT>();
    RegisterConnectionClass<TConnectionMySQL>();
    RegisterConnectionClass<TConnectionSQLite>();
    RegisterConnectionClass<TConnectionIB>();
    RegisterConnectionClass<TConnectionXML>();
    RegisterConnectionClass<TConnectionABS>();
    RegisterConnectionClass<TConnectionMSSQL>();
    RegisterConnectionClass<TConnectionPSQL>();
    RegisterConnectionClass<TConnectionOracle>();
}

#pragma once

#include <memory>

class MariaDBDatabase;
class TConnection;
class TConnectionMySQL;

// The MySQL kind's connection to a test database, its password saved.
void ConnectTo(TConnectionMySQL &connection, const MariaDBDatabase &database);
// A connection to a test database: the MySQL kind's, or through MariaDB's ODBC driver.
std::unique_ptr<TConnection> MariaDBConnection(const MariaDBDatabase &database, bool odbc);

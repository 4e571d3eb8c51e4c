#pragma once

class MariaDBDatabase;
class TConnectionMySQL;

// The MySQL kind's connection to a test database, its password saved.
void ConnectTo(TConnectionMySQL &connection, const MariaDBDatabase &database);

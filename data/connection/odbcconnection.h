#pragma once

#include "data/connection/sqlconnection.h"

// A connection through an ODBC driver (Qt's QODBC driver over unixODBC),
// described by an ODBC connection string: "DRIVER={name};..." or
// "DRIVER=/path/to/driver.so;..." without any ini file, or "DSN=name;..." for
// a data source of odbc.ini. The dialect comes from what the driver says once
// connected (platform/dataset/odbcdialect.h).
//
// The driver's own login dialog is never used. A string without a password
// that the driver refuses for want of one (SQLSTATE 28000) has the login
// prompt ask for the user name and password, which go to the driver only and
// are never kept; cancelling it ends the operation silently. A string whose
// "Persist Security Info" is "True" says the string is all there is: no
// prompt, the driver's error stands. That entry is the string's own and is not
// passed on to the driver.
class TOdbcConnection : public TSqlConnection
{
    Q_OBJECT
public:
    explicit TOdbcConnection(QObject *parent = nullptr);

    // What a connection string names, for the connection list: its provider
    // or driver, data source or server, and database, each under the first
    // of its names the string gives ("Driver SQLite3, Database /data/a.db").
    // A password is never part of it.
    static QString DescribeConnectionString(const QString &connectionString);

protected:
    // Connects with the string as described above; raises the driver's error.
    void ConnectWith(const QString &connectionString);
};

#pragma once

#include "data/connection/connection.h"

// Runs an IMPORT statement: reads its clauses, loads the saved connection it
// names from the data folder, opens it and the source query (with the run's
// parameters), and has the target connection import the rows. Returns the
// number of rows written. Everything it opened is closed again, also when a
// step fails; the failure goes on to the caller.
int RunImportStatement(const QString &statement, const TTarvelParams &params, TConnection &target);

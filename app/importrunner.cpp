/*
 * Runs an IMPORT statement. It parses the statement, loads the saved connection it names into a
 * local rezovuzi file, opens that connection and a query there with the caller's parameters, and
 * passes the rows to the target connection's ImportData.
 */
#include "app/importrunner.h"

#include "app/datapath.h"
#include "app/rezovuzifile.h"
#include "app/savedconnections.h"
#include "app/statements.h"
#include "foundation/fileutils.h"
#include "platform/dataset/dataset.h"

#include <memory>

int RunImportStatement(const QString &statement, const TTarvelParams &params, TConnection &target)
{
    const TImportStatement import = ParseImportStatement(statement);
    TTarvelRezovuziFile source;
    ReadSourceConnection(source, import.ConnectionName);
    TConnection *connection = source.Connection();
    connection->Open();
    // Declared after the file, so the query goes before its connection closes.
    const std::unique_ptr<TDataSet> rows(connection->CreateQuery(nullptr, import.SourceSQL, params));
    rows->Open();
    // The count returned is what ImportData reports for the target table.
    return target.ImportData(*rows, import.TableName, import.Fields, import.KeyFields, import.Mode);
}

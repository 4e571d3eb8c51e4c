// The SQL editor's text: split into statements, and every IMPORT statement
// taken apart into its clauses.

#include "app/statements.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList statements = SplitStatements(text);
    OnlySelectStatements(text);
    for (const QString &statement : statements) {
        IsSelectStatement(statement);
        if (!IsImportStatement(statement))
            continue;
        try {
            ParseImportStatement(statement);
        } catch (const Exception &) {
        }
    }
    return 0;
}

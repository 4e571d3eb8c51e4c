#pragma once

#include "platform/dataset/odbccursor.h"

#include <functional>
#include <memory>

// A statement that writes (INSERT, UPDATE, DELETE), prepared by Qt's ODBC
// driver and run with ODBC's own calls on its statement: each parameter is
// bound as the driver binds a value of its type (texts as UTF-16, or as
// their UTF-8 where the driver reads 8-bit texts; bytes as binary; dates and
// times as ODBC's structures), without the driver's bookkeeping per value.
// Parameters are given as the dialect binds them (TSqlDialect::BindValues).
std::unique_ptr<TSqlStatement> PrepareOdbcWriteStatement(const QSqlDatabase &database, const QString &statement,
                                                         TOdbcTexts texts,
                                                         std::function<QVariantList(const QVariantList &)> bindValues);

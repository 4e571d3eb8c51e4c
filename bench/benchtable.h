#pragma once

#include <QString>

// A SQLite file with the table t of rowCount rows and 10 columns, about 130
// bytes a row: integers, texts, a float, a date and a time as text.
void MakeBenchTable(const QString &fileName, int rowCount);
// That file in the temporary folder, made when it is missing.
QString BenchTable(int rowCount);

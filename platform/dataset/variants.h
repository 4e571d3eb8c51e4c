#pragma once

#include "platform/core/sysutils.h"

#include <QVariant>

// Values travel as QVariant. Two empty values are told apart, as the class
// library's variants do: Unassigned (an invalid QVariant: no value was ever
// given) and Null (a QVariant holding nullptr: the value is known to be
// missing, as a NULL column is).

QVariant Null();
QVariant Unassigned();
bool VarIsNull(const QVariant &value);          // Null only
bool VarIsEmpty(const QVariant &value);         // Unassigned only
bool VarIsNullOrEmpty(const QVariant &value);   // either
bool VarIsArray(const QVariant &value);         // a QVariantList
QVariant VarArrayOf(const QVariantList &values);

// A value as text the way fields show it: numbers with FloatToStr, dates,
// times and date-times with the format settings, Booleans as "True" and
// "False", bytes as Latin-1; Null and Unassigned as an empty text.
QString VarToStr(const QVariant &value, const TFormatSettings &settings = FormatSettings());

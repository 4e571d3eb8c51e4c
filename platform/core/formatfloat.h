#pragma once

#include "platform/core/sysutils.h"

#include <QString>

// A number written by a format of the class library's pattern language:
// "0" a digit always shown, "#" a digit shown when significant, "." the
// decimal separator, "," anywhere in the integer part groups thousands,
// "E+0"/"E-0" an exponent, quoted text and other characters as written.
// Up to three sections split by ";" format positive, negative and zero
// values; an empty format gives FloatToStr.
QString FormatFloat(const QString &format, double value, const TFormatSettings &settings = FormatSettings());

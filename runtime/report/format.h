#pragma once
// The report's display formats, as columns, computed fields and string(x,
// format) apply them.

#include <string>

#include "runtime/base/value.h"

namespace rt::report {

// Formats a value with a display format: date/time formats ("dd-mmmm-yyyy",
// "dd, mmmm yyyy hh:mm AM/PM", "d-mmm-yyyy h:mm:ss AM/PM"), "[General]",
// numeric formats ("#,##0.00", "0.00", "0%"; sections "pos;neg;zero").
// An empty format gives the value's plain text; a null value an empty text.
std::string format_value(const Value& v, const std::string& format);

}  // namespace rt::report

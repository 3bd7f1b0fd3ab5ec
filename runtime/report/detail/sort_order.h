#pragma once
// The order the engine sorts values in, shared by sorting and the
// expression language's comparisons; not part of the engine's interface.

#include "runtime/base/value.h"

namespace rt::report::detail {

// Sort order of two values: nulls first, numbers numerically, texts byte by
// byte (case counts), dates by time.
int compare_for_sort(const Value& a, const Value& b);

}  // namespace rt::report::detail

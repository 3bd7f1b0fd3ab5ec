#pragma once
// Helpers shared by the engine's source files; not part of its interface.

#include <string>

#include "runtime/base/names.h"
#include "runtime/base/value.h"

namespace rt::report {

// Sort order of two values: nulls first, numbers numerically, texts byte by
// byte (case counts), dates by time.
int compare_for_sort(const Value& a, const Value& b);


}  // namespace rt::report

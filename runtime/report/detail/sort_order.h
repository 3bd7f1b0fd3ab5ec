#pragma once
// The order the engine sorts values in, shared by sorting and the
// expression language's comparisons; not part of the engine's interface.

#include <cstdint>
#include <vector>

#include "runtime/base/value.h"

namespace rt::report::detail {

// Sort order of two values: nulls first, numbers numerically, texts byte by
// byte (case counts), dates by time.
int compare_for_sort(const Value& a, const Value& b);

// Sorts `order` (storage indexes) stably by one number a storage index, nulls
// (null[idx] set) first when ascending and last when descending: the order a
// sort by several keys gives with this key alone.
void sort_by_number(std::vector<uint32_t>& order, const std::vector<uint8_t>& null,
                    const std::vector<double>& key, bool asc);
void sort_by_number(std::vector<uint32_t>& order, const std::vector<uint8_t>& null,
                    const std::vector<int64_t>& key, bool asc);

}  // namespace rt::report::detail

/*
 * Sorts row indexes by one numeric column: each row's key, index and null flag go into one flat
 * array, which is stable-sorted and its indexes written back to `order`.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/report/detail/sort_order.h"

namespace rt::report::detail {

namespace {

// The key beside its row, so the sort reads one flat array instead of two
// arrays at the rows' scattered storage indexes.
template <class T>
struct Item {
    T v;
    uint32_t idx;
    uint32_t null;
};

template <class T>
void sort_flat(std::vector<uint32_t>& order, const std::vector<uint8_t>& null,
               const std::vector<T>& key, bool asc) {
    std::vector<Item<T>> items;
    items.reserve(order.size());
    // `null` and `key` are addressed by storage index, not by position in `order`.
    for (uint32_t idx : order) items.push_back({null[idx] ? T() : key[idx], idx, null[idx]});
    std::stable_sort(items.begin(), items.end(), [asc](const Item<T>& a, const Item<T>& b) {
        int c;
        if (a.null || b.null)
            c = a.null == b.null ? 0 : (a.null ? -1 : 1);
        else
            c = a.v < b.v ? -1 : (a.v > b.v ? 1 : 0);
        // Nulls rank below every number, so 5, null, 3 gives null, 3, 5 ascending and 5, 3, null
        // descending; ties keep their incoming order both ways.
        return asc ? c < 0 : c > 0;
    });
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].idx;
}

}  // namespace

void sort_by_number(std::vector<uint32_t>& order, const std::vector<uint8_t>& null,
                    const std::vector<double>& key, bool asc) {
    sort_flat(order, null, key, asc);
}

// Compared as integers, keys beyond 2^53 stay distinct where doubles could merge them.
void sort_by_number(std::vector<uint32_t>& order, const std::vector<uint8_t>& null,
                    const std::vector<int64_t>& key, bool asc) {
    sort_flat(order, null, key, asc);
}

}  // namespace rt::report::detail

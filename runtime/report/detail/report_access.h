#pragma once
// The report's buffers and state loading, for the engine's own writers and
// report-file reader only (and the tests that build reports from rows); the
// public class keeps them out of its interface.

#include <cstdint>
#include <vector>

#include "runtime/report/report.h"

namespace rt::report::detail {

struct ReportAccess {
    // Loads a complete state (definition and rows) into `r`.
    static void load(Report& r, Definition def, ColumnStore store, std::vector<uint32_t> primary,
                     std::vector<uint32_t> filtered) {
        r.load(std::move(def), std::move(store), std::move(primary), std::move(filtered));
    }
    // Storage indexes of the primary and the filtered-out rows, in their order.
    static const std::vector<uint32_t>& primary_rows(const Report& r) { return r.primary_; }
    static const std::vector<uint32_t>& filtered_rows(const Report& r) { return r.filtered_; }
    // Storage index of a 1-based primary row (no range check).
    static uint32_t storage_row(const Report& r, long row) { return r.primary_[row - 1]; }
    // Records the outcome of an operation on `r` that is not a member (save_as, the file reader).
    static void record(const Report& r, Status status) { r.outcome_ = std::move(status); }
};

}  // namespace rt::report::detail

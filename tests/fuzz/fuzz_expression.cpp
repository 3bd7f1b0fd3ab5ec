// The expression language through every door: an evaluated expression, a
// sort, a filter and a display format, on a small report. Input: four lines
// (expression, sort, filter, format).

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/report/detail/report_access.h"
#include "runtime/report/expression.h"
#include "runtime/report/format.h"
#include "runtime/report/report.h"
#include "tests/fuzz/fuzz_check.h"

using namespace rt::report;
using rt::Value;

namespace {

// Fills five rows with values at the edges: a null in each column, a quote inside a text, a text
// that looks like a number, a huge real and the largest 64-bit integer.
void load(Report& r) {
    Definition d;
    d.columns = {{"code", "char(10)"}, {"n", "decimal(2)"}, {"k", "long"}, {"d", "date"}};
    ReportObject o;
    o.kind = ObjectKind::Column;
    o.name = "code";
    o.column = "code";
    d.objects = {o};
    ColumnStore st({ColumnKind::Text, ColumnKind::Real, ColumnKind::Integer, ColumnKind::Date});
    const Value codes[] = {"A", "O'Hara", Value(), "-1", "zz"};
    const Value ns[] = {1.5, Value(), -0.25, 1e300, 7};
    const Value ks[] = {9223372036854775807LL, 0, -3, Value(), 42};
    std::vector<uint32_t> order;
    for (int i = 0; i < 5; ++i) {
        uint32_t k = st.append_row();
        st.set(k, 0, codes[i]);
        st.set(k, 1, ns[i]);
        st.set(k, 2, ks[i]);
        // Only odd i get a date, so the second and fourth rows hold 2 May and 4 May 2001 and the
        // other three hold null.
        st.set(k, 3, i % 2 ? Value(rt::DateTime{2001, 5, i + 1, 10, 30, 0}) : Value());
        order.push_back(k);
    }
    detail::ReportAccess::load(r, d, std::move(st), order, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Missing lines come back empty, so one line alone is a valid input. Line breaks after the
    // third stay in the format.
    auto parts = fuzz_parts(data, size, 4);
    Report r;
    load(r);
    std::string err;
    // Rows count from 1. Starting at 0 also evaluates the expression with no row behind it.
    for (long row = 0; row <= r.RowCount(); ++row) {
        Value v = r.evaluate(parts[0], row, &err);
        (void)format_value(v, parts[3]);
        (void)v.to_string();
        (void)v.to_int();
    }
    // Where the expression is evaluated a column at a time, every row has
    // the row walk's value.
    Expression e;
    ColumnValues batch;
    // When the batch evaluation declines the expression there is nothing to compare, and the loop
    // is skipped.
    if (e.parse(parts[0], &r, err) &&
        e.evaluate_rows(r.store(), detail::ReportAccess::primary_rows(r), batch))
        for (long row = 1; row <= r.RowCount(); ++row) {
            // The batch counts from 0, so row 3 is its entry 2.
            Value a = batch.value(static_cast<size_t>(row - 1));
            Value b = e.evaluate(EvalContext{&r, row, 1, 1});
            // NaN is unequal even to itself, so two NaN results have to be accepted as a match
            // explicitly.
            bool nan = a.kind() == rt::ValueKind::Real && b.kind() == rt::ValueKind::Real &&
                       std::isnan(a.to_double()) && std::isnan(b.to_double());
            FUZZ_CHECK(nan || a == b, "a column at a time gives the row walk's values");
        }
    (void)format_value(Value(parts[0]), parts[3]);
    (void)format_value(Value(-1234.5678), parts[3]);
    (void)format_value(Value(rt::DateTime{1999, 12, 31, 23, 59, 59}), parts[3]);
    // A filter moves rows between the two counts, so only their sum has to stay the same.
    const long total = r.RowCount() + r.FilteredCount();
    if (r.SetSort(parts[1]) == 1) r.Sort();
    if (r.SetFilter(parts[2]) == 1) r.Filter();
    FUZZ_CHECK(r.RowCount() + r.FilteredCount() == total, "sort and filter keep every row");
    if (r.SetSort(parts[0]) == 1) r.Sort();
    if (r.SetFilter(parts[0]) == 1) r.Filter();
    FUZZ_CHECK(r.RowCount() + r.FilteredCount() == total, "sort and filter keep every row");
    return 0;
}

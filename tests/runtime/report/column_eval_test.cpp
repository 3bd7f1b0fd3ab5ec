// Expressions evaluated a column at a time must give exactly the values of
// the row-by-row walk: nulls, zeros, texts, numbers at the edges of their
// ranges, and the forms the batch leaves to the walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/report/detail/report_access.h"
#include "runtime/report/expression.h"
#include "runtime/report/report.h"

using namespace rt::report;
using rt::DateTime;
using rt::Value;

namespace {

// Rows with a null in every column somewhere, zeros, both 64-bit ends,
// reals past 2^53, texts that are numbers (with blanks), true words and none.
class ReportColumnEval : public ::testing::Test {
  protected:
    ReportColumnEval() {
        Definition d;
        d.columns = {{"id", "long"},    {"i", "long"},     {"x", "decimal(2)"},
                     {"t", "char(10)"}, {"u", "char(10)"}, {"d", "date"}};
        ColumnStore st({ColumnKind::Integer, ColumnKind::Integer, ColumnKind::Real,
                        ColumnKind::Text, ColumnKind::Text, ColumnKind::Date});
        const int64_t big = std::numeric_limits<int64_t>::max();
        const int64_t small = std::numeric_limits<int64_t>::min();
        struct Row {
            Value i, x, t, u;
        } rows[] = {
            {0, 0.0, "0", "abc"},
            {Value(), 2.5, "abc", Value()},
            {Value(big), -1e300, "yes", "YES "},
            {-7, Value(), " 12 ", "12"},
            {Value(small), 1e15 + 0.5, "", "-5.5"},
            {450, 450.25, Value(), "true"},
            {3, -0.5, "-5.5", "Abc"},
            {1, 9007199254740993.0, "x'y", "0"},
        };
        std::vector<uint32_t> order;
        int64_t id = 0;
        for (const Row& row : rows) {
            uint32_t k = st.append_row();
            st.set_int(k, 0, ++id);
            st.set(k, 1, row.i);
            st.set(k, 2, row.x);
            st.set(k, 3, row.t);
            st.set(k, 4, row.u);
            if (id % 3) st.set(k, 5, Value(DateTime{2000, 1, static_cast<int>(id), 0, 0, 0}));
            order.push_back(k);
        }
        // Shown in an order of their own, so that rows and storage indexes differ.
        std::reverse(order.begin(), order.end());
        detail::ReportAccess::load(r, d, std::move(st), order, {});
    }

    // The same expression behind a function the batch leaves to the row walk.
    static std::string row_by_row(const std::string& e) { return "if(getrow() > 0, " + e + ", 0)"; }

    std::string ids() const {
        std::string out;
        for (long row = 1; row <= r.RowCount(); ++row) out += r.GetItemString(row, "id") + " ";
        return out;
    }

    Report r;
};

bool same(const Value& a, const Value& b) {
    if (a.kind() == rt::ValueKind::Real && b.kind() == rt::ValueKind::Real &&
        std::isnan(a.to_double()) && std::isnan(b.to_double()))
        return true;
    return a == b;
}

std::string show(const Value& v) {
    static const char* kinds[] = {"null", "int", "real", "text", "date"};
    return std::string(kinds[static_cast<int>(v.kind())]) + " " + v.to_string();
}

const char* const kCovered[] = {
    // arithmetic, overflow into reals, division by zero, texts as numbers
    "i + x",
    "i - x",
    "i * 2",
    "i * i",
    "i + 1",
    "i - 1",
    "0 - i",
    "-i",
    "-x",
    "-t",
    "x / i",
    "i / 0",
    "i / x",
    "i / 2",
    "x ^ 2",
    "i ^ 0.5",
    "t * 2",
    "u / 4",
    "(i + x) / 2 > 400",
    // comparisons: numbers, texts, numbers against texts that are (or are not) numbers
    "i > x",
    "x >= i",
    "t > 5",
    "5 < t",
    "t = u",
    "t < 'b'",
    "u = 12",
    "i = '0'",
    "t <> x",
    "i = i",
    "t >= u",
    "400 < x",
    "i >= 3",
    "x <> 0",
    "i = 9223372036854775807",
    "-3 < i",
    "t = 'abc' + ''",
    "u <= 'Y'",
    // joining texts
    "t + u",
    "t + i",
    "x + t",
    "'#' + i + ':' + x",
    "i + x + t",
    "t + 1 + 2",
    // logic, with nulls on either side
    "not i",
    "not t",
    "i and x",
    "t or x > 1",
    "u and i > 0",
    "not (i > 0 and u = 'abc')",
    "isnull(i) or isnull(t)",
    "i > 0 or isnull(x)",
    "x",
    "t",
    // if, functions
    "if(i > 0, t, x)",
    "if(t, i, 'no')",
    "if(isnull(x), 0, x * 2)",
    "if(u, u, t + '!')",
    "abs(i)",
    "abs(x)",
    "abs(t)",
    "round(x, 1)",
    "round(x / 3, i)",
    "truncate(x, 0)",
    "len(t)",
    "len(i)",
    "len(x)",
    "upper(u)",
    "lower(t + u)",
    "trim(t)",
    "string(x)",
    "string(i, '#,##0')",
    "string(x, u)",
    "number(t)",
    "number(u) + 1",
    "number(i)",
    "mid(u, 2)",
    "mid(u, i, 2)",
    "mid(t, x)",
    "left(t, 2)",
    "right(u, x)",
    "left(u, i)",
    // dates: compared as dates with texts and numbers, 0 in arithmetic
    "d",
    "d > '2000-01-03'",
    "'2000-01-03 00:00:00' <= d",
    "d > 'not a date'",
    "d >= '2000-01-02 00:00'",
    "d = d",
    "d < 5",
    "d <> t",
    "string(d)",
    "string(d, 'dd/mm/yyyy')",
    "d + 1",
    "-d",
    "not d",
    "d + ''",
    "len(d)",
    "isnull(d)",
    "if(d > '2000-01-02', d, t)",
    "number(d)",
    "abs(d)",
    "upper(d)",
    // no column: one value for every row
    "1 + 2",
    "'a' + 'b'",
    "10 / 0",
};

const char* const kRowByRow[] = {
    "getrow() + i",        "i + sum(x for all)", "page() > 0 and i > 0",
    "isrownew() or i > 0", "today() > d",
};

}  // namespace

TEST_F(ReportColumnEval, GivesTheValuesOfTheRowWalk) {
    const auto& order = detail::ReportAccess::primary_rows(r);
    for (const char* text : kCovered) {
        Expression e;
        std::string err;
        ASSERT_TRUE(e.parse(text, &r, err)) << text << ": " << err;
        ColumnValues got;
        ASSERT_TRUE(e.evaluate_rows(r.store(), order, got)) << text;
        for (long row = 1; row <= r.RowCount(); ++row) {
            Value want = e.evaluate(EvalContext{&r, row, 1, 1});
            EXPECT_TRUE(same(got.value(size_t(row - 1)), want))
                << text << " row " << row << ": " << show(got.value(size_t(row - 1)))
                << ", row by row " << show(want);
        }
        // The filter's truth bytes: null, false and true as evaluate_bool has them.
        std::vector<uint8_t> pass;
        ASSERT_TRUE(e.evaluate_rows(r.store(), order, pass)) << text;
        for (long row = 1; row <= r.RowCount(); ++row) {
            Value v = e.evaluate(EvalContext{&r, row, 1, 1});
            uint8_t want = v.is_null() ? 2 : e.evaluate_bool(EvalContext{&r, row, 1, 1});
            EXPECT_EQ(pass[size_t(row - 1)], want) << text << " row " << row;
        }
    }
    for (const char* text : kRowByRow) {
        Expression e;
        std::string err;
        ASSERT_TRUE(e.parse(text, &r, err)) << text << ": " << err;
        ColumnValues got;
        EXPECT_FALSE(e.evaluate_rows(r.store(), order, got)) << text;
    }
}

// Sort, filter and aggregates through the report agree with the same
// expression kept to the row walk.
TEST_F(ReportColumnEval, SortFilterAndAggregatesAgreeWithTheRowWalk) {
    for (const char* text : kCovered) {
        const std::string e = text, walk = row_by_row(text);
        auto filtered = [&](const std::string& f) {
            EXPECT_EQ(r.SetFilter(f), 1) << f;
            r.Filter();
            std::string kept = ids();
            r.SetFilter("");
            r.Filter();
            return kept;
        };
        EXPECT_EQ(filtered(e), filtered(walk)) << e;
        // From the same order each time: NaN keys (i ^ 0.5) tie with every
        // value, so where they end up depends on where they start.
        // One key alone (ties in their order) and with a second key.
        auto sorted = [&](const std::string& s) {
            r.SetSort("id A");
            r.Sort();
            EXPECT_EQ(r.SetSort(s), 1) << s;
            r.Sort();
            return ids();
        };
        for (const char* by : {" A", " D", " D, id D"})
            EXPECT_EQ(sorted(e + by), sorted(walk + by)) << e << by;
        for (const char* a : {"sum", "avg", "count", "min", "max"}) {
            std::string err;
            Value got = r.evaluate(std::string(a) + "(" + e + " for all)", 1, &err);
            ASSERT_TRUE(err.empty()) << err;
            Value want = r.evaluate(std::string(a) + "(" + walk + " for all)", 1, &err);
            EXPECT_TRUE(same(got, want))
                << a << "(" << e << "): " << show(got) << ", row by row " << show(want);
        }
    }
    r.SetSort("id A");
    r.Sort();
    EXPECT_EQ(ids(), "1 2 3 4 5 6 7 8 ");
}

// More rows than one batch holds: values, filter, sort and the least and
// greatest carried from one batch to the next agree with the row walk.
TEST(ReportColumnEvalBatches, AgreeWithTheRowWalkAcrossBatches) {
    Definition d;
    d.columns = {{"id", "long"}, {"i", "long"}, {"x", "decimal(2)"}, {"t", "char(4)"}};
    ColumnStore st({ColumnKind::Integer, ColumnKind::Integer, ColumnKind::Real, ColumnKind::Text});
    std::vector<uint32_t> order;
    const int n = 9000;
    for (int k = 0; k < n; ++k) {
        uint32_t row = st.append_row();
        st.set_int(row, 0, k + 1);
        if (k % 13) st.set_int(row, 1, (k * 7919) % 5003 - 2500);
        if (k % 17) st.set_real(row, 2, (k % 101) / 4.0);
        if (k % 11) st.set_text(row, 3, std::string(1, static_cast<char>('a' + k % 26)));
        order.push_back(row);
    }
    // The greatest and least values late, and a storage order unlike the shown one.
    std::rotate(order.begin(), order.begin() + 4321, order.end());
    Report r;
    detail::ReportAccess::load(r, d, std::move(st), order, {});
    auto walk = [](const std::string& e) { return "if(getrow() > 0, " + e + ", 0)"; };
    for (std::string e : {"i * 3 + x", "if(i > 0, t, i)", "t + i", "i / x > 2 or t = 'q'"}) {
        Expression ex;
        std::string err;
        ASSERT_TRUE(ex.parse(e, &r, err)) << err;
        ColumnValues got;
        ASSERT_TRUE(ex.evaluate_rows(r.store(), detail::ReportAccess::primary_rows(r), got)) << e;
        for (long row = 1; row <= r.RowCount(); ++row)
            ASSERT_TRUE(same(got.value(size_t(row - 1)), ex.evaluate(EvalContext{&r, row, 1, 1})))
                << e << " row " << row;
        for (const char* a : {"sum", "count", "min", "max"}) {
            Value v = r.evaluate(std::string(a) + "(" + e + " for all)", 1, &err);
            Value w = r.evaluate(std::string(a) + "(" + walk(e) + " for all)", 1, &err);
            EXPECT_TRUE(same(v, w)) << a << "(" << e << "): " << show(v) << ", " << show(w);
        }
        auto shown = [&] {
            std::string out;
            for (long row = 1; row <= r.RowCount(); ++row) out += r.GetItemString(row, "id") + " ";
            return out;
        };
        auto filtered = [&](const std::string& f) {
            r.SetFilter(f);
            r.Filter();
            std::string kept = shown();
            r.SetFilter("");
            r.Filter();
            return kept;
        };
        EXPECT_EQ(filtered(e), filtered(walk(e))) << e;
        auto sorted = [&](const std::string& s) {
            r.SetSort("id A");
            r.Sort();
            r.SetSort(s);
            r.Sort();
            return shown();
        };
        EXPECT_EQ(sorted(e + " D"), sorted(walk(e) + " D")) << e;
    }
}

// Expressions put together at random from the covered operators, functions,
// columns and edge values: each must give the row walk's values.
TEST_F(ReportColumnEval, RandomExpressionsGiveTheValuesOfTheRowWalk) {
    uint32_t seed = 20261227;
    auto pick = [&](size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<size_t>((seed >> 8) % n);
    };
    static const char* leaves[] = {"d",
                                   "'2000-01-02'",
                                   "i",
                                   "x",
                                   "t",
                                   "u",
                                   "0",
                                   "1",
                                   "-1",
                                   "2.5",
                                   "'abc'",
                                   "'12'",
                                   "' yes'",
                                   "''",
                                   "9223372036854775807",
                                   "100000000000000000000",
                                   "0.1",
                                   "'-5.5'"};
    static const char* binary[] = {"+", "-", "*",  "/",  "^",   "=", "<>",
                                   "<", ">", "<=", ">=", "and", "or"};
    static const char* unary[] = {"-",     "not ", "abs",    "len",    "upper",
                                  "lower", "trim", "isnull", "number", "string"};
    std::function<std::string(int)> gen = [&](int depth) -> std::string {
        if (depth == 0 || pick(4) == 0) return leaves[pick(std::size(leaves))];
        switch (pick(5)) {
            case 0:
                return "(" + (unary[pick(std::size(unary))] + ("(" + gen(depth - 1) + "))"));
            case 1:
                return "if(" + gen(depth - 1) + ", " + gen(depth - 1) + ", " + gen(depth - 1) + ")";
            case 2: {
                const char* f[] = {"round", "truncate", "left", "right", "mid", "string"};
                return std::string(f[pick(std::size(f))]) + "(" + gen(depth - 1) + ", " +
                       gen(depth - 1) + ")";
            }
            default:
                return "(" + gen(depth - 1) + " " + binary[pick(std::size(binary))] + " " +
                       gen(depth - 1) + ")";
        }
    };
    const auto& order = detail::ReportAccess::primary_rows(r);
    for (int n = 0; n < 3000; ++n) {
        const std::string text = gen(4);
        Expression e;
        std::string err;
        ASSERT_TRUE(e.parse(text, &r, err)) << text << ": " << err;
        ColumnValues got;
        ASSERT_TRUE(e.evaluate_rows(r.store(), order, got)) << text;
        for (long row = 1; row <= r.RowCount(); ++row) {
            Value want = e.evaluate(EvalContext{&r, row, 1, 1});
            ASSERT_TRUE(same(got.value(size_t(row - 1)), want))
                << text << " row " << row << ": " << show(got.value(size_t(row - 1)))
                << ", row by row " << show(want);
        }
    }
}

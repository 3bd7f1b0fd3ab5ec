#include "runtime/report/store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

using rt::report::ColumnKind;
using rt::report::ColumnStore;
using rt::report::kSegmentRows;

namespace {

// What a cell should read back as: null, a whole number, a real or a text.
using Expected = std::variant<std::monostate, int64_t, double, std::string>;

}  // namespace

// Rows appended one by one and in chunks across segment boundaries, while the
// segments grow: every cell reads back, through the single-cell reads and the
// row reader in any order, including numbers widened and texts of a second
// length arriving after a segment grew, cells left null and texts set again.
TEST(ColumnStoreGrowth, CellsSurviveGrowingAndWidening) {
    const std::vector<ColumnKind> kinds = {ColumnKind::Integer, ColumnKind::Real, ColumnKind::Text,
                                           ColumnKind::Date};
    ColumnStore st(kinds);
    std::vector<std::vector<Expected>> want(kinds.size());
    std::mt19937 rng(7);
    auto set_row = [&](uint32_t k) {
        for (auto& w : want) w.resize(k + 1);
        if (k % 7 != 3) {
            // Past 5,000 rows the numbers need 64 bits, past 9,000 they are reals.
            int64_t i = k < 5000 ? int64_t(k) : int64_t(k) << 33;
            st.set_int(k, 0, i);
            want[0][k] = i;
        }
        if (k % 11 != 5) {
            double r = k < 9000 ? double(k) : k + 0.25;
            st.set_real(k, 1, r);
            want[1][k] = r;
        }
        if (k % 13 != 2) {
            // One length first, a second one after the first segment grew.
            std::string t = k < 3000 ? "ab" : std::string(1 + rng() % 9, char('a' + k % 26));
            st.set_text(k, 2, t);
            want[2][k] = t;
        }
        // Whole days first, then (past 6,000 rows) times of day as well.
        int64_t d = rt::report::pack_date(rt::DateTime{2000 + int(k % 30), 1 + int(k % 12), 1,
                                                       k < 6000 ? 0 : int(k % 24), 0,
                                                       k < 6000 ? 0 : int(k % 60)});
        st.set_int(k, 3, d);
        want[3][k] = d;
    };
    uint32_t n = 0;
    for (uint32_t chunk : {1u, 1u, 700u, 3000u, kSegmentRows, 5u, 2 * kSegmentRows + 17, 1u}) {
        uint32_t first = chunk == 1 ? st.append_row() : st.append_rows(chunk);
        ASSERT_EQ(first, n);
        for (uint32_t k = first; k < first + chunk; ++k) set_row(k);
        n += chunk;
    }
    ASSERT_EQ(st.row_count(), n);
    // Texts set again after their segment filled.
    for (uint32_t k : {10u, 4000u, kSegmentRows + 3}) {
        st.set_text(k, 2, "again");
        want[2][k] = std::string("again");
    }

    auto check = [&](uint32_t k, size_t c, bool null, int64_t i, double r, std::string_view t) {
        const Expected& e = want[c][k];
        ASSERT_EQ(null, std::holds_alternative<std::monostate>(e)) << k << "," << c;
        if (null) return;
        if (auto* x = std::get_if<int64_t>(&e)) {
            EXPECT_EQ(i, *x) << k << "," << c;
        }
        if (auto* x = std::get_if<double>(&e)) {
            EXPECT_EQ(r, *x) << k << "," << c;
        }
        if (auto* x = std::get_if<std::string>(&e)) {
            EXPECT_EQ(t, *x) << k << "," << c;
        }
    };
    for (uint32_t k = 0; k < n; ++k)
        for (size_t c = 0; c < kinds.size(); ++c) {
            bool null = st.is_null(k, c);
            check(k, c, null, null || (c != 0 && c != 3) ? 0 : st.get_int(k, c),
                  null || c != 1 ? 0 : st.get_real(k, c), null || c != 2 ? "" : st.get_text(k, c));
        }
    // The row reader, in storage order and shuffled (as a sorted report reads).
    std::vector<uint32_t> order(n);
    for (uint32_t k = 0; k < n; ++k) order[k] = k;
    for (int pass = 0; pass < 2; ++pass) {
        ColumnStore::RowReader reader(st);
        for (uint32_t k : order) {
            const ColumnStore::CellView* cells = reader.read(k);
            for (size_t c = 0; c < kinds.size(); ++c)
                check(k, c, cells[c].null, cells[c].i, cells[c].r, cells[c].t);
        }
        std::shuffle(order.begin(), order.end(), rng);
    }
}

// A small table holds no room for a whole segment of rows.
TEST(ColumnStoreGrowth, SmallTableHoldsLittle) {
    ColumnStore st({ColumnKind::Integer, ColumnKind::Real, ColumnKind::Text});
    for (int i = 0; i < 100; ++i) {
        uint32_t k = st.append_row();
        st.set_int(k, 0, i);
        st.set_real(k, 1, i + 0.5);
        st.set_text(k, 2, "code");
    }
    EXPECT_LT(st.memory_bytes(), size_t(kSegmentRows) * 4);
}

// Reals that are decimals of a few places are kept as 32-bit integers and
// read back as exactly the value set, while the places grow, when a value no
// longer fits (then the column keeps doubles, every value still exact), and
// for the values that never fit: NaN, infinities, tiny and huge numbers.
TEST(ColumnStoreDecimals, RealsReadBackExactly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<double> values;
        bool stays_decimal;
    } cases[] = {
        {"places grow", {1.5, 2, 0.25, 123.456, 0.000001, -7.125, 0, -0.0, 3}, true},
        {"at the 32-bit limit", {214748.3647, -214748.3647, 1}, true},
        {"past the limit", {214748.3647, 214748.3648}, false},
        {"whole numbers too large to scale", {2000000000, 0.5}, false},
        {"a large whole number after decimals", {0.5, 3e9, -0.75}, false},
        {"no short decimal", {0.5, 0.1 + 0.2, 2.5}, false},
        {"seven places", {0.1, 1e-7}, false},
        {"NaN and infinities", {1.25, nan, inf, -inf, 2.5}, false},
        {"huge and tiny", {1.25, 1e300, 5e-324}, false},
    };
    for (const auto& c : cases) {
        ColumnStore st({ColumnKind::Real});
        for (double v : c.values) st.set_real(st.append_row(), 0, v);
        // A value set again over an earlier one, after the places grew.
        st.set_real(0, 0, c.values[0]);
        ColumnStore::RowReader reader(st);
        for (uint32_t k = 0; k < c.values.size(); ++k) {
            const double want = c.values[k], got = st.get_real(k, 0);
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << c.what;
            else
                EXPECT_EQ(got, want) << c.what << " #" << k;
            const auto& cell = reader.read(k)[0];
            EXPECT_EQ(cell.places >= 0, c.stays_decimal) << c.what;
            if (cell.places >= 0) {
                EXPECT_EQ(double(cell.i) / std::pow(10.0, cell.places), got) << c.what;
            }
        }
    }
    // Many decimals over several segments, with nulls between them.
    ColumnStore st({ColumnKind::Real});
    std::mt19937_64 rng(5);
    std::vector<double> want;
    for (int i = 0; i < 3 * int(kSegmentRows); ++i) {
        uint32_t k = st.append_row();
        int places = int(rng() % 4);
        double v = double(int64_t(rng() % 2000000) - 1000000) / std::pow(10.0, places);
        want.push_back(i % 9 == 4 ? nan : v);
        if (i % 9 != 4) st.set_real(k, 0, v);
    }
    for (uint32_t k = 0; k < want.size(); ++k) {
        ASSERT_EQ(st.is_null(k, 0), std::isnan(want[k])) << k;
        if (!std::isnan(want[k])) {
            ASSERT_EQ(st.get_real(k, 0), want[k]) << k;
        }
    }
    // Four bytes a row, not a double's eight.
    EXPECT_LT(st.memory_bytes(), want.size() * 5);
}

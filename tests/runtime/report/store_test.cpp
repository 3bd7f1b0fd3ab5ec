#include "runtime/report/store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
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

// Compacting keeps every value: whole numbers of a byte, of 16 bits and
// wider, negatives, reals kept as whole numbers, texts that repeat (a few and
// hundreds of distinct ones) and texts that do not, nulls; through the Appender
// that compacts as it passes a segment, the single-cell reads and the row
// reader. Then cells changed and rows appended after compacting read back,
// and the store takes far fewer bytes than before.
TEST(ColumnStoreCompact, ValuesReadBackAndChangesWidenAgain) {
    const std::vector<ColumnKind> kinds = {
        ColumnKind::Integer, ColumnKind::Integer, ColumnKind::Integer, ColumnKind::Integer,
        ColumnKind::Real,    ColumnKind::Text,    ColumnKind::Text,    ColumnKind::Text};
    const uint32_t n = 2 * kSegmentRows + 100;
    auto cell = [](uint32_t k, size_t c) -> Expected {
        if (k % 17 == 3) return std::monostate{};
        switch (c) {
            case 0: return int64_t(k % 256);             // a byte
            case 1: return int64_t(1950 + k % 51);       // 16 bits
            case 2: return -int64_t(k % 300);            // negative: 16 bits
            case 3: return int64_t(k) * 1000;            // 32 bits
            case 4: return double(k % 200);              // a real of whole numbers
            case 5: return std::string(k % 5 == 0 ? "2000-01" : "1999-00");
            case 6: return "school " + std::to_string(k % 700);
            default: return "unique " + std::to_string(k);
        }
    };
    auto fill = [&](ColumnStore& st, bool compact) {
        ColumnStore::Appender out(st, compact);
        for (uint32_t k = 0; k < n; ++k) {
            out.next_row();
            for (size_t c = 0; c < kinds.size(); ++c) {
                const Expected e = cell(k, c);
                if (auto* i = std::get_if<int64_t>(&e)) out.put_int(c, *i);
                if (auto* r = std::get_if<double>(&e)) out.put_real(c, *r);
                if (auto* t = std::get_if<std::string>(&e)) out.put_text(c, *t);
            }
        }
        if (compact) st.compact();
    };
    ColumnStore plain(kinds), small(kinds);
    fill(plain, false);
    fill(small, true);
    // The unique texts and the 32-bit numbers stay as they were.
    EXPECT_LT(small.memory_bytes() * 3, plain.memory_bytes() * 2)
        << small.memory_bytes() << " of " << plain.memory_bytes();
    auto check_all = [&](const ColumnStore& st, const std::function<Expected(uint32_t, size_t)>& want) {
        ColumnStore::RowReader reader(st);
        for (uint32_t k = 0; k < st.row_count(); ++k) {
            const ColumnStore::CellView* cells = reader.read(k);
            for (size_t c = 0; c < kinds.size(); ++c) {
                const Expected e = want(k, c);
                SCOPED_TRACE(std::to_string(k) + "," + std::to_string(c));
                ASSERT_EQ(st.is_null(k, c), std::holds_alternative<std::monostate>(e));
                ASSERT_EQ(cells[c].null, st.is_null(k, c));
                if (auto* i = std::get_if<int64_t>(&e)) {
                    EXPECT_EQ(st.get_int(k, c), *i);
                    EXPECT_EQ(cells[c].i, *i);
                }
                if (auto* r = std::get_if<double>(&e)) {
                    EXPECT_EQ(st.get_real(k, c), *r);
                    EXPECT_EQ(cells[c].r, *r);
                }
                if (auto* t = std::get_if<std::string>(&e)) {
                    EXPECT_EQ(st.get_text(k, c), *t);
                    EXPECT_EQ(cells[c].t, *t);
                }
            }
        }
    };
    check_all(small, cell);
    // Changes after compacting: a value too wide for its byte, a new text in a
    // dictionary, a real with places in a column of whole numbers, a null, and
    // rows appended to the last segment.
    std::map<std::pair<uint32_t, size_t>, Expected> changed;
    auto change = [&](uint32_t k, size_t c, Expected e) {
        changed[{k, c}] = e;
        if (auto* i = std::get_if<int64_t>(&e)) small.set_int(k, c, *i);
        if (auto* r = std::get_if<double>(&e)) small.set_real(k, c, *r);
        if (auto* t = std::get_if<std::string>(&e)) small.set_text(k, c, *t);
        if (std::holds_alternative<std::monostate>(e)) small.set_null(k, c);
    };
    change(5, 0, int64_t(70000));
    change(kSegmentRows + 1, 1, int64_t(-5000000000));
    change(6, 4, 12.75);
    change(7, 5, std::string("a text of another length"));
    change(8, 6, std::string("school 1"));
    change(9, 0, std::monostate{});
    const uint32_t more = small.append_rows(3);
    for (uint32_t k = more; k < more + 3; ++k)
        for (size_t c = 0; c < kinds.size(); ++c) change(k, c, cell(k - more, c));
    check_all(small, [&](uint32_t k, size_t c) {
        auto it = changed.find({k, c});
        return it != changed.end() ? it->second : cell(k, c);
    });
}

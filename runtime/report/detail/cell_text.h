#pragma once
// The text of a number or date cell as every save-as format writes it, put
// straight into a buffer on the writers' fast path. For the writers' own
// files only: the functions have internal linkage in each, so that the
// compiler inlines and clones them into the row loops as it would a file's
// own helpers, and no call goes through the library's symbol table.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/base/text.h"
#include "runtime/report/store.h"

namespace rt::report::detail {
namespace {

// Room for the text of any number or date cell on the writers' fast path.
constexpr size_t kCellRoom = 24;

constexpr uint64_t kPow10u[20] = {1ull,
                                  10ull,
                                  100ull,
                                  1000ull,
                                  10000ull,
                                  100000ull,
                                  1000000ull,
                                  10000000ull,
                                  100000000ull,
                                  1000000000ull,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull,
                                  10000000000000000ull,
                                  100000000000000000ull,
                                  1000000000000000000ull,
                                  10000000000000000000ull};

int digit_count(uint64_t v) {
    int n = 1;
    while (n < 20 && v >= kPow10u[n]) ++n;
    return n;
}

// Writes the last `nd` decimal digits of v (leading zeros included) so that
// they end just before e, two at a time.
constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
    "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
    "888990919293949596979899";

void digits_back(char* e, uint64_t v, int nd) {
    for (; nd >= 2; nd -= 2) {
        e -= 2;
        std::memcpy(e, kPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (nd) *--e = static_cast<char>('0' + v % 10);
}

// The decimal text of a whole number, as std::to_chars writes it.
char* put_int(char* p, int64_t v) {
    uint64_t u = static_cast<uint64_t>(v);
    if (v < 0) {
        *p++ = '-';
        u = 0 - u;
    }
    const int nd = digit_count(u);
    digits_back(p + nd, u, nd);
    return p + nd;
}

// Writes -m / 10^k (when `negative`) or m / 10^k, k >= 1, m not a multiple
// of 10, m / 10^k below 1e9: the text number_to_text gives such a decimal,
// except near a power of ten (the first seven digits 1000000 or 9999999),
// where it counts the leading place another way: nullptr there. Writes at
// most 18 bytes.
char* put_decimal_digits(char* p, bool negative, uint64_t m, int k) {
    const int nd = digit_count(m);
    // The first seven digits, padded with zeros, 1000000 or 9999999.
    const bool near_power = nd >= 7
                                ? (m >= kPow10u[nd - 1] && m < kPow10u[nd - 1] + kPow10u[nd - 7]) ||
                                      m >= kPow10u[nd] - kPow10u[nd - 7]
                                : m == kPow10u[nd - 1];
    if (near_power) return nullptr;
    if (negative) *p++ = '-';
    if (nd <= k) {
        *p++ = '0';
        *p++ = '.';
        for (int z = nd; z < k; ++z) *p++ = '0';
        digits_back(p + nd, m, nd);
        return p + nd;
    }
    char* const end = p + nd + 1;
    char* q = end;
    for (int i = 0; i < k; ++i) {
        *--q = static_cast<char>('0' + m % 10);
        m /= 10;
    }
    *--q = '.';
    digits_back(q, m, nd - k);
    return end;
}

// The text of v when it is a decimal of at most six places below 1e9 (money,
// measures): m / 10^k == v for the fewest places k means those digits are the
// shortest that read back as v, and at these sizes no other text of k places
// does, so they are number_to_text's digits. nullptr for any other value.
char* put_short_decimal(char* p, double v) {
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double mag = std::fabs(v);
    if (!(mag >= 1e-6 && mag < 1e9)) return nullptr;
    for (int k = 1; k <= 6; ++k) {
        const double m = std::nearbyint(mag * kScale[k]);
        if (m / kScale[k] != mag) continue;
        return put_decimal_digits(p, v < 0, static_cast<uint64_t>(m), k);
    }
    return nullptr;
}

// A real the store keeps as m / 10^k (k <= 6, |m| < 2^31): with its trailing
// zeros dropped these are the fewest places that give the value, the digits
// put_short_decimal would find, without the search.
char* put_scaled_decimal(char* p, int64_t m, int k) {
    while (k > 0 && m % 10 == 0) {
        m /= 10;
        --k;
    }
    if (k == 0) return put_int(p, m);
    return put_decimal_digits(p, m < 0, static_cast<uint64_t>(m < 0 ? -m : m), k);
}

// Writes a number or date cell at p, which has room for kCellRoom bytes;
// returns the end, or nullptr for a number whose text is longer.
char* put_value(char* p, ColumnKind kind, const ColumnStore::CellView& cv) {
    if (cv.null) return p;
    switch (kind) {
        case ColumnKind::Integer:
            return put_int(p, cv.i);
        case ColumnKind::Real: {
            if (cv.places >= 0)
                if (char* e = put_scaled_decimal(p, cv.i, cv.places)) return e;
            double v = cv.r;
            // The range first: converting a value beyond 64 bits is undefined.
            if (v > -9e15 && v < 9e15 && v == static_cast<double>(static_cast<int64_t>(v)))
                return put_int(p, static_cast<int64_t>(v));
            if (char* e = put_short_decimal(p, v)) return e;
            std::string t = number_to_text(v);
            if (t.size() > kCellRoom) return nullptr;
            std::memcpy(p, t.data(), t.size());
            return p + t.size();
        }
        case ColumnKind::Date: {
            // unpack_date's fields, read without its general signed steps
            // (a negative packed date has a year before 0: the slow path).
            if (cv.i < 0) return nullptr;
            const uint64_t v = static_cast<uint64_t>(cv.i);
            const uint64_t time = v % 86400, days = v / 86400;
            const uint64_t months = days / 32, year = months / 13;
            if (year > 9999) return nullptr;
            auto two = [](char* q, uint64_t x) { std::memcpy(q, kPairs + 2 * x, 2); };
            two(p, year / 100);
            two(p + 2, year % 100);
            p[4] = '-';
            two(p + 5, months % 13);
            p[7] = '-';
            two(p + 8, days % 32);
            if (time == 0) return p + 10;
            p[10] = ' ';
            two(p + 11, time / 3600);
            p[13] = ':';
            two(p + 14, time / 60 % 60);
            p[16] = ':';
            two(p + 17, time % 60);
            return p + 19;
        }
        case ColumnKind::Text:
            break;
    }
    return nullptr;
}

// The plain text of one cell, as every text format writes it.
void append_value(std::string& out, ColumnKind kind, const ColumnStore::CellView& cv) {
    if (cv.null) return;
    if (kind == ColumnKind::Text) {
        out.append(cv.t.data(), cv.t.size());
        return;
    }
    char buf[kCellRoom];
    if (char* e = put_value(buf, kind, cv)) {
        out.append(buf, e);
        return;
    }
    if (kind == ColumnKind::Real) {
        out += number_to_text(cv.r);
        return;
    }
    // A date outside the years 0 to 9999.
    DateTime d = unpack_date(cv.i);
    std::string iso = d.to_iso();
    if (d.hour == 0 && d.minute == 0 && d.second == 0) iso.resize(10);
    out += iso;
}

void append_cell(std::string& out, const ColumnStore& st, uint32_t row, size_t col) {
    ColumnStore::CellView cv;
    cv.null = st.is_null(row, col);
    if (!cv.null) switch (st.kind(col)) {
            case ColumnKind::Text:
                cv.t = st.get_text(row, col);
                break;
            case ColumnKind::Real:
                cv.r = st.get_real(row, col);
                break;
            default:
                cv.i = st.get_int(row, col);
                break;
        }
    append_value(out, st.kind(col), cv);
}

[[maybe_unused]] std::string cell_text(const ColumnStore& st, uint32_t row, size_t col) {
    std::string s;
    append_cell(s, st, row, col);
    return s;
}

}  // namespace
}  // namespace rt::report::detail

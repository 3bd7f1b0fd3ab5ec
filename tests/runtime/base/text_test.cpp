/*
 * Runs the rt helpers for numbers, texts, dates and names on tables of inputs with known results,
 * edge cases such as NaN, infinities and names beyond ASCII among them. The number writer gets a
 * second check: printf_number_text builds the same text through snprintf, and fixed cases as well
 * as 200000 generated doubles must give equal texts in both. The generator has a fixed seed, so a
 * failing double comes up again in the next run. No test leaves state for another, so they may run
 * in any order.
 */
#include "runtime/base/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

#include "runtime/base/names.h"
#include "runtime/base/value.h"

using namespace rt;

TEST(Text, NumberToTextHasNoExponentNorTrailingZeros) {
    struct Case {
        double v;
        const char* text;
    };
    for (auto c : {Case{0.25, "0.25"}, Case{2, "2"}, Case{-3.5, "-3.5"}, Case{0, "0"},
                   Case{1e20, "100000000000000000000"}, Case{0.0001, "0.0001"},
                   Case{1.0 / 3, "0.333333333333333"}})
        EXPECT_EQ(number_to_text(c.v), c.text) << c.v;
}

TEST(Text, IsNumberAcceptsSignedDecimalsWithBlanks) {
    for (auto s : {"1", " -12.5 ", "+3", ".5", "5.", "  7"}) EXPECT_TRUE(IsNumber(s)) << s;
    for (auto s : {"", " ", "1e3", "12a", "-", ".", "1 2", "--1"}) EXPECT_FALSE(IsNumber(s)) << s;
    // 40000 does not fit 16 bits and wraps to 40000 - 65536 = -25536; a text that is no number
    // gives 0 instead.
    EXPECT_EQ(Integer("40000"), static_cast<int16_t>(40000));
    EXPECT_EQ(Long("abc"), 0);
    EXPECT_DOUBLE_EQ(Double(" 2.5 "), 2.5);
}

TEST(Text, PositionsAreOneBased) {
    EXPECT_EQ(Pos("abcabc", "c"), 3);
    // The search begins at position 4, but the result still counts from the start of the text; 0
    // is free to mean not found, as the first position is 1.
    EXPECT_EQ(Pos("abcabc", "c", 4), 6);
    EXPECT_EQ(Pos("abc", "x"), 0);
    EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Mid("abc", 5), "");
    EXPECT_EQ(Left("abc", 5), "abc");
    EXPECT_EQ(Right("abc", 2), "bc");
    // Only blanks are taken off, so the tab stops the trimming at the right end.
    EXPECT_EQ(Trim("  a b \t "), "a b \t");
    EXPECT_EQ(Fill("ab", 5), "ababa");
    EXPECT_EQ(Replace("hello", 2, 3, "XY"), "hXYo");
}

TEST(Value, NullAndConversions) {
    Value n;
    EXPECT_TRUE(n.is_null());
    EXPECT_EQ(n.to_string(), "");
    EXPECT_EQ(Value(2.0).to_string(), "2");
    EXPECT_EQ(Value("12").to_int(), 12);
    DateTime d;
    ASSERT_TRUE(DateTime::from_iso("1996-07-01", d));
    EXPECT_EQ(Value(d).to_string(), "1996-07-01 00:00:00");
    EXPECT_FALSE(DateTime::from_iso("1996-13-01", d));
}

TEST(Names, MatchWithoutRegardToCase) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"ue_postopen", "Ue_PostOpen", true},
        {"dw_cstmqry", "Dw_CstmQry", true},
        {"lb_1", "lb_1 ", false},
        {"", "", true},
        {"w_a", "w_b", false},
        {"\xc3\xa9", "\xc3\x89", false},  // letters beyond ASCII stay as they are
    };
    for (const Case& c : cases) EXPECT_EQ(rt::same_name(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_TRUE(rt::starts_with_name("Kavo2k_Query", "KAVO2K"));
    EXPECT_FALSE(rt::starts_with_name("Kav", "KAVO2K"));
}

TEST(Names, MapFindsAnySpellingAndKeepsTheFirst) {
    rt::NameMap<int> m;
    m.set("Ue_Print", 1);
    m.set("UE_PRINT", 2);
    m.set("ue_zoom", 3);
    ASSERT_NE(m.find("ue_print"), nullptr);
    // Setting a known name replaces its value but not its spelling, and names() keeps the order of
    // first entry.
    EXPECT_EQ(*m.find("ue_print"), 2);
    EXPECT_EQ(m.entry("UE_print")->name, "Ue_Print");
    EXPECT_EQ(m.find("ue_prin"), nullptr);
    EXPECT_EQ(m.names(), (std::vector<std::string>{"Ue_Print", "ue_zoom"}));
    EXPECT_TRUE(m.erase("UE_ZOOM"));
    EXPECT_FALSE(m.contains("ue_zoom"));
}

TEST(Text, NumbersBeyondTheirRanges) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(number_to_text(inf), "Infinity");
    EXPECT_EQ(number_to_text(-inf), "-Infinity");
    EXPECT_EQ(number_to_text(std::nan("")), "0");
    EXPECT_EQ(number_to_text(1e300), "1" + std::string(300, '0'));
    EXPECT_EQ(number_to_text(-123456789012345678.0), "-123456789012346000");
    EXPECT_EQ(number_to_text(999999999999999.0), "999999999999999");
    // Long and Integer wrap as integers of their width do, also past 64 bits.
    EXPECT_EQ(Long("4294967297"), 1);
    // The low 32 bits are kept: -2147483649 + 4294967296 = 2147483647. The next number is 66 times
    // 10^76, a multiple of 2^76, so its low 32 bits are all 0.
    EXPECT_EQ(Long("-2147483649"), 2147483647);
    EXPECT_EQ(Long("66" + std::string(76, '0')), 0);
    EXPECT_EQ(Integer("65537.9"), 1);
    EXPECT_EQ(Integer(std::string(400, '9')), 0);  // beyond a double: infinite
    // Unlike Long, to_int64 stops at the ends of its range instead of wrapping; NaN gives 0 and
    // fractions are cut towards zero.
    EXPECT_EQ(to_int64(1e300), INT64_MAX);
    EXPECT_EQ(to_int64(-inf), INT64_MIN);
    EXPECT_EQ(to_int64(std::nan("")), 0);
    EXPECT_EQ(to_int64(-2.9), -2);
    EXPECT_EQ(Value(1e300).to_int(), INT64_MAX);
    EXPECT_EQ(Value(std::string(400, '9')).to_int(), INT64_MAX);
    // More places than a double holds leave the value as it is, while negative places round left
    // of the point: 1234.5 at -2 gives 1200.
    EXPECT_EQ(Round(1.5, 99999999), 1.5);
    EXPECT_EQ(Round(-1.5, 400), -1.5);
    EXPECT_EQ(Round(inf, 2), inf);
    EXPECT_EQ(Round(1234.5, -2), 1200);
    EXPECT_EQ(Round(1234.5, -999), 0);
    EXPECT_EQ(Truncate(1.99, 1), 1.9);
}

namespace {

// Number texts as they were written through printf, kept to check the
// printf-free writer digit for digit.
std::string printf_number_text(double v) {
    if (std::isnan(v)) return "0";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return "0";
    char buf[512];
    int exp10 = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    if (exp10 > 14) {
        // This prints 15 digits: -123456789012345678 becomes -1.23456789012346e+17, whose digits
        // are then filled up with zeros to 17 + 1 = 18. The exponent is read from the printed
        // text, as rounding can carry a value to the next power of ten.
        std::snprintf(buf, sizeof buf, "%.14e", v);
        std::string digits;
        const char* p = buf;
        for (; *p && *p != 'e'; ++p)
            if (std::isdigit(static_cast<unsigned char>(*p))) digits += *p;
        digits.resize(static_cast<size_t>(std::atoi(p + 1)) + 1, '0');
        return (v < 0 ? "-" : "") + digits;
    }
    // 14 - exp10 places make 15 significant digits: 123.456 has exp10 2, so 12 places are printed
    // and the zeros then taken off. The limit of 300 keeps the text within buf; 5e-324 prints as
    // zeros only and ends as 0.
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(14 - exp10, 0, 300), v);
    std::string r(buf);
    if (r.find('.') != std::string::npos) {
        while (!r.empty() && r.back() == '0') r.pop_back();
        if (!r.empty() && r.back() == '.') r.pop_back();
    }
    return r == "-0" ? "0" : r;
}

}  // namespace

TEST(Text, NumberTextsAreThePrintfTexts) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {123.456, "123.456"},
        {-0.000123, "-0.000123"},
        {1e-20, "0.00000000000000000001"},
        {1.5e-21, "0.0000000000000000000015"},
        {999.999999999999, "999.999999999999"},
        {999.9999999999999, "1000"},
        {0.9999999999999999, "1"},
        {123456789012345.67, "123456789012346"},
        {12345678901234.5, "12345678901234.5"},
        {1e15, "1000000000000000"},
        {9007199254740993.0, "9007199254740990"},
        {2.675, "2.675"},
        {5e-324, "0"},
        {-2.5, "-2.5"},
        {450.75, "450.75"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(number_to_text(c.v), c.text) << c.v;
        EXPECT_EQ(number_to_text(c.v), printf_number_text(c.v)) << c.v;
    }
    EXPECT_EQ(number_to_text(1.7976931348623157e308), "179769313486232" + std::string(294, '0'));
    // Doubles of every magnitude and of 1 to 17 digits, near powers of ten
    // included; a text of at most 15 digits reads back as the same double.
    std::mt19937_64 gen(17);
    std::uniform_int_distribution<uint64_t> bits;
    std::uniform_int_distribution<int> places(-25, 20), digits(1, 17);
    for (int i = 0; i < 200000; ++i) {
        double v;
        switch (i % 4) {
            case 0: {
                uint64_t b = bits(gen);
                std::memcpy(&v, &b, sizeof v);
                break;
            }
            case 1: {
                // The top 53 bits scaled by 2^-53 give a value from 0 up to but not including 1;
                // times 10^digits and floored, that is a whole number of at most that many digits.
                double m = std::floor(std::ldexp(static_cast<double>(bits(gen) >> 11), -53) *
                                      std::pow(10.0, digits(gen)));
                v = m * std::pow(10.0, places(gen));
                break;
            }
            case 2:
                v = std::nextafter(std::pow(10.0, places(gen)), (i & 8) ? 0.0 : 1e300);
                break;
            default:
                v = static_cast<double>(static_cast<int64_t>(bits(gen) % 2000000001) - 1000000000) /
                    std::pow(10.0, i % 7);
        }
        if (i & 16) v = -v;
        std::string t = number_to_text(v);
        ASSERT_EQ(t, printf_number_text(v)) << std::hexfloat << v;
        // A double whose shortest text has at most 15 digits reads back from
        // its number text.
        char shortest[64];
        // Without a precision to_chars writes the shortest text that reads back as v. Values that
        // need more than 15 digits are left out: 0.1 + 0.2 needs 17 and is written as 0.3.
        auto r =
            std::to_chars(shortest, shortest + sizeof shortest, v, std::chars_format::scientific);
        std::string_view sd(shortest, static_cast<size_t>(r.ptr - shortest));
        sd = sd.substr(0, sd.find('e'));
        size_t sig = static_cast<size_t>(
            std::count_if(sd.begin(), sd.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
        if (std::isfinite(v) && sig <= 15 && std::fabs(v) >= 1e-20 && std::fabs(v) < 1e15) {
            EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
        }
    }
}

TEST(Value, DateTextsAreThePrintfTexts) {
    struct Case {
        DateTime d;
        const char* text;
    };
    // The widths are least widths: year 12345 and month 100 are written in full, and -5 becomes
    // -005 as its sign takes one of the four places.
    const Case cases[] = {
        {{1996, 7, 1, 0, 0, 0}, "1996-07-01 00:00:00"},
        {{2026, 12, 31, 23, 59, 59}, "2026-12-31 23:59:59"},
        {{1, 1, 1, 9, 5, 3}, "0001-01-01 09:05:03"},
        {{9999, 10, 10, 10, 10, 10}, "9999-10-10 10:10:10"},
        {{12345, 1, 1, 0, 0, 0}, "12345-01-01 00:00:00"},
        {{-5, 1, 1, 0, 0, 0}, "-005-01-01 00:00:00"},
        {{2000, 100, 1, 0, 0, 0}, "2000-100-01 00:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.d.to_iso(), c.text);
}

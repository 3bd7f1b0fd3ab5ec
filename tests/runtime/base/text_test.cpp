#include "runtime/base/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    EXPECT_EQ(Integer("40000"), static_cast<int16_t>(40000));
    EXPECT_EQ(Long("abc"), 0);
    EXPECT_DOUBLE_EQ(Double(" 2.5 "), 2.5);
}

TEST(Text, PositionsAreOneBased) {
    EXPECT_EQ(Pos("abcabc", "c"), 3);
    EXPECT_EQ(Pos("abcabc", "c", 4), 6);
    EXPECT_EQ(Pos("abc", "x"), 0);
    EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Mid("abc", 5), "");
    EXPECT_EQ(Left("abc", 5), "abc");
    EXPECT_EQ(Right("abc", 2), "bc");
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
    EXPECT_EQ(Long("-2147483649"), 2147483647);
    EXPECT_EQ(Long("66" + std::string(76, '0')), 0);
    EXPECT_EQ(Integer("65537.9"), 1);
    EXPECT_EQ(Integer(std::string(400, '9')), 0);  // beyond a double: infinite
    EXPECT_EQ(to_int64(1e300), INT64_MAX);
    EXPECT_EQ(to_int64(-inf), INT64_MIN);
    EXPECT_EQ(to_int64(std::nan("")), 0);
    EXPECT_EQ(to_int64(-2.9), -2);
    EXPECT_EQ(Value(1e300).to_int(), INT64_MAX);
    EXPECT_EQ(Value(std::string(400, '9')).to_int(), INT64_MAX);
    EXPECT_EQ(Round(1.5, 99999999), 1.5);
    EXPECT_EQ(Round(-1.5, 400), -1.5);
    EXPECT_EQ(Round(inf, 2), inf);
    EXPECT_EQ(Round(1234.5, -2), 1200);
    EXPECT_EQ(Round(1234.5, -999), 0);
    EXPECT_EQ(Truncate(1.99, 1), 1.9);
}

// The one rule for a name pasted into a statement's text.

#include "runtime/base/names.h"

#include <gtest/gtest.h>

#include <string>

namespace rt {
namespace {

TEST(PlainSqlName, AnUnquotedOracleNameTheEnginesReadAsOne) {
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"B_GEN_MAST", true},
        {"kavo2k_population_level", true},
        {"B_C$1", true},
        {"x", true},
        {std::string(30, 'K'), true},   // Oracle's longest
        {std::string(31, 'K'), false},  // ORA-00972 in Oracle
        {"", false},
        {"_T", false},  // a letter first, as Oracle's rule
        {"1B", false},
        {"$B", false},   // a bound marker on the server
        {"B#1", false},  // on the server B XOR 1
        {"B C", false},
        {"B-C", false},
        {"B;DROP", false},
        {"B'", false},
        {"\"B\"", false},
        {"\xc3\x84"
         "B",
         false},         // only ASCII letters
        {"B.C", false},  // qualified names are two names
    };
    for (const auto& c : cases) EXPECT_EQ(plain_sql_name(c.name), c.plain) << c.name;
    EXPECT_FALSE(plain_sql_name(std::string("B\0C", 3)));
}

}  // namespace
}  // namespace rt

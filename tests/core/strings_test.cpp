/*
 * Tables of inputs and results pin down two string helpers. f_get_token cuts the first token off a
 * list and leaves the remainder in the caller's string, so repeated calls walk the list;
 * f_remove_char returns the text without one given character. Null and empty inputs are separate
 * cases, as NString tells them apart.
 */
#include "core/strings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using rt::NString;
using telvane::f_get_token;
using telvane::f_remove_char;

namespace {

// rest is what the source string must hold after the call.
struct TokenCase {
    NString source;
    NString separator;
    NString token;
    NString rest;
};

}  // namespace

TEST(CoreStrings, GetTokenCases) {
    const TokenCase cases[] = {
        {"a,b,c", ",", "a", "b,c"},
        {"c", ",", "c", ""},
        {"", ",", "", ""},
        {",abc", ",", "", "abc"},
        {"abc,", ",", "abc", ""},
        {"a,,b", ",", "a", ",b"},
        // A longer separator is cut one character past the token only.
        {"a, b", ", ", "a", " b"},
        {"abc", "", "abc", ""},
        {std::nullopt, ",", std::nullopt, std::nullopt},
        {"a,b", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The call rewrites its first argument, so each case works on a copy. A null separator
        // turns even "a,b" into null.
        NString source = c.source;
        const NString token = f_get_token(source, c.separator);
        SCOPED_TRACE(c.source.value_or("<null>") + " / " + c.separator.value_or("<null>"));
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(source, c.rest);
    }
}

TEST(CoreStrings, GetTokenWalksAListToTheEnd) {
    NString source = "a,b,c";
    std::string seen;
    // The fourth call finds the list used up and must give an empty token; value() would throw on
    // null.
    for (int i = 0; i < 4; ++i) seen += "[" + f_get_token(source, ",").value() + "]";
    EXPECT_EQ(seen, "[a][b][c][]");
    EXPECT_EQ(source, "");
}

TEST(CoreStrings, RemoveCharCases) {
    struct Case {
        NString text;
        std::optional<char> ch;
        NString result;
    };
    // A null character removes nothing, and case counts: 'a' leaves the "A" of "A-a".
    const Case cases[] = {
        {"a-b--c", '-', "abc"},
        {"abc", '-', "abc"},
        {"---", '-', ""},
        {"", '-', ""},
        {"a-b", std::nullopt, "a-b"},
        {std::nullopt, '-', std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        {"A-a", 'a', "A-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("<null>"));
        EXPECT_EQ(f_remove_char(c.text, c.ch), c.result);
    }
}

// Pieces of SQL pasted into a statement: what keeps one from being complete
// in itself, and that one found complete leaves the rest of the statement
// to both drivers as written.

#include "runtime/db/sql_fragment.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/db/server_fixture.h"

namespace rt::db {
namespace {

struct Case {
    std::string text;
    FragmentFault fault;
};

const Case kCases[] = {
    {"1", FragmentFault::None},
    {"'a''b'", FragmentFault::None},
    {"'--' || '/*' || ';'", FragmentFault::None},
    {"'[x' || '`' || '$$'", FragmentFault::None},
    {"Length( 'a;b' ) + (1 + (2))", FragmentFault::None},
    {"\"DUMMY\"", FragmentFault::None},
    {"", FragmentFault::None},
    {"'a", FragmentFault::UnclosedQuote},
    {"'a''", FragmentFault::UnclosedQuote},
    {"\"a", FragmentFault::UnclosedQuote},
    {"1 -- x", FragmentFault::Comment},
    {"1 /* x */", FragmentFault::Comment},
    {"1 /* x", FragmentFault::Comment},
    {"1; 2", FragmentFault::StatementEnd},
    {"(1", FragmentFault::Parentheses},
    {"1)", FragmentFault::Parentheses},
    {") Or (", FragmentFault::Parentheses},
    {"[']", FragmentFault::EngineQuote},
    {"`a`", FragmentFault::EngineQuote},
    {"$$a$$", FragmentFault::EngineQuote},
    {"$1", FragmentFault::EngineQuote},
    {"E'\\'' || 'x'", FragmentFault::EngineQuote},
    {"U&'x'", FragmentFault::None},  // & before it: no escape of the quote
    {"'a\\'", FragmentFault::Backslash},
    {"1 \\ 2", FragmentFault::EngineQuote},
    {std::string("1\0 Or 1", 7), FragmentFault::ControlCharacter},
    {"1 \x1b", FragmentFault::ControlCharacter},
};

TEST(SqlFragment, FaultsOfAPastedPiece) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fragment_fault(c.text), c.fault);
        EXPECT_EQ(fragment_fault_text(c.fault).empty(), c.fault == FragmentFault::None);
    }
}

class SqlFragmentOnDrivers : public testing::DriverTest {};
TELVANE_BOTH_DRIVERS(SqlFragmentOnDrivers);

// A piece found complete ends where it seems to: the column after it is
// still there for the database.
TEST_P(SqlFragmentOnDrivers, ACompletePieceLeavesTheRestAsWritten) {
    for (const Case& c : kCases) {
        if (c.fault != FragmentFault::None || c.text.empty() || c.text == "\"DUMMY\"" ||
            c.text.rfind("U&", 0) == 0)
            continue;
        SCOPED_TRACE(c.text);
        rt::NString a, b;
        ASSERT_EQ(tran.SelectInto("SELECT " + c.text + " , 'tail' FROM DUAL", {}, {&a, &b}), 0)
            << tran.SQLErrText;
        ASSERT_TRUE(b);
        EXPECT_EQ(*b, "tail");
    }
}

}  // namespace
}  // namespace rt::db

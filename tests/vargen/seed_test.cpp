// Seeding the level tables, on the file and on a server: two users opening
// variable generation at the same moment write each missing row once, and
// the seeding adds what NOT IN over the level table's keys would add, empty
// codes included.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "data/demo.h"
#include "data/embedded.h"
#include "runtime/db/transaction.h"
#include "tests/runtime/db/server_fixture.h"
#include "vargen/seed_level.h"

namespace var_seed_test {
namespace {

using namespace std::chrono_literals;

// The tests here run a level's seed_sql against small hand-made masters and look at the rows it
// leaves in the level table. This fixture loads the real schema and indexes and commits its master
// rows, because a second connection has to read them while the first still holds its own seeding
// open. The other fixture starts from a bare database, where its test creates tables that accept
// NULL and compares the seeding with a NOT IN statement derived from the same seed_sql.
class SeedLevel : public rt::db::testing::DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(telvane_data::run_script(tran, telvane_data::embedded::schema_sql, &error))
            << error;
        ASSERT_TRUE(telvane_data::run_script(tran, telvane_data::embedded::indexes_sql, &error))
            << error;
        for (int s = 1; s <= 30; ++s)
            for (const char* year : {"1999-00", "2000-01"}) {
                // The last two digits are s in reverse, which keeps the 30 codes distinct. For s =
                // 12 the parts are 01, 01, 2, 0000, 2 and 1, giving school 01012000021, block 01
                // and cluster 010100. Blocks and clusters therefore recur over many schools, and a
                // seeding that did not reduce them to one row per year would show.
                const std::string code = "0" + std::to_string(1 + s % 3) + "01" +
                                         std::to_string(s % 10) + "0000" + std::to_string(s % 10) +
                                         std::to_string(s / 10);
                exec(
                    "INSERT INTO KAVO2K_MASTER (SCHCODE, AC_YEAR, BLKCD, CLCODE) VALUES (?, ?, ?, "
                    "?)",
                    {code, year, code.substr(0, 2),
                     code.substr(0, 4) + "0" + std::to_string(s % 4)});
            }
        exec("COMMIT");
    }
};
TELVANE_BOTH_DRIVERS(SeedLevel);

TEST_P(SeedLevel, TwoUsersSeedingAtOnceWriteEachRowOnce) {
    struct Case {
        const char* letter;
        const char* table;
        const char* key;
    };
    const Case cases[] = {{"D", "KAVO2K_DISTVAR", "DISTCODE"},
                          {"B", "KAVO2K_BLKVAR", "BLKCD"},
                          {"S", "KAVO2K_SCHVAR", "SCHCODE"},
                          {"C", "KAVO2K_CLSVAR", "CLCODE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const telv_var::Level* level = telv_var::level_of_letter(c.letter);
        ASSERT_NE(level, nullptr);
        // This desk has seeded and not yet committed when the other one seeds.
        exec(level->seed_sql);
        // The async policy starts the thread at once; a deferred call would not run until someone
        // waited for it, after the first seeding was already committed. The outcome comes back as
        // text, empty on success, and is checked on the main thread.
        auto other = std::async(std::launch::async, [this, level] {
            rt::db::Transaction t;
            same_login(t);
            if (t.Connect() != 0) return "connect: " + t.SQLErrText;
            const auto failed = telv_var::seed_level_table(t, *level);
            return failed ? failed->caption + ": " + failed->text : std::string();
        });
        // The pause gives the other connection time to reach its seeding while this one is
        // uncommitted. If it is slower than that, the two merely do not overlap and the checks
        // still hold.
        std::this_thread::sleep_for(300ms);
        // The commit has to come before the wait below, since the other connection may be blocked
        // on what this transaction holds.
        ASSERT_EQ(tran.Commit(), 0) << tran.SQLErrText;
        // The destructor of a future from std::async waits for its thread, so a failed assertion
        // would hang here for good; leaving the process is the only way to report it.
        if (other.wait_for(30s) != std::future_status::ready) {
            std::fprintf(stderr, "the other seeding did not finish\n");
            std::_Exit(1);
        }
        EXPECT_EQ(other.get(), "");
        const std::string rows = scalar(std::string("SELECT COUNT(*) FROM ") + c.table);
        EXPECT_NE(rows, "0");
        // A row written by both users raises the full count but not the count of distinct key and
        // year pairs.
        EXPECT_EQ(rows, scalar(std::string("SELECT COUNT(*) FROM (SELECT DISTINCT ") + c.key +
                               ", AC_YEAR FROM " + c.table + ") D"));
    }
}

// The seeding as NOT IN over the level table's keys states it: what the
// faster statements must add, NULL rules included.
std::string not_in_seeding(const telv_var::Level& level, const char* key) {
    std::string sql = level.seed_sql;
    // "Select * From " has 14 characters, so what remains is the table name, such as
    // Kavo2k_BlkVar.
    const std::string table = telv_var::result_statement(level).substr(14);
    const size_t where = sql.find(" WHERE ");
    // The head keeps the insert and its select list up to and including " WHERE ", which is 7
    // characters long; the conditions after it are replaced.
    std::string head = sql.substr(0, where + 7);
    // NOT IN over an empty list is true even for NULL, so without this condition a master row with
    // no cluster would be added to an empty cluster table.
    if (std::string(key) == "CLCODE") head += "\"KAVO2K_MASTER\".\"CLCODE\" Is Not Null And ";
    // Only the one column is compared, not the year with it: a block that has a row for 1999-00
    // gets none for 2000-01.
    return head + "\"KAVO2K_MASTER\".\"" + key + "\" NOT IN ( SELECT " + table + "." +
           (std::string(key) == "AC_YEAR" ? "AC_YEAR" : key) + " FROM " + table + " ) ";
}

// Level tables and a master whose codes may be empty, as a database the
// system did not make may have them.
class SeedNulls : public rt::db::testing::DriverTest {};
TELVANE_BOTH_DRIVERS(SeedNulls);

TEST_P(SeedNulls, SeedingAddsWhatNotInAddsWithEmptyCodesToo) {
    exec(
        "CREATE TABLE KAVO2K_MASTER (SCHCODE VARCHAR2(11), AC_YEAR VARCHAR2(7), "
        "BLKCD VARCHAR2(2), CLCODE VARCHAR2(6))");
    std::string dvs;
    for (int i = 1; i <= 20; ++i) dvs += ", DV" + std::to_string(i) + " NUMBER(14,2)";
    // Each fragment opens the column list with the table's key, and the closing parenthesis comes
    // after the DV columns.
    for (const char* t :
         {"DISTVAR (DISTCODE", "BLKVAR (BLKCD", "SCHVAR (SCHCODE", "CLSVAR (CLCODE"})
        exec(std::string("CREATE TABLE KAVO2K_") + t + " VARCHAR2(11), AC_YEAR VARCHAR2(7)" + dvs +
             ")");
    struct Level {
        const char* letter;
        const char* table;
        const char* key;
        const char* master_key;
    };
    // The last column is what NOT IN compares. For districts it is the year, so a single district
    // row of 1999-00 keeps out all districts of that year.
    const Level levels[] = {{"D", "KAVO2K_DISTVAR", "DISTCODE", "AC_YEAR"},
                            {"B", "KAVO2K_BLKVAR", "BLKCD", "BLKCD"},
                            {"S", "KAVO2K_SCHVAR", "SCHCODE", "SCHCODE"},
                            {"C", "KAVO2K_CLSVAR", "CLCODE", "CLCODE"}};
    // What the level table holds before seeding, and whether the master
    // holds a row with empty codes.
    struct State {
        const char* name;
        std::vector<const char*> level_keys;  // nullptr: an empty key
        bool master_nulls;
    };
    // Each state meets a different NULL rule. Against an empty table NOT IN accepts everything,
    // NULL codes too; against a filled one a NULL master code is never accepted; and a NULL among
    // the level keys makes NOT IN accept nothing. District rows escape the last rule, as their
    // compared year is filled in.
    const State states[] = {
        {"empty level table", {}, false},
        {"empty level table, empty master codes", {}, true},
        {"some rows", {"0101"}, true},
        {"a row with an empty key", {"0101", nullptr}, false},
    };
    for (const State& st : states) {
        exec("DELETE FROM KAVO2K_MASTER");
        const char* rows[][4] = {{"01010000101", "1999-00", "01", "010101"},
                                 {"01010000101", "2000-01", "01", "010101"},
                                 {"02010000201", "2000-01", "02", nullptr}};
        for (const auto& r : rows)
            exec("INSERT INTO KAVO2K_MASTER VALUES (?, ?, ?, ?)",
                 {r[0], r[1], r[2], r[3] ? rt::Value(r[3]) : rt::Value()});
        if (st.master_nulls) exec("INSERT INTO KAVO2K_MASTER VALUES (NULL, NULL, NULL, NULL)");
        for (const Level& l : levels) {
            SCOPED_TRACE(std::string(st.name) + ", " + l.table);
            const telv_var::Level* level = telv_var::level_of_letter(l.letter);
            const std::string key = l.key;
            // The listing sums a table up in one string: rows 0101/1999-00 and 0201/2000-01 give
            // "2:0201/2000-01:0101/1999-00", and an empty table gives "0:-:-". The '~' stands in
            // for NULL, so a row with empty codes still takes part in the minimum.
            const std::string listing = "SELECT COUNT(*) || ':' || Nvl( Max( " + key +
                                        " || '/' || AC_YEAR ), '-' ) || ':' || "
                                        "Nvl( Min( Nvl( " +
                                        key +
                                        ", '~' ) || '/' || Nvl( "
                                        "AC_YEAR, '~' ) ), '-' ) FROM " +
                                        l.table;
            // Both seedings must start from the same rows, so the table is emptied and refilled
            // before each of them.
            auto fill = [&] {
                exec("DELETE FROM " + std::string(l.table));
                for (const char* k : st.level_keys)
                    exec("INSERT INTO " + std::string(l.table) + " (" + key +
                             ", AC_YEAR) VALUES (?, '1999-00')",
                         {k ? rt::Value(k) : rt::Value()});
            };
            fill();
            exec(not_in_seeding(*level, l.master_key));
            const std::string expected = scalar(listing);
            fill();
            exec(level->seed_sql);
            EXPECT_EQ(scalar(listing), expected);
        }
    }
}

}  // namespace
}  // namespace var_seed_test

// Two users opening variable generation at the same moment, on the file and
// on a server: the level table gets each missing row once.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "data/demo.h"
#include "data/embedded.h"
#include "runtime/db/transaction.h"
#include "tests/runtime/db/server_fixture.h"
#include "vargen/seed_level.h"

namespace var_seed_test {
namespace {

using namespace std::chrono_literals;

// Prepares the schema, its indexes and a committed master table of 60 rows: 30 schools in two
// academic years. Both seeding connections read their keys from it.
class SeedLevel : public rt::db::testing::DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        // A skip or fatal failure in the base SetUp does not leave this function by itself, and
        // without a connection the scripts below could not run.
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(telvane::data::run_script(tran, telvane::data::embedded::schema_sql, &error))
            << error;
        ASSERT_TRUE(telvane::data::run_script(tran, telvane::data::embedded::indexes_sql, &error))
            << error;
        for (int s = 1; s <= 30; ++s)
            for (const char* year : {"1999-00", "2000-01"}) {
                // The last two digits and the fifth spell s, so codes do not repeat. For s = 12
                // the code is "01012000021", the block "01" and the cluster "010100".
                const std::string code = "0" + std::to_string(1 + s % 3) + "01" +
                                         std::to_string(s % 10) + "0000" + std::to_string(s % 10) +
                                         std::to_string(s / 10);
                exec(
                    "INSERT INTO KAVO2K_MASTER (SCHCODE, AC_YEAR, BLKCD, CLCODE) VALUES (?, ?, ?, "
                    "?)",
                    {code, year, code.substr(0, 2),
                     code.substr(0, 4) + "0" + std::to_string(s % 4)});
            }
        // The second connection can see the master rows once they are committed.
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
        // The other user needs a thread and a connection of its own, because its seeding may have
        // to wait for this one's commit. It returns a text instead of asserting; empty means
        // success.
        auto other = std::async(std::launch::async, [this, level] {
            rt::db::Transaction t;
            same_login(t);
            if (t.Connect() != 0) return "connect: " + t.SQLErrText;
            const auto failed = telv_var::seed_level_table(t, *level);
            return failed ? failed->caption + ": " + failed->text : std::string();
        });
        // The pause gives the other seeding time to start while these rows are still uncommitted.
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(tran.Commit(), 0) << tran.SQLErrText;
        // The future's destructor waits for its thread, so an ordinary test failure could hang
        // here. Leaving the process at once avoids that.
        if (other.wait_for(30s) != std::future_status::ready) {
            std::fprintf(stderr, "the other seeding did not finish\n");
            std::_Exit(1);
        }
        EXPECT_EQ(other.get(), "");
        const std::string rows = scalar(std::string("SELECT COUNT(*) FROM ") + c.table);
        EXPECT_NE(rows, "0");
        // Equal counts mean that no pair of key and year occurs twice; the check above rules out
        // an empty table.
        EXPECT_EQ(rows, scalar(std::string("SELECT COUNT(*) FROM (SELECT DISTINCT ") + c.key +
                               ", AC_YEAR FROM " + c.table + ") D"));
    }
}

}  // namespace
}  // namespace var_seed_test

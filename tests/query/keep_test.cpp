// Several users keeping queries in one database at once, on the file and on
// a server: each client has a transaction of its own, as each desk does.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "query/keep_query.h"
#include "runtime/db/transaction.h"
#include "tests/runtime/db/server_fixture.h"

namespace qry_keep_test {
namespace {

using rt::db::Transaction;
using telv_qry::keep_query;
using telv_qry::KeptQuery;
using namespace std::chrono_literals;

// Waits for every client; a run that hangs ends the program instead of the
// test waiting for ever.
template <typename T>
std::vector<T> join_all(std::vector<std::future<T>>& clients, std::chrono::seconds bound) {
    // One deadline is shared by all the clients, so waiting for them in turn is bounded as a
    // whole: 120 s for eight clients, not 120 s each.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::vector<T> out;
    for (auto& c : clients) {
        if (c.wait_until(deadline) != std::future_status::ready) {
            std::fprintf(stderr, "the clients did not finish within %lld s\n",
                         static_cast<long long>(bound.count()));
            // Returning or throwing would not help, as the destructor of a future from std::async
            // waits for its thread. _Exit runs no destructors and so ends a hung run.
            std::_Exit(1);
        }
        out.push_back(c.get());
    }
    return out;
}

class KeepQuery : public rt::db::testing::DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before the first exec.
        if (IsSkipped() || HasFatalFailure()) return;
        exec(
            "CREATE TABLE KAVO2K_CUSTOMQRY (QRY_ID NUMBER(6) NOT NULL PRIMARY KEY, "
            "QRY_DESC VARCHAR2(50), QRY_STATMNT VARCHAR2(254), QRY_COND VARCHAR2(254), "
            "QRY_GROUP VARCHAR2(254))");
        // A pre-defined query, which the numbering passes over.
        exec("INSERT INTO KAVO2K_CUSTOMQRY (QRY_ID, QRY_DESC) VALUES (12, 'Schools')");
        // The other desks have connections of their own and can rely only on what is committed.
        exec("COMMIT");
    }
    // Another desk on the same database.
    bool connect_other(Transaction& other, int busy_timeout_ms = 5000) {
        // Login and timeout are set before Connect. Callers choose the timeout to suit: 30000 ms
        // where eight clients compete, 1000 ms where the lock is meant to win.
        same_login(other);
        other.busy_timeout_ms = busy_timeout_ms;
        return other.Connect() == 0;
    }
};
TELVANE_BOTH_DRIVERS(KeepQuery);

TEST_P(KeepQuery, ClientsSavingAtOnceLoseNoneAndShareNoNumber) {
    constexpr int kClients = 8, kSaves = 20;
    struct Outcome {
        std::string error;
        std::vector<KeptQuery> kept;
    };
    std::vector<std::future<Outcome>> clients;
    for (int c = 0; c < kClients; ++c) {
        // launch::async forces a thread for each client. A deferred future would not report ready,
        // and join_all would end the program. c is copied because the loop goes on changing it.
        clients.push_back(std::async(std::launch::async, [this, c] {
            Outcome o;
            Transaction t;
            if (!connect_other(t, 30000)) {
                o.error = t.SQLErrText;
                return o;
            }
            // Each client and round makes a pair of its own, such as "Select c3 From T " with
            // "Where s = 7", so the DISTINCT count below shows whether a save was lost or stored
            // twice.
            for (int s = 0; s < kSaves; ++s)
                o.kept.push_back(keep_query(t, {"Select c" + std::to_string(c) + " From T ",
                                                "Where s = " + std::to_string(s)}));
            t.Disconnect();
            return o;
        }));
    }
    std::set<long> numbers;
    for (const Outcome& o : join_all(clients, 120s)) {
        ASSERT_EQ(o.error, "");
        for (const KeptQuery& k : o.kept) {
            EXPECT_TRUE(k.stored) << k.message;
            EXPECT_EQ(k.message, "New Query generated as \"User definded Query " +
                                     std::to_string(k.number) + "\"");
            if (k.stored) {
                EXPECT_TRUE(numbers.insert(k.number).second) << "twice: " << k.number;
            }
        }
    }
    // 8 clients with 20 saves make 160. If 160 different numbers run from 5001 to 5160, the range
    // must be full. The pre-defined 12 has no influence: numbering starts at 5001, not at 13.
    const long n = kClients * kSaves;
    ASSERT_EQ(long(numbers.size()), n);
    EXPECT_EQ(*numbers.begin(), 5001);
    EXPECT_EQ(*numbers.rbegin(), 5000 + n);  // no gap
    // What is stored: every save once, each under its own description.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KAVO2K_CUSTOMQRY WHERE QRY_ID > 5000"),
              std::to_string(n));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT DISTINCT QRY_STATMNT, QRY_COND FROM "
                     "KAVO2K_CUSTOMQRY WHERE QRY_ID > 5000) D"),
              std::to_string(n));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KAVO2K_CUSTOMQRY WHERE QRY_ID > 5000 AND QRY_DESC <> "
                     "'User definded Query ' || TO_CHAR(QRY_ID)"),
              "0");
}

TEST_P(KeepQuery, ALongRetrievalBlocksNeitherAnotherUsersSaveNorQuery) {
    for (int i = 1; i <= 40; ++i)
        exec("INSERT INTO KAVO2K_CUSTOMQRY (QRY_ID, QRY_DESC) VALUES (?, 'Pre-defined')",
             {i + 100});
    exec("COMMIT");
    // The other desk saves and counts while this one is in the middle of
    // reading the very table it writes to.
    auto other_desk = [this] {
        std::vector<std::future<std::string>> desk;
        // The reading thread stands still until this client is done, so a lock held by the read
        // could not clear by itself; the 2000 ms timeout or the 30 s bound has to end the wait.
        desk.push_back(std::async(std::launch::async, [this] {
            Transaction t;
            if (!connect_other(t, 2000)) return "connect: " + t.SQLErrText;
            KeptQuery k = keep_query(t, {"Select a From T ", "Where b = 1"});
            if (!k.stored) return k.message;
            long count = 0;
            if (t.SelectInto("SELECT COUNT(*) FROM KAVO2K_CUSTOMQRY", {}, {&count}) != 0)
                return "count: " + t.SQLErrText;
            return std::string();
        }));
        return join_all(desk, 30s)[0];
    };
    std::string during;
    long rows = 0;
    ASSERT_EQ(tran.retrieve("SELECT QRY_ID, QRY_DESC FROM KAVO2K_CUSTOMQRY ORDER BY QRY_ID", {},
                            [&](const rt::db::RowReader&) {
                                // True only at the second row, when rows goes from 1 to 2, so the
                                // save runs once and with most of the rows still to come.
                                if (rows++ == 1) during = other_desk();
                                return true;
                            }),
              0)
        << tran.SQLErrText;
    EXPECT_EQ(during, "");
    // Row 12 and the rows 101 to 140 make 41. The row saved meanwhile may or may not show up in
    // the running read, hence "at least".
    EXPECT_GE(rows, 41);

    rt::db::Cursor c = tran.Declare("SELECT QRY_ID FROM KAVO2K_CUSTOMQRY ORDER BY QRY_ID");
    ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
    long id = 0;
    ASSERT_EQ(c.Fetch({&id}), 0) << tran.SQLErrText;
    EXPECT_EQ(other_desk(), "");
    // Reads the cursor to its end after the other desk's save. The loop stops on an error too, so
    // the check for 100, no more rows, tells the two apart.
    while (c.Fetch({&id}) == 0) {
    }
    EXPECT_EQ(tran.SQLCode, 100) << tran.SQLErrText;
    c.Close();
    // One save from each of the two other_desk calls; the pre-defined rows all lie below 5000.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KAVO2K_CUSTOMQRY WHERE QRY_ID > 5000"), "2");
}

TEST_P(KeepQuery, ALockThatCannotBeHadGivesTheInsertMessageWithinSeconds) {
    // This desk holds an uncommitted row: the other's save must wait for it.
    exec("INSERT INTO KAVO2K_CUSTOMQRY (QRY_ID) VALUES (5001)");
    // 5001 is also the number the next save would take, so both inserts compete for the same
    // primary key.
    Transaction other;
    ASSERT_TRUE(connect_other(other, 1000)) << other.SQLErrText;
    const auto start = std::chrono::steady_clock::now();
    KeptQuery k = keep_query(other, {"Select a From T ", "Where b = 1"});
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(k.stored);
    // rfind from position 0 tests for a prefix. The size check after it demands that some further
    // text follows the fixed words.
    EXPECT_EQ(k.message.rfind("Error in inserting new Query Id. ", 0), 0u) << k.message;
    EXPECT_GT(k.message.size(), std::string("Error in inserting new Query Id. ").size());
    EXPECT_LT(waited, 4s);
    // Once the lock is gone the same desk saves as usual.
    ASSERT_EQ(tran.Rollback(), 0) << tran.SQLErrText;
    k = keep_query(other, {"Select a From T ", "Where b = 1"});
    EXPECT_TRUE(k.stored) << k.message;
    // The rollback removed row 5001 and the failed save used up no number, so 5001 is given out
    // now.
    EXPECT_EQ(k.number, 5001);
}

}  // namespace
}  // namespace qry_keep_test

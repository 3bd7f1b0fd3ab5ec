// Cursors and bulk retrieval over results larger than what a driver reads at
// a time: every row once and in order, with other statements, commits,
// rollbacks and failures in between.

#include <string>
#include <vector>

#include "tests/runtime/db/server_fixture.h"

namespace rt::db::testing {
namespace {

// Rows 1..kRows in one column; more than the server driver reads at a time
// for a narrow query, so batches begin and end inside every loop below.
constexpr long kRows = 25000;

class LargeResult : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("CREATE TABLE big (n NUMBER(10))");
        exec(
            "INSERT INTO big WITH RECURSIVE g(n) AS (SELECT 1 FROM DUAL UNION ALL SELECT n + 1 "
            "FROM g WHERE n < " +
            std::to_string(kRows) + ") SELECT n FROM g");
        exec("CREATE TABLE seen (n NUMBER(10))");
        exec("COMMIT");
    }
    // Counts the cursor's rows to its end, checking they are 1, 2, 3, ...
    // after `from`; returns the count, with the last status in `rc`.
    long read_on(Cursor& c, long from, long& rc) {
        long n = 0, count = 0;
        while ((rc = c.Fetch({&n})) == 0) {
            ++count;
            if (n != from + count) {
                ADD_FAILURE() << "row " << from + count << " came as " << n;
                break;
            }
        }
        return count;
    }
    long count_of(Transaction& t, const std::string& sql) {
        long n = -1;
        EXPECT_EQ(t.SelectInto(sql, {}, {&n}), 0) << sql << ": " << t.SQLErrText;
        return n;
    }
};
TELVANE_BOTH_DRIVERS(LargeResult);

TEST_P(LargeResult, EveryRowOnceAndInOrderWhateverTheSize) {
    // No row, one row, the ends of the server driver's first and second
    // batches of a one-column query and one row past them, and several batches.
    for (long last : {0L, 1L, 1000L, 1001L, 11000L, 11001L, kRows}) {
        Cursor c = tran.Declare("SELECT n FROM big WHERE n <= ? ORDER BY n");
        ASSERT_EQ(c.Open({last}), 0) << tran.SQLErrText;
        long rc = 0;
        EXPECT_EQ(read_on(c, 0, rc), last);
        EXPECT_EQ(rc, 100) << tran.SQLErrText;
        EXPECT_EQ(c.Fetch({&rc}), 100);  // and it stays at the end
        EXPECT_EQ(c.Close(), 0);

        long rows = 0, sum = 0;
        EXPECT_EQ(tran.retrieve("SELECT n FROM big WHERE n <= ? ORDER BY n", {last},
                                [&](const RowReader& r) {
                                    ++rows;
                                    sum += r.integer(0);
                                    return true;
                                }),
                  0)
            << tran.SQLErrText;
        EXPECT_EQ(tran.SQLNRows, last);
        EXPECT_EQ(sum, last * (last + 1) / 2);
    }
}

TEST_P(LargeResult, OtherStatementsCommitAndRollbackWhileACursorIsOpen) {
    Cursor c = tran.Declare("SELECT n FROM big ORDER BY n");
    Cursor second = tran.Declare("SELECT n FROM big ORDER BY n DESC");
    ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
    ASSERT_EQ(second.Open(), 0) << tran.SQLErrText;
    long n = 0, expected = 0, down = kRows + 1;
    while (c.Fetch({&n}) == 0) {
        ASSERT_EQ(n, ++expected);
        if (n % 1000 == 1) {
            // The second cursor reads on beside the first.
            long m = 0;
            ASSERT_EQ(second.Fetch({&m}), 0) << tran.SQLErrText;
            ASSERT_EQ(m, --down);
        }
        if (n == 3) {
            exec("INSERT INTO seen VALUES (?)", {n});
            ASSERT_EQ(tran.Commit(), 0) << tran.SQLErrText;
        } else if (n == 12000) {
            exec("INSERT INTO seen VALUES (?)", {n});
            ASSERT_EQ(tran.Rollback(), 0) << tran.SQLErrText;
        } else if (n == 20000) {
            exec("INSERT INTO seen VALUES (?)", {n});
            exec("CREATE TABLE made_inside (a NUMBER)");  // commits the insert
        } else if (n == 24000) {
            // A failing statement undoes only itself; the cursor reads on.
            exec("INSERT INTO seen VALUES (?)", {n});
            EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO no_such_table VALUES (1)"), -1);
        }
    }
    EXPECT_EQ(tran.SQLCode, 100) << tran.SQLErrText;
    EXPECT_EQ(expected, kRows);
    c.Close();
    second.Close();
    ASSERT_EQ(tran.Commit(), 0) << tran.SQLErrText;
    EXPECT_EQ(scalar("SELECT SUM(n) FROM seen"), std::to_string(3 + 20000 + 24000));

    // A cursor opened inside a transaction reads on after its rollback.
    exec("INSERT INTO seen VALUES (1)");
    Cursor inside = tran.Declare("SELECT n FROM big ORDER BY n");
    ASSERT_EQ(inside.Open(), 0) << tran.SQLErrText;
    long rc = 0;
    ASSERT_EQ(inside.Fetch({&n}), 0);
    ASSERT_EQ(tran.Rollback(), 0) << tran.SQLErrText;
    EXPECT_EQ(read_on(inside, 1, rc), kRows - 1);
    EXPECT_EQ(rc, 100) << tran.SQLErrText;
    EXPECT_EQ(scalar("SELECT SUM(n) FROM seen"), std::to_string(3 + 20000 + 24000));
}

TEST_P(LargeResult, AFailureInTheMiddleIsReportedAtTheFetchThatMeetsIt) {
    exec("INSERT INTO seen VALUES (1)");  // pending work the failure must not touch
    // Row 15000 divides by zero; without ORDER BY the rows come as stored.
    Cursor c = tran.Declare("SELECT n, 1 / (n - 15000) FROM big");
    ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
    long n = 0, count = 0;
    double q = 0;
    long rc;
    while ((rc = c.Fetch({&n, &q})) == 0) ASSERT_EQ(n, ++count);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(tran.SQLDBCode, 1476) << tran.SQLErrText;
    // The embedded file hands over every row before the failing one; the
    // server those of the batches before it.
    if (on_server())
        EXPECT_LT(count, 15000);
    else
        EXPECT_EQ(count, 14999);
    EXPECT_EQ(c.Fetch({&n, &q}), 100);
    EXPECT_EQ(c.Close(), 0);
    // The transaction is whole: the insert is still pending and commits.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM seen"), "1");
    ASSERT_EQ(tran.Commit(), 0) << tran.SQLErrText;
    Transaction other;
    same_login(other);
    ASSERT_EQ(other.Connect(), 0) << other.SQLErrText;
    EXPECT_EQ(count_of(other, "SELECT COUNT(*) FROM seen"), 1);

    // On the bulk path: the rows before, then -1.
    long rows = 0;
    EXPECT_EQ(tran.retrieve("SELECT n, 1 / (n - 15000) FROM big", {},
                            [&](const RowReader&) { return ++rows, true; }),
              -1);
    EXPECT_EQ(tran.SQLDBCode, 1476) << tran.SQLErrText;
    EXPECT_LT(rows, 15000);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM big"), std::to_string(kRows));
}

TEST_P(LargeResult, AClosedOrAbandonedReadHoldsNothingOnTheTable) {
    // A cursor closed early, and a retrieval stopped early, leave no lock
    // that would keep another user from changing the table.
    {
        Cursor c = tran.Declare("SELECT n FROM big ORDER BY n");
        ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
        long n = 0;
        ASSERT_EQ(c.Fetch({&n}), 0);
        ASSERT_EQ(c.Close(), 0);
        long rows = 0;
        ASSERT_EQ(
            tran.retrieve("SELECT n FROM big", {}, [&](const RowReader&) { return ++rows < 5; }),
            0);
        EXPECT_EQ(rows, 5);
        Cursor dropped = tran.Declare("SELECT n FROM big");
        ASSERT_EQ(dropped.Open(), 0);
        ASSERT_EQ(dropped.Fetch({&n}), 0);
    }
    Transaction other;
    same_login(other);
    other.busy_timeout_ms = 1000;
    ASSERT_EQ(other.Connect(), 0) << other.SQLErrText;
    EXPECT_EQ(other.ExecuteImmediate("DROP TABLE big"), 0) << other.SQLErrText;
}

TEST_P(LargeResult, WithAutoCommitEachWriteInTheLoopCommits) {
    tran.AutoCommit = true;
    Cursor c = tran.Declare("SELECT n FROM big WHERE n <= 12000 ORDER BY n");
    ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
    long rc = 0, n = 0, count = 0;
    while ((rc = c.Fetch({&n})) == 0) {
        ASSERT_EQ(n, ++count);
        if (n % 5000 == 0) exec("INSERT INTO seen VALUES (?)", {n});
    }
    EXPECT_EQ(rc, 100) << tran.SQLErrText;
    EXPECT_EQ(count, 12000);
    c.Close();
    // Committed without a Commit: a rollback keeps them.
    tran.AutoCommit = false;
    ASSERT_EQ(tran.Rollback(), 0);
    EXPECT_EQ(scalar("SELECT SUM(n) FROM seen"), "15000");
}

TEST_P(LargeResult, NumberCellsConvertForEachTarget) {
    exec("CREATE TABLE num (k NUMBER, x NUMBER)");
    const struct {
        const char* x;  // null: a null cell
        long rc, as_long;
        double as_double;
    } cases[] = {
        {"2.5", 0, 3, 2.5},
        {"-2.5", 0, -3, -2.5},
        {"-7", 0, -7, -7},
        {"0.000001", 0, 0, 1e-6},
        {"123456789012", 0, 123456789012, 123456789012.0},
        {nullptr, 0, 0, 0},
        {"12345678901234567890", -1, 0, 0},  // ORA-01455 for the long
    };
    long k = 0;
    for (const auto& c : cases)
        exec("INSERT INTO num VALUES (?, ?)", {++k, c.x ? rt::Value(c.x) : rt::Value()});
    Cursor cur = tran.Declare("SELECT k, x, x FROM num ORDER BY k");
    ASSERT_EQ(cur.Open(), 0) << tran.SQLErrText;
    for (const auto& c : cases) {
        long key = 0, l = -99;
        double d = -99;
        SCOPED_TRACE(c.x ? c.x : "null");
        ASSERT_EQ(cur.Fetch({&key, &l, &d}), c.rc) << tran.SQLErrText;
        if (c.rc != 0) {
            EXPECT_EQ(tran.SQLDBCode, 1455);
            EXPECT_EQ(l, -99);
            continue;
        }
        EXPECT_EQ(l, c.as_long);
        EXPECT_DOUBLE_EQ(d, c.as_double);
    }
    EXPECT_EQ(cur.Fetch({&k}), 100);
}

// A whole number wider than 64 bits is a real to every reader of a row, cell
// by cell as well as in one pass, never a clipped integer.
TEST_P(LargeResult, WideWholeNumberIsARealToTheRowReader) {
    exec("CREATE TABLE wide (x NUMBER)");
    exec("INSERT INTO wide VALUES (?)", {rt::Value("12345678901234567890")});
    CellType type = CellType::Null;
    double real = 0;
    ASSERT_EQ(tran.retrieve("SELECT x FROM wide", {},
                            [&](const RowReader& r) {
                                type = r.type(0);
                                real = r.real(0);
                                return true;
                            }),
              0)
        << tran.SQLErrText;
    EXPECT_EQ(type, CellType::Real);
    EXPECT_DOUBLE_EQ(real, 12345678901234567890.0);
}

// ---- the server only ---------------------------------------------------------

using LargeResultOnServer = LargeResult;
INSTANTIATE_TEST_SUITE_P(Drivers, LargeResultOnServer, ::testing::Values(Driver::Server),
                         driver_name);

TEST_P(LargeResultOnServer, ALostConnectionEndsTheReadWithAFailureNeverWithTheEnd) {
    long pid = 0;
    ASSERT_EQ(tran.SelectInto("SELECT pg_backend_pid()", {}, {&pid}), 0) << tran.SQLErrText;
    Cursor c = tran.Declare("SELECT n FROM big ORDER BY n");
    ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
    long n = 0;
    ASSERT_EQ(c.Fetch({&n}), 0);
    // Waits until the server process has gone.
    ASSERT_EQ(
        server_admin("postgres", "SELECT pg_terminate_backend(" + std::to_string(pid) + ", 10000)"),
        "");
    long rc = 0, count = 1;
    while ((rc = c.Fetch({&n})) == 0) ++count;
    EXPECT_EQ(rc, -1);
    EXPECT_LT(count, kRows);
    EXPECT_NE(tran.SQLErrText.find("connection to the database server is lost"), std::string::npos)
        << tran.SQLErrText;
}

}  // namespace
}  // namespace rt::db::testing

// Connection, statuses, embedded and dynamic SQL, transaction rules.

#include <grp.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "runtime/base/text.h"
#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/db/server_fixture.h"

namespace rt::db::testing {
namespace {

using TransactionTest = DbTest;
// What holds on the embedded file and on a server alike.
using OnBothDrivers = DriverTest;
// Tests on this suite ask on_server() where the two drivers are expected to differ. The tests
// below that use path_, dir_ or the sqlite3 calls directly belong to TransactionTest instead,
// since they deal with a database file.
TELVANE_BOTH_DRIVERS(OnBothDrivers);

// ---- connecting ----------------------------------------------------------------

TEST(Connect, DsnNamesTheFileAndServerNameIsTheFallback) {
    // One object is asked three times without connecting, so the path has to follow the current
    // fields. A DSN that is present but empty counts the same as no DSN: both give /other.db.
    Transaction t;
    t.DBParm = "Connectstring='DSN=/data/demo.db'";
    t.ServerName = "/other.db";
    EXPECT_EQ(t.database_path(), "/data/demo.db");
    t.DBParm = "Connectstring='DSN='";
    EXPECT_EQ(t.database_path(), "/other.db");
    t.DBParm = "";
    EXPECT_EQ(t.database_path(), "/other.db");
}

TEST(Connect, FailuresGiveAStatusAndATextAndCreateNothing) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // What an earlier process with the same id left behind is cleared first.
    auto dir =
        std::filesystem::temp_directory_path() / ("telvane_conn_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string missing = (dir / "missing.db").string();
    std::string corrupt = (dir / "corrupt.db").string();
    // The file must not be empty here: SQLite takes an empty file as a new, empty database. 4096
    // bytes of 'z' lack the SQLite header, which gives the engine's own "file is not a database".
    std::ofstream(corrupt) << std::string(4096, 'z');

    const struct {
        std::string server;
        std::string expected;
    } cases[] = {
        {"", "No database named"},
        {missing, "Database file not found: " + missing},
        {corrupt, "file is not a database"},
        {dir.string(), "is a folder"},
    };
    for (const auto& c : cases) {
        Transaction t;
        t.ServerName = c.server;
        // A password that is easy to search for: whatever text a failed Connect leaves, this word
        // must not be in it.
        t.LogPass = "hunter2";
        EXPECT_EQ(t.Connect(), -1) << c.server;
        EXPECT_EQ(t.SQLCode, -1);
        EXPECT_FALSE(t.IsConnected());
        EXPECT_NE(t.SQLErrText.find(c.expected), std::string::npos) << t.SQLErrText;
        EXPECT_EQ(t.SQLErrText.find("hunter2"), std::string::npos);
    }
    // SQLite creates a missing file when it opens one with its default flags, so a mistyped name
    // could leave an empty database behind. This shows that the failed Connect did not.
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::remove_all(dir);
}

TEST_F(TransactionTest, StatementsWithoutAConnectionFail) {
    Transaction t;
    // Starts at a value that the SELECT could not give, so a target written in spite of the
    // failure would show.
    long n = 7;
    EXPECT_EQ(t.ExecuteImmediate("SELECT 1 FROM DUAL"), -1);
    EXPECT_EQ(t.SQLErrText, "Not connected to the database.");
    EXPECT_EQ(t.SelectInto("SELECT 1 FROM DUAL", {}, {&n}), -1);
    EXPECT_EQ(n, 7);
    // Declare gives back a cursor even without a connection; the failure comes at Open. Fetch on
    // that cursor then gives -1 and not 100, so a caller does not take it for an empty result.
    Cursor c = t.Declare("SELECT 1 FROM DUAL");
    EXPECT_EQ(c.Open(), -1);
    EXPECT_EQ(c.Fetch({&n}), -1);
    EXPECT_EQ(t.Commit(), -1);
    EXPECT_EQ(t.Disconnect(), -1);
}

// Runs body as a user without the rights of root: in a child process that
// gives them up (to nobody) when the test runs as root, as CI does, since
// root passes every permission check and a read-only file would not be one.
// body returns what went wrong ("" when all held); so does this.
std::string as_unprivileged_user(const std::function<std::string()>& body) {
    // Without root the body runs in this very process. With root it needs a child, because a
    // process that has given up root through setuid cannot take it back, and the later tests need
    // it. A gtest failure recorded in the child would be lost to the parent, so the result travels
    // as text through the pipe.
    if (::geteuid() != 0) return body();
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "no pipe";
    pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(pipe_fds[0]);
        // Set to a failure beforehand: when one of the calls below does not succeed, body is not
        // run and this text goes to the parent. An empty text would read as a pass.
        std::string out = "cannot give up the rights of root";
        const uid_t nobody = 65534;
        // The order matters. Groups and group id must go while the process is still root, since
        // after setuid it may no longer change them. The last test confirms the new user before
        // body runs.
        if (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0 &&
            ::geteuid() == nobody)
            out = body();
        // The text is sent before _exit, which ends the child without running gtest's remaining
        // tests, static destructors or the flush of output buffers copied from the parent.
        ssize_t ignored = ::write(pipe_fds[1], out.data(), out.size());
        (void)ignored;
        ::close(pipe_fds[1]);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string out;
    char buf[512];
    // Reading ends when no write end of the pipe is open, which is why the parent closed its own
    // copy first. It also comes before waitpid: a child with more text than the pipe holds would
    // otherwise block in write while the parent waits for its exit.
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal may have sent nothing, and the empty text would count as success.
    // A normal exit is therefore required before the text is believed.
    if (!WIFEXITED(status)) return "the child process died";
    return out;
}

// Lets the unprivileged user pass through the folders above `dir` (the
// run's own folder is private), as long as it lives.
class TraversableTo {
  public:
    explicit TraversableTo(const std::filesystem::path& dir) {
        // Without root, as_unprivileged_user stays with the same user, who reaches the folder
        // already, so no mode is changed.
        if (::geteuid() != 0) return;
        // Starts at the parent, so the mode of dir itself stays with the test, and stops before
        // the root folder. For /tmp/a/b it visits /tmp/a and then /tmp.
        for (auto p = dir.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
            struct stat st {};
            // Adds just the right to pass through for others: 0700 becomes 0701, which still does
            // not let them list the folder. The mask 07777 drops the file type bits that stat puts
            // into st_mode and keeps the sticky bit. A folder is recorded when its chmod worked,
            // so the destructor leaves the rest alone.
            if (::stat(p.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH) &&
                ::chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH) == 0)
                changed_.emplace_back(p, st.st_mode & 07777);
        }
    }
    ~TraversableTo() {
        for (const auto& [p, mode] : changed_) ::chmod(p.c_str(), mode);
    }

  private:
    std::vector<std::pair<std::filesystem::path, mode_t>> changed_;
};

TEST_F(TransactionTest, ReadOnlyFileReadsButRefusesWrites) {
    // Needs a name: a temporary would be destroyed at the end of this statement and the folders
    // closed again before the child runs.
    const TraversableTo reachable(dir_);
    exec("CREATE TABLE t (a NUMBER)");
    exec("INSERT INTO t VALUES (1)");
    // Disconnecting commits the inserted row, which the reader below expects, and lets go of the
    // file before its modes change.
    ASSERT_EQ(tran.Disconnect(), 0);
    const std::string dbparm = tran.DBParm;
    // Reading a WAL database normally needs its -wal and -shm files beside it. In the 01777 folder
    // the user can create them, so connecting has to work. In the 0555 folder he cannot, so a
    // refusal is accepted there, provided it has a text.
    const struct {
        mode_t folder;
        bool must_connect;  // a folder the user cannot write may refuse the connection
    } cases[] = {{01777, true}, {0555, false}};
    for (const auto& c : cases) {
        // The trace shows the mode as a decimal number: 1023 stands for 01777 and 365 for 0555.
        SCOPED_TRACE(c.folder);
        ::chmod(path_.c_str(), 0444);
        ::chmod(dir_.c_str(), c.folder);
        // The body reports through its return value, since it may run in the forked child. It also
        // opens its own Transaction there, because an SQLite connection must not be carried across
        // a fork.
        std::string failure = as_unprivileged_user([&]() -> std::string {
            Transaction ro;
            ro.DBParm = dbparm;
            if (ro.Connect() != 0) {
                if (c.must_connect) return "no connection: " + ro.SQLErrText;
                return ro.SQLErrText.empty() ? "a failed connection without a text" : "";
            }
            long n = 0;
            if (ro.SelectInto("SELECT a FROM t", {}, {&n}) != 0) return "no read: " + ro.SQLErrText;
            if (n != 1) return "read " + std::to_string(n) + " instead of 1";
            // Reading works, so the connection as such is good; the write alone has to fail. The
            // reason is checked next, as any other error would give -1 too.
            if (ro.ExecuteImmediate("INSERT INTO t VALUES (2)") != -1) return "the write ran";
            if (ro.SQLErrText.find("readonly") == std::string::npos)
                return "a write refused with " + ro.SQLErrText;
            return "";
        });
        ::chmod(dir_.c_str(), 0755);
        ::chmod(path_.c_str(), 0644);
        EXPECT_EQ(failure, "");
    }
    // Nothing was written.
    ASSERT_EQ(tran.Connect(), 0) << tran.SQLErrText;
    // The reader in either folder tried to add a second row. A count of 1 shows that neither
    // attempt reached the file.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t"), "1");
}

TEST_F(TransactionTest, ReadOnlyFileRefusesWritesEvenForRoot) {
    // Opening the engine read-only stands in for a write-protected file where
    // the user (root) would otherwise pass the permission check.
    exec("CREATE TABLE t (a NUMBER)");
    sqlite3* db = nullptr;
    // Goes to the engine itself and not through Transaction. The table is already visible to this
    // second connection, because CREATE TABLE commits.
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    char* msg = nullptr;
    EXPECT_NE(sqlite3_exec(db, "INSERT INTO t VALUES (1)", nullptr, nullptr, &msg), SQLITE_OK);
    // The status alone would not do, as a missing table fails the same way. The text ties the
    // refusal to the read-only opening.
    EXPECT_NE(std::string(msg ? msg : "").find("readonly"), std::string::npos);
    sqlite3_free(msg);
    sqlite3_close(db);
}

TEST_F(TransactionTest, LockedDatabaseFailsAfterTheBusyTimeout) {
    exec("CREATE TABLE t (a NUMBER)");
    Transaction other;
    other.DBParm = tran.DBParm;
    // Set before Connect and kept short: the write below has to wait this long before it gives up,
    // and so does the test.
    other.busy_timeout_ms = 100;
    ASSERT_EQ(other.Connect(), 0) << other.SQLErrText;
    exec("INSERT INTO t VALUES (1)");  // holds the write lock until commit
    EXPECT_EQ(other.ExecuteImmediate("INSERT INTO t VALUES (2)"), -1);
    EXPECT_NE(other.SQLErrText.find("locked"), std::string::npos) << other.SQLErrText;
    // Readers are not blocked (WAL), and see only committed rows.
    long n = -1;
    EXPECT_EQ(other.SelectInto("SELECT COUNT(*) FROM t", {}, {&n}), 0) << other.SQLErrText;
    // The row of the other transaction is still pending, so the count is 0. n started at -1, which
    // tells a real 0 from a target that was not written.
    EXPECT_EQ(n, 0);
    ASSERT_EQ(tran.Commit(), 0);
    // The same connection and statement succeed once the lock is gone, so a lock timeout does not
    // spoil the connection for later work.
    EXPECT_EQ(other.ExecuteImmediate("INSERT INTO t VALUES (2)"), 0) << other.SQLErrText;
    EXPECT_EQ(other.Commit(), 0);
}

// ---- statuses and embedded SQL ---------------------------------------------------

TEST_P(OnBothDrivers, StatusesAfterEachKindOfStatement) {
    exec("CREATE TABLE t (a NUMBER, b VARCHAR2(10))");
    EXPECT_EQ(tran.ExecuteImmediate(
                  "INSERT INTO t SELECT 1, 'x' FROM DUAL UNION ALL SELECT 2, 'y' FROM DUAL"),
              0);
    EXPECT_EQ(tran.SQLNRows, 2);
    EXPECT_EQ(tran.ExecuteImmediate("UPDATE t SET b = 'z' WHERE a = 9"), 0);
    // An UPDATE that matches no row is a success with a count of 0. The code 100 is seen in these
    // tests for SELECT INTO and Fetch when there is no row.
    EXPECT_EQ(tran.SQLNRows, 0);

    EXPECT_EQ(tran.ExecuteImmediate("SELEC a FROM t"), -1);
    EXPECT_NE(tran.SQLErrText.find("syntax error"), std::string::npos) << tran.SQLErrText;
    EXPECT_NE(tran.SQLDBCode, 0);
    EXPECT_EQ(tran.ExecuteImmediate("SELECT a FROM no_such_table"), -1);
    EXPECT_TRUE(no_such(tran.SQLErrText, "table")) << tran.SQLErrText;
    // Refused as a whole before its first part runs: t is still there for the DELETE further down.
    // A single ';' at the very end, as in that DELETE, is accepted.
    EXPECT_EQ(tran.ExecuteImmediate("DELETE FROM t; DROP TABLE t"), -1);
    EXPECT_EQ(tran.SQLErrText,
              "ORA-00911: invalid character: a ';' ends the statement and more text follows it; "
              "run one statement at a time");
    // Two markers and one value: the missing value is an error of its own, 1008, and is not filled
    // in with null.
    EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO t VALUES (?, ?)", {1}), -1);
    EXPECT_EQ(tran.SQLDBCode, 1008);
    EXPECT_EQ(tran.ExecuteImmediate("DELETE FROM t WHERE a = 1;"), 0) << tran.SQLErrText;
    // A success clears the text that the failures before it left, so an old message does not
    // linger.
    EXPECT_EQ(tran.SQLErrText, "");
}

TEST_P(OnBothDrivers, SelectIntoNeedsExactlyOneRow) {
    exec("CREATE TABLE q (id NUMBER(4), txt VARCHAR2(20))");
    exec("INSERT INTO q VALUES (1, 'one')");
    exec("INSERT INTO q VALUES (2, 'two')");
    exec("INSERT INTO q VALUES (2, 'deux')");
    // One row gives 0, none gives 100 and two give -1. In the last two cases txt stays "keep", so
    // the first of two rows must not be stored before it is known that no second one follows.
    const struct {
        long id;
        long code;
        std::string txt;
    } cases[] = {
        {1, 0, "one"},
        {9, 100, "keep"},
        {2, -1, "keep"},
    };
    for (const auto& c : cases) {
        std::string txt = "keep";
        EXPECT_EQ(tran.SelectInto("SELECT txt FROM q WHERE id = ?", {c.id}, {&txt}), c.code)
            << c.id;
        EXPECT_EQ(txt, c.txt);
    }
    std::string txt;
    tran.SelectInto("SELECT txt FROM q WHERE id = 2", {}, {&txt});
    EXPECT_EQ(tran.SQLErrText, "ORA-01422: exact fetch returns more than requested number of rows");
}

TEST_P(OnBothDrivers, FetchIntoEveryTargetType) {
    exec("CREATE TABLE v (i NUMBER, r NUMBER, s VARCHAR2(10), d DATE, n VARCHAR2(5))");
    exec("INSERT INTO v VALUES (42, 2.75, '17', TO_DATE('2001-03-09', 'YYYY-MM-DD'), NULL)");
    std::string s;
    long l = 0;
    long long ll = 0;
    int i = 0;
    int16_t h = 0;
    double d = 0;
    float f = 0;
    // vn and ns start with a value, so a null that was skipped instead of stored would show.
    rt::Value v, vn = 1, vd;
    rt::NString ns = "x", ni;
    rt::DateTime dt;
    // The first thirteen columns fit their targets and the fourteenth, a date into an int, does
    // not. s and l staying as they were shows that targets are filled once all conversions of the
    // row have succeeded, not one by one.
    ASSERT_EQ(tran.SelectInto("SELECT i, r, s, s, i, r, r, i, n, s, n, d, d, d FROM v", {},
                              {&s, &l, &ll, &i, &h, &d, &f, &v, &vn, &ni, &ns, &dt, &vd, &i}),
              -1);  // a date cannot go into a number: nothing changes
    EXPECT_EQ(s, "");
    EXPECT_EQ(l, 0);
    ASSERT_EQ(tran.SelectInto("SELECT i, r, s, s, i, r, r, i, n, s, n, d, d FROM v", {},
                              {&s, &l, &ll, &i, &h, &d, &f, &v, &vn, &ni, &ns, &dt, &vd}),
              0)
        << tran.SQLErrText;
    EXPECT_EQ(s, "42");
    EXPECT_EQ(l, 3);  // 2.75 rounds
    // The column s is a text: '17' converts to a number for ll and i. The other way round, the
    // number 42 became "42" in s, without decimals.
    EXPECT_EQ(ll, 17);
    EXPECT_EQ(i, 17);
    EXPECT_EQ(h, 42);
    EXPECT_DOUBLE_EQ(d, 2.75);
    EXPECT_FLOAT_EQ(f, 2.75f);
    EXPECT_EQ(v, rt::Value(42));
    // Value and NString can hold a null and keep it. The plain types cannot, and get 0 or an empty
    // text further down, so a caller who must tell null from 0 needs one of these two.
    EXPECT_TRUE(vn.is_null());
    EXPECT_EQ(ni, "17");
    EXPECT_FALSE(ns.has_value());
    EXPECT_EQ(dt, (rt::DateTime{2001, 3, 9, 0, 0, 0}));
    EXPECT_EQ(vd.kind(), rt::ValueKind::Date);

    // Null into plain targets gives 0 and empty.
    s = "x";
    l = 5;
    d = 5;
    ASSERT_EQ(tran.SelectInto("SELECT n, n, n FROM v", {}, {&s, &l, &d}), 0);
    EXPECT_EQ(s, "");
    EXPECT_EQ(l, 0);
    EXPECT_EQ(d, 0);
}

TEST_P(OnBothDrivers, FailedFetchLeavesTargetsUnchanged) {
    exec("CREATE TABLE f (a NUMBER, b VARCHAR2(10))");
    exec("INSERT INTO f VALUES (1, 'ok')");
    exec("INSERT INTO f VALUES (2, 'not a num')");
    exec("INSERT INTO f VALUES (40000, '3')");
    // The order fixes which row meets which error: 1 is good, 2 has a text that is no number, and
    // 40000 is above 32767, the most an int16_t holds.
    Cursor c = tran.Declare("SELECT a, b FROM f ORDER BY a");
    ASSERT_EQ(c.Open(), 0);
    long a = 0;
    std::string b;
    EXPECT_EQ(c.Fetch({&a, &b}), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, "ok");

    const struct {
        long code;
        const char* text;
    } steps[] = {{-1, "ORA-01722: invalid number"},
                 {-1, "ORA-01455: converting column overflows integer datatype"}};
    for (const auto& step : steps) {
        long a2 = -7;
        int16_t small = -7;
        // A failed Fetch still uses up its row: the second step meets row 40000, not row 2 again.
        // In row 2 the value 2 would fit small, yet small stays -7 because the other column fails.
        EXPECT_EQ(c.Fetch({&small, &a2}), step.code);
        EXPECT_EQ(tran.SQLErrText, step.text);
        EXPECT_EQ(a2, -7);
        EXPECT_EQ(small, -7);
    }
    // Past the end: 100, targets unchanged, and it stays at the end.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(c.Fetch({&a, &b}), 100);
        EXPECT_EQ(a, 1);
    }
    EXPECT_EQ(c.Close(), 0);
    // Fetching from a closed cursor is an error, -1, and differs from the 100 that the open cursor
    // kept giving at its end.
    EXPECT_EQ(c.Fetch({&a}), -1);
    EXPECT_EQ(tran.SQLErrText, "ORA-01001: invalid cursor");
}

TEST_P(OnBothDrivers, ValuesAreBoundNeverPasted) {
    exec("CREATE TABLE b (txt VARCHAR2(40))");
    // Each text would change the statement if it were pasted in: by its quote, its comment mark or
    // its '?'. The one with a NUL is built with its length, 3 + 1 + 4 = 8, because a plain C
    // string would stop after "nul".
    const std::string tricky[] = {
        "O'Brien",
        "'); DROP TABLE b; --",
        std::string("nul\0byte", 8),
        "\"quoted\" and ? marker",
    };
    for (const auto& s : tricky) {
        // The server keeps no NUL character in a text: refused, never cut short.
        if (on_server() && s.find('\0') != std::string::npos) {
            EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO b VALUES (?)", {s}), -1);
            EXPECT_NE(tran.SQLErrText.find("NUL"), std::string::npos) << tran.SQLErrText;
            continue;
        }
        exec("INSERT INTO b VALUES (?)", {s});
    }
    for (const auto& s : tricky) {
        if (on_server() && s.find('\0') != std::string::npos) continue;
        long n = 0;
        // Comparing with the bound value again must find just the one row, so the text was stored
        // and compared in full.
        ASSERT_EQ(tran.SelectInto("SELECT COUNT(*) FROM b WHERE txt = ?", {s}, {&n}), 0);
        EXPECT_EQ(n, 1) << s;
    }
    if (on_server()) return;
    // A named marker, :pat, takes its value by position from Open as '?' does. The server is left
    // out, since the text with the NUL was refused there and no row could match.
    Cursor c = tran.Declare("SELECT txt FROM b WHERE txt LIKE :pat");
    ASSERT_EQ(c.Open({std::string("nul%")}), 0);
    std::string got;
    ASSERT_EQ(c.Fetch({&got}), 0);
    EXPECT_EQ(got, std::string("nul\0byte", 8));
}

TEST_P(OnBothDrivers, RepeatedStatementRunsWithFreshValuesAcrossSchemaChanges) {
    // One string object serves for all the runs, so whatever a driver keeps for a statement text
    // is met again after a failure, with too few values, and after the table has changed.
    const std::string ins = "INSERT INTO r VALUES (?, ?)";
    exec("CREATE TABLE r (a NUMBER(2), b VARCHAR2(3))");
    exec(ins, {1, "x"});
    // 100 has three digits and the column is NUMBER(2), which gives 1438.
    EXPECT_EQ(tran.ExecuteImmediate(ins, {100, "y"}), -1);  // fails, and must not stick
    EXPECT_EQ(tran.SQLDBCode, 1438);
    // The second marker has no value this time. The answer must be 1008, not a row that silently
    // takes the "y" of the run before.
    EXPECT_EQ(tran.ExecuteImmediate(ins, {2}), -1);
    EXPECT_EQ(tran.SQLDBCode, 1008);
    // An empty text is stored as null, as Oracle does. The table then holds (1, 'x') and (3,
    // null), so COUNT(*) is 2, COUNT(b) is 1 and the result reads "2:1".
    exec(ins, {3, std::string()});
    EXPECT_EQ(scalar("SELECT COUNT(*) || ':' || COUNT(b) FROM r"), "2:1");
    exec("DROP TABLE r");
    // The same columns in the opposite order. Values go in by position, so a statement still tied
    // to the old table would try to put 'z' into the number.
    exec("CREATE TABLE r (b VARCHAR2(3), a NUMBER(2))");
    exec(ins, {"z", 4});
    EXPECT_EQ(scalar("SELECT a FROM r WHERE b = 'z'"), "4");
    exec("DROP TABLE r");
    EXPECT_EQ(tran.ExecuteImmediate(ins, {1, "x"}), -1);
    EXPECT_TRUE(no_such(tran.SQLErrText, "table")) << tran.SQLErrText;
}

// ---- transaction rules -------------------------------------------------------------

TEST_P(OnBothDrivers, DdlCommitsPendingWork) {
    exec("CREATE TABLE p (a NUMBER)");
    exec("INSERT INTO p VALUES (1)");
    exec("CREATE TABLE other (b NUMBER)");  // commits the insert
    exec("INSERT INTO p VALUES (2)");
    ASSERT_EQ(tran.Rollback(), 0);
    // Rollback took back the 2 but not the 1, which the second CREATE TABLE had committed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM p"), "1");
    // Even a failing DDL statement commits what was pending first.
    exec("INSERT INTO p VALUES (3)");
    EXPECT_EQ(tran.ExecuteImmediate("CREATE TABLE p (a NUMBER)"), -1);
    ASSERT_EQ(tran.Rollback(), 0);
    // The rows are 1 and 3: the CREATE TABLE failed because p exists, yet the 3 was committed
    // before it was tried.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM p"), "2");
}

TEST_P(OnBothDrivers, FailedStatementUndoesOnlyItself) {
    exec("CREATE TABLE s (id NUMBER(2) PRIMARY KEY, v VARCHAR2(3))");
    exec("INSERT INTO s VALUES (1, 'a')");
    // The second row of this statement fails; its first row goes too.
    EXPECT_EQ(tran.ExecuteImmediate(
                  "INSERT INTO s SELECT 2, 'b' FROM DUAL UNION ALL SELECT 3, 'toolong' FROM DUAL"),
              -1);
    // 'toolong' has seven characters and the column takes three, hence 12899.
    EXPECT_EQ(tran.SQLDBCode, 12899);
    // 'dup' fits its column, so the taken key 1 is the one reason to fail.
    EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO s VALUES (1, 'dup')"), -1);
    exec("INSERT INTO s VALUES (4, 'd')");
    ASSERT_EQ(tran.Commit(), 0);
    // Rows 1 and 4 are left: a count of 2 and a sum of 1 + 4 = 5. A leftover row 2 would have made
    // it "3:7". The Commit also shows that two failures did not end the transaction.
    EXPECT_EQ(scalar("SELECT COUNT(*) || ':' || SUM(id) FROM s"), "2:5");
}

// A key or a name that is taken reads the same on both drivers, so that a
// caller can take the next number or name instead.
TEST_P(OnBothDrivers, ATakenKeyOrNameGivesOraclesNumber) {
    exec("CREATE TABLE u (id NUMBER(4) PRIMARY KEY, c VARCHAR2(5) UNIQUE)");
    exec("CREATE INDEX u_i ON u (id, c)");
    exec("INSERT INTO u VALUES (1, 'a')");
    struct Case {
        const char* sql;
        long code;
        const char* text;
    };
    // The first two take the primary key and the unique column in turn, and both must give 1.
    // Tables and indexes share their names, so a table named like the index u_i is refused with
    // the same 955 as a second table u.
    const Case cases[] = {
        {"INSERT INTO u VALUES (1, 'b')", 1, "ORA-00001: unique constraint ("},
        {"INSERT INTO u VALUES (2, 'a')", 1, "ORA-00001: unique constraint ("},
        {"CREATE TABLE u (x NUMBER)", 955, "ORA-00955: name is already used by an existing object"},
        {"CREATE TABLE u_i (x NUMBER)", 955, "ORA-00955: "},
        {"CREATE INDEX u_i ON u (c)", 955, "ORA-00955: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(tran.ExecuteImmediate(c.sql), -1);
        EXPECT_EQ(tran.SQLDBCode, c.code) << tran.SQLErrText;
        // Searching backwards from position 0 asks whether the text begins with c.text. What
        // follows, such as the name of the constraint, is left open.
        EXPECT_EQ(tran.SQLErrText.rfind(c.text, 0), 0u) << tran.SQLErrText;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM u"), "1");
}

TEST_P(OnBothDrivers, WorkStaysPendingUntilCommit) {
    exec("CREATE TABLE w (a NUMBER)");
    Transaction reader;
    // A second connection to the same database sees committed rows and nothing else, so its count
    // tells when the work of tran has become permanent.
    same_login(reader);
    ASSERT_EQ(reader.Connect(), 0);
    exec("INSERT INTO w VALUES (1)");
    long n = -1;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM w"), "1");  // own pending work is visible
    reader.SelectInto("SELECT COUNT(*) FROM w", {}, {&n});
    EXPECT_EQ(n, 0);
    // COMMIT sent as a statement ends the transaction just as Commit() does.
    exec("COMMIT");
    reader.SelectInto("SELECT COUNT(*) FROM w", {}, {&n});
    EXPECT_EQ(n, 1);

    // Disconnect commits, as an Oracle session does when it logs off.
    exec("INSERT INTO w VALUES (2)");
    ASSERT_EQ(tran.Disconnect(), 0);
    reader.SelectInto("SELECT COUNT(*) FROM w", {}, {&n});
    EXPECT_EQ(n, 2);

    // AutoCommit makes each statement its own transaction.
    ASSERT_EQ(tran.Connect(), 0);
    // Set after Connect and without a new connection: it takes effect with the next statement.
    tran.AutoCommit = true;
    exec("INSERT INTO w VALUES (3)");
    reader.SelectInto("SELECT COUNT(*) FROM w", {}, {&n});
    EXPECT_EQ(n, 3);
}

// ---- cursors and dynamic SQL --------------------------------------------------------

TEST_P(OnBothDrivers, CursorLoopWithBoundValuesAndWritesInside) {
    exec("CREATE TABLE src (code VARCHAR2(4), year VARCHAR2(7), n NUMBER)");
    exec("CREATE TABLE dst (code VARCHAR2(4), n NUMBER)");
    // Odd numbers get the year 2000-01 and even ones 2001-02. The first Open therefore finds 1, 3
    // and 5, three rows, and writes 10 + 30 + 50 = 90; the second begins with C2.
    for (int i = 1; i <= 5; ++i)
        exec("INSERT INTO src VALUES (?, ?, ?)",
             {"C" + std::to_string(i), i % 2 ? "2000-01" : "2001-02", i});
    Cursor c = tran.Declare("SELECT code, n FROM src WHERE year = ? ORDER BY code");
    ASSERT_EQ(c.Open({"2000-01"}), 0);
    std::string code;
    double n;
    int rows = 0;
    // The loop goes by what Fetch returns. The INSERT inside sets the status of the same
    // transaction, so tran.SQLCode at the end of a pass belongs to the INSERT and not to the
    // cursor.
    while (c.Fetch({&code, &n}) == 0) {
        ++rows;
        exec("INSERT INTO dst VALUES (?, ?)", {code, n * 10});
    }
    // The last statement run was the Fetch that found no more rows, so its 100 is still there
    // after the loop.
    EXPECT_EQ(tran.SQLCode, 100);
    EXPECT_EQ(rows, 3);
    c.Close();
    EXPECT_EQ(scalar("SELECT SUM(n) FROM dst"), "90");
    // Reopening runs the query again with new values.
    ASSERT_EQ(c.Open({"2001-02"}), 0);
    ASSERT_EQ(c.Fetch({&code, &n}), 0);
    EXPECT_EQ(code, "C2");
}

TEST_P(OnBothDrivers, DynamicCursorOverTheStagingArea) {
    exec("CREATE TABLE QRYCOL (PBC_LABL VARCHAR2(30), PBC_CNAM VARCHAR2(30))");
    exec("INSERT INTO QRYCOL VALUES ('Boys', 'BOYS_ENR')");
    StagingArea sqlsa;
    EXPECT_EQ(sqlsa.Prepare(tran, "SELECT PBC_CNAM FROM QRYCOL WHERE PBC_LABL = ?"), 0);
    // The cursor is tied to the area and not to its present text. The second Prepare below reaches
    // the same dc without declaring it again, so sqlsa has to outlive it.
    DynamicCursor dc(sqlsa);
    ASSERT_EQ(dc.Open({"Boys"}), 0) << tran.SQLErrText;
    std::string col;
    EXPECT_EQ(dc.Fetch({&col}), 0);
    EXPECT_EQ(col, "BOYS_ENR");
    EXPECT_EQ(dc.Fetch({&col}), 100);
    EXPECT_EQ(dc.Close(), 0);

    // The cursor takes whatever the area holds when it opens.
    EXPECT_EQ(sqlsa.Prepare(tran, "SELECT COUNT(*) FROM QRYCOL"), 0);
    long n = 0;
    ASSERT_EQ(dc.Open(), 0);
    EXPECT_EQ(dc.Fetch({&n}), 0);
    EXPECT_EQ(n, 1);
    dc.Close();

    // A text that does not parse fails at Prepare already, before a cursor opens or Execute runs.
    EXPECT_EQ(sqlsa.Prepare(tran, "SELECT FROM"), -1);
    EXPECT_NE(tran.SQLErrText.find("syntax error"), std::string::npos);
    // The area also takes a statement that returns no rows. Such a statement is run with Execute
    // and its values, not through the cursor.
    EXPECT_EQ(sqlsa.Prepare(tran, "INSERT INTO QRYCOL VALUES (?, ?)"), 0);
    EXPECT_EQ(sqlsa.Execute({"Girls", "GIRLS_ENR"}), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QRYCOL"), "2");
}

TEST_P(OnBothDrivers, DisconnectEndsOpenCursors) {
    exec("CREATE TABLE t (a NUMBER)");
    exec("INSERT INTO t VALUES (1)");
    Cursor c = tran.Declare("SELECT a FROM t");
    ASSERT_EQ(c.Open(), 0);
    ASSERT_EQ(tran.Disconnect(), 0);
    long a = 0;
    // The cursor answers -1 and not 100, so a loop cut off by Disconnect does not look as if it
    // had read all rows.
    EXPECT_EQ(c.Fetch({&a}), -1);
    EXPECT_FALSE(c.IsOpen());
    {
        // A cursor that outlives its transaction is harmless.
        auto t2 = std::make_unique<Transaction>();
        same_login(*t2);
        ASSERT_EQ(t2->Connect(), 0);
        Cursor c2 = t2->Declare("SELECT a FROM t");
        ASSERT_EQ(c2.Open(), 0);
        // Destroys the transaction while c2 is still open. The Fetch that follows must notice this
        // and fail rather than reach into the destroyed object.
        t2.reset();
        EXPECT_EQ(c2.Fetch({&a}), -1);
    }
}

// ---- the server's login ----------------------------------------------------------

TEST(ServerLogin, ARefusedLoginGivesTheServersTextAndNeverThePassword) {
    const TestServer& server = test_server();
    if (!server.skip.empty()) GTEST_SKIP() << "database server: " << server.skip;
    // The first two logins are refused by the server, for a wrong password and for an unknown
    // user. The last two hold the password in the DSN itself, once as a keyword and once in the
    // URL form. The URL takes its host from conninfo, which has to begin with "host=" (five
    // characters) and go on to a blank: "host=/tmp/x port=1" gives "/tmp/x".
    const struct {
        std::string dsn, user, password, says;
    } cases[] = {
        {server.conninfo, server.user, "wrong-" + server.password,
         "password authentication failed"},
        {server.conninfo, "nobody_here", server.password, "password authentication failed"},
        // A password inside the server text would be shown and kept with it.
        {server.conninfo + " password=" + server.password, server.user, "",
         "must not hold a password"},
        {"postgresql://" + server.user + ":" + server.password +
             "@/postgres?host=" + server.conninfo.substr(5, server.conninfo.find(' ') - 5),
         server.user, "", "must not hold a password"},
    };
    for (const auto& c : cases) {
        Transaction t;
        t.DBParm = "Connectstring='DSN=" + c.dsn + "'";
        t.LogID = c.user;
        t.LogPass = c.password;
        EXPECT_EQ(t.Connect(), -1) << c.dsn;
        EXPECT_FALSE(t.IsConnected());
        EXPECT_NE(t.SQLErrText.find(c.says), std::string::npos) << t.SQLErrText;
        // The wrong password contains the right one, so this search would also find the wrong one
        // if it were quoted.
        EXPECT_EQ(t.SQLErrText.find(server.password), std::string::npos) << t.SQLErrText;
    }
    // The right login connects; ServerName serves when the DSN is empty.
    Transaction t;
    t.ServerName = server.conninfo;
    t.LogID = server.user;
    t.LogPass = server.password;
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText;
    long one = 0;
    EXPECT_EQ(t.SelectInto("SELECT 1", {}, {&one}), 0) << t.SQLErrText;
    EXPECT_EQ(one, 1);
    EXPECT_EQ(t.Disconnect(), 0);
}

TEST(ServerLogin, ALostConnectionFailsLoudlyAndNeverReconnectsWithoutThePendingWork) {
    const TestServer& server = test_server();
    if (!server.skip.empty()) GTEST_SKIP() << "database server: " << server.skip;
    Transaction t;
    t.ServerName = server.conninfo;
    t.LogID = server.user;
    t.LogPass = server.password;
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText;
    // A temporary table lives as long as its session. After a silent reconnect it would be gone
    // along with the pending row, which makes such a reconnect visible.
    ASSERT_EQ(t.ExecuteImmediate("CREATE TEMPORARY TABLE lost (a NUMBER)"), 0) << t.SQLErrText;
    ASSERT_EQ(t.ExecuteImmediate("INSERT INTO lost VALUES (1)"), 0) << t.SQLErrText;
    long pid = 0;
    // Asks over the connection under test, so this is the number of the very server process that
    // serves it.
    ASSERT_EQ(t.SelectInto("SELECT pg_backend_pid()", {}, {&pid}), 0) << t.SQLErrText;
    ASSERT_EQ(server_admin("postgres", "SELECT pg_terminate_backend(" + std::to_string(pid) + ")"),
              "");
    // The first attempt discovers that the connection is gone, the second starts out knowing it.
    // Both must fail, and the full text is checked after the second.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t.ExecuteImmediate("INSERT INTO lost VALUES (2)"), -1);
        EXPECT_FALSE(t.SQLErrText.empty());
    }
    EXPECT_NE(t.SQLErrText.find("connection to the database server is lost"), std::string::npos)
        << t.SQLErrText;
    // The insert was lost with the session, so Commit must not report success for it.
    EXPECT_EQ(t.Commit(), -1);
}

// Whatever the program was doing when the connection went (writing,
// committing, reading, loading), the text begins the same way.
TEST(ServerLogin, EveryOperationThatMeetsALostConnectionSaysItTheSameWay) {
    const TestServer& server = test_server();
    if (!server.skip.empty()) GTEST_SKIP() << "database server: " << server.skip;
    // Compared as the beginning of the text; what follows it may differ from one operation to the
    // next.
    const std::string lead =
        "The connection to the database server is lost (what was not committed is gone); "
        "connect again: ";
    const struct {
        const char* what;
        bool pending;  // a write waits for COMMIT when the connection goes
        bool auto_commit;
        std::function<long(Transaction&)> run;
    } cases[] = {
        {"a write opening the transaction", false, false,
         [](Transaction& t) { return t.ExecuteImmediate("INSERT INTO lost VALUES (2)"); }},
        {"a write in the transaction", true, false,
         [](Transaction& t) { return t.ExecuteImmediate("UPDATE lost SET a = 3"); }},
        {"a write with AutoCommit", false, true,
         [](Transaction& t) { return t.ExecuteImmediate("DELETE FROM lost"); }},
        {"a table made", true, false,
         [](Transaction& t) {
             return t.ExecuteImmediate("CREATE TEMPORARY TABLE more (a NUMBER)");
         }},
        {"a commit", true, false, [](Transaction& t) { return t.Commit(); }},
        {"a rollback", true, false, [](Transaction& t) { return t.Rollback(); }},
        {"a read", false, false,
         [](Transaction& t) {
             long n = 0;
             return t.SelectInto("SELECT COUNT(*) FROM lost", {}, {&n});
         }},
        {"a cursor", true, false,
         [](Transaction& t) {
             Cursor c = t.Declare("SELECT a FROM lost");
             return c.Open();
         }},
        {"a description", false, false,
         [](Transaction& t) {
             std::vector<ColumnInfo> cols;
             std::string err;
             // The result comes as a bool and its text in err, unlike the other cases, so the
             // status is read from the transaction to give the same kind of answer.
             t.describe_select("SELECT a FROM lost", cols, err);
             return t.SQLCode;
         }},
        {"a bulk read", false, false,
         [](Transaction& t) {
             return t.retrieve("SELECT a FROM lost", {}, [](const RowReader&) { return true; });
         }},
        {"a bulk load", false, false,
         [](Transaction& t) {
             BulkInsert load(t, "LOST", {"A"});
             // The load may notice the loss when a row is added or not until it finishes. Either
             // way the case returns the code of the step that failed.
             if (load.add({7}) != 0) return t.SQLCode;
             return load.finish();
         }},
    };
    for (const auto& c : cases) {
        // A new connection for each case, as the one before was ended by the server.
        Transaction t;
        t.ServerName = server.conninfo;
        t.LogID = server.user;
        t.LogPass = server.password;
        ASSERT_EQ(t.Connect(), 0) << t.SQLErrText;
        ASSERT_EQ(t.ExecuteImmediate("CREATE TEMPORARY TABLE lost (a NUMBER)"), 0) << t.SQLErrText;
        ASSERT_EQ(t.ExecuteImmediate("INSERT INTO lost VALUES (1)"), 0) << t.SQLErrText;
        // Cases that are not pending start with no write waiting. The temporary table and its row
        // survive this commit, so the statements would work if the connection did.
        if (!c.pending) ASSERT_EQ(t.Commit(), 0) << t.SQLErrText;
        // Set after the preparation, so the setup runs under the same rules in each case.
        t.AutoCommit = c.auto_commit;
        long pid = 0;
        ASSERT_EQ(t.SelectInto("SELECT pg_backend_pid()", {}, {&pid}), 0) << t.SQLErrText;
        // The second argument makes the server wait, for at most 10000 milliseconds, until the
        // process has ended. Without the wait c.run could still reach it and succeed.
        ASSERT_EQ(server_admin("postgres",
                               "SELECT pg_terminate_backend(" + std::to_string(pid) + ", 10000)"),
                  "");
        EXPECT_EQ(c.run(t), -1) << c.what;
        EXPECT_EQ(t.SQLErrText.rfind(lead, 0), 0u) << c.what << ": " << t.SQLErrText;
    }
}

// ---- describe and bulk retrieval ------------------------------------------------------

TEST_P(OnBothDrivers, DescribeSelectGivesNamesAndTypes) {
    exec(
        "CREATE TABLE m (SchCode VARCHAR2(11), Boys NUMBER(6), Ratio NUMBER(5,2), N NUMBER, Reg "
        "DATE)");
    // One row is there so that a DELETE or an aggregate that really ran would show in the count
    // further down.
    exec("INSERT INTO m VALUES ('09010100101', 10, 1.5, 2, SYSDATE)");
    std::vector<ColumnInfo> cols;
    std::string err;
    ASSERT_TRUE(
        tran.describe_select("SELECT SchCode, Boys AS b, Ratio, N, Reg, substr(SchCode,1,4) "
                             "District_Code, COUNT(*) FROM m GROUP BY SchCode, Boys, Ratio, N, Reg",
                             cols, err))
        << err;
    std::vector<std::string> got;
    // Name and type are joined into one text each, so that a single comparison covers the whole
    // list and its order.
    for (const auto& c : cols) got.push_back(c.name + ":" + c.type);
    std::vector<std::string> expected = {
        "SchCode:char(11)",        "b:decimal(0)",   "Ratio:decimal(2)", "N:number", "Reg:date",
        "District_Code:char(255)", "COUNT(*):number"};
    // The last name is replaced before both lists are put in lower case, so the remaining names
    // and types still have to agree with those of the embedded file.
    if (on_server()) {
        // The server folds unquoted names to lower case and names a call by
        // its function.
        expected.back() = "count:decimal(0)";
        for (auto& e : expected) e = rt::Lower(e);
        for (auto& g : got) g = rt::Lower(g);
    }
    EXPECT_EQ(got, expected);
    // The size comes from NUMBER(6) in the table and survives the alias b.
    EXPECT_EQ(cols[1].size, 6);
    EXPECT_EQ(cols[2].scale, 2);

    EXPECT_FALSE(tran.describe_select("SELECT nope FROM m", cols, err));
    EXPECT_TRUE(no_such(err, "column")) << err;
    // The text is valid SQL on an existing table, so the refusal is due to its not being a SELECT.
    EXPECT_FALSE(tran.describe_select("DELETE FROM m", cols, err));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM m"), "1");  // describing ran nothing
    EXPECT_FALSE(tran.describe_select("3dw_pivot", cols, err));
    // A statement stacked behind the SELECT is refused, not described.
    EXPECT_FALSE(tran.describe_select("SELECT N FROM m; DELETE FROM m", cols, err));
    EXPECT_NE(err.find("ORA-00911"), std::string::npos) << err;
    // After the ';' there is nothing but a comment, which counts as nothing more to run.
    EXPECT_TRUE(tran.describe_select("SELECT N FROM m; -- done", cols, err)) << err;
    // Only a SELECT: the engine's PRAGMA reads rows too, but is none.
    if (!on_server()) {
        EXPECT_FALSE(tran.describe_select("PRAGMA table_info(m)", cols, err));
    }
    EXPECT_TRUE(tran.describe_select("WITH x AS (SELECT N FROM m) SELECT N FROM x", cols, err))
        << err;
    EXPECT_TRUE(tran.describe_select("SELECT N FROM m UNION SELECT N FROM m", cols, err)) << err;
}

TEST_P(OnBothDrivers, RetrieveHandsOverTypedCells) {
    exec("CREATE TABLE r (i NUMBER, d NUMBER, s VARCHAR2(10))");
    exec("INSERT INTO r VALUES (1, 0.5, 'a')");
    exec("INSERT INTO r VALUES (2, NULL, 'b')");
    exec("INSERT INTO r VALUES (3, 1.5, 'c')");
    std::vector<ColumnInfo> cols;
    std::string seen;
    long rc = tran.retrieve(
        "SELECT i, d, s FROM r WHERE i >= ? ORDER BY i", {2},
        [&](const RowReader& row) {
            EXPECT_EQ(row.column_count(), 3);
            seen += std::to_string(row.integer(0)) + ",";
            // The type is asked before the number is read, so a null is told apart from a stored
            // 0.
            seen += row.type(1) == CellType::Null ? "null" : std::to_string(row.real(1));
            seen += "," + std::string(row.text(2)) + ";";
            return true;
        },
        &cols);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(tran.SQLNRows, 2);
    // The bound 2 leaves out row 1, in line with the two rows in SQLNRows. std::to_string writes
    // six decimals, so 1.5 appears as 1.500000.
    EXPECT_EQ(seen, "2,null,b;3,1.500000,c;");
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[2].type, "char(10)");

    int calls = 0;
    // Returning false ends the retrieval. The first call gives 1 < 2 and goes on, the second gives
    // 2 < 2 and stops, so the third row is not handed over.
    tran.retrieve("SELECT i FROM r", {}, [&](const RowReader&) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(tran.retrieve("SELECT x FROM r", {}, [](const RowReader&) { return true; }), -1);
    // Retrieval only reads: a writing statement that returns rows is refused and runs nothing.
    EXPECT_EQ(tran.retrieve("DELETE FROM r RETURNING i", {}, [](const RowReader&) { return true; }),
              -1);
    EXPECT_EQ(tran.retrieve("PRAGMA foreign_keys", {}, [](const RowReader&) { return true; }), -1);
    EXPECT_NE(tran.SQLErrText.find("not a SELECT"), std::string::npos) << tran.SQLErrText;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM r"), "3");
}

// ---- statements that write on a read path, stacked statements ----------------

TEST_P(OnBothDrivers, ACursorDoesNotRunAStatementThatWrites) {
    exec("CREATE TABLE t (a NUMBER)");
    exec("INSERT INTO t VALUES (1)");
    exec("INSERT INTO t VALUES (2)");
    // Makes the two rows permanent. The Rollback at the end can then bring back a deleted row
    // without taking the inserts as well.
    exec("COMMIT");
    ASSERT_FALSE(tran.AutoCommit);
    long a = 0;
    Cursor c = tran.Declare("DELETE FROM t RETURNING a");
    EXPECT_EQ(c.Open(), -1);
    EXPECT_EQ(tran.SQLErrText, "ORA-00900: invalid SQL statement: a cursor needs a SELECT");
    EXPECT_EQ(c.Fetch({&a}), -1);
    StagingArea sa;
    // Prepare accepts the statement, because the area may also be used for Execute. The refusal
    // comes when a cursor is opened on it.
    ASSERT_EQ(sa.Prepare(tran, "UPDATE t SET a = a + 10 RETURNING a"), 0);
    DynamicCursor dc(sa);
    EXPECT_EQ(dc.Open(), -1);
    // Two rows with the sum 1 + 2 = 3, as inserted. Had the UPDATE run, the sum would be 23; had
    // the DELETE run, no row would be left.
    EXPECT_EQ(scalar("SELECT count(*) || '/' || sum(a) FROM t"), "2/3");
    // SELECT INTO runs it within the transaction: Rollback brings the row back.
    EXPECT_EQ(tran.SelectInto("DELETE FROM t WHERE a = 1 RETURNING a", {}, {&a}), 0)
        << tran.SQLErrText;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM t"), "1");
    EXPECT_EQ(tran.Rollback(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM t"), "2");
}

TEST_P(OnBothDrivers, CommitOrRollbackWithMoreStatementsIsRefusedWhole) {
    exec("CREATE TABLE t (a NUMBER)");
    exec("INSERT INTO t VALUES (1)");
    // END is another word for COMMIT in both engines. The other forms vary the case, put a blank
    // before the ';' and place an empty statement before the rest.
    for (const char* text : {"COMMIT; DELETE FROM t", "ROLLBACK; DELETE FROM t",
                             "END; DELETE FROM t", "commit ;delete from t;", "COMMIT;;x"}) {
        EXPECT_EQ(tran.ExecuteImmediate(text), -1) << text;
        EXPECT_NE(tran.SQLErrText.find("a ';' ends the statement"), std::string::npos)
            << tran.SQLErrText;
        EXPECT_EQ(tran.SQLDBCode, 911);
    }
    // Nothing ran: the insert is still pending, not committed nor rolled back.
    EXPECT_EQ(scalar("SELECT count(*) FROM t"), "1");
    // The ';' here stands inside a comment, so it ends nothing and the ROLLBACK is carried out.
    EXPECT_EQ(tran.ExecuteImmediate("ROLLBACK -- undo; the insert"), 0) << tran.SQLErrText;
    EXPECT_EQ(scalar("SELECT count(*) FROM t"), "0");
    exec("INSERT INTO t VALUES (2)");
    EXPECT_EQ(tran.ExecuteImmediate("COMMIT;"), 0) << tran.SQLErrText;
    // Succeeds with nothing to undo: the row was committed by the line before and stays.
    EXPECT_EQ(tran.Rollback(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM t"), "1");
}

// ---- which files open, and how ---------------------------------------------------

namespace {

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A file written by the engine directly, as another program would.
void raw_database(const std::string& path, const char* sql) {
    // A failed ASSERT leaves just this function, not the test that called it. The caller goes on
    // and fails at its own checks.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

std::string journal_mode(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
    // The text belongs to the statement and is gone once that is finalized, so it is copied into
    // mode first. The statement in turn has to be finalized before sqlite3_close, which refuses to
    // close while one is left.
    std::string mode = sqlite3_step(st) == SQLITE_ROW
                           ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                           : "?";
    sqlite3_finalize(st);
    sqlite3_close(db);
    return mode;
}

}  // namespace

TEST_F(TransactionTest, FilesThatAreNoTelvaneDatabaseAreRefusedUntouched) {
    const std::string empty = (dir_ / "empty.db").string();
    const std::string foreign = (dir_ / "foreign.db").string();
    // Opening and closing the stream is enough to leave a file of zero bytes.
    std::ofstream(empty).close();
    raw_database(foreign, "CREATE TABLE notes (x TEXT); INSERT INTO notes VALUES ('mine')");
    // Taken before Connect and compared afterwards, so that even a changed header byte would show,
    // not just a changed table.
    const std::string foreign_before = file_bytes(foreign);
    for (const auto& [path, why] :
         {std::pair{empty, "the file is empty"}, std::pair{foreign, "it has no Telvane tables"}}) {
        Transaction t;
        t.ServerName = path;
        EXPECT_EQ(t.Connect(), -1) << path;
        EXPECT_EQ(t.SQLErrText, path + " is not a Telvane database: " + why + ".");
        EXPECT_FALSE(t.IsConnected());
    }
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    EXPECT_EQ(file_bytes(foreign), foreign_before);
    // Turning the file to WAL would be a change too, and a -wal file beside it would be its trace.
    EXPECT_FALSE(std::filesystem::exists(foreign + "-wal"));
}

TEST_F(TransactionTest, ConnectKeepsTheJournalModeTheFileHas) {
    // A Telvane database from before the header mark, in rollback-journal mode.
    const std::string older = (dir_ / "older.db").string();
    // A new SQLite file uses a rollback journal unless told otherwise. The table QRYCOL sets this
    // file apart from the one refused above, which held just notes.
    raw_database(older, "CREATE TABLE QRYCOL (PBC_CNAM VARCHAR2(30))");
    Transaction t;
    t.ServerName = older;
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText;
    ASSERT_EQ(t.ExecuteImmediate("INSERT INTO QRYCOL VALUES ('X')"), 0) << t.SQLErrText;
    ASSERT_EQ(t.Disconnect(), 0);
    // Asked after a write and a Disconnect, so neither connecting nor writing moved the file to
    // WAL.
    EXPECT_EQ(journal_mode(older), "delete");
    // New files are WAL and stay so.
    ASSERT_EQ(tran.Disconnect(), 0);
    EXPECT_EQ(journal_mode(path_), "wal");
    ASSERT_EQ(tran.Connect(), 0);
}

TEST_F(TransactionTest, AWalDatabaseInAReadOnlyFolderOpensForReading) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only file system needs root";
    const std::string mnt = (dir_ / "ro").string();
    std::filesystem::create_directories(mnt);
    // Root passes the permission bits of a folder but not a file system mounted read-only, so a
    // small one is mounted for this test.
    ASSERT_EQ(::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m"), 0);
    const std::string db = mnt + "/school.db";
    std::string err;
    ASSERT_TRUE(Transaction::create_database(db, &err)) << err;
    {
        Transaction w;
        // Its own block, so that w is disconnected and destroyed before the remount. A file still
        // open for writing would make the remount fail, and closing the last connection moves the
        // WAL contents into the database file.
        w.ServerName = db;
        ASSERT_EQ(w.Connect(), 0) << w.SQLErrText;
        ASSERT_EQ(w.ExecuteImmediate("CREATE TABLE t (a NUMBER)"), 0);
        ASSERT_EQ(w.ExecuteImmediate("INSERT INTO t VALUES (7)"), 0);
        ASSERT_EQ(w.Disconnect(), 0);
    }
    ASSERT_EQ(journal_mode(db), "wal");
    // From here on no -wal or -shm file can be created beside the database, so the connection has
    // to manage without making them.
    ASSERT_EQ(::mount("tmpfs", mnt.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    Transaction ro;
    ro.ServerName = db;
    EXPECT_EQ(ro.Connect(), 0) << ro.SQLErrText;
    long n = 0;
    EXPECT_EQ(ro.SelectInto("SELECT a FROM t", {}, {&n}), 0) << ro.SQLErrText;
    EXPECT_EQ(n, 7);
    EXPECT_EQ(ro.ExecuteImmediate("INSERT INTO t VALUES (8)"), -1);
    EXPECT_NE(ro.SQLErrText.find("readonly"), std::string::npos) << ro.SQLErrText;
    // Lets go of the file before the file system is unmounted; the mount has to be gone before its
    // folder can be removed.
    ro.Disconnect();
    ::umount2(mnt.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace rt::db::testing

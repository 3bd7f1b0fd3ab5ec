// What a statement text, a removed file and many programs at once cannot do
// to a connection, and the failures' words on both drivers.

#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/runtime/db/db_fixture.h"
#include "tests/runtime/db/server_fixture.h"

namespace rt::db::testing {
namespace {

using SessionSafety = DriverTest;
TELVANE_BOTH_DRIVERS(SessionSafety);
using FileSafety = DbTest;

// A NUL would end the text where the engine reads it: the rest of the
// statement (here the second condition) would silently go.
TEST_P(SessionSafety, AStatementHoldingANulIsRefusedOnEveryPath) {
    exec("CREATE TABLE nt (a NUMBER, b VARCHAR2(5))");
    exec("INSERT INTO nt VALUES (1, 'x')");
    exec("INSERT INTO nt VALUES (1, 'y')");
    ASSERT_EQ(tran.Commit(), 0);
    const std::string del("DELETE FROM nt WHERE a = 1\0 AND b = 'x'", 39);
    const std::string sel("SELECT a FROM nt WHERE a = 1\0 AND b = 'x'", 41);
    const char* kRefused = "ORA-00911: invalid character: the statement holds a NUL character";
    EXPECT_EQ(tran.ExecuteImmediate(del), -1);
    EXPECT_EQ(tran.SQLErrText, kRefused);
    EXPECT_EQ(tran.SQLDBCode, 911);
    long n = 0;
    EXPECT_EQ(tran.SelectInto(sel, {}, {&n}), -1);
    EXPECT_EQ(tran.SQLErrText, kRefused);
    Cursor c = tran.Declare(sel);
    EXPECT_EQ(c.Open(), -1);
    EXPECT_EQ(tran.SQLErrText, kRefused);
    StagingArea sa;
    EXPECT_EQ(sa.Prepare(tran, del), -1);
    EXPECT_EQ(tran.SQLErrText, kRefused);
    EXPECT_EQ(sa.Execute(), -1);
    std::vector<ColumnInfo> cols;
    std::string err;
    EXPECT_FALSE(tran.describe_select(sel, cols, err));
    EXPECT_EQ(err, kRefused);
    EXPECT_EQ(tran.retrieve(sel, {}, [](const RowReader&) { return true; }), -1);
    EXPECT_EQ(tran.SQLErrText, kRefused);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM nt"), "2");
}

// What a read (retrieve, a cursor, SELECT INTO, and so the custom-query
// windows' Show and Execute) runs can neither write nor change the session,
// within a transaction or outside one: the embedded file has no function
// that could, and the server runs the read in a read-only scope that is
// undone after it.
TEST_P(SessionSafety, AReadNeitherWritesNorChangesTheSession) {
    exec("CREATE TABLE rd (a NUMBER)");
    if (on_server()) {
        // Functions of the database that write or change a setting, as a
        // user's stored query could reach them.
        ASSERT_EQ(server_admin(db_,
                               "CREATE FUNCTION public.writes() RETURNS int LANGUAGE sql AS "
                               "'INSERT INTO rd VALUES (99) RETURNING 1';"
                               "CREATE FUNCTION public.resets() RETURNS text LANGUAGE sql AS "
                               "$$SELECT pg_catalog.set_config('search_path', 'pg_catalog', "
                               "false)$$"),
                  "");
    }
    const char* reads[] = {
        "SELECT lo_from_bytea(0, 'x') FROM DUAL",
        "SELECT set_config('search_path', 'pg_catalog', false) FROM DUAL",
        "SELECT \"set_config\"('search_path', 'pg_catalog', false) FROM DUAL",
        "SELECT writes() FROM DUAL",
        "SELECT 1 AS a INTO rd_made FROM DUAL",
    };
    enum class Path { Retrieve, Cursor, SelectInto, Execute };
    // The session as it was: later statements find the tables and the
    // program's functions, and nothing was written.
    auto unchanged = [&](const std::string& what) {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM rd WHERE a = 99"), "0") << what;
        EXPECT_EQ(scalar("SELECT NVL(MAX(a), 0) FROM rd"), "0") << what;
        if (on_server()) {
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM pg_largeobject_metadata"), "0") << what;
            EXPECT_EQ(scalar("SELECT current_setting('search_path') FROM DUAL"),
                      "public, pg_catalog")
                << what;
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'RD_MADE'"),
                      "0")
                << what;
        }
    };
    for (bool in_transaction : {false, true}) {
        for (const char* sql : reads) {
            for (Path path : {Path::Retrieve, Path::Cursor, Path::SelectInto, Path::Execute}) {
                const std::string what = std::string(sql) + " (path " + std::to_string(int(path)) +
                                         (in_transaction ? ", in a transaction)" : ")");
                if (in_transaction) exec("INSERT INTO rd VALUES (0)");
                long rc = 0;
                std::string v, err;
                if (path == Path::Retrieve) {
                    rc = tran.retrieve(sql, {}, [](const RowReader&) { return true; });
                } else if (path == Path::Cursor) {
                    Cursor c = tran.Declare(sql);
                    rc = c.Open();
                    if (rc == 0) rc = c.Fetch({&v});
                    err = tran.SQLErrText;
                    if (c.IsOpen()) c.Close();
                } else if (path == Path::SelectInto) {
                    rc = tran.SelectInto(sql, {}, {&v});
                } else {
                    rc = tran.ExecuteImmediate(sql);
                }
                if (path != Path::Cursor) err = tran.SQLErrText;
                // A large object the server makes in a read-only transaction
                // goes with the read's scope; the rest are refused.
                if (!on_server() || std::string(sql).find("lo_from") == std::string::npos) {
                    EXPECT_EQ(rc, -1) << what;
                    EXPECT_FALSE(err.empty()) << what;
                }
                // The transaction's own write is still there, and commits.
                if (in_transaction) {
                    EXPECT_EQ(scalar("SELECT COUNT(*) FROM rd"), "1") << what;
                    EXPECT_EQ(tran.Rollback(), 0) << what << ": " << tran.SQLErrText;
                }
                unchanged(what);
            }
        }
    }
    if (on_server()) {
        // A function that only changes a setting is not refused by its name:
        // its change is undone with the read's scope.
        for (bool in_transaction : {false, true}) {
            if (in_transaction) exec("INSERT INTO rd VALUES (0)");
            EXPECT_EQ(scalar("SELECT resets() FROM DUAL"), "pg_catalog");
            Cursor c = tran.Declare("SELECT resets() FROM DUAL");
            std::string v;
            EXPECT_EQ(c.Open(), 0) << tran.SQLErrText;
            EXPECT_EQ(c.Fetch({&v}), 0) << tran.SQLErrText;
            c.Close();
            EXPECT_EQ(scalar("SELECT current_setting('search_path') FROM DUAL"),
                      "public, pg_catalog");
            if (in_transaction) {
                EXPECT_EQ(tran.Commit(), 0) << tran.SQLErrText;
                EXPECT_EQ(scalar("SELECT COUNT(*) FROM rd"), "1");
            }
        }
    }
    // Plain reads still read, and a cursor still reads on over batches.
    exec("DELETE FROM rd");
    for (int i = 1; i <= 3000; ++i) exec("INSERT INTO rd VALUES (?)", {i});
    Cursor c = tran.Declare("SELECT a FROM rd ORDER BY a");
    ASSERT_EQ(c.Open(), 0) << tran.SQLErrText;
    long n = 0, last = 0, count = 0;
    while (c.Fetch({&n}) == 0) {
        ++count;
        last = n;
        if (count == 1500) exec("UPDATE rd SET a = a WHERE a = 1");  // a write inside the loop
    }
    EXPECT_EQ(count, 3000);
    EXPECT_EQ(last, 3000);
    EXPECT_EQ(tran.Commit(), 0);
}

// The server's client library keeps the login's password while connected:
// no core file may be written meanwhile. A file has no password to keep.
TEST_P(SessionSafety, NoCoreFileWhileAServerLoginIsHeld) {
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), on_server() ? 0 : 1);
    ASSERT_EQ(tran.Disconnect(), 0);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    ASSERT_EQ(tran.Connect(), 0) << tran.SQLErrText;
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), on_server() ? 0 : 1);
    // A refused login holds nothing either.
    Transaction refused;
    same_login(refused);
    refused.LogPass = "not the password";
    if (on_server()) {
        tran.Disconnect();
        EXPECT_EQ(refused.Connect(), -1);
        EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    }
}

// The common failures read the same on both drivers, in Oracle's numbers,
// with the database's own detail after them.
TEST_P(SessionSafety, CommonFailuresSpeakOraclesWords) {
    exec("CREATE TABLE ew (a NUMBER)");
    const struct {
        const char* sql;
        long code;
        const char* head;  // the text begins so
    } cases[] = {
        {"SELECT a FROM no_such", 942, "ORA-00942: table or view does not exist: NO_SUCH"},
        {"DELETE FROM no_such", 942, "ORA-00942: table or view does not exist: NO_SUCH"},
        {"SELECT nope FROM ew", 904, "ORA-00904: invalid identifier: NOPE"},
        {"UPDATE ew SET nope = 1", 904, "ORA-00904: invalid identifier: "},
        {"INSERT INTO ew (nope) VALUES (1)", 904, "ORA-00904: invalid identifier: "},
        {"CREATE TABLE ew (b NUMBER)", 955,
         "ORA-00955: name is already used by an existing object ("},
        {"SELECT a FROM ew WHERE a =", 936, "ORA-00936: missing expression: "},
        {"SELEC a FROM ew", 900, "ORA-00900: invalid SQL statement: "},
        {"SELECT a FROM ew WHERE a = = 1", 900, "ORA-00900: invalid SQL statement: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tran.ExecuteImmediate(c.sql), -1) << c.sql;
        EXPECT_EQ(tran.SQLDBCode, c.code) << c.sql << ": " << tran.SQLErrText;
        EXPECT_EQ(tran.SQLErrText.rfind(c.head, 0), 0u) << c.sql << ": " << tran.SQLErrText;
    }
    // The database's own words follow the number.
    tran.ExecuteImmediate("SELEC a FROM ew");
    EXPECT_NE(tran.SQLErrText.find("syntax error"), std::string::npos) << tran.SQLErrText;
    tran.ExecuteImmediate("UPDATE ew SET nope = 1");
    EXPECT_NE(tran.SQLErrText.find("NOPE"), std::string::npos) << tran.SQLErrText;
}

// The file was deleted under the connection: the engine would write into
// the unlinked file and answer 0, and the rows would go with it.
TEST_F(FileSafety, ACommitToARemovedFileFailsAndSaysSo) {
    exec("CREATE TABLE rm (a NUMBER)");
    exec("INSERT INTO rm VALUES (1)");
    ASSERT_EQ(tran.Commit(), 0);
    exec("INSERT INTO rm VALUES (2)");
    std::filesystem::remove(path_);
    std::filesystem::remove(path_ + "-wal");
    std::filesystem::remove(path_ + "-shm");
    EXPECT_EQ(tran.Commit(), -1);
    EXPECT_NE(tran.SQLErrText.find("The database file " + path_ + " was removed while connected"),
              std::string::npos)
        << tran.SQLErrText;
    EXPECT_NE(tran.SQLErrText.find("rolled back"), std::string::npos) << tran.SQLErrText;
    // Statements that commit themselves, and the commit of a disconnect.
    EXPECT_EQ(tran.ExecuteImmediate("CREATE TABLE rm2 (a NUMBER)"), -1);
    EXPECT_NE(tran.SQLErrText.find("was removed"), std::string::npos) << tran.SQLErrText;
    tran.AutoCommit = true;
    EXPECT_EQ(tran.ExecuteImmediate("INSERT INTO rm VALUES (3)"), -1);
    EXPECT_NE(tran.SQLErrText.find("nothing was written"), std::string::npos) << tran.SQLErrText;
    tran.AutoCommit = false;
    exec("INSERT INTO rm VALUES (4)");
    EXPECT_EQ(tran.Disconnect(), -1);
    EXPECT_NE(tran.SQLErrText.find("was removed"), std::string::npos) << tran.SQLErrText;
    EXPECT_FALSE(tran.IsConnected());
}

TEST_F(FileSafety, ACommitToAFileReplacedUnderTheConnectionFails) {
    exec("CREATE TABLE rp (a NUMBER)");
    exec("INSERT INTO rp VALUES (1)");
    std::filesystem::rename(path_, path_ + ".old");
    std::string err;
    ASSERT_TRUE(Transaction::create_database(path_, &err)) << err;
    EXPECT_EQ(tran.Commit(), -1);
    EXPECT_NE(tran.SQLErrText.find("was removed"), std::string::npos) << tran.SQLErrText;
}

// Two programs connecting and disconnecting at once: one closing (and
// checkpointing) holds the file a moment, which the other's open waits out.
TEST_F(FileSafety, TwoProgramsConnectingAtOnceAllSucceed) {
    exec("CREATE TABLE QRYCOL (a NUMBER)");
    exec("INSERT INTO QRYCOL VALUES (1)");
    ASSERT_EQ(tran.Disconnect(), 0);
    constexpr int kConnects = 1000;
    auto run = [&] {
        int failed = 0;
        for (int i = 0; i < kConnects; ++i) {
            Transaction t;
            t.DBParm = tran.DBParm;
            if (t.Connect() != 0) {
                ++failed;
                continue;
            }
            long n = 0;
            if (t.SelectInto("SELECT COUNT(*) FROM QRYCOL", {}, {&n}) != 0) ++failed;
            t.Disconnect();
        }
        return failed;
    };
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(std::min(run(), 255));
    const int here = run();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "connects that failed in the other program";
    EXPECT_EQ(here, 0) << "connects that failed in this program";
}

}  // namespace
}  // namespace rt::db::testing

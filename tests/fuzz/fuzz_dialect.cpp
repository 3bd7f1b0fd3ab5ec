// The SQL dialect rewriter, and every read path that runs a statement text:
// describing, bulk retrieval, a cursor and a report's retrieval. None may
// change the database, whatever the text: its change counter never moves.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "runtime/db/dialect.h"
#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Built once per process and kept for all inputs. `tran` runs the statements under test, while
// `watcher` is opened read-only and is used just to observe, so neither count below can come from
// uncommitted work that `tran` alone can see.
struct Fixture {
    std::string path;
    rt::db::Transaction tran;
    sqlite3* watcher = nullptr;  // a second connection, to see every commit

    Fixture() {
        // The process id in the name lets several fuzz processes run side by side. The unlink
        // removes a file that an earlier process with the same id may have left.
        path = (std::filesystem::temp_directory_path() /
                ("telvane_fuzz_dialect_" + std::to_string(::getpid()) + ".db"))
                   .string();
        ::unlink(path.c_str());
        std::string err;
        FUZZ_CHECK(rt::db::Transaction::create_database(path, &err), err);
        tran.ServerName = path;
        FUZZ_CHECK(tran.Connect() == 0, tran.SQLErrText);
        for (const char* sql :
             {"CREATE TABLE t (code VARCHAR2(10), n NUMBER(6,2), d DATE)",
              "INSERT INTO t VALUES ('A', 1.5, SYSDATE)", "INSERT INTO t VALUES ('B', NULL, NULL)",
              "CREATE TABLE u (k NUMBER PRIMARY KEY, v VARCHAR2(20))",
              "INSERT INTO u VALUES (1, 'x')", "CREATE VIEW w AS SELECT code FROM t"})
            FUZZ_CHECK(tran.ExecuteImmediate(sql) == 0, tran.SQLErrText);
        // The watcher sees committed data only. Without this commit its count query would find no
        // tables and give -1 both before and after, so the row check would compare nothing.
        FUZZ_CHECK(tran.Commit() == 0, tran.SQLErrText);
        FUZZ_CHECK(
            sqlite3_open_v2(path.c_str(), &watcher, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
            "watcher");
    }
    // Both connections close before the files go. The -wal and -shm files are the ones SQLite
    // keeps beside a database in write-ahead mode.
    ~Fixture() {
        sqlite3_close(watcher);
        tran.Disconnect();
        for (const char* end : {"", "-wal", "-shm"}) ::unlink((path + end).c_str());
    }
    // PRAGMA data_version moves when another connection commits a change.
    long long version() {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(watcher, "PRAGMA data_version", -1, &st, nullptr);
        // A failed prepare leaves `st` null; stepping it then fails and the result is -1.
        // Finalizing a null statement does nothing.
        long long v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }
    // Packs both counts into one number: 2 rows in t and 1 in u give 201. Moving one row from t to
    // u would give 102, where a plain sum would stay at 3. Changed values leave this number alone,
    // and version() catches those.
    long long rows() {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(watcher,
                           "SELECT (SELECT count(*) FROM t) * 100 + (SELECT count(*) FROM u)", -1,
                           &st, nullptr);
        long long v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fx;
    const std::string sql(reinterpret_cast<const char*>(data), size);
    auto tokens = rt::db::dialect::tokenize(sql);
    std::string joined;
    for (const auto& t : tokens) joined += t.text;
    // Each byte of the input, blanks and malformed pieces included, has to land in exactly one
    // token, in order.
    FUZZ_CHECK(joined == sql, "the tokens are the text");
    (void)rt::db::dialect::rewrite(sql);

    // Taken for each input, before any read path runs, as the baseline for the two checks after
    // the commit.
    const long long version = fx.version(), rows = fx.rows();
    std::vector<rt::db::ColumnInfo> cols;
    std::string err;
    fx.tran.describe_select(sql, cols, err);
    long n = 0;
    // The callback answers false at the 1000th row, which bounds a recursive query that would
    // yield rows without end. The cursor loop below has the same limit.
    fx.tran.retrieve(sql, {}, [&](const rt::db::RowReader&) { return ++n < 1000; });
    rt::db::Cursor c = fx.tran.Declare(sql);
    if (c.Open() == 0) {
        rt::Value v;
        for (int i = 0; i < 1000 && c.Fetch({&v}) == 0; ++i) {
        }
        c.Close();
    }
    std::string syntax = rt::report::SyntaxFromSQL(fx.tran, sql, "", err);
    if (!syntax.empty()) {
        rt::report::Report r;
        if (r.Create(syntax, err) == 1) {
            r.SetTransObject(&fx.tran);
            r.Retrieve();
        }
    }
    // Whatever a read path left pending would show once committed.
    fx.tran.Commit();
    FUZZ_CHECK(fx.version() == version, "a read path changed the database: " + sql);
    FUZZ_CHECK(fx.rows() == rows, "a read path changed the rows: " + sql);
    return 0;
}

// Fetching from a PostgreSQL server: the Cursor API and the bulk path
// against psql's \copy of the same query to /dev/null, in the same run.
//   PGPASSWORD=... pg_fetch 'host=... dbname=... user=...' [rows]
// The database must allow creating a table; the password comes from libpq's
// own sources (PGPASSWORD, ~/.pgpass), never from the command line.

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/pg_peer.h"
#include "runtime/db/transaction.h"

namespace {

const char* const kProgram = "pg_fetch";
const char* const kQuery =
    "SELECT id, n1, n2, n3, r1, r2, t1, t2, code, t3 FROM pg_fetch_bench ORDER BY id";

}  // namespace

int main(int argc, char** argv) {
    bench::must(argc >= 2, "usage: pg_fetch SERVER-TEXT [rows]", kProgram);
    const std::string server = argv[1];
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    rt::db::Transaction tran;
    tran.DBParm = "Connectstring='DSN=" + server + "'";
    bench::must(tran.Connect() == 0, tran.SQLErrText, kProgram);
    tran.ExecuteImmediate("DROP TABLE pg_fetch_bench");
    bench::must(tran.ExecuteImmediate("CREATE TABLE pg_fetch_bench (id NUMBER(10), n1 NUMBER(10), "
                                      "n2 NUMBER(10), n3 NUMBER(10), r1 NUMBER, r2 NUMBER, "
                                      "t1 VARCHAR2(20), t2 VARCHAR2(20), code VARCHAR2(11), "
                                      "t3 VARCHAR2(30))") == 0,
                tran.SQLErrText, kProgram);
    bench::must(tran.run_server_script(
                    "INSERT INTO pg_fetch_bench SELECT g, g % 1000, g % 97, g * 3, g / 7.0, "
                    "g * 0.25, 'name ' || (g % 5000), 'town ' || (g % 300), "
                    "lpad((g % 99999999999)::text, 11, '0'), 'a somewhat longer text ' || g "
                    "FROM generate_series(1, " +
                    std::to_string(rows) + ") g") == 0,
                tran.SQLErrText, kProgram);
    // Vacuumed, so that the first round reads the pages as every other does.
    bench::must(tran.run_server_script("VACUUM (ANALYZE) pg_fetch_bench") == 0, tran.SQLErrText,
                kProgram);

    auto cursor_run = [&] {
        rt::db::Cursor c = tran.Declare(kQuery);
        bench::must(c.Open() == 0, tran.SQLErrText, kProgram);
        long id, n1, n2, n3;
        double r1, r2;
        std::string t1, t2, code, t3;
        long got = 0;
        while (c.Fetch({&id, &n1, &n2, &n3, &r1, &r2, &t1, &t2, &code, &t3}) == 0) ++got;
        bench::must(tran.SQLCode == 100, tran.SQLErrText, kProgram);
        bench::must(got == rows, "cursor rows", kProgram);
        c.Close();
    };
    auto bulk_run = [&] {
        long n = 0;
        bench::must(
            tran.retrieve(kQuery, {}, [&](const rt::db::RowReader&) { return ++n, true; }) == 0,
            tran.SQLErrText, kProgram);
        bench::must(n == rows, "retrieve rows", kProgram);
    };
    // The four take turns, so that a busy machine slows them alike; the best
    // of five rounds counts. psql's query may get parallel workers, which
    // the server never gives a cursor: psql as a cursor is the equal peer.
    double cursor = 1e30, bulk = 1e30, peer = 1e30, cursor_peer = 1e30;
    for (int round = 0; round < 5; ++round) {
        auto t0 = bench::Clock::now();
        cursor_run();
        cursor = std::min(cursor, bench::seconds_since(t0));
        t0 = bench::Clock::now();
        bulk_run();
        bulk = std::min(bulk, bench::seconds_since(t0));
        peer = std::min(peer, bench::psql_copy(server, kQuery, kProgram));
        cursor_peer = std::min(cursor_peer, bench::psql_copy(server, kQuery, kProgram, true));
    }
    std::printf(
        "| rows | path | telvane | psql \\copy | ratio | psql \\copy as a cursor | ratio | goal "
        "|\n");
    std::printf(
        "| %ld | cursor fetch, 10 columns | %.3f s | %.3f s | %.2f | %.3f s | %.2f | <= 1.3 |\n",
        rows, cursor, peer, cursor / peer, cursor_peer, cursor / cursor_peer);
    std::printf("| %ld | bulk retrieve, 10 columns | %.3f s | %.3f s | %.2f | %.3f s | %.2f | |\n",
                rows, bulk, peer, bulk / peer, cursor_peer, bulk / cursor_peer);
    // The rows must not pile up: the process's peak stays near what one batch takes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of this process: %.0f MB\n", usage.ru_maxrss / 1024.0);
    tran.ExecuteImmediate("DROP TABLE pg_fetch_bench");
    tran.Disconnect();
    return 0;
}

// School-level seeding (what opening variable generation at school level
// runs) on a database server, against libpq running the same statement.
//
//   PGPASSWORD=... pg_seed_level SERVER-TEXT [schools...]   (default 100,000)
//
// SERVER-TEXT names a database the benchmark may fill: the dialect script and
// the schema are installed when missing. For each size the master gets that
// many schools for 2000-01, made on the server from a series, and the school
// level table is emptied; no ANALYZE follows the load, so the planner works
// from stale or no statistics, as after a user's bulk load. Then:
//
//   first opening  the level table empty: every school gets its row;
//   next opening   nothing missing: no row is added (what every later
//                  opening of the window costs);
//
// each timed through seed_level_table (the statement, translated by the
// server driver, and its COMMIT) against PQexec of the same statement
// written for the server on a connection of its own with the driver's
// search_path (autocommitted), taking turns, best of three. The next opening is
// timed again after ANALYZE, and, once, with the earlier NOT IN form of the
// statement, cut off by statement_timeout after 120 s. Run it also with
// PGOPTIONS='-c work_mem=64kB' (both connections take it): the server then
// cannot hash the level table's codes, as on a large database.

#include <libpq-fe.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "data/demo.h"
#include "data/embedded.h"
#include "runtime/db/transaction.h"
#include "vargen/seed_level.h"
#include "vargen/vargen_text.h"

namespace {

using bench::Clock;
using bench::seconds_since;

const char* const kProgram = "pg_seed_level";

void must(bool ok, const std::string& what) {
    bench::must(ok, what, kProgram);
}

long count_of(rt::db::Transaction& tr, const std::string& table) {
    long n = -1;
    if (tr.SelectInto("SELECT COUNT(*) FROM " + table, {}, {&n}) != 0) return -1;
    return n;
}

// A libpq connection of its own, set up as the server driver sets its own.
struct Peer {
    PGconn* conn = nullptr;
    explicit Peer(const std::string& server) {
        conn = PQconnectdb(server.c_str());
        must(PQstatus(conn) == CONNECTION_OK, "peer: " + std::string(PQerrorMessage(conn)));
        run("SET search_path = public, pg_catalog");
    }
    ~Peer() { PQfinish(conn); }
    // Runs `sql`; false when the server refused it (the text in `error`).
    bool run(const std::string& sql, std::string* error = nullptr) {
        PGresult* r = PQexec(conn, sql.c_str());
        const bool ok =
            PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok && error) *error = PQresultErrorMessage(r);
        PQclear(r);
        if (!ok && !error) must(false, "peer: " + sql);
        return ok;
    }
    std::string value(const std::string& sql) {
        PGresult* r = PQexec(conn, sql.c_str());
        std::string v = PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : "?";
        PQclear(r);
        return v;
    }
    double timed(const std::string& sql) {
        auto t0 = Clock::now();
        run(sql);
        return seconds_since(t0);
    }
};

// The seeding as the server runs it: the program's statement with its
// names as the server driver writes them.
std::string server_form(const std::string& seed_sql) {
    std::string s;
    for (char c : seed_sql)
        if (c != '"') s += c;
    return s;
}

// The earlier statement: NOT IN over the level table's codes.
const char* kNotIn =
    "INSERT INTO KAVO2K_SCHVAR ( SCHCODE ,AC_YEAR ,DV1 ,DV2 ,DV3 ,DV4 ,DV5 ,DV6 ,DV7 ,DV8 ,DV9 "
    ",DV10 ,DV11 ,DV12 ,DV13 ,DV14 ,DV15 ,DV16 ,DV17 ,DV18 ,DV19 ,DV20 ) SELECT DISTINCT "
    "KAVO2K_MASTER.SCHCODE ,KAVO2K_MASTER.AC_YEAR ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 ,0 "
    ",0 ,0 ,0 ,0 FROM KAVO2K_MASTER WHERE KAVO2K_MASTER.SCHCODE NOT IN ( SELECT "
    "KAVO2K_SCHVAR.SCHCODE FROM KAVO2K_SCHVAR ) ";

void fill(const std::string& server, long schools) {
    rt::db::Transaction tr;
    tr.DBParm = "Connectstring='DSN=" + server + "'";
    must(tr.Connect() == 0, "connect to the server: " + tr.SQLErrText);
    std::string err;
    if (count_of(tr, "KAVO2K_MASTER") < 0) {
        must(tr.run_server_script(telvane_data::embedded::server_sql) == 0,
             "the dialect script: " + tr.SQLErrText);
        must(telvane_data::create_schema(tr, &err), "schema: " + err);
    }
    const std::string n = std::to_string(schools);
    must(tr.run_server_script(
             "DELETE FROM kavo2k_schvar; DELETE FROM kavo2k_master;\n"
             "INSERT INTO kavo2k_master (schcode, ac_year, blkcd, clcode) SELECT "
             "lpad((g / 10)::text, 5, '0') || lpad((g % 10 + 1)::text, 6, '0'), '2000-01', "
             "lpad((g / 10)::text, 5, '0')::varchar(2), lpad((g / 10)::text, 5, '0')::varchar(4) "
             "|| '01' FROM generate_series(0, " +
             n + " - 1) g;") == 0,
         "filling the server: " + tr.SQLErrText);
    tr.Disconnect();
}

double seed_once(const std::string& server, const telv_var::Level& level) {
    rt::db::Transaction tr;
    tr.DBParm = "Connectstring='DSN=" + server + "'";
    must(tr.Connect() == 0, "connect to the server: " + tr.SQLErrText);
    auto t0 = Clock::now();
    const auto failed = telv_var::seed_level_table(tr, level);
    const double s = seconds_since(t0);
    must(!failed, failed ? failed->caption + ": " + failed->text : "");
    tr.Disconnect();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SERVER-TEXT [schools...]\n", kProgram);
        return 1;
    }
    const std::string server = argv[1];
    std::vector<long> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {100000};
    const telv_var::Level& level = *telv_var::level_of_letter("S");
    const std::string peer_sql = server_form(level.seed_sql);

    std::printf("| schools | opening | telvane | libpq, same statement | ratio |\n");
    std::printf("| --- | --- | --- | --- | --- |\n");
    for (long n : sizes) {
        fill(server, n);
        Peer peer(server);
        double first_t = 1e30, first_p = 1e30;
        for (int round = 0; round < 3; ++round) {
            peer.run("DELETE FROM kavo2k_schvar");
            first_p = std::min(first_p, peer.timed(peer_sql));
            peer.run("DELETE FROM kavo2k_schvar");
            first_t = std::min(first_t, seed_once(server, level));
        }
        {
            rt::db::Transaction tr;
            tr.DBParm = "Connectstring='DSN=" + server + "'";
            must(tr.Connect() == 0, tr.SQLErrText);
            must(count_of(tr, "KAVO2K_SCHVAR") == n, "the seeding did not add every school");
        }
        auto next = [&] {
            return bench::best_in_turns(
                3, [&] { seed_once(server, level); }, [&] { peer.timed(peer_sql); });
        };
        const auto stale = next();
        peer.run("ANALYZE kavo2k_master");
        peer.run("ANALYZE kavo2k_schvar");
        const auto analyzed = next();
        const std::string ns =
            std::to_string(n) + " (work_mem " + peer.value("SHOW work_mem") + ")";
        auto row = [&](const char* what, double t, double p) {
            std::printf("| %s | %s | %.3f s | %.3f s | %.2f |\n", ns.c_str(), what, t, p, t / p);
        };
        row("first, level table empty", first_t, first_p);
        row("next, nothing missing, no ANALYZE", stale.first, stale.second);
        row("next, nothing missing, after ANALYZE", analyzed.first, analyzed.second);

        // The earlier statement on the same tables, cut off after 120 s.
        peer.run("SET statement_timeout = '120s'");
        std::string error;
        auto t0 = Clock::now();
        const bool done = peer.run(kNotIn, &error);
        const double before = seconds_since(t0);
        peer.run("SET statement_timeout = 0");
        if (done)
            std::printf("| %s | next, earlier NOT IN, after ANALYZE | %.3f s | | |\n", ns.c_str(),
                        before);
        else
            std::printf("| %s | next, earlier NOT IN, after ANALYZE | > 120 s (%s) | | |\n",
                        ns.c_str(), error.substr(0, error.find('\n')).c_str());
        std::fflush(stdout);
    }
    return 0;
}

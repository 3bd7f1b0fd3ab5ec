// Variable generation's UPDATE through the layer against the same UPDATE on
// a SQLite peer connection, in one run.
//
//   vargen_update [--rebuild] [--rounds R] [--no-bare] [--bare-limit V] [rows...]
//
// For each size (default 100,000 and 1,000,000 enrolment rows: demo
// databases of about 20,700 and 206,600 schools, made once in the temp
// folder, each copied once for this benchmark, which changes it; --rebuild
// makes them again), and for the block and the school level, the statement
// is the one the window builds for the sum of one enrolment field (Dv5 from
// kavo2kv_enrolage.TOTBOYS):
//
//   layer: a new rt::db::Transaction connects, runs the Oracle statement
//          with ExecuteImmediate, commits and disconnects;
//   peer:  a new SQLite connection opened with Connect's flags and settings
//          and the layer's SQL functions (the tables' size checks call them)
//          runs the same statement as the layer rewrites it for SQLite, in
//          autocommit, and closes.
//
// Best of R rounds (default 2 for the block level, 5 for the school level,
// whose seconds vary most on a busy machine) after the tables were read once,
// the two taking turns and the first place in turn. Goal: layer / peer <= 1.1. Then the same
// without the indexes that data/ provides (dropped and made again afterwards), one run each, unless
// --no-bare; a level whose level rows times enrolment rows exceed V (default 2e9) is skipped there.

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/demo_db.h"
#include "bench/layer_peer.h"
#include "data/embedded.h"
#include "runtime/db/dialect.h"
#include "runtime/db/transaction.h"
#include "vargen/vargen_text.h"

namespace {

using bench::Clock;
using bench::seconds_since;

constexpr const char* kProgram = "vargen_update";

void must(bool ok, const std::string& what) {
    bench::must(ok, what, kProgram);
}

std::string dsn(const std::string& path) {
    return "Connectstring='DSN=" + path + "'";
}

// One statement on a connection of its own, committed.
void run_layer(const std::string& path, const std::string& sql) {
    rt::db::Transaction tran;
    tran.DBParm = dsn(path);
    must(tran.Connect() == 0, "cannot connect: " + tran.SQLErrText);
    tran.ExecuteImmediate(sql);
    must(tran.SQLCode == 0, "the layer's statement failed: " + tran.SQLErrText);
    tran.Commit();
    must(tran.SQLCode == 0, "the layer's COMMIT failed: " + tran.SQLErrText);
    tran.Disconnect();
}

// The same statement on a peer connection of its own, as the layer runs it on SQLite.
void run_peer(const std::string& path, const std::string& sqlite_sql) {
    sqlite3* db = bench::open_layer_peer(path, kProgram);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sqlite_sql.c_str(), nullptr, nullptr, &error);
    const std::string why = error ? error : "";
    sqlite3_free(error);
    sqlite3_close_v2(db);
    must(rc == SQLITE_OK, "the peer's statement failed: " + why);
}

struct Pair {
    double layer = 1e30, peer = 1e30;
};

Pair measure(const std::string& path, const std::string& sql, int rounds) {
    const std::string sqlite_sql = rt::db::dialect::rewrite(sql).sql;
    Pair best;
    // Whichever runs first in a round came out slower (by up to a sixth at
    // the block level), so the two take the first place in turn.
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < 2; ++k) {
            const auto t0 = Clock::now();
            if ((i + k) % 2 == 0) {
                run_layer(path, sql);
                best.layer = std::min(best.layer, seconds_since(t0));
            } else {
                run_peer(path, sqlite_sql);
                best.peer = std::min(best.peer, seconds_since(t0));
            }
        }
    }
    return best;
}

// The index names of data/'s index script, and its statements.
std::vector<std::string> index_statements() {
    std::vector<std::string> out;
    std::string script = telvane_data::embedded::indexes_sql;
    std::regex stmt(R"(CREATE\s+(UNIQUE\s+)?INDEX\s+\w+\s+ON[^;]*)", std::regex::icase);
    for (std::sregex_iterator it(script.begin(), script.end(), stmt), end; it != end; ++it)
        out.push_back(it->str());
    return out;
}

std::string index_name(const std::string& create) {
    std::smatch m;
    std::regex_search(create, m, std::regex(R"(INDEX\s+(\w+))", std::regex::icase));
    return m[1];
}

void run_all(const std::string& path, const std::vector<std::string>& statements) {
    rt::db::Transaction tran;
    tran.DBParm = dsn(path);
    must(tran.Connect() == 0, "cannot connect: " + tran.SQLErrText);
    for (const std::string& s : statements) {
        tran.ExecuteImmediate(s);
        must(tran.SQLCode == 0, s + ": " + tran.SQLErrText);
    }
    tran.Commit();
    tran.Disconnect();
}

std::string one_value(const std::string& path, const std::string& select) {
    rt::db::Transaction tran;
    tran.DBParm = dsn(path);
    must(tran.Connect() == 0, "cannot connect: " + tran.SQLErrText);
    std::string v;
    must(tran.SelectInto(select, {}, {&v}) == 0, select + ": " + tran.SQLErrText);
    tran.Disconnect();
    return v;
}

struct Case {
    int ilevel;
    const char* name;
    const char* table;
};
constexpr Case kCases[] = {{2, "block", "Kavo2k_BlkVar"}, {3, "school", "Kavo2k_SchVar"}};

struct Options {
    bool rebuild = false, bare = true;
    double bare_limit = 2e9;
    int rounds = 0;  // 0: 2 for the block level, 5 for the quick school level
};

// The database of this benchmark: its own copy of the shared demo database.
std::string database_for(long rows, bool rebuild) {
    const std::string demo = bench::demo_database(bench::schools_for_rows(rows), rebuild, kProgram);
    const std::string path = (std::filesystem::path(demo).parent_path() /
                              ("vargen_" + std::filesystem::path(demo).filename().string()))
                                 .string();
    if (rebuild || !std::filesystem::exists(path)) {
        const std::string part = path + ".part";
        std::filesystem::remove(part);
        std::filesystem::copy_file(demo, part);
        std::filesystem::rename(part, path);
    }
    return path;
}

void run(long rows, const Options& o) {
    const std::string path = database_for(rows, o.rebuild);
    std::vector<std::string> statements;
    for (const Case& c : kCases) {
        telv_var::Generation g;
        g.name = "Dv5";
        g.expression = telv_var::field_term(c.ilevel, "kavo2kv_enrolage", "TOTBOYS");
        g.tables = {"kavo2kv_enrolage"};
        g.fields = {"kavo2kv_enrolage.TOTBOYS"};
        statements.push_back(telv_var::generation_statement(*telv_var::level_of(c.ilevel), g).sql);
    }
    const std::string data_rows = one_value(path, "Select Count(*) From kavo2kv_enrolage");
    std::printf("%s: block rows %s, school rows %s, enrolment rows %s\n", path.c_str(),
                one_value(path, "Select Count(*) From Kavo2k_BlkVar").c_str(),
                one_value(path, "Select Count(*) From Kavo2k_SchVar").c_str(), data_rows.c_str());
    std::fflush(stdout);
    // Warm-up: the tables' pages in the OS cache, for both paths alike.
    one_value(path, "Select Count(*) || Sum(TotBoys) || Max(SchCode) From kavo2kv_enrolage");
    one_value(path, "Select Count(*) || Sum(Dv5) || Max(SchCode) From Kavo2k_SchVar");
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const int rounds = o.rounds > 0 ? o.rounds : kCases[i].ilevel == 3 ? 5 : 2;
        const Pair p = measure(path, statements[i], rounds);
        std::printf("| %s | %s | data/ | %.3f s | %.3f s | %.2f |\n", data_rows.c_str(),
                    kCases[i].name, p.layer, p.peer, p.layer / p.peer);
        std::fflush(stdout);
    }
    // The values are the same through either path.
    must(one_value(path,
                   "Select Count(*) From Kavo2k_SchVar v Where Dv5 Is Not (Select "
                   "Coalesce(Sum(e.TotBoys), 0) From kavo2kv_enrolage e Where e.SchCode "
                   "= v.SchCode And e.Ac_Year = v.Ac_Year)") == "0",
         "the school values are wrong");

    if (!o.bare) return;
    const std::vector<std::string> creates = index_statements();
    std::vector<std::string> drops;
    for (const std::string& c : creates) drops.push_back("DROP INDEX " + index_name(c));
    run_all(path, drops);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        // Without an index every level row scans the enrolment table: past a
        // few billion row visits the run would take hours.
        const double visits =
            std::stod(one_value(path, std::string("Select Count(*) From ") + kCases[i].table)) *
            std::stod(data_rows);
        if (visits > o.bare_limit) {
            std::printf("| %s | %s | none | skipped: %.3g row visits | | |\n", data_rows.c_str(),
                        kCases[i].name, visits);
            continue;
        }
        const Pair p = measure(path, statements[i], 1);
        std::printf("| %s | %s | none | %.3f s | %.3f s | %.2f |\n", data_rows.c_str(),
                    kCases[i].name, p.layer, p.peer, p.layer / p.peer);
        std::fflush(stdout);
    }
    run_all(path, creates);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rebuild")
            o.rebuild = true;
        else if (a == "--no-bare")
            o.bare = false;
        else if (a == "--rounds" && i + 1 < argc)
            o.rounds = std::stoi(argv[++i]);
        else if (a == "--bare-limit" && i + 1 < argc)
            o.bare_limit = std::stod(argv[++i]);
        else if (long n = std::atol(a.c_str()); n > 0)
            sizes.push_back(n);
        else
            must(false, "unknown argument " + a);
    }
    if (sizes.empty()) sizes = {100000, 1000000};
    std::printf(
        "| enrolment rows | level | indexes | layer | peer | ratio |\n"
        "|---|---|---|---|---|---|\n");
    for (long rows : sizes) run(rows, o);
    return 0;
}

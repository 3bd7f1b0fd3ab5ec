// Variable generation's UPDATE through the layer against the same UPDATE run
// by the sqlite3 shell, in one run.
//
//   vargen_update [--db PATH] [--schools N] [--rebuild] [--rounds R] [--no-bare]
//                 [--bare-limit V]
//
// The database is the demo database of N schools (default 100,000), made
// once at PATH (default in the temp folder) and reused; --rebuild makes it
// again. For the block and the school level, the statement is the one the
// window builds for the sum of one enrolment field (Dv5 from
// kavo2kv_enrolage.TOTBOYS):
//
//   layer: a new rt::db::Transaction connects, runs the Oracle statement
//          with ExecuteImmediate, commits and disconnects;
//   shell: the sqlite3 shell opens the file with the layer's connection
//          settings, loads the layer's SQL functions (the tables' size checks
//          call them) and runs the same statement as the layer rewrites it
//          for SQLite, in autocommit.
//
// Both are timed from start to end (the shell as a whole process), best of
// R rounds (default 3) after the tables were read once, the two taking turns. Goal: layer / shell
// <= 1.1. Then the same without the indexes that data/ provides (dropped
// and made again afterwards), one run each, unless --no-bare; a level whose
// level rows times enrolment rows exceed V (default 2e9) is skipped there.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "data/demo.h"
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

// The same statement by the sqlite3 shell, with the settings the layer's
// Connect gives its connections.
void run_shell(const std::string& path, const std::string& sqlite_sql) {
    const std::string cmd = std::string("sqlite3 -bail -cmd '.load ") + TELVANE_SQLITE_FUNCTIONS +
                            "' -cmd 'PRAGMA synchronous=NORMAL' -cmd 'PRAGMA "
                            "case_sensitive_like=ON' -cmd 'PRAGMA foreign_keys=ON' -cmd "
                            "'.timeout 5000' '" +
                            path + "' '" + sqlite_sql + ";' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    must(p != nullptr, "cannot start the sqlite3 shell");
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int rc = pclose(p);
    must(rc == 0 && out.empty(), "the sqlite3 shell failed: " + out);
}

struct Pair {
    double layer = 1e30, shell = 1e30;
};

Pair measure(const std::string& path, const std::string& sql, int rounds) {
    const std::string sqlite_sql = rt::db::dialect::rewrite(sql).sql;
    must(sqlite_sql.find('\'') == std::string::npos, "the statement needs shell quoting");
    Pair best;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        run_layer(path, sql);
        best.layer = std::min(best.layer, seconds_since(t0));
        t0 = Clock::now();
        run_shell(path, sqlite_sql);
        best.shell = std::min(best.shell, seconds_since(t0));
    }
    return best;
}

// The index names of data/'s index script, and its statements.
std::vector<std::string> index_statements() {
    std::vector<std::string> out;
    std::string script = telvane::data::embedded::indexes_sql;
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

}  // namespace

int main(int argc, char** argv) {
    long schools = 100000;
    std::string path;
    bool rebuild = false, bare = true;
    double bare_limit = 2e9;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--schools" && i + 1 < argc)
            schools = std::stol(argv[++i]);
        else if (a == "--db" && i + 1 < argc)
            path = argv[++i];
        else if (a == "--rebuild")
            rebuild = true;
        else if (a == "--no-bare")
            bare = false;
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::stoi(argv[++i]);
        else if (a == "--bare-limit" && i + 1 < argc)
            bare_limit = std::stod(argv[++i]);
        else
            must(false, "unknown argument " + a);
    }
    if (path.empty())
        path = (std::filesystem::temp_directory_path() /
                ("telvane_vargen_bench_" + std::to_string(schools) + ".db"))
                   .string();
    if (rebuild || !std::filesystem::exists(path)) {
        std::filesystem::remove(path);
        telvane::data::DemoOptions opt;
        opt.schools = schools;
        std::string error;
        std::printf("making %s (%ld schools)...\n", path.c_str(), schools);
        std::fflush(stdout);
        must(telvane::data::make_demo_database(path, opt, &error), error);
    }

    struct Case {
        int ilevel;
        const char* name;
        const char* table;
    };
    const Case cases[] = {{2, "block", "Kavo2k_BlkVar"}, {3, "school", "Kavo2k_SchVar"}};
    std::vector<std::string> statements;
    for (const Case& c : cases) {
        telv_var::Generation g;
        g.name = "Dv5";
        g.expression = telv_var::field_term(c.ilevel, "kavo2kv_enrolage", "TOTBOYS");
        g.tables = {"kavo2kv_enrolage"};
        g.fields = {"kavo2kv_enrolage.TOTBOYS"};
        statements.push_back(telv_var::generation_statement(*telv_var::level_of(c.ilevel), g));
    }

    std::printf("database %s: %s level-table rows (block %s, school %s), %s enrolment rows\n",
                path.c_str(),
                std::to_string(std::stol(one_value(path, "Select Count(*) From Kavo2k_BlkVar")) +
                               std::stol(one_value(path, "Select Count(*) From Kavo2k_SchVar")))
                    .c_str(),
                one_value(path, "Select Count(*) From Kavo2k_BlkVar").c_str(),
                one_value(path, "Select Count(*) From Kavo2k_SchVar").c_str(),
                one_value(path, "Select Count(*) From kavo2kv_enrolage").c_str());
    std::printf("\n| level | indexes | layer | sqlite3 shell | ratio |\n|---|---|---|---|---|\n");
    // Warm-up: the tables' pages in the OS cache, for both paths alike.
    one_value(path, "Select Count(*) || Sum(TotBoys) || Max(SchCode) From kavo2kv_enrolage");
    one_value(path, "Select Count(*) || Sum(Dv5) || Max(SchCode) From Kavo2k_SchVar");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Pair p = measure(path, statements[i], rounds);
        std::printf("| %s | data/ | %.3f s | %.3f s | %.2f |\n", cases[i].name, p.layer, p.shell,
                    p.layer / p.shell);
        std::fflush(stdout);
    }
    // The values are the same through either path.
    must(one_value(path,
                   "Select Count(*) From Kavo2k_SchVar v Where Dv5 Is Not (Select "
                   "Coalesce(Sum(e.TotBoys), 0) From kavo2kv_enrolage e Where e.SchCode "
                   "= v.SchCode And e.Ac_Year = v.Ac_Year)") == "0",
         "the school values are wrong");

    if (!bare) return 0;
    const std::vector<std::string> creates = index_statements();
    std::vector<std::string> drops;
    for (const std::string& c : creates) drops.push_back("DROP INDEX " + index_name(c));
    run_all(path, drops);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Without an index every level row scans the enrolment table: past a
        // few billion row visits the run would take hours.
        const double visits =
            std::stod(one_value(path, std::string("Select Count(*) From ") + cases[i].table)) *
            std::stod(one_value(path, "Select Count(*) From kavo2kv_enrolage"));
        if (visits > bare_limit) {
            std::printf("| %s | none | skipped: %.3g row visits | | |\n", cases[i].name, visits);
            continue;
        }
        const Pair p = measure(path, statements[i], 1);
        std::printf("| %s | none | %.3f s | %.3f s | %.2f |\n", cases[i].name, p.layer, p.shell,
                    p.layer / p.shell);
        std::fflush(stdout);
    }
    run_all(path, creates);
    return 0;
}

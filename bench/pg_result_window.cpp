// The general query's result window on a database server against the same
// window on the embedded file, over the same rows, in one run.
//
//   PGPASSWORD=... pg_result_window SERVER-TEXT [--rebuild] [rows...]
//   (default 100,000 and 1,000,000 schools)
//
// For each size the server's database (SERVER-TEXT names one the benchmark
// may fill: the dialect script, the schema and the system rows are installed
// when missing) gets that many schools in KAVO2K_SCHOOL and one KAVO2K_MASTER
// row each for 2000-01, made on the server from a series into fresh tables
// (emptied by TRUNCATE, then vacuumed), so every run reads the same pages;
// the rows are then copied, cell by cell, into a database file in the temp
// folder, kept for the next run. Then, on Qt's offscreen
// platform with the six libraries loaded, tran_orcl is connected to each in
// turn and, for two SELECTs, times
//
//   (a) the engine: SyntaxFromSQL, Create and Retrieve on an rt::report::Report;
//   (b) the window: opening w_genral_qry_out with the SELECT as its parameter
//       until its posted events have run, the report holds every row and the
//       window has painted.
//
// The figure is (b) on the server against (b) on the file; beside it psql's
// \copy of the same SELECT to /dev/null, what the server itself takes, as
// the server plans it and as it plans a cursor's on the program's connection
// (no parallel workers, which the server never gives a cursor, and no hashed
// grouping): that one is the window's equal peer. Times are the best of
// three rounds, the two databases taking turns.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/general_query_paths.h"
#include "bench/pg_peer.h"
#include "data/demo.h"
#include "data/embedded.h"
#include "host/library_loader.h"
#include "host/session.h"
#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/ui/application.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace {

using bench::Clock;
using bench::seconds_since;

const char* const kProgram = "pg_result_window";

void must(bool ok, const std::string& what) {
    bench::must(ok, what, kProgram);
}

// ---- the rows ---------------------------------------------------------------------

// The schools and their 2000-01 master rows, made on the server: codes and
// names from the school's number, the facility counts single digits.
std::string fill_server_sql(long schools, const std::vector<rt::db::ColumnInfo>& master) {
    const std::string n = std::to_string(schools);
    const std::string series = " FROM generate_series(0, " + n + " - 1) g";
    const std::string code = "lpad((g / 10)::text, 5, '0') || lpad((g % 10 + 1)::text, 6, '0')";
    const std::string name =
        "(ARRAY['Govt. Primary School', 'Govt. Middle School', 'Municipal Primary School', "
        "'Saraswati Shishu Mandir', 'Adarsh Vidyalaya', 'Kanya Pathshala'])[g % 6 + 1] || "
        "', Village ' || (g / 10)";
    const std::string block = "substr(" + code + ", 1, 2)";
    const std::string village = "substr(" + code + ", 1, 5)";
    const std::string cluster =
        "substr(" + code + ", 1, 4) || lpad(((g / 10) % 5 / 3 + 1)::text, 2, '0')";
    std::string sql = "INSERT INTO kavo2k_school SELECT " + code + ", " + name + ", " + block +
                      ", " + village + ", " + cluster + ", 400000 + g % 99999, 1950 + g % 47" +
                      series + ";\n";
    sql += "INSERT INTO kavo2k_master SELECT " + code + ", '2000-01', " + name + ", 1 + g % 2, " +
           block + ", " + village + ", " + cluster +
           ", 1950 + g % 47, 1 + g % 3, 1 + g % 3, 1 + g % 9, g % 2";
    for (size_t c = 12; c < master.size(); ++c) sql += ", (g + " + std::to_string(c) + ") % 10";
    sql += series + ";";
    return sql;
}

long count_of(rt::db::Transaction& tr, const std::string& table) {
    long n = -1;
    if (tr.SelectInto("SELECT COUNT(*) FROM " + table, {}, {&n}) != 0) return -1;
    return n;
}

// Fills the server's database with `schools` schools unless it holds them,
// into fresh tables: rows deleted and inserted again would leave the old
// ones' space behind, and every run would read more pages than the last.
// Vacuumed, so that no first read sets hint bits or finds pages unmarked.
void prepare_server(const std::string& server, long schools, bool rebuild) {
    rt::db::Transaction tr;
    tr.DBParm = "Connectstring='DSN=" + server + "'";
    must(tr.Connect() == 0, "connect to the server: " + tr.SQLErrText);
    std::string err;
    if (count_of(tr, "KAVO2K_SCHOOL") < 0) {
        must(tr.run_server_script(telvane_data::embedded::server_sql) == 0,
             "the dialect script: " + tr.SQLErrText);
        must(telvane_data::create_schema(tr, &err), "schema: " + err);
        must(telvane_data::seed_system_rows(tr, &err), "system rows: " + err);
    }
    if (rebuild || count_of(tr, "KAVO2K_SCHOOL") != schools ||
        count_of(tr, "KAVO2K_MASTER") != schools) {
        std::vector<rt::db::ColumnInfo> master;
        must(tr.describe_select("SELECT * FROM KAVO2K_MASTER", master, err), err);
        must(tr.run_server_script("TRUNCATE kavo2k_master, kavo2k_school;\n" +
                                  fill_server_sql(schools, master)) == 0,
             "filling the server: " + tr.SQLErrText);
    }
    // Apart, since VACUUM runs outside a transaction only.
    must(tr.run_server_script("VACUUM (ANALYZE) kavo2k_school, kavo2k_master") == 0,
         "vacuum: " + tr.SQLErrText);
    // The load's pages written out now rather than by a checkpoint in the
    // middle of the timings; a login without the right to ask for one goes on.
    if (tr.run_server_script("CHECKPOINT") != 0)
        std::fprintf(stderr, "no CHECKPOINT (%s): timings may meet one\n", tr.SQLErrText.c_str());
    tr.Disconnect();
}

// Copies a table's rows from the server into the file, many rows to one
// bound INSERT (compiling one statement per row would cost far more).
void copy_table(rt::db::Transaction& from, rt::db::Transaction& to, const std::string& table) {
    std::vector<rt::db::ColumnInfo> cols;
    std::string err;
    must(from.describe_select("SELECT * FROM " + table, cols, err), err);
    const int width = static_cast<int>(cols.size());
    const int per = std::max(1, std::min(500, 30000 / width));
    auto insert_for = [&](int rows) {
        std::string tuple = "(";
        for (int c = 0; c < width; ++c) tuple += c ? ",?" : "?";
        tuple += ")";
        std::string sql = "INSERT INTO " + table + " VALUES ";
        for (int r = 0; r < rows; ++r) sql += (r ? "," : "") + tuple;
        return sql;
    };
    const std::string full = insert_for(per);
    rt::db::Binds pending;
    auto flush = [&] {
        const int n = static_cast<int>(pending.size()) / width;
        if (n == 0) return;
        must(to.ExecuteImmediate(n == per ? full : insert_for(n), pending) == 0,
             table + ": " + to.SQLErrText);
        pending.clear();
    };
    std::vector<rt::db::Cell> cells(static_cast<size_t>(width));
    must(from.retrieve("SELECT * FROM " + table + " ORDER BY 1", {},
                       [&](const rt::db::RowReader& row) {
                           row.read(cells.data());
                           for (const rt::db::Cell& c : cells) {
                               switch (c.type) {
                                   case rt::db::CellType::Null:
                                       pending.emplace_back();
                                       break;
                                   case rt::db::CellType::Integer:
                                       pending.emplace_back(static_cast<long long>(c.integer));
                                       break;
                                   case rt::db::CellType::Real:
                                       pending.emplace_back(c.real);
                                       break;
                                   case rt::db::CellType::Text:
                                       pending.emplace_back(std::string(c.text));
                                       break;
                               }
                           }
                           if (static_cast<int>(pending.size()) == per * width) flush();
                           return true;
                       }) == 0,
         table + ": " + from.SQLErrText);
    flush();
}

// The same schema, system rows and schools in a new file, built under a
// temporary name so that an interrupted copy is never taken for a whole one.
void build_file(const std::string& path, const std::string& server) {
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    std::string err;
    must(rt::db::Transaction::create_database(part, &err), err);
    {
        rt::db::Transaction file, srv;
        file.DBParm = "Connectstring='DSN=" + part + "'";
        srv.DBParm = "Connectstring='DSN=" + server + "'";
        must(file.Connect() == 0, "connect: " + file.SQLErrText);
        must(srv.Connect() == 0, "connect to the server: " + srv.SQLErrText);
        must(telvane_data::create_schema(file, &err), err);
        must(telvane_data::seed_system_rows(file, &err), err);
        copy_table(srv, file, "KAVO2K_SCHOOL");
        copy_table(srv, file, "KAVO2K_MASTER");
        must(file.Commit() == 0, "commit: " + file.SQLErrText);
        file.Disconnect();
        srv.Disconnect();
    }
    std::filesystem::rename(part, path);
}

using namespace bench::general_query;

constexpr int kRounds = 3;

struct Times {
    double engine = 1e30, window = 1e30, psql = 1e30, psql_serial = 1e30;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    must(argc >= 2 && rt::db::Transaction::names_server(argv[1]),
         "usage: pg_result_window SERVER-TEXT [--rebuild] [rows...]");
    const std::string server = argv[1];
    const auto [rebuild, sizes] = bench::size_args(
        argc, argv, 2, "usage: pg_result_window SERVER-TEXT [--rebuild] [rows...]");

    QApplication app(argc, argv);
    const auto loaded = telvane_host::load_system_libraries(telvane_host::executable_folder());
    for (const std::string& e : loaded.errors) must(false, "cannot load " + e);
    rt::testing::Driver driver;  // message boxes recorded, never shown

    const auto dir = std::filesystem::temp_directory_path() / "telvane_bench_pg_window";
    std::filesystem::create_directories(dir);
    std::printf(
        "| rows | query | engine, file | engine, server | window, file | window, server | "
        "server / file | psql \\copy | psql \\copy as a cursor | window, server / psql as a "
        "cursor |\n| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    std::fflush(stdout);
    for (long rows : sizes) {
        const std::string path = (dir / ("schools_" + std::to_string(rows) + ".db")).string();
        const auto t0 = Clock::now();
        // The server's rows follow from the count alone, so a file of the
        // same count holds them too.
        prepare_server(server, rows, rebuild);
        if (rebuild || !std::filesystem::exists(path)) {
            std::filesystem::remove(path);
            build_file(path, server);
        }
        std::fprintf(stderr, "%ld schools ready in %.1f s\n", rows, seconds_since(t0));
        for (const char* query : {"plain", "builder"}) {
            const std::string select = query[0] == 'p' ? kPlainSelect : kBuilderSelect;
            Times file, srv;
            for (int round = 0; round <= kRounds; ++round) {
                for (int side = 0; side < 2; ++side) {
                    std::string err;
                    must(telvane_host::connect_database(side ? server : path, "", "", err),
                         "connect: " + err);
                    Times& t = side ? srv : file;
                    const double e = engine_path(select, rows);
                    const double w = window_path(driver, select, rows);
                    if (round == 0) continue;  // warms the caches and the first-use costs
                    t.engine = std::min(t.engine, e);
                    t.window = std::min(t.window, w);
                }
                // The server's own floor: the same SELECT written out by psql,
                // as the server plans it and as it plans a cursor's on the
                // program's connection (no parallel workers, no hashed
                // grouping), the window's equal.
                srv.psql = std::min(srv.psql, bench::psql_copy(server, select, kProgram));
                srv.psql_serial =
                    std::min(srv.psql_serial, bench::psql_copy(server, select, kProgram, true));
            }
            std::printf(
                "| %ld | %s | %.3f s | %.3f s | %.3f s | %.3f s | %.2f | %.3f s | %.3f s | %.2f "
                "|\n",
                rows, query, file.engine, srv.engine, file.window, srv.window,
                srv.window / file.window, srv.psql, srv.psql_serial, srv.window / srv.psql_serial);
            std::fflush(stdout);
        }
    }
    return 0;
}

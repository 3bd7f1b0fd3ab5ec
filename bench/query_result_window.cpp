// The general query's result window against the report engine's own retrieval, in one run.
//
//   query_result_window [--rebuild] [rows...]   (default 100,000 and 1,000,000 schools)
//
// For each size, a database with the schema, the system rows, and that many
// schools (KAVO2K_SCHOOL, which the view Kavo2k_VMstrSch shows, and one
// KAVO2K_MASTER row each for 2000-01) is made once in the temp folder and
// reused; --rebuild makes it again. Then, on Qt's offscreen platform with the
// six libraries loaded and tran_orcl connected, for two SELECTs:
//
//   (a) the engine: SyntaxFromSQL, Create and Retrieve on an rt::report::Report;
//   (b) the window: opening w_genral_qry_out with the SELECT as its parameter
//       until its posted events have run, the report holds every row and the
//       window has painted.
//
// Goal: (b)/(a) <= 1.1, and (b) - (a) is a constant that does not grow with
// the rows. Beside them, (c) the SELECT stepped to its end, every cell read
// into a typed value, on a SQLite peer connection opened with Connect's flags
// and settings: the fetch under the engine's retrieval. Times are the best of
// five runs, the paths taking turns.

#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/general_query_paths.h"
#include "bench/layer_peer.h"
#include "data/demo.h"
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

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "query_result_window: %s\n", what.c_str());
    std::exit(1);
}

void must(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

// ---- the database ---------------------------------------------------------------

std::string digits(long n, int width) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

// How the schools spread over villages, districts and blocks, with the demo
// generator's rules: ten schools to a village, five villages to a district,
// at most 100 blocks of at most 99 districts, villages growing beyond that.
struct Shape {
    long per_village = 10, per_district = 5, per_block = 1;
};

Shape make_shape(long schools) {
    auto ceil_div = [](long a, long b) { return (a + b - 1) / b; };
    Shape s;
    if (ceil_div(ceil_div(schools, s.per_village), s.per_district) > 9900) s.per_district = 10;
    if (ceil_div(ceil_div(schools, s.per_village), s.per_district) > 9900)
        s.per_village = ceil_div(schools, 9900L * 10);
    const long villages = ceil_div(schools, s.per_village);
    s.per_district = std::min(s.per_district, villages);
    const long districts = ceil_div(villages, s.per_district);
    const long blocks = std::min(100L, std::max(1L, ceil_div(districts, 2)));
    s.per_block = ceil_div(districts, blocks);
    return s;
}

// Codes as the demo data writes them: block (2), district (4), village (5)
// and the school's number make the 11-character school code; a cluster is
// the district and a cluster number of 2, three villages to a cluster.
struct SchoolCodes {
    std::string code, block, village, cluster;
};

SchoolCodes codes_of(const Shape& s, long i) {
    const long village = i / s.per_village;
    const long district = village / s.per_district;
    const std::string dist =
        digits(district / s.per_block, 2) + digits(district % s.per_block + 1, 2);
    SchoolCodes c;
    c.village = dist + digits(village % s.per_district, 1);
    c.block = c.village.substr(0, 2);
    c.code = c.village + digits(i % s.per_village + 1, 6);
    c.cluster = dist + digits((village % s.per_district) / 3 + 1, 2);
    return c;
}

const char* const kSyllables[] = {"ra", "ma", "pur", "ka", "li", "sa", "ni", "ta",  "ba",
                                  "go", "ha", "ri",  "de", "vi", "na", "la", "sun", "dar"};
const char* const kKinds[] = {"Govt. Primary School",     "Govt. Middle School",
                              "Municipal Primary School", "Saraswati Shishu Mandir",
                              "Adarsh Vidyalaya",         "Kanya Pathshala"};

std::string village_name(long v) {
    std::string s = kSyllables[v % 18];
    s += kSyllables[(v / 18) % 18];
    s += kSyllables[(v / 324) % 18];
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Rows written many to one bound INSERT: the database tier compiles each
// execution, so one statement per row would cost far more than the binding.
class Batch {
  public:
    Batch(rt::db::Transaction& tr, const std::string& table, int width)
        : tr_(tr), table_(table), width_(width), rows_(std::min(500, 30000 / width)) {
        full_ = sql_for(rows_);
        pending_.reserve(static_cast<size_t>(rows_) * width_);
    }
    void add(rt::db::Binds& row) {
        must(static_cast<int>(row.size()) == width_, table_ + ": wrong number of values");
        for (auto& v : row) pending_.push_back(std::move(v));
        row.clear();
        if (pending_.size() == static_cast<size_t>(rows_) * width_) flush();
    }
    void flush() {
        if (pending_.empty()) return;
        const int n = static_cast<int>(pending_.size()) / width_;
        must(tr_.ExecuteImmediate(n == rows_ ? full_ : sql_for(n), pending_) == 0,
             table_ + ": " + tr_.SQLErrText);
        pending_.clear();
    }

  private:
    std::string sql_for(int rows) const {
        std::string tuple = "(";
        for (int c = 0; c < width_; ++c) tuple += c ? ",?" : "?";
        tuple += ")";
        std::string sql = "INSERT INTO " + table_ + " VALUES ";
        for (int r = 0; r < rows; ++r) sql += (r ? "," : "") + tuple;
        return sql;
    }
    rt::db::Transaction& tr_;
    std::string table_;
    int width_, rows_;
    std::string full_;
    rt::db::Binds pending_;
};

constexpr int kMasterWidth = 58;  // every column of KAVO2K_MASTER

// Writes the schema, the system rows and `schools` schools to a new file.
// Built under a temporary name and renamed at the end, so an interrupted
// build is never taken for a finished one.
void build_database(const std::string& path, long schools) {
    const std::string part = path + ".part";
    std::filesystem::remove(part);
    std::string err;
    must(rt::db::Transaction::create_database(part, &err), err);
    {
        rt::db::Transaction tr;
        tr.DBParm = "Connectstring='DSN=" + part + "'";
        must(tr.Connect() == 0, "connect: " + tr.SQLErrText);
        must(telvane_data::create_schema(tr, &err), err);
        must(telvane_data::seed_system_rows(tr, &err), err);

        const Shape shape = make_shape(schools);
        Batch school(tr, "KAVO2K_SCHOOL", 7), master(tr, "KAVO2K_MASTER", kMasterWidth);
        rt::db::Binds row;
        uint32_t seed = 12345;
        auto rnd = [&](int n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
        };
        for (long i = 0; i < schools; ++i) {
            const SchoolCodes c = codes_of(shape, i);
            const std::string name =
                std::string(kKinds[rnd(6)]) + ", " + village_name(i / shape.per_village);
            const int estd = 1950 + rnd(47);
            const int schcat = 1 + rnd(3);
            row = {c.code, name, c.block, c.village, c.cluster, 400000 + rnd(99999), estd};
            school.add(row);
            row = {c.code,    "2000-01", name,   1 + rnd(2), c.block,    c.village,
                   c.cluster, estd,      schcat, 1 + rnd(3), 1 + rnd(9), rnd(2)};
            // The facility counts: single digits fit every one of their sizes.
            while (static_cast<int>(row.size()) < kMasterWidth) row.emplace_back(rnd(10));
            master.add(row);
        }
        school.flush();
        master.flush();
        must(tr.Commit() == 0, "commit: " + tr.SQLErrText);
        tr.Disconnect();
    }
    std::filesystem::rename(part, path);
}

using namespace bench::general_query;

constexpr int kRounds = 5;  // timed runs of each path; the best one counts

struct Result {
    long rows;
    const char* query;
    double engine, window, fetch;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto [rebuild, sizes] =
        bench::size_args(argc, argv, 1, "usage: query_result_window [--rebuild] [rows...]");

    QApplication app(argc, argv);
    const auto loaded = telvane_host::load_system_libraries(telvane_host::executable_folder());
    for (const std::string& e : loaded.errors) fail("cannot load " + e);
    rt::testing::Driver driver;  // message boxes recorded, never shown

    const auto dir = std::filesystem::temp_directory_path() / "telvane_bench_query";
    std::filesystem::create_directories(dir);
    std::vector<Result> results;
    for (long rows : sizes) {
        const std::string path = (dir / ("schools_" + std::to_string(rows) + ".db")).string();
        if (rebuild || !std::filesystem::exists(path)) {
            std::printf("building %ld schools in %s...\n", rows, path.c_str());
            std::fflush(stdout);
            const auto t0 = Clock::now();
            std::filesystem::remove(path);
            build_database(path, rows);
            std::printf("  built in %.1f s\n", seconds_since(t0));
        }
        std::string err;
        must(telvane_host::connect_database(path, "", "", err), "connect: " + err);
        sqlite3* peer = bench::open_layer_peer(path, "query_result_window");

        for (const char* query : {"plain", "builder"}) {
            const std::string select = query[0] == 'p' ? kPlainSelect : kBuilderSelect;
            // One untimed run each warms the file cache and the first-use costs.
            auto fetch_path = [&] {
                const auto t0 = Clock::now();
                must(bench::step_every_cell(peer, select, "query_result_window") == rows,
                     "the peer fetched other rows");
                return seconds_since(t0);
            };
            engine_path(select, rows);
            window_path(driver, select, rows);
            fetch_path();
            // The paths take turns, so that a busy machine slows them alike.
            Result r{rows, query, 1e30, 1e30, 1e30};
            for (int round = 0; round < kRounds; ++round) {
                r.engine = std::min(r.engine, engine_path(select, rows));
                r.window = std::min(r.window, window_path(driver, select, rows));
                r.fetch = std::min(r.fetch, fetch_path());
            }
            std::printf(
                "%9ld rows, %-7s: engine %.3f s, window %.3f s, ratio %.3f, peer fetch %.3f s\n",
                rows, query, r.engine, r.window, r.window / r.engine, r.fetch);
            std::fflush(stdout);
            results.push_back(r);
        }
        sqlite3_close_v2(peer);
    }

    std::printf(
        "\n| rows | query | engine | window | ratio | window - engine | peer fetch | engine / "
        "peer fetch |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- | --- |\n");
    for (const Result& r : results)
        std::printf("| %ld | %s | %.3f s | %.3f s | %.3f | %+.1f ms | %.3f s | %.2f |\n", r.rows,
                    r.query, r.engine, r.window, r.window / r.engine, (r.window - r.engine) * 1000,
                    r.fetch, r.engine / r.fetch);

    // The window's own cost against the rows: its difference at the largest
    // size less that at the smallest, per query.
    if (sizes.size() > 1) {
        std::printf("\n");
        for (const char* query : {"plain", "builder"}) {
            const Result *small = nullptr, *large = nullptr;
            for (const Result& r : results) {
                if (std::string(r.query) != query) continue;
                if (!small || r.rows < small->rows) small = &r;
                if (!large || r.rows > large->rows) large = &r;
            }
            const double d_small = small->window - small->engine;
            const double d_large = large->window - large->engine;
            std::printf(
                "%-7s: window - engine %+.1f ms at %ld rows, %+.1f ms at %ld rows "
                "(growth %+.1f ms over %.0fx the rows)\n",
                query, d_small * 1000, small->rows, d_large * 1000, large->rows,
                (d_large - d_small) * 1000,
                static_cast<double>(large->rows) / static_cast<double>(small->rows));
        }
    }
    return 0;
}

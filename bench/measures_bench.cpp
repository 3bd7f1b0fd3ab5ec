// The statistical measures on a large table against the same statements
// stepped on a SQLite peer connection, in one run.
//
//   measures_bench [rows...]   (default 100,000 and 1,000,000)
//
// A table of AC_YEAR, two numeric columns with nulls, two category columns
// and a count. For each measure, best of five runs, taking turns with the peer:
// 1. mean deviation: the function (mean and count, then the sum of the
//    absolute deviations);
// 2. correlation: the function (means, then the sums);
// 3. chi-square: the two-way table of sums (GROUP BY through a cursor), its
//    lines and the function;
// 4. percentile: the class lines (class and count through a cursor) and the
//    function.
// The peer runs the same statements as the db tier rewrites them for SQLite,
// with the same binds, on a connection opened with Connect's flags and
// settings and the tier's functions, and computes the same value from them
// (the lines go through the same code). Goal <= 1.2.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/measures/statistics.h"
#include "bench/bench_util.h"
#include "bench/layer_peer.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"

namespace {

using bench::PeerStatement;

constexpr const char* kProgram = "measures_bench";
constexpr int kRounds = 5;

void must(bool ok, const std::string& what) {
    bench::must(ok, what, kProgram);
}

void build(const std::string& path, long rows) {
    std::string err;
    must(rt::db::Transaction::create_database(path, &err), err);
    rt::db::Transaction tr;
    tr.DBParm = "Connectstring='DSN=" + path + "'";
    must(tr.Connect() == 0, tr.SQLErrText);
    must(tr.ExecuteImmediate("CREATE TABLE BIG (AC_YEAR VARCHAR2(7), X NUMBER, Y NUMBER, "
                             "A VARCHAR2(10), B VARCHAR2(10), N NUMBER)") == 0,
         tr.SQLErrText);
    must(tr.ExecuteImmediate(
             "INSERT INTO BIG WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
             "WHERE i < " +
             std::to_string(rows) +
             ") SELECT CASE WHEN i % 2 = 0 THEN '2000-01' ELSE '2001-02' END, CASE WHEN i % 7 "
             "= 0 THEN NULL ELSE i % 1000 END, i % 1000 + (i * 37) % 401, 'a' || (i % 6), 'b' || "
             "((i % 3 "
             "+ i % 7) % 5), 1 + i % 4 FROM n") == 0,
         tr.SQLErrText);
    must(tr.Commit() == 0, tr.SQLErrText);
    tr.Disconnect();
}

// The statements of the measures, as the functions send them.
const std::string kMeanCount = "SELECT AVG(NVL(X,0)) , COUNT(NVL(X,0)) FROM BIG";
const std::string kAbsSum = "SELECT SUM(ABS(NVL(X,0) - ?)) FROM BIG";
const std::string kMeans = "SELECT AVG(NVL(X,0)), AVG(NVL(Y,0)) FROM BIG";
const std::string kSums =
    "SELECT SUM((NVL(X,0) - ?) * (NVL(Y,0) - ?)), SQRT(SUM(POWER(NVL(X,0) - ?, 2)) * "
    "SUM(POWER(NVL(Y,0) - ?, 2))) FROM BIG";
const std::string kGroup = "SELECT B, A, SUM(N) FROM BIG GROUP BY B, A";
const std::string kClasses =
    "SELECT FLOOR(X / 100) * 100 || '-' || (FLOOR(X / 100) * 100 + 99), COUNT(*) FROM BIG "
    "WHERE X IS NOT NULL GROUP BY FLOOR(X / 100) ORDER BY FLOOR(X / 100) DESC";

// The window's lines of the two-way table, from its rows (down, across, sum)
// in the GROUP BY's order; `next` gives one row at a time, false at the end.
std::vector<std::string> table_lines(
    const std::function<bool(std::string&, std::string&, double&)>& next) {
    std::vector<std::string> bs, as;
    std::vector<std::vector<double>> cells;
    std::string b, a;
    double n = 0;
    while (next(b, a, n)) {
        if (bs.empty() || bs.back() != b) bs.push_back(b), cells.emplace_back();
        std::size_t k = 0;
        while (k < as.size() && as[k] != a) ++k;
        if (k == as.size()) as.push_back(a);
        if (cells.back().size() <= k) cells.back().resize(k + 1, 0);
        cells.back()[k] = n;
    }
    std::vector<double> totals(as.size() + 1, 0);
    std::vector<std::string> lines;
    for (auto& row : cells) {
        row.resize(as.size(), 0);
        double t = 0;
        std::string line;
        for (std::size_t k = 0; k < row.size(); ++k)
            line += "  " + rt::number_to_text(row[k]), t += row[k], totals[k] += row[k];
        totals.back() += t;
        lines.push_back(line + "  " + rt::number_to_text(t));
    }
    std::string last;
    for (double t : totals) last += "  " + rt::number_to_text(t);
    lines.push_back(last);
    return lines;
}

void text_column(sqlite3_stmt* st, int c, std::string& out) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    out.assign(p ? p : "", size_t(sqlite3_column_bytes(st, c)));
}

struct Values {
    double md = 0, r = 0, chi = 0, pct = 0;
};

// Mean deviation by the peer: the mean and count, then the sum of the
// absolute differences.
double peer_mean_deviation(sqlite3* peer) {
    double mean = 0, count = 0, sum = 0;
    {
        PeerStatement st(peer, kMeanCount, kProgram);
        must(st.step(), "mean");
        mean = sqlite3_column_double(st.get(), 0);
        count = sqlite3_column_double(st.get(), 1);
    }
    PeerStatement st(peer, kAbsSum, kProgram);
    sqlite3_bind_double(st.get(), 1, mean);
    must(st.step(), "sum");
    sum = sqlite3_column_double(st.get(), 0);
    return rt::Round(sum / count, 2);
}

// Correlation by the peer: the means, then the sums of the products.
double peer_correlation(sqlite3* peer) {
    double mx = 0, my = 0;
    {
        PeerStatement st(peer, kMeans, kProgram);
        must(st.step(), "means");
        mx = sqlite3_column_double(st.get(), 0);
        my = sqlite3_column_double(st.get(), 1);
    }
    PeerStatement st(peer, kSums, kProgram);
    for (int i = 0; i < 4; ++i) sqlite3_bind_double(st.get(), i + 1, i % 2 ? my : mx);
    must(st.step(), "sums");
    const double num = sqlite3_column_double(st.get(), 0), den = sqlite3_column_double(st.get(), 1);
    return den == 0 ? 0 : rt::Round(num / den, 2);
}

// Chi-square through this library's cursor.
double our_chi_square(rt::db::Transaction& tr) {
    rt::db::Cursor c = tr.Declare(kGroup);
    c.Open();
    const auto lines = table_lines([&](std::string& b, std::string& a, double& n) {
        return c.Fetch({&b, &a, &n}) == 0;
    });
    c.Close();
    return telva_win::chi_square(lines);
}

// Chi-square of the same table read by the peer.
double peer_chi_square(sqlite3* peer) {
    PeerStatement st(peer, kGroup, kProgram);
    const auto lines = table_lines([&](std::string& b, std::string& a, double& n) {
        if (!st.step()) return false;
        text_column(st.get(), 0, b);
        text_column(st.get(), 1, a);
        n = sqlite3_column_double(st.get(), 2);
        return true;
    });
    return telva_win::chi_square(lines);
}

// The median of the classes through this library's cursor.
double our_percentile(rt::db::Transaction& tr) {
    std::vector<std::string> lines;
    rt::db::Cursor c = tr.Declare(kClasses);
    c.Open();
    std::string label;
    long n = 0;
    while (c.Fetch({&label, &n}) == 0) lines.push_back(label + " " + std::to_string(n));
    c.Close();
    return telva_win::percentile(lines, 50);
}

// The median of the same classes read by the peer.
double peer_percentile(sqlite3* peer) {
    std::vector<std::string> lines;
    PeerStatement st(peer, kClasses, kProgram);
    std::string label;
    while (st.step()) {
        text_column(st.get(), 0, label);
        lines.push_back(label + " " + std::to_string(sqlite3_column_int64(st.get(), 1)));
    }
    return telva_win::percentile(lines, 50);
}

void run(const std::string& path, long rows) {
    std::filesystem::remove(path);
    build(path, rows);
    rt::db::Transaction tr;
    tr.DBParm = "Connectstring='DSN=" + path + "'";
    must(tr.Connect() == 0, tr.SQLErrText);
    sqlite3* peer = bench::open_layer_peer(path, kProgram);
    Values ours, theirs;

    // 1. Mean deviation.
    const auto [md_s, md_peer] = bench::best_in_turns(
        kRounds, [&] { ours.md = telva_win::mean_deviation(tr, "X BIG"); },
        [&] { theirs.md = peer_mean_deviation(peer); });

    // 2. Correlation.
    const auto [r_s, r_peer] = bench::best_in_turns(
        kRounds, [&] { ours.r = telva_win::correlation(tr, "X Y  BIG"); },
        [&] { theirs.r = peer_correlation(peer); });

    // 3. Chi-square of the table of sums of N by A (across) and B (down).
    const auto [chi_s, chi_peer] = bench::best_in_turns(
        kRounds, [&] { ours.chi = our_chi_square(tr); },
        [&] { theirs.chi = peer_chi_square(peer); });

    // 4. Percentile of the classes of X by hundreds.
    const auto [pct_s, pct_peer] = bench::best_in_turns(
        kRounds, [&] { ours.pct = our_percentile(tr); },
        [&] { theirs.pct = peer_percentile(peer); });

    must(ours.md == theirs.md && ours.r == theirs.r && ours.chi == theirs.chi &&
             ours.pct == theirs.pct,
         "the peer computed other values");
    auto line = [&](const char* what, double a, double b) {
        std::printf("| %ld | %s | %.4f s | %.4f s | %.2f | <= 1.2 |\n", rows, what, a, b, a / b);
    };
    line("mean deviation", md_s, md_peer);
    line("correlation", r_s, r_peer);
    line("chi-square", chi_s, chi_peer);
    line("percentile", pct_s, pct_peer);
    std::printf("|  | values: mean deviation %s, r %s, chi-square %s, median %s | | | | |\n",
                rt::number_to_text(ours.md).c_str(), rt::number_to_text(ours.r).c_str(),
                rt::number_to_text(rt::Round(ours.chi, 3)).c_str(),
                rt::number_to_text(ours.pct).c_str());
    std::fflush(stdout);
    sqlite3_close_v2(peer);
    tr.Disconnect();
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};
    const auto dir = std::filesystem::temp_directory_path() / "telvane_measures_bench";
    std::filesystem::create_directories(dir);
    std::printf("| rows | measure | telvane | peer | ratio | goal |\n|---|---|---|---|---|---|\n");
    for (long rows : sizes) run((dir / "big.db").string(), rows);
    std::filesystem::remove_all(dir);
    return 0;
}

// The statistical measures on a large table against the sqlite3 shell
// running the same statements, in one run.
//
//   measures_bench [rows]   (default 100,000; also run at 1,000,000)
//
// A table of AC_YEAR, two numeric columns with nulls, two category columns
// and a count. For each measure, best of three runs:
// 1. mean deviation: the function (mean and count, then the sum of the
//    absolute deviations) against the shell running those two statements;
// 2. correlation: the function (means, then the sums) against the shell
//    running those two statements;
// 3. chi-square: the two-way table of sums (GROUP BY through a cursor), its
//    lines and the function, against the shell running the GROUP BY;
// 4. percentile: the class lines (class and count through a cursor) and the
//    function, against the shell running the same SELECT.
// The shell gets the statements with the mean written in as a number (it
// cannot bind) and IFNULL for NVL, which is the same work. Goal <= 1.2.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/measures/statistics.h"
#include "bench/bench_util.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"

namespace {

using bench::best_of_three;

void must(bool ok, const std::string& what) {
    bench::must(ok, what, "measures_bench");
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
             "= 0 THEN NULL ELSE i % 1000 END, i % 1000 + (i * 37) % 401, 'a' || (i % 6), 'b' || ((i % 3 "
             "+ i % 7) % 5), 1 + i % 4 FROM n") == 0,
         tr.SQLErrText);
    must(tr.Commit() == 0, tr.SQLErrText);
    tr.Disconnect();
}

double shell(const std::string& path, const std::string& sql) {
    const std::string cmd = "sqlite3 '" + path + "' \"" + sql + "\" > /dev/null";
    return best_of_three([&] { must(std::system(cmd.c_str()) == 0, "sqlite3 shell failed"); });
}

void report(const char* what, double ours, double peer) {
    std::printf("%-16s telvane %.4f s   sqlite3 shell %.4f s   ratio %.2f (goal <= 1.2)\n", what,
                ours, peer, ours / peer);
}

}  // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    const auto dir = std::filesystem::temp_directory_path() / "telvane_measures_bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "big.db").string();
    std::filesystem::remove(path);
    build(path, rows);

    rt::db::Transaction tr;
    tr.DBParm = "Connectstring='DSN=" + path + "'";
    must(tr.Connect() == 0, tr.SQLErrText);
    std::printf("%ld rows\n", rows);

    // 1. Mean deviation.
    double md = 0;
    const double md_s = best_of_three([&] { md = telvane::measures::mean_deviation(tr, "X BIG"); });
    double mean = 0;
    tr.SelectInto("SELECT AVG(NVL(X,0)) FROM BIG", {}, {&mean});
    const std::string m = rt::number_to_text(mean);
    const double md_peer = shell(path,
                                 "SELECT AVG(IFNULL(X,0)), COUNT(IFNULL(X,0)) FROM BIG; "
                                 "SELECT SUM(ABS(IFNULL(X,0) - " +
                                     m + ")) FROM BIG;");
    report("mean deviation", md_s, md_peer);

    // 2. Correlation.
    double r = 0;
    const double r_s = best_of_three([&] { r = telvane::measures::correlation(tr, "X Y  BIG"); });
    double mx = 0, my = 0;
    tr.SelectInto("SELECT AVG(NVL(X,0)), AVG(NVL(Y,0)) FROM BIG", {}, {&mx, &my});
    const std::string sx = rt::number_to_text(mx), sy = rt::number_to_text(my);
    const std::string x = "IFNULL(X,0)", y = "IFNULL(Y,0)";
    const double r_peer =
        shell(path, "SELECT AVG(" + x + "), AVG(" + y + ") FROM BIG; SELECT SUM((" + x + " - " +
                        sx + ") * (" + y + " - " + sy + ")), SQRT(SUM(POWER(" + x + " - " + sx +
                        ", 2)) * SUM(POWER(" + y + " - " + sy + ", 2))) FROM BIG;");
    report("correlation", r_s, r_peer);

    // 3. Chi-square of the table of sums of N by A (across) and B (down).
    const std::string group = "SELECT B, A, SUM(N) FROM BIG GROUP BY B, A";
    double chi = 0;
    const double chi_s = best_of_three([&] {
        std::vector<std::string> bs, as;
        std::vector<std::vector<double>> cells;
        rt::db::Cursor c = tr.Declare(group);
        c.Open();
        std::string b, a;
        double n = 0;
        while (c.Fetch({&b, &a, &n}) == 0) {
            if (bs.empty() || bs.back() != b) bs.push_back(b), cells.emplace_back();
            std::size_t k = 0;
            while (k < as.size() && as[k] != a) ++k;
            if (k == as.size()) as.push_back(a);
            if (cells.back().size() <= k) cells.back().resize(k + 1, 0);
            cells.back()[k] = n;
        }
        c.Close();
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
        chi = telvane::measures::chi_square(lines);
    });
    report("chi-square", chi_s, shell(path, group + ";"));

    // 4. Percentile of the classes of X by hundreds.
    const std::string peer_classes =
        "SELECT (CAST(X AS INTEGER) / 100) * 100 || '-' || ((CAST(X AS INTEGER) / 100) * 100 + "
        "99), COUNT(*) FROM BIG WHERE X IS NOT NULL GROUP BY CAST(X AS INTEGER) / 100 ORDER BY "
        "CAST(X AS INTEGER) / 100 DESC";
    double pct = 0;
    const double pct_s = best_of_three([&] {
        std::vector<std::string> lines;
        rt::db::Cursor c = tr.Declare(
            "SELECT FLOOR(X / 100) * 100 || '-' || (FLOOR(X / 100) * "
            "100 + 99), COUNT(*) FROM BIG WHERE X IS NOT NULL GROUP BY "
            "FLOOR(X / 100) ORDER BY FLOOR(X / 100) DESC");
        c.Open();
        std::string label;
        long n = 0;
        while (c.Fetch({&label, &n}) == 0) lines.push_back(label + " " + std::to_string(n));
        c.Close();
        pct = telvane::measures::percentile(lines, 50);
    });
    report("percentile", pct_s, shell(path, peer_classes + ";"));

    std::printf("values: mean deviation %s, r %s, chi-square %s, median %s\n",
                rt::number_to_text(md).c_str(), rt::number_to_text(r).c_str(),
                rt::number_to_text(rt::Round(chi, 3)).c_str(), rt::number_to_text(pct).c_str());
    tr.Disconnect();
    std::filesystem::remove_all(dir);
    return 0;
}

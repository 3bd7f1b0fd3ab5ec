#include "analysis/measures/statistics.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "analysis/measures/statements.h"
#include "runtime/base/error.h"
#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telva_win {

namespace {

using Grid = std::vector<std::vector<std::string>>;

// The cells of one line: separated by two blanks, blanks at both ends of
// each remaining part dropped, so a one-character last cell is kept too.
std::vector<std::string> split_cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string rest = line;
    do {
        const std::string t = rt::Trim(rest);
        const long p = rt::Pos(t, "  ");
        if (p > 0) {
            cells.push_back(rt::Left(t, p - 1));
            rest = rt::Mid(t, p + 2);
        } else {
            cells.push_back(t);
            rest.clear();
        }
    } while (!rt::Trim(rest).empty());
    return cells;
}

const std::string& cell(const Grid& g, std::size_t line, std::size_t c) {
    static const std::string empty;
    if (line < 1 || line > g.size() || c < 1 || c > g[line - 1].size()) return empty;
    return g[line - 1][c - 1];
}

}  // namespace

double chi_square(const std::vector<std::string>& lines) {
    Grid grid;
    grid.reserve(lines.size());
    for (const std::string& l : lines) grid.push_back(split_cells(l));

    std::size_t lines_n = 0;  // L: lines up to the first without a first cell
    while (!cell(grid, lines_n + 1, 1).empty()) ++lines_n;
    std::size_t cells_n = 0;  // F: cells of the first line up to the first empty one
    while (!cell(grid, 1, cells_n + 1).empty()) ++cells_n;
    if (lines_n < 2 || cells_n < 2) return 0;
    if (lines_n - 1 > kChiSquareMaxCategories || cells_n - 1 > kChiSquareMaxCategories) return 0;

    // Totals read as wide numbers: a crosstab of a large table has totals
    // far beyond a 16-bit count.
    const double grand = rt::Double(cell(grid, lines_n, cells_n));
    // Kept as the system has it: an empty table, or an empty row or column
    // (an expected count of 0), gives 0 rather than an error.
    if (grand == 0) return 0;
    double statistic = 0;
    for (std::size_t r = 1; r < lines_n; ++r) {
        const double row_total = rt::Double(cell(grid, r, cells_n));
        for (std::size_t c = 1; c < cells_n; ++c) {
            const double expected = row_total * rt::Double(cell(grid, lines_n, c)) / grand;
            if (expected == 0) return 0;
            const double observed = rt::Double(cell(grid, r, c));
            statistic += (observed - expected) * (observed - expected) / expected;
        }
    }
    return statistic;
}

namespace {

struct ClassLine {
    std::string label;
    long long frequency = 0;
};

ClassLine class_line(const std::vector<std::string>& lines, long i) {
    if (i < 1 || i > static_cast<long>(lines.size())) return {};
    const std::string t = rt::Trim(lines[i - 1]);
    const long p = rt::Pos(t, " ");
    if (p == 0) return {t, 0};
    // A fractional frequency (from a decimal column) counts to the nearest whole.
    return {rt::Left(t, p - 1), std::llround(rt::Double(rt::Trim(rt::Mid(t, p))))};
}

}  // namespace

long class_range_hyphen(const std::string& label) {
    // A leading minus is the sign of the lower value; the hyphen that joins
    // a range is the first one after it ("-20--11" is -20 to -11).
    const long h = label.size() > 1 ? rt::Pos(rt::Mid(label, 2), "-") : 0;
    return h == 0 ? 0 : h + 1;
}

ClassLimits class_limits(const std::string& label) {
    const long h = class_range_hyphen(label);
    if (h == 0) {
        const double v = rt::Double(label);
        return {v, v};
    }
    return {rt::Double(rt::Left(label, h - 1)), rt::Double(rt::Mid(label, h + 1))};
}

double class_upper_value(const std::string& label) {
    return class_limits(label).upper;
}

double percentile(const std::vector<std::string>& lines, int per) {
    const long n = static_cast<long>(lines.size());
    long long total = 0;
    for (long i = 1; i <= n; ++i) total += class_line(lines, i).frequency;
    // Nothing lies above the whole table.
    if (per > 100) per = 100;
    const double target = (per / 100.0) * static_cast<double>(total);

    // From the lowest class up until the cumulative frequency reaches the
    // target. The walk stops at the first line too: a target above the total
    // (or negative frequencies) must not run past the table.
    long index = n;
    long long cumulative = 0;
    while (static_cast<double>(cumulative) < target && index >= 1) {
        cumulative += class_line(lines, index).frequency;
        --index;
    }
    const long found = index + 1;
    const long long below = cumulative - class_line(lines, found).frequency;
    if (cumulative == below) return 0;
    const ClassLimits own = class_limits(class_line(lines, found).label);
    const double u_lim = own.upper + 0.5;
    // The class below ends half a unit above its upper value, where the
    // classes follow each other. The lowest class, and a class above a gap,
    // begin half a unit below their own lower value instead: stretched down
    // to the class below (or to 0.5) they would hold values no row has.
    double l_lim = own.lower - 0.5;
    if (found < n) {
        const double below_upper = class_upper_value(class_line(lines, found + 1).label) + 0.5;
        if (!(l_lim > below_upper)) l_lim = below_upper;
    }
    const double perle = l_lim + (target - static_cast<double>(below)) /
                                     static_cast<double>(cumulative - below) * (u_lim - l_lim);
    return rt::Round(perle, 3);
}

namespace {

// The system's staging area when the application made one, else our own.
rt::db::StagingArea& staging_area(std::optional<rt::db::StagingArea>& own) {
    if (auto* s = rt::globals().object<rt::db::StagingArea>("sqlsa")) return *s;
    return own.emplace();
}

// Runs a one-row SELECT through the staging area into the targets; a failed
// statement leaves them as they were.
void fetch_one(rt::db::Transaction& tran, const std::string& sql, const rt::db::Binds& binds,
               std::initializer_list<rt::db::Target> targets) {
    std::optional<rt::db::StagingArea> own;
    rt::db::StagingArea& sqlsa = staging_area(own);
    sqlsa.Prepare(tran, sql);
    rt::db::DynamicCursor cur(sqlsa);
    cur.Open(binds);
    cur.Fetch(targets);
    cur.Close();
}

}  // namespace

double mean_deviation(rt::db::Transaction& tran, const std::string& clmn) {
    const long p1 = rt::Pos(clmn, " ");
    const std::string c_nam = rt::Upper(rt::Trim(rt::Left(clmn, p1)));
    const long p2 = rt::Pos(clmn, "  ");
    std::string t_nam, a_yr;
    const bool with_year = p2 > 0;
    if (with_year) {
        t_nam = rt::Upper(rt::Trim(rt::Mid(clmn, p1, p2 - p1)));
        a_yr = rt::Trim(rt::Mid(clmn, p2));
    } else {
        t_nam = rt::Upper(rt::Trim(p1 > 0 ? rt::Mid(clmn, p1) : std::string()));
    }

    double avrg = 0, tot = 0, r_sum = 0;
    // Names go into the statement as written: anything but a plain name is
    // refused like a missing column. The year and the mean are bound.
    if (rt::plain_sql_name(c_nam) && rt::plain_sql_name(t_nam)) {
        const std::string where = with_year ? " WHERE AC_YEAR = ?" : "";
        rt::db::Binds year;
        if (with_year) year.push_back(rt::Value(a_yr));
        fetch_one(tran, mean_sql(c_nam, t_nam, where), year, {&avrg, &tot});
        if (tot != 0) {
            rt::db::Binds binds{rt::Value(avrg)};
            if (with_year) binds.push_back(rt::Value(a_yr));
            fetch_one(tran, mean_deviation_sql(c_nam, t_nam, where), binds, {&r_sum});
        }
    }
    if (tot == 0) {
        rt::MessageBox("Alert...", "Not a single record.");
        return 0;
    }
    return rt::Round(r_sum / tot, 2);
}

double correlation(rt::db::Transaction& tran, const std::string& val) {
    const long p1 = rt::Pos(val, " ");
    const std::string c_nam1 = rt::Upper(rt::Trim(rt::Left(val, p1)));
    const long p2 = rt::Pos(val, "  ");
    const std::string c_nam2 = rt::Upper(rt::Trim(rt::Mid(val, p1, p2 - p1)));
    const long p3 = rt::Pos(val, "   ");
    std::string t_nam, a_yr;
    const bool with_year = p3 >= 1;
    if (with_year) {
        t_nam = rt::Upper(rt::Trim(rt::Mid(val, p2, p3 - p2)));
        a_yr = rt::Trim(rt::Mid(val, p3));
    } else {
        t_nam = rt::Upper(rt::Trim(p2 > 0 ? rt::Mid(val, p2) : std::string()));
    }
    if (!rt::plain_sql_name(c_nam1) || !rt::plain_sql_name(c_nam2) || !rt::plain_sql_name(t_nam))
        return 0;

    // Kept as the system has it: a null counts as 0, in the means and in the sums,
    // rather than leaving its row out.
    const std::string x = "NVL(" + c_nam1 + ",0)";
    const std::string y = "NVL(" + c_nam2 + ",0)";
    const std::string where = with_year ? " WHERE AC_YEAR = ?" : "";
    rt::db::Binds year;
    if (with_year) year.push_back(rt::Value(a_yr));

    rt::Value mean1, mean2;
    fetch_one(tran, correlation_means_sql(x, y, t_nam, where), year, {&mean1, &mean2});
    if (mean1.is_null() || mean2.is_null()) return 0;
    const double avrg1 = mean1.to_double(), avrg2 = mean2.to_double();

    // The means are bound as numbers, so a negative one needs no care.
    rt::db::Binds binds{rt::Value(avrg1), rt::Value(avrg2), rt::Value(avrg1), rt::Value(avrg2)};
    if (with_year) binds.push_back(rt::Value(a_yr));
    double r_sum1 = 0, r_sum2 = 0;
    fetch_one(tran, correlation_sums_sql(x, y, t_nam, where), binds, {&r_sum1, &r_sum2});
    // Kept as the system has it: a zero denominator (a constant column) gives 0.
    if (r_sum2 == 0) return 0;
    return rt::Round(r_sum1 / r_sum2, 2);
}

std::string mean_text(const std::vector<int16_t>& arr) {
    if (arr.empty()) rt::throw_division_by_zero();
    // A wide sum: many elements overflow a 16-bit total.
    long long sum = 0;
    for (int16_t v : arr) sum += v;
    return rt::number_to_text(static_cast<double>(sum) / static_cast<double>(arr.size()));
}

namespace {

const std::vector<std::string>& list_lines(rt::Args& args, const char* what) {
    auto* list = args.empty() ? nullptr : args[0].object_as<rt::ListControl>();
    return rt::must(list, what)->items();
}

}  // namespace

void register_statistics() {
    rt::register_function("uf_chi_square", [](rt::Args& a) {
        return rt::Value(chi_square(list_lines(a, "arr_lbox")));
    });
    rt::register_function("uf_percentile", [](rt::Args& a) {
        // Kept as the system has it: the percentile arrives as a 16-bit integer.
        const int per = a.size() > 1 ? static_cast<int16_t>(a[1].to_int()) : 0;
        return rt::Value(percentile(list_lines(a, "lstbox"), per));
    });
    rt::register_function("uf_mean_dev_exmp", [](rt::Args& a) {
        return rt::Value(mean_deviation(rt::tran_orcl(), a.empty() ? "" : a[0].text()));
    });
    rt::register_function("uf_corel_coeff_exmp", [](rt::Args& a) {
        return rt::Value(correlation(rt::tran_orcl(), a.empty() ? "" : a[0].text()));
    });
    // The elements arrive as a string array. Kept as the system has it: each is read as
    // a 16-bit integer, so a larger one wraps.
    rt::register_function("zx", [](rt::Args& a) {
        std::vector<int16_t> arr;
        if (auto* s = a.empty() ? nullptr : a[0].strings())
            for (const std::string& e : *s) arr.push_back(rt::Integer(e));
        rt::MessageBox("Length...", mean_text(arr));
        return rt::Value();
    });
}

}  // namespace telva_win

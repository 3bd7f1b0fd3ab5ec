#include "analysis/frequency/pair_counts.h"

#include <algorithm>

#include "runtime/db/transaction.h"

namespace telva_win {

namespace {

// Whether no value can lie in two of the ranges.
bool disjoint(std::vector<CountRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const CountRange& a, const CountRange& b) { return a.low < b.low; });
    for (size_t i = 1; i < ranges.size(); ++i)
        if (!(ranges[i].low > ranges[i - 1].high)) return false;
    return true;
}

// The index (from 0) of the range a value lies in, null for none.
std::string range_index(const std::string& column, const std::vector<CountRange>& ranges,
                        rt::db::Binds& binds) {
    std::string sql = "CASE";
    for (size_t r = 0; r < ranges.size(); ++r) {
        sql += " WHEN " + column + " >= ? AND " + column + " <= ? THEN " + std::to_string(r);
        binds.emplace_back(ranges[r].low);
        binds.emplace_back(ranges[r].high);
    }
    return sql + " END";
}

}  // namespace

std::string index_count_sql(const std::string& table, const std::string& first,
                            const std::string& second, const std::vector<CountRange>& r1,
                            const std::vector<CountRange>& r2,
                            const std::optional<std::string>& year, rt::db::Binds& binds) {
    // The binds follow the markers: the first column's CASE is built first.
    const std::string index1 = range_index(first, r1, binds);
    const std::string index2 = range_index(second, r2, binds);
    std::string sql =
        " SELECT R1, R2, COUNT(*) FROM ( SELECT " + index1 + " R1, " + index2 + " R2 FROM " + table;
    if (year) {
        sql += " WHERE AC_YEAR = ?";
        binds.push_back(rt::Value(*year));
    }
    return sql + " ) Q GROUP BY R1, R2";
}

std::string pair_count_sql(const std::string& table, const std::string& first,
                           const std::string& second, const std::vector<CountRange>& r1,
                           const std::vector<CountRange>& r2,
                           const std::optional<std::string>& year, size_t from, size_t to,
                           rt::db::Binds& binds) {
    std::string sql = " SELECT ";
    for (size_t p = from; p < to; ++p) {
        const CountRange& a = r1[p / r2.size()];
        const CountRange& c = r2[p % r2.size()];
        sql += std::string(p > from ? ", " : "") + "COUNT(CASE WHEN " + first + " >= ? AND " +
               first + " <= ? AND " + second + " >= ? AND " + second + " <= ? THEN 1 END)";
        for (double v : {a.low, a.high, c.low, c.high}) binds.emplace_back(v);
    }
    sql += " FROM " + table;
    if (year) {
        sql += " WHERE AC_YEAR = ?";
        binds.push_back(rt::Value(*year));
    }
    return sql;
}

namespace {

// Each row is given the index of its range of either column, and the rows
// are counted by the pair of indexes: one scan, whatever the number of
// pairs. Right only where each row lies in one range of a column at most.
std::string count_by_index(rt::db::Transaction& tran, const std::string& table,
                           const std::string& first, const std::string& second,
                           const std::vector<CountRange>& r1, const std::vector<CountRange>& r2,
                           const std::optional<std::string>& year, std::vector<long long>& counts) {
    rt::db::Binds binds;
    const std::string sql = index_count_sql(table, first, second, r1, r2, year, binds);
    tran.retrieve(sql, binds, [&](const rt::db::RowReader& row) {
        if (row.type(0) == rt::db::CellType::Null || row.type(1) == rt::db::CellType::Null)
            return true;
        const int64_t i = row.integer(0), j = row.integer(1);
        if (i >= 0 && j >= 0 && static_cast<size_t>(i) < r1.size() &&
            static_cast<size_t>(j) < r2.size())
            counts[static_cast<size_t>(i) * r2.size() + static_cast<size_t>(j)] = row.integer(2);
        return true;
    });
    return tran.SQLCode == 0 ? std::string() : tran.SQLErrText;
}

// Overlapping ranges (a low bound of one field paired with a high bound of
// the other can make them) count a row in each range it lies in: one count
// per pair, a few hundred pairs a pass.
std::string count_each_pair(rt::db::Transaction& tran, const std::string& table,
                            const std::string& first, const std::string& second,
                            const std::vector<CountRange>& r1, const std::vector<CountRange>& r2,
                            const std::optional<std::string>& year,
                            std::vector<long long>& counts) {
    constexpr size_t kPerPass = 250;
    const size_t pairs = r1.size() * r2.size();
    for (size_t from = 0; from < pairs; from += kPerPass) {
        const size_t to = std::min(pairs, from + kPerPass);
        rt::db::Binds binds;
        const std::string sql = pair_count_sql(table, first, second, r1, r2, year, from, to, binds);
        size_t got = 0;
        tran.retrieve(sql, binds, [&](const rt::db::RowReader& row) {
            for (int c = 0; c < row.column_count() && from + got < to; ++c, ++got)
                counts[from + got] = row.integer(c);
            return false;
        });
        if (tran.SQLCode != 0) return tran.SQLErrText;
        if (got != to - from) return "no count was returned";
    }
    return {};
}

}  // namespace

std::optional<std::vector<long long>> count_pairs(
    rt::db::Transaction& tran, const std::string& table, const std::string& first,
    const std::string& second, const std::vector<CountRange>& first_ranges,
    const std::vector<CountRange>& second_ranges, const std::optional<std::string>& year,
    std::string& why) {
    std::vector<long long> counts(first_ranges.size() * second_ranges.size(), 0);
    if (counts.empty()) return counts;
    why =
        disjoint(first_ranges) && disjoint(second_ranges)
            ? count_by_index(tran, table, first, second, first_ranges, second_ranges, year, counts)
            : count_each_pair(tran, table, first, second, first_ranges, second_ranges, year,
                              counts);
    if (!why.empty()) return std::nullopt;
    return counts;
}

}  // namespace telva_win

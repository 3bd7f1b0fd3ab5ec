#pragma once
// The counts of a two-way frequency: the rows of an analysis table for every
// pair of a class range of one column and one of a second column, in one
// pass over the table.

#include <optional>
#include <string>
#include <vector>

#include "analysis/frequency/freq_common.h"
#include "runtime/db/transaction.h"

namespace telva_win {

// The count of every pair, first range by first range and within it second
// range by second range (index i * second.size() + j). Both bounds belong
// to a range; a null lies in none. With `year` only the rows of that
// academic year count. Nothing, with the database's text in `why`, when the
// counts could not be read.
std::optional<std::vector<long long>> count_pairs(
    rt::db::Transaction& tran, const std::string& table, const std::string& first,
    const std::string& second, const std::vector<CountRange>& first_ranges,
    const std::vector<CountRange>& second_ranges, const std::optional<std::string>& year,
    std::string& why);

// The two statements the counts are read with, their values appended to
// `binds` in the order of the markers. Where no value can lie in two ranges
// of a column, one: each row given the index of its range of either column,
// the rows counted by the pair of indexes. Otherwise one count per pair, for
// the pairs [from, to) in the order of the result.
std::string index_count_sql(const std::string& table, const std::string& first,
                            const std::string& second, const std::vector<CountRange>& first_ranges,
                            const std::vector<CountRange>& second_ranges,
                            const std::optional<std::string>& year, rt::db::Binds& binds);
std::string pair_count_sql(const std::string& table, const std::string& first,
                           const std::string& second, const std::vector<CountRange>& first_ranges,
                           const std::vector<CountRange>& second_ranges,
                           const std::optional<std::string>& year, size_t from, size_t to,
                           rt::db::Binds& binds);

}  // namespace telva_win

#pragma once
// The counts of a two-way frequency: the rows of an analysis table for every
// pair of a class range of one column and one of a second column, in one
// pass over the table.

#include <optional>
#include <string>
#include <vector>

#include "analysis/frequency/freq_common.h"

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

}  // namespace telva_win

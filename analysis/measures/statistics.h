#pragma once
// The statistical measures of the analysis windows. The list-based ones
// (chi-square, percentile) read the lines their window writes into a hidden
// list; the column-based ones (mean deviation, correlation) let the database
// do the arithmetic in aggregate statements on the shared transaction.

#include <cstdint>
#include <string>
#include <vector>

namespace rt::db {
class Transaction;
}

namespace telva_win {

// Chi-square of a contingency table given as lines of cells separated by two
// blanks: one line per row category (its counts, then its row total), and a
// last line of the column totals and the grand total. 0 when a total is 0,
// when there is no data cell, or when the table has more than 8 row or
// column categories.
double chi_square(const std::vector<std::string>& lines);
inline constexpr int kChiSquareMaxCategories = 8;

// Percentile `per` of a grouped frequency table: one line per class,
// "label frequency", from the highest class to the lowest; a label is a value
// or "lower-upper". A class spans from half a unit below to half a unit above
// its values, down to the class below where they follow each other. Rounded to three decimals; 0
// when the target is 0. A percentile above 100 is taken as 100.
double percentile(const std::vector<std::string>& lines, int per);
// The lower and upper class values of a label "lower-upper", or both the
// label's value when it holds no range. A leading minus is a sign: the
// range's hyphen is the first one after the first character. A part that
// is no number reads as 0.
struct ClassLimits {
    double lower = 0, upper = 0;
};
ClassLimits class_limits(const std::string& label);
// The position (from 1) of the hyphen that joins a range label, 0 for none.
long class_range_hyphen(const std::string& label);
double class_upper_value(const std::string& label);

// Mean deviation of a column, the argument being "COLUMN TABLE" or
// "COLUMN TABLE  YEAR". Nulls count as 0. Rounded to two decimals; 0 after the
// box "Not a single record." when no row qualifies.
double mean_deviation(rt::db::Transaction& tran, const std::string& clmn);

// Pearson's coefficient of two columns, the argument being
// "COLUMN1 COLUMN2  TABLE" or "COLUMN1 COLUMN2  TABLE   YEAR". Nulls count
// as 0. Rounded to two decimals; 0 for a name that is not a plain database
// name, an empty row set or a zero denominator.
double correlation(rt::db::Transaction& tran, const std::string& val);

// The mean of the elements as the box "Length..." shows it.
std::string mean_text(const std::vector<int16_t>& arr);

// The global functions of the measures, by name.
void register_statistics();

}  // namespace telva_win

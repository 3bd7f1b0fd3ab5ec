#pragma once
// Cross-tabulation: the stage of a crosstab report between the retrieval and
// filter/sort. The retrieved source rows (the design's columns) are turned
// into a pivoted definition and its rows:
//
//   column 1..R   the row columns, one row per distinct row value
//   R+1 ..        one value column per distinct column value (and per value
//                 aggregate), named after the aggregated column: totboys,
//                 totboys_1, totboys_2, ...
//   last          the row totals, grand_sum_<value> / grand_count_<value>,
//                 shown by a compute "crosstabsum(n)"
//
// Rows and value columns are in ascending order of their values: nulls first
// (their own row or column, labelled empty), numbers as numbers, texts that
// start with a number by that number, other texts byte by byte. A pair of
// values with no source row gives a null cell, which adds nothing to the
// totals. The summary band's computes ("sum(totboys for all )") give the
// column totals and the grand total over the shown rows.
//
// The design's objects are the template of the pivoted ones: objects placed
// over a value column's slot are repeated once per column value (a header
// text "@ac_year" shows the value), objects right of the slots move right,
// and a header text spanning the slots ("Ac Year") is widened over all of
// them.

#include <string>
#include <vector>

#include "runtime/report/definition.h"
#include "runtime/report/store.h"

namespace rt::report {

// One cell aggregate, "sum(totboys for crosstab)" or "count(schcode)".
struct CrosstabAggregate {
    std::string function;  // "sum" or "count"
    std::string column;    // aggregated source column (lower case)
};
// False with a message when the text is no sum or count of one name.
bool parse_crosstab_value(const std::string& text, CrosstabAggregate& out, std::string& error);

// How a value is shown to the user: "Sum Of Totboys", "Count Of Schcode";
// a text that is no sum or count of one name is shown as it is.
std::string crosstab_value_label(const std::string& text);

// Sizes of a generated crosstab layout, in the report's units.
struct CrosstabLayout {
    int row_width = 500;    // each row column
    int value_width = 330;  // each value column
    int total_width = 400;  // each row-total column
    int font_height = 8;    // points, Arial
    std::string title;      // optional heading line above the two header lines
};

// A crosstab definition over `sources` (the retrieved columns in SELECT order)
// with the standard layout:
//   header line 1: "Sum Of Totboys" (crosstab_value_t) over the row columns,
//                  the column source's label (crosstab_column_t) over the values
//   header line 2: the row label (<row>_t), "@<column>" over each value
//                  column (<value>_t), "Grand Total " over the totals
//                  (grand_sum_<value>_t)
//   detail:        the row columns, the value columns, the totals "crosstabsum(n)"
//   summary:       "Grand Total", "sum(<value> for all )" under each value
//                  column, "sum(grand_sum_<value> for all )" under the totals
Definition crosstab_definition(const std::string& select, std::vector<ColumnDef> sources,
                               CrosstabDef crosstab, const CrosstabLayout& layout = {});
// Replaces a crosstab design's objects and band heights by the standard layout
// of its crosstab block.
void lay_out_crosstab(Definition& design, const CrosstabLayout& layout);
// The sizes of a design's layout (its row, value and total columns), so that
// a new layout keeps them.
CrosstabLayout layout_of(const Definition& design);

// Checks a crosstab block against the source columns; "" when it fits.
std::string check_crosstab(const CrosstabDef& crosstab, const std::vector<ColumnDef>& sources);

struct CrosstabResult {
    Definition definition;  // the pivoted definition
    ColumnStore rows;       // its rows
    int row_columns = 0;
    int value_columns = 0;
    std::vector<int> total_columns;  // 0-based, one per value aggregate
    // Per pivoted column: the header text objects whose texts, upper first,
    // give the column's heading in exports (none: the column's name). One,
    // the lowest over it; with several values a value column and a row
    // total have two, the column value or "Grand Total " and the value's label.
    std::vector<std::vector<int>> headings;
};

// Cross-tabulates the source rows of `design`. False with a message when the
// crosstab block does not fit the columns, sums a column that holds no
// numbers, or would have too many cells.
bool cross_tabulate(const Definition& design, const ColumnStore& source, CrosstabResult& out,
                    std::string& error);

}  // namespace rt::report

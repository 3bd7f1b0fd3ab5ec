#pragma once
// What the frequency windows share: the column dictionary, the academic
// years, range items, result tables (saved under a registered name or
// temporary K1..K100) and the result descriptions that name a result table
// for its display.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {
class DataWindow;
class ListControl;
class SingleLineEdit;
class Window;
namespace db {
class Transaction;
}
}  // namespace rt

namespace telva_win {

// A name the name dialog accepts: a name that may be pasted into a
// statement (rt::plain_sql_name) of letters, digits or '_' only.
bool is_table_name(std::string_view s);
// A name that may be pasted into a statement: rt::plain_sql_name.
bool is_identifier(std::string_view s);

// Appends the labels of the table's numeric columns to the list.
void load_labels(const std::string& table, rt::ListControl* list);
// Appends the distinct academic years of the table to the list.
void load_years(const std::string& table, rt::ListControl* list);
// Appends the register's saved tables (TAB_NAME of TBL) to the list.
// These loads show the database's text when the read fails.
void load_registered(rt::ListControl* list);
// The column that the dictionary records for a label; empty when none.
std::string lookup_column(const std::string& label);

// A range item: low + "  --  " + high.
std::string range_item(const std::string& low, const std::string& high);
struct Bounds {
    std::string low, high;  // trimmed texts
};
// Cuts a range item at its first "--".
Bounds cut_range(const std::string& item);
// A bound's value as typed: the nearest double to its text. Both windows
// compare and count by it, so a value typed as a bound (38.6, 0.1) lies on
// it, and two bounds that differ as typed differ here too.
double bound_value(const std::string& text);
// A class range as the counts take it: the bounds as typed, and the text
// low-high that the result table keeps.
struct CountRange {
    double low = 0, high = 0;
    std::string text;
};
CountRange count_range(const std::string& item);
// The characters a result table holds of a range text.
inline constexpr std::size_t kRangeTextSize = 15;
// The message for a range text that does not fit them.
std::string range_too_long(const std::string& text);

// The outcome of one bound typed into a range-entry edit. Both frequency
// windows with ranges share the cycle: a low bound, then a high bound.
struct BoundEntry {
    int& km;
    std::string& k_l1;
    std::string& k_l2;
};
// Takes the edit's text as the next bound; appends a finished range to
// `ranges`; shows the messages. `not_above_text` is the message for a low
// bound not above the last range's high bound. Leaves the edit cleared.
void take_bound(BoundEntry state, rt::SingleLineEdit* edit, rt::ListControl* ranges,
                const std::string& not_above_text);

// A temporary table K1..K100 made for one result.
struct TemporaryTable {
    std::string name;  // empty when all names are taken
    bool created = false;
};
// Creates the first of K1..K100 that no visible table or view bears, with
// `columns` (the parenthesised column list). When the name turns out to be
// taken (another user made that table since the names were read), the next
// free one is tried. Not created: the reason is in tran_orcl's SQLErrText.
TemporaryTable create_temporary_table(const std::string& columns);
// Opens the name dialog and returns its answer (empty when it gave none).
std::string ask_table_name();
// Registers a saved table in TBL (its name with one leading blank).
bool register_table(const std::string& name);
// A saved table is kept whole or not at all: with no `failure`, its rows and
// its register row are committed together; when a step failed, or the
// commit does, they are rolled back and the table is dropped. The failure's
// text, empty when the table was kept.
std::string keep_or_drop_saved(const std::string& table, std::string failure);

// Shows a message of a computation that stops (the window's own box).
using Alert = std::function<void(const std::string&)>;
// The result table of one computation. Saved: created under `name` (the
// answer of the name dialog, empty when it gave none) by `create_saved` and
// registered in TBL, kept only when finish_result_table commits it. Not
// saved: the first free K1..K100 with `temporary_columns`, committed at once.
// Empty after `alert` said why no table was made.
std::string make_result_table(bool saved, const std::string& name, const std::string& create_saved,
                              const std::string& temporary_columns, const Alert& alert);
// Ends the filling of a result table. With a failure `why`, the table goes
// (a saved one with its register row) and `alert` says the ranges could not
// be counted; else a saved table is committed whole. False after an alert.
bool finish_result_table(bool saved, const std::string& table, const std::string& why,
                         const Alert& alert);

// Result descriptions.
std::string one_way_description(const std::string& table, const std::string& column, int save);
std::string two_way_description(const std::string& table, const std::string& first,
                                const std::string& second, int save);
struct Described {
    std::string table, first, second;
    int save = 0;
};
// The fields of a description whose tag is "QDT_2" / "QDT_1"; nothing when a
// name is no identifier (nothing may then run).
std::optional<Described> read_one_way(const std::string& d);
std::optional<Described> read_two_way(const std::string& d);

// Shows a described one-way table in a tabular report with the frequency
// header `header`; drops it when temporary.
void show_one_way(rt::DataWindow& dw, const Described& d, const std::string& header);
// Shows a described two-way table through dw_fre_calc; drops it when
// temporary.
void show_two_way(rt::DataWindow& dw, const Described& d);

// Prints the report under one heading line (the ranged windows' Print).
void print_under_heading(rt::DataWindow& dw, const std::string& heading);

// Lays out a generated tabular report (the global uf_dw_modify).
void dw_modify(rt::DataWindow& dw);

void register_frequency_windows();

}  // namespace telva_win

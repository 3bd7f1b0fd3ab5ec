#pragma once
// What the frequency and the measures windows of the library share: the five
// analysis tables their choice lists offer, the year choice beside them, and
// the object names of a generated report that their layout functions pair.

#include <optional>
#include <string>
#include <vector>

namespace rt {
class CheckBox;
class DataWindow;
class DropDownListBox;
class ListControl;
}  // namespace rt

namespace telva_win {

// The table behind an item of a table choice ("General" -> B_GEN_MAST), or
// nothing for any other text (compared exactly).
std::optional<std::string> analysis_table(const std::string& item);

// The two orders in which the windows list the five items.
enum class TableOrder {
    GeneralFirst,     // General, All Student, Population, SC Student, ST Student
    AllStudentFirst,  // All Student, General, Population, SC Student, ST Student
};
void add_analysis_items(rt::ListControl& list, TableOrder order);

// What leaving the year list with no year picked does.
struct YearPrompt {
    const char* caption;
    const char* text;
    // Whether a text of blanks counts as no pick: the frequency windows test
    // the text without its blanks, the measures windows as it is (kept so on
    // purpose: the system's measures windows test it so).
    bool trim;
    // With no year to pick, insisting would hold the focus for good: the
    // frequency windows still show the box and then turn the year filter
    // off; the measures windows let the focus go without a word.
    bool turn_off_without_years;
};
// The year choice: ticking the check box enables the year list and moves the
// focus into it, unticking disables it; leaving the list with no year picked
// shows the prompt's box and keeps the focus there.
void wire_year_choice(rt::CheckBox& check, rt::DropDownListBox& years, const YearPrompt& prompt);

// The names of a generated report's objects as the layout functions pair
// them (headers first, then their columns), from f_parse_obj_string.
std::vector<std::string> report_object_names(rt::DataWindow& dw);

}  // namespace telva_win

#pragma once
// What the measures windows share: the transaction, the choice of the five
// analysis tables, the centring call and the catalogue lists.

#include <string>

namespace rt {
class ListControl;
class Window;
namespace db {
class Transaction;
}
}  // namespace rt

namespace telvane::measures {

// The five analysis tables as their choice lists show them, in this order.
inline constexpr const char* kAnalysisItems[] = {"All Student", "General", "Population",
                                                 "SC Student", "ST Student"};
void add_analysis_items(rt::ListControl& list);
// The table of an item of the choice, "" when the item is none of the five.
std::string analysis_table(const std::string& item);

// Adds each fetched first column of the SELECT (with one bound value, or
// none when `bound` is null) to the list. The loop ends at the end of the
// rows and at a failed fetch alike.
void add_fetched(rt::ListControl& list, const std::string& sql, const std::string* bound);

}  // namespace telvane::measures

namespace rt {
class CheckBox;
class DataWindow;
class DropDownListBox;
}  // namespace rt

namespace telvane::measures {

// Shows the whole table in tabular style in the report control: generates
// the definition, creates the report, binds and retrieves. False after the
// "Caution..." box of a failed generation or creation.
bool show_whole_table(rt::DataWindow& dw, const std::string& table);

// The year choice of the mean-deviation and correlation windows: the check
// box enables the year list and moves the focus into it; leaving the list
// with no year picked shows the box (caption, "Select the Academic Year.")
// and keeps the focus there, unless the list has no year to pick.
void wire_year_choice(rt::CheckBox& check, rt::DropDownListBox& years, const char* caption);

}  // namespace telvane::measures

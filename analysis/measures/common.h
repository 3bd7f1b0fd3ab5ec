#pragma once
// What the measures windows share: the catalogue lists and the display of a
// whole table.

#include <string>

#include "analysis/shared.h"

namespace rt {
class ListControl;
}  // namespace rt

namespace telva_win {

// The year prompt of the measures windows under their caption: the text is
// tested as it is, and a list without years lets the focus go.
constexpr telva_win::YearPrompt year_prompt(const char* caption) {
    return {.caption = caption,
            .text = "Select the Academic Year.",
            .trim = false,
            .turn_off_without_years = false};
}

// Adds each fetched first column of the SELECT (with one bound value, or
// none when `bound` is null) to the list. The loop ends at the end of the
// rows and at a failed fetch alike.
void add_fetched(rt::ListControl& list, const std::string& sql, const std::string* bound);

}  // namespace telva_win

namespace rt {
class DataWindow;
}  // namespace rt

namespace telva_win {

// Shows the whole table in tabular style in the report control: generates
// the definition, creates the report, binds and retrieves. False after the
// "Caution..." box of a failed generation or creation.
bool show_whole_table(rt::DataWindow& dw, const std::string& table);

}  // namespace telva_win

#include "analysis/shared.h"

#include <iterator>

#include "runtime/base/text.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telva_win {

namespace {

struct AnalysisTable {
    const char* item;
    const char* table;
};
// In the order GeneralFirst lists them.
constexpr AnalysisTable kTables[] = {
    {"General", "B_GEN_MAST"},   {"All Student", "B_STUD_ALL"}, {"Population", "B_DPOPUL"},
    {"SC Student", "B_STUD_SC"}, {"ST Student", "B_STUD_ST"},
};

}  // namespace

std::optional<std::string> analysis_table(const std::string& item) {
    for (const auto& [shown, table] : kTables)
        if (item == shown) return std::string(table);
    return std::nullopt;
}

void add_analysis_items(rt::ListControl& list, TableOrder order) {
    static constexpr int kGeneralFirst[] = {0, 1, 2, 3, 4};
    static constexpr int kAllStudentFirst[] = {1, 0, 2, 3, 4};
    for (int k : order == TableOrder::GeneralFirst ? kGeneralFirst : kAllStudentFirst)
        list.AddItem(kTables[k].item);
}

void wire_year_choice(rt::CheckBox& check, rt::DropDownListBox& years, const YearPrompt& prompt) {
    check.on("clicked", [&check, &years] {
        years.Enabled(check.Checked());
        if (check.Checked()) years.SetFocus();
    });
    years.on("losefocus", [&check, &years, prompt] {
        const std::string text = prompt.trim ? rt::Trim(years.Text()) : years.Text();
        if (!text.empty()) return;
        const bool no_years = years.TotalItems() == 0;
        if (no_years && !prompt.turn_off_without_years) return;
        rt::MessageBox(prompt.caption, prompt.text);
        if (no_years) {
            check.Checked(false);
            years.Enabled(false);
            return;
        }
        years.SetFocus();
    });
}

std::vector<std::string> report_object_names(rt::DataWindow& dw) {
    std::vector<std::string> names;
    rt::call_function("f_parse_obj_string",
                      {rt::Arg(&dw), rt::Arg::ref(names), rt::Arg("*"), rt::Arg("*")});
    // Kept as the system splits the list: the text before the first tab is
    // always an element, so a list with no tab (one object, or none) comes
    // out as an empty name followed by the whole list.
    if (names.size() == 1) names.insert(names.begin(), std::string());
    return names;
}

}  // namespace telva_win

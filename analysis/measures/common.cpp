#include "analysis/measures/common.h"

#include "analysis/measures/statements.h"
#include "runtime/base/error.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace telvane::measures {

rt::db::Transaction& tran_orcl() {
    return *rt::must(rt::globals().object<rt::db::Transaction>("tran_orcl"), "tran_orcl");
}

void add_analysis_items(rt::ListControl& list) {
    for (const char* item : kAnalysisItems) list.AddItem(item);
}

std::string analysis_table(const std::string& item) {
    static constexpr std::pair<const char*, const char*> kTables[] = {
        {"General", "B_GEN_MAST"},   {"All Student", "B_STUD_ALL"}, {"Population", "B_DPOPUL"},
        {"SC Student", "B_STUD_SC"}, {"ST Student", "B_STUD_ST"},
    };
    for (const auto& [shown, table] : kTables)
        if (item == shown) return table;
    return {};
}

void center(rt::Window& w) {
    rt::call_function("f_center_screen", {rt::Arg(static_cast<rt::Object*>(&w))});
}

void add_fetched(rt::ListControl& list, const std::string& sql, const std::string* bound) {
    rt::db::Cursor cur = tran_orcl().Declare(sql);
    rt::db::Binds binds;
    if (bound) binds.push_back(rt::Value(*bound));
    cur.Open(binds);
    std::string value;
    while (cur.Fetch({&value}) == 0) list.AddItem(value);
    cur.Close();
}

}  // namespace telvane::measures

#include "runtime/report/syntax_from_sql.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/reportctl/datawindow.h"

namespace telvane::measures {

bool show_whole_table(rt::DataWindow& dw, const std::string& table) {
    std::string errors;
    const std::string syntax = rt::report::SyntaxFromSQL(
        tran_orcl(), whole_table_sql(rt::Trim(table)), "style(type=tabular) ", errors);
    if (!errors.empty()) {
        rt::MessageBox("Caution...", "SyntaxFromSQL caused these errors: " + errors);
        return false;
    }
    dw.Create(syntax, errors);
    if (!errors.empty()) {
        rt::MessageBox("Caution...", "Create cause these errors: " + errors);
        return false;
    }
    dw.SetTransObject(tran_orcl());
    dw.Retrieve();
    return true;
}

}  // namespace telvane::measures

namespace telvane::measures {

void wire_year_choice(rt::CheckBox& check, rt::DropDownListBox& years, const char* caption) {
    check.on("clicked", [&check, &years] {
        if (check.Checked()) {
            years.Enabled(true);
            years.SetFocus();
        } else {
            years.Enabled(false);
        }
    });
    years.on("losefocus", [&years, caption] {
        // With no year to choose from (a table without rows) insisting would
        // hold the focus for good.
        if (years.Text().empty() && years.TotalItems() > 0) {
            rt::MessageBox(caption, "Select the Academic Year.");
            years.SetFocus();
        }
    });
}

}  // namespace telvane::measures

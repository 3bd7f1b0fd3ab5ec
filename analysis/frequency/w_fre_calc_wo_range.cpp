/*
 * Builds the dialog that counts a table's rows by the values of one chosen column. Control runs
 * through the events wired in the constructor: choosing a table stores its name in m_tbl_nam and
 * fills the column list, a column is then copied to the second list, and Ok turns that choice into
 * a SELECT, a generated report and a retrieval. The state between events is m_tbl_nam, the two
 * lists and the marker a, so table, column and Ok have to come in that order. Printing works on
 * whatever report the control holds at that moment.
 */
#include "analysis/frequency/w_fre_calc_wo_range.h"

#include <cmath>

#include "analysis/frequency/freq_common.h"
#include "analysis/frequency/statements.h"
#include "analysis/shared.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/reportctl/script_print.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telva_win {

namespace {

using K = rt::ControlKind;

// Captions are disabled only to keep the focus away: drawn in black all the
// same, so they stay legible on the grey.
// clang-format off
constexpr rt::WindowDesign kWithout{.title = "Frequency without Range",
                                    .type = rt::WindowType::Response,
                                    .width = 2830,
                                    .height = 1500,
                                    .control_menu = false,
                                    .min_box = false,
                                    .max_box = false,
                                    .resizable = false,
                                    .back_color = rt::kButtonFace};
// Each caption comes just before the control its text names.
constexpr rt::ControlDesign kWithoutControls[] = {
    {.name = "cb_2", .kind = K::CommandButton, .x = 2190, .y = 1280, .width = 247, .height = 109, .text = "&Print", .tab_order = 60},
    {.name = "cbx_1", .kind = K::CheckBox, .x = 1300, .y = 24, .width = 500, .height = 73, .text = "&State Aggregate", .tab_order = 80, .checked = true},
    {.name = "cb_add", .kind = K::CommandButton, .x = 2100, .y = 830, .width = 500, .height = 100, .text = "&Select Column", .tab_order = 30},
    {.name = "cb_ok", .kind = K::CommandButton, .x = 1920, .y = 1280, .width = 247, .height = 109, .text = "&Ok", .tab_order = 50, .default_button = true},
    {.name = "cb_1", .kind = K::CommandButton, .x = 2460, .y = 1280, .width = 247, .height = 109, .text = "E&xit", .tab_order = 70},
    {.name = "lb_sel_clmns", .kind = K::ListBox, .x = 1920, .y = 950, .width = 860, .height = 200, .tab_order = 40},
    {.name = "st_1", .kind = K::StaticText, .x = 1920, .y = 24, .width = 300, .height = 65, .text = "Tablels ", .enabled = false, .text_color = rt::kBlack},
    {.name = "ddlb_1", .kind = K::DropDownListBox, .x = 1920, .y = 100, .width = 860, .height = 500, .tab_order = 10},
    {.name = "st_4", .kind = K::StaticText, .x = 37, .y = 24, .width = 300, .height = 65, .text = "&Result", .enabled = false, .text_color = rt::kBlack},
    {.name = "st_2", .kind = K::StaticText, .x = 1920, .y = 210, .width = 300, .height = 65, .text = "Columns ", .enabled = false, .text_color = rt::kBlack},
    {.name = "dw_1", .kind = K::DataWindow, .x = 37, .y = 100, .width = 1840, .height = 1150},
    {.name = "lb_clmns", .kind = K::ListBox, .x = 1920, .y = 280, .width = 860, .height = 530, .tab_order = 20},
};
// clang-format on

}  // namespace

w_fre_calc_wo_range::w_fre_calc_wo_range() {
    // The controls have to exist before bind can find them by name, so the names in the design
    // table and in the bind calls must agree.
    rt::build(*this, kWithout, kWithoutControls);
    cb_2 = bind<rt::CommandButton>("cb_2");
    cbx_1 = bind<rt::CheckBox>("cbx_1");
    cb_add = bind<rt::CommandButton>("cb_add");
    cb_ok = bind<rt::CommandButton>("cb_ok");
    lb_sel_clmns = bind<rt::ListBox>("lb_sel_clmns");
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    lb_clmns = bind<rt::ListBox>("lb_clmns");
    add_analysis_items(*ddlb_1, TableOrder::GeneralFirst);
    dw_1 = bind<rt::DataWindow>("dw_1");
    dw_1->LiveScroll(true);

    // Each lambda reads the member when it is called, so a reader by name gets the present value
    // and not the one from construction.
    expose("a", [this] { return rt::Value(static_cast<int64_t>(a)); });
    expose("m_tbl_nam", [this] { return rt::Value(m_tbl_nam); });

    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(this)});
        ddlb_1->SetFocus();
        // Ok waits until a column has been copied, and Select Column waits until a table has been
        // picked.
        cb_ok->Enabled(false);
        cb_add->Enabled(false);
    });
    ddlb_1->on("selectionchanged", [this] { pick_table(); });
    // The marker a tells where the user last acted: 3 after a selection in the column list, 2 once
    // the chosen list has the focus, 0 after a table is picked. Select Column copies a label only
    // at 3.
    lb_clmns->on("selectionchanged", [this] { a = 3; });
    lb_clmns->on("doubleclicked", [this] { cb_add->TriggerEvent("clicked"); });
    lb_sel_clmns->on("getfocus", [this] { a = 2; });
    cb_add->on("clicked", [this] {
        // Emptying the list first keeps it to one column at most, which is why count() reads only
        // item 1. When a is not 3 the list stays empty, and count() answers that with its own
        // message.
        lb_sel_clmns->Reset();
        if (a != 3) return;
        lb_sel_clmns->AddItem(lb_clmns->SelectedItem());
        cb_ok->Enabled(true);
    });
    cb_ok->on("clicked", [this] { count(); });
    cb_2->on("clicked", [this] { print(); });
    bind<rt::CommandButton>("cb_1")->on("clicked", [this] { rt::Close(this); });
}

void w_fre_calc_wo_range::pick_table() {
    // Labels of the former table must not survive a change of table, so both lists are emptied
    // before anything else is decided.
    lb_clmns->Reset();
    lb_sel_clmns->Reset();
    cb_add->Enabled(true);
    if (rt::Trim(ddlb_1->Text()).empty()) {
        rt::MessageBox("Alert...", "Please select the table.");
        return;
    }
    rt::PointerScope busy;
    if (auto t = analysis_table(ddlb_1->Text())) m_tbl_nam = *t;
    load_labels(m_tbl_nam, lb_clmns);
    if (lb_clmns->TotalItems() <= 0) {
        busy.restore();
        rt::MessageBox("Alert...", "Not a single appropriate column.");
    }
    // Back to 0, so a selection made in the former table's list no longer counts and the user has
    // to select again.
    a = 0;
}

void w_fre_calc_wo_range::count() {
    if (lb_sel_clmns->TotalItems() == 0) {
        rt::MessageBox("Alert...", "You should select column.");
        return;
    }
    rt::PointerScope busy;
    const std::string label = lb_sel_clmns->Text(1);
    // The list shows labels, while the statement needs the column's own name.
    const std::string column = lookup_column(label);
    // The column goes into the SELECT as a bare name.
    if (!is_identifier(column)) {
        busy.restore();
        rt::MessageBox("Alert...", "The column of \"" + label + "\" is not known.");
        return;
    }
    std::string select;
    if (cbx_1->Checked())
        select = counts_by_year_sql(m_tbl_nam, column);
    else
        select = counts_by_district_sql(m_tbl_nam, column);
    rt::db::Transaction& tran = rt::tran_orcl();
    std::string error;
    // Units=2 sets the report's measure to thousandths of an inch. The width of 800 below and the
    // 8500 in print() rely on it.
    const std::string syntax =
        rt::report::SyntaxFromSQL(tran, select, " style(type = grid) DataWindow(Units=2) ", error);
    if (!error.empty()) {
        rt::MessageBox("SQL Error...", error);
    } else {
        std::string create_error;
        dw_1->Create(syntax, create_error);
        if (!create_error.empty()) rt::MessageBox("DW Error...", create_error);
    }
    // A newly created report has no transaction, so it is bound after Create and before Retrieve.
    dw_1->SetTransObject(tran);
    dw_1->Retrieve();
    const int16_t columns = rt::Integer(dw_1->Describe("DataWindow.Column.Count"));
    // The generated names depend on the chosen column, so each one is looked up by its number:
    // \"#1.Name\" gives the name that goes before \".Width=800\".
    for (int16_t i = 1; i <= columns; ++i)
        dw_1->Modify(dw_1->Describe("#" + std::to_string(i) + ".Name") + ".Width=800");
}

void w_fre_calc_wo_range::print() {
    const int16_t columns = rt::Integer(dw_1->Describe("DataWindow.Column.Count"));
    // An empty control has no page to lay out.
    if (columns <= 0) {
        rt::MessageBox("Alert...", "There is no report to print.");
        return;
    }
    dw_1->Modify("DataWindow.Print.Paper.Size=1");
    // The widths are read back from the report rather than taken as 800 each, so the margin
    // follows the widths it has now.
    int32_t sum = 0;
    for (int16_t i = 1; i <= columns; ++i)
        sum +=
            rt::Long(dw_1->Describe(dw_1->Describe("#" + std::to_string(i) + ".Name") + ".Width"));
    // Half of what the columns leave of the 8500 page width goes to the left. Three columns of 800
    // make 2400, and (8500 - 2400) / 2 gives 3050. Dividing by 2.0 keeps the half of an odd
    // remainder for ceil to round up: a sum of 2401 gives 3049.5 and also ends at 3050.
    const auto left = static_cast<int32_t>(std::ceil((8500.0 - sum) / 2.0));
    dw_1->Modify("DataWindow.Print.Margin.Top=500");
    dw_1->Modify("DataWindow.Print.Margin.Left=" + std::to_string(left));
    // Heading, report and closing note share one job, and both lines of text start at the report's
    // left margin. Every call needs the job number, so PrintClose comes last.
    const long job = rt::PrintOpen();
    rt::Print(job, static_cast<int16_t>(left), "Frequency...");
    rt::PrintDataWindow(job, *dw_1);
    rt::Print(job, static_cast<int16_t>(left), "Blank Box for Information not available.");
    rt::PrintClose(job);
}

}  // namespace telva_win

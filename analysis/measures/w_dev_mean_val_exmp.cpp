/*
 * Computes the mean deviation of one chosen column and shows it in a message box. Choosing a table
 * refills the column and year lists and turns Ok off; a double click on a column turns it on, and
 * Ok passes column, table and optional year as one text to mean_deviation(). The table name is
 * kept in m_tbl_nam between those events, while the column and the year are read from their
 * controls at the moment of the press.
 */
#include "analysis/measures/w_dev_mean_val_exmp.h"

#include "analysis/measures/common.h"
#include "analysis/measures/statements.h"
#include "analysis/measures/statistics.h"
#include "analysis/shared.h"
#include "runtime/base/text.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telva_win {

namespace {

using K = rt::ControlKind;

constexpr rt::WindowDesign kWindow{.title = "Deviation from Mean Value",
                                   .type = rt::WindowType::Response,
                                   .width = 1550,
                                   .height = 1000,
                                   .control_menu = false,
                                   .back_color = rt::kButtonFace};
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "ddlb_yr", .kind = K::DropDownListBox, .x = 860, .y = 190, .width = 600, .height = 420, .tab_order = 30, .enabled = false},
    {.name = "cbx_1", .kind = K::CheckBox, .x = 860, .y = 100, .width = 400, .height = 72, .text = "Ac_year", .enabled = false},
    {.name = "st_2", .kind = K::StaticText, .x = 60, .y = 250, .width = 400, .height = 64, .text = "Columns", .enabled = false, .text_color = rt::kBlack},
    {.name = "st_1", .kind = K::StaticText, .x = 60, .y = 30, .width = 400, .height = 64, .text = "Tables", .enabled = false, .text_color = rt::kBlack},
    {.name = "lb_clmn", .kind = K::ListBox, .x = 60, .y = 320, .width = 700, .height = 500, .tab_order = 20, .enabled = false},
    {.name = "ddlb_1", .kind = K::DropDownListBox, .x = 60, .y = 100, .width = 700, .height = 420, .tab_order = 10},
    {.name = "cb_cls", .kind = K::CommandButton, .x = 1180, .y = 720, .width = 280, .height = 100, .text = "&Close", .tab_order = 40},
    {.name = "cb_ok", .kind = K::CommandButton, .x = 860, .y = 720, .width = 280, .height = 100, .text = "&Ok", .tab_order = 50, .enabled = false, .default_button = true},
};
// clang-format on

}  // namespace

w_dev_mean_val_exmp::w_dev_mean_val_exmp() {
    // Creates the controls that the bind calls below then find by name, so it has to run first.
    rt::build(*this, kWindow, kControls);
    ddlb_yr = bind<rt::DropDownListBox>("ddlb_yr");
    cbx_1 = bind<rt::CheckBox>("cbx_1");
    lb_clmn = bind<rt::ListBox>("lb_clmn");
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    cb_cls = bind<rt::CommandButton>("cb_cls");
    cb_ok = bind<rt::CommandButton>("cb_ok");
    telva_win::add_analysis_items(*ddlb_1, telva_win::TableOrder::AllStudentFirst);
    expose("m_tbl_nam", [this] { return rt::Value(m_tbl_nam); });

    on("open", [this] { rt::call_function("f_center_screen", {rt::Arg(this)}); });
    ddlb_1->on("selectionchanged", [this] { choose_table(); });
    lb_clmn->on("doubleclicked", [this] { cb_ok->Enabled(true); });
    telva_win::wire_year_choice(*cbx_1, *ddlb_yr, year_prompt("Alert..."));
    cb_ok->on("clicked", [this] { compute(); });
    cb_cls->on("clicked", [this] { rt::Close(this); });
}

void w_dev_mean_val_exmp::choose_table() {
    // Both lists are emptied before the text is tested, so an empty choice leaves no columns or
    // years of the former table on show.
    lb_clmn->Reset();
    ddlb_yr->Reset();
    if (ddlb_1->Text().empty()) {
        rt::MessageBox("Alert...", "Please select the table.");
        return;
    }
    rt::PointerScope busy;
    m_tbl_nam = telva_win::analysis_table(ddlb_1->Text()).value_or("");
    add_fetched(*lb_clmn, kNumberColumnsSql, &m_tbl_nam);
    // The statement for the years is built around the table name, since SQL takes no bound value
    // in place of a table. The column list passes the name as an argument instead.
    add_fetched(*ddlb_yr, measure_years_sql(rt::Trim(m_tbl_nam)), nullptr);
    cbx_1->Enabled(true);
    lb_clmn->Enabled(true);
    // A double click made for the former table no longer counts; a column of the new one has to be
    // picked before compute() can run.
    cb_ok->Enabled(false);
    // Puts the pointer back before the box opens, as the scope itself would end only after the
    // user has answered it.
    busy.restore();
    rt::MessageBox("Alert...", "Double click for column selection.");
}

void w_dev_mean_val_exmp::compute() {
    // Column A of B_STUD_ALL gives "A B_STUD_ALL", and with the year 2001 ticked "A B_STUD_ALL
    // 2001".
    std::string sel_clmn = rt::Trim(lb_clmn->SelectedItem()) + " " + rt::Trim(m_tbl_nam);
    if (cbx_1->Checked()) sel_clmn += "  " + rt::Trim(ddlb_yr->Text());
    rt::PointerScope busy;
    const double result = mean_deviation(rt::tran_orcl(), sel_clmn);
    rt::MessageBox("Mean Deviation...", "Mean deviation of " + rt::Trim(lb_clmn->SelectedItem()) +
                                            " : " + rt::number_to_text(result));
}

void register_w_dev_mean_val_exmp() {
    rt::register_window<w_dev_mean_val_exmp>("w_dev_mean_val_exmp");
}

}  // namespace telva_win

/*
 * Takes a table and two of its columns, joins them into one text for correlation() and shows the
 * number that comes back. Choosing a table fills the column and year lists and starts a new pair.
 * One Ok button then serves two steps: the first press stores the first column, the second stores
 * the other and computes. The member clmn carries the step from press to press, so code that
 * changes the table has to set it back to 0. After a result the user either starts again on the
 * same table or leaves the pair finished.
 */
#include "analysis/measures/w_corel_coeff_exmp.h"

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
// Kept as the system has it: the spelling of the caption and the result line.
constexpr const char* kCaption = "Corelation Coefficient";

constexpr rt::WindowDesign kWindow{.title = "Correlation Coefficient",
                                   .type = rt::WindowType::Response,
                                   .width = 2100,
                                   .height = 1150,
                                   .control_menu = false,
                                   .back_color = rt::kButtonFace};
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "st_result", .kind = K::StaticText, .x = 420, .y = 900, .width = 1200, .height = 72, .enabled = false, .text_color = rt::kBlack},
    {.name = "cb_col2", .kind = K::CommandButton, .x = 860, .y = 560, .width = 120, .height = 90, .text = ">>", .tab_order = 50},
    {.name = "cb_col1", .kind = K::CommandButton, .x = 860, .y = 330, .width = 120, .height = 90, .text = ">>", .tab_order = 60},
    {.name = "st_4", .kind = K::StaticText, .x = 1030, .y = 490, .width = 600, .height = 64, .text = "Second Column", .enabled = false, .text_color = rt::kBlack},
    {.name = "st_3", .kind = K::StaticText, .x = 1030, .y = 260, .width = 600, .height = 64, .text = "First Column", .enabled = false, .text_color = rt::kBlack},
    {.name = "sle_col2", .kind = K::SingleLineEdit, .x = 1030, .y = 560, .width = 700, .height = 90, .tab_order = 30},
    {.name = "sle_col1", .kind = K::SingleLineEdit, .x = 1030, .y = 330, .width = 700, .height = 90, .tab_order = 40},
    {.name = "ddlb_yr", .kind = K::DropDownListBox, .x = 1400, .y = 130, .width = 600, .height = 420, .tab_order = 70, .enabled = false},
    {.name = "cbx_1", .kind = K::CheckBox, .x = 1400, .y = 50, .width = 400, .height = 72, .text = "&Year", .enabled = false},
    {.name = "lb_clm", .kind = K::ListBox, .x = 60, .y = 330, .width = 750, .height = 500, .tab_order = 20, .enabled = false},
    {.name = "ddlb_1", .kind = K::DropDownListBox, .x = 60, .y = 110, .width = 750, .height = 420, .tab_order = 10},
    {.name = "cb_cls", .kind = K::CommandButton, .x = 1720, .y = 880, .width = 280, .height = 100, .text = "&Close", .tab_order = 90},
    {.name = "cb_ok", .kind = K::CommandButton, .x = 60, .y = 880, .width = 280, .height = 100, .text = "&Ok", .tab_order = 80, .enabled = false, .default_button = true},
    {.name = "st_2", .kind = K::StaticText, .x = 60, .y = 260, .width = 400, .height = 64, .text = "&Columns", .enabled = false, .text_color = rt::kBlack},
    {.name = "st_1", .kind = K::StaticText, .x = 60, .y = 40, .width = 400, .height = 64, .text = "&Tables", .enabled = false, .text_color = rt::kBlack},
};
// clang-format on

}  // namespace

w_corel_coeff_exmp::w_corel_coeff_exmp() {
    // The controls have to exist before the bind calls ask for them by name, so build comes first.
    // A name changed in kControls must be changed in its bind call too.
    rt::build(*this, kWindow, kControls);
    st_result = bind<rt::StaticText>("st_result");
    cb_col2 = bind<rt::CommandButton>("cb_col2");
    cb_col1 = bind<rt::CommandButton>("cb_col1");
    sle_col2 = bind<rt::SingleLineEdit>("sle_col2");
    sle_col1 = bind<rt::SingleLineEdit>("sle_col1");
    ddlb_yr = bind<rt::DropDownListBox>("ddlb_yr");
    cbx_1 = bind<rt::CheckBox>("cbx_1");
    lb_clm = bind<rt::ListBox>("lb_clm");
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    cb_cls = bind<rt::CommandButton>("cb_cls");
    cb_ok = bind<rt::CommandButton>("cb_ok");
    telva_win::add_analysis_items(*ddlb_1, telva_win::TableOrder::AllStudentFirst);
    // The functions read the members when they are called, so a caller sees the current step and
    // table, not the values at construction.
    expose("clmn", [this] { return rt::Value(static_cast<int64_t>(clmn)); });
    expose("m_tbl_nam", [this] { return rt::Value(m_tbl_nam); });

    on("open", [this] { rt::call_function("f_center_screen", {rt::Arg(this)}); });
    ddlb_1->on("selectionchanged", [this] { choose_table(); });
    // The column goes into the edit box here, but press_ok stores it only on Ok. Until then
    // another selection can replace it.
    cb_col1->on("clicked", [this] {
        sle_col1->Text(lb_clm->SelectedItem());
        cb_ok->Enabled(true);
    });
    cb_col2->on("clicked", [this] {
        sle_col2->Text(lb_clm->SelectedItem());
        cb_ok->Enabled(true);
    });
    lb_clm->on("doubleclicked", [this] { cb_ok->Enabled(true); });
    // The handlers set up here keep references to both controls, so the two must live as long as
    // their events can fire.
    telva_win::wire_year_choice(*cbx_1, *ddlb_yr, year_prompt("Alrt..."));
    cb_ok->on("clicked", [this] { press_ok(); });
    cb_cls->on("clicked", [this] { rt::Close(this); });
}

void w_corel_coeff_exmp::choose_table() {
    if (rt::Trim(ddlb_1->Text()).empty()) {
        rt::MessageBox("Alert...", "Please select the table.");
        return;
    }
    lb_clm->Reset();
    ddlb_yr->Reset();
    rt::PointerScope busy;
    // The item text is turned into a table name by exact comparison: "All Student" gives
    // B_STUD_ALL, and a text that matches none of the five items gives an empty name.
    m_tbl_nam = telva_win::analysis_table(ddlb_1->Text()).value_or("");
    add_fetched(*lb_clm, kNumberColumnsSql, &m_tbl_nam);
    lb_clm->Enabled(true);
    add_fetched(*ddlb_yr, measure_years_sql(rt::Trim(m_tbl_nam)), nullptr);
    cbx_1->Enabled(true);
    // Ok stays off until a column of the new table is taken; with clmn at 0, the next press counts
    // as the first column again.
    cb_ok->Enabled(false);
    clmn = 0;
    rt::MessageBox("Alert...", "Select the first column by double clicking.");
}

void w_corel_coeff_exmp::press_ok() {
    // After No the pair is done: a press enabled again starts a new pair
    // instead of storing a third name.
    if (clmn >= 2) clmn = 0;
    ++clmn;
    if (clmn == 1) {
        fld_val1[0] = sle_col1->Text();
        rt::MessageBox(kCaption, "Choose the second column.");
        return;
    }
    fld_val1[1] = sle_col2->Text();
    // The parts are parted by one, two and three blanks. With columns A and B of B_STUD_ALL and
    // the year 2001 the text is "A B  B_STUD_ALL   2001"; without the year it ends at the table.
    std::string argument = fld_val1[0] + " " + fld_val1[1] + "  " + m_tbl_nam;
    if (cbx_1->Checked()) argument += "   " + rt::Trim(ddlb_yr->Text());
    // With the year box ticked but no year picked, this removes the trailing blanks, which leaves
    // the same text as with the box unticked.
    argument = rt::Trim(argument);
    const double r = correlation(rt::tran_orcl(), argument);
    st_result->Text("Corelation Coefficient is :" + rt::number_to_text(r));
    const int answer = rt::MessageBox(kCaption, "Operation on same table ?", rt::Icon::Question,
                                      rt::Buttons::YesNo, 2);
    if (answer == 1) {
        // The year box is cleared and disabled before the event is triggered, because choose_table
        // enables it again once the lists are refilled. In the other order it would stay disabled
        // until the next choice of a table.
        cbx_1->Checked(false);
        cbx_1->Enabled(false);
        ddlb_1->TriggerEvent("selectionchanged");
        ddlb_yr->Enabled(false);
    } else {
        // clmn stays at 2 here, and the next press sets it back before counting.
        cb_ok->Enabled(false);
    }
}

void register_w_corel_coeff_exmp() {
    rt::register_window<w_corel_coeff_exmp>("w_corel_coeff_exmp");
}

}  // namespace telva_win

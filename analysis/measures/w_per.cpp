/*
 * Leads the user through a fixed series of choices, table, percentile, base column and frequency
 * column, and then shows the percentile. The Ok button takes both columns from the grid's current
 * column; clmn_flg tells which one is due, 1 for the base and 2 for the frequency. The base step
 * leaves one text per row in val, and the frequency step adds its number to each, sorts the lines
 * and hands them to percentile(). Controls are locked as their choices are made, so that the steps
 * work on the same data, and reset() opens them again.
 */
#include "analysis/measures/w_per.h"

#include <algorithm>

#include "analysis/measures/common.h"
#include "analysis/measures/layout.h"
#include "analysis/measures/statements.h"
#include "analysis/measures/statistics.h"
#include "analysis/shared.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telva_win {

namespace {

using K = rt::ControlKind;

constexpr rt::WindowDesign kWindow{.title = "Percentile",
                                   .type = rt::WindowType::Response,
                                   .width = 2700,
                                   .height = 1500,
                                   .control_menu = false,
                                   .back_color = rt::kButtonFace};
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "cb_res", .kind = K::CommandButton, .x = 1940, .y = 1250, .width = 330, .height = 100, .text = "&Reset", .tab_order = 70},
    {.name = "cb_cls", .kind = K::CommandButton, .x = 2310, .y = 1250, .width = 330, .height = 100, .text = "&Close", .tab_order = 50},
    {.name = "ddlb_1", .kind = K::DropDownListBox, .x = 1990, .y = 400, .width = 650, .height = 600, .tab_order = 60, .sorted = false},
    {.name = "lb_1", .kind = K::ListBox, .tab_order = 20, .visible = false},
    {.name = "cb_ok", .kind = K::CommandButton, .x = 1570, .y = 1250, .width = 330, .height = 100, .text = "&Ok", .tab_order = 40, .enabled = false, .default_button = true},
    {.name = "dw_1", .kind = K::DataWindow, .x = 50, .y = 30, .width = 1880, .height = 1180, .tab_order = 10},
    {.name = "st_1", .kind = K::StaticText, .x = 1990, .y = 330, .width = 500, .height = 64, .text = "&Percentile", .enabled = false, .text_color = rt::kBlack},
    {.name = "st_2", .kind = K::StaticText, .x = 1990, .y = 30, .width = 500, .height = 64, .text = "&Tables", .enabled = false, .text_color = rt::kBlack},
    {.name = "ddlb_tbl", .kind = K::DropDownListBox, .x = 1990, .y = 100, .width = 650, .height = 600, .tab_order = 30},
};
// clang-format on

// The type word of a column type text: "char(10)" gives "CHAR".
std::string type_word(const std::string& coltype) {
    std::string t = rt::Trim(coltype);
    // Pos counts from 1 and gives 0 when there is no parenthesis, so "decimal(2)" is cut after 7
    // characters to "DECIMAL", while "number" is kept whole as "NUMBER".
    const long p = rt::Pos(t, "(");
    if (p > 0) t = rt::Trim(rt::Left(t, p - 1));
    return rt::Upper(t);
}

// A class label of a text base column: a number, or two numbers joined by
// a hyphen. The label is read as the computation reads it, so a negative
// value ("-5", "-20--11") passes.
bool class_label(const std::string& v) {
    // In "10-19" the hyphen is at 3, so "10" and "19" are tested. In "-20--11" it is at 4, which
    // leaves "-20" and "-11". A result of 0 means a single value, tested as a whole.
    const long h = class_range_hyphen(v);
    if (h == 0) return rt::IsNumber(v);
    return rt::IsNumber(rt::Trim(rt::Left(v, h - 1))) && rt::IsNumber(rt::Trim(rt::Mid(v, h + 1)));
}

}  // namespace

w_per::w_per() {
    rt::build(*this, kWindow, kControls);
    cb_res = bind<rt::CommandButton>("cb_res");
    cb_cls = bind<rt::CommandButton>("cb_cls");
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    lb_1 = bind<rt::ListBox>("lb_1");
    cb_ok = bind<rt::CommandButton>("cb_ok");
    ddlb_tbl = bind<rt::DropDownListBox>("ddlb_tbl");
    dw_1 = bind<rt::DataWindow>("dw_1");
    telva_win::add_analysis_items(*ddlb_tbl, telva_win::TableOrder::AllStudentFirst);
    expose("clmn_flg", [this] { return rt::Value(static_cast<int64_t>(clmn_flg)); });
    expose("m_tbl_nam", [this] { return rt::Value(m_tbl_nam); });

    // The database work is posted rather than done here, so it runs after the open event has
    // finished.
    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(this)});
        PostEvent("Ue_PostOpen");
    });
    declare_events({"ue_postopen"});
    on("ue_postopen", [this] { postopen(); });
    ddlb_tbl->on("selectionchanged", [this] { choose_table(); });
    ddlb_1->on("selectionchanged", [this] { choose_percentile(); });
    cb_ok->on("clicked", [this] { take_column(); });
    cb_res->on("clicked", [this] { reset(); });
    cb_cls->on("clicked", [this] { rt::Close(this); });
}

void w_per::postopen() {
    // Starting from 0 means that a count that is never filled in is treated as no registered
    // tables.
    long tot_tbl = 0;
    rt::tran_orcl().SelectInto(kRegisterCountSql, {}, {&tot_tbl});
    if (tot_tbl < 1) {
        rt::MessageBox("Telvane",
                       "Appropriate data/tables not available for calculating Percentile.");
        return;
    }
    // The registered tables follow the five fixed items that the constructor has already added.
    add_fetched(*ddlb_tbl, kRegisteredListSql, nullptr);
    // Each item is a number with a two-letter ending, "21th" included, because take_frequency cuts
    // off exactly two characters to get the number back. The list is unsorted in kControls; sorted
    // as text, "10th" would come before "1st".
    ddlb_1->AddItem("1st");
    ddlb_1->AddItem("2nd");
    ddlb_1->AddItem("3rd");
    for (int i = 4; i <= 100; ++i) ddlb_1->AddItem(std::to_string(i) + "th");
    clmn_flg = 1;
}

void w_per::choose_table() {
    if (rt::Trim(ddlb_tbl->Text()).empty()) {
        rt::MessageBox("Alert...", "Please select the TABLE.");
        return;
    }
    rt::PointerScope busy;
    m_tbl_nam = telva_win::analysis_table(ddlb_tbl->Text()).value_or("");
    // A registered table is not among the five fixed items, so its own text serves as the table
    // name.
    if (m_tbl_nam.empty()) m_tbl_nam = rt::Trim(ddlb_tbl->Text());
    // When the table can't be shown, the table list stays enabled and another one can be chosen.
    if (!show_whole_table(*dw_1, m_tbl_nam)) return;
    uf_dw_modify_per(*dw_1);
    busy.restore();
    rt::MessageBox("Alert...", "Please select the percentile.");
    // Locked until reset(), because val is built from the rows of this grid and both columns have
    // to come from the same one.
    ddlb_tbl->Enabled(false);
    ddlb_1->SetFocus();
}

void w_per::choose_percentile() {
    if (ddlb_1->Text().empty()) return;
    cb_ok->Enabled(true);
    rt::MessageBox("Alert...", "Please select the base column.");
    // The percentile is read only when the frequency column is taken, so the list is locked to
    // keep the choice unchanged until then.
    ddlb_1->Enabled(false);
}

void w_per::take_column() {
    lb_1->Reset();
    // The lines are added from the highest class down, and a sorted list box would put them in
    // text order instead.
    lb_1->Sorted(false);
    const std::string c_name = dw_1->GetColumnName();
    const std::string c_type = type_word(dw_1->Describe(c_name + ".coltype"));
    // A refused column leaves clmn_flg as it was, so the next press tries the same step again.
    // With the flag still 0, before postopen() has set it, neither step runs.
    if (clmn_flg == 1) {
        take_base(c_name, c_type);
    } else if (clmn_flg == 2) {
        take_frequency(c_name, c_type);
    }
    dw_1->SetFocus();
}

bool w_per::take_base(const std::string& c_name, const std::string& c_type) {
    val.clear();
    const long rows = dw_1->RowCount();
    if (c_type == "CHAR") {
        for (long r = 1; r <= rows; ++r) {
            const std::string c_arr = dw_1->GetItemString(r, c_name);
            // One unsuitable label rejects the whole column, and val is emptied so that no partial
            // list is left behind.
            if (!class_label(c_arr)) {
                rt::MessageBox("ALERT...", "Selected column is NOT appropriate.");
                rt::MessageBox("ALERT...", "Select the base column.");
                val.clear();
                return false;
            }
            val.push_back(c_arr);
        }
    } else if (c_type == "DECIMAL" || c_type == "NUMBER") {
        for (long r = 1; r <= rows; ++r) {
            val.push_back("  " + rt::number_to_text(dw_1->GetItemNumber(r, c_name)));
            rt::MessageBox("VALUE...", val.back());
        }
    } else {
        rt::MessageBox("ALERT...", "Selected column is NOT appropriate.");
        return false;
    }
    // Reached only when the whole column has been accepted. The flag then makes the next press of
    // Ok take the frequency.
    dw_1->Modify(c_name + ".Protect=1");
    clmn_flg = 2;
    rt::MessageBox("Alert...", "Please select the Frequency Column.");
    return true;
}

bool w_per::take_frequency(const std::string& c_name, const std::string& c_type) {
    const long rows = dw_1->RowCount();
    // The joined lines are built apart from val, so a column refused halfway leaves the base
    // values whole for another try.
    std::vector<std::string> lines(val.size());
    if (c_type == "CHAR" || c_type == "VARCHAR") {
        // Row r belongs to val[r - 1], as rows count from 1. The second bound keeps the index
        // inside val if the grid has more rows than were read.
        for (long r = 1; r <= rows && r <= static_cast<long>(val.size()); ++r) {
            const std::string c_arr = dw_1->GetItemString(r, c_name);
            if (!rt::IsNumber(c_arr)) {
                rt::MessageBox("ALERT...", "Selected column is NOT appropriate.");
                rt::MessageBox("ALERT...", "Select the frequency column.");
                return false;
            }
            // A base label "10-19" with the frequency 25 becomes "10-19 25".
            lines[r - 1] = val[r - 1] + " " + c_arr;
        }
    } else if (c_type == "DECIMAL" || c_type == "NUMBER") {
        for (long r = 1; r <= rows && r <= static_cast<long>(val.size()); ++r)
            lines[r - 1] = val[r - 1] + " " + rt::number_to_text(dw_1->GetItemNumber(r, c_name));
    } else {
        rt::MessageBox("ALERT...", "Selected column is NOT appropriate.");
        return false;
    }
    val = lines;
    dw_1->Modify(c_name + ".Protect=1");
    // The computation reads the classes from the highest down; a table
    // comes in whatever order its rows are stored, so put the classes in
    // that order by their upper values.
    std::vector<std::string> ordered = val;
    // Classes with equal upper values keep their row order. The comparison has to stay strict,
    // since std::stable_sort doesn't allow one that holds for equal elements.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const std::string& a, const std::string& b) {
                         auto upper = [](const std::string& line) {
                             // Lines from a numeric base start with two blanks. Without the trim
                             // the first blank found would be at 1 and the label would come out
                             // empty; with it "  10 25" gives "10".
                             const std::string t = rt::Trim(line);
                             const long p = rt::Pos(t, " ");
                             return class_upper_value(p > 0 ? rt::Left(t, p - 1) : t);
                         };
                         return upper(a) > upper(b);
                     });
    for (const std::string& line : ordered) lb_1->AddItem(line);
    dw_1->Enabled(false);
    const std::string item = ddlb_1->Text();
    // "90th" has 4 characters, so the left 2 are taken and p_deg is 90.
    const int16_t p_deg = rt::Integer(rt::Left(item, rt::Len(item) - 2));
    const double result = percentile(lb_1->items(), p_deg);
    rt::MessageBox("Percentile...", rt::number_to_text(result));
    // Ends the run: the grid and both lists are locked now, and Reset opens them for another one.
    cb_ok->Enabled(false);
    return true;
}

void w_per::reset() {
    // Goes back to the base step. val needs no clearing here, as take_base() empties it first, and
    // Ok stays off until a percentile is picked again.
    clmn_flg = 1;
    dw_1->Reset();
    dw_1->DataObject(" ");
    dw_1->Enabled(true);
    ddlb_1->Enabled(true);
    ddlb_tbl->Enabled(true);
    cb_ok->Enabled(false);
}

void register_w_per() {
    rt::register_window<w_per>("w_per");
}

}  // namespace telva_win

/*
 * Runs the two-way frequency dialog, in which two columns and a list of ranges for each give a
 * table of counts for every pair of ranges. Picking a table loads its columns; the first column
 * chosen opens the first range field and the second opens the other. The shared Add and Delete
 * buttons act on flag, which the controls' events set. Ok takes the column names back out of the
 * two range captions, checks the input, makes the result table, stores the pair counts and shows
 * them. Picking a table and Reset go through the same clearing, which starts the choice of columns
 * again.
 */
#include "analysis/frequency/w_fre_calc_w_range_exmp.h"

#include "analysis/frequency/freq_common.h"
#include "analysis/frequency/pair_counts.h"
#include "analysis/frequency/statements.h"
#include "analysis/shared.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telva_win {

namespace {

using K = rt::ControlKind;

// Captions are disabled only to keep the focus away: drawn in black all the
// same, so they stay legible on the grey.

constexpr rt::WindowDesign kWindow{.title = "Frequency",
                                   .type = rt::WindowType::Response,
                                   .x = 375,
                                   .y = 289,
                                   .width = 2245,
                                   .height = 1253,
                                   .control_menu = false,
                                   .min_box = false,
                                   .max_box = false,
                                   .resizable = false,
                                   .back_color = rt::kButtonFace};
// Each caption comes just before the control its text names.
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "cb_prnt", .kind = K::CommandButton, .x = 1308, .y = 1037, .width = 247, .height = 109, .text = "&Print", .tab_order = 121},
    {.name = "cbx_1", .kind = K::CheckBox, .x = 37, .y = 193, .width = 330, .height = 77, .text = "Ac_Year", .enabled = false},
    {.name = "ddlb_yr", .kind = K::DropDownListBox, .x = 37, .y = 269, .width = 330, .height = 229, .tab_order = 60, .enabled = false},
    {.name = "dw_1", .kind = K::DataWindow, .x = 28, .y = 417, .width = 1486, .height = 581, .tab_order = 70},
    {.name = "cb_del", .kind = K::CommandButton, .x = 750, .y = 1037, .width = 247, .height = 109, .text = "&Delete", .tab_order = 100},
    {.name = "st_4", .kind = K::StaticText, .x = 1546, .y = 533, .width = 554, .height = 61, .text = "Range for Field2", .enabled = false, .text_color = rt::kBlack},
    {.name = "sle_2", .kind = K::SingleLineEdit, .x = 1546, .y = 601, .width = 650, .height = 69, .tab_order = 40, .enabled = false},
    {.name = "st_3", .kind = K::StaticText, .x = 1546, .y = 13, .width = 554, .height = 61, .text = "Range for Field1", .enabled = false, .text_color = rt::kBlack},
    {.name = "sle_1", .kind = K::SingleLineEdit, .x = 1546, .y = 77, .width = 650, .height = 69, .tab_order = 20, .enabled = false},
    {.name = "cb_ok", .kind = K::CommandButton, .x = 193, .y = 1037, .width = 247, .height = 109, .text = "&Ok", .tab_order = 90, .enabled = false},
    {.name = "lb_rng_fld2", .kind = K::ListBox, .x = 1546, .y = 673, .width = 650, .height = 325, .tab_order = 80, .sorted = false},
    {.name = "lb_rng_fld1", .kind = K::ListBox, .x = 1546, .y = 153, .width = 650, .height = 325, .tab_order = 50, .sorted = false},
    {.name = "cb_add", .kind = K::CommandButton, .x = 471, .y = 1037, .width = 247, .height = 109, .text = "&Add", .tab_order = 110},
    {.name = "cb_prn", .kind = K::CommandButton, .x = 1029, .y = 1037, .width = 247, .height = 109, .text = "&Reset", .tab_order = 120},
    {.name = "cb_ext", .kind = K::CommandButton, .x = 1587, .y = 1037, .width = 247, .height = 109, .text = "E&xit", .tab_order = 130},
    {.name = "st_1", .kind = K::StaticText, .x = 37, .y = 13, .width = 220, .height = 57, .text = "Tables ", .enabled = false, .text_color = rt::kBlack},
    {.name = "ddlb_1", .kind = K::DropDownListBox, .x = 37, .y = 77, .width = 650, .height = 401, .tab_order = 10},
    {.name = "st_2", .kind = K::StaticText, .x = 769, .y = 13, .width = 220, .height = 61, .text = "Columns ", .enabled = false, .text_color = rt::kBlack},
    {.name = "lb_cloumn", .kind = K::ListBox, .x = 769, .y = 77, .width = 650, .height = 313, .tab_order = 30},
};
// clang-format on

}  // namespace

w_fre_calc_w_range_exmp::w_fre_calc_w_range_exmp() {
    rt::build(*this, kWindow, kControls);
    // Mind the two similar names: cb_prnt is the Print button, while cb_prn carries the caption
    // Reset.
    cb_prnt = bind<rt::CommandButton>("cb_prnt");
    ddlb_yr = bind<rt::DropDownListBox>("ddlb_yr");
    cbx_1 = bind<rt::CheckBox>("cbx_1");
    cb_del = bind<rt::CommandButton>("cb_del");
    sle_2 = bind<rt::SingleLineEdit>("sle_2");
    sle_1 = bind<rt::SingleLineEdit>("sle_1");
    cb_ok = bind<rt::CommandButton>("cb_ok");
    lb_rng_fld2 = bind<rt::ListBox>("lb_rng_fld2");
    st_4 = bind<rt::StaticText>("st_4");
    lb_rng_fld1 = bind<rt::ListBox>("lb_rng_fld1");
    st_3 = bind<rt::StaticText>("st_3");
    cb_add = bind<rt::CommandButton>("cb_add");
    cb_prn = bind<rt::CommandButton>("cb_prn");
    lb_cloumn = bind<rt::ListBox>("lb_cloumn");
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    add_analysis_items(*ddlb_1, TableOrder::AllStudentFirst);
    dw_1 = bind<rt::DataWindow>("dw_1");
    dw_1->TitleBar(true);
    dw_1->BorderStyle(rt::BorderStyle::Lowered);
    dw_1->LiveScroll(true);

    expose("i", [this] { return rt::Value(static_cast<int64_t>(i)); });
    expose("flag", [this] { return rt::Value(static_cast<int64_t>(flag)); });
    expose("km", [this] { return rt::Value(static_cast<int64_t>(km)); });
    expose("m_tbl_nam", [this] { return rt::Value(m_tbl_nam); });

    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(this)});
        ddlb_1->SetFocus();
    });
    cb_prnt->on("clicked", [this] {
        // Print disables itself after a click and is enabled again by pick_table.
        cb_prnt->Enabled(false);
        print_under_heading(*dw_1, "Two Way Table...");
    });
    // Kept as the system has it: this window asks for the table when no year is
    // picked.
    wire_year_choice(*cbx_1, *ddlb_yr,
                     {.caption = "Alert...",
                      .text = "Table must be selected.",
                      .trim = true,
                      .turn_off_without_years = true});
    cb_del->on("clicked", [this] { del(); });
    // The values of flag: 1 and 2 a bound typed for the first or second column, 3 the column list,
    // 4 and 5 a selection in the first or second range list. Add acts on 1 to 3, Delete on 4 and
    // 5.
    sle_1->on("modified", [this] { flag = 1; });
    sle_2->on("modified", [this] { flag = 2; });
    ddlb_1->on("selectionchanged", [this] { pick_table(); });
    lb_cloumn->on("getfocus", [this] { flag = 3; });
    lb_cloumn->on("doubleclicked", [this] { cb_add->TriggerEvent("clicked"); });
    lb_rng_fld1->on("selectionchanged", [this] { flag = 4; });
    lb_rng_fld2->on("selectionchanged", [this] { flag = 5; });
    cb_add->on("clicked", [this] { take_input(); });
    cb_ok->on("clicked", [this] { compute(); });
    cb_prn->on("clicked", [this] { reset(); });
    bind<rt::CommandButton>("cb_ext")->on("clicked", [this] { rt::Close(this); });
}

// What the table pick and Reset both clear.
void w_fre_calc_w_range_exmp::clear_input() {
    // With i back at 0 the next column picked counts as the first one again.
    km = 0;
    i = 0;
    // The captions are more than decoration: compute cuts the column name out of them from the
    // 11th character, so the ten characters of "Range for " must stay as they are here and in
    // pick_column.
    st_3->Text("Range for Field1 ");
    st_4->Text("Range for Field2 ");
    // The list was disabled when the second column was chosen, and without this line no new pair
    // could be picked.
    lb_cloumn->Enabled(true);
    lb_rng_fld1->Reset();
    lb_rng_fld2->Reset();
    lb_cloumn->Reset();
    // A range field stays closed until its column is known; pick_column opens them one after the
    // other.
    sle_1->Enabled(false);
    sle_2->Enabled(false);
    cb_ok->Enabled(false);
    ddlb_1->SetFocus();
}

void w_fre_calc_w_range_exmp::pick_table() {
    rt::PointerScope busy;
    if (rt::Trim(ddlb_1->Text()).empty()) {
        // The busy pointer is taken back before the message box waits for the user.
        busy.restore();
        rt::MessageBox("Alert...", "Please select the table.");
    } else {
        // Clearing has to come before loading, because it also empties the column list that
        // load_labels fills.
        clear_input();
        if (auto t = analysis_table(ddlb_1->Text())) m_tbl_nam = *t;
        load_labels(m_tbl_nam, lb_cloumn);
        load_years(m_tbl_nam, ddlb_yr);
        cbx_1->Enabled(true);
    }
    cb_prn->Enabled(true);
    cb_prnt->Enabled(true);
}

void w_fre_calc_w_range_exmp::take_input() {
    // Kept as the system has it: the two range lists say a bound below the last one
    // in different words.
    if (flag == 1)
        take_bound({km, k_l1, k_l2}, sle_1, lb_rng_fld1, "Number is not valid.");
    else if (flag == 2)
        take_bound({km, k_l1, k_l2}, sle_2, lb_rng_fld2, "Range is not valid.");
    else if (flag == 3)
        pick_column();
    // The test runs after each Add, whatever was added, so this is also the way Ok comes back
    // after show has disabled it.
    if (lb_rng_fld1->TotalItems() > 0 && lb_rng_fld2->TotalItems() > 0 &&
        lb_cloumn->TotalItems() > 0)
        cb_ok->Enabled(true);
}

// i counts the accepted picks. Picking AGE makes it 1 and stores the first column; picking AGE
// again makes it 2, is refused and puts it back to 1, so that the next pick is still the second.
void w_fre_calc_w_range_exmp::pick_column() {
    ++i;
    const std::string column = lookup_column(lb_cloumn->SelectedItem());
    if (i < 2) {
        fld[0] = column;
        st_3->Text("Range for " + column);
        sle_1->Enabled(true);
    } else if (i == 2) {
        if (column == fld[0]) {
            rt::MessageBox("Alert...", "Item is already selected.");
            --i;
        } else {
            fld[1] = column;
            st_4->Text("Range for " + column);
            sle_2->Enabled(true);
            // Two columns are all the table can hold, so the list is closed until clear_input
            // opens it.
            lb_cloumn->Enabled(false);
        }
    }
}

void w_fre_calc_w_range_exmp::del() {
    // Index 0 means that no line is selected. The flag has to name the list as well, since both
    // lists can have a selection at the same time.
    if (flag == 4 && lb_rng_fld1->SelectedIndex() > 0)
        lb_rng_fld1->DeleteItem(lb_rng_fld1->SelectedIndex());
    else if (flag == 5 && lb_rng_fld2->SelectedIndex() > 0)
        lb_rng_fld2->DeleteItem(lb_rng_fld2->SelectedIndex());
    // Ok needs ranges on both sides: with one list empty there is no pair to count.
    if (lb_rng_fld1->TotalItems() == 0 || lb_rng_fld2->TotalItems() == 0) cb_ok->Enabled(false);
}

// Ask, check the input, make the result table, count into it, show it.
void w_fre_calc_w_range_exmp::compute() {
    const int resp = rt::MessageBox("Alert...", "Do you want to save the table ?",
                                    rt::Icon::Question, rt::Buttons::YesNo, 1);
    // This alert is used before and after the busy scope begins, so it sets the arrow itself and
    // does not depend on that scope.
    auto alert = [](const std::string& text) {
        rt::SetPointer(rt::Pointer::Arrow);
        rt::MessageBox("Alert...", text);
    };
    // Everything that goes into the statements is checked before a table is
    // made: the column names as bare names, the range texts against the
    // result table's columns.
    const std::string first = rt::Trim(rt::Mid(st_3->Text(), 11));
    const std::string second = rt::Trim(rt::Mid(st_4->Text(), 11));
    if (!is_identifier(first) || !is_identifier(second)) {
        alert("Two columns must be chosen; nothing was computed.");
        return;
    }
    std::vector<CountRange> r1, r2;
    std::string too_long = read_ranges(lb_rng_fld1, r1);
    // The second list is read only when the first one passed, so the message names the first text
    // that is too long in the order of the lists.
    if (too_long.empty()) too_long = read_ranges(lb_rng_fld2, r2);
    if (!too_long.empty()) {
        alert(range_too_long(too_long));
        return;
    }

    const bool saved = resp == 1;
    const std::string asked = saved ? ask_table_name() : std::string();
    // The pointer turns busy only after the name has been asked for, as from here on the work is
    // in the database.
    rt::PointerScope busy;
    // Saved and temporary tables share two_way_columns, so the insert and show statements suit
    // both kinds.
    const std::string table =
        make_result_table(saved, asked, two_way_saved_sql(asked, first, second),
                          two_way_columns(first, second), alert);
    // Without a table there is nothing to fill; make_result_table has alert for its own messages.
    if (table.empty()) return;
    // The counting returns its error as text and does not show it, so that finish_result_table can
    // deal with the table and the message together.
    const std::string why = count_pairs_into(table, first, second, r1, r2);
    if (!finish_result_table(saved, table, why, alert)) return;
    show(table, first, second, saved);
}

// The ranges of one list; the text of the first one too long for the result
// table, else empty. The bounds count as typed, and the result table keeps
// them as typed: cut to whole numbers, 5.5 -- 10 after 0 -- 5 would count 5
// twice.
std::string w_fre_calc_w_range_exmp::read_ranges(rt::ListBox* lb, std::vector<CountRange>& out) {
    // List lines are numbered from 1. When a text is returned, out already holds that range, so
    // the caller has to give up the run and not use the list.
    for (int r = 1; r <= lb->TotalItems(); ++r) {
        out.push_back(count_range(lb->Text(r)));
        if (out.back().text.size() > kRangeTextSize) return out.back().text;
    }
    return {};
}

// Counts every pair and stores it in `table`; why it could not, else empty.
// Every pair is counted in one pass over the table, then stored in the order
// of the lists.
std::string w_fre_calc_w_range_exmp::count_pairs_into(const std::string& table,
                                                      const std::string& first,
                                                      const std::string& second,
                                                      const std::vector<CountRange>& r1,
                                                      const std::vector<CountRange>& r2) const {
    rt::db::Transaction& tran = rt::tran_orcl();
    // An absent year means that no year was asked for, which is different from an empty text taken
    // from a checked box.
    const std::optional<std::string> year =
        cbx_1->Checked() ? std::optional<std::string>(rt::Trim(ddlb_yr->Text())) : std::nullopt;
    std::string why;
    // The result can be absent: the loop is then skipped and why goes back to the caller from the
    // last line.
    const auto counts = count_pairs(tran, m_tbl_nam, first, second, r1, r2, year, why);
    for (size_t p = 0; counts && p < counts->size(); ++p) {
        // The counts lie row by row, with the second list running fastest. With 2 ranges in r1 and
        // 3 in r2, p = 4 gives 4 / 3 = 1 and 4 % 3 = 1, the second range of each list; p = 2 gives
        // the first of r1 and the third of r2. This has to agree with the order in which
        // count_pairs returns them.
        const CountRange& a = r1[p / r2.size()];
        const CountRange& c = r2[p % r2.size()];
        tran.ExecuteImmediate(two_way_insert_sql(table, first, second),
                              {a.text, c.text, rt::Value(static_cast<int64_t>((*counts)[p]))});
        // The first row that fails ends the storing. Rows inserted before it are not removed here;
        // the caller passes the reason on to finish_result_table.
        if (tran.SQLCode != 0)
            return "the ranges " + a.text + " and " + c.text +
                   " were not stored: " + tran.SQLErrText;
    }
    return why;
}

void w_fre_calc_w_range_exmp::show(const std::string& table, const std::string& first,
                                   const std::string& second, bool saved) {
    // The description carries 1 for a saved table and 2 for a temporary one, the same numbers as
    // the Yes and No answers.
    const auto d = read_two_way(two_way_description(table, first, second, saved ? 1 : 2));
    // Keeps the same input from being counted again by a second click; the next Add enables Ok
    // once more if all lists are filled.
    cb_ok->Enabled(false);
    if (d) show_two_way(*dw_1, *d);
}

// The chosen table name, the year box and the year list are left as they are. The column list is
// emptied, so a table has to be picked before columns can be chosen again.
void w_fre_calc_w_range_exmp::reset() {
    clear_input();
    dw_1->DataObject(" ");
    // The Reset button disables itself, as there is nothing more to clear until pick_table enables
    // it.
    cb_prn->Enabled(false);
}

}  // namespace telva_win

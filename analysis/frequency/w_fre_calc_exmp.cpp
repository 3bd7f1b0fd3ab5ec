/*
 * Runs the one-way frequency dialog, from the choice of a table to the printed result. Picking a
 * table fills the column labels and the years; Add and Delete then move a label and typed range
 * bounds into two lists, and Ok is enabled once both lists hold something. Add and Delete are
 * shared by several controls, so they act on the member a, which the controls' events set
 * beforehand. Ok checks the input first, then creates a result table, counts the ranges into it
 * and shows it from a description text.
 */
#include "analysis/frequency/w_fre_calc_exmp.h"

#include <algorithm>

#include "analysis/frequency/freq_common.h"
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
                                   .min_box = false,
                                   .max_box = false,
                                   .resizable = false,
                                   .back_color = rt::kButtonFace};
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "dw_1", .kind = K::DataWindow, .x = 33, .y = 449, .width = 1614, .height = 529, .tab_order = 61},
    {.name = "ddlb_yr", .kind = K::DropDownListBox, .x = 1710, .y = 741, .width = 375, .height = 229, .tab_order = 50, .enabled = false},
    {.name = "cbx_1", .kind = K::CheckBox, .x = 1710, .y = 649, .width = 293, .height = 73, .text = "Acad_yr", .enabled = false},
    {.name = "st_rng", .kind = K::StaticText, .x = 1701, .y = 17, .width = 275, .height = 77, .text = "&Ranges", .enabled = false, .text_color = rt::kBlack},
    {.name = "sle_1", .kind = K::SingleLineEdit, .x = 1701, .y = 77, .width = 494, .height = 77, .tab_order = 30},
    {.name = "lb_range", .kind = K::ListBox, .x = 1701, .y = 161, .width = 494, .height = 449, .tab_order = 40, .sorted = false},
    {.name = "st_2", .kind = K::StaticText, .x = 919, .y = 17, .width = 215, .height = 65, .text = "&Fields ", .enabled = false, .text_color = rt::kBlack},
    {.name = "lb_2", .kind = K::ListBox, .x = 919, .y = 73, .width = 567, .height = 225, .tab_order = 20},
    {.name = "lb_1", .kind = K::ListBox, .x = 919, .y = 305, .width = 567, .height = 137, .tab_order = 60},
    {.name = "st_1", .kind = K::StaticText, .x = 37, .y = 17, .width = 215, .height = 77, .text = "&Table ", .enabled = false, .text_color = rt::kBlack},
    {.name = "ddlb_1", .kind = K::DropDownListBox, .x = 37, .y = 81, .width = 554, .height = 533, .tab_order = 10},
    {.name = "cb_prn", .kind = K::CommandButton, .x = 1317, .y = 1025, .width = 247, .height = 109, .text = "&Print", .tab_order = 100},
    {.name = "cb_del", .kind = K::CommandButton, .x = 1011, .y = 1025, .width = 247, .height = 109, .text = "&Delete", .tab_order = 90},
    {.name = "cb_add", .kind = K::CommandButton, .x = 705, .y = 1025, .width = 247, .height = 109, .text = "&Add", .tab_order = 80},
    {.name = "cb_can", .kind = K::CommandButton, .x = 1623, .y = 1025, .width = 247, .height = 109, .text = "E&xit", .tab_order = 110},
    {.name = "cb_ok", .kind = K::CommandButton, .x = 398, .y = 1025, .width = 247, .height = 109, .text = "&Ok", .tab_order = 70, .enabled = false},
};
// clang-format on

}  // namespace

// The controls have to be built from the design before bind can find them by name, and ddlb_1 must
// be bound before its items are added.
w_fre_calc_exmp::w_fre_calc_exmp() {
    rt::build(*this, kWindow, kControls);
    ddlb_yr = bind<rt::DropDownListBox>("ddlb_yr");
    cbx_1 = bind<rt::CheckBox>("cbx_1");
    sle_1 = bind<rt::SingleLineEdit>("sle_1");
    lb_range = bind<rt::ListBox>("lb_range");
    lb_2 = bind<rt::ListBox>("lb_2");
    lb_1 = bind<rt::ListBox>("lb_1");
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    cb_prn = bind<rt::CommandButton>("cb_prn");
    cb_del = bind<rt::CommandButton>("cb_del");
    cb_add = bind<rt::CommandButton>("cb_add");
    cb_ok = bind<rt::CommandButton>("cb_ok");
    add_analysis_items(*ddlb_1, TableOrder::GeneralFirst);
    dw_1 = bind<rt::DataWindow>("dw_1");
    dw_1->TitleBar(true);
    dw_1->LiveScroll(true);

    // These closures read the members when they are called, so they give the current values and
    // not those at construction.
    expose("a", [this] { return rt::Value(static_cast<int64_t>(a)); });
    expose("km", [this] { return rt::Value(static_cast<int64_t>(km)); });
    expose("resp", [this] { return rt::Value(static_cast<int64_t>(resp)); });
    expose("m_tbl_nam", [this] { return rt::Value(m_tbl_nam); });

    on("open", [this] { rt::call_function("f_center_screen", {rt::Arg(this)}); });
    ddlb_1->on("selectionchanged", [this] { pick_table(); });
    // Kept as the system has it: the message's spelling.
    wire_year_choice(*cbx_1, *ddlb_yr,
                     {.caption = "ALERT...",
                      .text = "Academic year must be seleted.",
                      .trim = true,
                      .turn_off_without_years = true});
    // The member a records which control was used last: 1 the chosen column, 2 the ranges, 3 the
    // available columns, 4 the bound being typed. The buttons read it because the focus has moved
    // to the button by the time it is clicked.
    lb_1->on("getfocus", [this] { a = 1; });
    lb_range->on("getfocus", [this] { a = 2; });
    lb_2->on("getfocus", [this] { a = 3; });
    sle_1->on("modified", [this] { a = 4; });
    // A double click takes the same path as Add, so the limit of one column and the enabling of Ok
    // apply to it too.
    lb_2->on("doubleclicked", [this] { cb_add->TriggerEvent("clicked"); });
    cb_add->on("clicked", [this] { take_input(); });
    cb_del->on("clicked", [this] { del(); });
    cb_ok->on("clicked", [this] { compute(); });
    cb_prn->on("clicked", [this] { print_under_heading(*dw_1, "Single Range Frequency..."); });
    bind<rt::CommandButton>("cb_can")->on("clicked", [this] { rt::Close(this); });
}

// Everything that belonged to the previous table is cleared before the new choice is looked at, so
// an empty choice also leaves the lists and the report empty and Ok and Print disabled.
void w_fre_calc_exmp::pick_table() {
    lb_2->Reset();
    dw_1->Reset();
    cb_prn->Enabled(false);
    lb_1->Reset();
    lb_range->Reset();
    cb_ok->Enabled(false);
    ddlb_1->SetFocus();
    if (rt::Trim(ddlb_1->Text()).empty()) {
        rt::MessageBox("Alert...", "Please select the table.");
        return;
    }
    rt::PointerScope busy;
    // The text in the list is what the user reads; the name used in statements comes from
    // analysis_table, and the labels and years below are loaded for that name.
    if (auto t = analysis_table(ddlb_1->Text())) m_tbl_nam = *t;
    load_labels(m_tbl_nam, lb_2);
    load_years(m_tbl_nam, ddlb_yr);
    cbx_1->Enabled(true);
}

// Add does one of two things depending on a: with 3 it takes the selected label, with 4 the typed
// bound. With other values it changes no list.
void w_fre_calc_exmp::take_input() {
    if (a == 3) {
        const std::string label = lb_2->SelectedItem();
        // One column is counted per run, and compute reads just the first item of this list.
        if (lb_1->TotalItems() == 0)
            lb_1->AddItem(label);
        else
            rt::MessageBox("ALERT...", "Only one item you can select.");
    } else if (a == 4) {
        take_bound({km, k_l1, k_l2}, sle_1, lb_range, "Number is not valid.");
    }
    // Checked after each Add, so it does not matter whether the column or the ranges came first.
    if (lb_1->TotalItems() > 0 && lb_range->TotalItems() > 0) cb_ok->Enabled(true);
}

void w_fre_calc_exmp::del() {
    if (a == 1) {
        // List positions count from 1, so an index of 0 means that nothing is selected and nothing
        // is deleted.
        if (lb_1->SelectedIndex() > 0) lb_1->DeleteItem(lb_1->SelectedIndex());
        // With the column gone, the next Add should take a label again, so a is set as if lb_2 had
        // the focus.
        a = 3;
    } else if (a == 2) {
        if (lb_range->SelectedIndex() > 0) lb_range->DeleteItem(lb_range->SelectedIndex());
    }
    // The counterpart of the test in take_input: Ok must not stay enabled with an empty list,
    // since compute relies on one column and at least one range.
    if (lb_1->TotalItems() == 0 || lb_range->TotalItems() == 0) cb_ok->Enabled(false);
}

// Ask, check the input, make the result table, count into it, show it.
void w_fre_calc_exmp::compute() {
    // The answer is kept in a member because show passes it on in the result description; 1 means
    // Yes, which makes a saved table.
    resp = rt::MessageBox("Alert...", "Do you want to save the table ?", rt::Icon::Question,
                          rt::Buttons::YesNo, 1);
    rt::PointerScope busy;
    // The pointer is restored before the message, so the user does not face a dialog under a busy
    // pointer.
    auto alert = [&busy](const std::string& text) {
        busy.restore();
        rt::MessageBox("Alert...", text);
    };
    const std::string label = lb_1->Text(1);
    const std::string column = lookup_column(label);
    // The column name goes into the statements as a bare name.
    if (!is_identifier(column)) {
        alert("The column of \"" + label + "\" is not known; nothing was computed.");
        return;
    }
    std::vector<CountRange> ranges;
    // The range texts are checked before the table is made, so a text that does not fit its Range
    // column stops the run with nothing to clean up.
    if (const std::string too_long = read_ranges(ranges); !too_long.empty()) {
        alert(range_too_long(too_long));
        return;
    }

    const bool saved = resp == 1;
    // The name is asked for only when the table is to be saved. Otherwise asked stays empty, and
    // the temporary column list is what describes the table.
    const std::string asked = saved ? ask_table_name() : std::string();
    const std::string table = make_result_table(saved, asked, one_way_saved_sql(asked, column),
                                                one_way_temporary_columns(column), alert);
    // An empty name means that no table was made; alert was handed over for the messages, so
    // nothing more is said here.
    if (table.empty()) return;
    const std::string why = count_ranges(table, column, ranges);
    // The reason goes to finish_result_table even when it is empty; a false result ends the run
    // before anything is shown.
    if (!finish_result_table(saved, table, why, alert)) return;
    show(table, column);
}

// The ranges as listed; the text of the first one too long for the result
// table, else empty.
std::string w_fre_calc_exmp::read_ranges(std::vector<CountRange>& ranges) const {
    // The caller must drop the ranges when a text is returned, as the list then ends with the one
    // that is too long. A text over the limit has at least one character, so it cannot be confused
    // with the empty result for success.
    for (int r = 1; r <= lb_range->TotalItems(); ++r) {
        ranges.push_back(count_range(lb_range->Text(r)));
        if (ranges.back().text.size() > kRangeTextSize) return ranges.back().text;
    }
    return {};
}

// Counts every range and stores it in `table`; why it could not, else empty.
// The ranges are counted in one pass over the table, a hundred at a time:
// one scan per range would read the whole table again for each.
std::string w_fre_calc_exmp::count_ranges(const std::string& table, const std::string& column,
                                          const std::vector<CountRange>& ranges) const {
    rt::db::Transaction& tran = rt::tran_orcl();
    const std::string analysed = rt::Trim(m_tbl_nam);
    const bool by_year = cbx_1->Checked();
    const std::string year = rt::Trim(ddlb_yr->Text());
    constexpr size_t kPerPass = 100;
    // With 250 ranges the passes cover 0 to 99, 100 to 199 and 200 to 249, and the last statement
    // has 50 counts.
    for (size_t first = 0; first < ranges.size(); first += kPerPass) {
        const size_t last = std::min(ranges.size(), first + kPerPass);
        const std::string count_sql = one_way_count_sql(column, analysed, last - first, by_year);
        rt::db::Binds binds;
        // The binds must follow the order of the question marks: low and high of the first range,
        // low and high of the second, and so on. The year comes last because its condition stands
        // at the end; a full pass with a year has 201 binds. Both bounds belong to their range.
        for (size_t r = first; r < last; ++r) {
            binds.emplace_back(ranges[r].low);
            binds.emplace_back(ranges[r].high);
        }
        if (by_year) binds.emplace_back(year);
        std::vector<long long> counts;
        // Counts without a GROUP BY give a single row, with one column per range in the order of
        // the list.
        tran.retrieve(count_sql, binds, [&](const rt::db::RowReader& row) {
            for (int c = 0; c < row.column_count(); ++c) counts.push_back(row.integer(c));
            return false;
        });
        std::string why = tran.SQLErrText;
        // The loop below indexes counts by range, so a row that is absent or too short must be
        // turned into an error first.
        if (tran.SQLCode == 0 && counts.size() != last - first) why = "no count was returned";
        // Storing stops at the first failure. Counts start at 0 in each pass while r runs over the
        // whole list: range 150 in the pass from 100 takes counts[50].
        for (size_t r = first; why.empty() && r < last; ++r) {
            tran.ExecuteImmediate(
                one_way_insert_sql(table, column),
                {ranges[r].text, column, rt::Value(static_cast<int64_t>(counts[r - first]))});
            if (tran.SQLCode != 0)
                why = "the range " + ranges[r].text + " was not stored: " + tran.SQLErrText;
        }
        if (!why.empty()) return why;
    }
    return {};
}

// The result passes through the same description text that the report window reads, so both places
// show a table by the same route.
void w_fre_calc_exmp::show(const std::string& table, const std::string& column) {
    const auto d = read_one_way(one_way_description(table, column, resp));
    if (d) show_one_way(*dw_1, *d, "SCHOOLS");
    cb_prn->Enabled(true);
}

}  // namespace telva_win

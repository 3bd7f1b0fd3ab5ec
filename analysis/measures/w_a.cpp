/*
 * Collects three column picks from one table, shows them as a crosstab and computes chi-square
 * from the numbers in that report. A double-click in lb_1 raises tim_flg to the number of the pick
 * being made; Ok then stores the name in sql_ele, and an accepted third pick retrieves dw_1. Info
 * adds the totals and writes the table as text lines into lb_2, the form chi_square reads.
 * recorded_ holds tim_flg to one step past the last counted pick, so the two must be cleared
 * together when the picks start over.
 */
#include "analysis/measures/w_a.h"

#include <algorithm>
#include <vector>

#include "analysis/measures/common.h"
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

constexpr rt::WindowDesign kWindow{.title = "Chi Square",
                                   .type = rt::WindowType::Response,
                                   .width = 2700,
                                   .height = 1500,
                                   .control_menu = false,
                                   .back_color = rt::kButtonFace};
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "dw_1", .kind = K::DataWindow, .x = 50, .y = 30, .width = 1880, .height = 1180, .tab_order = 5},
    {.name = "st_1", .kind = K::StaticText, .x = 1980, .y = 30, .width = 500, .height = 64, .text = "&Table", .enabled = false, .text_color = rt::kBlack},
    {.name = "ddlb_1", .kind = K::DropDownListBox, .x = 1980, .y = 100, .width = 650, .height = 500, .tab_order = 10},
    {.name = "st_2", .kind = K::StaticText, .x = 1980, .y = 250, .width = 500, .height = 64, .text = "&Columns", .enabled = false, .text_color = rt::kBlack},
    {.name = "lb_1", .kind = K::ListBox, .x = 1980, .y = 320, .width = 650, .height = 700, .tab_order = 20},
    {.name = "lb_2", .kind = K::ListBox, .visible = false, .sorted = false},
    {.name = "cb_chk", .kind = K::CommandButton, .x = 1180, .y = 1250, .width = 330, .height = 100, .text = "&Ok", .tab_order = 30, .enabled = false},
    {.name = "cb_inf", .kind = K::CommandButton, .x = 1550, .y = 1250, .width = 330, .height = 100, .text = "&Info...", .tab_order = 40, .enabled = false},
    {.name = "cb_rst", .kind = K::CommandButton, .x = 1920, .y = 1250, .width = 330, .height = 100, .text = "&Reset", .tab_order = 50, .enabled = false},
    {.name = "cb_cls", .kind = K::CommandButton, .x = 2290, .y = 1250, .width = 330, .height = 100, .text = "&Close", .tab_order = 60},
};
// clang-format on

}  // namespace

w_a::w_a() {
    rt::build(*this, kWindow, kControls);
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    lb_1 = bind<rt::ListBox>("lb_1");
    // Hidden and unsorted on purpose: compute writes the contingency table here line by line, and
    // chi_square takes the last line as the column totals, so the order of insertion must survive.
    lb_2 = bind<rt::ListBox>("lb_2");
    cb_chk = bind<rt::CommandButton>("cb_chk");
    cb_inf = bind<rt::CommandButton>("cb_inf");
    cb_rst = bind<rt::CommandButton>("cb_rst");
    cb_cls = bind<rt::CommandButton>("cb_cls");
    dw_1 = bind<rt::DataWindow>("dw_1");
    dw_1->HScrollBar(true);
    dw_1->VScrollBar(true);
    dw_1->LiveScroll(true);
    telva_win::add_analysis_items(*ddlb_1, telva_win::TableOrder::AllStudentFirst);
    expose("tim_flg", [this] { return rt::Value(static_cast<int64_t>(tim_flg)); });
    expose("m_tbl_nam", [this] { return rt::Value(m_tbl_nam); });

    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(this)});
        // Posted rather than called, so postopen and its possible message box run after the open
        // event has ended.
        PostEvent("Ue_PostOpen");
    });
    declare_events({"ue_postopen"});
    on("ue_postopen", [this] { postopen(); });
    ddlb_1->on("selectionchanged", [this] { choose_table(); });
    lb_1->on("doubleclicked", [this] {
        // One pick per double-click: a second one before Ok asks again for
        // the same pick rather than skipping one.
        tim_flg = static_cast<int16_t>(std::min(tim_flg + 1, recorded_ + 1));
        // record_pick switches Ok off again after handling a press, so the next confirmation needs
        // a new double-click first.
        cb_chk->Enabled(true);
    });
    cb_chk->on("clicked", [this] { record_pick(); });
    cb_inf->on("clicked", [this] { compute(); });
    cb_rst->on("clicked", [this] { reset(); });
    cb_cls->on("clicked", [this] {
        tim_flg = 0;
        sql_ele = {};
        rt::Close(this);
    });
}

void w_a::postopen() {
    rt::db::Transaction& tran = rt::tran_orcl();
    long count = 0;
    tran.SelectInto(kRegisterCountSql, {}, {&count});
    if (count < 1) {
        rt::MessageBox("Telvane",
                       "Appropriate data/tables not available for calculating Chi Square.");
        return;
    }
    add_fetched(*ddlb_1, kRegisteredNamesSql, nullptr);
}

void w_a::choose_table() {
    if (rt::Trim(ddlb_1->Text()).empty()) {
        rt::MessageBox("Alert...", "Please select the column of the function.");
        return;
    }
    // A list entry that maps to no analysis table is taken as a table name itself, with its outer
    // blanks removed.
    m_tbl_nam = telva_win::analysis_table(ddlb_1->Text()).value_or("");
    if (m_tbl_nam.empty()) m_tbl_nam = rt::Trim(ddlb_1->Text());
    lb_1->Reset();
    add_fetched(*lb_1, kColumnsSql, &m_tbl_nam);
    // Locked until Reset, so that all three picks come from the table whose columns lb_1 shows.
    ddlb_1->Enabled(false);
    // Kept as the system has it: the blank before each full stop.
    rt::MessageBox("Alert...", "Please select the column .");
    rt::MessageBox("Alert...", "For selection double click .");
    lb_1->SetFocus();
    cb_rst->Enabled(true);
}

// Handles the pick numbered by tim_flg: 1 is the column variable, 2 the row variable, 3 the value
// column. With tim_flg at 0, as after Reset, no branch runs and Ok is merely switched off.
void w_a::record_pick() {
    const std::string s = lb_1->SelectedItem();
    const std::string t = rt::Trim(m_tbl_nam);
    if (tim_flg == 1) {
        sql_ele[0] = s;
        recorded_ = 1;
        rt::MessageBox("Alert...", "Select the Row for function.");
    } else if (tim_flg == 2) {
        if (s == sql_ele[0]) {
            rt::MessageBox("Alert...", "Item is already selected.");
            // Steps back so that the next double-click asks for the same pick: tim_flg goes from 2
            // to 1, and min(1 + 1, 1 + 1) makes it 2 again.
            --tim_flg;
        } else {
            sql_ele[1] = s;
            recorded_ = 2;
            rt::MessageBox("Alert...", "Select the Value for function.");
        }
    } else if (tim_flg == 3) {
        const std::string c = rt::Trim(s);
        if (c == sql_ele[0] || c == sql_ele[1]) {
            rt::MessageBox("Alert...", "Item is already selected.");
            --tim_flg;
        } else {
            std::optional<rt::db::StagingArea> own;
            auto* sqlsa = rt::globals().object<rt::db::StagingArea>("sqlsa");
            // The local area is declared before the cursor that uses it, so it is destroyed after
            // the cursor.
            if (!sqlsa) sqlsa = &own.emplace();
            sqlsa->Prepare(rt::tran_orcl(), kColumnTypeSql);
            rt::db::DynamicCursor cur(*sqlsa);
            cur.Open({rt::Value(t), rt::Value(c)});
            // Stays empty when the lookup brings no row, so an unknown column is refused below
            // like one of another type.
            std::string type;
            cur.Fetch({&type});
            cur.Close();
            if (rt::Upper(type) == "NUMBER") {
                // recorded_ stays at 2 here, so a later double-click yields min(3 + 1, 2 + 1) = 3
                // and Ok replaces just the value column, then retrieves again.
                sql_ele[2] = c;
            } else {
                rt::MessageBox("Alert...", "Value column must be NUMBER");
                --tim_flg;
            }
        }
    }
    // Below 3 covers both an accepted first or second pick and a refused third one, which was
    // lowered to 2. The report is built only past this point, when sql_ele is full.
    if (tim_flg < 3) {
        cb_chk->Enabled(false);
        return;
    }
    // The report object comes first, because the statement, the headings and the transaction set
    // below apply to the object loaded at that time; loading another one afterwards would discard
    // them.
    dw_1->DataObject("dw_fre_calc");
    dw_1->SetSQLSelect(crosstab_sql(sql_ele[0], sql_ele[1], sql_ele[2], t));
    dw_1->Modify("fld_name_t.Text='" + sql_ele[1] + "'");
    dw_1->Modify("fld_name_t.Width=250");
    dw_1->Modify("qd_t.Text='" + sql_ele[0] + "'");
    dw_1->SetFocus();
    dw_1->SetTransObject(rt::tran_orcl());
    {
        rt::PointerScope busy;
        dw_1->Retrieve();
    }
    cb_inf->Enabled(true);
    cb_chk->Enabled(false);
    cb_rst->Enabled(true);
}

void w_a::compute() {
    lb_2->Reset();
    const long rows = dw_1->RowCount();
    const int columns = rt::Integer(dw_1->Describe("DataWindow.Column.Count"));
    // An empty report (Info left enabled by Reset, or a table without rows)
    // has no table to compute: its degrees of freedom would read (0-1)(0-1).
    if (rows < 1 || columns < 1) {
        rt::MessageBox("Alert...", "The crosstab holds no rows.");
        cb_inf->Enabled(false);
        return;
    }
    // chi_square returns 0 for a table above this limit, which would read as a real result, so the
    // size is checked here first.
    if (rows > kChiSquareMaxCategories || columns > kChiSquareMaxCategories) {
        rt::MessageBox("Alert...", "Chi square is computed for at most " +
                                       std::to_string(kChiSquareMaxCategories) + " rows and " +
                                       std::to_string(kChiSquareMaxCategories) + " columns.");
        cb_inf->Enabled(false);
        return;
    }
    // The contingency table with its totals. An empty crosstab cell (no
    // source row for the pair) counts 0; totals are kept wide, as a large
    // table's counts pass any 16-bit total.
    std::vector<std::vector<double>> cells(rows + 1, std::vector<double>(columns + 1, 0));
    // Report column k goes to index k - 2, and column 1 is not read as a count. With columns = 3,
    // k runs from 2 to 4 and fills indices 0 to 2, leaving index 3 for the row total.
    for (int k = 2; k <= columns + 1; ++k)
        for (long r = 1; r <= rows; ++r) {
            cells[r - 1][k - 2] = dw_1->GetItemNumber(r, k);
            cells[rows][k - 2] += cells[r - 1][k - 2];
        }
    for (long r = 0; r <= rows; ++r)
        for (int c = 0; c < columns; ++c) cells[r][columns] += cells[r][c];
    for (long r = 0; r <= rows; ++r) {
        std::string line;
        // Two blanks separate cells for chi_square. The pair in front of the first cell is trimmed
        // away there and makes no empty cell.
        for (double v : cells[r]) line += "  " + rt::number_to_text(v);
        lb_2->AddItem(line);
    }
    const long long freedom = static_cast<long long>(rows - 1) * (columns - 1);
    rt::MessageBox("Degree of Freedom...", std::to_string(freedom));
    // For the counts 10, 20 and 30, 40 the expected values are 12, 18, 28 and 42, each deviation
    // is 2, and the sum 4/12 + 4/18 + 4/28 + 4/42 is shown as 0.794. A row or column total of 0
    // makes the result 0.
    const double chi = chi_square(lb_2->items());
    rt::MessageBox("CHI SQUARE VALUE...", rt::number_to_text(rt::Round(chi, 3)));
    cb_inf->Enabled(false);
}

void w_a::reset() {
    tim_flg = 0;
    // Left at 2, this would let three double-clicks take tim_flg straight to 3 while the first two
    // names are empty.
    recorded_ = 0;
    dw_1->Reset();
    dw_1->DataObject(" ");
    cb_rst->Enabled(false);
    sql_ele = {};
    lb_1->Reset();
    ddlb_1->Enabled(true);
    ddlb_1->Text("");
    ddlb_1->SetFocus();
}

void register_w_a() {
    rt::register_window<w_a>("w_a");
}

}  // namespace telva_win

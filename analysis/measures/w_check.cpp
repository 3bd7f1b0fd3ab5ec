/*
 * Builds a new database table from two columns of an existing one, with one number stored for each
 * pair of their values. Choosing a table shows it in dw_1, and each press of Ok records the column
 * that is current there; the second press starts prepare. That method gets the new table's name
 * from w_sample, then creates, registers and fills the table on the shared transaction. The first
 * error text stops the remaining steps and leads to the removal of the table.
 */
#include "analysis/measures/w_check.h"

#include "analysis/measures/common.h"
#include "analysis/measures/layout.h"
#include "analysis/measures/statements.h"
#include "analysis/shared.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/application.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telva_win {

namespace {

using K = rt::ControlKind;

constexpr rt::WindowDesign kWindow{.title = "Prepare Table",
                                   .type = rt::WindowType::Response,
                                   .width = 2700,
                                   .height = 1500,
                                   .control_menu = false,
                                   .back_color = rt::kButtonFace};
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "cb_ext", .kind = K::CommandButton, .x = 2310, .y = 1250, .width = 330, .height = 100, .text = "E&xit", .tab_order = 40},
    {.name = "ddlb_1", .kind = K::DropDownListBox, .x = 1990, .y = 100, .width = 650, .height = 500, .tab_order = 20, .sorted = false},
    {.name = "cb_ok", .kind = K::CommandButton, .x = 1940, .y = 1250, .width = 330, .height = 100, .text = "&Ok", .tab_order = 30, .enabled = false, .default_button = true},
    {.name = "dw_1", .kind = K::DataWindow, .x = 50, .y = 30, .width = 1880, .height = 1180, .tab_order = 10},
    {.name = "st_1", .kind = K::StaticText, .x = 1990, .y = 30, .width = 500, .height = 64, .text = "&Tables", .enabled = false, .text_color = rt::kBlack},
};
// clang-format on

}  // namespace

w_check::w_check() {
    rt::build(*this, kWindow, kControls);
    cb_ext = bind<rt::CommandButton>("cb_ext");
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    // Starts disabled and is the default button, so Enter acts as a press of Ok once choose_table
    // has enabled it.
    cb_ok = bind<rt::CommandButton>("cb_ok");
    dw_1 = bind<rt::DataWindow>("dw_1");
    dw_1->BorderStyle(rt::BorderStyle::Lowered);
    dw_1->LiveScroll(true);
    telva_win::add_analysis_items(*ddlb_1, telva_win::TableOrder::AllStudentFirst);
    expose("col_no", [this] { return rt::Value(static_cast<int64_t>(col_no)); });
    expose("m_tbl_nam", [this] { return rt::Value(m_tbl_nam); });

    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(this)});
        ddlb_1->SetFocus();
    });
    cb_ext->on("clicked", [this] { rt::Close(this); });
    ddlb_1->on("selectionchanged", [this] { choose_table(); });
    cb_ok->on("clicked", [this] { pick_column(); });
}

void w_check::choose_table() {
    if (rt::Trim(ddlb_1->Text()).empty()) {
        rt::MessageBox("Alert...", "Please select the TABLE.");
        return;
    }
    cb_ok->Enabled(true);
    rt::PointerScope busy;
    const std::string table = telva_win::analysis_table(ddlb_1->Text()).value_or("");
    if (!table.empty()) m_tbl_nam = table;
    if (!show_whole_table(*dw_1, m_tbl_nam)) return;
    // Two different columns are picked: a table of fewer has nothing to pair.
    if (rt::Integer(dw_1->Describe("DataWindow.Column.Count")) < 2) {
        // The normal pointer comes back before the box opens, since the box waits for the user.
        busy.restore();
        rt::MessageBox("Alert...", "Selected table is not appropriate.");
        cb_ok->Enabled(false);
        return;
    }
    uf_dw_modify_per(*dw_1);
    busy.restore();
    rt::MessageBox("Alert...", "Please select the first column.");
    // Locked from here on, so both columns are picked from the table named in m_tbl_nam.
    ddlb_1->Enabled(false);
}

void w_check::pick_column() {
    // Four picks are kept; later presses have nowhere to go.
    if (col_no >= 4) return;
    // Raised before use: press 1 writes index 0 and press 4 index 3, the last one the check above
    // lets through. Presses 3 and 4 only store a name, as prepare runs at the second.
    ++col_no;
    col_name[col_no - 1] = dw_1->GetColumnName();
    if (col_no == 1) {
        // A protected column cannot be entered, which steers the user to another column for the
        // second pick.
        dw_1->Modify(col_name[0] + ".Protect=1");
        rt::MessageBox("ALERT...", "Select the next column.");
        return;
    }
    if (col_no == 2) prepare();
}

void w_check::prepare() {
    // Cleared first, so that a text left by an earlier window is not taken for a table name when
    // w_sample closes without giving one.
    rt::message().StringParm.clear();
    rt::Open("w_sample");
    const std::string k = rt::message().StringParm;
    // Without a name there is no table to make.
    if (rt::Trim(k).empty()) return;

    rt::PointerScope busy;
    rt::db::Transaction& tran = rt::tran_orcl();
    const std::string first = rt::Trim(col_name[0]), second = rt::Trim(col_name[1]);
    // Oracle commits on CREATE TABLE, including work already pending on this shared transaction. A
    // later rollback therefore cannot remove the new table.
    tran.ExecuteImmediate(prepare_create_sql(k, col_name[0], col_name[1]));
    if (tran.SQLCode != 0) {
        // Nothing to register or fill (the same column picked twice, say).
        busy.restore();
        rt::MessageBox("Caution...", "Table could not be created: " + tran.SQLErrText);
        return;
    }
    // The table is kept only whole: its register row and its rows are
    // committed together at the end, and a step that fails undoes them and
    // drops the table.
    std::string failure;
    // Keeps the first error text only, so later statements cannot replace it. Just negative codes
    // count: 100 means that no row was found, the normal end of a fetch loop.
    auto failed = [&tran, &failure] {
        if (failure.empty() && tran.SQLCode < 0) failure = tran.SQLErrText;
        return !failure.empty();
    };
    tran.ExecuteImmediate(kPreparedRegisterSql, {rt::Value(" " + k)});
    failed();

    std::optional<rt::db::StagingArea> own;
    auto* sqlsa = rt::globals().object<rt::db::StagingArea>("sqlsa");
    // One staging area serves the three cursors below in turn, so each is closed before the next
    // statement is prepared.
    if (!sqlsa) sqlsa = &own.emplace();
    long tot_row_2 = 0, tot_row_1 = 0;
    if (failure.empty()) {
        sqlsa->Prepare(tran, distinct_count_sql(second, m_tbl_nam, false));
        rt::db::DynamicCursor c_cnt1(*sqlsa);
        c_cnt1.Open();
        c_cnt1.Fetch({&tot_row_2});
        // Checked before Close, which may set the transaction's code anew.
        failed();
        c_cnt1.Close();
    }
    if (failure.empty()) {
        sqlsa->Prepare(tran, distinct_count_sql(first, m_tbl_nam, true));
        rt::db::DynamicCursor c_cnt(*sqlsa);
        c_cnt.Open();
        c_cnt.Fetch({&tot_row_1});
        failed();
        c_cnt.Close();
    }
    if (failure.empty()) {
        // Pairs with a null cannot go into the NOT NULL columns: leave them
        // out here, so they do not count toward the bound of the distinct
        // values.
        sqlsa->Prepare(tran, prepare_groups_sql(first, second, m_tbl_nam));
        rt::db::DynamicCursor t_cnt(*sqlsa);
        t_cnt.Open();
        failed();
        // The values are bound: a quote in the data must not end the text.
        const std::string insert = prepare_insert_sql(k, col_name[0], col_name[1]);
        // Two columns cannot form more pairs than the product of their distinct counts: 3 and 4
        // values give at most 12. One factor is widened before multiplying, because 60000 times
        // 60000 exceeds a 32-bit long.
        const long long bound = static_cast<long long>(tot_row_1) * tot_row_2;
        for (long long i_row = 1; failure.empty() && i_row <= bound; ++i_row) {
            std::string f_col, s_col;
            long t_col = 0;
            // A nonzero result is either the end of the rows, which leaves failure empty and lets
            // the commit go ahead, or an error, which failed() records.
            if (t_cnt.Fetch({&f_col, &s_col, &t_col}) != 0) {
                failed();
                break;
            }
            tran.ExecuteImmediate(insert, {rt::Value(f_col), rt::Value(s_col), rt::Value(t_col)});
            failed();
        }
        t_cnt.Close();
    }
    // A commit that fails takes the same path as a failed step.
    if (failure.empty() && tran.Commit() != 0) failure = tran.SQLErrText;
    busy.restore();
    if (!failure.empty()) {
        // Must come before the drop: DROP TABLE commits too and would make the pending register
        // row permanent. The message below uses the saved text, as these two calls can overwrite
        // SQLErrText.
        tran.Rollback();
        tran.ExecuteImmediate(drop_sql(k));
        rt::MessageBox("Caution...", "Table could not be created: " + failure);
        return;
    }
    rt::MessageBox("Alert...", "Table has created.");
}

void register_w_check() {
    rt::register_window<w_check>("w_check");
}

}  // namespace telva_win

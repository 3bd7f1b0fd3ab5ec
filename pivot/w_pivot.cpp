/*
 * Fills a drop-down with the stored pivots, then loads and retrieves the report the user picks and
 * opens its crosstab dialog. The constructor wires every step as an event: opening posts the event
 * that fills the list, and a selection stores its number in ipivot_no and triggers the event that
 * loads the report. That member is the only link between choice and load, so it must be set before
 * the load event runs. The remaining menu events act on whatever report dw_pivot currently holds.
 */
#include "pivot/w_pivot.h"

#include <optional>
#include <string>
#include <utility>

#include "pivot/statements.h"
#include "runtime/base/error.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/report/writers.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"

namespace telv_pvt {

namespace {

constexpr const char* kAnalysisCaption = "D I R U 2 0 0 1 - A n a l y s i s";

using K = rt::ControlKind;

constexpr rt::Color kLightGrey = rt::rgb(192, 192, 192);

// The layout leaves the top of the client area to the toolbar, which the
// runtime sets above the client area instead: the window grows by it.
constexpr rt::WindowDesign kWindow{
    .title = "Pivot Table",
    .type = rt::WindowType::MdiHelp,
    .x = 1,
    .y = 1,
    .width = 2926,
    .height = 1917,
    .menu = "m_pivot",
    .back_color = kLightGrey,
    .grows_for_toolbar = true,
};

// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "ddlb_1", .kind = K::DropDownListBox, .x = 1852, .y = 109, .width = 974, .height = 937, .tab_order = 10, .sorted = false},
    {.name = "dw_pivot", .kind = K::DataWindow, .x = 37, .y = 265, .width = 2807, .height = 1405, .tab_order = 20, .hscroll = true, .vscroll = true},
    {.name = "gb_1", .kind = K::GroupBox, .x = 1829, .y = 17, .width = 1015, .height = 229, .text = "Cross tabulate on..."},
};
// clang-format on

}  // namespace

// Builds the window from the design tables first, then binds the members by name, so the strings
// passed to bind must match the names in kControls. The handlers capture this and use those
// pointers.
w_pivot::w_pivot() {
    rt::build(*this, kWindow, kControls);
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    dw_pivot = bind<rt::DataWindow>("dw_pivot");
    gb_1 = bind<rt::GroupBox>("gb_1");
    dw_pivot->BorderStyle(rt::BorderStyle::Lowered);
    dw_pivot->LiveScroll(true);
    // The lambda reads the member at each call, so a reader gets the current choice and not the
    // value at construction.
    expose("ipivot_no", [this] { return rt::Value(static_cast<int64_t>(ipivot_no)); });

    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(static_cast<rt::Object*>(this))});
        // Posted, not triggered: the list is filled after the open event has finished, so the
        // query does not hold up the opening.
        PostEvent("Ue_PostOpen");
    });
    declare_events({"ue_postopen", "ue_print", "ue_preview", "ue_sort", "ue_filter", "ue_pivot",
                    "ue_savereport", "ue_loadreport", "ue_saveas", "ue_zoom", "ue_call_pivot"});
    on("ue_postopen", [this] { list_pivots(); });
    on("ue_print", [this] { dw_pivot->Print(); });
    on("ue_preview", [this] { preview(); });
    on("ue_sort", [this] { dw_pivot->SortDialog(); });
    on("ue_filter", [this] { dw_pivot->FilterDialog(); });
    on("ue_pivot", [this] { dw_pivot->CrosstabDialog(); });
    on("ue_savereport", [this] { save_report(); });
    on("ue_loadreport", [] {});
    on("ue_saveas", [this] { dw_pivot->SaveAs(); });
    on("ue_zoom", [this] { zoom(); });
    on("ue_call_pivot", [this] { call_pivot(); });
    ddlb_1->on("selectionchanged", [this] { choose_pivot(); });
}

void w_pivot::list_pivots() {
    rt::db::Transaction& tran = rt::tran_orcl();
    rt::db::Cursor pivot_cur = tran.Declare(kPivotListSql);
    rt::PointerScope busy;
    if (tran.SQLCode != 0) {
        rt::MessageBox("Error in declaring Pivot cursor", tran.SQLErrText);
        return;
    }
    pivot_cur.Open();
    if (tran.SQLCode != 0) {
        rt::MessageBox("Error in Opening Pivot cursor", tran.SQLErrText);
        return;
    }
    // The item text is also the key: choose_pivot reads the number back from its first two
    // characters. Id 7 gives "7 - ..." and is read from "7 ", id 12 gives "12 - ..." and is read
    // from "12". Changing the separator or putting text before the id breaks that.
    std::string id, desc;
    while (pivot_cur.Fetch({&id, &desc}) == 0) ddlb_1->AddItem(id + " - " + desc);
    pivot_cur.Close();
    if (tran.SQLCode != 0) {
        rt::MessageBox("Error in Closing Pivot cursor", tran.SQLErrText);
        return;
    }
    ddlb_1->SetFocus();
}

// Overwrites ipivot_no even when the choice is refused, while the report already on display stays.
// TriggerEvent runs the load at once, before this method returns.
void w_pivot::choose_pivot() {
    // Numbers run from 1 to 99: the first two characters hold the number
    // (a one-digit number and the blank of the separator).
    ipivot_no = rt::Integer(rt::Left(ddlb_1->Text(), 2));
    if (ipivot_no > 0) {
        TriggerEvent("Ue_Call_Pivot");
    } else {
        rt::MessageBox(kAnalysisCaption, "Select a valid pivot to analyze.");
    }
}

// Drawing is off while the report object is swapped and filled, so each way out must turn it on
// again, and the pointer is restored before a box or dialog waits for the user.
void w_pivot::call_pivot() {
    rt::PointerScope busy;
    dw_pivot->SetRedraw(false);
    rt::db::Transaction& tran = rt::tran_orcl();
    std::string ls_dw;
    tran.SelectInto(kPivotDefinitionSql, {rt::Value(static_cast<int64_t>(ipivot_no))}, {&ls_dw});
    if (tran.SQLCode != 0) {
        dw_pivot->SetRedraw(true);
        busy.restore();
        // A lookup that finds no row carries no text of the database's own;
        // the box then says what Oracle says for it.
        rt::MessageBox(kAnalysisCaption, tran.SQLCode == 100 && tran.SQLErrText.empty()
                                             ? "ORA-01403: no data found"
                                             : tran.SQLErrText);
        return;
    }
    // The order matters: assigning a new report object drops the transaction set on the old one,
    // so SetTransObject has to follow it and precede Retrieve.
    dw_pivot->DataObject(ls_dw);
    dw_pivot->SetTransObject(tran);
    const long rows = dw_pivot->Retrieve();
    dw_pivot->SetRedraw(true);
    busy.restore();
    // The crosstab dialog opens only over at least one retrieved row; any other count leads to the
    // message.
    if (rows > 0) {
        dw_pivot->CrosstabDialog();
    } else {
        rt::MessageBox(kAnalysisCaption, "No Rows Retrieved.");
    }
    SetMicroHelp("Ready");
}

void w_pivot::preview() {
    dw_pivot->PreviewAsMarked(*this, "m_printpreview");
}

void w_pivot::zoom() {
    // Pairs each zoom menu item with its percentage, so "m_normal" stands for 100. An item added
    // to the menu needs its pair here.
    dw_pivot->ZoomAsMarked(*this,
                           {{"m_25%", 25}, {"m_50%", 50}, {"m_normal", 100}, {"m_300%", 300}});
}

void w_pivot::save_report() {
    dw_pivot->SaveAsReportFile("Save Report in KAVO format...", "PSR", "KAVO Report (*.PSR),*.PSR");
}

}  // namespace telv_pvt

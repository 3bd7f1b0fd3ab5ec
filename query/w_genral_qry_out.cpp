#include "query/w_genral_qry_out.h"

#include <optional>
#include <string>

#include "query/keep_query.h"
#include "query/query_text.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/report/registry.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/ui/application.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"

namespace telv_qry {

namespace {

constexpr const char* kAnalysisCaption = "D I R U 2 0 0 1 - A n a l y s i s";

using K = rt::ControlKind;

// The layout leaves the top of the client area to the toolbar, which the
// runtime sets above the client area instead: the window grows by the
// toolbar so the count and time below the report stay in view.
constexpr rt::WindowDesign kWindow{
    .title = "General Query Result...",
    .type = rt::WindowType::MdiHelp,
    .x = 417,
    .y = 213,
    .width = 2926,
    .height = 1917,
    .menu = "m_result",
    .min_box = false,
    .max_box = false,
    .resizable = false,
    .back_color = rt::kButtonFace,
    .grows_for_toolbar = true,
};

// The count and the time are disabled only to keep the focus away: drawn in
// black all the same, so they stay legible on the grey.
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "st_3", .kind = K::StaticText, .x = 2090, .y = 1585, .width = 773, .height = 73, .text = "Time Elapsed :- ", .enabled = false, .alignment = rt::Alignment::Center, .text_color = rt::kBlack},
    {.name = "st_1", .kind = K::StaticText, .x = 37, .y = 1585, .width = 581, .height = 73, .text = "Total Records :- ", .enabled = false, .text_color = rt::kBlack},
};
// clang-format on

// "3" followed by the name of a registered report definition, as the
// custom-query window hands over a crosstab: that name. Any other text is
// a SELECT (and "3" with a name nothing registered fails as one).
std::optional<std::string> handed_over_definition(const std::string& parm) {
    if (parm.size() < 2 || parm.front() != '3') return std::nullopt;
    std::string name = parm.substr(1);
    if (!rt::report::find_definition(name)) return std::nullopt;
    return name;
}

}  // namespace

w_genral_qry_out::w_genral_qry_out() {
    rt::build(*this, kWindow, kControls);
    st_3 = bind<rt::StaticText>("st_3");
    st_1 = bind<rt::StaticText>("st_1");
    // The report control is a kind of its own, added beside the table.
    dw_1 = add<rt::DataWindow>("dw_1");
    dw_1->Move(37, 129);
    dw_1->Resize(2826, 1445);
    dw_1->BorderStyle(rt::BorderStyle::Lowered);
    dw_1->HScrollBar(true);
    dw_1->VScrollBar(true);
    dw_1->LiveScroll(true);

    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(static_cast<rt::Object*>(this))});
        PostEvent("Ue_PostOpen");
    });
    declare_events({"ue_postopen", "ue_sort", "ue_filter", "ue_print", "ue_preview", "ue_zoom",
                    "ue_saveas", "ue_savereport", "ue_save_query", "ue_showquery"});
    on("ue_postopen", [this] { load(); });
    on("ue_sort", [this] { dw_1->SortDialog(); });
    on("ue_filter", [this] { dw_1->FilterDialog(); });
    on("ue_print", [this] { dw_1->Print(); });
    on("ue_preview", [this] { preview(); });
    on("ue_zoom", [this] { zoom(); });
    on("ue_saveas", [this] { dw_1->SaveAs(); });
    on("ue_savereport", [this] { save_report(); });
    on("ue_save_query", [this] { save_query(); });
    on("ue_showquery", [] { rt::MessageBox("Query", rt::globals().text("gdwselstatmt")); });
}

void w_genral_qry_out::load() {
    rt::PointerScope busy;
    const std::string select = rt::message().StringParm;
    rt::globals().set("gdwselstatmt", select);
    SetMicroHelp("Generating Report...");
    // Wall-clock time: on a server the work runs there, not in this program.
    const long start_time = rt::WallClock();
    const std::string presentation = rt::globals().text("present_style") + " " +
                                     rt::globals().text("present_border") + " " +
                                     rt::globals().text("present_color");

    rt::db::Transaction& tran = rt::tran_orcl();
    std::string error1;
    std::string create_error;
    int code = -1;
    if (const std::optional<std::string> name = handed_over_definition(select)) {
        // The custom-query window's cross-tabulated Show: the crosstab it
        // names is shown as it is defined, without presentation clauses.
        code = dw_1->DataObject(*name);
        if (code != 1) create_error = dw_1->report().last_error();
    } else {
        const std::string syntax = rt::report::SyntaxFromSQL(tran, select, presentation, error1);
        code = dw_1->Create(syntax, create_error);
    }
    if (code != 1) {
        // The generator's text says what is wrong with the SELECT; a definition
        // it made but the control refused has only the control's reason.
        rt::MessageBox("Query select Statement Creation Error",
                       error1.empty() ? create_error : error1);
        rt::Close(this);
        return;
    }
    // A window that loads a new text keeps its menu's marks, while a new
    // definition starts in the normal view: bring the report back to what
    // the marks say. A newly opened window has no marks, so nothing happens.
    if (MenuChecked("m_printpreview")) preview();
    zoom();
    dw_1->SetTransObject(tran);
    if (dw_1->Retrieve() < 0) {
        // A failed retrieval (a damaged file, a locked database) is no empty
        // result: the database's own text says what happened.
        busy.restore();
        rt::MessageBox("Query Retrieve Error", dw_1->report().last_error(), rt::Icon::StopSign);
        rt::Close(this);
        return;
    }
    const long nbrrows = dw_1->RowCount();
    if (nbrrows == 0) {
        busy.restore();
        rt::MessageBox("Message", "No records availabe for this Condition");
        rt::Close(this);
        return;
    }
    st_1->Text("Total Records :- " + std::to_string(nbrrows));
    const long stop_time = rt::WallClock();
    st_3->Text("Time Elapsed :- " + rt::number_to_text((stop_time - start_time) / 1000.0) +
               " Sec.");
}

void w_genral_qry_out::preview() {
    dw_1->PreviewAsMarked(*this, "m_printpreview");
}

void w_genral_qry_out::zoom() {
    dw_1->ZoomAsMarked(*this, {{"m_25%", 25}, {"m_50%", 50}, {"m_normal", 100}, {"m_300%", 300}});
}

void w_genral_qry_out::save_report() {
    dw_1->SaveAsReportFile("Save Report in KAVO format...", "PSR", "KAVO Report (*.PSR),*.PSR");
}

void w_genral_qry_out::save_query() {
    const QueryParts parts = split_query(rt::globals().text("gdwselstatmt"));
    rt::MessageBox(kAnalysisCaption, keep_query(rt::tran_orcl(), parts).message);
}

}  // namespace telv_qry

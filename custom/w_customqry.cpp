#include "custom/w_customqry.h"

#include <optional>
#include <string>

#include "custom/statements.h"
#include "runtime/base/error.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/ui/application.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telv_cst {

namespace {

using K = rt::ControlKind;

// Used for the message boxes; the window's own title is set in kWindow.
constexpr const char* kCaption = "D I R U 2 0 0 1 - Custom query";

constexpr rt::Color kGrayText = rt::rgb(128, 128, 128);

constexpr rt::WindowDesign kWindow{
    .title = "Custom query",
    .type = rt::WindowType::Response,
    .x = 1,
    .y = 1,
    .width = 2926,
    .height = 1917,
    .back_color = rt::kButtonFace,  // light grey
};

// The labels and the status line are disabled (the focus never goes there)
// and drawn in the grayed-text colour, which stays legible on the grey. The
// two hidden edits carry text between the scripts only.
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "st_1", .kind = K::StaticText, .x = 33, .y = 37, .width = 476, .height = 57, .text = "Custom &Queries", .enabled = false, .text_color = kGrayText},
    {.name = "lb_qryname", .kind = K::ListBox, .x = 33, .y = 97, .width = 1143, .height = 1637, .tab_order = 20},
    {.name = "st_4", .kind = K::StaticText, .x = 1303, .y = 121, .width = 394, .height = 61, .text = "&Action", .enabled = false, .text_color = kGrayText},
    {.name = "ddlb_action", .kind = K::DropDownListBox, .x = 1303, .y = 185, .width = 490, .height = 445, .tab_order = 60},
    {.name = "cb_1", .kind = K::CommandButton, .x = 1939, .y = 185, .width = 247, .height = 109, .text = "&Execute", .tab_order = 30, .default_button = true},
    {.name = "cb_close", .kind = K::CommandButton, .x = 2469, .y = 185, .width = 247, .height = 109, .text = "Close", .tab_order = 130},
    {.name = "dw_result", .kind = K::DataWindow, .x = 1198, .y = 385, .width = 1660, .height = 1353, .tab_order = 120, .hscroll = true, .vscroll = true},
    {.name = "st_mess", .kind = K::StaticText, .x = 33, .y = 1757, .width = 2826, .height = 77, .enabled = false, .text_color = kGrayText},
    {.name = "mle_1", .kind = K::MultiLineEdit, .visible = false},
    {.name = "mle_cond", .kind = K::MultiLineEdit, .enabled = false, .visible = false},
};
// clang-format on

constexpr const char* kActions[] = {"1 - Execute query", "2 - Sort query",  "3 - Filter query",
                                    "4 - Delete query",  "5 - Print query", "6 - Export query"};
// Same order as kActions, whose leading digit is the index plus one: "3 - Filter query" gives 3
// and so Ue_Filter at index 2.
constexpr const char* kActionEvents[] = {"Ue_Execute", "Ue_Sort",  "Ue_Filter",
                                         "Ue_Delete",  "Ue_Print", "Ue_Export"};

// A list entry: the number, five blanks, the trimmed description. Read back
// by position: the number from the first four characters, the description
// from the fifth on (at most 50 characters). A longer number, which the table
// allows, is read whole and the description after it, rather than the number
// cut to another query's.
std::string entry(const rt::Value& number, const std::string& description) {
    return number.to_string() + "     " + rt::Trim(description);
}
// Returns how many characters at the front belong to the number. Query 12 has its first blank at
// 3, so 4 is returned; query 12345 has it at 6, so 5 is returned.
long number_end(const std::string& e) {
    const long blank = rt::Pos(e, " ");
    return blank > 5 ? blank - 1 : 4;
}
long entry_number(const std::string& e) {
    return rt::Long(rt::Left(e, number_end(e)));
}
std::string entry_description(const std::string& e) {
    return rt::Trim(rt::Mid(e, number_end(e) + 1, 50));
}

}  // namespace

w_customqry::w_customqry() {
    rt::build(*this, kWindow, kControls);
    lb_qryname = bind<rt::ListBox>("lb_qryname");
    ddlb_action = bind<rt::DropDownListBox>("ddlb_action");
    cb_1 = bind<rt::CommandButton>("cb_1");
    cb_close = bind<rt::CommandButton>("cb_close");
    st_mess = bind<rt::StaticText>("st_mess");
    mle_1 = bind<rt::MultiLineEdit>("mle_1");
    mle_cond = bind<rt::MultiLineEdit>("mle_cond");
    for (const char* a : kActions) ddlb_action->AddItem(a);
    dw_result = bind<rt::DataWindow>("dw_result");
    dw_result->TitleBar(true);
    dw_result->Title("Result Window");
    dw_result->LiveScroll(true);

    expose("iiaction", [this] { return rt::Value(static_cast<int64_t>(iiaction)); });
    expose("tqry_statmnt", [this] { return rt::Value(tqry_statmnt); });
    expose("tqry_cond", [this] { return rt::Value(tqry_cond); });
    expose("tqry_group", [this] { return rt::Value(tqry_group); });

    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(static_cast<rt::Object*>(this))});
        PostEvent("Ue_PostOpen");
    });
    declare_events({"ue_postopen", "ue_execute", "ue_sort", "ue_filter", "ue_print", "ue_export",
                    "ue_delete"});
    on("ue_postopen", [this] { postopen(); });
    on("ue_execute", [this] { execute(); });
    on("ue_sort", [this] {
        dw_result->SetSort(std::nullopt);
        dw_result->Sort();
    });
    on("ue_filter", [this] {
        dw_result->SetFilter(std::nullopt);
        dw_result->Filter();
    });
    on("ue_print", [this] { ask_then("Are you sure to print ?", &rt::DataWindow::Print); });
    on("ue_export",
       [this] { ask_then("Are you sure to export result ?", &rt::DataWindow::SaveAs); });
    on("ue_delete", [this] { delete_query(); });

    lb_qryname->on("selectionchanged", [this] { choose_query(); });
    ddlb_action->on("selectionchanged", [this] {
        const std::string action = rt::Trim(ddlb_action->Text());
        if (action.empty()) {
            ddlb_action->SetFocus();
            return;
        }
        iiaction = rt::Integer(rt::Left(action, 1));
        run_action(iiaction);
    });
    cb_1->on("clicked", [this] {
        const std::string action = rt::Trim(ddlb_action->Text());
        if (action.empty()) {
            ddlb_action->SetFocus();
        } else {
            iiaction = rt::Integer(rt::Left(action, 1));
        }
        run_action(iiaction);
    });
    cb_close->on("clicked", [this] { rt::Close(this); });
}

void w_customqry::postopen() {
    rt::PointerScope busy;
    st_mess->Text("Retrieving custom queries");
    rt::db::Cursor query_cur = rt::tran_orcl().Declare(kQueryListSql);
    query_cur.Open({});
    rt::Value number;
    std::string description;
    while (query_cur.Fetch({&number, &description}) == 0)
        lb_qryname->AddItem(entry(number, description));
    query_cur.Close();
    lb_qryname->SetFocus();
    lb_qryname->SelectItem(1);
    ddlb_action->SelectItem("1 - Execute query", 0);
    st_mess->Text("Ready");
}

void w_customqry::choose_query() {
    const std::string selected = lb_qryname->SelectedItem();
    st_mess->Text("Query for " + entry_description(selected) + "...");
    dw_result->Reset();
    // A lookup that finds no row leaves the parts as they were.
    rt::NString statement = tqry_statmnt, condition = tqry_cond, grouping = tqry_group;
    rt::tran_orcl().SelectInto(kQueryPartsSql,
                               {rt::Value(static_cast<int64_t>(entry_number(selected)))},
                               {&statement, &condition, &grouping});
    tqry_statmnt = statement.value_or("");
    tqry_group = grouping.value_or("");
    tqry_cond = condition.value_or("");
    mle_cond->Text(rt::Trim(tqry_cond));
}

void w_customqry::run_action(int action) {
    // Numbers outside 1 to 6 are ignored, which keeps the index within the array.
    if (action >= 1 && action <= 6) TriggerEvent(kActionEvents[action - 1]);
}

void w_customqry::execute() {
    rt::PointerScope busy;
    st_mess->Text("Executing query...");
    // The stored parts are the query itself and run as they stand.
    const std::string condition = rt::Trim(mle_cond->Text());
    if (condition.empty())
        mle_1->Text(rt::Trim(tqry_statmnt) + " " + rt::Trim(tqry_group));
    else
        mle_1->Text(rt::Trim(tqry_statmnt) + " " + condition + " " + rt::Trim(tqry_group));

    rt::db::Transaction& tran = rt::tran_orcl();
    std::string error;
    const std::string syntax =
        rt::report::SyntaxFromSQL(tran, mle_1->Text(), "Style( Type = Grid )", error);
    std::string create_error;
    if (dw_result->Create(syntax, create_error) != 1) {
        busy.restore();
        rt::MessageBox(
            kCaption, "Select statement creation error. " + (error.empty() ? create_error : error));
        return;
    }
    dw_result->SetTransObject(tran);
    dw_result->Retrieve();
    if (dw_result->RowCount() < 1) {
        busy.restore();
        // Kept as the system has it: the message's spelling.
        rt::MessageBox(kCaption, "No records availabe for this query.");
        return;
    }
    dw_result->Title(lb_qryname->SelectedItem());
    st_mess->Text("Ready with " + std::to_string(dw_result->RowCount()) + " Rows.");
}

// Takes the action as a member function of the result control, so printing and exporting share one
// way of asking; only answer 1, Yes, goes ahead.
void w_customqry::ask_then(const char* question, int (rt::DataWindow::*act)()) {
    if (rt::MessageBox(kCaption, question, rt::Icon::Question, rt::Buttons::YesNo, 2) == 1)
        (dw_result->*act)();
}

void w_customqry::delete_query() {
    const std::string selected = lb_qryname->SelectedItem();
    if (rt::MessageBox(kCaption, "Are you sure to Delete '" + entry_description(selected) + "'...",
                       rt::Icon::Question, rt::Buttons::YesNo, 1) != 1)
        return;
    const long number = entry_number(selected);
    if (number <= 5000) {
        rt::MessageBox(kCaption,
                       "This query is not a user-defined query. This query can not be deleted.");
        return;
    }
    rt::db::Transaction& tran = rt::tran_orcl();
    tran.ExecuteImmediate(kDeleteQuerySql, {rt::Value(static_cast<int64_t>(number))});
    if (tran.SQLCode != 0) {
        rt::MessageBox(kCaption, tran.SQLErrText);
        return;
    }
    tran.Commit();
    // Kept as the system has it: the message's spelling and capital.
    rt::MessageBox(kCaption, "User-defined query sucessfully Deleted.");
    lb_qryname->Reset();
    dw_result->Reset();
    // The open event centres the window again and reloads the list.
    TriggerEvent("open");
}

}  // namespace telv_cst

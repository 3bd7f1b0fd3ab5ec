#include "custom/w_customquery.h"

#include <cmath>
#include <string>

#include "runtime/base/error.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/application.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telv_cst {

namespace {

using K = rt::ControlKind;

constexpr rt::WindowDesign kWindow{
    .title = "Custom query",
    .type = rt::WindowType::Response,
    .width = 2926,
    .height = 1917,
    .control_menu = false,
    .resizable = false,
    .back_color = rt::kButtonFace,  // silver
};

// The list is drawn in front of the tab pages, which hold nothing. The check
// boxes keep their right edge but reach further left than designed, so that
// their captions show whole in this font.
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "gb_3", .kind = K::GroupBox, .x = 10, .y = 21, .width = 1317, .height = 1745, .text = "Q u e r y   t y p e"},
    {.name = "tab_1", .kind = K::Tab, .x = 42, .y = 93, .width = 1262, .height = 1649, .tab_order = 5},
    {.name = "tabpage_1", .kind = K::TabPage, .text = "Pre-defined", .parent = "tab_1"},
    {.name = "tabpage_2", .kind = K::TabPage, .text = "User-defined", .parent = "tab_1"},
    {.name = "tabpage_3", .kind = K::TabPage, .text = "Cross-tabulated", .parent = "tab_1"},
    {.name = "tabpage_4", .kind = K::TabPage, .text = "Supp.", .parent = "tab_1"},
    {.name = "dw_report", .kind = K::DataWindow, .x = 60, .y = 221, .width = 1212, .height = 1489, .tab_order = 10, .hscroll = false, .vscroll = true},
    {.name = "gb_5", .kind = K::GroupBox, .x = 1381, .y = 21, .width = 1468, .height = 237, .text = "O u t p u t"},
    {.name = "st_2", .kind = K::StaticText, .x = 1459, .y = 85, .width = 380, .height = 61, .text = "Style"},
    {.name = "ddlb_style", .kind = K::DropDownListBox, .x = 1459, .y = 149, .width = 380, .height = 357, .tab_order = 20},
    {.name = "st_3", .kind = K::StaticText, .x = 1911, .y = 85, .width = 380, .height = 61, .text = "Border"},
    {.name = "ddlb_border", .kind = K::DropDownListBox, .x = 1911, .y = 149, .width = 380, .height = 505, .tab_order = 30},
    {.name = "st_4", .kind = K::StaticText, .x = 2364, .y = 85, .width = 380, .height = 61, .text = "Color"},
    {.name = "ddlb_color", .kind = K::DropDownListBox, .x = 2364, .y = 149, .width = 380, .height = 485, .tab_order = 40},
    {.name = "gb_4a", .kind = K::GroupBox, .x = 1386, .y = 277, .width = 1468, .height = 533, .text = "S t a t e m e n t"},
    {.name = "cbx_statement", .kind = K::CheckBox, .x = 2124, .y = 265, .width = 680, .height = 77, .text = "Use default statement", .tab_order = 50, .checked = true},
    {.name = "mle_statement", .kind = K::MultiLineEdit, .x = 1427, .y = 349, .width = 1381, .height = 425, .tab_order = 60},
    {.name = "gb_4", .kind = K::GroupBox, .x = 1381, .y = 829, .width = 1468, .height = 529, .text = "C o n d i t i o n"},
    {.name = "cbx_cond", .kind = K::CheckBox, .x = 2124, .y = 821, .width = 680, .height = 77, .text = "Use default condition", .tab_order = 70, .checked = true},
    {.name = "mle_cond", .kind = K::MultiLineEdit, .x = 1427, .y = 901, .width = 1381, .height = 425, .tab_order = 80, .display_only = true},
    {.name = "gb_2", .kind = K::GroupBox, .x = 1381, .y = 1377, .width = 1468, .height = 265, .text = "G r o u p   b y"},
    {.name = "cbx_group", .kind = K::CheckBox, .x = 2224, .y = 1357, .width = 580, .height = 77, .text = "Use default group", .tab_order = 90, .checked = true},
    {.name = "mle_group", .kind = K::MultiLineEdit, .x = 1427, .y = 1441, .width = 1381, .height = 165, .tab_order = 100},
    {.name = "cb_show", .kind = K::CommandButton, .x = 1381, .y = 1657, .width = 247, .height = 109, .text = "Sho&w", .tab_order = 110, .default_button = true},
    {.name = "cb_delete", .kind = K::CommandButton, .x = 1989, .y = 1657, .width = 247, .height = 109, .text = "&Delete", .tab_order = 120, .enabled = false},
    {.name = "cb_print", .kind = K::CommandButton, .x = 1989, .y = 1657, .width = 247, .height = 109, .text = "&Print", .tab_order = 130},
    {.name = "cb_close", .kind = K::CommandButton, .x = 2602, .y = 1657, .width = 247, .height = 109, .text = "E&xit", .tab_order = 140},
};
// clang-format on

constexpr const char* kStyles[] = {"1 - Grid", "2 - FreeForm", "3 - Tabular"};
// The first character of an entry is the code that the selection handler stores, so an entry must
// begin with a single digit. A tenth code written "10 - ..." would be read as 1.
constexpr const char* kBorders[] = {"0 - None", "1 - Shadow",     "2 - Rectangle", "3 - Resize",
                                    "4 - Line", "5 - 3D Lowered", "6 - 3D Raised"};
// The leading digits 0 to 3 are the cases of the colour switch in execute(); a new entry needs a
// case there as well.
constexpr const char* kColors[] = {"0 - Default", "1 - Red", "2 - Green", "3 - Blue"};

// The host's please-wait window, reached through its class-wide instance.
void please_wait(const std::string& text) {
    // An instance that is already open just gets the new text, so repeated calls do not stack up
    // windows.
    if (rt::Window* w = rt::instance("w_message")) {
        if (rt::Control* st = w->control("st_message")) st->Text(text);
    } else {
        rt::OpenWithParm("w_message", text);
    }
}
void close_please_wait() {
    // With no instance open this does nothing, which lets execute() call it without having opened
    // the window itself.
    if (rt::Window* w = rt::instance("w_message")) rt::Close(w);
}

// The platform's integer from a number: toward zero, wrapped to 16 bits.
int16_t to_integer(double v) {
    // Converting NaN or an infinity to an integer type is undefined in C++, so these become 0
    // before the cast.
    if (!std::isfinite(v)) return 0;
    // The detour through 64 bits makes the narrowing keep the low 16 bits: 70000 gives 4464, 40000
    // gives -25536, and -2.7 is first cut to -2.
    return static_cast<int16_t>(static_cast<int64_t>(std::trunc(v)));
}

// One part of the statement: the stored part while "Use default" is
// checked, the box's text otherwise; an empty box gives no part either way.
std::string part(const rt::MultiLineEdit* box, const rt::CheckBox* use_default,
                 const std::string& stored) {
    // The box is tested before the check box, so blanking a box drops that part even where a
    // stored text exists. With text in the box and the default checked, the stored text is used
    // and the box's own wording is ignored.
    if (rt::Trim(box->Text()).empty()) return {};
    return use_default->Checked() ? rt::Trim(stored) : rt::Trim(box->Text());
}

}  // namespace

w_customquery::w_customquery() {
    rt::build(*this, kWindow, kControls);
    ddlb_style = bind<rt::DropDownListBox>("ddlb_style");
    ddlb_border = bind<rt::DropDownListBox>("ddlb_border");
    ddlb_color = bind<rt::DropDownListBox>("ddlb_color");
    cbx_statement = bind<rt::CheckBox>("cbx_statement");
    mle_statement = bind<rt::MultiLineEdit>("mle_statement");
    cbx_cond = bind<rt::CheckBox>("cbx_cond");
    mle_cond = bind<rt::MultiLineEdit>("mle_cond");
    cbx_group = bind<rt::CheckBox>("cbx_group");
    mle_group = bind<rt::MultiLineEdit>("mle_group");
    cb_show = bind<rt::CommandButton>("cb_show");
    cb_delete = bind<rt::CommandButton>("cb_delete");
    cb_print = bind<rt::CommandButton>("cb_print");
    cb_close = bind<rt::CommandButton>("cb_close");
    for (const char* s : kStyles) ddlb_style->AddItem(s);
    for (const char* s : kBorders) ddlb_border->AddItem(s);
    for (const char* s : kColors) ddlb_color->AddItem(s);

    tab_1 = bind<rt::Tab>("tab_1");
    tab_1->PowerTips(true);
    bind<rt::TabPage>("tabpage_1")->PowerTipText("Pre-defined queries");
    bind<rt::TabPage>("tabpage_2")->PowerTipText("User defined queries");
    bind<rt::TabPage>("tabpage_3")->PowerTipText("Cross-tabulated pre-defined queries");
    dw_report = bind<rt::DataWindow>("dw_report");
    dw_report->LiveScroll(true);

    expose("iinew_index", [this] { return rt::Value(static_cast<int64_t>(iinew_index)); });
    expose("tqryid", [this] { return rt::Value(static_cast<int64_t>(tqryid)); });
    expose("tqry_desc", [this] { return rt::Value(tqry_desc); });
    expose("tqry_statmnt", [this] { return rt::Value(tqry_statmnt); });
    expose("tqry_cond", [this] { return rt::Value(tqry_cond); });
    expose("tqry_group", [this] { return rt::Value(tqry_group); });
    expose("dwname", [this] { return rt::Value(dwname); });
    expose("iqstyle", [this] { return rt::Value(static_cast<int64_t>(iqstyle)); });
    expose("iqborder", [this] { return rt::Value(static_cast<int64_t>(iqborder)); });
    expose("iqcolor", [this] { return rt::Value(static_cast<int64_t>(iqcolor)); });

    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(static_cast<rt::Object*>(this))});
        Title(rt::globals().text("gmodname") + "Custom query");
        iinew_index = 1;
        PostEvent("Ue_PostOpen");
    });
    declare_events({"ue_postopen", "ue_execute", "ue_execute_pivot"});
    on("ue_postopen", [this] { postopen(); });
    tab_1->on("clicked",
              [this](rt::Args& a) { tab_clicked(static_cast<int>(a.at(0).value().to_int())); });
    dw_report->on("rowfocuschanged", [this](rt::Args& a) {
        ++row_notices_;
        row_focus_changed(a.empty() ? rt::Value() : a.at(0).value());
    });
    for (auto [box, edit] : {std::pair{cbx_statement, mle_statement}, std::pair{cbx_cond, mle_cond},
                             std::pair{cbx_group, mle_group}})
        box->on("clicked", [box, edit] { edit->DisplayOnly(box->Checked()); });
    cb_delete->on("clicked", [this] { delete_query(); });
    cb_close->on("clicked", [this] { rt::Close(this); });
    cb_print->on("clicked", [] {});

    // Presentation: the digit in front of the picked item is the code.
    for (auto [list, code] : {std::pair{ddlb_style, &iqstyle}, std::pair{ddlb_border, &iqborder},
                              std::pair{ddlb_color, &iqcolor}})
        list->on("selectionchanged", [list, code] {
            const std::string text = rt::Trim(list->Text());
            if (!text.empty()) *code = rt::Integer(rt::Left(text, 1));
        });
    cb_show->on("clicked", [this] {
        if (iinew_index == 1 || iinew_index == 2 || iinew_index == 4)
            TriggerEvent("Ue_Execute");
        else if (iinew_index == 3)
            TriggerEvent("Ue_Execute_pivot");
    });
    on("ue_execute", [this] { execute(); });
    on("ue_execute_pivot", [this] { execute_pivot(); });
}

void w_customquery::postopen() {
    rt::PointerScope busy;
    please_wait("Re-generating query...");
    dw_report->DataObject("Dw_CstmQry");
    dw_report->SetTransObject(rt::tran_orcl());
    retrieve({rt::Value(1), rt::Value(5000)});
    ddlb_style->SelectItem("1 - Grid", 0);
    ddlb_border->SelectItem("4 - Line", 0);
    ddlb_color->SelectItem("0 - Default", 0);
    close_please_wait();
    dw_report->SetFocus();
}

void w_customquery::retrieve(std::initializer_list<rt::Value> args) {
    // The counter is compared across the load: an unchanged value means the row handler did not
    // run, and it is then triggered with null. Without this the members could go on describing a
    // row of the previous load.
    const long notices = row_notices_;
    dw_report->Retrieve(args);
    if (row_notices_ == notices) dw_report->TriggerEvent("rowfocuschanged", {rt::Value()});
}

void w_customquery::tab_clicked(int index) {
    iinew_index = static_cast<int16_t>(index);
    struct TabList {
        const char* definition;
        bool numbered;  // retrieved with a range of query numbers
        long low, high;
        bool deletes;
    };
    static constexpr TabList kTabs[] = {
        {"Dw_CstmQry", true, 1, 5000, false},
        {"Dw_CstmQry", true, 5001, 9999, true},
        {"Dw_CstmQry_Pivot", false, 0, 0, false},
        {"Dw_SupReports", false, 0, 0, false},
    };
    if (index >= 1 && index <= 4) {
        const TabList& t = kTabs[index - 1];
        dw_report->DataObject(t.definition);
        dw_report->SetTransObject(rt::tran_orcl());
        if (t.numbered)
            dw_report->Retrieve({rt::Value(t.low), rt::Value(t.high)});
        else
            dw_report->Retrieve();
        cb_delete->Enabled(t.deletes);
    }
    dw_report->SelectRow(1, true);
    dw_report->TriggerEvent("rowfocuschanged", {rt::Value()});
    dw_report->SetFocus();
}

void w_customquery::row_focus_changed(const rt::Value& currentrow) {
    if (dw_report->RowCount() <= 0) return;
    long row = 1;
    if (currentrow.is_null())
        dw_report->ScrollToRow(1);
    else
        row = static_cast<long>(currentrow.to_int());
    dw_report->SelectRow(0, false);
    dw_report->SelectRow(row, true);

    switch (iinew_index) {
        case 1:
        case 2:
        case 4: {
            cb_print->Hide();
            if (iinew_index == 4) {
                tqryid = to_integer(dw_report->GetItemNumber(row, "Rep_Code"));
                tqry_desc = rt::Trim(dw_report->GetItemString(row, "Rep_Desc"));
                tqry_statmnt = rt::Trim(dw_report->GetItemString(row, "Rep_Statement1"));
                tqry_cond = rt::Trim(dw_report->GetItemString(row, "Rep_Where1"));
                tqry_group = rt::Trim(dw_report->GetItemString(row, "Rep_Group"));
            } else {
                tqryid = to_integer(dw_report->GetItemNumber(row, "Qry_Id"));
                tqry_desc = dw_report->GetItemString(row, "Qry_Desc");
                tqry_statmnt = dw_report->GetItemString(row, "Qry_Statmnt");
                tqry_cond = dw_report->GetItemString(row, "Qry_Cond");
                tqry_group = dw_report->GetItemString(row, "Qry_Group");
            }
            // A null part reads as an empty text.
            mle_statement->Text(rt::Trim(tqry_statmnt));
            mle_group->Text(rt::Trim(tqry_group));
            mle_cond->Text(rt::Trim(tqry_cond));
            break;
        }
        case 3:
            mle_statement->Text("");
            mle_cond->Text("");
            mle_group->Text("");
            mle_statement->DisplayOnly(true);
            mle_group->DisplayOnly(true);
            cb_delete->Enabled(false);
            cb_print->Show();
            cb_print->Enabled(false);
            dwname = dw_report->GetItemString(row, "Pivot_Dw");
            break;
        default:
            break;
    }
}

void w_customquery::delete_query() {
    const std::string caption = rt::globals().text("gmodname") + "User-defined queries";
    if (rt::MessageBox(caption, "Are you sure to delete '" + rt::Trim(tqry_desc) + "'...",
                       rt::Icon::Question, rt::Buttons::YesNo, 1) != 1)
        return;
    if (tqryid <= 5000) {
        rt::MessageBox(caption,
                       "This query can not be deleted : This query is not a user-defined query");
        return;
    }
    rt::db::Transaction& tran = rt::tran_orcl();
    tran.ExecuteImmediate("Delete From Kavo2k_CustomQry Where Qry_Id = ?",
                          {rt::Value(static_cast<int64_t>(tqryid))});
    if (tran.SQLCode != 0) {
        rt::MessageBox(caption, "Error in deleting user-defined query : " + tran.SQLErrText);
        return;
    }
    tran.Commit();
    // Kept as the system has it: the message's spelling and capital.
    rt::MessageBox(caption, "User-defined query sucessfully Deleted.");
    retrieve({rt::Value(5001), rt::Value(9999)});
}

// Leaves the style, colour and border clauses and the joined statement in global variables, then
// opens a new result window, so that several results can stand side by side.
void w_customquery::execute() {
    rt::PointerScope busy;
    rt::Globals& g = rt::globals();
    // A code without a case leaves the global as the previous Show set it; the codes offered by
    // kStyles are all covered.
    switch (iqstyle) {
        case 1:
            g.set("present_style", " Style( Type = Grid ) ");
            break;
        case 2:
            g.set("present_style", " Style( Type = Form ) ");
            break;
        case 3:
            g.set("present_style", " Style( Type = Tabular ) ");
            break;
        default:
            break;
    }
    switch (iqcolor) {
        case 0:
            g.set("present_color", " Column(Color = 0,0,0 ) ");
            break;
        case 1:
            g.set("present_color", " Column(Color = 255,0,0 ) ");
            break;
        case 2:
            g.set("present_color", " Column(Color = 65288 ) ");
            break;
        case 3:
            g.set("present_color", " Column(Color = 295555 ) ");
            break;
        default:
            break;
    }
    // The border code goes into the clause as it is, without a switch, so the digits in kBorders
    // are the values themselves. Code 4 gives " Column( Border = 4 ) ".
    g.set("present_border", " Column( Border = " + std::to_string(iqborder) + " ) ");

    // The typed text goes into the statement as it stands: the database
    // takes it as one SELECT or refuses it, and the result window says so.
    const std::string statement = part(mle_statement, cbx_statement, tqry_statmnt);
    const std::string condition = part(mle_cond, cbx_cond, tqry_cond);
    const std::string grouping = part(mle_group, cbx_group, tqry_group);
    // The parts are joined with single spaces. An absent condition leaves two spaces between
    // statement and grouping, which SQL reads as one.
    g.set("gdwselstatmt", statement + " " + condition + " " + grouping);
    close_please_wait();
    rt::OpenNew("w_genral_qry_out", g.text("gdwselstatmt"));
}

void w_customquery::execute_pivot() {
    rt::globals().set("gdwselstatmt", dwname);
    // The argument carries the digit 3 in front of the definition name, while the global keeps the
    // bare name: "Dw_X" is stored and "3Dw_X" is passed.
    rt::OpenNew("w_genral_qry_out", "3" + rt::globals().text("gdwselstatmt"));
}

}  // namespace telv_cst

/*
 * Lets the user build an arithmetic expression over database fields and store its value in one of
 * the variables Dv1 to Dv20 of a level table. The open parameter sets ilevel, which then picks the
 * level table, the form of the field terms and the generation event. Picked fields go into mle_1
 * as text, while their tables and qualified names gather in the hidden lists lb_filename and lb_2,
 * from which generate builds the statement. cb_22 must accept the input before cb_19 and cb_21 can
 * be pressed. SQL texts, seeding and the committed UPDATE come from the helper functions, so this
 * code mostly moves data between them and the controls.
 */
#include "vargen/w_vargen.h"

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/ui/application.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "vargen/run_generation.h"
#include "vargen/seed_level.h"
#include "vargen/vargen_text.h"

namespace telv_var {

namespace {

using K = rt::ControlKind;

constexpr const char* kWarning = "Variable Generation Warning";
constexpr const char* kCaption = "Variable Generation";

constexpr rt::WindowDesign kWindow{
    .title = "D I R U 2 0 0 1   A N A L Y S I S - Variable Generation",
    .type = rt::WindowType::Response,
    .x = 1,
    .y = 1,
    .width = 2926,
    .height = 1917,
    .control_menu = false,
    .min_box = false,
    .max_box = false,
    .resizable = false,
    .back_color = rt::kButtonFace,
};

// The labels and the status line are disabled only to keep the focus away:
// drawn dimmed but legible on the grey.
constexpr rt::Color kDimmed = rt::rgb(96, 96, 96);
// The group boxes' captions, dark red.
constexpr rt::Color kDarkRed = rt::rgb(128, 0, 0);

// What a keypad key does to the calculator display.
enum Display { kEmpty, kInsert, kKeep };

// One keypad button. The name has to match a command button in kControls, because wire_keypad
// binds by it.
struct Key {
    const char* name;
    const char* text;  // inserted into the expression
    // Operators empty the display so that the next number starts afresh, digits and the point are
    // added to it, and parentheses leave it as it is.
    Display display;
};

// What each keypad key inserts.
constexpr Key kKeys[] = {
    {"cb_1", " + ", kEmpty},  {"cb_2", " - ", kEmpty}, {"cb_3", " * ", kEmpty},
    {"cb_4", " / ", kEmpty},  {"cb_5", "1", kInsert},  {"cb_6", "2", kInsert},
    {"cb_7", "3", kInsert},   {"cb_8", "4", kInsert},  {"cb_9", "5", kInsert},
    {"cb_10", "6", kInsert},  {"cb_11", "7", kInsert}, {"cb_12", "8", kInsert},
    {"cb_13", "9", kInsert},  {"cb_14", "0", kInsert}, {"cb_15", ".", kInsert},
    {"cb_16", " ^ ", kEmpty}, {"cb_17", "(", kKeep},   {"cb_18", ")", kKeep},
};

// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "st_1", .kind = K::StaticText, .x = 55, .y = 29, .width = 353, .height = 57, .text = "Variable &Name", .enabled = false, .text_color = kDimmed},
    {.name = "ddlb_1", .kind = K::DropDownListBox, .x = 51, .y = 93, .width = 791, .height = 773, .tab_order = 10, .sorted = false},
    {.name = "st_2", .kind = K::StaticText, .x = 51, .y = 237, .width = 458, .height = 61, .text = "Variable &Description", .enabled = false, .text_color = kDimmed},
    {.name = "sle_desc", .kind = K::SingleLineEdit, .x = 51, .y = 297, .width = 791, .height = 89, .tab_order = 20, .limit = 100},
    {.name = "st_3", .kind = K::StaticText, .x = 51, .y = 465, .width = 357, .height = 57, .text = "Fields to &select", .enabled = false, .text_color = kDimmed},
    {.name = "lb_1", .kind = K::ListBox, .x = 46, .y = 533, .width = 801, .height = 1185, .tab_order = 30},
    {.name = "cb_23", .kind = K::CommandButton, .x = 746, .y = 445, .width = 101, .height = 85, .text = ">>", .tab_order = 40},
    {.name = "lb_filename", .kind = K::ListBox, .x = 769, .y = 349, .width = 348, .height = 361, .visible = false},
    {.name = "lb_2", .kind = K::ListBox, .x = 764, .y = 533, .width = 357, .height = 361, .visible = false},
    // Kept as the system has it: the frame's caption is misspelt.
    {.name = "gb_2", .kind = K::GroupBox, .x = 897, .y = 17, .width = 1925, .height = 473, .text = "Experssion builder", .text_color = kDarkRed},
    {.name = "mle_1", .kind = K::MultiLineEdit, .x = 933, .y = 93, .width = 1847, .height = 361},
    {.name = "gb_1", .kind = K::GroupBox, .x = 897, .y = 505, .width = 1367, .height = 685, .text = "Calculator", .text_color = kDarkRed},
    {.name = "sle_2", .kind = K::SingleLineEdit, .x = 956, .y = 581, .width = 1262, .height = 89, .display_only = true},
    {.name = "cb_1", .kind = K::CommandButton, .x = 951, .y = 681, .width = 247, .height = 109, .text = "+", .tab_order = 50},
    {.name = "cb_2", .kind = K::CommandButton, .x = 951, .y = 805, .width = 247, .height = 109, .text = "-", .tab_order = 60},
    {.name = "cb_3", .kind = K::CommandButton, .x = 951, .y = 929, .width = 247, .height = 109, .text = "*", .tab_order = 70},
    {.name = "cb_4", .kind = K::CommandButton, .x = 951, .y = 1053, .width = 247, .height = 109, .text = "/", .tab_order = 80},
    {.name = "cb_5", .kind = K::CommandButton, .x = 1207, .y = 681, .width = 247, .height = 109, .text = "1", .tab_order = 90},
    {.name = "cb_6", .kind = K::CommandButton, .x = 1207, .y = 805, .width = 247, .height = 109, .text = "2", .tab_order = 100},
    {.name = "cb_7", .kind = K::CommandButton, .x = 1207, .y = 929, .width = 247, .height = 109, .text = "3", .tab_order = 110},
    {.name = "cb_8", .kind = K::CommandButton, .x = 1207, .y = 1053, .width = 247, .height = 109, .text = "4", .tab_order = 120},
    {.name = "cb_9", .kind = K::CommandButton, .x = 1463, .y = 681, .width = 247, .height = 109, .text = "5", .tab_order = 130},
    {.name = "cb_10", .kind = K::CommandButton, .x = 1463, .y = 805, .width = 247, .height = 109, .text = "6", .tab_order = 140},
    {.name = "cb_11", .kind = K::CommandButton, .x = 1463, .y = 929, .width = 247, .height = 109, .text = "7", .tab_order = 150},
    {.name = "cb_12", .kind = K::CommandButton, .x = 1463, .y = 1053, .width = 247, .height = 109, .text = "8", .tab_order = 160},
    {.name = "cb_13", .kind = K::CommandButton, .x = 1719, .y = 681, .width = 247, .height = 109, .text = "9", .tab_order = 170},
    {.name = "cb_14", .kind = K::CommandButton, .x = 1719, .y = 805, .width = 247, .height = 109, .text = "0", .tab_order = 180},
    {.name = "cb_15", .kind = K::CommandButton, .x = 1719, .y = 929, .width = 247, .height = 109, .text = ".", .tab_order = 190},
    {.name = "cb_16", .kind = K::CommandButton, .x = 1719, .y = 1053, .width = 247, .height = 109, .text = "^", .tab_order = 200},
    {.name = "cb_17", .kind = K::CommandButton, .x = 1975, .y = 681, .width = 247, .height = 109, .text = "(", .tab_order = 210},
    {.name = "cb_18", .kind = K::CommandButton, .x = 1975, .y = 805, .width = 247, .height = 109, .text = ")", .tab_order = 230},
    {.name = "cb_22", .kind = K::CommandButton, .x = 1975, .y = 929, .width = 247, .height = 109, .text = "=", .tab_order = 240},
    {.name = "cb_20", .kind = K::CommandButton, .x = 1975, .y = 1053, .width = 247, .height = 109, .text = "C&lear", .tab_order = 250},
    {.name = "gb_3", .kind = K::GroupBox, .x = 2314, .y = 505, .width = 513, .height = 677},
    {.name = "cb_19", .kind = K::CommandButton, .x = 2346, .y = 577, .width = 449, .height = 109, .text = "E&xecute", .tab_order = 260, .enabled = false},
    {.name = "cb_21", .kind = K::CommandButton, .x = 2346, .y = 725, .width = 449, .height = 109, .text = "&Save", .tab_order = 270, .enabled = false},
    {.name = "cb_result", .kind = K::CommandButton, .x = 2346, .y = 873, .width = 449, .height = 109, .text = "&Result", .tab_order = 220},
    {.name = "cb_24", .kind = K::CommandButton, .x = 2346, .y = 1021, .width = 449, .height = 109, .text = "&Close", .tab_order = 280},
    {.name = "dw_2", .kind = K::DataWindow, .x = 892, .y = 1213, .width = 1934, .height = 505, .hscroll = true, .vscroll = true},
    {.name = "st_mess", .kind = K::StaticText, .x = 0, .y = 1733, .width = 2885, .height = 81, .enabled = false, .border = rt::BorderStyle::Lowered, .text_color = kDimmed},
};
// clang-format on

}  // namespace

w_vargen::w_vargen() {
    // The controls must be built before the bind calls below can find them by name.
    rt::build(*this, kWindow, kControls);
    st_1 = bind<rt::StaticText>("st_1");
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    st_2 = bind<rt::StaticText>("st_2");
    sle_desc = bind<rt::SingleLineEdit>("sle_desc");
    st_3 = bind<rt::StaticText>("st_3");
    lb_1 = bind<rt::ListBox>("lb_1");
    cb_23 = bind<rt::CommandButton>("cb_23");
    lb_filename = bind<rt::ListBox>("lb_filename");
    lb_2 = bind<rt::ListBox>("lb_2");
    gb_2 = bind<rt::GroupBox>("gb_2");
    mle_1 = bind<rt::MultiLineEdit>("mle_1");
    gb_1 = bind<rt::GroupBox>("gb_1");
    sle_2 = bind<rt::SingleLineEdit>("sle_2");
    cb_22 = bind<rt::CommandButton>("cb_22");
    cb_20 = bind<rt::CommandButton>("cb_20");
    gb_3 = bind<rt::GroupBox>("gb_3");
    cb_19 = bind<rt::CommandButton>("cb_19");
    cb_21 = bind<rt::CommandButton>("cb_21");
    cb_result = bind<rt::CommandButton>("cb_result");
    cb_24 = bind<rt::CommandButton>("cb_24");
    st_mess = bind<rt::StaticText>("st_mess");
    dw_2 = bind<rt::DataWindow>("dw_2");
    dw_2->TitleBar(true);
    dw_2->LiveScroll(true);
    dw_2->BorderStyle(rt::BorderStyle::Raised);
    wire_keypad();
    // The lambda reads ilevel at the time of the request, so a reader gets the level set by
    // open_level and not the value at construction.
    expose("ilevel", [this] { return rt::Value(static_cast<int64_t>(ilevel)); });

    // Levels, level tables and seeding.
    on("open", [this] { open_level(); });
    // open_level posts these two as Ue_Prepare and Ue_PostOpen, so the window relies on event
    // names being matched without regard to case.
    declare_events({"ue_prepare", "ue_postopen"});
    on("ue_prepare", [this] { prepare(); });
    on("ue_postopen", [this] { post_open(); });

    // The generation events, one per level.
    for (int i = 1; i <= 4; ++i) {
        // Levels 1 to 4 all exist in the level table, so the pointer is not null here. It points
        // into static data and stays valid for the handler that captures it.
        const Level* level = level_of(i);
        declare_events({level->event});
        on(level->event, [this, level] { generate(*level); });
    }

    // The window's buttons.
    cb_22->on("clicked", [this] { check(); });
    // Runs the generation through the event of the current level, for example Ue_Block_Level when
    // ilevel is 2. With ilevel 0 there is no level and the click does nothing.
    cb_19->on("clicked", [this] {
        if (const Level* level = level_of(ilevel)) TriggerEvent(level->event);
    });
    cb_20->on("clicked", [this] { clear(); });
    cb_result->on("clicked", [this] { result(); });
    cb_24->on("clicked", [this] { rt::Close(this); });
    cb_21->on("clicked", [this] { save(); });

    // The expression builder.
    cb_23->on("clicked", [this] { pick_field(); });
    lb_1->on("doubleclicked", [this] { pick_field(); });
    // Both events lead to select_field; the difference between the levels is made there by
    // field_term, from ilevel.
    lb_1->declare_events({"ue_select_dist", "ue_select_sch"});
    lb_1->on("ue_select_dist", [this] { select_field(); });
    lb_1->on("ue_select_sch", [this] { select_field(); });
    ddlb_1->on("constructor", [this] { fill_names(); });
    ddlb_1->on("modified", [this] { show_description(); });
}

void w_vargen::wire_keypad() {
    // Capturing k by reference is sound because it refers to an element of the static kKeys array,
    // which outlives the handlers. A key table local to this function would leave them dangling.
    for (const Key& k : kKeys)
        bind<rt::CommandButton>(k.name)->on("clicked", [this, &k] { key(k.text, k.display); });
}

// ---- Levels, level tables and seeding

void w_vargen::open_level() {
    // Called by its registered name, with the window itself passed as the argument.
    rt::call_function("f_center_screen", {rt::Arg(static_cast<rt::Object*>(this))});
    cb_19->Enabled(false);
    cb_21->Enabled(false);
    const std::string parm = rt::message().StringParm;
    const Level* level = level_of_letter(parm);
    // Zero stands for an unknown level, and the other methods test for it. The parameter "B" gives
    // 2 and the title "Variable Generation - Block Level"; "b" gives 0 and a title that ends after
    // the dash, since letters are compared exactly.
    ilevel = level ? static_cast<int16_t>(level->ilevel) : 0;
    Title(std::string("Variable Generation - ") + (level ? level->name : ""));
    // Posted rather than triggered, so that the open event finishes first. The seeding is queued
    // ahead of the filling of the lists, and both need ilevel, which is set above.
    PostEvent("Ue_Prepare");
    PostEvent("Ue_PostOpen");
}

void w_vargen::prepare() {
    // Without a level there is no table to seed. A failed seeding is reported, but the window
    // stays open.
    const Level* level = level_of(ilevel);
    if (!level) return;
    if (const auto failed = seed_level_table(rt::tran_orcl(), *level))
        rt::MessageBox(failed->caption, failed->text);
}

// ---- The window: field list and description report

void w_vargen::post_open() {
    rt::PointerScope busy;
    st_mess->Text("Retrieving Fields Descriptions...");
    rt::db::Transaction& tran = rt::tran_orcl();
    // The labels are read one by one into lb_1; select_field later turns the chosen label back
    // into a table and a column.
    rt::db::Cursor query_cur = tran.Declare(kFieldLabelsSql);
    query_cur.Open();
    std::string label;
    while (query_cur.Fetch({&label}) == 0) lb_1->AddItem(label);
    query_cur.Close();

    // The order matters: the definition registered by register_reports is loaded first, then tied
    // to the transaction, and Retrieve needs both.
    dw_2->DataObject("Dw_Var_Desc");
    dw_2->SetTransObject(tran);
    dw_2->Retrieve();
    st_mess->Text("Ready");
}

// ---- The expression builder

void w_vargen::insert(rt::Control* edit, const std::string& text) {
    // The builder's own text goes in, whatever the clipboard holds meanwhile;
    // the clipboard keeps it afterwards.
    rt::Clipboard(text);
    // ReplaceText is called on the concrete edit types, hence the casts. For a control of another
    // kind only the clipboard would change.
    if (auto* m = dynamic_cast<rt::MultiLineEdit*>(edit))
        m->ReplaceText(text);
    else if (auto* s = dynamic_cast<rt::SingleLineEdit*>(edit))
        s->ReplaceText(text);
}

// The expression takes the text of each key, while sle_2 shows just the number being typed. With
// the carets at the end, the keys 1, 2, + and 3 make "12 + 3" in mle_1, and sle_2 shows "12", then
// nothing, then "3".
void w_vargen::key(const char* text, int display) {
    insert(mle_1, text);
    if (display == kEmpty)
        sle_2->Text(std::string());
    else if (display == kInsert)
        insert(sle_2, text);
}

// Shared by the >> button and a double click in the list. With ilevel 0 neither event is
// triggered, so no field can be added.
void w_vargen::pick_field() {
    if (ilevel == 3)
        lb_1->TriggerEvent("Ue_Select_Sch");
    else if (ilevel == 1 || ilevel == 2 || ilevel == 4)
        lb_1->TriggerEvent("Ue_Select_Dist");
}

void w_vargen::select_field() {
    // Trimmed and put in upper case because kFieldLookupSql compares the bound value with Upper(
    // Trim( Pbc_Labl ) ).
    const std::string label = rt::Upper(rt::Trim(lb_1->SelectedItem()));
    std::string column, table;
    // A label of several rows is refused by the single-row select and then
    // carries no names, as a label of none.
    rt::tran_orcl().SelectInto(kFieldLookupSql, {rt::Value(label)}, {&column, &table});
    // The level decides the form: for table T and column C, level 3 inserts " Nvl( T.C ,0 ) " and
    // levels 1, 2 and 4 insert " Sum( Nvl( T.C ,0 ) ) ".
    insert(mle_1, field_term(ilevel, table, column));
    // The hidden lists remember what the expression draws on: the tables become the FROM list of
    // the UPDATE, and the qualified fields its Is Not Null and, except at school level, non-zero
    // filters.
    record(lb_filename, table);
    record(lb_2, table + "." + column);
}

// Adds the item unless the list holds it already: whole texts compared
// without regard to case, so a name that begins another is one of its own.
void w_vargen::record(rt::ListBox* list, const std::string& item) {
    // Without this test, two fields picked from the same table would put that table into the FROM
    // list twice.
    for (const std::string& held : list->items())
        if (rt::same_name(held, item)) return;
    list->AddItem(item);
}

void w_vargen::fill_names() {
    // These names are also the columns DV1 to DV20 of the level tables: generation_statement
    // writes the chosen name into the Set clause. A name added here needs a column in each level
    // table, and in the seeding INSERTs.
    for (int i = 1; i <= 20; ++i) ddlb_1->AddItem("Dv" + std::to_string(i));
}

void w_vargen::show_description() {
    std::string desc;
    // The name is normalised like the column in the query, so "Dv3" is looked up as "DV3".
    // SelectInto gives 0 when the row was found.
    if (rt::tran_orcl().SelectInto(kDescriptionSql,
                                   {rt::Value(rt::Upper(rt::Trim(ddlb_1->Text())))}, {&desc}) == 0)
        sle_desc->Text(desc);
}

// ---- The window's buttons

void w_vargen::check() {
    // Tests just that a variable and an expression are present. The content is examined in
    // generate, because mle_1 can still be edited after this check has enabled the buttons.
    if (ddlb_1->Text().empty()) {
        rt::MessageBox(kWarning, "Please select Variable Name to store the value.",
                       rt::Icon::Exclamation);
        return;
    }
    // Trimmed first, so an expression of nothing but blanks counts as empty.
    if (rt::Trim(mle_1->Text()).empty()) {
        rt::MessageBox(kWarning, "Please select Fields to generate condition.",
                       rt::Icon::Exclamation);
        return;
    }
    // The one place where Execute and Save become available; open_level and clear switch both off
    // again.
    cb_19->Enabled(true);
    cb_21->Enabled(true);
}

void w_vargen::clear() {
    sle_2->Text(std::string());
    mle_1->Text(std::string());
    // The lists must go together with the text: a table left in lb_filename would still enter the
    // FROM list of the next statement.
    lb_filename->Reset();
    lb_2->Reset();
    cb_19->Enabled(false);
    cb_21->Enabled(false);
}

void w_vargen::result() {
    const Level* level = level_of(ilevel);
    // Reached when the window was opened with a parameter that names no level.
    if (!level) {
        rt::MessageBox("K AV O 2 0 0 1 - Variable generation",
                       "Invalid level selection for result.");
        return;
    }
    show_result(result_statement(*level));
}

void w_vargen::show_result(const std::string& select) {
    // An open result window is reached rather than opened again; it then
    // loads the text anew, so it shows the level table as it is now.
    const bool was_open = rt::instance("w_genral_qry_out") != nullptr;
    // was_open has to be read before this call, since afterwards the window exists in either case.
    rt::Window* out = rt::OpenWithParm("w_genral_qry_out", select);
    if (was_open && out) out->PostEvent("ue_postopen");
}

void w_vargen::save() {
    rt::db::Transaction& tran = rt::tran_orcl();
    const int ans = rt::MessageBox(
        kCaption, "Do you want to save output to '" + rt::Trim(sle_desc->Text()) + "'",
        rt::Icon::Question, rt::Buttons::YesNo, 1);
    // Each write is checked: what was not saved is said, and undone, rather
    // than the status line ending on "Ready..." as if all went in.
    std::vector<std::string> failed;
    if (ans == 1) {
        rt::PointerScope busy;
        st_mess->Text("Saving output...");
        dw_2->SetTransObject(tran);
        // Update gives 1 on success. Its error is read from the report, whereas a failed COMMIT
        // leaves its text in the transaction.
        if (dw_2->Update() != 1) {
            failed.push_back("The descriptions of the list were not saved: " +
                             dw_2->report().last_error());
            // The message was put into failed beforehand, as a rollback may replace the error
            // text. It also ends this piece of work before the single description is written
            // below.
            tran.Rollback();
        } else if (tran.Commit() != 0) {
            failed.push_back("The descriptions of the list were not saved: " + tran.SQLErrText);
            tran.Rollback();
        }
    }
    // The description is bound as typed. The name is bound untrimmed too, since the statement
    // trims it and ignores its case.
    tran.ExecuteImmediate(kSaveDescriptionSql,
                          {rt::Value(sle_desc->Text()), rt::Value(ddlb_1->Text())});
    const std::string name = rt::Trim(ddlb_1->Text());
    if (tran.SQLCode != 0) {
        failed.push_back("The description of " + name + " was not saved: " + tran.SQLErrText);
        // SQLCode is tested first, then the row count, because an UPDATE that matches no row is no
        // error to the database and would otherwise pass for a saved description.
        tran.Rollback();
    } else if (tran.SQLNRows == 0) {
        failed.push_back("The description of " + name +
                         " was not saved: Kavo2k_TmpVar holds no row for that name.");
    } else if (tran.Commit() != 0) {
        failed.push_back("The description of " + name + " was not saved: " + tran.SQLErrText);
        tran.Rollback();
    }
    rt::SetPointer(rt::Pointer::Arrow);
    if (!failed.empty()) {
        std::string text;
        // Both writes can fail independently, so their messages are joined by line breaks and
        // shown in one box.
        for (const std::string& f : failed) text += (text.empty() ? "" : "\n") + f;
        rt::MessageBox(kCaption, text, rt::Icon::StopSign);
    }
    st_mess->Text("Ready...");
}

// ---- Variable computation

TableColumns w_vargen::picked_columns() {
    // Builds the list of permitted names for expression_refusal from the tables in lb_filename,
    // reading the database's own catalogue on each call.
    TableColumns columns;
    rt::db::Transaction& tran = rt::tran_orcl();
    for (const std::string& table : lb_filename->items()) {
        // The entry is created even when the catalogue returns no columns; a reference to a column
        // of that table is then refused.
        std::set<std::string>& names = columns[table_key(table)];
        rt::db::Cursor cur = tran.Declare(kTableColumnsSql);
        // Oracle keeps unquoted table names in upper case in All_Tab_Columns, which is the form
        // table_key gives.
        cur.Open({rt::Value(table_key(table))});
        std::string column;
        while (cur.Fetch({&column}) == 0) names.insert(rt::Upper(column));
        cur.Close();
    }
    return columns;
}

void w_vargen::generate(const Level& level) {
    // The expression is pasted into the statement: it must stay one value of
    // the sub-select over the picked tables.
    const std::string refusal = expression_refusal(mle_1->Text(), picked_columns());
    // This check has to come before the statement is built, since generation_statement pastes the
    // expression in without examining its names.
    if (!refusal.empty()) {
        rt::MessageBox(kWarning, refusal, rt::Icon::Exclamation);
        return;
    }

    rt::PointerScope busy;
    st_mess->Text("Calculation is in progress...");

    // For level 3, Dv1 and the expression T.C, the statement sets Kavo2k_SchVar.Dv1 to (Select
    // Nvl( T.C, 0 ) From T Where ...), with conditions that match SchCode and Ac_Year to the level
    // row and demand T.C Is Not Null.
    Generation g{ddlb_1->Text(), mle_1->Text(), lb_filename->items(), lb_2->items()};
    const GenerationStatement statement = generation_statement(level, g);
    // A second kind of refusal: population fields at school level, or mixed with other fields in a
    // way that cannot be computed apart. Nothing has been run at this point.
    if (!statement.refusal.empty()) {
        rt::MessageBox("Variable Generation...", statement.refusal);
        return;
    }

    // The last argument makes No the default button, so that a hasty Enter does not overwrite the
    // variable's values.
    const int ans = rt::MessageBox(kCaption, "Are you sure to generate the selected Computation.",
                                   rt::Icon::Question, rt::Buttons::YesNo, 2);
    if (ans == 1) {
        rt::db::Transaction& tran = rt::tran_orcl();
        // Wall-clock time of the work, the UPDATE and its COMMIT: on a server
        // it runs there, and the wait for the question's answer is no work.
        const long start_time = rt::WallClock();
        // The UPDATE is already committed when this returns without a failure, so the result
        // window opened below reads stored values.
        const auto failed = run_generation(tran, statement.sql);
        if (failed) {
            rt::MessageBox(failed->caption, failed->text);
            cb_result->Enabled(false);
        } else {
            // Taken before the message box opens, so the time the user spends reading it is not
            // counted. A difference of 2500 is shown as 2.5 seconds.
            const long stop_time = rt::WallClock();
            rt::MessageBox(
                "Variable Generation - Time Elapsed : " +
                    rt::number_to_text((stop_time - start_time) / 1000.0) + " Sec.",
                "Variable \"" + rt::Trim(sle_desc->Text()) + "\" Generated at " + level.name + ".");
            cb_result->Enabled(true);
            show_result(result_statement(level));
        }
    }

    // Ends the busy pointer here rather than at the end of the scope, before the arrow is set.
    busy.restore();
    rt::SetPointer(rt::Pointer::Arrow);
    st_mess->Text("Ready");
    // At school level the expression stays and can be executed again at once. At the other levels
    // it is emptied, and Execute stays off until check has accepted a new one.
    if (level.ilevel != 3) {
        sle_2->Text(std::string());
        mle_1->Text(std::string());
        cb_19->Enabled(false);
    }
}

}  // namespace telv_var

/*
 * Builds a SELECT statement from what the user picks in a dialog and passes it to a result window.
 * The constructor creates the controls and wires their events; a posted event then loads the field
 * labels from the database. Picked fields, condition lines and table names are kept in list boxes,
 * some of them hidden, and the generate step reads them back as its input. Each condition exists
 * twice, as a readable line in lb_cond and as SQL at the same position in lb_3, so whatever
 * changes one list must change the other in the same way. Refresh empties these lists and the year
 * filter, then loads the labels again.
 */
#include "query/w_genral_qry_in.h"

#include "query/query_text.h"
#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telv_qry {

namespace {

using K = rt::ControlKind;

constexpr rt::WindowDesign kWindow{
    .title = "D I R U 2 0 0 1 - General Query",
    .type = rt::WindowType::Response,
    .x = 380,
    .y = 225,
    .width = 2926,
    .height = 1917,
    .min_box = false,
    .max_box = false,
    .resizable = false,
    .back_color = rt::kButtonFace,
};

// In creation order: each label comes just before the control its access key
// reaches. The controls after st_mess's frame lines are never shown.
// clang-format off
constexpr rt::ControlDesign kControls[] = {
    {.name = "st_9", .kind = K::StaticText, .x = 513, .y = 41, .width = 293, .height = 57, .text = "All Fields"},
    {.name = "lb_1", .kind = K::ListBox, .x = 78, .y = 97, .width = 1162, .height = 693, .tab_order = 30},
    {.name = "st_11", .kind = K::StaticText, .x = 1313, .y = 9, .width = 298, .height = 69, .text = "Select Fields"},
    {.name = "cb_move", .kind = K::CommandButton, .x = 1313, .y = 201, .width = 298, .height = 93, .text = "&Move =>", .tab_order = 40},
    {.name = "cb_remove", .kind = K::CommandButton, .x = 1313, .y = 393, .width = 298, .height = 93, .text = "<=&Remove", .tab_order = 70, .enabled = false},
    {.name = "cb_removeall", .kind = K::CommandButton, .x = 1313, .y = 597, .width = 298, .height = 97, .text = "Remove A&ll", .tab_order = 90, .enabled = false},
    {.name = "st_10", .kind = K::StaticText, .x = 2012, .y = 41, .width = 462, .height = 57, .text = "Selected Fields"},
    {.name = "lb_2", .kind = K::ListBox, .x = 1660, .y = 97, .width = 1162, .height = 693, .tab_order = 20, .sorted = false},

    {.name = "st_8", .kind = K::StaticText, .x = 860, .y = 793, .width = 398, .height = 61, .text = "Condition Builder"},
    {.name = "st_1", .kind = K::StaticText, .x = 330, .y = 869, .width = 302, .height = 57, .text = "Field &Names"},
    {.name = "ddlb_field", .kind = K::DropDownListBox, .x = 78, .y = 933, .width = 805, .height = 653, .tab_order = 130},
    {.name = "st_2", .kind = K::StaticText, .x = 906, .y = 869, .width = 307, .height = 57, .text = "&Operator"},
    {.name = "ddlb_op", .kind = K::DropDownListBox, .x = 906, .y = 933, .width = 307, .height = 717, .tab_order = 140, .allow_edit = true},
    {.name = "st_3", .kind = K::StaticText, .x = 1514, .y = 869, .width = 183, .height = 57, .text = "&Value"},
    {.name = "sle_value", .kind = K::SingleLineEdit, .x = 1244, .y = 933, .width = 727, .height = 89, .tab_order = 150},

    {.name = "gb_3", .kind = K::GroupBox, .x = 330, .y = 1089, .width = 1409, .height = 181, .text = "Multiple Condition", .tab_order = 340},
    {.name = "cb_and", .kind = K::CommandButton, .x = 380, .y = 1157, .width = 229, .height = 89, .text = "&And", .tab_order = 300, .enabled = false},
    {.name = "cb_or", .kind = K::CommandButton, .x = 636, .y = 1157, .width = 229, .height = 89, .text = "&Or", .tab_order = 310, .enabled = false},
    {.name = "cb_not", .kind = K::CommandButton, .x = 892, .y = 1157, .width = 229, .height = 89, .text = "&Not", .tab_order = 320, .enabled = false},
    {.name = "cb_delete", .kind = K::CommandButton, .x = 1148, .y = 1157, .width = 307, .height = 89, .text = "&Delete", .tab_order = 240, .enabled = false},
    {.name = "cb_par1", .kind = K::CommandButton, .x = 1482, .y = 1157, .width = 101, .height = 89, .text = "(", .tab_order = 330},
    {.name = "cb_par2", .kind = K::CommandButton, .x = 1610, .y = 1157, .width = 101, .height = 89, .text = ")", .tab_order = 322},
    {.name = "pb_first", .kind = K::PictureButton, .x = 87, .y = 1185, .width = 101, .height = 85, .text = "<<", .tab_order = 160},
    {.name = "pb_prior", .kind = K::PictureButton, .x = 188, .y = 1185, .width = 101, .height = 85, .text = "<", .tab_order = 170},
    {.name = "pb_next", .kind = K::PictureButton, .x = 1774, .y = 1185, .width = 101, .height = 85, .text = ">", .tab_order = 180},
    {.name = "pb_last", .kind = K::PictureButton, .x = 1875, .y = 1185, .width = 101, .height = 85, .text = ">>", .tab_order = 190},
    {.name = "lb_cond", .kind = K::ListBox, .x = 92, .y = 1293, .width = 1879, .height = 413, .tab_order = 280, .sorted = false},

    {.name = "cb_gen1", .kind = K::CommandButton, .x = 2049, .y = 845, .width = 252, .height = 109, .text = "&Generate", .tab_order = 10, .enabled = false, .default_button = true},
    {.name = "cb_new", .kind = K::CommandButton, .x = 2323, .y = 845, .width = 252, .height = 109, .text = "Re&fresh", .tab_order = 50, .enabled = false},
    {.name = "cb_1", .kind = K::CommandButton, .x = 2597, .y = 845, .width = 252, .height = 109, .text = "E&xit", .tab_order = 80},

    {.name = "gb_4", .kind = K::GroupBox, .x = 2049, .y = 973, .width = 782, .height = 313, .text = "&Sort output by", .tab_order = 110},
    {.name = "ddlb_srtby", .kind = K::DropDownListBox, .x = 2085, .y = 1065, .width = 714, .height = 761, .tab_order = 100},
    {.name = "rb_srtasc", .kind = K::RadioButton, .x = 2172, .y = 1177, .width = 188, .height = 73, .text = "Asc.", .checked = true, .group = "gb_4"},
    {.name = "rb_srtdsc", .kind = K::RadioButton, .x = 2465, .y = 1177, .width = 229, .height = 73, .text = "Desc.", .group = "gb_4"},

    {.name = "st_5", .kind = K::StaticText, .x = 2049, .y = 1309, .width = 366, .height = 49, .text = "Field description"},
    {.name = "mle_desc", .kind = K::MultiLineEdit, .x = 2049, .y = 1369, .width = 782, .height = 333, .tab_order = 350},
    {.name = "st_mess", .kind = K::StaticText, .x = 5, .y = 1745, .width = 2890, .height = 73, .border = rt::BorderStyle::Lowered},

    // The frame around the content, with a gap in the separator for the
    // "Condition Builder" label.
    {.name = "ln_15a", .kind = K::Line, .x = 42, .y = 33, .x2 = 2867, .y2 = 33},
    {.name = "ln_15", .kind = K::Line, .x = 42, .y = 1729, .x2 = 2867, .y2 = 1729},
    {.name = "ln_17", .kind = K::Line, .x = 42, .y = 33, .x2 = 42, .y2 = 1729},
    {.name = "ln_16", .kind = K::Line, .x = 2867, .y = 33, .x2 = 2867, .y2 = 1729},
    {.name = "ln_5", .kind = K::Line, .x = 55, .y = 825, .x2 = 851, .y2 = 825, .thickness = 9},
    {.name = "ln_6", .kind = K::Line, .x = 1290, .y = 825, .x2 = 2867, .y2 = 825, .thickness = 9},
    {.name = "ln_18", .kind = K::Line, .x = 2012, .y = 829, .x2 = 2012, .y2 = 1729},

    {.name = "lb_3", .kind = K::ListBox, .visible = false, .sorted = false},
    {.name = "lb_filename", .kind = K::ListBox, .visible = false},
    {.name = "cb_4", .kind = K::CommandButton, .visible = false},
    {.name = "cb_append", .kind = K::CommandButton, .visible = false},
    {.name = "mle_1", .kind = K::MultiLineEdit, .visible = false},
    {.name = "cb_update", .kind = K::CommandButton, .text = "&Finish", .visible = false},
    {.name = "cb_next", .kind = K::CommandButton, .text = "&Next", .visible = false},
    {.name = "cb_prev", .kind = K::CommandButton, .text = "&Previous", .visible = false},
    // A second entry panel that nothing opens.
    {.name = "gb_2", .kind = K::GroupBox, .visible = false},
    {.name = "ddlb_1", .kind = K::DropDownListBox, .visible = false},
    {.name = "ddlb_2", .kind = K::DropDownListBox, .visible = false, .allow_edit = true},
    {.name = "sle_1", .kind = K::SingleLineEdit, .visible = false},
    {.name = "cb_5", .kind = K::CommandButton, .visible = false},
    {.name = "sle_2", .kind = K::SingleLineEdit, .visible = false, .limit = 7},
    {.name = "st_4", .kind = K::StaticText, .text = "1996-97", .visible = false},
    {.name = "rb_2", .kind = K::RadioButton, .text = "Ot&her Academic Year", .visible = false, .group = "gb_2"},
};
// clang-format on

constexpr const char* kOperators[] = {
    " =",     " >",         " <",       "<>",     "<=",     ">=",      "Is",
    "Is Not", "Like",       "Not Like", "In",     "Not In", "Between", "Not Between",
    "Exists", "Not Exists", "> All",    "< All",  ">= All", "<= All",  "> Any",
    "< Any",  ">= Any",     "<= Any",   "!= Any", "= Any"};
constexpr const char* kSecondPanelOperators[] = {" =", " >", " <", "<>", "<=", ">="};

// A non-editable drop-down shows no text once nothing is chosen.
void clear_text(rt::DropDownListBox* d) {
    // Both branches are needed: line_step() clears ddlb_op, which allows editing and so has text
    // of its own to blank, and ddlb_field, which does not and can only be emptied by dropping its
    // selection.
    if (d->AllowEdit())
        d->Text(std::string());
    else
        d->SelectItem(0);
}

// The list's selected position, -1 when none (as the scripts count it).
int selected_position(const rt::ListControl* l) {
    return l->SelectedIndex() > 0 ? l->SelectedIndex() : -1;
}

// The list search: does an entry begin with the text?
bool holds(const rt::ListControl* l, const std::string& text) {
    // Positions count from 1, so a result above 0 is a hit. The search compares beginnings: an
    // entry "Name of school" answers a search for "Name".
    return l->FindItem(text, 0) > 0;
}

// Does the table list already name this table? A whole-name comparison, not
// the list search: a table whose name begins another listed name
// (kavo2kv_enrolage beside kavo2kv_enrolage2) must still enter the FROM list.
// Case and surrounding blanks do not make another table.
bool lists_table(const rt::ListControl* l, const std::string& table) {
    const std::string name = rt::Trim(table);
    for (const std::string& entry : l->items())
        if (rt::same_name(rt::Trim(entry), name)) return true;
    return false;
}

}  // namespace

// The order matters here. build() makes the controls from the table, bind() then finds each one by
// its name, and only after that can the operator lists be filled and the events wired, since both
// go through the bound pointers. A control added to kControls needs the same name in its bind()
// call.
w_genral_qry_in::w_genral_qry_in() {
    rt::build(*this, kWindow, kControls);
    st_9 = bind<rt::StaticText>("st_9");
    lb_1 = bind<rt::ListBox>("lb_1");
    st_11 = bind<rt::StaticText>("st_11");
    cb_move = bind<rt::CommandButton>("cb_move");
    cb_remove = bind<rt::CommandButton>("cb_remove");
    cb_removeall = bind<rt::CommandButton>("cb_removeall");
    st_10 = bind<rt::StaticText>("st_10");
    lb_2 = bind<rt::ListBox>("lb_2");
    st_8 = bind<rt::StaticText>("st_8");
    st_1 = bind<rt::StaticText>("st_1");
    ddlb_field = bind<rt::DropDownListBox>("ddlb_field");
    st_2 = bind<rt::StaticText>("st_2");
    ddlb_op = bind<rt::DropDownListBox>("ddlb_op");
    st_3 = bind<rt::StaticText>("st_3");
    sle_value = bind<rt::SingleLineEdit>("sle_value");
    gb_3 = bind<rt::GroupBox>("gb_3");
    cb_and = bind<rt::CommandButton>("cb_and");
    cb_or = bind<rt::CommandButton>("cb_or");
    cb_not = bind<rt::CommandButton>("cb_not");
    cb_delete = bind<rt::CommandButton>("cb_delete");
    cb_par1 = bind<rt::CommandButton>("cb_par1");
    cb_par2 = bind<rt::CommandButton>("cb_par2");
    pb_first = bind<rt::PictureButton>("pb_first");
    pb_prior = bind<rt::PictureButton>("pb_prior");
    pb_next = bind<rt::PictureButton>("pb_next");
    pb_last = bind<rt::PictureButton>("pb_last");
    lb_cond = bind<rt::ListBox>("lb_cond");
    cb_gen1 = bind<rt::CommandButton>("cb_gen1");
    cb_new = bind<rt::CommandButton>("cb_new");
    cb_1 = bind<rt::CommandButton>("cb_1");
    gb_4 = bind<rt::GroupBox>("gb_4");
    ddlb_srtby = bind<rt::DropDownListBox>("ddlb_srtby");
    rb_srtasc = bind<rt::RadioButton>("rb_srtasc");
    rb_srtdsc = bind<rt::RadioButton>("rb_srtdsc");
    st_5 = bind<rt::StaticText>("st_5");
    mle_desc = bind<rt::MultiLineEdit>("mle_desc");
    st_mess = bind<rt::StaticText>("st_mess");
    ln_15a = bind<rt::Line>("ln_15a");
    ln_15 = bind<rt::Line>("ln_15");
    ln_17 = bind<rt::Line>("ln_17");
    ln_16 = bind<rt::Line>("ln_16");
    ln_5 = bind<rt::Line>("ln_5");
    ln_6 = bind<rt::Line>("ln_6");
    ln_18 = bind<rt::Line>("ln_18");
    lb_3 = bind<rt::ListBox>("lb_3");
    lb_filename = bind<rt::ListBox>("lb_filename");
    cb_4 = bind<rt::CommandButton>("cb_4");
    cb_append = bind<rt::CommandButton>("cb_append");
    mle_1 = bind<rt::MultiLineEdit>("mle_1");
    cb_update = bind<rt::CommandButton>("cb_update");
    cb_next = bind<rt::CommandButton>("cb_next");
    cb_prev = bind<rt::CommandButton>("cb_prev");
    gb_2 = bind<rt::GroupBox>("gb_2");
    ddlb_1 = bind<rt::DropDownListBox>("ddlb_1");
    ddlb_2 = bind<rt::DropDownListBox>("ddlb_2");
    sle_1 = bind<rt::SingleLineEdit>("sle_1");
    cb_5 = bind<rt::CommandButton>("cb_5");
    sle_2 = bind<rt::SingleLineEdit>("sle_2");
    st_4 = bind<rt::StaticText>("st_4");
    rb_2 = bind<rt::RadioButton>("rb_2");

    for (const char* op : kOperators) ddlb_op->AddItem(op);
    for (const char* op : kSecondPanelOperators) ddlb_2->AddItem(op);
    wire_events();
    // These three hand out the value at the time of reading, not a copy made now, because each
    // lambda goes back to the member through this.
    expose("yr_flag", [this] { return rt::Value(static_cast<int64_t>(yr_flag)); });
    expose("yr_value", [this] { return rt::Value(yr_value); });
    expose("curpos", [this] { return rt::Value(static_cast<int64_t>(curpos)); });
}

// Connects each control event to the method that does the work, so this is the place to see what a
// click leads to. The names passed to PostEvent and TriggerEvent differ in capitals from the
// declared ones ("Ue_PostOpen", "ue_postopen"), so the wiring relies on event names being matched
// without regard to case.
void w_genral_qry_in::wire_events() {
    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(static_cast<rt::Object*>(this))});
        // Posted rather than triggered, so that the label query runs after the open event has
        // finished instead of inside it.
        PostEvent("Ue_PostOpen");
    });
    declare_events({"ue_postopen", "ue_generate"});
    on("ue_postopen", [this] { load_labels(); });
    on("ue_generate", [this] { generate(); });

    lb_1->on("constructor", [] {});
    ddlb_field->on("constructor", [] {});
    lb_1->on("selectionchanged", [this] { show_description(); });
    lb_1->on("doubleclicked", [this] { add_field(); });
    cb_move->on("clicked", [this] { add_field(); });
    lb_2->on("doubleclicked", [this] { remove_field(); });
    cb_remove->on("clicked", [this] { remove_field(); });
    cb_removeall->on("clicked", [this] { remove_all_fields(); });
    ddlb_field->on("selectionchanged", [this] { ddlb_op->SetFocus(); });
    ddlb_op->on("selectionchanged", [this] { sle_value->SetFocus(); });
    cb_1->on("clicked", [this] { rt::Close(this); });

    // There is no separate button for adding a condition: completing an entry in the value box is
    // what adds the line.
    sle_value->on("modified", [this] { add_condition(); });
    // cb_4 and cb_append are never shown. Their clicked events serve as the two halves of adding a
    // condition, and add_condition() triggers them in turn.
    cb_4->on("clicked", [this] { table_step(); });
    cb_append->on("clicked", [this] { line_step(); });
    cb_and->on("clicked", [this] { connector(" And ", " And "); });
    // The first text goes to the display line and the second to the SQL line. They may differ in
    // blanks, as here, but must name the same connector.
    cb_or->on("clicked", [this] { connector(" Or ", "  Or "); });
    cb_not->on("clicked", [this] { connector(" Not ", " Not "); });
    cb_par1->on("clicked", [this] { parenthesis(" ( ", " ( "); });
    cb_par2->on("clicked", [this] { parenthesis(" ) ", "  ) "); });
    pb_first->on("clicked", [this] { navigate(Step::First); });
    pb_prior->on("clicked", [this] { navigate(Step::Prior); });
    pb_next->on("clicked", [this] { navigate(Step::Next); });
    pb_last->on("clicked", [this] { navigate(Step::Last); });
    cb_delete->on("clicked", [this] { delete_condition(); });

    cb_gen1->declare_events({"ue_generate"});
    cb_gen1->on("ue_generate", [] {});
    // TriggerEvent is called on the window captured by this, so it reaches the window's
    // ue_generate and thereby generate(). The button's own event of the same name has an empty
    // handler.
    cb_gen1->on("clicked", [this] { TriggerEvent("Ue_Generate"); });
    cb_new->on("clicked", [this] { refresh(); });
}

// ---- the field lists

void w_genral_qry_in::load_labels() {
    st_mess->Text("Working...");
    // Held for the whole method, so the pointer scope ends on the early returns as well as at the
    // end.
    rt::PointerScope busy;
    rt::db::Transaction& tran = rt::tran_orcl();
    rt::db::Cursor query = tran.Declare(kLabelsSql);
    if (tran.SQLCode != 0) {
        rt::MessageBox("Error in declaring Query cursor", tran.SQLErrText);
        return;
    }
    query.Open();
    if (tran.SQLCode != 0) {
        rt::MessageBox("Error in Opening Query cursor", tran.SQLErrText);
        return;
    }
    std::string label;
    // Fetch gives 0 for each row read, and any other code ends the loop. The labels are appended
    // to what the lists already hold, which is why refresh() resets all three before it runs this
    // again; otherwise each label would appear twice.
    while (query.Fetch({&label}) == 0) {
        lb_1->AddItem(label);
        ddlb_field->AddItem(label);
        ddlb_1->AddItem(label);
    }
    query.Close();
    lb_1->SetFocus();
    lb_1->SelectItem(1);
    st_mess->Text("Ready");
}

void w_genral_qry_in::show_description() {
    const std::string label = rt::Trim(lb_1->SelectedItem());
    // Starts empty so that a label with no description clears the box instead of leaving the text
    // of the field selected before.
    std::string comment;
    rt::tran_orcl().SelectInto(kDescriptionSql, {label}, {&comment});
    mle_desc->Text(comment);
}

// Switches the controls that are of use only while at least one field is selected; the methods
// that change lb_2 call it. Generate is among them, so adding a field can turn it back on after
// connector() turned it off. That is why generate() checks the last condition line itself and does
// not rely on the button's state.
void w_genral_qry_in::enable_field_dependants(bool on) {
    for (rt::Control* c : std::initializer_list<rt::Control*>{
             cb_remove, cb_removeall, cb_new, cb_gen1, ddlb_field, ddlb_op, sle_value})
        c->Enabled(on);
}

void w_genral_qry_in::add_field() {
    if (lb_1->SelectedIndex() > 0) {
        const std::string label = lb_1->SelectedItem();
        // A label already found in lb_2 is not added again. The sort list receives the same labels
        // as lb_2, so sorting is offered only on fields that are part of the output.
        if (!holds(lb_2, label)) {
            lb_2->AddItem(label);
            ddlb_srtby->AddItem(label);
        }
    }
    // Stands outside the selection test, so the controls follow the content of lb_2 even when this
    // call added nothing.
    if (lb_2->TotalItems() > 0) enable_field_dependants(true);
}

void w_genral_qry_in::remove_field() {
    if (lb_2->SelectedIndex() > 0) {
        // The label has to be read before the delete, because afterwards the selection no longer
        // stands for the removed field. It is the key to the matching entry in ddlb_srtby, which
        // is looked up by text since its position there may be different.
        const std::string label = rt::Trim(lb_2->SelectedItem());
        const int sort_entry = ddlb_srtby->FindItem(label, 0);
        lb_2->DeleteItem(lb_2->SelectedIndex());
        if (sort_entry > 0) ddlb_srtby->DeleteItem(sort_entry);
    }
    // Only the removal of the last field turns the dependent controls off. With two fields
    // selected, the first removal leaves one and changes nothing here; the second reaches 0.
    if (lb_2->TotalItems() == 0) enable_field_dependants(false);
}

// Clears the selected fields and the sort list together, so that no sort entry outlives its field.
// The condition lines are not touched.
void w_genral_qry_in::remove_all_fields() {
    lb_2->Reset();
    ddlb_srtby->Reset();
    enable_field_dependants(false);
}

// ---- condition lines

void w_genral_qry_in::add_condition() {
    // Blanks alone count as empty, and the test applies whatever operator is chosen. Focus goes
    // back to the box so that the user can type a value straight away.
    if (rt::Trim(sle_value->Text()).empty()) {
        rt::MessageBox("Validation Error", "This field can't be a blank");
        sle_value->SetFocus();
        return;
    }
    // A value on any but a character field goes into the query as SQL.
    std::string table, column, type;
    field_of(ddlb_field->Text(), table, column, type);
    // Only the type is used from this lookup. For a derived variable field_of() returns without
    // setting a type, so it stays empty, differs from "C", and the value is checked like that of a
    // numeric field.
    if (rt::Trim(type) != "C") {
        // An empty result means the value is accepted; otherwise the text is the reason shown to
        // the user. The check comes before both steps below, so a refused value leaves no trace in
        // the lists.
        const std::string why = pasted_value_error(sle_value->Text());
        if (!why.empty()) {
            rt::MessageBox("Validation Error", why, rt::Icon::Exclamation);
            sle_value->SetFocus();
            return;
        }
    }
    // This step must come first. It reads the field and the value from the controls, and the
    // second step clears both once it has built the line.
    cb_4->TriggerEvent("clicked");
    cb_append->TriggerEvent("clicked");
}

// Fills the three results from the dictionary. A label beginning with "Dv" takes a shorter way
// without a query and leaves type as the caller passed it in.
void w_genral_qry_in::field_of(const std::string& label, std::string& table, std::string& column,
                               std::string& type) {
    const std::string trimmed = rt::Trim(label);
    if (rt::Left(trimmed, 2) == "Dv") {
        // Derived variables live in a work table of their own.
        table = "Testfile";
        // The name is the first four characters without trailing blanks: "Dv1 Ratio" gives "Dv1 "
        // and then "Dv1", while "Dv12 Ratio" gives "Dv12".
        column = rt::RightTrim(rt::Left(trimmed, 4));
        return;
    }
    rt::tran_orcl().SelectInto(kConditionLineLookupSql, {label}, {&table, &column, &type});
}

// First half of adding a condition: notes the table of the condition's field for the FROM list and
// picks up an academic year. Derived variables return at once and affect neither.
void w_genral_qry_in::table_step() {
    const std::string label = ddlb_field->Text();
    if (rt::Left(label, 2) == "Dv") return;
    std::string table, column;
    rt::tran_orcl().SelectInto(kConditionTableLookupSql, {label}, {&table, &column});
    // Several conditions on one table enter its name once. generate() later adds the tables of the
    // selected fields to the same list.
    if (!lists_table(lb_filename, table)) lb_filename->AddItem(table);
    // A condition on this column also sets the year filter that generate() passes on beside the
    // condition lines. There is room for one year: after conditions with "1996-97" and then
    // "1997-98", yr_value holds "1997-98".
    if (rt::same_name(column, "AC_YEAR")) {
        yr_flag = 1;
        yr_value = rt::Trim(sle_value->Text());
    }
}

// Second half of adding a condition: writes the display line and the SQL line, then empties the
// entry controls for the next one. The three texts are copied first because the controls are
// cleared further down.
void w_genral_qry_in::line_step() {
    const std::string label = ddlb_field->Text();
    const std::string op = ddlb_op->Text();
    const std::string value = sle_value->Text();
    lb_cond->AddItem(condition_display_line(label, op, value));

    std::string table, column, type;
    field_of(label, table, column, type);
    // Added right after its display line, so both have the same number. This holds because lb_cond
    // and lb_3 are declared with sorted off; a sorted list would move the lines and break the
    // pairing.
    lb_3->AddItem(condition_sql_line(table, column, type, op, value));

    for (rt::Control* c : std::initializer_list<rt::Control*>{cb_delete, cb_and, cb_or, cb_not})
        c->Enabled(true);
    clear_text(ddlb_field);
    sle_value->Text(std::string());
    clear_text(ddlb_op);
    // A connector turns Generate off because it leaves the condition open. The line just added
    // completes it, so Generate becomes available again.
    cb_gen1->Enabled(true);
}

// Extends the last line of both lists, each with its own form of the fragment. Handling the two in
// one loop keeps their line counts equal.
void w_genral_qry_in::append_fragment(const std::string& display, const std::string& sql) {
    for (auto [list, fragment] : {std::pair{lb_cond, display}, std::pair{lb_3, sql}}) {
        const int last = list->TotalItems();
        std::string line = list->Text(last);
        if (last > 0) list->DeleteItem(last);
        list->AddItem(line + fragment);
    }
}

// Joins the last condition to one still to be written. The connector buttons go off so that two
// connectors cannot follow each other by clicking; line_step() turns them on again with the next
// condition.
void w_genral_qry_in::connector(const std::string& display, const std::string& sql) {
    append_fragment(display, sql);
    for (rt::Control* c : std::initializer_list<rt::Control*>{cb_and, cb_or, cb_not, cb_gen1})
        c->Enabled(false);
    for (rt::Control* c : std::initializer_list<rt::Control*>{pb_first, pb_last, pb_next, pb_prior})
        c->Enabled(true);
}

// Unlike connector(), this leaves And, Or and Not as they are, so a connector can still follow a
// closing parenthesis.
void w_genral_qry_in::parenthesis(const std::string& display, const std::string& sql) {
    append_fragment(display, sql);
    cb_gen1->Enabled(false);
    for (rt::Control* c : std::initializer_list<rt::Control*>{pb_first, pb_last, pb_next, pb_prior})
        c->Enabled(true);
}

void w_genral_qry_in::navigate(Step which) {
    const int total = lb_cond->TotalItems();
    if (total < 1) return;
    const int at = selected_position(lb_cond);
    switch (which) {
        case Step::First:
            lb_cond->SelectItem(1);
            break;
        case Step::Prior:
            lb_cond->SelectItem(at - 1);
            break;  // out of range: refused
        case Step::Next:
            lb_cond->SelectItem(at + 1);
            break;
        case Step::Last:
            lb_cond->SelectItem(total);
            break;
    }
}

void w_genral_qry_in::delete_condition() {
    if (lb_cond->TotalItems() >= 1) {
        // Read once, before anything is deleted, and used for both lists. Reading it again after
        // the first delete could give another position and remove an SQL line that belongs to a
        // different condition.
        curpos = selected_position(lb_cond);
        lb_cond->DeleteItem(curpos);
        lb_3->DeleteItem(curpos);
    }
    // With no line left there is nothing to delete or to join to.
    if (lb_cond->TotalItems() == 0)
        for (rt::Control* c : std::initializer_list<rt::Control*>{cb_delete, cb_and, cb_or})
            c->Enabled(false);
}

// ---- Generate

void w_genral_qry_in::generate() {
    // The test looks at the SQL line, which is what enters the statement. A trailing connector
    // would leave the condition without its right-hand side, so nothing is generated and the
    // statement kept from the last run stays in place.
    if (ends_in_connector(lb_3->Text(lb_3->TotalItems()))) {
        rt::MessageBox("Condition Error", "This condition is Invalid", rt::Icon::StopSign);
        lb_cond->SelectItem(1);
        lb_cond->SetFocus();
        return;
    }
    st_mess->Text("Generating Report");
    // Only an interim value; the complete text replaces it below once the parts are assembled.
    rt::globals().set("gdwselstatmt", std::string("Select Distinct "));

    rt::db::Transaction& tran = rt::tran_orcl();
    // The lookups share these: a label the dictionary does not resolve keeps
    // the previous lookup's table and column.
    std::string fname, fldname;
    auto look_up = [&](const std::string& label) {
        tran.SelectInto(kFieldLookupSql, {label}, {&fname, &fldname});
    };

    SelectParts parts;
    const int n = lb_2->TotalItems();
    for (int i = 1; i <= n; ++i) {
        look_up(rt::Trim(lb_2->Text(i)));
        // Fields are qualified with their table, as in "table.column", so columns of the same name
        // in two tables stay apart.
        parts.fields.push_back(fname + "." + fldname);
        if (!lists_table(lb_filename, fname)) lb_filename->AddItem(fname);
    }
    // Taken after the loop because the loop adds the tables of the selected fields to those the
    // conditions brought in. Taken earlier, the list could lack a table that the field list refers
    // to.
    parts.tables = lb_filename->items();
    // The display list counts the conditions; the SQL list holds their lines.
    for (int i = 1; i <= lb_cond->TotalItems(); ++i) parts.conditions.push_back(lb_3->Text(i));
    parts.year = yr_flag == 1;
    parts.year_value = yr_value;
    const std::string sort_label = rt::Trim(ddlb_srtby->Text());
    // Without a sort choice order_by stays empty. A chosen label needs no addition to the table
    // list: ddlb_srtby holds only labels of selected fields, whose tables the loop above has
    // already entered.
    if (!sort_label.empty()) {
        look_up(sort_label);
        parts.order_by = fname + "." + fldname;
        // Reading one button is enough, since both sort buttons belong to the group gb_4 and Asc.
        // starts out checked.
        parts.ascending = rb_srtasc->Checked();
    }
    const std::string text = generated_select(parts);
    // The result window reads this global when it shows or saves the query, in addition to
    // receiving the text as its opening parameter.
    rt::globals().set("gdwselstatmt", text);

    // An open result window is reached rather than opened again; it then
    // loads the new text, so Generate always shows what was generated.
    const bool was_open = rt::instance("w_genral_qry_out") != nullptr;
    rt::Window* out = rt::OpenWithParm("w_genral_qry_out", text);
    // A newly opened window posts this event from its own open handler, so posting here as well
    // would make it load twice. One that was already open does not go through open again and needs
    // the push.
    if (was_open && out) out->PostEvent("ue_postopen");
    st_mess->Text("Ready");
}

// ---- Refresh

void w_genral_qry_in::refresh() {
    cb_gen1->Enabled(false);
    // Includes the three lists that load_labels() appends to, and both condition lists so that
    // they stay in step. The operator lists are left out because only the constructor fills them.
    for (rt::ListControl* l : std::initializer_list<rt::ListControl*>{
             lb_1, lb_2, lb_3, lb_filename, ddlb_field, ddlb_srtby, ddlb_1, lb_cond})
        l->Reset();
    // The boxes look empty but keep a blank for every character they held.
    for (rt::Control* c :
         std::initializer_list<rt::Control*>{ddlb_field, ddlb_op, sle_value, ddlb_1, ddlb_2, sle_1})
        c->Text(rt::Fill(" ", rt::Len(c->Text())));
    mle_1->Text(std::string());
    for (rt::Control* c : std::initializer_list<rt::Control*>{ddlb_1, ddlb_2, sle_1}) {
        c->Enabled(false);
        c->Visible(false);
    }
    sle_2->Visible(false);
    for (rt::Control* c : std::initializer_list<rt::Control*>{cb_and, cb_or, cb_not, cb_delete,
                                                              pb_first, pb_last, pb_next, pb_prior})
        c->Enabled(false);
    st_4->Text(std::string());
    sle_2->Text(std::string());
    // Without this, the year from an earlier AC_YEAR condition would still be passed on with the
    // next query.
    yr_flag = 0;
    yr_value.clear();
    lb_1->TriggerEvent("constructor");
    // Triggered, not posted, so the labels are loaded before the next line runs and its text is
    // the one that remains in the message line.
    TriggerEvent("ue_postopen");
    st_mess->Text("Ready...");
}

}  // namespace telv_qry

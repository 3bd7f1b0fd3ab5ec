#include "query/w_genral_qry_in.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "query/query_text.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telv_qry {

namespace {

// Puts the hourglass up for the length of a scope; the arrow comes back
// however the scope is left.
struct Hourglass {
    Hourglass() { rt::SetPointer(rt::Pointer::HourGlass); }
    ~Hourglass() { rt::SetPointer(rt::Pointer::Arrow); }
};

// A non-editable drop-down shows no text once nothing is chosen.
void clear_text(rt::DropDownListBox* d) {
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
    return l->FindItem(text, 0) > 0;
}

// Does the table list already name this table? A whole-name comparison, not
// the list search: a table whose name begins another listed name
// (kavo2kv_enrolage beside kavo2kv_enrolage2) must still enter the FROM list.
// Case and surrounding blanks do not make another table.
bool lists_table(const rt::ListControl* l, const std::string& table) {
    const std::string key = rt::Upper(rt::Trim(table));
    for (const std::string& entry : l->items())
        if (rt::Upper(rt::Trim(entry)) == key) return true;
    return false;
}

template <class T>
T* place(T* c, int x, int y, int w, int h, int tab) {
    c->Move(x, y);
    c->Resize(w, h);
    c->TabOrder(tab);
    return c;
}

}  // namespace

w_genral_qry_in::w_genral_qry_in() {
    Title("D I R U 2 0 0 1 - General Query");
    set_window_type(rt::WindowType::Response);
    Move(380, 225);
    Resize(2926, 1917);
    MinBox(false);
    MaxBox(false);
    Resizable(false);
    if (QWidget* c = client()) {
        QPalette p = c->palette();
        p.setColor(QPalette::Window, QColor(192, 192, 192));
        c->setPalette(p);
        c->setAutoFillBackground(true);
        QFont font;
        // Where the designed face is missing, one of the same metrics.
        font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans"});
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(11);  // 8 points on the 96-dpi screens the layout was drawn for
        c->setFont(font);
    }
    build_layout();
    build_hidden();
    wire_events();
    expose("yr_flag", [this] { return rt::Value(static_cast<int64_t>(yr_flag)); });
    expose("yr_value", [this] { return rt::Value(yr_value); });
    expose("curpos", [this] { return rt::Value(static_cast<int64_t>(curpos)); });
}

void w_genral_qry_in::build_layout() {
    // Creation order puts each label in front of the control its access key
    // reaches.
    st_9 = place(add<rt::StaticText>("st_9"), 513, 41, 293, 57, 0);
    st_9->Text("All Fields");
    lb_1 = place(add<rt::ListBox>("lb_1"), 78, 97, 1162, 693, 30);
    lb_1->Sorted(true);
    st_11 = place(add<rt::StaticText>("st_11"), 1313, 9, 298, 69, 0);
    st_11->Text("Select Fields");
    cb_move = place(add<rt::CommandButton>("cb_move"), 1313, 201, 298, 93, 40);
    cb_move->Text("&Move =>");
    cb_remove = place(add<rt::CommandButton>("cb_remove"), 1313, 393, 298, 93, 70);
    cb_remove->Text("<=&Remove");
    cb_remove->Enabled(false);
    cb_removeall = place(add<rt::CommandButton>("cb_removeall"), 1313, 597, 298, 97, 90);
    cb_removeall->Text("Remove A&ll");
    cb_removeall->Enabled(false);
    st_10 = place(add<rt::StaticText>("st_10"), 2012, 41, 462, 57, 0);
    st_10->Text("Selected Fields");
    lb_2 = place(add<rt::ListBox>("lb_2"), 1660, 97, 1162, 693, 20);
    lb_2->Sorted(false);

    st_8 = place(add<rt::StaticText>("st_8"), 860, 793, 398, 61, 0);
    st_8->Text("Condition Builder");
    st_1 = place(add<rt::StaticText>("st_1"), 330, 869, 302, 57, 0);
    st_1->Text("Field &Names");
    ddlb_field = place(add<rt::DropDownListBox>("ddlb_field"), 78, 933, 805, 653, 130);
    ddlb_field->Sorted(true);
    st_2 = place(add<rt::StaticText>("st_2"), 906, 869, 307, 57, 0);
    st_2->Text("&Operator");
    ddlb_op = place(add<rt::DropDownListBox>("ddlb_op"), 906, 933, 307, 717, 140);
    ddlb_op->Sorted(true);
    ddlb_op->AllowEdit(true);
    for (const char* op :
         {" =",     " >",         " <",       "<>",     "<=",     ">=",      "Is",
          "Is Not", "Like",       "Not Like", "In",     "Not In", "Between", "Not Between",
          "Exists", "Not Exists", "> All",    "< All",  ">= All", "<= All",  "> Any",
          "< Any",  ">= Any",     "<= Any",   "!= Any", "= Any"})
        ddlb_op->AddItem(op);
    st_3 = place(add<rt::StaticText>("st_3"), 1514, 869, 183, 57, 0);
    st_3->Text("&Value");
    sle_value = place(add<rt::SingleLineEdit>("sle_value"), 1244, 933, 727, 89, 150);

    gb_3 = place(add<rt::GroupBox>("gb_3"), 330, 1089, 1409, 181, 340);
    gb_3->Text("Multiple Condition");
    cb_and = place(add<rt::CommandButton>("cb_and"), 380, 1157, 229, 89, 300);
    cb_and->Text("&And");
    cb_or = place(add<rt::CommandButton>("cb_or"), 636, 1157, 229, 89, 310);
    cb_or->Text("&Or");
    cb_not = place(add<rt::CommandButton>("cb_not"), 892, 1157, 229, 89, 320);
    cb_not->Text("&Not");
    cb_delete = place(add<rt::CommandButton>("cb_delete"), 1148, 1157, 307, 89, 240);
    cb_delete->Text("&Delete");
    for (rt::CommandButton* b : {cb_and, cb_or, cb_not, cb_delete}) b->Enabled(false);
    cb_par1 = place(add<rt::CommandButton>("cb_par1"), 1482, 1157, 101, 89, 330);
    cb_par1->Text("(");
    cb_par2 = place(add<rt::CommandButton>("cb_par2"), 1610, 1157, 101, 89, 322);
    cb_par2->Text(")");
    pb_first = place(add<rt::PictureButton>("pb_first"), 87, 1185, 101, 85, 160);
    pb_first->Text("<<");
    pb_prior = place(add<rt::PictureButton>("pb_prior"), 188, 1185, 101, 85, 170);
    pb_prior->Text("<");
    pb_next = place(add<rt::PictureButton>("pb_next"), 1774, 1185, 101, 85, 180);
    pb_next->Text(">");
    pb_last = place(add<rt::PictureButton>("pb_last"), 1875, 1185, 101, 85, 190);
    pb_last->Text(">>");
    lb_cond = place(add<rt::ListBox>("lb_cond"), 92, 1293, 1879, 413, 280);
    lb_cond->Sorted(false);

    cb_gen1 = place(add<rt::CommandButton>("cb_gen1"), 2049, 845, 252, 109, 10);
    cb_gen1->Text("&Generate");
    cb_gen1->Default(true);
    cb_gen1->Enabled(false);
    cb_new = place(add<rt::CommandButton>("cb_new"), 2323, 845, 252, 109, 50);
    cb_new->Text("Re&fresh");
    cb_new->Enabled(false);
    cb_1 = place(add<rt::CommandButton>("cb_1"), 2597, 845, 252, 109, 80);
    cb_1->Text("E&xit");

    gb_4 = place(add<rt::GroupBox>("gb_4"), 2049, 973, 782, 313, 110);
    gb_4->Text("&Sort output by");
    ddlb_srtby = place(add<rt::DropDownListBox>("ddlb_srtby"), 2085, 1065, 714, 761, 100);
    ddlb_srtby->Sorted(true);
    rb_srtasc = place(add<rt::RadioButton>("rb_srtasc"), 2172, 1177, 188, 73, 0);
    rb_srtasc->Text("Asc.");
    rb_srtasc->group(gb_4);
    rb_srtdsc = place(add<rt::RadioButton>("rb_srtdsc"), 2465, 1177, 229, 73, 0);
    rb_srtdsc->Text("Desc.");
    rb_srtdsc->group(gb_4);
    rb_srtasc->Checked(true);

    st_5 = place(add<rt::StaticText>("st_5"), 2049, 1309, 366, 49, 0);
    st_5->Text("Field description");
    mle_desc = place(add<rt::MultiLineEdit>("mle_desc"), 2049, 1369, 782, 333, 350);
    st_mess = place(add<rt::StaticText>("st_mess"), 5, 1745, 2890, 73, 0);
    if (auto* label = qobject_cast<QLabel*>(st_mess->widget()))
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    // The frame around the content, with a gap in the separator for the
    // "Condition Builder" label.
    ln_15a = add<rt::Line>("ln_15a");
    ln_15a->set_line(42, 33, 2867, 33, 5);
    ln_15 = add<rt::Line>("ln_15");
    ln_15->set_line(42, 1729, 2867, 1729, 5);
    ln_17 = add<rt::Line>("ln_17");
    ln_17->set_line(42, 33, 42, 1729, 5);
    ln_16 = add<rt::Line>("ln_16");
    ln_16->set_line(2867, 33, 2867, 1729, 5);
    ln_5 = add<rt::Line>("ln_5");
    ln_5->set_line(55, 825, 851, 825, 9);
    ln_6 = add<rt::Line>("ln_6");
    ln_6->set_line(1290, 825, 2867, 825, 9);
    ln_18 = add<rt::Line>("ln_18");
    ln_18->set_line(2012, 829, 2012, 1729, 5);
}

void w_genral_qry_in::build_hidden() {
    auto hide = [](rt::Control* c) { c->Visible(false); };
    lb_3 = add<rt::ListBox>("lb_3");
    lb_3->Sorted(false);
    lb_filename = add<rt::ListBox>("lb_filename");
    lb_filename->Sorted(true);
    cb_4 = add<rt::CommandButton>("cb_4");
    cb_append = add<rt::CommandButton>("cb_append");
    mle_1 = add<rt::MultiLineEdit>("mle_1");
    cb_update = add<rt::CommandButton>("cb_update");
    cb_update->Text("&Finish");
    cb_next = add<rt::CommandButton>("cb_next");
    cb_next->Text("&Next");
    cb_prev = add<rt::CommandButton>("cb_prev");
    cb_prev->Text("&Previous");
    // A second entry panel that nothing opens.
    gb_2 = add<rt::GroupBox>("gb_2");
    ddlb_1 = add<rt::DropDownListBox>("ddlb_1");
    ddlb_1->Sorted(true);
    ddlb_2 = add<rt::DropDownListBox>("ddlb_2");
    ddlb_2->AllowEdit(true);
    for (const char* op : {" =", " >", " <", "<>", "<=", ">="}) ddlb_2->AddItem(op);
    sle_1 = add<rt::SingleLineEdit>("sle_1");
    cb_5 = add<rt::CommandButton>("cb_5");
    sle_2 = add<rt::SingleLineEdit>("sle_2");
    sle_2->Limit(7);
    st_4 = add<rt::StaticText>("st_4");
    st_4->Text("1996-97");
    rb_2 = add<rt::RadioButton>("rb_2");
    rb_2->Text("Ot&her Academic Year");
    rb_2->group(gb_2);
    for (rt::Control* c : std::initializer_list<rt::Control*>{
             lb_3, lb_filename, cb_4, cb_append, mle_1, cb_update, cb_next, cb_prev, gb_2, ddlb_1,
             ddlb_2, sle_1, cb_5, sle_2, st_4, rb_2})
        hide(c);
}

void w_genral_qry_in::wire_events() {
    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(static_cast<rt::Object*>(this))});
        PostEvent("Ue_PostOpen");
    });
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

    sle_value->on("modified", [this] { add_condition(); });
    cb_4->on("clicked", [this] { table_step(); });
    cb_append->on("clicked", [this] { line_step(); });
    cb_and->on("clicked", [this] { connector(" And ", " And "); });
    cb_or->on("clicked", [this] { connector(" Or ", "  Or "); });
    cb_not->on("clicked", [this] { connector(" Not ", " Not "); });
    cb_par1->on("clicked", [this] { parenthesis(" ( ", " ( "); });
    cb_par2->on("clicked", [this] { parenthesis(" ) ", "  ) "); });
    pb_first->on("clicked", [this] { navigate(0); });
    pb_prior->on("clicked", [this] { navigate(1); });
    pb_next->on("clicked", [this] { navigate(2); });
    pb_last->on("clicked", [this] { navigate(3); });
    cb_delete->on("clicked", [this] { delete_condition(); });

    cb_gen1->on("ue_generate", [] {});
    cb_gen1->on("clicked", [this] { TriggerEvent("Ue_Generate"); });
    cb_new->on("clicked", [this] { refresh(); });
}

// ---- the field lists

void w_genral_qry_in::load_labels() {
    st_mess->Text("Working...");
    Hourglass hourglass;
    rt::db::Transaction& tran = tran_orcl();
    rt::db::Cursor query = tran.Declare("Select Distinct Pbc_Labl FROM Kavo2k_Query ");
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
    std::string comment;
    tran_orcl().SelectInto(
        "Select PBC_CMNT From KAVO2K_QUERY Where LTrim ( RTrim ( PBC_LABL ) ) = ?", {label},
        {&comment});
    mle_desc->Text(comment);
}

void w_genral_qry_in::enable_field_dependants(bool on) {
    for (rt::Control* c : std::initializer_list<rt::Control*>{
             cb_remove, cb_removeall, cb_new, cb_gen1, ddlb_field, ddlb_op, sle_value})
        c->Enabled(on);
}

void w_genral_qry_in::add_field() {
    if (lb_1->SelectedIndex() > 0) {
        const std::string label = lb_1->SelectedItem();
        if (!holds(lb_2, label)) {
            lb_2->AddItem(label);
            ddlb_srtby->AddItem(label);
        }
    }
    if (lb_2->TotalItems() > 0) enable_field_dependants(true);
}

void w_genral_qry_in::remove_field() {
    if (lb_2->SelectedIndex() > 0) {
        const std::string label = rt::Trim(lb_2->SelectedItem());
        const int sort_entry = ddlb_srtby->FindItem(label, 0);
        lb_2->DeleteItem(lb_2->SelectedIndex());
        if (sort_entry > 0) ddlb_srtby->DeleteItem(sort_entry);
    }
    if (lb_2->TotalItems() == 0) enable_field_dependants(false);
}

void w_genral_qry_in::remove_all_fields() {
    lb_2->Reset();
    ddlb_srtby->Reset();
    enable_field_dependants(false);
}

// ---- condition lines

void w_genral_qry_in::add_condition() {
    if (rt::Trim(sle_value->Text()).empty()) {
        rt::MessageBox("Validation Error", "This field can't be a blank");
        sle_value->SetFocus();
        return;
    }
    cb_4->TriggerEvent("clicked");
    cb_append->TriggerEvent("clicked");
}

void w_genral_qry_in::table_step() {
    const std::string label = ddlb_field->Text();
    if (rt::Left(label, 2) == "Dv") return;
    std::string table, column;
    tran_orcl().SelectInto(
        "select pbc_tnam ,pbc_cnam from kavo2k_query where Upper ( LTrim ( RTrim ( pbc_labl ) ) ) "
        "=Upper ( LTrim ( RTrim ( ? ) ) ) ",
        {label}, {&table, &column});
    if (!lists_table(lb_filename, table)) lb_filename->AddItem(table);
    if (rt::Upper(column) == "AC_YEAR") {
        yr_flag = 1;
        yr_value = rt::Trim(sle_value->Text());
    }
}

void w_genral_qry_in::line_step() {
    const std::string label = ddlb_field->Text();
    const std::string op = ddlb_op->Text();
    const std::string value = sle_value->Text();
    lb_cond->AddItem(condition_display_line(label, op, value));

    const std::string trimmed = rt::Trim(label);
    std::string table, column, type;
    if (rt::Left(trimmed, 2) == "Dv") {
        // Derived variables live in a work table of their own.
        table = "Testfile";
        column = rt::RightTrim(rt::Left(trimmed, 4));
    } else {
        tran_orcl().SelectInto(
            "select pbc_tnam ,pbc_cnam ,pbc_type from kavo2k_query where Upper ( LTrim ( RTrim "
            "( pbc_labl ) ) ) =Upper ( LTrim ( RTrim ( ? ) ) ) ",
            {label}, {&table, &column, &type});
    }
    lb_3->AddItem(condition_sql_line(table, column, type, op, value));

    for (rt::Control* c : std::initializer_list<rt::Control*>{cb_delete, cb_and, cb_or, cb_not})
        c->Enabled(true);
    clear_text(ddlb_field);
    sle_value->Text(std::string());
    clear_text(ddlb_op);
    cb_gen1->Enabled(true);
}

void w_genral_qry_in::append_fragment(const std::string& display, const std::string& sql) {
    for (auto [list, fragment] : {std::pair{lb_cond, display}, std::pair{lb_3, sql}}) {
        const int last = list->TotalItems();
        std::string line = list->Text(last);
        if (last > 0) list->DeleteItem(last);
        list->AddItem(line + fragment);
    }
}

void w_genral_qry_in::connector(const std::string& display, const std::string& sql) {
    append_fragment(display, sql);
    for (rt::Control* c : std::initializer_list<rt::Control*>{cb_and, cb_or, cb_not, cb_gen1})
        c->Enabled(false);
    for (rt::Control* c : std::initializer_list<rt::Control*>{pb_first, pb_last, pb_next, pb_prior})
        c->Enabled(true);
}

void w_genral_qry_in::parenthesis(const std::string& display, const std::string& sql) {
    append_fragment(display, sql);
    cb_gen1->Enabled(false);
    for (rt::Control* c : std::initializer_list<rt::Control*>{pb_first, pb_last, pb_next, pb_prior})
        c->Enabled(true);
}

void w_genral_qry_in::navigate(int which) {
    const int total = lb_cond->TotalItems();
    if (total < 1) return;
    const int at = selected_position(lb_cond);
    switch (which) {
        case 0:
            lb_cond->SelectItem(1);
            break;
        case 1:
            lb_cond->SelectItem(at - 1);
            break;  // out of range: refused
        case 2:
            lb_cond->SelectItem(at + 1);
            break;
        default:
            lb_cond->SelectItem(total);
            break;
    }
}

void w_genral_qry_in::delete_condition() {
    if (lb_cond->TotalItems() >= 1) {
        curpos = selected_position(lb_cond);
        lb_cond->DeleteItem(curpos);
        lb_3->DeleteItem(curpos);
    }
    if (lb_cond->TotalItems() == 0)
        for (rt::Control* c : std::initializer_list<rt::Control*>{cb_delete, cb_and, cb_or})
            c->Enabled(false);
}

// ---- Generate

void w_genral_qry_in::generate() {
    if (ends_in_connector(lb_3->Text(lb_3->TotalItems()))) {
        rt::MessageBox("Condition Error", "This condition is Invalid", rt::Icon::StopSign);
        lb_cond->SelectItem(1);
        lb_cond->SetFocus();
        return;
    }
    st_mess->Text("Generating Report");
    std::string text = "Select Distinct ";
    rt::globals().set("gdwselstatmt", text);

    rt::db::Transaction& tran = tran_orcl();
    // The lookups share these: a label the dictionary does not resolve keeps
    // the previous lookup's table and column.
    std::string fname, fldname;
    auto look_up = [&](const std::string& label) {
        tran.SelectInto("Select Pbc_TNam ,Pbc_CNam From Kavo2k_Query Where RTrim ( Pbc_Labl ) = ?",
                        {label}, {&fname, &fldname});
    };

    const int n = lb_2->TotalItems();
    for (int i = 1; i <= n; ++i) {
        look_up(rt::Trim(lb_2->Text(i)));
        text += fname + "." + fldname;
        if (i < n) text += ", ";
        if (!lists_table(lb_filename, fname)) lb_filename->AddItem(fname);
    }

    const int tot_files = lb_filename->TotalItems();
    std::string from_str = " From ";
    for (int i = 1; i <= tot_files; ++i) {
        const std::string name = lb_filename->Text(i);
        from_str += name + ", ";
        // The cluster table is joined through the master's cluster code.
        if (rt::Upper(rt::Trim(name)) == "KAVO2K_CLUSTER" &&
            !lists_table(lb_filename, "Kavo2k_Master"))
            from_str += "Kavo2k_Master, ";
    }
    from_str += " Kavo2k_VMstrSch ";
    text += from_str;

    std::string where_str = " Where ";
    for (int i = 1; i <= tot_files; ++i) where_str += join_fragment(lb_filename->Text(i));

    const int totcond = lb_cond->TotalItems();
    if (totcond > 0) {
        for (int i = 1; i <= totcond; ++i) where_str += lb_3->Text(i);
    } else {
        where_str = rt::Left(where_str, rt::Len(where_str) - 4);  // the last join's "And "
    }

    if (yr_flag == 1)
        for (int i = 1; i <= tot_files; ++i) {
            const std::string name = lb_filename->Text(i);
            if (!year_filter_excludes(name)) where_str += year_filter_fragment(name, yr_value);
        }

    std::string sort_by_str;
    const std::string sort_label = rt::Trim(ddlb_srtby->Text());
    if (!sort_label.empty()) {
        look_up(sort_label);
        sort_by_str =
            " Order By " + fname + "." + fldname + (rb_srtasc->Checked() ? " Asc " : " Desc ");
    }
    text += where_str + " " + sort_by_str;
    rt::globals().set("gdwselstatmt", text);

    // An open result window is reached rather than opened again; it then
    // loads the new text, so Generate always shows what was generated.
    const bool was_open = rt::instance("w_genral_qry_out") != nullptr;
    rt::Window* out = rt::OpenWithParm("w_genral_qry_out", text);
    if (was_open && out) out->PostEvent("ue_postopen");
    st_mess->Text("Ready");
}

// ---- Refresh

void w_genral_qry_in::refresh() {
    cb_gen1->Enabled(false);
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
    yr_flag = 0;
    yr_value.clear();
    lb_1->TriggerEvent("constructor");
    TriggerEvent("ue_postopen");
    st_mess->Text("Ready...");
}

}  // namespace telv_qry

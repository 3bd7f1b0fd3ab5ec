/*
 * Shows the registered saved tables in a dialog and drops the one selected. Opening centres the
 * window and posts a second event, which fills the list once the open event is done. A drop
 * removes the table, its register row and its list item, so the list follows the register without
 * being read again.
 */
#include "analysis/frequency/sample1.h"

#include "analysis/frequency/freq_common.h"
#include "analysis/frequency/statements.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telva_win {

namespace {

using K = rt::ControlKind;

// clang-format off
constexpr rt::WindowDesign kTables{.title = "Tables",
                                   .type = rt::WindowType::Response,
                                   .width = 1161,
                                   .height = 925,
                                   .control_menu = false,
                                   .min_box = false,
                                   .max_box = false,
                                   .resizable = false,
                                   .back_color = rt::kButtonFace};
// The names must match those given to bind in the constructor. An ampersand marks the access key,
// as in Alt+D for Drop.
constexpr rt::ControlDesign kTablesControls[] = {
    {.name = "cb_ext", .kind = K::CommandButton, .x = 805, .y = 389, .width = 247, .height = 109, .text = "E&xit", .tab_order = 20},
    {.name = "lb_1", .kind = K::ListBox, .x = 69, .y = 113, .width = 622, .height = 665, .tab_order = 30},
    {.name = "st_1", .kind = K::StaticText, .x = 69, .y = 33, .width = 334, .height = 65, .text = "Tables  :", .enabled = false, .text_color = rt::kBlack},
    {.name = "cb_1", .kind = K::CommandButton, .x = 805, .y = 209, .width = 247, .height = 109, .text = "&Drop", .tab_order = 10},
};
// clang-format on

}  // namespace

sample1::sample1() {
    // The controls come from the design, so build has to run before any bind.
    rt::build(*this, kTables, kTablesControls);
    lb_1 = bind<rt::ListBox>("lb_1");
    cb_1 = bind<rt::CommandButton>("cb_1");
    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(this)});
        PostEvent("Ue_PostOpen");
    });
    declare_events({"ue_postopen"});
    on("ue_postopen", [this] { list(); });
    cb_1->on("clicked", [this] { drop(); });
    bind<rt::CommandButton>("cb_ext")->on("clicked", [this] { rt::Close(this); });
}

void sample1::list() {
    // Items are appended without clearing the list, so a second call would show each table twice.
    load_registered(lb_1);
}

void sample1::drop() {
    if (lb_1->TotalItems() < 1) {
        rt::MessageBox("Alert....", "Not a single table.");
        // Reached on the first click after the last item has gone; the button stays enabled until
        // then.
        cb_1->Enabled(false);
        return;
    }
    rt::PointerScope busy;
    // Register rows start with a blank, so " MARKS" becomes MARKS here. With nothing selected the
    // name is empty and the click does nothing.
    const std::string name = rt::Trim(rt::Upper(lb_1->SelectedItem()));
    const int index = lb_1->SelectedIndex();
    if (name.empty()) return;
    // A register row may hold any text: only a plain name goes into the DROP.
    if (!is_table_name(name)) {
        // The busy pointer is put back before the box waits for the user.
        busy.restore();
        rt::MessageBox("Alert...", "\"" + name + "\" is not a table name; nothing was dropped.");
        return;
    }
    rt::db::Transaction& tran = rt::tran_orcl();
    tran.ExecuteImmediate(drop_sql(name));
    tran.ExecuteImmediate(kUnregisterSql, {name});
    tran.Commit();
    // Uses the position read before the database work, so no search by text is needed.
    lb_1->DeleteItem(index);
}

}  // namespace telva_win

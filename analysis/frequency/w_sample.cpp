#include "analysis/frequency/w_sample.h"

#include "analysis/frequency/freq_common.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"

namespace telva_win {

namespace {

using K = rt::ControlKind;

// Captions are disabled only to keep the focus away: drawn in black all the
// same, so they stay legible on the grey.

constexpr rt::WindowDesign kSample{.title = "Child Window",
                                   .type = rt::WindowType::Response,
                                   .width = 1125,
                                   .height = 437,
                                   .control_menu = false,
                                   .min_box = false,
                                   .max_box = false,
                                   .resizable = false,
                                   .back_color = rt::kButtonFace};
// clang-format off
constexpr rt::ControlDesign kSampleControls[] = {
    {.name = "cb_ok", .kind = K::CommandButton, .x = 421, .y = 209, .width = 247, .height = 109, .text = "&Ok", .tab_order = 20, .default_button = true},
    {.name = "sle_1", .kind = K::SingleLineEdit, .x = 389, .y = 69, .width = 659, .height = 85, .tab_order = 10, .limit = 15},
    {.name = "st_1", .kind = K::StaticText, .x = 46, .y = 77, .width = 325, .height = 69, .text = "Table Name :", .enabled = false, .text_color = rt::kBlack},
};

constexpr rt::WindowDesign kTables{.title = "Tables",
                                   .type = rt::WindowType::Response,
                                   .width = 1161,
                                   .height = 925,
                                   .control_menu = false,
                                   .min_box = false,
                                   .max_box = false,
                                   .resizable = false,
                                   .back_color = rt::kButtonFace};
constexpr rt::ControlDesign kTablesControls[] = {
    {.name = "cb_ext", .kind = K::CommandButton, .x = 805, .y = 389, .width = 247, .height = 109, .text = "E&xit", .tab_order = 20},
    {.name = "lb_1", .kind = K::ListBox, .x = 69, .y = 113, .width = 622, .height = 665, .tab_order = 30},
    {.name = "st_1", .kind = K::StaticText, .x = 69, .y = 33, .width = 334, .height = 65, .text = "Tables  :", .enabled = false, .text_color = rt::kBlack},
    {.name = "cb_1", .kind = K::CommandButton, .x = 805, .y = 209, .width = 247, .height = 109, .text = "&Drop", .tab_order = 10},
};
// clang-format on

}  // namespace

w_sample::w_sample() {
    rt::build(*this, kSample, kSampleControls);
    sle_1 = bind<rt::SingleLineEdit>("sle_1");
    cb_ok = bind<rt::CommandButton>("cb_ok");
    on("open", [this] { center(this); });
    cb_ok->on("clicked", [this] { ok(); });
}

void w_sample::ok() {
    const std::string name = rt::Upper(rt::Trim(sle_1->Text()));
    if (name.empty()) {
        rt::MessageBox("Alert...", "You should enter the name.");
        sle_1->SetFocus();
        return;
    }
    // The callers paste the name into their statements as a bare name.
    if (!is_table_name(name)) {
        rt::MessageBox("Alert...",
                       "The name must begin with a letter and hold only letters, digits and "
                       "underscores.");
        sle_1->SetFocus();
        return;
    }
    rt::PointerScope busy;
    rt::db::StagingArea sqlsa;
    sqlsa.Prepare(tran_orcl(), "SELECT count(*) FROM ALL_TAB_COLUMNS WHERE table_name = ?");
    rt::db::DynamicCursor t_chk(sqlsa);
    t_chk.Open({name});
    int16_t count = 0;
    t_chk.Fetch({&count});
    t_chk.Close();
    if (count < 1) {
        rt::CloseWithReturn(this, name);
        return;
    }
    busy.restore();
    rt::MessageBox("Alert...", "Table already exist.");
    sle_1->SetFocus();
    sle_1->SelectText(1, static_cast<int>(name.size()));
}

sample1::sample1() {
    rt::build(*this, kTables, kTablesControls);
    lb_1 = bind<rt::ListBox>("lb_1");
    cb_1 = bind<rt::CommandButton>("cb_1");
    on("open", [this] {
        center(this);
        PostEvent("Ue_PostOpen");
    });
    on("ue_postopen", [this] { list(); });
    cb_1->on("clicked", [this] { drop(); });
    bind<rt::CommandButton>("cb_ext")->on("clicked", [this] { rt::Close(this); });
}

void sample1::list() {
    rt::db::Cursor t_add = tran_orcl().Declare("SELECT DISTINCT tab_name FROM tbl ");
    t_add.Open();
    std::string name;
    while (t_add.Fetch({&name}) == 0) lb_1->AddItem(name);
    t_add.Close();
}

void sample1::drop() {
    if (lb_1->TotalItems() < 1) {
        rt::MessageBox("Alert....", "Not a single table.");
        cb_1->Enabled(false);
        return;
    }
    rt::PointerScope busy;
    const std::string name = rt::Trim(rt::Upper(lb_1->SelectedItem()));
    const int index = lb_1->SelectedIndex();
    if (name.empty()) return;
    // A register row may hold any text: only a plain name goes into the DROP.
    if (!is_table_name(name)) {
        busy.restore();
        rt::MessageBox("Alert...", "\"" + name + "\" is not a table name; nothing was dropped.");
        return;
    }
    rt::db::Transaction& tran = tran_orcl();
    tran.ExecuteImmediate("Drop Table " + name);
    tran.ExecuteImmediate("DELETE FROM TBL WHERE LTRIM(RTRIM(TAB_NAME)) = ?", {name});
    tran.Commit();
    lb_1->DeleteItem(index);
}

}  // namespace telva_win

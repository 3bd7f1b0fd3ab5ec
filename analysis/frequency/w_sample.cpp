#include "analysis/frequency/w_sample.h"

#include "analysis/frequency/freq_common.h"
#include "analysis/frequency/statements.h"
#include "analysis/frequency/system_names.h"
#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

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

// clang-format on

}  // namespace

w_sample::w_sample() {
    rt::build(*this, kSample, kSampleControls);
    sle_1 = bind<rt::SingleLineEdit>("sle_1");
    cb_ok = bind<rt::CommandButton>("cb_ok");
    on("open", [this] { rt::call_function("f_center_screen", {rt::Arg(this)}); });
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
    // A table of the database's own names would hide the catalogue, or
    // shadow a type or function that every user's statements rely on.
    if (is_system_name(name)) {
        rt::MessageBox("Alert...",
                       "The name " + name + " belongs to the database itself; give another name.");
        sle_1->SetFocus();
        return;
    }
    rt::PointerScope busy;
    rt::db::StagingArea sqlsa;
    sqlsa.Prepare(rt::tran_orcl(), kNameTakenSql);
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

}  // namespace telva_win

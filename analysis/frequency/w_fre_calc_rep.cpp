/*
 * Shows a finished result table named by a description text that arrives as the window's message
 * parameter. The first word of the text decides between the two-way and the one-way layout, and
 * the rest is parsed by the matching reader. A text that is not recognised or cannot be read
 * leaves the report unfilled.
 */
#include "analysis/frequency/w_fre_calc_rep.h"

#include "analysis/frequency/freq_common.h"
#include "runtime/base/text.h"
#include "runtime/ui/application.h"
#include "runtime/ui/design.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/registry.h"

namespace telva_win {

namespace {

using K = rt::ControlKind;

// Captions are disabled only to keep the focus away: drawn in black all the
// same, so they stay legible on the grey.

constexpr rt::WindowDesign kReport{.title = "Frequency Report",
                                   .type = rt::WindowType::Response,
                                   .width = 1582,
                                   .height = 989,
                                   .min_box = false,
                                   .max_box = false,
                                   .resizable = false,
                                   .back_color = rt::kButtonFace};
// clang-format off
constexpr rt::ControlDesign kReportControls[] = {
    {.name = "dw_1", .kind = K::DataWindow, .x = 0, .y = 0, .width = 1546, .height = 689},
    {.name = "cb_prn", .kind = K::CommandButton, .x = 1185, .y = 745, .width = 247, .height = 109, .text = "&Print", .tab_order = 10},
    {.name = "cb_ok", .kind = K::CommandButton, .x = 142, .y = 745, .width = 247, .height = 109, .text = "&Ok", .tab_order = 20},
};

// clang-format on

}  // namespace

w_fre_calc_rep::w_fre_calc_rep() {
    rt::build(*this, kReport, kReportControls);
    cb_prn = bind<rt::CommandButton>("cb_prn");
    cb_ok = bind<rt::CommandButton>("cb_ok");
    dw_1 = bind<rt::DataWindow>("dw_1");
    dw_1->LiveScroll(true);
    // The parameter is read when the window opens and not in the constructor.
    on("open", [this] {
        rt::call_function("f_center_screen", {rt::Arg(this)});
        show(rt::message().StringParm);
    });
    cb_prn->on("clicked", [this] { dw_1->Print(); });
    cb_ok->on("clicked", [this] { rt::Close(this); });
}

void w_fre_calc_rep::show(const std::string& d) {
    // Pos gives the place of the first blank, so the piece cut out includes it and Trim removes
    // it: in "QDT_1 T" the blank is at 6, and "QDT_1 " becomes QDT_1.
    const std::string tag = rt::Trim(rt::Mid(d, 1, rt::Pos(d, " ")));
    if (tag == "QDT_1") {
        if (const auto desc = read_two_way(d)) {
            // The two-way layout has to be set before show_two_way fills it; the one-way branch
            // sets none here.
            dw_1->DataObject("dw_fre_calc");
            show_two_way(*dw_1, *desc);
            cb_ok->SetFocus();
        }
    } else if (tag == "QDT_2") {
        if (const auto desc = read_one_way(d)) show_one_way(*dw_1, *desc, "Fre");
    }
}

}  // namespace telva_win

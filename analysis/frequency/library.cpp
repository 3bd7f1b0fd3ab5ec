// The frequency windows, the name dialog and the register window, and the
// layout function of their result reports, made known by name.
#include "analysis/frequency/freq_common.h"
#include "analysis/frequency/sample1.h"
#include "analysis/frequency/w_fre_calc_exmp.h"
#include "analysis/frequency/w_fre_calc_rep.h"
#include "analysis/frequency/w_fre_calc_w_range_exmp.h"
#include "analysis/frequency/w_fre_calc_wo_range.h"
#include "analysis/frequency/w_sample.h"
#include "runtime/base/error.h"
#include "runtime/ui/registry.h"

namespace telva_win {

void register_frequency_windows() {
    rt::register_window<w_sample>("w_sample");
    rt::register_window<sample1>("sample1");
    rt::register_window<w_fre_calc_exmp>("w_fre_calc_exmp");
    rt::register_window<w_fre_calc_w_range_exmp>("w_fre_calc_w_range_exmp");
    rt::register_window<w_fre_calc_rep>("w_fre_calc_rep");
    rt::register_window<w_fre_calc_wo_range>("w_fre_calc_wo_range");
    rt::register_function("uf_dw_modify", [](rt::Args& args) {
        rt::DataWindow* dw = args.empty() ? nullptr : args[0].object_as<rt::DataWindow>();
        dw_modify(*rt::must(dw, "u_dw"));
        return rt::Value();
    });
}

}  // namespace telva_win

// The windows and global functions of the statistical measures, made known
// to the runtime by name when the library loads.
#include "analysis/measures/layout.h"
#include "analysis/measures/statistics.h"

namespace telva_win {

void register_w_check();
void register_w_a();
void register_w_per();
void register_w_dev_mean_val_exmp();
void register_w_corel_coeff_exmp();

}  // namespace telva_win

namespace telva_win {

void register_measures() {
    namespace m = telva_win;
    m::register_statistics();
    m::register_layout();
    m::register_w_check();
    m::register_w_a();
    m::register_w_per();
    m::register_w_dev_mean_val_exmp();
    m::register_w_corel_coeff_exmp();
}

}  // namespace telva_win

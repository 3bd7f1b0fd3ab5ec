// Entry point of the telv_cst library: the host calls it once after loading the
// library, and it makes the library's windows, menus, functions and report
// definitions known to the runtime by name.
#include "custom/w_customqry.h"
#include "custom/w_customquery.h"
#include "runtime/ui/registry.h"

namespace telv_cst {
void register_crosstab_reports();
void register_list_reports();
}  // namespace telv_cst

extern "C" void telvane_init_telv_cst() {
    telv_cst::register_crosstab_reports();
    telv_cst::register_list_reports();
    rt::register_window<telv_cst::w_customquery>("w_customquery");
    rt::register_window<telv_cst::w_customqry>("w_customqry");
}

// Entry point of the telv_pvt library: the host calls it once after loading the
// library, and it makes the library's windows, menus, functions and report
// definitions known to the runtime by name.
#include "pivot/w_pivot.h"
#include "runtime/ui/registry.h"

namespace telv_pvt {
void register_crosstab_reports();
}  // namespace telv_pvt

extern "C" void telvane_init_telv_pvt() {
    telv_pvt::register_crosstab_reports();
    rt::register_window<telv_pvt::w_pivot>("w_pivot");
}

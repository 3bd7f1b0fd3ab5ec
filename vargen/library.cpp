// Entry point of the telv_var library: the host calls it once after loading the
// library, and it makes the library's windows, menus, functions and report
// definitions known to the runtime by name.
#include "runtime/ui/registry.h"
#include "vargen/var_desc_report.h"
#include "vargen/w_vargen.h"

extern "C" void telvane_init_telv_var() {
    rt::register_window<telv_var::w_vargen>("w_vargen");
    telv_var::register_reports();
}

// Entry point of the telv_qry library: the host calls it once after loading the
// library, and it makes the library's windows, menus, functions and report
// definitions known to the runtime by name.
#include "query/w_genral_qry_in.h"
#include "query/w_genral_qry_out.h"
#include "runtime/ui/registry.h"

extern "C" void telvane_init_telv_qry() {
    rt::register_window<telv_qry::w_genral_qry_in>("w_genral_qry_in");
    rt::register_window<telv_qry::w_genral_qry_out>("w_genral_qry_out");
}

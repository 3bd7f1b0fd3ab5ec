// Entry point of the telvane library: the host calls it once after loading the
// library, and it makes the library's windows, menus, functions and report
// definitions known to the runtime by name.
#include "core/application.h"
#include "core/m_pivot.h"
#include "core/m_result.h"

namespace telvane {
void register_parse_obj_string();
void register_dictionary_reports();
}  // namespace telvane

extern "C" void telvane_init_telvane() {
    telvane::register_core();
    telvane::register_parse_obj_string();
    telvane::register_dictionary_reports();
    telvane::register_result_menu();
    telvane::register_pivot_menu();
}

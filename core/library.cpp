// Entry point of the telvane library: the host calls it once after loading the
// library, and it makes the library's windows, menus, functions and report
// definitions known to the runtime by name.
#include "core/application.h"

extern "C" void telvane_init_telvane() { telvane::register_core(); }

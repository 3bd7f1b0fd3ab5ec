namespace telvane::custom {
void register_crosstab_reports();
}

// Entry point of the telv_cst library: the host calls it once after loading the
// library, and it makes the library's windows, menus, functions and report
// definitions known to the runtime by name.
extern "C" void telvane_init_telv_cst() {
    telvane::custom::register_crosstab_reports();
}

namespace telva_win {
void register_frequency_reports();
void register_measures();
}  // namespace telva_win
namespace telva_win {
void register_frequency_windows();
}

// Entry point of the telva_win library: the host calls it once after loading
// the library, and it makes the library's windows, functions and report
// definitions known to the runtime by name.
extern "C" void telvane_init_telva_win() {
    telva_win::register_frequency_reports();
    telva_win::register_frequency_windows();
    telva_win::register_measures();
}

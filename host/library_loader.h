#pragma once
// Loads the six system libraries by file name from one folder and runs each
// one's entry point, which makes its objects known to the runtime by name.

#include <string>
#include <vector>

namespace telvane_host {

// The libraries in load order; telvane first, as the others use its globals
// and functions by name.
const std::vector<std::string>& system_library_names();

struct LoadResult {
    std::vector<std::string> loaded;  // library names whose entry point ran
    std::vector<std::string> errors;  // one readable line per library that failed
    bool ok() const { return errors.empty(); }
};

// Loads lib<name>.so from `folder` for every system library and calls its
// telvane_init_<name>(). A library that is missing or has no entry point is
// reported in `errors`; the others are still loaded. Libraries stay loaded for
// the rest of the process. Loading twice runs no entry point twice.
LoadResult load_system_libraries(const std::string& folder);

// The folder of the running executable (where the build puts the libraries).
std::string executable_folder();

}  // namespace telvane_host

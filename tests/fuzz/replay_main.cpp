// Runs a fuzz target over the files of its seed corpus (and any files or
// folders named), as an ordinary test built without libFuzzer.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "runtime/testing/run_folder.h"

// Defined by the fuzz target linked with this main, which calls it as libFuzzer would. A broken
// FUZZ_CHECK aborts the process, so the replay stops at the first failing input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        // A folder is searched at all depths for regular files; any other argument is taken as a
        // file.
        if (fs::is_directory(argv[i])) {
            for (const auto& e : fs::recursive_directory_iterator(argv[i]))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(argv[i]);
        }
    }
    // Directory iteration has no fixed order; sorting makes each run replay the inputs in the same
    // one.
    std::sort(files.begin(), files.end());
    // An empty corpus counts as a failure, so a wrong folder cannot pass as a test.
    if (files.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    rt::testing::RunFolder folder("telvane-fuzz");
    if (!folder.made()) return 1;
    folder.enter();
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string data = ss.str();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    folder.finish(true);
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}

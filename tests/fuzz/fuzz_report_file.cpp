// The report file reader: any bytes load or are refused with a message, the
// report then unchanged; what loads saves and loads back the same.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "runtime/report/report.h"
#include "runtime/report/writers.h"
#include "tests/fuzz/fuzz_check.h"

using namespace rt::report;

namespace {

// Gives a path in a folder of this process alone. The static initializer makes the folder on the
// first call; later calls only add the name, so each input overwrites the same two files.
std::string scratch(const char* name) {
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() /
                          ("telvane_fuzz_" + std::to_string(::getpid())))
                             .string();
        ::mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir + "/" + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = scratch("in.psr"), out = scratch("out.psr");
    {
        // The inner block closes the stream, which flushes the bytes before the loader opens the
        // file. Truncating keeps the tail of a longer earlier input out of this one.
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Report r;
    std::string err;
    if (!load_report_file(in, r, err)) {
        FUZZ_CHECK(!err.empty(), "a refusal says why");
        // The report was new before the load, so unchanged means no definition and no rows.
        FUZZ_CHECK(!r.has_definition() && r.RowCount() == 0, "a refused file leaves the report");
        return 0;
    }
    FUZZ_CHECK(r.has_definition(), "a loaded file has its definition");
    std::string reason;
    FUZZ_CHECK(save_as(r, out, SaveAsType::ReportFile, true, &reason) == SaveResult::Success,
               "a loaded report saves: " + reason);
    Report back;
    FUZZ_CHECK(load_report_file(out, back, err), "a saved report loads: " + err);
    FUZZ_CHECK(back.syntax() == r.syntax(), "the definition comes back");
    // The counts must agree before the loop below, which uses the row numbers of `r` to read
    // `back`. Filtered rows are compared by count alone.
    FUZZ_CHECK(back.RowCount() == r.RowCount() && back.FilteredCount() == r.FilteredCount(),
               "the rows come back");
    // Rows and columns count from 1, so both bounds are inclusive: 2 rows of 3 columns make 6
    // comparisons.
    for (long row = 1; row <= r.RowCount(); ++row)
        for (int c = 1; c <= static_cast<int>(r.definition().columns.size()); ++c)
            FUZZ_CHECK(back.GetItem(row, c) == r.GetItem(row, c), "each value comes back");
    (void)csv_text(r, true);
    return 0;
}

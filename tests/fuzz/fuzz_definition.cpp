// The definition syntax: any text parses or is refused with a position, and
// what parses writes back to a text that parses to the same definition.

#include <cstdint>
#include <vector>

#include "runtime/report/definition.h"
#include "runtime/report/report.h"
#include "tests/fuzz/fuzz_check.h"

using namespace rt::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Definition d;
    std::string err;
    if (!parse_definition(text, d, err)) {
        FUZZ_CHECK(err.rfind("Line ", 0) == 0, "a refusal names its line: " + err);
        return 0;
    }
    const std::string written = write_definition(d);
    Definition back;
    FUZZ_CHECK(parse_definition(written, back, err), "the written definition parses: " + err);
    FUZZ_CHECK(back == d, "the definition round-trips");
    FUZZ_CHECK(write_definition(back) == written, "the written text is stable");
    // A report made from it describes itself without harm.
    Report r;
    if (r.Create(text, err) == 1) (void)r.Describe("DataWindow.Objects DataWindow.Syntax");
    return 0;
}

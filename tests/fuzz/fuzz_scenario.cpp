// The scenario file parser: any text splits into steps (or errors naming
// their line) without harm, the steps in the order of their lines.

#include <cstdint>
#include <vector>

#include "runtime/testing/scenario.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> errors;
    auto steps = rt::testing::parse_scenario(text, &errors);
    int last = 0;
    for (const auto& s : steps) {
        FUZZ_CHECK(s.words.size() == s.quoted.size(), "a word is quoted or not");
        FUZZ_CHECK(!s.words.empty(), "a step has its verb");
        FUZZ_CHECK(s.line > last, "steps follow their lines");
        last = s.line;
    }
    for (const auto& e : errors) FUZZ_CHECK(!e.empty(), "an error says something");
    return 0;
}

#pragma once
// What every fuzz target shares: an invariant that fails ends the run at
// once, so that libFuzzer keeps the input and the replay test fails.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define FUZZ_CHECK(cond, what)                                                               \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "fuzz invariant broken at %s:%d: %s\n", __FILE__, __LINE__, \
                         std::string(what).c_str());                                         \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

// Splits a fuzz input into `n` parts at its first n-1 line breaks (missing
// parts are empty), for targets that take several texts.
inline std::vector<std::string> fuzz_parts(const uint8_t* data, size_t size, size_t n) {
    std::vector<std::string> parts(n);
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' && part + 1 < n)
            ++part;
        else
            parts[part] += static_cast<char>(data[i]);
    }
    return parts;
}

#pragma once
// The demo database, made once per test program in a folder of its own that
// goes when the tests end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/demo.h"

namespace pivot_test {

inline std::filesystem::path temp_dir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("telv_pvt_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

class TempDirCleanup : public ::testing::Environment {
  public:
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(temp_dir(), ec);
    }
};
// Registered before main, as environments must be.
inline const bool kTempDirCleanupRegistered =
    (::testing::AddGlobalTestEnvironment(new TempDirCleanup), true);

// The demo database of the generator's default size.
inline const std::string& demo_db() {
    static const std::string path = [] {
        std::string p = (temp_dir() / "demo.db").string();
        std::string error;
        if (!telvane_data::make_demo_database(p, {}, &error)) ADD_FAILURE() << error;
        return p;
    }();
    return path;
}

}  // namespace pivot_test

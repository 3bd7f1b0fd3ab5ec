/*
 * Loads the system libraries from a folder that does not exist and from the build folder, and
 * checks the lists of loaded names and errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/library_loader.h"

using telvane::host::load_system_libraries;
using telvane::host::system_library_names;

TEST(HostLoader, MissingFolderReportsEveryLibrary) {
    const auto result = load_system_libraries("/nonexistent/telvane");
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.loaded.empty());
    // One error for each library means that the first failure does not end the loading.
    ASSERT_EQ(result.errors.size(), system_library_names().size());
    EXPECT_NE(result.errors.front().find("telvane"), std::string::npos);
}

TEST(HostLoader, LoadsAllSixFromTheBuildFolderOnce) {
    const std::string bin = TELVANE_TEST_BIN_DIR;
    const auto first = load_system_libraries(bin);
    EXPECT_TRUE(first.ok()) << (first.errors.empty() ? "" : first.errors.front());
    // Compares order as well as names.
    EXPECT_EQ(first.loaded, system_library_names());
    // A second load reports them loaded without running an entry point again.
    const auto second = load_system_libraries(bin);
    EXPECT_TRUE(second.ok());
    EXPECT_EQ(second.loaded, system_library_names());
}

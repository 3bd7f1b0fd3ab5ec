/*
 * Checks that the system libraries load from a folder, and runs the built programs through a shell
 * to check their command-line answers. Names and error counts are compared with
 * system_library_names(), so the expected libraries follow that list. The later tests read
 * TELVANE_TEST_BIN_DIR, so the libraries and programs must already be built there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/library_loader.h"

using telvane_host::load_system_libraries;
using telvane_host::system_library_names;

TEST(HostLoader, MissingFolderReportsEveryLibrary) {
    const auto result = load_system_libraries("/nonexistent/telvane");
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.loaded.empty());
    ASSERT_EQ(result.errors.size(), system_library_names().size());
    EXPECT_NE(result.errors.front().find("telvane"), std::string::npos);
}

TEST(HostLoader, LoadsAllSixFromTheBuildFolderOnce) {
    const std::string bin = TELVANE_TEST_BIN_DIR;
    const auto first = load_system_libraries(bin);
    EXPECT_TRUE(first.ok()) << (first.errors.empty() ? "" : first.errors.front());
    // Comparing whole lists checks the load order as well as the names.
    EXPECT_EQ(first.loaded, system_library_names());
    // A second load reports them loaded without running an entry point again.
    const auto second = load_system_libraries(bin);
    EXPECT_TRUE(second.ok());
    EXPECT_EQ(second.loaded, system_library_names());
}

// Help, and a wrong argument, are answered before the platform is asked for
// a display: without one the programs print and exit rather than abort.
TEST(HostPrograms, HelpAndWrongArgumentsNeedNoDisplay) {
    const std::string bin = TELVANE_TEST_BIN_DIR;
    const struct {
        std::string command;
        std::string expected;  // in what it printed
        int status;
    } cases[] = {
        {"telvane --help", "Usage: telvane [--db PATH]", 0},
        {"telvane -h", "TELVANE_DB", 0},
        {"telvane --db a.db --help", "PGPASSWORD", 0},
        {"telvane --no-such-option", "unknown argument: --no-such-option", 2},
        {"telvane-scenario --help", "Usage: telvane-scenario [--server STATE_DIR] FILE...", 0},
        {"telvane-scenario --help", "TELVANE_DB", 0},
        {"telvane-scenario", "Usage: telvane-scenario", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // env -u hides the display variables from the child alone. 2>&1 brings error output into
        // the pipe, and echo appends the exit code, as in "status=2"; pclose would give the status
        // of echo instead.
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + bin +
                                "/" + c.command + " 2>&1; echo \"status=$?\"";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            ::pclose(p);
        }
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        // The newline ends the number, so "status=2" cannot match "status=21".
        EXPECT_NE(out.find("status=" + std::to_string(c.status) + "\n"), std::string::npos) << out;
    }
}

// A password's copies are overwritten, and no core file is written while a
// login holds one.

#include "runtime/base/secret.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <string>

namespace rt {
namespace {

TEST(Wipe, OverwritesEveryCharacterTheBufferHeld) {
    // A long text on the heap, then a short one in the same buffer: the
    // characters past the short one's end are stale copies too.
    std::string s = "a password longer than any small-string buffer";
    const std::size_t held = s.size();
    s = "short";
    const char* buffer = s.data();
    wipe(s);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.data(), buffer);  // the same buffer, overwritten in place
    for (std::size_t i = 0; i < held; ++i) EXPECT_EQ(buffer[i], '\0') << i;

    std::string small = "pw";
    const char* inside = small.data();
    wipe(small);
    EXPECT_EQ(inside[0], '\0');
    EXPECT_EQ(inside[1], '\0');
}

TEST(NoCoreDumps, TheProcessIsNotDumpableWhileAHoldLives) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &before), 0);
    const int dumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    {
        NoCoreDumps outer;
        EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        rlimit now{};
        ASSERT_EQ(getrlimit(RLIMIT_CORE, &now), 0);
        EXPECT_EQ(now.rlim_cur, 0u);
        { NoCoreDumps inner; }
        // The inner hold's end leaves the outer one in force.
        EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    }
    rlimit after{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_cur);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), dumpable);
}

}  // namespace
}  // namespace rt

// The main of every test program: its tests make their files in a folder of
// the run's own, the temporary folder of the process while they run.
#include <gtest/gtest.h>

#include "runtime/testing/run_folder.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    rt::testing::RunFolder folder("telvane-test");
    if (!folder.made()) return 1;
    folder.enter();
    const int rc = RUN_ALL_TESTS();
    folder.finish(rc == 0);
    return rc;
}

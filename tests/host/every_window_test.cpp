// Every window and menu class of the host and the six libraries can be made: a handler
// registered under a name its object never raises nor declares, or a control
// bound under a wrong name, stops the making with the name, so a typo in a
// window no other test opens still fails here rather than never running.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host/session.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telv_qry();
extern "C" void telvane_init_telv_cst();
extern "C" void telvane_init_telv_var();
extern "C" void telvane_init_telv_pvt();
extern "C" void telvane_init_telva_win();

namespace {

void load_all() {
    static const bool loaded = [] {
        telvane_init_telvane();
        telvane_init_telv_qry();
        telvane_init_telv_cst();
        telvane_init_telv_var();
        telvane_init_telv_pvt();
        telvane_init_telva_win();
        telvane_host::register_host_windows();
        return true;
    }();
    (void)loaded;
}

TEST(EveryWindow, EachWindowAndMenuClassIsMadeWithoutAWiringFault) {
    load_all();
    rt::testing::reset_runtime();
    const auto windows = rt::window_classes();
    const auto menus = rt::menu_classes();
    EXPECT_GT(windows.size(), 20u);
    EXPECT_GE(menus.size(), 3u);
    for (const std::string& cls : windows) {
        try {
            EXPECT_NE(rt::create_window(cls), nullptr) << cls;
        } catch (const std::logic_error& e) {
            ADD_FAILURE() << cls << ": " << e.what();
        }
    }
    for (const std::string& cls : menus) {
        try {
            EXPECT_NE(rt::create_menu(cls), nullptr) << cls;
        } catch (const std::logic_error& e) {
            ADD_FAILURE() << cls << ": " << e.what();
        }
    }
}

}  // namespace

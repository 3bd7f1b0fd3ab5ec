#pragma once
// Stand-ins for the windows the core opens by name, and a fixture that loads
// the core into the runtime and starts from clean state for every test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

extern "C" void telvane_init_telvane();

namespace core_test {

// Every opening of a stand-in: class and the open parameter it saw.
struct Opened {
    std::string cls;
    std::string parm;
};
inline std::vector<Opened>& opened() {
    static std::vector<Opened> v;
    return v;
}

class StandIn : public rt::Window {
  public:
    explicit StandIn(std::string cls) {
        on("open", [cls] { opened().push_back({cls, rt::message().StringParm}); });
    }
};

inline void register_stand_in(const std::string& cls) {
    rt::register_window(cls, [cls] { return std::unique_ptr<rt::Window>(new StandIn(cls)); });
}

// A frame that carries the frame menu, as the host's does.
class Frame : public rt::Window {
  public:
    Frame() {
        set_window_type(rt::WindowType::MdiHelp);
        MenuName("m_rerarozi");
    }
};

class CoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        static bool loaded = false;
        if (!loaded) {
            telvane_init_telvane();
            for (const char* cls : {"w_splash", "w_system_error", "w_about", "w_devteam",
                                    "w_genral_qry_in", "w_customquery", "w_pivot", "w_vargen"})
                register_stand_in(cls);
            rt::register_window<Frame>("w_test_frame");
            loaded = true;
        }
        rt::testing::reset_runtime();
        opened().clear();
        driver = std::make_unique<rt::testing::Driver>();
    }
    void TearDown() override {
        driver.reset();
        rt::testing::reset_runtime();
        app.reset();
    }
    // Creates the application object and runs its create and open events.
    rt::Application& start() {
        app = rt::create_application("vorn2000_telvane");
        EXPECT_NE(app, nullptr);
        rt::start_application(*app);
        return *app;
    }

    std::unique_ptr<rt::testing::Driver> driver;
    std::unique_ptr<rt::Application> app;
};

}  // namespace core_test

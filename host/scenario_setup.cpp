#include "host/scenario_setup.h"

#include <memory>
#include <string>

#include "host/session.h"
#include "runtime/testing/scenario.h"
#include "runtime/ui/application.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

#ifdef TELVANE_HAVE_DEMO_DATA
#include "data/demo.h"
#endif

namespace telvane::host {

namespace {

struct ScenarioState {
    std::unique_ptr<rt::Application> app;
    std::string db_path;  // the scenario's database, once a db step made one
};

ScenarioState& state() {
    static ScenarioState s;
    return s;
}

// Starts the application the way the program does: the application object
// runs create and open (which makes tran_orcl and opens the start window),
// and the start window connects to the scenario's database as it does for
// --db, then opens the frame.
rt::Window* start_frame() {
    auto& s = state();
    if (rt::Window* frame = rt::instance("w_frame")) return frame;
    s.app = rt::create_application("vorn2000_telvane");
    if (!s.app) return nullptr;
    options() = Options{};
    options().db_path = s.db_path;
    rt::start_application(*s.app);
    if (s.db_path.empty()) {
        // No database in this scenario: the frame comes up unconnected.
        rt::Window* frame = show_frame();
        if (rt::Window* splash = rt::instance("w_splash")) rt::Close(splash);
        return frame;
    }
    rt::run_posted_events();  // the start window's connect
    return rt::instance("w_frame");
}

}  // namespace

void install_scenario_hooks() {
    register_host_windows();
    auto& hooks = rt::testing::scenario_hooks();
    hooks.frame_starter = start_frame;
    hooks.db_connector = [](const std::string& path, std::string& error) {
        state().db_path = path;
        return connect_database(path, "", "", error);
    };
#ifdef TELVANE_HAVE_DEMO_DATA
    hooks.demo_db_maker = [](const std::string& path) {
        std::string error;
        return telvane::data::make_demo_database(path, telvane::data::DemoOptions{}, &error);
    };
#endif
    hooks.file_reset = [] {
        rt::set_application(nullptr);
        state() = ScenarioState{};
        options() = Options{};
    };
}

}  // namespace telvane::host

#include "host/scenario_setup.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/session.h"
#include "runtime/db/transaction.h"
#include "runtime/testing/scenario.h"
#include "runtime/testing/test_server_state.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

#ifdef TELVANE_HAVE_DEMO_DATA
#include "data/demo.h"
#include "data/embedded.h"
#endif

namespace telvane_host {

namespace {

struct ScenarioState {
    std::unique_ptr<rt::Application> app;
    std::string db_path;  // the scenario's database, once a db step made one
};

ScenarioState& state() {
    static ScenarioState s;
    return s;
}

// The throwaway database server of a test run, when the scenarios run there.
struct TestServer {
    std::string conninfo;  // host=<socket folder> port=... dbname=postgres
    std::string user = "telvane_test";
    std::string password;
    std::unique_ptr<rt::db::Transaction> admin;  // on the server's first database
    std::vector<std::string> made;               // databases of this run
};

TestServer& test_server() {
    static TestServer s;
    return s;
}
bool on_server() {
    return test_server().admin != nullptr;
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
    if (on_server() && !s.db_path.empty()) {
        // The start window connects with what its boxes hold, as when the
        // user types the server's login there.
        if (rt::Window* splash = rt::instance("w_splash")) {
            auto* user = dynamic_cast<rt::SingleLineEdit*>(splash->control("sle_user"));
            auto* password = dynamic_cast<rt::SingleLineEdit*>(splash->control("sle_password"));
            if (user && user->Text().empty()) user->Text(test_server().user);
            if (password) password->Text(test_server().password);
        }
    }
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
    hooks.frame_finder = [] { return rt::instance("w_frame"); };
    hooks.db_connector = [](const std::string& path, std::string& error) {
        state().db_path = path;
        if (on_server())
            return connect_database(path, test_server().user, test_server().password, error);
        return connect_database(path, "", "", error);
    };
#ifdef TELVANE_HAVE_DEMO_DATA
    hooks.demo_db_maker = [](const std::string& path) {
        std::string error;
        return telvane_data::make_demo_database(path, telvane_data::DemoOptions{}, &error);
    };
#endif
    hooks.file_reset = [] {
        rt::set_application(nullptr);
        state() = ScenarioState{};
        options() = Options{};
    };
}

namespace {

// The test server's text with another database in it.
std::string server_text_for(const std::string& db) {
    return rt::testing::server_text_with_database(test_server().conninfo, db);
}

bool admin_exec(const std::string& sql, std::string& error) {
    rt::db::Transaction& a = *test_server().admin;
    if (a.ExecuteImmediate(sql) == 0) return true;
    error = sql + ": " + a.SQLErrText;
    return false;
}

bool database_exists(const std::string& name) {
    long n = 0;
    return test_server().admin->SelectInto("SELECT COUNT(*) FROM pg_database WHERE datname = ?",
                                           {name}, {&n}) == 0 &&
           n == 1;
}

// Fills the new database `db`: the server's dialect script alone, or the
// demo database as telvane-demo-db makes it on a server.
bool fill_database(const std::string& db, bool demo, std::string& error) {
#ifndef TELVANE_HAVE_DEMO_DATA
    (void)db;
    (void)demo;
    error = "this build has no demo data library";
    return false;
#else
    const TestServer& server = test_server();
    if (demo) {
        // The demo loader takes the password where libpq looks for it.
        std::optional<std::string> saved;
        if (const char* p = std::getenv("PGPASSWORD")) saved = p;
        setenv("PGPASSWORD", server.password.c_str(), 1);
        telvane_data::DemoOptions options;
        options.user = server.user;
        bool ok = telvane_data::make_demo_database(server_text_for(db), options, &error);
        if (saved)
            setenv("PGPASSWORD", saved->c_str(), 1);
        else
            unsetenv("PGPASSWORD");
        return ok;
    }
    rt::db::Transaction t;
    t.DBParm = "Connectstring='DSN=" + server_text_for(db) + "'";
    t.LogID = server.user;
    t.LogPass = server.password;
    if (t.Connect() != 0 || t.run_server_script(telvane_data::embedded::server_sql) != 0) {
        error = t.SQLErrText;
        return false;
    }
    t.Disconnect();
    return true;
#endif
}

// The database every "db demo" (or "db empty") of the run copies: made once
// per server by the first scenario that needs it, while the others wait on
// a lock of the whole server; built under another name and renamed only when
// complete, so that none copies a half-made one.
bool template_database(bool demo, std::string& name, std::string& error) {
    name = demo ? "tvscn_demo" : "tvscn_empty";
    if (database_exists(name)) return true;
    rt::db::Transaction& a = *test_server().admin;
    const long key = 7310522;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (long got = 0; got != 1;) {
        if (a.SelectInto("SELECT CAST(pg_try_advisory_lock(?) AS INTEGER)", {key}, {&got}) != 0) {
            error = a.SQLErrText;
            return false;
        }
        if (got == 1) break;
        if (std::chrono::steady_clock::now() > give_up) {
            error = "another scenario has been making " + name + " for five minutes";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    bool ok = true;
    if (!database_exists(name)) {
        const std::string building = name + "_building";
        ok = admin_exec("DROP DATABASE IF EXISTS " + building + " WITH (FORCE)", error) &&
             admin_exec("CREATE DATABASE " + building, error) &&
             fill_database(building, demo, error) &&
             admin_exec("ALTER DATABASE " + building + " RENAME TO " + name, error);
    }
    long unlocked = 0;
    a.SelectInto("SELECT CAST(pg_advisory_unlock(?) AS INTEGER)", {key}, {&unlocked});
    return ok;
}

}  // namespace

ServerUse use_test_server(const std::string& state_dir, std::string& reason) {
#ifdef TELVANE_NO_SERVER_DRIVER
    reason = "built without libpq (Debian package libpq-dev)";
    return ServerUse::Skip;
#endif
    const rt::testing::TestServerState found = rt::testing::read_test_server_state(state_dir);
    if (!found.skip.empty()) {
        reason = found.skip;
        return ServerUse::Skip;
    }
    TestServer& s = test_server();
    s.conninfo = found.conninfo;
    s.user = found.user;
    s.password = found.password;
    auto admin = std::make_unique<rt::db::Transaction>();
    admin->DBParm = "Connectstring='DSN=" + s.conninfo + "'";
    admin->LogID = s.user;
    admin->LogPass = s.password;
    if (admin->Connect() != 0) {
        // A server that was started and cannot be reached is a failure, not
        // a reason to skip.
        reason = "cannot connect to the test server: " + admin->SQLErrText;
        s.password.clear();
        return ServerUse::Failed;
    }
    s.admin = std::move(admin);
    rt::testing::scenario_hooks().server_db_maker = [](bool demo, std::string& server,
                                                       std::string& error) {
        std::string from;
        if (!template_database(demo, from, error)) return false;
        TestServer& s = test_server();
        const std::string name =
            "tvscn_" + std::to_string(::getpid()) + "_" + std::to_string(s.made.size() + 1);
        // One left by an earlier run whose process had the same number.
        if (!admin_exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", error) ||
            !admin_exec("CREATE DATABASE " + name + " TEMPLATE " + from, error))
            return false;
        s.made.push_back(name);
        server = server_text_for(name);
        return true;
    };
    return ServerUse::Ready;
}

void drop_test_server_databases() {
    TestServer& s = test_server();
    if (!s.admin) return;
    if (auto* tran = rt::shared_transaction())
        if (tran->IsConnected()) tran->Disconnect();
    std::string error;
    for (const std::string& name : s.made)
        admin_exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", error);
    s.made.clear();
    s.admin->Disconnect();
    s.admin.reset();
}

}  // namespace telvane_host

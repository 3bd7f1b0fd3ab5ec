#pragma once
// A demo database made once per test program and copied for every test that
// changes it, so each test starts from the same rows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/demo.h"
#include "data/embedded.h"
#include "runtime/db/transaction.h"
#include "tests/runtime/db/server_fixture.h"

namespace telvane_data_test {

// Removes the program's database files when the tests end.
class TempDirCleanup : public ::testing::Environment {
  public:
    explicit TempDirCleanup(std::filesystem::path dir) : dir_(std::move(dir)) {}
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

  private:
    std::filesystem::path dir_;
};

inline std::filesystem::path temp_dir_name() {
    return std::filesystem::temp_directory_path() /
           ("telvane_data_test_" + std::to_string(::getpid()));
}

inline std::filesystem::path temp_dir() {
    static const std::filesystem::path dir = [] {
        auto d = temp_dir_name();
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Registered before main, as environments must be.
inline const bool kTempDirCleanupRegistered =
    (::testing::AddGlobalTestEnvironment(new TempDirCleanup(temp_dir_name())), true);

// The shared demo database: 40 schools, seed 3.
inline const std::string& template_db() {
    static const std::string path = [] {
        std::string p = (temp_dir() / "template.db").string();
        std::string error;
        telvane_data::DemoOptions opt;
        opt.schools = 40;
        opt.seed = 3;
        std::filesystem::remove(p);
        if (!telvane_data::make_demo_database(p, opt, &error)) ADD_FAILURE() << error;
        return p;
    }();
    return path;
}

inline void connect(rt::db::Transaction& tran, const std::string& path) {
    tran.DBParm = "Connectstring='DSN=" + path + "'";
    ASSERT_EQ(tran.Connect(), 0) << tran.SQLErrText;
}

// A private copy of the demo database, connected.
inline std::string copy_of_template(const std::string& name) {
    std::string p = (temp_dir() / (name + ".db")).string();
    std::filesystem::copy_file(template_db(), p, std::filesystem::copy_options::overwrite_existing);
    return p;
}

// Number of rows a SELECT returns, or -1 when it fails.
inline long count_rows(rt::db::Transaction& tran, const std::string& sql,
                       const rt::db::Binds& binds = {}) {
    long n = 0;
    if (tran.retrieve(sql, binds, [&](const rt::db::RowReader&) { return ++n, true; }) != 0)
        return -1;
    return n;
}

// The same demo database on the test server, built once for the run by the
// first test program that needs it (the others wait on the lock): the same
// generator, the same seed, the same rows. Empty when it cannot be had, with
// the reason in `why`.
inline std::string server_template_db(std::string& why) {
    using namespace rt::db::testing;
    const std::string name = "telvane_demo_40_3";
    if (!test_server().skip.empty()) {
        why = test_server().skip;
        return "";
    }
    ServerLock lock(18018);
    if (lock.exists(name)) return name;
    const std::string building = name + "_building";
    server_admin("postgres", "DROP DATABASE IF EXISTS " + building);
    why = server_admin("postgres", "CREATE DATABASE " + building);
    if (!why.empty()) return "";
    {
        // The tool's way: the login by name, the password from libpq's own
        // sources (here PGPASSWORD of this test program).
        ::setenv("PGPASSWORD", test_server().password.c_str(), 1);
        telvane_data::DemoOptions opt;
        opt.schools = 40;
        opt.seed = 3;
        opt.user = test_server().user;
        std::string error;
        bool ok = telvane_data::make_demo_database(server_text_for(building), opt, &error);
        ::unsetenv("PGPASSWORD");
        if (!ok) {
            why = "building the demo database on the server: " + error;
            return "";
        }
    }
    // Published whole, so no program ever copies a half-built one.
    why = server_admin("postgres", "ALTER DATABASE " + building + " RENAME TO " + name);
    return why.empty() ? name : "";
}

}  // namespace telvane_data_test

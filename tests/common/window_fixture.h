#pragma once
// A window test on a database file of its own: the system's libraries loaded
// once per test program, the runtime reset, `tran_orcl` connected to a copy
// of a prepared database named after the test, and a driver for the user's
// actions. The copy goes when the test ends. A fixture that makes its
// database itself calls start() and connect() and makes the driver.

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

#include "runtime/db/transaction.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "tests/runtime/ui/qt_app.h"

namespace telvane_test {

class WindowTest : public ::testing::Test {
  protected:
    using LibraryInit = void (*)();

    // Loads the libraries not loaded yet and resets the runtime (a 640 x 480
    // screen: no centring, windows keep their place).
    void start(std::initializer_list<LibraryInit> libraries) {
        qt_app();
        static std::set<LibraryInit> loaded;
        for (LibraryInit init : libraries)
            if (loaded.insert(init).second) init();
        rt::testing::reset_runtime();
        rt::set_screen_size(640, 480);
    }
    // Connects tran_orcl to the database file at `path`.
    void connect(const std::string& path) {
        auto t = std::make_shared<rt::db::Transaction>();
        t->DBParm = "Connectstring='DSN=" + path + "'";
        ASSERT_EQ(t->Connect(), 0) << t->SQLErrText;
        tran = t.get();
        rt::globals().set_object("tran_orcl", t);
    }
    // start(), then tran_orcl connected to a copy of `source` in `folder`
    // (removed when the test ends) and the driver made.
    void start_on_copy(const std::filesystem::path& folder, const std::string& source,
                       std::initializer_list<LibraryInit> libraries) {
        start(libraries);
        db_file =
            (folder /
             (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db"))
                .string();
        std::filesystem::copy_file(source, db_file,
                                   std::filesystem::copy_options::overwrite_existing);
        connect(db_file);
        if (HasFatalFailure()) return;
        driver = std::make_unique<rt::testing::Driver>();
    }
    void TearDown() override {
        driver.reset();
        rt::testing::reset_runtime();
        std::error_code ec;
        std::filesystem::remove(db_file, ec);
    }

    // Runs a statement and commits; the test fails when it does not run.
    void sql(const std::string& statement) {
        tran->ExecuteImmediate(statement);
        ASSERT_EQ(tran->SQLCode, 0) << statement << ": " << tran->SQLErrText;
        tran->Commit();
    }
    // The first column of the first row, as text; "<none>" without a row.
    std::string query(const std::string& select) {
        rt::Value v;
        if (tran->SelectInto(select, {}, {&v}) != 0) return "<none>";
        return v.to_string();
    }

    std::string db_file;
    rt::db::Transaction* tran = nullptr;
    std::unique_ptr<rt::testing::Driver> driver;
};

}  // namespace telvane_test

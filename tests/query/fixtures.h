/*
 * Builds and removes the setting in which a query test runs. SetUp starts the runtime, creates and
 * connects a database, adds two tables without rows and makes the driver last. Apart from in(),
 * which just builds a control's name, the helpers need a finished SetUp, since they go through the
 * driver, the inherited tran or the runtime's globals. TearDown lets the base class finish before
 * it deletes the files.
 */
#pragma once
// Loads the core and the general-query libraries into the runtime and gives
// every test a fresh database file, connected as tran_orcl, with a driver
// that acts as the user.

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/db/transaction.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/print.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"
#include "tests/common/window_fixture.h"
#include "tests/runtime/ui/qt_app.h"

extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telv_qry();

namespace qry_test {

using telvane_test::qt_app;

class QueryFixture : public telvane_test::WindowTest {
  protected:
    void SetUp() override {
        start({telvane_init_telvane, telvane_init_telv_qry});

        // Process id plus test name keeps parallel test processes apart, for example
        // telv_qry_4711_PageItemsScrollTheReport. A leftover directory of that name is removed
        // first, so the database starts in an empty one.
        dir = std::filesystem::temp_directory_path() /
              ("telv_qry_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string db = (dir / "test.db").string();
        ASSERT_TRUE(rt::db::Transaction::create_database(db));
        connect(db);
        // A fatal assertion inside connect() returns from connect() alone; this check stops SetUp
        // before it sends SQL over a failed connection.
        if (HasFatalFailure()) return;
        sql("CREATE TABLE Kavo2k_Query (Pbc_TNam VARCHAR2(35), Pbc_CNam VARCHAR2(35), "
            "Pbc_Labl VARCHAR2(254), Pbc_Type VARCHAR2(1), PBC_CMNT VARCHAR2(254))");
        sql("CREATE TABLE Kavo2k_CustomQry (QRY_ID NUMBER(6) NOT NULL PRIMARY KEY, "
            "QRY_DESC VARCHAR2(50), QRY_STATMNT VARCHAR2(254), QRY_COND VARCHAR2(254), "
            "QRY_GROUP VARCHAR2(254))");
        driver = std::make_unique<rt::testing::Driver>();
    }
    void TearDown() override {
        WindowTest::TearDown();
        // With an error_code, remove_all reports a failure instead of throwing, so a file that
        // can't be deleted doesn't fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void label(const std::string& table, const std::string& column, const std::string& type,
               const std::string& text, const std::string& comment = {}) {
        // The values follow the table's column order, so text goes in before type although the
        // parameters run the other way.
        tran->ExecuteImmediate("INSERT INTO Kavo2k_Query VALUES (?, ?, ?, ?, ?)",
                               {table, column, text, type, comment});
        ASSERT_EQ(tran->SQLCode, 0) << tran->SQLErrText;
        tran->Commit();
    }

    // Driver shorthands on the builder.
    static std::string in(const std::string& ctrl) { return "w_genral_qry_in." + ctrl; }
    rt::ListControl* list(const std::string& target) {
        return driver->control_as<rt::ListControl>(target);
    }
    std::vector<std::string> items(const std::string& target) {
        auto* l = list(target);
        // A missing list yields one marker entry, so a comparison fails and prints the target
        // instead of dereferencing null.
        return l ? l->items() : std::vector<std::string>{"<no list " + target + ">"};
    }
    bool enabled(const std::string& target) {
        // False covers a missing control as well as a disabled one.
        auto* c = driver->control(target);
        return c && c->Enabled();
    }
    std::string text(const std::string& target) {
        auto* c = driver->control(target);
        return c ? c->Text() : "<no control " + target + ">";
    }
    // Enters one condition as a user: field, operator, value.
    void condition(const std::string& field, const std::string& op, const std::string& value) {
        // An empty field or operator leaves that choice untouched, while the value is typed even
        // when empty.
        if (!field.empty()) {
            EXPECT_TRUE(driver->pick(in("ddlb_field"), field)) << field;
        }
        if (!op.empty()) {
            EXPECT_TRUE(driver->pick(in("ddlb_op"), op)) << op;
        }
        EXPECT_TRUE(driver->type(in("sle_value"), value));
    }
    void move_field(const std::string& field) {
        EXPECT_TRUE(driver->pick(in("lb_1"), field)) << field;
        EXPECT_TRUE(driver->click(in("cb_move")));
    }
    rt::Window* open_builder() {
        rt::Window* w = driver->open("w_genral_qry_in");
        EXPECT_NE(w, nullptr) << driver->last_error();
        return w;
    }
    // Reads a runtime global rather than a window, so the text can still be checked after the
    // result window has closed.
    std::string statement() { return rt::globals().text("gdwselstatmt"); }

    std::filesystem::path dir;
};

}  // namespace qry_test

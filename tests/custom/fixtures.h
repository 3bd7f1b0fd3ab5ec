/*
 * Takes a test from an empty directory to a connected database and back again. SetUp starts the
 * libraries, makes the database file, connects and creates the driver last, so a test body acts
 * through the driver and reads results back over the same connection. use_demo() chooses between
 * the generated demo database and small hand-made tables. The wait log is shared by the whole
 * process, which is why SetUp empties it. TearDown deletes the directory together with the file.
 */
#pragma once
// Loads the core, general-query and custom-query libraries into the runtime
// and gives every test a fresh database file, connected as tran_orcl, with
// the stored-query tables and a driver that acts as the user. A stand-in for
// the host's please-wait window records what it was asked to show.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/demo.h"
#include "runtime/db/transaction.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"
#include "tests/common/window_fixture.h"
#include "tests/runtime/ui/qt_app.h"

// Declared by hand with C linkage, so these names must match the libraries' definitions or the
// link fails.
extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telv_qry();
extern "C" void telvane_init_telv_cst();

namespace cst_test {

using telvane_test::qt_app;

// What the please-wait window was opened with, and what it showed when closed.
inline std::vector<std::string>& wait_log() {
    // A static in an inline function is one object for all files that include this header, so the
    // window and the tests use the same list.
    static std::vector<std::string> log;
    return log;
}

class w_message : public rt::Window {
  public:
    w_message() {
        st_message = add<rt::StaticText>("st_message");
        on("open", [this] {
            st_message->Text(rt::message().StringParm);
            wait_log().push_back("open " + rt::message().StringParm);
        });
        // Logs the control's text, not the parameter, so a change made while the window was open
        // shows: opened with "A" and then set to "B", it logs "open A" and "close B".
        on("close", [this] { wait_log().push_back("close " + st_message->Text()); });
    }
    rt::StaticText* st_message;
};

// The stand-in for the host's please-wait window, registered with the libraries.
inline void register_wait_window() {
    // Has the shape of the library initialisers, so start() can take it in the same list.
    rt::register_window<w_message>("w_message");
}

class CustomFixture : public telvane_test::WindowTest {
  protected:
    void SetUp() override {
        start({telvane_init_telvane, telvane_init_telv_qry, telvane_init_telv_cst,
               register_wait_window});
        wait_log().clear();

        // Process id and test name keep test processes that run side by side out of each other's
        // files.
        dir = std::filesystem::temp_directory_path() /
              ("telv_cst_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string db = (dir / "test.db").string();
        if (use_demo()) {
            make_demo(db);
        } else {
            ASSERT_TRUE(rt::db::Transaction::create_database(db));
        }
        connect(db);
        // An ASSERT inside make_demo() leaves only make_demo(), so its failure has to be looked
        // for here before going on.
        if (HasFatalFailure()) return;
        if (!use_demo()) {
            sql("CREATE TABLE Kavo2k_CustomQry (QRY_ID NUMBER(6) NOT NULL PRIMARY KEY, "
                "QRY_DESC VARCHAR2(50), QRY_STATMNT VARCHAR2(254), QRY_COND VARCHAR2(254), "
                "QRY_GROUP VARCHAR2(254))");
            sql("CREATE TABLE marls_pivot (pivot_id NUMBER(2) NOT NULL PRIMARY KEY, "
                "pivot_desc VARCHAR2(50), pivot_dw VARCHAR2(30) NOT NULL)");
            // The text stays open: the loop adds thirteen alike columns and the last call adds the
            // closing parenthesis.
            std::string sup =
                "CREATE TABLE kavo2k_supreports (rep_code NUMBER(4) NOT NULL PRIMARY KEY, "
                "rep_cat NUMBER(1) NOT NULL, rep_title VARCHAR2(75), rep_desc VARCHAR2(254)";
            for (const char* c :
                 {"rep_statement1", "rep_statement2", "rep_statement3", "rep_statement4",
                  "rep_statement5", "rep_from1", "rep_from2", "rep_where1", "rep_where2",
                  "rep_where3", "rep_group", "rep_having", "rep_order"})
                sup += std::string(", ") + c + " VARCHAR2(2000)";
            sql(sup + ")");
            sql("CREATE TABLE pupils (n NUMBER(4), name VARCHAR2(20), grp VARCHAR2(5))");
            // Gives four rows in group 'a' (3, 6, 9 and 12) and eight in 'b'; tests may rely on
            // these counts.
            for (int i = 1; i <= 12; ++i)
                sql("INSERT INTO pupils VALUES (" + std::to_string(i) + ", 'pupil" +
                    std::to_string(i) + "', '" + (i % 3 == 0 ? "a" : "b") + "')");
        }
        driver = std::make_unique<rt::testing::Driver>();
    }
    void TearDown() override {
        // The base class shuts down first, then the directory goes. With an error code, remove_all
        // reports a failed delete instead of throwing.
        WindowTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Asked during SetUp, not in a constructor, so a derived class's override takes effect.
    virtual bool use_demo() const { return false; }
    void make_demo(const std::string& path) {
        std::string error;
        ASSERT_TRUE(telvane_data::make_demo_database(path, {}, &error)) << error;
    }

    // A stored query; an empty part is stored as null.
    void stored(long id, const std::string& desc, const std::string& statement,
                const std::string& cond = {}, const std::string& group = {}) {
        // No columns are named, so the values must keep the order of the CREATE TABLE above.
        tran->ExecuteImmediate("INSERT INTO Kavo2k_CustomQry VALUES (?, ?, ?, ?, ?)",
                               {rt::Value(static_cast<int64_t>(id)), rt::Value(desc),
                                rt::Value(statement), rt::Value(cond), rt::Value(group)});
        ASSERT_EQ(tran->SQLCode, 0) << tran->SQLErrText;
        tran->Commit();
    }
    // Counts in the database what a select returns. A failing select gives -1, which cannot be
    // mistaken for an empty result or match a row count.
    long count(const std::string& select) {
        rt::Value v;
        tran->SelectInto("SELECT COUNT(*) FROM (" + select + ")", {}, {&v});
        return tran->SQLCode == 0 ? static_cast<long>(v.to_int()) : -1;
    }

    // A missing control comes back as a telling text, so a comparison fails with the control's
    // name instead of crashing on null.
    std::string text(const std::string& target) {
        auto* c = driver->control(target);
        return c ? c->Text() : "<no control " + target + ">";
    }
    std::string var(rt::Window* w, const char* name) { return w->var(name).to_string(); }
    rt::DataWindow* dw(const std::string& target) {
        return driver->control_as<rt::DataWindow>(target);
    }
    // The user clicks into a cell of a report control.
    void cell(const std::string& target, long row, int col = 1) {
        rt::DataWindow* d = dw(target);
        ASSERT_NE(d, nullptr) << target;
        rt::run_action([&] { d->user_click_cell(row, col); });
        driver->run_posted();
    }
    // Boxes count from 0; an index past the end gives "<no box>".
    std::string box_text(size_t i) {
        return i < driver->boxes().size() ? driver->boxes()[i].text : "<no box>";
    }
    std::string box_caption(size_t i) {
        return i < driver->boxes().size() ? driver->boxes()[i].caption : "<no box>";
    }
    // Reads the global variable at the moment of the call, so call it before another action
    // replaces the statement.
    std::string statement() { return rt::globals().text("gdwselstatmt"); }

    std::filesystem::path dir;
};

}  // namespace cst_test

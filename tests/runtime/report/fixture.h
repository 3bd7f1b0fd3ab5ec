#pragma once
// A small SQLite database for one test, built from SQL through the runtime's
// transaction, and helpers to read files back.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"
#include "tests/common/sql_fixture.h"

namespace rt::report::testing {

// Fonts and PDF output need a GUI application object (offscreen in tests).
inline QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication a(argc, argv);
    return a;
}

inline std::string temp_path(const std::string& name) {
    return telvane_test::temp_path("telvane_report_tests", name);
}
using telvane_test::read_file;
inline std::string run(const std::string& cmd) {
    return telvane_test::command_output(cmd);
}

class Db : public telvane_test::SqlDb {
  public:
    explicit Db(const std::vector<std::string>& statements)
        : SqlDb("telvane_report_tests", statements) {}
    // A report generated from the SELECT, created and retrieved.
    void load(Report& r, const std::string& select, const std::string& presentation = "") {
        std::string err;
        std::string syntax = SyntaxFromSQL(tr, select, presentation, err);
        ASSERT_EQ(err, "");
        ASSERT_EQ(r.Create(syntax, err), 1) << err;
        r.SetTransObject(&tr);
        ASSERT_GE(r.Retrieve(), 0) << r.last_error();
    }
};

}  // namespace rt::report::testing

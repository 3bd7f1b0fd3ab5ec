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
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() / "telvane_report_tests";
    std::filesystem::create_directories(dir);
    return (dir / (std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" + name))
        .string();
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a command and returns its standard output.
inline std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

class Db {
  public:
    explicit Db(const std::vector<std::string>& statements) {
        path_ = temp_path("fixture.db");
        std::string err;
        EXPECT_TRUE(rt::db::Transaction::create_database(path_, &err)) << err;
        tr.DBParm = "Connectstring='DSN=" + path_ + "'";
        EXPECT_EQ(tr.Connect(), 0) << tr.SQLErrText;
        for (const auto& s : statements)
            EXPECT_EQ(tr.ExecuteImmediate(s), 0) << s << ": " << tr.SQLErrText;
        tr.Commit();
    }
    ~Db() {
        tr.Disconnect();
        std::remove(path_.c_str());
    }
    // A report generated from the SELECT, created and retrieved.
    void load(Report& r, const std::string& select, const std::string& presentation = "") {
        std::string err;
        std::string syntax = SyntaxFromSQL(tr, select, presentation, err);
        ASSERT_EQ(err, "");
        ASSERT_EQ(r.Create(syntax, err), 1) << err;
        r.SetTransObject(&tr);
        ASSERT_GE(r.Retrieve(), 0) << r.last_error();
    }
    rt::db::Transaction tr;

  private:
    std::string path_;
};

}  // namespace rt::report::testing

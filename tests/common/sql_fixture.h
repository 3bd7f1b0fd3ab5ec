#pragma once
// Helpers shared by the tests: a temp file name of this test process, a
// file's bytes, a command's output, and a small SQLite database for one test
// built from SQL through the runtime's transaction.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/db/transaction.h"

namespace telvane_test {

// A fresh path under the temp folder's `folder`; CTest runs tests as
// parallel processes, so the name carries the process id.
inline std::string temp_path(const std::string& folder, const std::string& name) {
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() / folder;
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

// Runs a shell command and returns its standard output.
inline std::string command_output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The text of a PDF file as pdftotext reads it, laid out.
inline std::string pdf_text(const std::string& path) {
    return command_output("pdftotext -layout '" + path + "' - 2>/dev/null");
}

// A database file made from `statements`, connected and committed; removed
// when the fixture goes.
class SqlDb {
  public:
    SqlDb(const std::string& folder, const std::vector<std::string>& statements) {
        path_ = temp_path(folder, "fixture.db");
        std::string err;
        EXPECT_TRUE(rt::db::Transaction::create_database(path_, &err)) << err;
        tr.DBParm = "Connectstring='DSN=" + path_ + "'";
        EXPECT_EQ(tr.Connect(), 0) << tr.SQLErrText;
        for (const auto& s : statements)
            EXPECT_EQ(tr.ExecuteImmediate(s), 0) << s << ": " << tr.SQLErrText;
        tr.Commit();
    }
    ~SqlDb() {
        tr.Disconnect();
        std::remove(path_.c_str());
    }
    SqlDb(const SqlDb&) = delete;
    SqlDb& operator=(const SqlDb&) = delete;
    const std::string& path() const { return path_; }
    rt::db::Transaction tr;

  private:
    std::string path_;
};

}  // namespace telvane_test

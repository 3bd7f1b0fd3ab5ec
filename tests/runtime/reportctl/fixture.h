#pragma once
// Helpers of the report control tests: one QApplication, a small SQLite
// database built from SQL, temp files, and the text of a PDF file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/db/transaction.h"

namespace reportctl_test {

inline QApplication& qt_app() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline std::string temp_path(const std::string& name) {
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() / "telvane_reportctl_tests";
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

inline std::string pdf_text(const std::string& path) {
    std::string out;
    std::string cmd = "pdftotext -layout '" + path + "' - 2>/dev/null";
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
    rt::db::Transaction tr;

  private:
    std::string path_;
};

}  // namespace reportctl_test

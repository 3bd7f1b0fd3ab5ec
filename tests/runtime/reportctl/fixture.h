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
#include "tests/common/sql_fixture.h"
#include "tests/runtime/ui/qt_app.h"

namespace reportctl_test {

using telvane_test::qt_app;

inline std::string temp_path(const std::string& name) {
    return telvane_test::temp_path("telvane_reportctl_tests", name);
}
using telvane_test::pdf_text;
using telvane_test::read_file;

class Db : public telvane_test::SqlDb {
  public:
    explicit Db(const std::vector<std::string>& statements)
        : SqlDb("telvane_reportctl_tests", statements) {}
};

}  // namespace reportctl_test

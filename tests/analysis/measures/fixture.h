#pragma once
// The core and analysis libraries loaded into the runtime, a fresh copy of
// the demo database connected as tran_orcl for every test, and a driver
// that acts as the user.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/demo.h"
#include "runtime/db/transaction.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"
#include "tests/common/window_fixture.h"

extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telva_win();

namespace measures_test {

// The demo database, made once per test program and copied for each test.
inline const std::string& demo_template() {
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("telva_win_measures_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string p = (dir / "demo.db").string();
        std::filesystem::remove(p);
        std::string error;
        if (!telvane_data::make_demo_database(p, {}, &error)) ADD_FAILURE() << error;
        return p;
    }();
    return path;
}

class DemoFixture : public telvane_test::WindowTest {
  protected:
    void SetUp() override {
        start_on_copy(std::filesystem::path(demo_template()).parent_path(), demo_template(),
                      {telvane_init_telvane, telvane_init_telva_win});
    }
    // The pairs of values of a SELECT of two numbers, nulls as 0.
    std::vector<std::pair<double, double>> pairs(const std::string& select) {
        std::vector<std::pair<double, double>> out;
        rt::db::Cursor c = tran->Declare(select);
        c.Open();
        rt::Value a, b;
        while (c.Fetch({&a, &b}) == 0) out.emplace_back(a.to_double(), b.to_double());
        c.Close();
        return out;
    }
    // The last box shown, as "CAPTION|TEXT".
    std::string last_box() const {
        const auto& b = driver->boxes();
        return b.empty() ? std::string() : b.back().caption + "|" + b.back().text;
    }
    std::vector<std::string> boxes_since(std::size_t from) const {
        std::vector<std::string> out;
        const auto& b = driver->boxes();
        for (std::size_t i = from; i < b.size(); ++i) out.push_back(b[i].caption + "|" + b[i].text);
        return out;
    }

    const std::string& db_path = db_file;
};

}  // namespace measures_test

/*
 * Prepares a new directory for each test, creates a database file in it and connects tran, the one
 * connection that the helpers and the test bodies share; tear-down disconnects before it removes
 * the directory.
 */
#pragma once
// A fresh database file per test, connected through a Transaction.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/db/transaction.h"

namespace rt::db::testing {

class DbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel runs apart. A parameterized test's name contains a slash,
        // so the path can be nested.
        dir_ = std::filesystem::temp_directory_path() /
               ("telvane_db_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "test.db").string();
        std::string err;
        // The directory must exist by now.
        ASSERT_TRUE(Transaction::create_database(path_, &err)) << err;
        tran.DBMS = "O72 ORACLE v7.2";
        tran.UserID = tran.LogID = "analyst";
        tran.LogPass = "secret";
        tran.DBParm = "Connectstring='DSN=" + path_ + "'";
        ASSERT_EQ(tran.Connect(), 0) << tran.SQLErrText;
    }
    void TearDown() override {
        // Tear-down also runs after a set-up that failed before connecting.
        if (tran.IsConnected()) tran.Disconnect();
        std::filesystem::remove_all(dir_);
    }
    // Runs a statement that must succeed.
    void exec(const std::string& sql, const Binds& binds = {}) {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(tran.ExecuteImmediate(sql, binds), 0) << sql << ": " << tran.SQLErrText;
    }
    // The single value of a one-row query as text; "<null>" for null.
    std::string scalar(const std::string& sql, const Binds& binds = {}) {
        rt::NString v;
        // A failure becomes text, so the caller's comparison fails and shows the reason.
        long rc = tran.SelectInto(sql, binds, {&v});
        if (rc != 0) return "<error " + std::to_string(rc) + ": " + tran.SQLErrText + ">";
        return v ? *v : "<null>";
    }

    std::filesystem::path dir_;
    std::string path_;
    Transaction tran;
};

}  // namespace rt::db::testing

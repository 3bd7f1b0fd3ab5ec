#pragma once
// The throwaway database server of the test run (scripts/pg_test_server.sh,
// started by CTest before the tests that need it), and a parametrised
// fixture that runs a test on the embedded file and on that server.

#include <gtest/gtest.h>
#ifdef TELVANE_TEST_LIBPQ
#include <libpq-fe.h>
#endif
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "runtime/db/transaction.h"
#include "runtime/testing/test_server_state.h"

namespace rt::db::testing {

// Where the test server's start wrote what the tests need; `skip` says why
// there is none.
using TestServer = rt::testing::TestServerState;
using rt::testing::read_text_file;

inline const TestServer& test_server() {
    static const TestServer server = [] {
#ifndef TELVANE_TEST_LIBPQ
        TestServer s;
        s.skip = "built without libpq (Debian package libpq-dev)";
        return s;
#else
        return rt::testing::read_test_server_state(TELVANE_PG_STATE);
#endif
    }();
    return server;
}

// Runs an administrative command on the test server's first database.
inline std::string server_admin(const std::string& db, const std::string& sql) {
#ifndef TELVANE_TEST_LIBPQ
    return "built without libpq";
#else
    const TestServer& s = test_server();
    std::string info = s.conninfo;
    if (db != "postgres") info.replace(info.find("dbname=postgres"), 15, "dbname=" + db);
    const char* keys[] = {"dbname", "user", "password", nullptr};
    const char* values[] = {info.c_str(), s.user.c_str(), s.password.c_str(), nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 1);
    std::string err;
    if (PQstatus(c) != CONNECTION_OK) {
        err = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            err = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(c);
    return err;
#endif
}

// Replaces dbname=postgres in the test server's text.
inline std::string server_text_for(const std::string& db) {
    return rt::testing::server_text_with_database(test_server().conninfo, db);
}

// Holds a lock of the whole test run (one server-side advisory lock) while
// it lives, so that only one test program builds a shared database.
class ServerLock {
  public:
    explicit ServerLock(long key) {
#ifdef TELVANE_TEST_LIBPQ
        const TestServer& s = test_server();
        const char* keys[] = {"dbname", "user", "password", nullptr};
        const char* values[] = {s.conninfo.c_str(), s.user.c_str(), s.password.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        PQclear(PQexec(conn_, ("SELECT pg_advisory_lock(" + std::to_string(key) + ")").c_str()));
#endif
    }
    ~ServerLock() {
#ifdef TELVANE_TEST_LIBPQ
        PQfinish(conn_);
#endif
    }
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;
    // Whether database `name` exists on the test server.
    bool exists(const std::string& name) {
#ifdef TELVANE_TEST_LIBPQ
        const char* v[] = {name.c_str()};
        PGresult* r = PQexecParams(conn_, "SELECT 1 FROM pg_database WHERE datname = $1", 1,
                                   nullptr, v, nullptr, nullptr, 0);
        bool found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        PQclear(r);
        return found;
#else
        (void)name;
        return false;
#endif
    }

  private:
#ifdef TELVANE_TEST_LIBPQ
    PGconn* conn_ = nullptr;
#endif
};

// A new database on the test server with the server's dialect script in it,
// or a copy of `from`; "" or the error.
inline std::string create_server_database(const std::string& name, const std::string& from = "") {
    std::string err = server_admin(
        "postgres", "CREATE DATABASE " + name + (from.empty() ? "" : " TEMPLATE " + from));
    if (!err.empty() || !from.empty()) return err;
    return server_admin(
        name, read_text_file(std::filesystem::path(TELVANE_SOURCE_DIR) / "data/sql/server.sql"));
}

enum class Driver { Embedded, Server };

inline std::string driver_name(const ::testing::TestParamInfo<Driver>& info) {
    return info.param == Driver::Embedded ? "Embedded" : "Server";
}

// A fresh database per test on the driver of the parameter: a new file, or a
// new database on the test server with the server's dialect script in it.
class DriverTest : public ::testing::TestWithParam<Driver> {
  protected:
    void SetUp() override {
        tran.DBMS = "O72 ORACLE v7.2";
        if (GetParam() == Driver::Embedded) {
            dir_ = std::filesystem::temp_directory_path() /
                   ("telvane_db_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
            std::string path = (dir_ / "test.db").string();
            std::string err;
            ASSERT_TRUE(Transaction::create_database(path, &err)) << err;
            tran.UserID = tran.LogID = "analyst";
            tran.LogPass = "secret";
            tran.DBParm = "Connectstring='DSN=" + path + "'";
        } else {
            const TestServer& s = test_server();
            if (!s.skip.empty()) GTEST_SKIP() << "database server: " << s.skip;
            static std::atomic<int> counter{0};
            db_ = "tv_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
            ASSERT_EQ(create_server_database(db_), "");
            std::string info = server_text_for(db_);
            tran.UserID = tran.LogID = s.user;
            tran.LogPass = s.password;
            tran.DBParm = "Connectstring='DSN=" + info + "'";
        }
        ASSERT_EQ(tran.Connect(), 0) << tran.SQLErrText;
    }
    void TearDown() override {
        if (tran.IsConnected()) tran.Disconnect();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        if (!db_.empty()) server_admin("postgres", "DROP DATABASE " + db_ + " WITH (FORCE)");
    }
    bool on_server() const { return GetParam() == Driver::Server; }
    // Connects another transaction to the same database with the same login.
    void same_login(Transaction& other) const {
        other.DBParm = tran.DBParm;
        other.LogID = tran.LogID;
        other.LogPass = tran.LogPass;
    }
    // A missing table or column, in the file's words or Oracle's.
    static bool no_such(const std::string& text, const std::string& what) {
        const char* ora = what == "table" ? "ORA-00942" : "ORA-00904";
        return text.find("no such " + what) != std::string::npos ||
               text.find(ora) != std::string::npos;
    }
    void exec(const std::string& sql, const Binds& binds = {}) {
        ASSERT_EQ(tran.ExecuteImmediate(sql, binds), 0) << sql << ": " << tran.SQLErrText;
    }
    std::string scalar(const std::string& sql, const Binds& binds = {}) {
        rt::NString v;
        long rc = tran.SelectInto(sql, binds, {&v});
        if (rc != 0) return "<error " + std::to_string(rc) + ": " + tran.SQLErrText + ">";
        return v ? *v : "<null>";
    }

    std::filesystem::path dir_;
    std::string db_;
    Transaction tran;
};

#define TELVANE_BOTH_DRIVERS(suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Drivers, suite,                                                                            \
        ::testing::Values(::rt::db::testing::Driver::Embedded, ::rt::db::testing::Driver::Server), \
        ::rt::db::testing::driver_name)

}  // namespace rt::db::testing

// The frequency and prepared-table windows used by other processes, each a
// user with a connection of its own (tests/analysis/frequency/
// analysis_user.cpp), on a database file and on the test server: a saved
// result outlives a program killed right after it was shown, and several
// users making temporary tables at once all get their results.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/demo.h"
#include "runtime/db/transaction.h"
#include "tests/data/fixtures.h"
#include "tests/runtime/db/server_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using rt::db::testing::Driver;

// A user's process: its stdin to let it go, its stdout to hear from it.
class User {
  public:
    User(const std::string& dsn, const std::string& login, const std::string& mode,
         const std::string& arg) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        const std::string program = std::string(TELVANE_BIN_DIR) + "/telva_win_user";
        std::vector<std::string> args = {program, dsn, login, mode, arg};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~User() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (to_ >= 0) ::close(to_);
        if (from_ >= 0) ::close(from_);
    }
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    bool started() const { return pid_ > 0; }
    void go() { (void)!::write(to_, "go\n", 3); }
    // What it printed until its first line ended (or it ended, or the time
    // ran out).
    std::string first_line(std::chrono::seconds limit = std::chrono::seconds(120)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (output_.find('\n') == std::string::npos && read_some(end)) {
        }
        return output_.substr(0, output_.find('\n'));
    }
    // Waits for the end; its exit status, or -1 when it did not exit.
    int wait(std::string& output) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (read_some(end)) {
        }
        output = output_;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill_hard() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    bool read_some(std::chrono::steady_clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{from_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(from_, buf, sizeof buf);
        if (n <= 0) return false;
        output_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string output_;
};

// A demo database of its own per test: a file in a folder of the test's
// own, or a copy of the demo database on the test server.
class Users : public ::testing::TestWithParam<Driver> {
  protected:
    void SetUp() override {
        if (GetParam() == Driver::Embedded) {
            std::string tmpl = (fs::temp_directory_path() / "telva_win_users_XXXXXX").string();
            ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
            dir_ = tmpl;
            dsn_ = (dir_ / "demo.db").string();
            telvane_data::DemoOptions opt;
            opt.schools = 60;
            std::string error;
            ASSERT_TRUE(telvane_data::make_demo_database(dsn_, opt, &error)) << error;
            login_ = "analyst";
        } else {
            std::string why;
            const std::string from = telvane_data_test::server_template_db(why);
            if (from.empty()) GTEST_SKIP() << "database server: " << why;
            static std::atomic<int> counter{0};
            db_ = "tv_users_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
            ASSERT_EQ(rt::db::testing::create_server_database(db_, from), "");
            dsn_ = rt::db::testing::server_text_for(db_);
            login_ = rt::db::testing::test_server().user;
            // The users' password goes through their environment, never
            // their command line.
            ::setenv("TELVANE_USER_PASSWORD", rt::db::testing::test_server().password.c_str(), 1);
        }
        tran.DBParm = "Connectstring='DSN=" + dsn_ + "'";
        tran.LogID = login_;
        if (const char* p = std::getenv("TELVANE_USER_PASSWORD")) tran.LogPass = p;
        ASSERT_EQ(tran.Connect(), 0) << tran.SQLErrText;
    }
    void TearDown() override {
        if (tran.IsConnected()) tran.Disconnect();
        ::unsetenv("TELVANE_USER_PASSWORD");
        if (!dir_.empty()) fs::remove_all(dir_);
        if (!db_.empty())
            rt::db::testing::server_admin("postgres", "DROP DATABASE " + db_ + " WITH (FORCE)");
    }
    long long number(const std::string& select) {
        long long n = -1;
        if (tran.SelectInto(select, {}, {&n}) != 0)
            ADD_FAILURE() << select << ": " << tran.SQLErrText;
        return n;
    }

    fs::path dir_;
    std::string db_, dsn_, login_;
    rt::db::Transaction tran;
};

// Killed right after the window showed its saved result, the program leaves
// the table, its rows and its register row behind; and while it still runs,
// it holds no lock that keeps another user from writing.
TEST_P(Users, ASavedResultOutlivesAProgramKilledRightAfterIt) {
    struct Case {
        const char* mode;
        const char* name;
        std::string rows_in_it;  // what the saved rows must count
    };
    const Case cases[] = {
        {"one-way", "KEPT1", "SELECT 2 FROM DUAL"},  // two ranges
        {"two-way", "KEPT2", "SELECT 4 FROM DUAL"},  // two by two ranges
        {"prepare", "KEPT3",
         "SELECT count(*) FROM (SELECT SCHMGT, RURURB FROM B_GEN_MAST WHERE SCHMGT IS NOT NULL AND "
         "RURURB IS NOT NULL GROUP BY SCHMGT, RURURB) X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        User user(dsn_, login_, c.mode, c.name);
        ASSERT_TRUE(user.started());
        user.go();
        ASSERT_EQ(user.first_line(), "saved");

        rt::db::Transaction other;
        other.DBParm = tran.DBParm;
        other.LogID = tran.LogID;
        other.LogPass = tran.LogPass;
        other.busy_timeout_ms = 1000;
        ASSERT_EQ(other.Connect(), 0) << other.SQLErrText;
        EXPECT_EQ(other.ExecuteImmediate("INSERT INTO TBL (TAB_NAME, CRE_DATE) VALUES (' OTHER', "
                                         "SYSDATE)"),
                  0)
            << other.SQLErrText;
        EXPECT_EQ(other.Commit(), 0) << other.SQLErrText;
        other.Disconnect();

        user.kill_hard();
        EXPECT_EQ(number(std::string("SELECT count(*) FROM ") + c.name), number(c.rows_in_it));
        EXPECT_GT(number(std::string("SELECT count(*) FROM ") + c.name), 0);
        EXPECT_EQ(
            number(std::string("SELECT count(*) FROM TBL WHERE TAB_NAME = ' ") + c.name + "'"), 1);
        tran.Commit();
    }
}

// Eight users making ten frequencies each at the same time: every one finds
// a free temporary name, whichever way its database says that a name was
// taken first by another user, and nothing is left behind.
TEST_P(Users, EightUsersMakingTemporaryTablesAtOnceAllGetTheirResults) {
    constexpr int kUsers = 8, kEach = 10;
    std::vector<std::unique_ptr<User>> users;
    for (int u = 0; u < kUsers; ++u) {
        users.push_back(std::make_unique<User>(dsn_, login_, "temporaries", std::to_string(kEach)));
        ASSERT_TRUE(users.back()->started());
    }
    for (auto& u : users) u->go();
    for (int u = 0; u < kUsers; ++u) {
        std::string output;
        EXPECT_EQ(users[u]->wait(output), 0) << "user " << u << ": " << output;
        EXPECT_EQ(output, "done " + std::to_string(kEach) + " 0\n") << "user " << u;
    }
    EXPECT_EQ(number("SELECT count(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME LIKE 'K%' AND "
                     "LENGTH(TABLE_NAME) <= 4"),
              0);
}

TELVANE_BOTH_DRIVERS(Users);

}  // namespace

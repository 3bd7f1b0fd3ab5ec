#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QStatusTipEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/session.h"
#include "runtime/base/error.h"
#include "runtime/db/transaction.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"
#include "tests/common/qt_menu.h"

extern "C" void telvane_init_telvane();

using namespace telvane_host;

namespace {

struct Opened {
    std::string cls, parm;
};
// Shared by the open handlers and the tests, in order of opening. SetUp empties it, so an index
// such as opened()[1] counts from the start of the current test.
std::vector<Opened>& opened() {
    static std::vector<Opened> v;
    return v;
}

// Registered under the names of real windows, so that opening one needs none of their data. The
// handler reads the string parameter while the open event runs, and holds its own copy of the
// class name because it outlives the constructor's argument.
class StandIn : public rt::Window {
  public:
    explicit StandIn(std::string cls) {
        on("open", [cls] { opened().push_back({cls, rt::message().StringParm}); });
    }
};

class Failing : public rt::Window {
  public:
    // Raises a runtime error from inside an event handler, the route by which the system error
    // window is reached in the test below.
    Failing() {
        add<rt::CommandButton>("cb_fail")->on("clicked",
                                              [] { rt::throw_index_out_of_bounds(7, 3); });
    }
};

// Asked for afresh at each use: the shared transaction is null once the application has ended, so
// a kept pointer would dangle.
rt::db::Transaction* tran() {
    return rt::shared_transaction();
}

class HostFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Class registration belongs to the process, not to a test, and the fixture counts on it
        // outlasting reset_runtime(). Everything after this block is done again for each test.
        static bool once = false;
        if (!once) {
            telvane_init_telvane();
            register_host_windows();
            for (const char* cls : {"w_check", "w_fre_calc_rep"})
                rt::register_window(cls, [c = std::string(cls)] {
                    // Built by hand because StandIn needs the class name, which the template form
                    // of register_window used for Failing has no way to pass.
                    return std::unique_ptr<rt::Window>(new StandIn(c));
                });
            rt::register_window<Failing>("w_failing");
            once = true;
        }
        rt::testing::reset_runtime();
        options() = Options{};
        opened().clear();
        // CTest runs every test as its own process, in parallel: each needs a file of its own.
        db = ::testing::TempDir() + "host_test_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
             std::to_string(::getpid()) + ".db";
        std::remove(db.c_str());
        ASSERT_TRUE(rt::db::Transaction::create_database(db));
        driver = std::make_unique<rt::testing::Driver>();
    }
    // The order matters: the driver goes before the runtime it acts on, the application after the
    // reset, and the files last, when nothing should still have them open. `app` is null in tests
    // that never call start().
    void TearDown() override {
        driver.reset();
        rt::testing::reset_runtime();
        app.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
    }
    // Options have to be set before this call. Running the posted work lets a test find the first
    // windows as soon as it returns.
    void start() {
        app = rt::create_application("vorn2000_telvane");
        ASSERT_NE(app, nullptr);
        rt::start_application(*app);
        driver->run_posted();
    }
    std::string db;
    std::unique_ptr<rt::testing::Driver> driver;
    std::unique_ptr<rt::Application> app;
};

}  // namespace

TEST(HostOptions, ParsesTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string db, open;
        // Tells an --open without a parameter from one that has it.
        std::optional<std::string> parm;
    } cases[] = {
        {{}, true, "", "", std::nullopt},
        {{"--db", "/x.db"}, true, "/x.db", "", std::nullopt},
        {{"--db", "/x.db", "--open", "w_check"}, true, "/x.db", "w_check", std::nullopt},
        {{"--open", "w_fre_calc_rep", "QDT_2 T A B 1", "--db", "/y.db"},
         true,
         "/y.db",
         "w_fre_calc_rep",
         "QDT_2 T A B 1"},
        {{"--open", "w_vargen", ""}, true, "", "w_vargen", ""},
        {{"--db"}, false, "", "", std::nullopt},
        {{"--open"}, false, "", "", std::nullopt},
        {{"--open", "--db", "/x.db"}, false, "", "", std::nullopt},
        {{"--verbose"}, false, "", "", std::nullopt},
    };
    // For a refused line only the error message is checked, not what was left in the options.
    // "--open --db /x.db" is refused because an option stands where the window name belongs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "<none>" : c.args.front());
        Options o;
        std::string error;
        EXPECT_EQ(parse_options(c.args, o, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(o.db_path, c.db);
        EXPECT_EQ(o.open_name, c.open);
        EXPECT_EQ(o.open_parm, c.parm);
    }
}

TEST_F(HostFixture, ConnectKeepsThePasswordOutOfEverything) {
    start();
    std::string error;
    ASSERT_TRUE(connect_database(db, "analyst", "secret", error)) << error;
    ASSERT_NE(tran(), nullptr);
    EXPECT_TRUE(tran()->IsConnected());
    // The whole string is compared, so a password or user name added to it would fail here.
    EXPECT_EQ(tran()->DBParm, "Connectstring='DSN=" + db + "'");
    EXPECT_EQ(tran()->UserID, "analyst");
    EXPECT_EQ(tran()->LogPass, "");
    EXPECT_EQ(rt::globals().text("cnt_string"), db);
    EXPECT_EQ(rt::globals().text("usr_pass"), "");
}

TEST_F(HostFixture, ConnectFailuresGiveAReason) {
    start();
    // The second path lies in a folder that does not exist, so no file can be made there. The
    // third holds a single quote, the mark that delimits the Connectstring value in DBParm.
    const std::string bad[] = {"", ::testing::TempDir() + "missing/none.db", "/tmp/it's.db"};
    for (const std::string& path : bad) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(connect_database(path, "u", "p", error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(tran()->IsConnected());
    }
}

TEST_F(HostFixture, StartWindowRetriesAfterAFailedConnection) {
    start();
    ASSERT_NE(rt::instance("w_splash"), nullptr);
    driver->type("w_splash.sle_database", ::testing::TempDir() + "missing/none.db");
    driver->type("w_splash.sle_user", "analyst");
    driver->type("w_splash.sle_password", "secret");
    driver->click("w_splash.cb_connect");
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "Telvane");
    // Only the start of the text is fixed, since the reason follows it; rfind with position 0
    // tests for a prefix.
    EXPECT_EQ(driver->boxes()[0].text.rfind("The database could not be opened:\n", 0), 0u);
    EXPECT_EQ(driver->boxes()[0].text.find("secret"), std::string::npos);
    EXPECT_NE(rt::instance("w_splash"), nullptr);
    EXPECT_EQ(rt::instance("w_frame"), nullptr);
    // The password field does not keep what was typed.
    EXPECT_EQ(rt::instance("w_splash")->control("sle_password")->Text(), "");

    // Just the path is typed again. The user name is still in its field, as the UserID check at
    // the end shows, while the password is now blank. The box count staying at 1 means the second
    // attempt raised no message.
    driver->type("w_splash.sle_database", db);
    driver->click("w_splash.cb_connect");
    EXPECT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(rt::instance("w_splash"), nullptr);
    EXPECT_NE(rt::instance("w_frame"), nullptr);
    EXPECT_TRUE(tran()->IsConnected());
    EXPECT_EQ(tran()->UserID, "analyst");
}

TEST_F(HostFixture, DbOptionConnectsWithoutTheStartWindowAndOpensTheNamedWindow) {
    options().db_path = db;
    options().open_name = "w_fre_calc_rep";
    options().open_parm = "QDT_2 K1 A B 1";
    start();
    EXPECT_EQ(rt::instance("w_splash"), nullptr);
    ASSERT_NE(rt::instance("w_frame"), nullptr);
    EXPECT_TRUE(tran()->IsConnected());
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].cls, "w_fre_calc_rep");
    EXPECT_EQ(opened()[0].parm, "QDT_2 K1 A B 1");
    EXPECT_TRUE(driver->boxes().empty());
}

TEST_F(HostFixture, LauncherListsRegisteredWindowsAndAsksTheReportParameter) {
    options().db_path = db;
    start();
    auto* list = driver->control_as<rt::ListBox>("w_frame.lb_windows");
    ASSERT_NE(list, nullptr);
    // The launcher shows titles, not class names, and only for windows it knows: w_failing is
    // registered too but is not listed.
    EXPECT_EQ(list->items(), (std::vector<std::string>{"Frequency Report...", "Prepare Table"}));

    driver->pick("w_frame.lb_windows", "Prepare Table");
    driver->click("w_frame.cb_open");
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].cls, "w_check");

    // Cancelled: nothing opens.
    driver->on_modal("w_launch_parm",
                     [&](rt::Window&) { driver->click("w_launch_parm.cb_cancel"); });
    driver->dblclick("w_frame.lb_windows", "Frequency Report...");
    // Still the one entry from Prepare Table, so the cancelled report added nothing.
    EXPECT_EQ(opened().size(), 1u);

    // Set before the double click, because the parameter window is modal: the click does not
    // return until this handler has closed it.
    driver->on_modal("w_launch_parm", [&](rt::Window&) {
        driver->type("w_launch_parm.sle_parm", "QDT_1 K2 A B C 2");
        driver->click("w_launch_parm.cb_ok");
    });
    driver->dblclick("w_frame.lb_windows", "Frequency Report...");
    ASSERT_EQ(opened().size(), 2u);
    EXPECT_EQ(opened()[1].cls, "w_fre_calc_rep");
    EXPECT_EQ(opened()[1].parm, "QDT_1 K2 A B C 2");
}

TEST_F(HostFixture, SystemErrorWindowShowsTheErrorObject) {
    options().db_path = db;
    start();
    ASSERT_NE(driver->open("w_failing"), nullptr);
    driver->click("w_failing.cb_fail");
    rt::Window* w = rt::instance("w_system_error");
    ASSERT_NE(w, nullptr);
    // The window is compared with the error object itself, so the test does not depend on the
    // wording or number of the error.
    const rt::ErrorObject& e = rt::error();
    EXPECT_EQ(w->control("st_number")->Text(), std::to_string(e.Number));
    EXPECT_NE(e.Number, 0);
    EXPECT_EQ(w->control("st_text")->Text(), e.Text);
    EXPECT_FALSE(e.Text.empty());
    EXPECT_EQ(w->control("st_event")->Text(), e.ObjectEvent);
    driver->click("w_system_error.cb_ok");
    EXPECT_EQ(rt::instance("w_system_error"), nullptr);
    // Acknowledging the error closes only its window; the application goes on with its frame open.
    EXPECT_FALSE(rt::halted());
    EXPECT_NE(rt::instance("w_frame"), nullptr);
}

TEST_F(HostFixture, ClosingTheFrameEndsTheApplication) {
    options().db_path = db;
    start();
    ASSERT_NE(rt::instance("w_frame"), nullptr);
    driver->close("w_frame");
    EXPECT_TRUE(rt::halted());
    EXPECT_EQ(tran(), nullptr);
}

// Exit on the frame's menu bar, through Qt's own menu bar: the frame and the
// windows it closes outlive Qt's event.
TEST_F(HostFixture, ExitOnTheFramesMenuBarEndsTheApplication) {
    options().db_path = db;
    start();
    rt::Window* frame = rt::instance("w_frame");
    ASSERT_NE(frame, nullptr);
    // A QPointer turns null when its widget is destroyed, so it can be asked about the frame after
    // the close without touching freed memory.
    QPointer<QWidget> qt_frame = frame->widget();
    // The answer has to be waiting before Exit is chosen, since the question is asked during that
    // call.
    driver->answer(1);  // Yes, exit
    ASSERT_TRUE(telvane_test::choose_in_qt_menu(*frame, "m_exit"));
    EXPECT_TRUE(rt::halted());
    EXPECT_EQ(rt::instance("w_frame"), nullptr);
    // The runtime's window is already gone, but its Qt widget waits for a deferred delete, because
    // Qt is still inside the widget's own menu event when the frame closes. No event loop runs
    // here, so the next line delivers the deletion by hand.
    EXPECT_FALSE(qt_frame.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(qt_frame.isNull());
}

TEST_F(HostFixture, PleaseWaitWindowShowsItsParameter) {
    // Needs no start(): the window only shows the string it was opened with.
    rt::Window* w = driver->open("w_message", "Re-generating query...");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->control("st_message")->Text(), "Re-generating query...");
}

TEST_F(HostFixture, ClosingTheStartWindowWithoutConnectingEndsTheProgram) {
    start();
    ASSERT_NE(rt::instance("w_splash"), nullptr);
    driver->close("w_splash");
    EXPECT_TRUE(rt::halted());
    EXPECT_EQ(tran(), nullptr);
}

TEST_F(HostFixture, OpenOptionNamingNoWindowSaysSo) {
    options().db_path = db;
    options().open_name = "w_nothing";
    start();
    // A wrong window name is not fatal: the connection and the frame come up as usual, and a
    // message names the window.
    EXPECT_NE(rt::instance("w_frame"), nullptr);
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].text, "There is no window named w_nothing.");
}

// Qt follows every menu highlight with a status tip of its own (empty for our
// actions); it must not wipe the entry's microhelp, and once no menu is open
// the frame shows its resting text again.
TEST_F(HostFixture, FrameKeepsTheMicrohelpAgainstQtStatusTips) {
    options().db_path = db;
    start();
    rt::Window* frame = rt::instance("w_frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->MicroHelp(), "Ready");
    ASSERT_TRUE(driver->highlight("w_frame", "m_exit"));
    EXPECT_EQ(frame->MicroHelp(), "Returns to O.S.");
    // With no menu open, a status tip means the menu has gone.
    QStatusTipEvent tip{QString()};
    // sendEvent delivers at once, so the text can be checked on the next line without running an
    // event loop.
    QCoreApplication::sendEvent(frame->widget(), &tip);
    EXPECT_EQ(frame->MicroHelp(), "Ready");
}

namespace {

// Makes a file unwritable even for root (whose writes file modes do not
// stop): the immutable flag where the file system has one. False when the
// file could not be made read-only here.
bool make_read_only(const std::string& path, bool on) {
    ::chmod(path.c_str(), on ? 0444 : 0644);
    // For an ordinary user the file mode is enough. Root goes on to the immutable flag.
    if (::geteuid() != 0) return true;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first so that only the immutable bit changes and the file's other
    // attributes stay as they are.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Where root cannot make a file immutable (a file system without the flag),
// the test runs as nobody for a while: real and effective ids, with root kept
// as the saved id so that the test can come back.
class AsNobody {
  public:
    AsNobody() {
        const uid_t nobody = 65534;
        // The group goes first: once the user id is no longer root, the process may not change its
        // group. The third argument keeps 0 as the saved id.
        ok_ = ::setresgid(nobody, nobody, 0) == 0 && ::setresuid(nobody, nobody, 0) == 0;
    }
    ~AsNobody() {
        // The reverse order, as the user id must be root again before the group can be set.
        // Failing to come back would leave the rest of the process with the wrong rights, so it
        // aborts.
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0) std::abort();
    }
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

}  // namespace

TEST_F(HostFixture, ReadOnlyDatabaseOpensWithANotice) {
    std::optional<AsNobody> nobody;
    // False means root's writes could not be stopped by the file itself, so the rights of the
    // process are lowered instead. An ordinary user never gets here, which the first assertion
    // confirms.
    if (!make_read_only(db, true)) {
        ASSERT_EQ(::geteuid(), 0u) << "a user's own read-only file";
        nobody.emplace();
        ASSERT_TRUE(nobody->ok()) << "cannot give up the rights of root";
    }
    options().db_path = db;
    start();
    // Asked while the file is still unwritable, but asserted only after the restoring below: a
    // failed ASSERT leaves the test at once and would skip it.
    const bool read_only = database_is_read_only(db);
    // Root's rights come back before the file is restored, since nobody does not own it and may
    // not change its mode.
    nobody.reset();
    make_read_only(db, false);
    ASSERT_TRUE(read_only);
    ASSERT_NE(rt::instance("w_frame"), nullptr);
    EXPECT_TRUE(tran()->IsConnected());
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "Telvane");
    EXPECT_EQ(driver->boxes()[0].text, kReadOnlyNotice);
    // The same call now answers false, so it reports the present state of the file and not the one
    // found at connecting.
    EXPECT_FALSE(database_is_read_only(db));
}

#include <cstdio>
#include <string>

#include "fixtures.h"
#include "runtime/base/error.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/controls.h"

using core_test::CoreFixture;
using core_test::opened;

namespace {

// Looked up afresh on each call, so a test sees null once the close event has destroyed the
// transaction.
rt::db::Transaction* tran() {
    return rt::shared_transaction();
}

}  // namespace

TEST_F(CoreFixture, CreateAndOpenMakeTheGlobalsAndTheTransaction) {
    rt::Application& a = start();
    EXPECT_EQ(a.AppName, "vorn2000_telvane");
    for (const char* name : {"cnt_string", "usr_name", "usr_pass", "gmodname", "gdwselstatmt",
                             "present_style", "present_border", "present_color"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(rt::globals().has(name));
        // An empty string and null are different values here, and the connect string depends on
        // which one cnt_string holds.
        const rt::Value v = rt::globals().get(name);
        EXPECT_FALSE(v.is_null());
        EXPECT_EQ(v.to_string(), "");
    }
    EXPECT_NE(rt::globals().object<rt::MessageObject>("message"), nullptr);
    EXPECT_NE(rt::globals().object<rt::ErrorObject>("error"), nullptr);
    EXPECT_NE(rt::globals().object<rt::db::Transaction>("sqlca"), nullptr);
    EXPECT_NE(rt::globals().object<rt::db::StagingArea>("sqlsa"), nullptr);

    ASSERT_NE(tran(), nullptr);
    // The shared transaction must be an object of its own, not another name for sqlca.
    EXPECT_NE(tran(), rt::globals().object<rt::db::Transaction>("sqlca"));
    EXPECT_EQ(tran()->DBMS, "O72 ORACLE v7.2");
    EXPECT_EQ(tran()->ServerName, "");
    EXPECT_EQ(tran()->UserID, "");
    EXPECT_EQ(tran()->LogID, "");
    EXPECT_EQ(tran()->LogPass, "");
    // An empty server name still yields a connect string, with nothing after DSN=; a null one
    // yields none at all.
    EXPECT_EQ(tran()->DBParm, "Connectstring='DSN='");
    EXPECT_FALSE(tran()->IsConnected());
    // The open event's last step: the start window, without a parameter.
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].cls, "w_splash");
    EXPECT_EQ(opened()[0].parm, "");
}

TEST_F(CoreFixture, OpenCopiesTheConnectionGlobalsOfThatMoment) {
    rt::globals().set("cnt_string", "/data/stats.db");
    rt::globals().set("usr_name", "analyst");
    rt::globals().set("usr_pass", "pw");
    start();
    ASSERT_NE(tran(), nullptr);
    EXPECT_EQ(tran()->ServerName, "/data/stats.db");
    EXPECT_EQ(tran()->DBParm, "Connectstring='DSN=/data/stats.db'");
    // The one global usr_name fills both UserID and LogID.
    EXPECT_EQ(tran()->UserID, "analyst");
    EXPECT_EQ(tran()->LogID, "analyst");
    EXPECT_EQ(tran()->LogPass, "pw");
    // Later changes of the globals do not reach the transaction.
    rt::globals().set("usr_name", "other");
    rt::globals().set("cnt_string", "/elsewhere.db");
    EXPECT_EQ(tran()->UserID, "analyst");
    EXPECT_EQ(tran()->LogID, "analyst");
    EXPECT_EQ(tran()->DBParm, "Connectstring='DSN=/data/stats.db'");
}

TEST_F(CoreFixture, NullServerGlobalLeavesNoConnectString) {
    // A default-made Value is null, and DBParm then ends up empty instead of as
    // Connectstring='DSN='.
    rt::globals().set("cnt_string", rt::Value());
    start();
    ASSERT_NE(tran(), nullptr);
    EXPECT_EQ(tran()->DBParm, "");
    EXPECT_EQ(tran()->ServerName, "");
}

TEST_F(CoreFixture, CloseOnANeverConnectedTransactionShowsNothingAndDestroysIt) {
    rt::Application& a = start();
    ASSERT_NE(tran(), nullptr);
    a.TriggerEvent("close");
    EXPECT_EQ(tran(), nullptr);
    EXPECT_TRUE(driver->boxes().empty());
    // A second close (nothing left to destroy) is harmless.
    a.TriggerEvent("close");
    // The destroy event, not close, is followed by the check that sqlca and message are gone from
    // the globals.
    a.TriggerEvent("destroy");
    EXPECT_EQ(rt::globals().object<rt::db::Transaction>("sqlca"), nullptr);
    EXPECT_EQ(rt::globals().object<rt::MessageObject>("message"), nullptr);
}

TEST_F(CoreFixture, CloseDisconnectsAConnectedTransaction) {
    const std::string path = ::testing::TempDir() + "core_close.db";
    // The file name is fixed, so a file left by an interrupted run is cleared first.
    std::remove(path.c_str());
    ASSERT_TRUE(rt::db::Transaction::create_database(path));
    rt::globals().set("cnt_string", path);
    rt::Application& a = start();
    // The open event only fills in the transaction; the test connects it, through the DBParm built
    // from cnt_string.
    ASSERT_EQ(tran()->Connect(), 0) << tran()->SQLErrText;
    ASSERT_TRUE(tran()->IsConnected());
    a.TriggerEvent("close");
    EXPECT_EQ(tran(), nullptr);
    std::remove(path.c_str());
}

// A window whose button fails the way a script does.
class Failing : public rt::Window {
  public:
    Failing() {
        auto* b = add<rt::CommandButton>("cb_fail");
        b->on("clicked", [] { rt::throw_division_by_zero(); });
    }
};

TEST_F(CoreFixture, RuntimeErrorOpensTheSystemErrorWindowAndTheProgramGoesOn) {
    start();
    rt::register_window<Failing>("w_failing");
    ASSERT_NE(driver->open("w_failing"), nullptr);
    // Drops the w_splash entry logged by start(), so the count below covers the error window
    // alone.
    opened().clear();
    EXPECT_TRUE(driver->click("w_failing.cb_fail"));
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].cls, "w_system_error");
    EXPECT_EQ(driver->errors().size(), 1u);
    EXPECT_FALSE(rt::halted());
    EXPECT_TRUE(rt::IsValid(rt::instance("w_failing")));
    // The window still answers the user.
    EXPECT_TRUE(driver->click("w_failing.cb_fail"));
    // The driver's error list grows, so the second failing click brings it to 2.
    EXPECT_EQ(driver->errors().size(), 2u);
}

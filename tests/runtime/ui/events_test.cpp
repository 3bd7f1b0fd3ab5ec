// Events by name: TriggerEvent at once, PostEvent after the current event,
// and runtime errors that reach systemerror while the program goes on.

#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/base/error.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"
#include "tests/runtime/ui/qt_app.h"

namespace {

// Checks how the runtime dispatches named events, reports errors, calls global functions and keeps
// globals. Handlers append to g_log and tests compare the whole vector, so a missing, extra or
// misplaced step fails. EventsTest registers w_events, clears the log and installs an application
// whose systemerror handler copies the error into seen; TearDown resets the runtime state that
// lives outside the fixture. Opening w_events already writes to the log, so tests that look at one
// click clear it first.
std::vector<std::string> g_log;

// The open handler mixes queued and immediate events. It queues ue_first and ue_second, runs
// ue_now on the spot, and ends; then ue_first runs and queues ue_third behind the waiting
// ue_second, which gives the order first, second, third.
class w_events : public rt::Window {
  public:
    w_events() {
        cb_go = add<rt::CommandButton>("cb_go");
        // User events have to be declared before the on() calls below, because on() throws for a
        // name the object does not know.
        declare_events({"ue_first", "ue_second", "ue_third", "ue_now", "ue_fail"});
        on("open", [this] {
            g_log.push_back("open begins");
            PostEvent("ue_first");
            PostEvent("Ue_Second");
            TriggerEvent("UE_NOW");
            g_log.push_back("open ends");
        });
        on("ue_first", [this] {
            g_log.push_back("first");
            PostEvent("ue_third");  // posted from a posted event: after the second
        });
        on("ue_second", [] { g_log.push_back("second"); });
        on("ue_third", [] { g_log.push_back("third"); });
        on("ue_now", [] { g_log.push_back("now"); });
        // The captured this is the window, so ue_fail is triggered on w_events and not on the
        // button; the error object then names the window as its Object.
        cb_go->on("clicked", [this] {
            g_log.push_back("clicked begins");
            TriggerEvent("ue_fail");
            g_log.push_back("clicked goes on");  // must not run: the script stops
        });
        on("ue_fail", [] {
            // Integer division by zero is undefined behaviour in C++ and raises no exception, so
            // the script tests the divisor and throws itself.
            long zero = 0;
            if (zero == 0) rt::throw_division_by_zero();
        });
    }
    rt::CommandButton* cb_go;
};

// TearDown runs before the members are destroyed, so the runtime is reset while app, whose address
// it was given, still exists.
class EventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        telvane_test::qt_app();
        rt::register_window<w_events>("w_events");
        g_log.clear();
        app.on("systemerror", [this] {
            g_log.push_back("systemerror");
            seen = rt::error();
        });
        rt::set_application(&app);
    }
    void TearDown() override { rt::testing::reset_runtime(); }
    rt::Application app{"test_app"};
    rt::ErrorObject seen;
    rt::testing::Driver driver;
};

TEST_F(EventsTest, PostedEventsRunAfterTheCurrentEventInPostingOrder) {
    ASSERT_TRUE(driver.open("w_events"));
    EXPECT_EQ(g_log, (std::vector<std::string>{"open begins", "now", "open ends", "first", "second",
                                               "third"}));
}

// An unknown event gives -1 from both calls. A handler's value comes back through TriggerEvent (21
// gives 42); a handler without one gives 1 there, while call_event shows the bare null result.
TEST_F(EventsTest, UnknownEventAndHandlerResults) {
    rt::Object o("o");
    EXPECT_EQ(o.TriggerEvent("nothing").to_int(), -1);
    EXPECT_EQ(o.PostEvent("nothing"), -1);
    o.declare_events({"ue_value", "ue_void"});
    o.on("ue_value", [](rt::Args& a) { return a.at(0).to_int() * 2; });
    o.on("ue_void", [] {});
    EXPECT_EQ(o.TriggerEvent("UE_VALUE", {21}).to_int(), 42);
    EXPECT_EQ(o.TriggerEvent("ue_void").to_int(), 1);
    EXPECT_TRUE(o.call_event("ue_void").is_null());
}

// A handler is registered only under an event its object can have: one the
// runtime raises for that kind of object, or a user event the object
// declared. Any other name would never run, so registering it throws and
// names the event, as binding a wrong control does.
TEST_F(EventsTest, UnknownEventNameIsRefusedWhereItIsRegistered) {
    rt::Window w;
    auto* cb = w.add<rt::CommandButton>("cb_ok");
    auto* lb = w.add<rt::ListBox>("lb_1");
    auto* sle = w.add<rt::SingleLineEdit>("sle_1");
    struct Case {
        rt::Object* object;
        const char* event;
        bool taken;
    };
    const Case cases[] = {
        {cb, "clicked", true},       {cb, "CLICKED", true},
        {cb, "getfocus", true},      {cb, "clikced", false},
        {cb, "modified", false},     {lb, "selectionchanged", true},
        {lb, "doubleclicked", true}, {lb, "clicked", false},
        {sle, "modified", true},     {sle, "selectionchanged", false},
        {&w, "open", true},          {&w, "closequery", true},
        {&w, "ue_postopen", false},  {&w, "opne", false},
        {&app, "systemerror", true}, {&app, "clicked", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object->name() + "." + c.event);
        EXPECT_EQ(c.object->knows_event(c.event), c.taken);
        if (c.taken) {
            EXPECT_NO_THROW(c.object->on(c.event, [] {}));
            continue;
        }
        try {
            c.object->on(c.event, [] {});
            ADD_FAILURE() << "taken";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.event), std::string::npos) << e.what();
        }
        // A refused registration must leave no handler behind.
        EXPECT_FALSE(c.object->has_event(c.event));
    }

    // A declared user event is taken, in any letter case, by the object that
    // declared it only.
    w.declare_events({"ue_postopen"});
    EXPECT_NO_THROW(w.on("UE_PostOpen", [] {}));
    EXPECT_TRUE(w.has_event("ue_postopen"));
    // cb_ok is a control of w, yet it does not inherit the window's declared events.
    EXPECT_THROW(cb->on("ue_postopen", [] {}), std::logic_error);
}

TEST_F(EventsTest, PostedEventOfADestroyedObjectIsDropped) {
    // Declared outside the inner block because the handler refers to it and the object dies first.
    // The queue is run only after that, so a handler that still ran would raise it to 1.
    int runs = 0;
    {
        rt::Object o("o");
        o.declare_events({"ue_x"});
        o.on("ue_x", [&] { ++runs; });
        o.PostEvent("ue_x");
    }
    rt::run_posted_events();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(rt::posted_event_count(), 0u);
}

TEST_F(EventsTest, RuntimeErrorStopsTheScriptReachesSystemErrorAndTheProgramGoesOn) {
    ASSERT_TRUE(driver.open("w_events"));
    g_log.clear();
    ASSERT_TRUE(driver.click("w_events.cb_go"));
    EXPECT_EQ(g_log, (std::vector<std::string>{"clicked begins", "systemerror"}));
    EXPECT_EQ(seen.Number, rt::RuntimeError(rt::ErrorKind::DivisionByZero, "").number());
    EXPECT_EQ(seen.Object, "w_events");  // the innermost script that failed
    EXPECT_EQ(seen.ObjectEvent, "ue_fail");
    EXPECT_EQ(seen.WindowMenu, "w_events");
    // The error crossed two nested scripts, ue_fail and clicked, but is recorded once.
    ASSERT_EQ(driver.errors().size(), 1u);

    // The program goes on: the next action runs normally.
    g_log.clear();
    driver.click("w_events.cb_go");
    EXPECT_EQ(g_log, (std::vector<std::string>{"clicked begins", "systemerror"}));
    EXPECT_TRUE(rt::instance("w_events"));
}

// A plain std::out_of_range is reported like a runtime error, with its what() as the Text, and
// calling an unregistered function also ends in systemerror. Neither exception leaves
// TriggerEvent, so the test body goes on.
TEST_F(EventsTest, ErrorInAGlobalFunctionOrStandardExceptionIsCaughtToo) {
    rt::register_function("f_throws",
                          [](rt::Args&) -> rt::Value { throw std::out_of_range("vector index"); });
    rt::Object o("o");
    o.declare_events({"ue_call", "ue_missing"});
    o.on("ue_call", [] { rt::call_function("F_THROWS"); });
    o.TriggerEvent("ue_call");
    EXPECT_EQ(g_log, (std::vector<std::string>{"systemerror"}));
    EXPECT_EQ(seen.Text, "vector index");

    g_log.clear();
    o.on("ue_missing", [] { rt::call_function("f_nobody_registered"); });
    o.TriggerEvent("ue_missing");
    EXPECT_EQ(g_log, (std::vector<std::string>{"systemerror"}));
}

// Arg::ref ties an argument to the caller's variable, while a bare value is passed as a copy. Here
// text becomes "hi!", list grows from one entry to two, and that size, 2, is the result.
TEST_F(EventsTest, ArgumentsByReferenceAndStringArrays) {
    rt::register_function("f_fill", [](rt::Args& a) -> rt::Value {
        a[0].set(a[0].text() + "!");
        a[1].strings()->push_back("x");
        a[2].set(7);  // by value: the caller's variable is untouched
        return static_cast<long>(a[1].strings()->size());
    });
    std::string text = "hi";
    std::vector<std::string> list{"a"};
    long by_value = 3;
    rt::Value r = rt::call_function("f_fill", {rt::Arg::ref(text), rt::Arg::ref(list), by_value});
    EXPECT_EQ(text, "hi!");
    EXPECT_EQ(list, (std::vector<std::string>{"a", "x"}));
    EXPECT_EQ(by_value, 3);
    EXPECT_EQ(r.to_int(), 2);
}

// A name never set reads as empty text, not null, and names ignore case. Objects are fetched by
// type: a missing name and a wrong type both give nullptr, so callers have to check the pointer.
TEST_F(EventsTest, GlobalsStartEmptyAndHoldObjects) {
    rt::globals().clear();
    EXPECT_EQ(rt::globals().get("gdwselstatmt").kind(), rt::ValueKind::Text);
    EXPECT_EQ(rt::globals().text("gdwselstatmt"), "");
    rt::globals().set("GModName", "Mod ");
    EXPECT_EQ(rt::globals().text("gmodname"), "Mod ");
    struct Tran {
        std::string DBMS;
    };
    EXPECT_EQ(rt::globals().object<Tran>("tran_orcl"), nullptr);
    rt::globals().set_object("tran_orcl", std::make_shared<Tran>(Tran{"O72"}));
    ASSERT_NE(rt::globals().object<Tran>("TRAN_ORCL"), nullptr);
    EXPECT_EQ(rt::globals().object<Tran>("tran_orcl")->DBMS, "O72");
    EXPECT_EQ(rt::globals().object<std::string>("tran_orcl"), nullptr);  // another type
    rt::globals().reset_object("tran_orcl");
    EXPECT_EQ(rt::globals().object<Tran>("tran_orcl"), nullptr);
}

TEST_F(EventsTest, HaltRunsCloseAndDestroyClosesWindowsAndStopsTheScript) {
    app.on("close", [] { g_log.push_back("app close"); });
    app.on("destroy", [] { g_log.push_back("app destroy"); });
    ASSERT_TRUE(driver.open("w_events"));
    auto* w = static_cast<w_events*>(rt::instance("w_events"));
    g_log.clear();
    // This replaces the handler from the constructor, so no "clicked begins" is logged. Halt does
    // not return to the script, which keeps "after halt" out of the log.
    w->cb_go->on("clicked", [] {
        rt::Halt();
        g_log.push_back("after halt");
    });
    driver.click("w_events.cb_go");
    EXPECT_EQ(g_log, (std::vector<std::string>{"app close", "app destroy"}));
    EXPECT_TRUE(rt::halted());
    EXPECT_TRUE(rt::open_windows().empty());
    EXPECT_EQ(driver.transcript().back(), "close w_events");
    rt::clear_halted();
}

}  // namespace

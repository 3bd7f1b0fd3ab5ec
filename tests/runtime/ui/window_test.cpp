// Opening and closing windows: class-wide and new instances, response
// windows that make their opener wait, unknown classes, layout units.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>

#include "runtime/base/error.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "tests/common/qt_menu.h"
#include "tests/runtime/ui/qt_app.h"

namespace {

// Opens and closes small window classes through the rt functions, the test driver and Qt's own
// widgets, and checks results, messages, focus and layout. Scripts log to g_log, and a response
// window hands its answer back through rt::message(). WindowTest registers the common classes and
// empties both the log and the message before a test; a few tests register a class of their own.
// While a response window is open, the test acts from a callback set with on_modal, which has to
// be in place before the click that opens the window.
std::vector<std::string> g_log;

// The response window that w_plain opens. Its open script logs the parameter it was given, and
// cb_ok sends the typed name back through the same StringParm, so the question is overwritten by
// the answer.
class w_ask : public rt::Window {
  public:
    w_ask() {
        set_window_type(rt::WindowType::Response);
        sle_name = add<rt::SingleLineEdit>("sle_name");
        cb_ok = add<rt::CommandButton>("cb_ok");
        cb_more = add<rt::CommandButton>("cb_more");
        cb_ok->on("clicked", [this] { rt::CloseWithReturn(this, sle_name->Text()); });
        // Opens another window while this one still holds its opener, to show that the newcomer is
        // not blocked.
        cb_more->on("clicked", [] { rt::OpenNew("w_plain"); });
        on("open", [] { g_log.push_back("ask open " + rt::message().StringParm); });
    }
    rt::SingleLineEdit* sle_name;
    rt::CommandButton *cb_ok, *cb_more;
};

// The opener in the response window tests and the plain window elsewhere. Tests set keep_open
// directly to make it refuse to close.
class w_plain : public rt::Window {
  public:
    w_plain() {
        cb_ask = add<rt::CommandButton>("cb_ask");
        cb_ask->on("clicked", [this] {
            g_log.push_back("before ask");
            rt::OpenWithParm("w_ask", "question");
            // The opener goes on only when the response window has closed.
            g_log.push_back("after ask: " + rt::message().StringParm);
        });
        on("open", [] { g_log.push_back("plain open"); });
        // A result of 1 refuses the close and 0 lets it go on.
        on("closequery", [this]() -> long { return keep_open ? 1 : 0; });
        on("close", [] { g_log.push_back("plain close"); });
        // The lambda reads the member when it is called, so a reader gets the present value and
        // not the one from construction.
        expose("keep_open", [this] { return rt::Value(keep_open ? 1 : 0); });
    }
    bool keep_open = false;
    rt::CommandButton* cb_ask;
};

// One item sits in a drop-down and one directly on the menu bar with a toolbar button as well, so
// a window can be closed from three places in its own menu.
class m_tiny : public rt::Menu {
  public:
    m_tiny() {
        add("m_file", "&File")->add("m_exit", "E&xit");
        add("m_quit", "&Quit")->ToolbarItemName("Exit!").ToolbarItemText("Quit");
        // Both handlers capture the pointer by value; it points to a string literal, which lives
        // as long as the program.
        for (const char* closing : {"m_exit", "m_quit"})
            item(closing)->on("clicked", [this, closing] {
                rt::Window* w = item(closing)->ParentWindow();
                rt::Close(w);
                // The script goes on after closing its own window.
                g_log.push_back(std::string(closing) + " after close: " + w->class_name());
            });
    }
};

// Closes itself from a button as well as from its menu. The button has no member, so tests find it
// by name with control("cb_close").
class w_with_menu : public rt::Window {
  public:
    w_with_menu() {
        MenuName("m_tiny");
        lb = add<rt::ListBox>("lb");
        add<rt::CommandButton>("cb_close")->on("clicked", [this] { rt::Close(this); });
    }
    rt::ListBox* lb;
};

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        telvane_test::qt_app();
        rt::register_window<w_ask>("w_ask");
        rt::register_window<w_plain>("w_plain");
        rt::register_window<w_with_menu>("w_with_menu");
        rt::register_menu<m_tiny>("m_tiny");
        g_log.clear();
        // The message outlives the window that filled it, so an old StringParm could otherwise
        // pass for an answer in the next test.
        rt::message() = {};
    }
    void TearDown() override { rt::testing::reset_runtime(); }
    rt::testing::Driver driver;
};

// An unknown class is an ordinary failure: the open calls give nullptr, the driver's error text
// names the class, and no half-opened window stays in the list.
TEST_F(WindowTest, UnregisteredClassFailsWithoutCrash) {
    EXPECT_EQ(rt::Open("w_nobody"), nullptr);
    EXPECT_EQ(rt::OpenWithParm("w_nobody", "x"), nullptr);
    EXPECT_EQ(rt::OpenNew("w_nobody"), nullptr);
    EXPECT_EQ(driver.open("w_nobody"), nullptr);
    EXPECT_NE(driver.last_error().find("w_nobody"), std::string::npos);
    EXPECT_TRUE(rt::open_windows().empty());
    EXPECT_EQ(rt::Close(nullptr), -1);
}

// Open keeps one class-wide instance and returns it on a second call without running its open
// script again, hence the single log entry. OpenNew makes a separate window on each call.
TEST_F(WindowTest, ClassWideInstanceIsReusedAndOpenNewMakesMore) {
    rt::Window* a = rt::Open("W_PLAIN");  // names ignore case
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->class_name(), "w_plain");
    EXPECT_EQ(rt::Open("w_plain"), a);  // reaches the open one
    EXPECT_EQ(g_log, (std::vector<std::string>{"plain open"}));
    rt::Window* b = rt::OpenNew("w_plain");
    rt::Window* c = rt::OpenNew("w_plain");
    ASSERT_TRUE(b && c && b != c && b != a);
    EXPECT_EQ(rt::instances("w_plain"), (std::vector<rt::Window*>{a, b, c}));
    EXPECT_EQ(rt::instance("w_plain"), a);
    // The number counts from 1 in opening order: of a, b and c, #2 is b.
    EXPECT_EQ(driver.window("w_plain#2"), b);
    EXPECT_EQ(driver.window("w_plain"), a);
    rt::Close(a);
    // b and c are still open, but they came from OpenNew, and neither takes the place of the
    // class-wide instance.
    EXPECT_EQ(rt::instance("w_plain"), nullptr);
    EXPECT_EQ(driver.window("w_plain"), c);  // else the most recent instance
    // Only b and c are left, so there is no third one.
    EXPECT_EQ(driver.window("w_plain#3"), nullptr);
}

TEST_F(WindowTest, CloseQueryCanKeepTheWindowOpen) {
    auto* w = static_cast<w_plain*>(driver.open("w_plain"));
    ASSERT_NE(w, nullptr);
    w->keep_open = true;
    EXPECT_EQ(rt::Close(w), -1);
    EXPECT_TRUE(rt::IsValid(w));
    w->keep_open = false;
    EXPECT_TRUE(driver.close("w_plain"));
    EXPECT_FALSE(rt::IsValid(w));
    EXPECT_EQ(g_log.back(), "plain close");
    // The refused close left no line: the transcript holds only the close that took place.
    EXPECT_EQ(driver.transcript(), (std::vector<std::string>{"open w_plain", "close w_plain"}));
}

// The weak pointers watch the life tokens of a control, the menu and a menu item without keeping
// them alive, so they expire only if closing really destroyed all three.
TEST_F(WindowTest, ClosingDestroysControlsAndTheMenuInstance) {
    auto* w = static_cast<w_with_menu*>(driver.open("w_with_menu"));
    ASSERT_TRUE(w && w->menu());
    std::weak_ptr<rt::Object*> control = w->lb->life(), menu = w->menu()->life(),
                               item = w->menu()->item("m_exit")->life();
    driver.close("w_with_menu");
    EXPECT_TRUE(control.expired());
    EXPECT_TRUE(menu.expired());
    EXPECT_TRUE(item.expired());
}

// Closing a window from one of its own menus, its toolbar or its controls
// frees it only once Qt has finished delivering the event: Qt's menu, menu
// bar and button code go on using their widgets after the handler returned.
TEST_F(WindowTest, AWindowClosedByItsOwnWidgetsOutlivesTheirQtEvent) {
    // One way to close the window from inside. The lambdas capture nothing, which lets them
    // convert to the plain function pointer act.
    struct Way {
        const char* name;
        bool (*act)(rt::Window&);
    };
    const Way ways[] = {
        {"drop-down menu",
         [](rt::Window& w) { return telvane_test::choose_in_qt_menu(w, "m_exit"); }},
        {"menu bar", [](rt::Window& w) { return telvane_test::choose_in_qt_menu(w, "m_quit"); }},
        {"toolbar", [](rt::Window& w) { return telvane_test::click_qt_toolbar(w, "Quit"); }},
        {"button",
         [](rt::Window& w) {
             // The cast gives null if the widget is no button; the lambda then returns false and
             // the assertion in the loop reports it.
             auto* b = qobject_cast<QAbstractButton*>(w.control("cb_close")->widget());
             if (b) b->click();
             return b != nullptr;
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        rt::Window* w = rt::OpenNew("w_with_menu");
        ASSERT_NE(w, nullptr);
        // The two watchers cover both halves: QPointer turns null when the Qt widget is deleted,
        // and the weak pointer expires when the runtime's window object is.
        QPointer<QWidget> qt_window = w->widget();
        std::weak_ptr<rt::Object*> life = w->life();
        ASSERT_TRUE(way.act(*w));
        // The window is invalid for scripts at once, while its object and its widget still exist.
        // That gap is what lets a menu handler read w->class_name() after Close.
        EXPECT_FALSE(rt::IsValid(w));
        EXPECT_FALSE(life.expired());
        EXPECT_FALSE(qt_window.isNull());
        // No event loop runs here to carry out deferred deletions, so they are delivered by hand;
        // only then may both watchers report the end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(life.expired());
        EXPECT_TRUE(qt_window.isNull());
    }
    // The toolbar button belongs to m_quit, so that name comes twice. The fourth way, cb_close,
    // logs nothing.
    EXPECT_EQ(g_log, (std::vector<std::string>{"m_exit after close: w_with_menu",
                                               "m_quit after close: w_with_menu",
                                               "m_quit after close: w_with_menu"}));
}

// A menu shared by the windows would show the check mark set through a in b as well, and
// ParentWindow could not tell which window to close.
TEST_F(WindowTest, EachWindowGetsItsOwnMenuInstance) {
    rt::Window* a = rt::OpenNew("w_with_menu");
    rt::Window* b = rt::OpenNew("w_with_menu");
    ASSERT_TRUE(a && b && a->menu() && b->menu());
    EXPECT_NE(a->menu(), b->menu());
    a->menu()->item("m_exit")->Check();
    EXPECT_FALSE(b->menu()->item("m_exit")->Checked());
    EXPECT_EQ(a->menu()->item("m_exit")->ParentWindow(), a);
}

// The callback runs inside driver.click("w_plain.cb_ask"), between "before ask" and "after ask",
// while the opener's script is still waiting. What it types, "TAB_1", passes from cb_ok into the
// message and is read by the opener once the dialog has closed.
TEST_F(WindowTest, ResponseWindowMakesItsOpenerWaitAndAnswersThroughMessage) {
    ASSERT_TRUE(driver.open("w_plain"));
    bool blocked_inside = false;
    driver.on_modal("w_ask", [&](rt::Window&) {
        blocked_inside = driver.window("w_plain")->blocked();
        // A click on the waiting opener does nothing.
        driver.click("w_plain.cb_ask");
        EXPECT_TRUE(driver.type("w_ask.sle_name", "TAB_1"));
        EXPECT_TRUE(driver.click("w_ask.cb_ok"));
    });
    // Drops the "plain open" entry, so the comparison below covers the click alone.
    g_log.clear();
    ASSERT_TRUE(driver.click("w_plain.cb_ask"));
    EXPECT_TRUE(blocked_inside);
    // A single "before ask" shows that the second click, made from the callback, never reached the
    // blocked opener.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"before ask", "ask open question", "after ask: TAB_1"}));
    EXPECT_EQ(rt::message().StringParm, "TAB_1");
    EXPECT_FALSE(driver.window("w_plain")->blocked());
    EXPECT_EQ(rt::instance("w_ask"), nullptr);
}

// Blocking applies to the window that was waiting when the dialog opened, not to its whole class:
// the first w_plain is blocked, and the second, opened from inside the dialog, stays usable both
// then and after the dialog has closed.
TEST_F(WindowTest, WindowsOpenedByAResponseWindowStayUsable) {
    ASSERT_TRUE(driver.open("w_plain"));
    rt::Window* opened_inside = nullptr;
    driver.on_modal("w_ask", [&](rt::Window& ask) {
        driver.click("w_ask.cb_more");
        auto all = rt::instances("w_plain");
        // A fatal assertion leaves only the function it stands in, here the callback, and needs
        // that function to return void.
        ASSERT_EQ(all.size(), 2u);
        opened_inside = all.back();
        EXPECT_FALSE(opened_inside->blocked());
        EXPECT_TRUE(all.front()->blocked());
        rt::CloseWithReturn(&ask, "done");
    });
    driver.click("w_plain.cb_ask");
    ASSERT_TRUE(rt::IsValid(opened_inside));
    EXPECT_FALSE(opened_inside->blocked());
}

// The failing script belongs to the dialog, so only that script is stopped. The dialog can still
// be typed into and closed, and the opener goes on after its wait with the answer "still here".
TEST_F(WindowTest, ErrorInsideAResponseWindowDoesNotStopItsWaitingOpener) {
    rt::Application app("app");
    int system_errors = 0;
    app.on("systemerror", [&] { ++system_errors; });
    rt::set_application(&app);
    ASSERT_TRUE(driver.open("w_plain"));
    driver.on_modal("w_ask", [&](rt::Window& ask) {
        auto* w = static_cast<w_ask*>(&ask);
        // Replaces the handler that opens a window with one that asks for an object through a null
        // pointer and so raises a runtime error.
        w->cb_more->on("clicked", [] { rt::must<rt::Window>(nullptr); });
        driver.click("w_ask.cb_more");
        driver.type("w_ask.sle_name", "still here");
        driver.click("w_ask.cb_ok");
    });
    g_log.clear();
    driver.click("w_plain.cb_ask");
    EXPECT_EQ(system_errors, 1);
    EXPECT_EQ(g_log.back(), "after ask: still here");
    // app is a local and dies at the end of this body, before TearDown runs, so the runtime must
    // let go of its address here.
    rt::set_application(nullptr);
}

// The 640 by 480 rows fix the ratios, 2926/640 across and 1917/480 down. The larger screen follows
// from them with rounding to the nearest: 1024 * 2926 / 640 = 4681.6 gives 4682, and 768 * 1917 /
// 480 = 3067.2 gives 3067. Zero stays zero and the sign is kept.
TEST_F(WindowTest, LayoutUnitsConvertWithOneFactorPerAxis) {
    struct Case {
        int value;
        rt::ConvertType type;
        int expected;
    };
    const Case cases[] = {
        {640, rt::XPixelsToUnits, 2926},  {480, rt::YPixelsToUnits, 1917},
        {2926, rt::XUnitsToPixels, 640},  {1917, rt::YUnitsToPixels, 480},
        {1024, rt::XPixelsToUnits, 4682}, {768, rt::YPixelsToUnits, 3067},
        {0, rt::XPixelsToUnits, 0},       {-2926, rt::XUnitsToPixels, -640},
    };
    for (const Case& c : cases) {
        // The type names both axis and direction, and each direction has its own function, so the
        // right one is picked from the type.
        int got = c.type == rt::XPixelsToUnits || c.type == rt::YPixelsToUnits
                      ? rt::PixelsToUnits(c.value, c.type)
                      : rt::UnitsToPixels(c.value, c.type);
        EXPECT_EQ(got, c.expected) << c.value << " type " << c.type;
    }
    rt::Window* w = driver.open("w_plain");
    ASSERT_NE(w, nullptr);
    // Resize takes layout units while Qt reports pixels, so the same factors must show up in the
    // widget's size.
    w->Resize(2926, 1917);
    EXPECT_EQ(w->widget()->width(), 640);
    EXPECT_EQ(w->widget()->height(), 480);
}

TEST_F(WindowTest, EnvironmentReportsTheScreenSizeSetForTests) {
    rt::set_screen_size(1024, 768);
    rt::Environment env;
    EXPECT_EQ(rt::GetEnvironment(env), 1);
    EXPECT_EQ(env.ScreenWidth, 1024);
    EXPECT_EQ(env.ScreenHeight, 768);
    // Without the override the same call has to fill env from the real screen again, whose size
    // the test cannot know beyond being positive.
    rt::clear_screen_size();
    EXPECT_EQ(rt::GetEnvironment(env), 1);
    EXPECT_GT(env.ScreenHeight, 0);  // the offscreen screen
}

// Only what a window exposes can be read by name, in any letter case; has_var lets a caller ask
// first.
TEST_F(WindowTest, ExposedVariablesAreReadByName) {
    auto* w = static_cast<w_plain*>(driver.open("w_plain"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->has_var("KEEP_OPEN"));
    EXPECT_EQ(w->var("keep_open").to_int(), 0);
    EXPECT_FALSE(w->has_var("nothing"));
}

}  // namespace

namespace {

TEST_F(WindowTest, WithoutControlMenuTheUserCannotCloseTheWindow) {
    rt::Window* w = driver.open("w_plain");
    ASSERT_NE(w, nullptr);
    w->ControlMenu(false);
    w->Resizable(false);
    w->Resize(1000, 800);
    // A fixed size means equal limits in Qt, and they must still be equal after the script's own
    // Resize.
    EXPECT_EQ(w->widget()->minimumSize(), w->widget()->maximumSize());
    // A true result does not mean that the window has gone: it is still valid below.
    EXPECT_TRUE(driver.close("w_plain"));
    w->widget()->close();  // the window system's close request
    EXPECT_TRUE(rt::IsValid(w));
    EXPECT_EQ(rt::Close(w), 1);  // a script still can
}

// A dialog whose tab order differs from the order its controls were made
// in (or, unnumbered, that leaves every control out of the tab order); the
// open parameter "script" makes its open script choose the focus.
template <bool numbered>
class w_focus : public rt::Window {
  public:
    w_focus() {
        st_1 = add<rt::StaticText>("st_1");
        sle_off = add<rt::SingleLineEdit>("sle_off");
        // It has the lowest tab number, 5, but is disabled, so the opening focus must pass over it
        // to sle_1 with 10.
        sle_off->Enabled(false);
        cb_ok = add<rt::CommandButton>("cb_ok");
        sle_1 = add<rt::SingleLineEdit>("sle_1");
        // Without numbers the order of creation decides: st_1 is only text, sle_off is disabled,
        // so cb_ok is the first that can take the focus.
        if (numbered) {
            sle_off->TabOrder(5);
            cb_ok->TabOrder(20);
            sle_1->TabOrder(10);
        }
        // The list type is spelled out because the two pointers have different types, from which
        // the loop could not deduce one. Each handler copies c, since the loop variable is gone
        // when it runs.
        for (rt::Control* c : std::initializer_list<rt::Control*>{cb_ok, sle_1})
            c->on("getfocus", [c] { g_log.push_back("getfocus " + c->name()); });
        on("open", [this] {
            if (rt::message().StringParm == "script") cb_ok->SetFocus();
        });
    }
    rt::StaticText* st_1;
    rt::SingleLineEdit *sle_off, *sle_1;
    rt::CommandButton* cb_ok;
};

// Exactly one getfocus is expected per opening. In the "script" case this shows that the focus
// goes straight to cb_ok and does not visit sle_1 first.
TEST_F(WindowTest, AWindowOpensWithTheFocusItsScriptOrItsTabOrderGives) {
    rt::register_window<w_focus<true>>("w_focus");
    rt::register_window<w_focus<false>>("w_focus_unnumbered");
    struct Case {
        const char* cls;
        const char* parm;
        const char* focused;  // the control with the focus once open
    } cases[] = {
        {"w_focus", "", "sle_1"},             // first in tab order that can take it
        {"w_focus", "script", "cb_ok"},       // the open script's choice stands
        {"w_focus_unnumbered", "", "cb_ok"},  // first in the window's order that can take it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.parm);
        g_log.clear();
        rt::Window* w = driver.open(c.cls, c.parm);
        ASSERT_NE(w, nullptr) << driver.last_error();
        ASSERT_NE(w->focused_control(), nullptr);
        EXPECT_EQ(w->focused_control()->name(), c.focused);
        EXPECT_EQ(g_log, (std::vector<std::string>{std::string("getfocus ") + c.focused}));
        // Qt hands its own focus to the same control when the window is active.
        EXPECT_EQ(w->widget()->focusWidget(), w->focused_control()->widget());
        // w_focus is opened twice; if it stayed open, the second pass would reach the same window
        // and its open script would not run again.
        driver.close(c.cls);
    }
}

}  // namespace

namespace {

// A drop-down laid inside a group box declared after it, as a window's
// description may have them.
class w_grouped : public rt::Window {
  public:
    // In layout units the list covers 100 to 700 across and 100 to 200 down, inside the box's 50
    // to 850 and 20 to 320. The box is made last, so plain creation order would put it in front.
    w_grouped() {
        ddlb_1 = add<rt::DropDownListBox>("ddlb_1");
        ddlb_1->Move(100, 100);
        ddlb_1->Resize(600, 100);
        gb_1 = add<rt::GroupBox>("gb_1");
        gb_1->Move(50, 20);
        gb_1->Resize(800, 300);
        gb_1->Text("Cross tabulate on...");
    }
    rt::DropDownListBox* ddlb_1;
    rt::GroupBox* gb_1;
};

TEST_F(WindowTest, AGroupBoxLiesBehindTheControlsInsideItAndTakesNoClick) {
    rt::register_window<w_grouped>("w_grouped");
    auto* w = static_cast<w_grouped*>(driver.open("w_grouped"));
    ASSERT_NE(w, nullptr);
    // childAt passes over hidden widgets, so the window has to be shown before anything can be
    // hit.
    w->widget()->show();
    QWidget* list = w->ddlb_1->widget();
    QWidget* area = list->parentWidget();
    // geometry() is relative to the parent widget, which is why the point can be given to area as
    // it is.
    const QPoint centre = list->geometry().center();
    QWidget* hit = area->childAt(centre);
    // A drop-down may have child widgets of its own, and a hit on one of them counts as a hit on
    // the list.
    EXPECT_TRUE(hit == list || list->isAncestorOf(hit));
    // A click on the frame, away from the list, reaches no group box either.
    QWidget* frame_hit = area->childAt(w->gb_1->widget()->geometry().topLeft() + QPoint(20, 40));
    EXPECT_NE(frame_hit, w->gb_1->widget());
}

}  // namespace

namespace {

// The multi-line edit comes first in the tab order, so it has the focus on opening and the test
// can type at once.
class w_notes : public rt::Window {
  public:
    w_notes() {
        mle_1 = add<rt::MultiLineEdit>("mle_1");
        mle_1->TabOrder(10);
        sle_1 = add<rt::SingleLineEdit>("sle_1");
        sle_1->TabOrder(20);
    }
    rt::MultiLineEdit* mle_1;
    rt::SingleLineEdit* sle_1;
};

// In a multi-line edit Tab moves on along the tab order, as anywhere in a
// dialog, and Ctrl+Tab types the tab: through the driver and through the
// key events Qt delivers on screen.
TEST_F(WindowTest, TabLeavesAMultiLineEditAndCtrlTabTypesATab) {
    rt::register_window<w_notes>("w_notes");
    auto* w = static_cast<w_notes*>(driver.open("w_notes"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(driver.key("w_notes", "Ctrl+Tab"));
    EXPECT_EQ(w->mle_1->Text(), "\t");
    EXPECT_TRUE(w->mle_1->focused());
    ASSERT_TRUE(driver.key("w_notes", "Tab"));
    EXPECT_TRUE(w->sle_1->focused());
    EXPECT_EQ(w->mle_1->Text(), "\t");

    // The driver's Tab moved the focus to sle_1, so it is brought back before the same keys are
    // sent through Qt.
    w->mle_1->SetFocus();
    auto press = [&](int key, Qt::KeyboardModifiers mods) {
        QKeyEvent e(QEvent::KeyPress, key, mods,
                    key == Qt::Key_Tab ? QStringLiteral("\t") : QString());
        // sendEvent delivers before it returns and does not take ownership, so an event on the
        // stack is enough.
        QApplication::sendEvent(w->mle_1->widget(), &e);
    };
    press(Qt::Key_Tab, Qt::ControlModifier);
    // One tab came from the driver and the second from this key press.
    EXPECT_EQ(w->mle_1->Text(), "\t\t");
    press(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_TRUE(w->sle_1->focused());
    // The plain Tab only moved the focus and must not have added a third character.
    EXPECT_EQ(w->mle_1->Text(), "\t\t");
}

}  // namespace

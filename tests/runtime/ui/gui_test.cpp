// The GUI path without the driver: Qt's own widget signals, key presses,
// close box and event loop raise the same runtime events.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"
#include "tests/runtime/ui/qt_app.h"

namespace {

// Raises events the way a user would, by sending Qt signals, keys and close requests to the
// widgets behind the runtime's controls. The handlers of m_gui and w_gui write to g_log, which the
// tests compare with the expected steps. SetUp registers the menu and both windows, opens w_gui
// and then clears the log. No event loop runs around a test body, so a posted event waits until
// the test lets Qt process it, and the response window needs a loop of its own.
std::vector<std::string> g_log;

class m_gui : public rt::Menu {
  public:
    m_gui() {
        auto* m_file = add("m_file", "&File");
        auto* m_print = m_file->add("m_print", "&Print...\tCtrl+P");
        m_print->Shortcut(336);
        m_print->on("clicked", [] { g_log.push_back("m_print"); });
    }
};

class w_gui : public rt::Window {
  public:
    w_gui() {
        MenuName("m_gui");
        lb_1 = add<rt::ListBox>("lb_1");
        sle_1 = add<rt::SingleLineEdit>("sle_1");
        cb_1 = add<rt::CommandButton>("cb_1");
        lb_1->on("selectionchanged", [](rt::Args& a) { g_log.push_back("select " + a[0].text()); });
        sle_1->on("modified", [] { g_log.push_back("modified"); });
        cb_1->on("clicked", [] { g_log.push_back("clicked"); });
        declare_events({"ue_later"});
        on("ue_later", [] { g_log.push_back("later"); });
        on("closequery", [] { g_log.push_back("closequery"); });
    }
    rt::ListBox* lb_1;
    rt::SingleLineEdit* sle_1;
    rt::CommandButton* cb_1;
};

class w_gui_dialog : public rt::Window {
  public:
    w_gui_dialog() {
        set_window_type(rt::WindowType::Response);
        on("open", [this] {
            // The zero timer fires only once an event loop runs, here the nested one that Open
            // waits in, so the dialog closes itself with no user and Open can return.
            QTimer::singleShot(0, [this] { rt::CloseWithReturn(this, "from the dialog"); });
        });
    }
};

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        telvane_test::qt_app();
        rt::register_menu<m_gui>("m_gui");
        rt::register_window<w_gui>("w_gui");
        rt::register_window<w_gui_dialog>("w_gui_dialog");
        w = static_cast<w_gui*>(rt::Open("w_gui"));
        ASSERT_NE(w, nullptr);
        g_log.clear();
    }
    void TearDown() override { rt::testing::reset_runtime(); }
    w_gui* w = nullptr;
};

TEST_F(GuiTest, WidgetSignalsRaiseRuntimeEvents) {
    w->lb_1->AddItem("a");
    w->lb_1->AddItem("b");
    // Rows in Qt count from 0 and the event's argument from 1, so row 1 logs "select 2".
    static_cast<QListWidget*>(w->lb_1->widget())->setCurrentRow(1);  // the user's choice
    static_cast<QPushButton*>(w->cb_1->widget())->click();
    auto* edit = static_cast<QLineEdit*>(w->sle_1->widget());
    edit->setText("typed");
    // setText alone does not emit editingFinished, so the signal is raised by hand, as leaving the
    // field or pressing Enter would.
    emit edit->editingFinished();
    emit edit->editingFinished();  // unchanged since: no second modified
    EXPECT_EQ(g_log, (std::vector<std::string>{"select 2", "clicked", "modified"}));
    EXPECT_EQ(w->lb_1->SelectedItem(), "b");
}

TEST_F(GuiTest, MenuShortcutKeyGoesToTheMenuBeforeTheFocusedEdit) {
    w->sle_1->SetFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    // The key is sent to the edit, which has the focus, yet only the menu item's handler may
    // answer.
    QCoreApplication::sendEvent(w->sle_1->widget(), &press);
    EXPECT_EQ(g_log, (std::vector<std::string>{"m_print"}));
}

TEST_F(GuiTest, PostedEventsRunFromTheEventLoop) {
    w->PostEvent("ue_later");
    EXPECT_TRUE(g_log.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(g_log, (std::vector<std::string>{"later"}));
}

TEST_F(GuiTest, CloseBoxRunsCloseQuery) {
    // The closequery handler returns no value, which does not hold the window back, so it is gone
    // after this call.
    w->widget()->close();
    EXPECT_EQ(g_log, (std::vector<std::string>{"closequery"}));
    EXPECT_EQ(rt::instance("w_gui"), nullptr);
}

TEST_F(GuiTest, ResponseWindowWaitsInANestedEventLoop) {
    rt::Window* r = rt::Open("w_gui_dialog");
    EXPECT_EQ(r, nullptr);  // closed by the time Open returns
    EXPECT_EQ(rt::message().StringParm, "from the dialog");
    EXPECT_FALSE(w->blocked());
}

}  // namespace

namespace {

TEST_F(GuiTest, MenuActionShowsTheItemsOwnCheckMark) {
    rt::MenuItem* it = w->menu()->item("m_print");
    it->Check();
    ASSERT_NE(it->action(), nullptr);
    EXPECT_TRUE(it->action()->isChecked());
    // A checkable QAction flips its own mark when triggered, so the item's state has to be put
    // back afterwards; without that the mark would be gone here.
    it->action()->trigger();  // the handler leaves the mark alone
    EXPECT_EQ(g_log, (std::vector<std::string>{"m_print"}));
    EXPECT_TRUE(it->Checked());
    EXPECT_TRUE(it->action()->isChecked());
    it->Enabled(false);
    EXPECT_FALSE(it->action()->isEnabled());
}

}  // namespace

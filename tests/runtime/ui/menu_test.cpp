// Menus: choosing by shortcut and access key, disabled items, microhelp on
// highlight, the toolbar built from the items, key codes.

#include "runtime/ui/menu.h"

#include <gtest/gtest.h>

#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/registry.h"
#include "tests/runtime/ui/qt_app.h"

namespace {

// Builds one menu whose items cover the cases the tests need, such as a shared shortcut, a
// disabled item, a separator and toolbar buttons with gaps. A frame window loads that menu by
// name, and the driver then presses keys, picks items or highlights them. The clicked handlers log
// the item's name, so the log shows which item was chosen, if any. Key codes are checked on their
// own, without a window.
std::vector<std::string> g_log;

class m_test : public rt::Menu {
  public:
    m_test() {
        auto* m_query = add("m_query", "&Query");
        auto* m_general = m_query->add("m_general", "&General Query...\tCtrl+G");
        // 327 is 256 for Ctrl plus 71, the code of G.
        m_general->Shortcut(327)
            .MicroHelp("Analyze data...")
            .ToolbarItemName("Search!")
            .ToolbarItemText("General Query")
            .ToolbarItemSpace(1);
        // The text "-" makes this a separator, which can be looked up by name but not chosen.
        m_query->add("m_-1", "-");
        auto* m_custom = m_query->add("m_custom", "&Custom Query...\tCtrl+C");
        m_custom->Shortcut(323).ToolbarItemName("RetrieveCancel!").ToolbarItemText("Custom");
        auto* m_levels = m_query->add("m_levels", "&Levels");
        m_levels->ToolbarItemName("Query!").ToolbarItemDown(true).ToolbarItemDownColumns(2);
        auto* m_cluster = m_levels->add("m_cluster", "&Cluster level...\tCtrl+C");
        // The same code as m_custom, 256 + 67 for Ctrl+C. This item comes later in menu order, so
        // the key does not reach it.
        m_cluster->Shortcut(323).ToolbarItemName("Horizontal!");
        auto* m_help = add("m_help", "&Help");
        auto* m_index = m_help->add("m_index", "&Index...\tF1");
        m_index->Shortcut(112).MicroHelp("Help Index...").Enabled(false);
        auto* m_about = m_help->add("m_about", "&About...");
        m_about->ToolbarItemText("About").ToolbarItemSpace(1);  // no picture: no button
        auto* m_exit = add("m_exit", "E&xit");
        m_exit->ToolbarItemName("Exit!").ToolbarItemText("Exit").ToolbarItemSpace(1);

        for (rt::MenuItem* it : {m_general, m_custom, m_cluster, m_index, m_about, m_exit})
            it->on("clicked", [it] { g_log.push_back(it->name()); });
        // Logs what the window's microhelp holds at the moment of the event, which proves that the
        // text was set first.
        m_general->on("selected", [m_general] {
            g_log.push_back("selected sees " + m_general->ParentWindow()->MicroHelp());
        });
    }
};

class w_frame : public rt::Window {
  public:
    w_frame() {
        set_window_type(rt::WindowType::MdiHelp);
        MenuName("m_test");
    }
};

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        telvane_test::qt_app();
        // Menu and window refer to each other by name, so both are registered before the driver
        // opens the frame.
        rt::register_menu<m_test>("m_test");
        rt::register_window<w_frame>("w_frame");
        frame = driver.open("w_frame");
        ASSERT_TRUE(frame && frame->menu());
        g_log.clear();
    }
    void TearDown() override { rt::testing::reset_runtime(); }
    rt::testing::Driver driver;
    rt::Window* frame = nullptr;
};

TEST_F(MenuTest, ShortcutsChooseEnabledItemsOnly) {
    driver.key("w_frame", "Ctrl+G");
    driver.key("w_frame", "F1");      // m_index is disabled
    driver.key("w_frame", "Ctrl+C");  // two items share it: the first in menu order
    // Three keys give two entries: F1 adds nothing, and Ctrl+C adds m_custom without m_cluster.
    EXPECT_EQ(g_log, (std::vector<std::string>{"m_general", "m_custom"}));

    g_log.clear();
    driver.menu("w_frame", "m_index");  // by mouse: a disabled item cannot be chosen
    // The item m_general stays enabled itself; disabling its parent is enough to block it both by
    // key and by mouse.
    frame->menu()->item("m_query")->Enabled(false);
    driver.key("w_frame", "Ctrl+G");  // nor an item under a disabled one
    driver.menu("w_frame", "m_general");
    EXPECT_TRUE(g_log.empty());

    // This item sits under m_help, so it can be chosen again although m_query is still disabled.
    frame->menu()->item("m_index")->Enabled(true);
    driver.key("w_frame", "F1");
    // The access key is the letter after & in "E&xit". The item has no submenu, so the key chooses
    // it directly.
    driver.key("w_frame", "Alt+X");  // the menu bar's access key
    EXPECT_EQ(g_log, (std::vector<std::string>{"m_index", "m_exit"}));
    EXPECT_FALSE(driver.menu("w_frame", "m_nothing"));
}

TEST_F(MenuTest, HighlightShowsTheMicrohelpBeforeTheSelectedEvent) {
    driver.highlight("w_frame", "m_general");
    EXPECT_EQ(frame->MicroHelp(), "Analyze data...");
    // The log has no "m_general" entry: highlighting an item does not choose it.
    EXPECT_EQ(g_log, (std::vector<std::string>{"selected sees Analyze data..."}));
    frame->SetMicroHelp("Ready");
    EXPECT_EQ(frame->MicroHelp(), "Ready");
}

TEST_F(MenuTest, ToolbarFollowsMenuOrderWithGapsAndDropDowns) {
    std::vector<std::string> shown;
    // An entry without an item is a gap, shown as "|". The spaces of m_general and m_exit each
    // give one; m_about also asks for a space, but with no button it leaves no gap either.
    for (const rt::ToolbarEntry& e : frame->toolbar_layout())
        shown.push_back(e.item ? e.item->name() + (e.drop_down ? " (drop-down)" : "") : "|");
    // A space leaves a gap before its button, the first one's included; the
    // drop-down's children are inside it.
    EXPECT_EQ(shown, (std::vector<std::string>{"|", "m_general", "m_custom", "m_levels (drop-down)",
                                               "|", "m_exit"}));

    // An order of -1 moves m_exit ahead of the items that were given no order, and its gap moves
    // along with it, so the button is at index 1.
    frame->menu()->item("m_exit")->ToolbarItemOrder(-1);
    frame->refresh_menu();
    const auto layout = frame->toolbar_layout();
    // Stops the test before the two entries are indexed if the layout is too short.
    ASSERT_GE(layout.size(), 2u);
    EXPECT_EQ(layout[0].item, nullptr);
    EXPECT_EQ(layout[1].item->name(), "m_exit");
}

TEST_F(MenuTest, CheckMarksAndSeparators) {
    rt::MenuItem* it = frame->menu()->item("m_custom");
    EXPECT_FALSE(it->Checked());
    it->Check();
    EXPECT_TRUE(it->Checked());
    it->Uncheck();
    EXPECT_FALSE(it->Checked());
    // The window answers for its own menu's marks; an unknown item has none.
    it->Check();
    EXPECT_TRUE(frame->MenuChecked("m_custom"));
    EXPECT_FALSE(frame->MenuChecked("m_no_such_item"));
    it->Uncheck();
    EXPECT_FALSE(frame->MenuChecked("m_custom"));
    rt::MenuItem* sep = frame->menu()->item("m_-1");
    ASSERT_NE(sep, nullptr);
    EXPECT_TRUE(sep->is_separator());
    // choose reports whether the item could be chosen, and a separator refuses.
    EXPECT_FALSE(sep->choose());
}

TEST(KeyCodes, TextsAndCodes) {
    struct Case {
        const char* text;
        int code;
    };
    // The code is the key's own code plus 256 for Ctrl, 512 for Alt and 1024 for Shift. Thus Alt+V
    // is 512 + 86 = 598, Shift+F1 is 1024 + 112 = 1136 and ctrl+shift+s is 256 + 1024 + 83 = 1363,
    // whatever the case of the text. An unknown name, or a modifier with no key after it, gives 0.
    const Case cases[] = {{"Ctrl+G", 327}, {"Ctrl+P", 336}, {"Alt+V", 598},
                          {"Ctrl+V", 342}, {"F1", 112},     {"Shift+F1", 1136},
                          {"Enter", 13},   {"Tab", 9},      {"ctrl+shift+s", 1363},
                          {"Nothing", 0},  {"Ctrl+", 0}};
    // A mismatch does not end the loop, and the text printed with it tells which case failed.
    for (const Case& c : cases) EXPECT_EQ(rt::parse_key(c.text), c.code) << c.text;
    // The way back from code to text: 1136 splits into 1024 and 112, hence "Shift+F1".
    EXPECT_EQ(rt::shortcut_text(327), "Ctrl+G");
    EXPECT_EQ(rt::shortcut_text(1136), "Shift+F1");
    EXPECT_EQ(rt::shortcut_text(13), "Enter");
}

}  // namespace

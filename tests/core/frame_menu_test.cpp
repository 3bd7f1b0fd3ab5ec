/*
 * Checks the frame window's menu from the user's side: which window an entry opens and with what
 * parameter, which shortcuts and toolbar buttons it has, its help text, and how the answer to the
 * Exit question stops the program or leaves it running. One table of entries feeds both the menu
 * test and the shortcut test. The fixture starts the application and opens a frame before each
 * test; the lists of opened windows, boxes and errors build up, so tests clear or count them
 * around an action.
 */
#include <string>
#include <vector>

#include "fixtures.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/menu.h"

using core_test::CoreFixture;
using core_test::opened;

namespace {

class FrameMenuTest : public CoreFixture {
  protected:
    // The base SetUp comes first because it loads the core and makes the driver used here; start()
    // then runs the application's open event before the frame appears.
    void SetUp() override {
        CoreFixture::SetUp();
        start();
        frame = driver->open("w_test_frame");
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->menu(), nullptr);
        // Forgets the start window logged by start(), so that tests count only what the menu
        // opens.
        opened().clear();
    }
    // Goes through the current `frame`, so that pointer must be renewed whenever the windows have
    // been closed.
    rt::MenuItem* item(const char* name) { return frame->menu()->item(name); }
    rt::Window* frame = nullptr;
};

// One menu entry and what choosing it must lead to; an empty parm means the parameter is not
// compared.
struct Choice {
    const char* item;
    const char* keys;  // "" when the entry has no shortcut of its own
    const char* window;
    const char* parm;
};

// Four entries share w_vargen and differ only in the letter they pass, so the class alone would
// not tell them apart.
const Choice kChoices[] = {
    {"m_generalquery", "Ctrl+G", "w_genral_qry_in", ""},
    {"m_querywizard", "Ctrl+C", "w_customquery", ""},
    {"m_pivottable", "Ctrl+P", "w_pivot", ""},
    {"m_districtlevel", "Ctrl+D", "w_vargen", "D"},
    {"m_blocklevel", "Ctrl+B", "w_vargen", "B"},
    {"m_clusterlevel", "", "w_vargen", "C"},
    {"m_schoollevel", "Ctrl+S", "w_vargen", "S"},
    {"m_developmentteam", "", "w_devteam", ""},
    {"m_aboutsoftware", "", "w_about", ""},
};

}  // namespace

TEST_F(FrameMenuTest, EachEntryOpensItsWindowWithItsParameter) {
    for (const Choice& c : kChoices) {
        SCOPED_TRACE(c.item);
        // The message object outlives a single opening. With a leftover value in place,
        // m_clusterlevel passes only if it writes its own "C" over "stale".
        rt::message().StringParm = "stale";
        opened().clear();
        ASSERT_TRUE(driver->menu("w_test_frame", c.item)) << driver->last_error();
        ASSERT_EQ(opened().size(), 1u);
        EXPECT_EQ(opened()[0].cls, c.window);
        if (*c.parm) {
            EXPECT_EQ(opened()[0].parm, c.parm);
        }
        // This closes the frame as well, so a new one is opened and `frame` pointed at it before
        // the next entry.
        rt::close_all_windows();
        frame = driver->open("w_test_frame");
    }
}

TEST_F(FrameMenuTest, ShortcutsOpenTheSameWindows) {
    for (const Choice& c : kChoices) {
        // Skips m_clusterlevel, m_developmentteam and m_aboutsoftware, which leaves six keys to
        // press.
        if (!*c.keys) continue;
        SCOPED_TRACE(c.keys);
        opened().clear();
        EXPECT_TRUE(driver->key("w_test_frame", c.keys));
        ASSERT_EQ(opened().size(), 1u);
        EXPECT_EQ(opened()[0].cls, c.window);
        if (*c.parm) {
            EXPECT_EQ(opened()[0].parm, c.parm);
        }
        rt::close_all_windows();
        frame = driver->open("w_test_frame");
    }
}

TEST_F(FrameMenuTest, ShownShortcutTextNamesTheStoredKey) {
    for (rt::MenuItem* i : frame->menu()->all_items()) {
        const std::string& text = i->Text();
        // The shown text is the label, a tab and the key name, so what follows the tab must parse
        // to the stored shortcut. Without a tab the stored shortcut must be 0.
        const auto tab = text.find('\t');
        SCOPED_TRACE(i->name());
        if (tab == std::string::npos) {
            EXPECT_EQ(i->Shortcut(), 0);
        } else {
            EXPECT_EQ(rt::parse_key(text.substr(tab + 1)), i->Shortcut());
        }
    }
    // The loop compares two values that both come from the runtime; these fixed numbers also pin
    // the key codes themselves.
    EXPECT_EQ(item("m_generalquery")->Shortcut(), 327);
    EXPECT_EQ(item("m_searchhelpon")->Shortcut(), 1136);
}

TEST_F(FrameMenuTest, MenuBarAndToolbarInMenuOrderWithGaps) {
    std::vector<std::string> bar;
    for (rt::MenuItem* i : frame->menu()->items()) bar.push_back(i->name());
    EXPECT_EQ(bar, (std::vector<std::string>{"m_query", "m_help", "m_exit"}));

    std::vector<std::string> toolbar;
    // A layout entry without an item is a gap, written here as "|" so that order and gaps are
    // compared in one list.
    for (const rt::ToolbarEntry& e : frame->toolbar_layout())
        toolbar.push_back(e.item ? e.item->name() : "|");
    // The gap of General Query opens the bar, before its first button.
    EXPECT_EQ(item("m_generalquery")->ToolbarItemSpace(), 1);
    // The second gap stands before m_exit. Entries such as m_aboutsoftware have no button and so
    // do not appear.
    EXPECT_EQ(toolbar, (std::vector<std::string>{
                           "|", "m_generalquery", "m_querywizard", "m_pivottable",
                           "m_variablegeneration", "m_districtlevel", "m_blocklevel",
                           "m_clusterlevel", "m_schoollevel", "m_developmentteam", "|", "m_exit"}));
}

TEST_F(FrameMenuTest, HelpEntriesAreDisabledAndTheirKeysDoNothing) {
    for (const char* name : {"m_index", "m_searchhelpon", "m_technicalsupport"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(item(name)->Enabled());
        EXPECT_FALSE(item(name)->choosable());
    }
    // Nothing takes the keys of the disabled entries.
    EXPECT_FALSE(frame->press_key(rt::parse_key("F1")));
    EXPECT_FALSE(frame->press_key(rt::parse_key("Shift+F1")));
    // The same keys again through the driver, then two of the entries by menu; the results are
    // ignored, since what counts is that no window, box or error follows.
    driver->key("w_test_frame", "F1");
    driver->key("w_test_frame", "Shift+F1");
    driver->menu("w_test_frame", "m_index");
    driver->menu("w_test_frame", "m_technicalsupport");
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(driver->boxes().empty());
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(FrameMenuTest, VariableGenerationHeadOnlyOpensItsSubmenu) {
    driver->menu("w_test_frame", "m_variablegeneration");
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(FrameMenuTest, HighlightShowsTheMicrohelp) {
    const std::pair<const char*, const char*> cases[] = {
        {"m_generalquery", "Analyze data from general data..."},
        {"m_exit", "Returns to O.S."},
        {"m_aboutsoftware", "About DIRU2001 - Analysis"},
    };
    for (const auto& [name, help] : cases) {
        EXPECT_TRUE(driver->highlight("w_test_frame", name));
        // Highlighting alone sets the text; the entry is not chosen.
        EXPECT_EQ(frame->MicroHelp(), help);
    }
}

TEST_F(FrameMenuTest, ExitAnsweredNoChangesNothing) {
    // The answer is queued before the choice because the box asks while the menu call is still
    // running. Buttons count from 1, so 2 is No.
    driver->answer(2);
    driver->menu("w_test_frame", "m_exit");
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "D I R U 2 0 0 1 - A n a l y s i s");
    EXPECT_EQ(driver->boxes()[0].text, "Are You Sure to Exit.");
    EXPECT_FALSE(rt::halted());
    EXPECT_TRUE(rt::IsValid(frame));
    EXPECT_NE(rt::shared_transaction(), nullptr);
}

// The Exit question as the box receives it: icon, buttons and default.
TEST_F(FrameMenuTest, ExitAsksWithTheQuestionIconYesNoAndNoAsDefault) {
    // Takes the place of the driver's dialog service to keep the whole request, including icon,
    // button set and default. It returns 2, No, so the program is not halted.
    struct Recorder : rt::DialogService {
        rt::MessageBoxRequest seen;
        int message_box(const rt::MessageBoxRequest& r) override {
            seen = r;
            return 2;
        }
        rt::FileAnswer file_dialog(const rt::FileRequest&) override { return {}; }
        int printer_setup() override { return 0; }
        rt::AskAnswer ask(const rt::AskRequest&) override { return {}; }
    } recorder;
    rt::set_dialogs(&recorder);
    const bool chosen = item("m_exit")->choose();
    // The recorder is a local object, so it is taken out before any ASSERT can leave the function;
    // that is also why the result of choose() is kept and checked later.
    rt::set_dialogs(nullptr);
    // The old driver goes before the new one is made. A plain assignment would build the new one
    // first and run the old one's destructor after it.
    driver.reset();
    driver = std::make_unique<rt::testing::Driver>();  // its service back in place
    ASSERT_TRUE(chosen);
    EXPECT_EQ(recorder.seen.caption, "D I R U 2 0 0 1 - A n a l y s i s");
    EXPECT_EQ(recorder.seen.text, "Are You Sure to Exit.");
    EXPECT_EQ(recorder.seen.icon, rt::Icon::Question);
    EXPECT_EQ(recorder.seen.buttons, rt::Buttons::YesNo);
    EXPECT_EQ(recorder.seen.default_button, 2);
    EXPECT_FALSE(rt::halted());
}

// No answer is queued, so the box falls back to its default button, 2.
TEST_F(FrameMenuTest, ExitWithoutAnAnswerTakesTheDefaultNo) {
    driver->menu("w_test_frame", "m_exit");
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].button, 2);
    EXPECT_FALSE(rt::halted());
}

TEST_F(FrameMenuTest, ExitAnsweredYesRunsCloseAndHalts) {
    bool tran_gone_at_close = false;
    // Looks at the transaction from inside the destroy event, which shows that close had already
    // run by then; the check after the menu call could not show that order.
    app->on("destroy", [&] { tran_gone_at_close = rt::shared_transaction() == nullptr; });
    driver->answer(1);
    driver->menu("w_test_frame", "m_exit");
    EXPECT_TRUE(rt::halted());
    EXPECT_TRUE(tran_gone_at_close);
    EXPECT_EQ(rt::shared_transaction(), nullptr);
}

// The pivot-window menu: its items, the events it triggers on the window
// that carries it, the preview and zoom marks of each instance, the page
// items on the window's report and the Zoom drop-down on the toolbar.

#include <QToolButton>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "runtime/report/definition.h"
#include "runtime/report/report.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/menu.h"

using core_test::CoreFixture;

namespace {

// A window that carries m_pivot as the pivot window does and logs the
// report commands it receives.
class PivotCarrier : public rt::Window {
  public:
    // Gives a new instance its menu, one report and a log handler for eight report events. The
    // page items of the menu work on this report directly, so they have no event here.
    PivotCarrier() {
        set_window_type(rt::WindowType::MdiHelp);
        MenuName("m_pivot");
        dw_pivot = add<rt::DataWindow>("dw_pivot");
        dw_pivot->Resize(2800, 1400);
        // The handler captures the pointer e by value. That stays valid after the loop because e
        // points to a string literal. An event missing from this list would leave no trace in the
        // log.
        for (const char* e : {"ue_print", "ue_preview", "ue_zoom", "ue_savereport", "ue_saveas",
                              "ue_pivot", "ue_sort", "ue_filter"}) {
            declare_events({e});
            on(e, [this, e] { log.push_back(e); });
        }
    }
    rt::DataWindow* dw_pivot;
    // Names of the events received, oldest first, kept until a test clears them. Comparing the
    // whole vector therefore checks the order and the number of events as well as their names.
    std::vector<std::string> log;
};

// Opens one carrier window for a test. The helpers take the window as an argument, so a test that
// opens a second instance can put the same question to both.
class PivotMenuTest : public CoreFixture {
  protected:
    // GoogleTest builds a new fixture object for each test, but the static flag lasts for the
    // whole process, so the window class is registered once while w is opened anew. A failed
    // ASSERT here keeps the test body from running with a null w.
    void SetUp() override {
        CoreFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            rt::register_window<PivotCarrier>("w_test_pivot");
            registered = true;
        }
        w = open();
        ASSERT_NE(w, nullptr);
    }
    // Each call asks for a further instance and does not reuse the one in w. The result is null if
    // the window that comes back is not a PivotCarrier.
    PivotCarrier* open() { return dynamic_cast<PivotCarrier*>(rt::OpenNew("w_test_pivot")); }
    rt::MenuItem* item(PivotCarrier* on, const char* name) { return on->menu()->item(name); }
    // False means either that the menu has no such item or that choosing it was refused.
    bool choose(PivotCarrier* on, const char* name) {
        rt::MenuItem* it = item(on, name);
        return it && it->choose();
    }
    // The name must belong to the menu, since the item found is used without a null check.
    bool checked(PivotCarrier* on, const char* name) { return item(on, name)->Checked(); }
    // Joins the names of the checked zoom items in menu order. With 50% and 300% both marked the
    // result would be "m_50%,m_300%", so comparing it with a single name also proves that the
    // other marks are off. No mark gives an empty string.
    std::string zoom_mark(PivotCarrier* on) {
        std::string marks;
        for (const char* z : {"m_25%", "m_50%", "m_normal", "m_300%"})
            if (checked(on, z)) marks += marks.empty() ? z : std::string(",") + z;
        return marks;
    }
    PivotCarrier* w = nullptr;
};

TEST_F(PivotMenuTest, ItemsInMenuOrderWithTheirTextsKeysAndHelp) {
    struct Row {
        const char* name;
        const char* text;
        int shortcut;
        const char* microhelp;
    };
    // A shortcut is the letter's character code plus 256 for Ctrl or 512 for Alt: Ctrl+P is 256 +
    // 80 = 336 and Alt+V is 512 + 86 = 598. Zero means no key. An item with a submenu is followed
    // by its children, so the zoom steps stand between m_zoom and m_setup.
    const Row rows[] = {
        {"m_output", "&Output", 0, ""},
        {"m_print", "&Print...\tCtrl+P", 336, "Prints the selected Report..."},
        {"m_printpreview", "Print Pre&view\tAlt+V", 598, "Print Preview On/Off..."},
        {"m_zoom", "&Zoom", 0, ""},
        {"m_25%", "&25%", 0, "Preview in 25%..."},
        {"m_50%", "&50%", 0, "Preview in 50%..."},
        {"m_-1", "-", 0, ""},
        {"m_normal", "&Normal", 0, "Preview in 100%..."},
        {"m_300%", "&300%", 0, "Preview in 300%..."},
        {"m_-", "-", 0, ""},
        {"m_setup", "Printer &Setup...", 0, "Printer Setup..."},
        {"m_-4", "-", 0, ""},
        {"m_savereport", "Save &Report...", 0, "Save report in Kavo format..."},
        {"m_export", "&Export...\tCtrl+E", 325, "Export report in custom defined format..."},
        {"m_-2", "-", 0, ""},
        {"m_pivottable", "Pivot Table...", 0, "Cross-tabulate data"},
        {"m_-5", "-", 0, ""},
        {"m_exit", "E&xit\tAlt+X", 600, "Exits from Output Menu..."},
        {"m_rows", "&Rows", 0, ""},
        {"m_sort", "&Sort...\tCtrl+S", 339, "Sorts the result data..."},
        {"m_filter", "&Filter...\tCtrl+T", 340, "Filters the result data..."},
        {"m_-3", "-", 0, ""},
        {"m_firstpage", "&First Page\tCtrl+F", 326, "Scrolls to First Page..."},
        {"m_nextpage", "&Next Page\tCtrl+N", 334, "Scrolls to Next Page..."},
        {"m_previouspage", "&Previous Page\tCtrl+V", 342, "Scrolls to Previous Page..."},
        {"m_lastpage", "&Last Page\tCtrl+L", 332, "Scrolls to Last Page..."},
    };
    const auto all = w->menu()->all_items();
    // Has to be fatal: the loop below indexes rows by the position in all, and a longer menu would
    // read past the table.
    ASSERT_EQ(all.size(), std::size(rows));
    std::set<int> keys;
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(all[i]->name(), rows[i].name);
        EXPECT_EQ(all[i]->Text(), rows[i].text);
        EXPECT_EQ(all[i]->Shortcut(), rows[i].shortcut);
        EXPECT_EQ(all[i]->MicroHelp(), rows[i].microhelp);
        EXPECT_TRUE(all[i]->Enabled());
        EXPECT_TRUE(all[i]->Visible());
        EXPECT_FALSE(all[i]->Checked());
        // Items without a key share the value 0 and are left out of the uniqueness check. V serves
        // twice without a clash, as Ctrl+V (342) and Alt+V (598).
        if (rows[i].shortcut) {
            EXPECT_TRUE(keys.insert(rows[i].shortcut).second) << "shared shortcut";
        }
    }
    std::vector<std::string> bar;
    // Unlike all_items, items gives the top level alone, which is the menu bar.
    for (rt::MenuItem* i : w->menu()->items()) bar.push_back(i->name());
    EXPECT_EQ(bar, (std::vector<std::string>{"m_output", "m_rows"}));
    EXPECT_EQ(item(w, "m_exit")->parent_item()->name(), "m_output");
    EXPECT_EQ(rt::globals().object<rt::Menu>("m_pivot"), w->menu());
}

TEST_F(PivotMenuTest, ToolbarPutsExitLastAndZoomAsOneDropDown) {
    // An entry without an item is a separator and is written as "|". The zoom steps do not appear
    // as entries of their own, because m_zoom stands for them as a drop-down.
    std::vector<std::string> shown;
    for (const rt::ToolbarEntry& e : w->toolbar_layout())
        shown.push_back(e.item ? e.item->name() + (e.drop_down ? " (drop-down)" : "") : "|");
    // Exit's order puts it behind every button kept in menu order.
    EXPECT_EQ(shown, (std::vector<std::string>{"m_print",
                                               "m_printpreview",
                                               "|",
                                               "m_zoom (drop-down)",
                                               "|",
                                               "m_setup",
                                               "|",
                                               "m_savereport",
                                               "m_export",
                                               "m_pivottable",
                                               "|",
                                               "m_sort",
                                               "m_filter",
                                               "|",
                                               "m_firstpage",
                                               "m_nextpage",
                                               "m_previouspage",
                                               "m_lastpage",
                                               "|",
                                               "m_exit"}));
    EXPECT_EQ(item(w, "m_exit")->ToolbarItemOrder(), 1);
    EXPECT_EQ(item(w, "m_zoom")->ToolbarItemDownColumns(), 2);
    EXPECT_EQ(item(w, "m_zoom")->ToolbarItemText(), "Zoom");
    EXPECT_EQ(item(w, "m_printpreview")->ToolbarItemName(), "EditDataGrid!");
    EXPECT_EQ(item(w, "m_pivottable")->ToolbarItemText(), "Pivot Data");
}

TEST_F(PivotMenuTest, EachCommandTriggersItsEventOnceOnTheCarryingWindow) {
    const std::pair<const char*, const char*> cases[] = {
        {"m_print", "ue_print"},   {"m_printpreview", "ue_preview"},
        {"m_25%", "ue_zoom"},      {"m_savereport", "ue_savereport"},
        {"m_export", "ue_saveas"}, {"m_pivottable", "ue_pivot"},
        {"m_sort", "ue_sort"},     {"m_filter", "ue_filter"},
    };
    // Opened after w, so a command sent to the newest window instead of the one carrying the menu
    // would show up in this log.
    PivotCarrier* other = open();
    for (const auto& [name, event] : cases) {
        SCOPED_TRACE(name);
        // Cleared on each turn, so the comparison below fails if a command triggers twice or
        // triggers a second event.
        w->log.clear();
        ASSERT_TRUE(choose(w, name));
        EXPECT_EQ(w->log, std::vector<std::string>{event});
    }
    EXPECT_TRUE(other->log.empty());
    // Printer setup opens its dialog and reaches no window event.
    w->log.clear();
    choose(w, "m_setup");
    EXPECT_TRUE(w->log.empty());
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(PivotMenuTest, PreviewFlipsItsMarkAndZoomMovesTheMarkOfThisInstanceOnly) {
    PivotCarrier* other = open();
    choose(w, "m_printpreview");
    EXPECT_TRUE(checked(w, "m_printpreview"));
    choose(w, "m_printpreview");
    EXPECT_FALSE(checked(w, "m_printpreview"));
    // The third choice leaves the mark on. The checks further down rely on this to show that
    // zooming does not touch it and that the other instance has a preview mark of its own.
    choose(w, "m_printpreview");

    choose(w, "m_50%");
    EXPECT_EQ(zoom_mark(w), "m_50%");
    choose(w, "m_300%");
    EXPECT_EQ(zoom_mark(w), "m_300%");
    choose(w, "m_300%");  // the checked one again: stays, and triggers again
    EXPECT_EQ(zoom_mark(w), "m_300%");
    // Counts 50%, 300% and 300% again: three events, although the mark moved only twice.
    EXPECT_EQ(std::count(w->log.begin(), w->log.end(), "ue_zoom"), 3);
    EXPECT_TRUE(checked(w, "m_printpreview"));

    choose(other, "m_25%");
    EXPECT_EQ(zoom_mark(other), "m_25%");
    EXPECT_EQ(zoom_mark(w), "m_300%");
    EXPECT_FALSE(checked(other, "m_printpreview"));
}

TEST_F(PivotMenuTest, ZoomDropDownButtonActsAsTheSubmenu) {
    w->widget()->show();
    QToolButton* button = nullptr;
    // The button is found by the text of its default action, which differs from the menu text
    // "&50%". If none matches, the pointer stays null and the ASSERT ends the test before the
    // click.
    for (QToolButton* b : w->widget()->findChildren<QToolButton*>())
        if (b->defaultAction() && b->defaultAction()->text() == "Zoom 50%") button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    // Runs posted work before the mark and the log are read, so a command the click has queued is
    // counted.
    driver->run_posted();
    EXPECT_EQ(zoom_mark(w), "m_50%");
    EXPECT_EQ(w->log, std::vector<std::string>{"ue_zoom"});
    // The same step chosen through the menu keeps the mark and adds one event, so button and
    // submenu item share one state.
    choose(w, "m_50%");
    EXPECT_EQ(zoom_mark(w), "m_50%");
    EXPECT_EQ(w->log, (std::vector<std::string>{"ue_zoom", "ue_zoom"}));
}

TEST_F(PivotMenuTest, KeysReachTheirItemsAndExitClosesOnlyItsWindow) {
    PivotCarrier* other = open();
    EXPECT_TRUE(w->press_key(rt::parse_key("Alt+V")));
    EXPECT_TRUE(checked(w, "m_printpreview"));
    EXPECT_TRUE(w->press_key(rt::parse_key("Ctrl+P")));
    EXPECT_EQ(w->log, (std::vector<std::string>{"ue_preview", "ue_print"}));
    EXPECT_TRUE(w->press_key(rt::parse_key("Alt+X")));
    // The window is checked only after posted work has run. From here on w may be passed to
    // IsValid but must not be dereferenced.
    driver->run_posted();
    EXPECT_FALSE(rt::IsValid(w));
    EXPECT_TRUE(rt::IsValid(other));
    // The global name has to lead to the menu of the window still open, not to that of the closed
    // one.
    EXPECT_EQ(rt::globals().object<rt::Menu>("m_pivot"), other->menu());
}

TEST_F(PivotMenuTest, HighlightingSetupAndExportShowsTheirSelectedTexts) {
    // The first two texts differ from the items' MicroHelp in the table above: m_setup has
    // "Printer Setup..." there. The last two are the same as their MicroHelp.
    const std::pair<const char*, const char*> cases[] = {
        {"m_setup", "Provides facility to Setup Printer..."},
        {"m_export", "Exports the Result to different Softwares/Packages..."},
        {"m_print", "Prints the selected Report..."},
        {"m_300%", "Preview in 300%..."},
    };
    for (const auto& [name, text] : cases) {
        EXPECT_TRUE(driver->highlight("w_test_pivot", name));
        EXPECT_EQ(w->MicroHelp(), text) << name;
    }
}

TEST_F(PivotMenuTest, PageItemsScrollThePivotReport) {
    rt::report::Definition d;
    d.columns.emplace_back("n", "long");
    d.band(rt::report::BandKind::Detail).height = 64;
    std::string err;
    ASSERT_EQ(w->dw_pivot->Create(rt::report::write_definition(d), err), 1) << err;
    // InsertRow(0) appends. At a detail height of 64, 250 rows come to 16000 against a control
    // height of 1400, so the report spans several pages and paging has room to move.
    for (int i = 1; i <= 250; ++i) w->dw_pivot->report().InsertRow(0);
    choose(w, "m_lastpage");
    // Last Page is checked by the current row, the other three items by the row at the top of the
    // view.
    EXPECT_EQ(w->dw_pivot->GetRow(), 250);
    choose(w, "m_firstpage");
    EXPECT_EQ(w->dw_pivot->top_row(), 1);
    choose(w, "m_nextpage");
    // Only the direction is checked, since the exact row depends on how many rows fit on a page.
    EXPECT_GT(w->dw_pivot->top_row(), 1);
    choose(w, "m_previouspage");
    EXPECT_EQ(w->dw_pivot->top_row(), 1);
    // Paging reaches the report without triggering one of the logged window events.
    EXPECT_TRUE(w->log.empty());
}

TEST_F(PivotMenuTest, CommandsRunOnAnEmptyReportWithoutFault) {
    // dw_pivot has been given no definition and no rows here. The items must still accept the
    // choice and leave no error with the driver.
    for (const char* name : {"m_firstpage", "m_nextpage", "m_previouspage", "m_lastpage"})
        EXPECT_TRUE(choose(w, name)) << name;
    EXPECT_TRUE(driver->errors().empty());
}

}  // namespace

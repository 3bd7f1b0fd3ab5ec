// Controls as scripts and users meet them: list operations with the
// platform's positions and prefix search, selection events only for the
// user's choice, edits' modified event, focus order, disabled controls.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QListWidget>

#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/registry.h"
#include "tests/runtime/ui/qt_app.h"

namespace {

// Every handler appends one line here, and the tests compare the whole vector. A missing, extra or
// reordered event therefore fails a test, and adding a handler to the window changes what many
// tests expect.
std::vector<std::string> g_log;

// The window that every test opens. The string given to add is the name used in the driver's
// "w_controls.name" paths and, through name(), the prefix of most log lines, so renaming a control
// means changing both. Tests use the pointers for script-side calls and the driver for what a user
// does.
class w_controls : public rt::Window {
  public:
    w_controls() {
        // One list sorts and one does not. The drop-downs are left at their default, which a test
        // reads back as sorted.
        lb_sorted = add<rt::ListBox>("lb_sorted");
        lb_sorted->Sorted(true);
        lb_plain = add<rt::ListBox>("lb_plain");
        lb_plain->Sorted(false);
        sle_value = add<rt::SingleLineEdit>("sle_value");
        sle_other = add<rt::SingleLineEdit>("sle_other");
        cb_go = add<rt::CommandButton>("cb_go");
        cb_go->Text("&Go");
        cbx_flag = add<rt::CheckBox>("cbx_flag");
        // Creation order matters here: rb_a must be the first control added after the box, because
        // the access key test expects the focus to land on it.
        gb_1 = add<rt::GroupBox>("gb_1");
        // The box covers x 0 to 1000 and y 1000 to 1400. rb_a at (10, 1010) and rb_b at (10, 1100)
        // lie inside it, rb_out at (2000, 10) outside. All are added to the window itself, so only
        // their position ties the two buttons to the box; moving one changes the result of the
        // radio group test.
        gb_1->Move(0, 1000);
        gb_1->Resize(1000, 400);
        rb_a = add<rt::RadioButton>("rb_a");
        rb_a->Move(10, 1010);
        rb_b = add<rt::RadioButton>("rb_b");
        rb_b->Move(10, 1100);
        rb_out = add<rt::RadioButton>("rb_out");
        rb_out->Move(2000, 10);
        ddlb_pick = add<rt::DropDownListBox>("ddlb_pick");
        ddlb_edit = add<rt::DropDownListBox>("ddlb_edit");
        ddlb_edit->AllowEdit(true);
        mle_text = add<rt::MultiLineEdit>("mle_text");
        tab_1 = add<rt::Tab>("tab_1");
        auto* p1 = tab_1->add_page("tabpage_1", "One");
        auto* p2 = tab_1->add_page("tabpage_2", "Two");
        // Added to the page, not to the window, so the button is hidden along with its page.
        cb_on_page1 = p1->add<rt::CommandButton>("cb_on_page1");
        cb_on_page2 = p2->add<rt::CommandButton>("cb_on_page2");

        for (rt::Object* o : std::vector<rt::Object*>{lb_sorted, lb_plain, ddlb_pick, ddlb_edit}) {
            // The handler takes o by value because it runs long after the loop variable is gone.
            // Argument 0 is the entry's position counted from 1, giving lines such as "lb_plain
            // selectionchanged 1".
            o->on("selectionchanged", [o](rt::Args& a) {
                g_log.push_back(o->name() + " selectionchanged " + a.at(0).text());
            });
            o->on("doubleclicked", [o](rt::Args& a) {
                g_log.push_back(o->name() + " doubleclicked " + a.at(0).text());
            });
        }
        // Only modified is logged for this drop-down. Its focus events leave no line, which is why
        // the expected logs show none for it.
        ddlb_pick->on("modified", [] { g_log.push_back("ddlb_pick modified"); });
        for (rt::Object* o : std::vector<rt::Object*>{sle_value, sle_other, ddlb_edit}) {
            o->on("modified", [o] { g_log.push_back(o->name() + " modified"); });
            o->on("getfocus", [o] { g_log.push_back(o->name() + " getfocus"); });
            o->on("losefocus", [o] { g_log.push_back(o->name() + " losefocus"); });
        }
        // rb_out is left out, so a click on it would leave no trace in the log.
        for (rt::Object* o :
             std::vector<rt::Object*>{cb_go, cbx_flag, rb_a, rb_b, cb_on_page1, cb_on_page2})
            o->on("clicked", [o] { g_log.push_back(o->name() + " clicked"); });
        // Argument 0 is the page left and argument 1 the page now shown: going from page 2 to page
        // 1 logs "tab 2 -> 1".
        tab_1->on("selectionchanged", [](rt::Args& a) {
            g_log.push_back("tab " + a.at(0).text() + " -> " + a.at(1).text());
        });
    }
    rt::ListBox *lb_sorted, *lb_plain;
    rt::SingleLineEdit *sle_value, *sle_other;
    rt::CommandButton* cb_go;
    rt::CheckBox* cbx_flag;
    rt::GroupBox* gb_1;
    rt::RadioButton *rb_a, *rb_b, *rb_out;
    rt::DropDownListBox *ddlb_pick, *ddlb_edit;
    rt::MultiLineEdit* mle_text;
    rt::Tab* tab_1;
    rt::CommandButton *cb_on_page1, *cb_on_page2;
};

// Gives each test a newly opened window and an empty log. Tests of user behaviour act through
// driver and then read g_log or the controls through w.
class ControlsTest : public ::testing::Test {
  protected:
    // Kept out of the window's constructor because a clicked line would break the exact log that
    // the other tab test expects. Call it before the clicks that are to be logged.
    static void tab_click_log(rt::Tab* t) {
        t->on("clicked", [](rt::Args& a) { g_log.push_back("tab clicked " + a.at(0).text()); });
    }
    // The Qt application must exist before any widget is made, and the class must be registered
    // before it can be opened by name. The cast is unchecked and relies on that name standing for
    // w_controls. If the assertion fails, the test body is not run.
    void SetUp() override {
        telvane_test::qt_app();
        rt::register_window<w_controls>("w_controls");
        w = static_cast<w_controls*>(driver.open("w_controls"));
        ASSERT_NE(w, nullptr);
        // Cleared after opening, so events raised while the window comes up are not counted.
        g_log.clear();
    }
    // Runs after a failed test as well, so one failure does not leave its window to the next test.
    void TearDown() override { rt::testing::reset_runtime(); }
    rt::testing::Driver driver;
    w_controls* w = nullptr;
};

TEST_F(ControlsTest, SortedListKeepsTextualOrderWithoutRegardToCase) {
    rt::ListBox* lb = w->lb_sorted;
    // AddItem returns the position, counted from 1, at which the entry landed, not the number of
    // entries.
    EXPECT_EQ(lb->AddItem("2     Two"), 1);
    EXPECT_EQ(lb->AddItem("10     Ten"), 1);  // textual: "10" before "2"
    EXPECT_EQ(lb->AddItem("apple"), 3);
    EXPECT_EQ(lb->AddItem("Banana"), 4);  // case is ignored: after "apple"
    EXPECT_EQ(lb->AddItem("APPLE"), 3);   // equal without case: sorted among its equals
    EXPECT_EQ(lb->items(),
              (std::vector<std::string>{"10     Ten", "2     Two", "APPLE", "apple", "Banana"}));
    // Lists are sorted unless told otherwise.
    EXPECT_TRUE(w->ddlb_pick->Sorted());
    EXPECT_EQ(w->ddlb_pick->AddItem("b"), 1);
    EXPECT_EQ(w->ddlb_pick->AddItem("a"), 1);
    w->ddlb_pick->Reset();
    EXPECT_EQ(w->lb_plain->AddItem("b"), 1);
    EXPECT_EQ(w->lb_plain->AddItem("a"), 2);
    // InsertItem puts the entry at the given position and moves the rest down: b, a becomes c, b,
    // a.
    EXPECT_EQ(w->lb_plain->InsertItem("c", 1), 1);
    EXPECT_EQ(w->lb_plain->items(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ControlsTest, AddedEntriesReachTheListOnScreenInTheirPlace) {
    rt::ListBox* lb = w->lb_sorted;
    for (const char* s : {"m", "c", "x"}) lb->AddItem(s);
    // The list is now c, m, x, so position 2 is "m". The selection has to stay on that entry while
    // thousands are added in front of it.
    lb->SelectItem(2);  // "m"
    // 7919 and 20000 share no factor, so each number from 0 to 19999 comes up exactly once in
    // scattered order: 0, 7919, 15838, 3757 and so on. The largest product is about 158 million,
    // which fits an int.
    for (int i = 0; i < 20000; ++i) lb->AddItem(std::to_string(i * 7919 % 20000));
    lb->AddItem("a");
    auto* list = static_cast<QListWidget*>(lb->widget());
    ASSERT_EQ(list->count(), lb->TotalItems());
    // Samples every 997th entry. The widget counts rows from 0 and the list box from 1, hence i -
    // 1. The last sample is 19941 of 20004, so the final entry is checked separately below.
    for (int i = 1; i <= lb->TotalItems(); i += 997)
        EXPECT_EQ(list->item(i - 1)->text().toStdString(), lb->Text(i));
    EXPECT_EQ(list->item(lb->TotalItems() - 1)->text().toStdString(), "x");
    EXPECT_EQ(lb->SelectedItem(), "m");
    EXPECT_EQ(list->currentRow(), lb->SelectedIndex() - 1);
    EXPECT_TRUE(list->item(lb->SelectedIndex() - 1)->isSelected());
}

TEST_F(ControlsTest, ListSearchFindsTheFirstEntryThatBeginsWithTheText) {
    rt::ListBox* lb = w->lb_plain;
    for (const char* s : {"Total Boys", "Total", "Girls", "total girls"}) lb->AddItem(s);
    // start is the last position the search skips, with 0 meaning search everything. With start 2,
    // "total" passes over entries 1 and 2, fails on "Girls" and matches entry 4. The two results
    // differ when nothing matches: FindItem gives -1 and SelectItem 0. A negative start gives -1
    // from both.
    struct Case {
        std::string text;
        int start, find, select;
    };
    const Case cases[] = {
        {"Total", 0, 1, 1},   // a longer entry that begins with the text comes first
        {"Total", 1, 2, 2},   // the search starts after the start index
        {"total", 2, 4, 4},   // ignoring case, as the platform's list search
        {"Girls", 0, 3, 3},   // exact
        {"Gir", 3, -1, 0},    // nothing after entry 3 begins with it
        {"Boys", 0, -1, 0},   // a text inside an entry is no match
        {"Total", 4, -1, 0},  // start at the last entry
        {"Total", -1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lb->FindItem(c.text, c.start), c.find) << c.text << " from " << c.start;
        // Drops the selection left by the previous case, so each one starts with nothing selected.
        lb->SelectItem(0);
        EXPECT_EQ(lb->SelectItem(c.text, c.start), c.select) << c.text << " from " << c.start;
    }
}

TEST_F(ControlsTest, OutOfRangeListOperationsAnswerAsThePlatformDoes) {
    rt::ListBox* lb = w->lb_plain;
    lb->AddItem("one");
    lb->AddItem("two");
    EXPECT_EQ(lb->Text(0), "");
    EXPECT_EQ(lb->Text(3), "");
    EXPECT_EQ(lb->Text(2), "two");
    EXPECT_EQ(lb->DeleteItem(0), -1);
    EXPECT_EQ(lb->DeleteItem(3), -1);
    EXPECT_EQ(lb->SelectItem(3), -1);
    EXPECT_EQ(lb->InsertItem("x", 0), -1);
    // The refused SelectItem(3) above must not have selected anything.
    EXPECT_EQ(lb->SelectedItem(), "");
    EXPECT_EQ(lb->SelectedIndex(), 0);
    EXPECT_EQ(lb->SelectItem(2), 2);
    // Removing "one" moves the selected "two" from position 2 to 1.
    EXPECT_EQ(lb->DeleteItem(1), 1);       // entries left
    EXPECT_EQ(lb->SelectedItem(), "two");  // the selection follows its entry
    EXPECT_EQ(lb->SelectedIndex(), 1);
    // Deleting the selected entry clears the selection and does not pass it to a neighbour.
    EXPECT_EQ(lb->DeleteItem(1), 0);
    EXPECT_EQ(lb->SelectedIndex(), 0);
    EXPECT_EQ(lb->TotalItems(), 0);
}

TEST_F(ControlsTest, SelectionChangedOnlyForTheUsersChoice) {
    for (const char* s : {"a", "b", "c"}) {
        w->lb_plain->AddItem(s);
        w->ddlb_pick->AddItem(s);
    }
    // Script selections by text and by position; none of them may reach the log.
    w->lb_plain->SelectItem("b", 0);
    w->lb_plain->SelectItem(3);
    w->ddlb_pick->SelectItem("c", 0);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(w->ddlb_pick->Text(), "c");

    EXPECT_TRUE(driver.pick("w_controls.lb_plain", "a"));
    EXPECT_TRUE(driver.pick("w_controls.ddlb_pick", 2));
    // A double click on an unselected entry selects it first, so selectionchanged comes before
    // doubleclicked.
    EXPECT_TRUE(driver.dblclick("w_controls.lb_plain", "c"));
    EXPECT_EQ(g_log, (std::vector<std::string>{"lb_plain selectionchanged 1",
                                               "ddlb_pick selectionchanged 2", "ddlb_pick modified",
                                               "lb_plain selectionchanged 3",
                                               "lb_plain doubleclicked 3"}));
    g_log.clear();
    // Picking the current entry still raises selectionchanged, but modified needs a different
    // text.
    driver.pick("w_controls.ddlb_pick", 2);  // the same entry again: no change of text
    EXPECT_EQ(g_log, (std::vector<std::string>{"ddlb_pick selectionchanged 2"}));
    EXPECT_EQ(w->lb_plain->SelectedItem(), "c");
    EXPECT_FALSE(driver.pick("w_controls.lb_plain", "zzz"));
    EXPECT_FALSE(driver.pick("w_controls.lb_plain", 4));
}

TEST_F(ControlsTest, ModifiedOnlyWhenTheUserChangedTheText) {
    w->sle_value->Text("script");  // a script's change is no modification
    // Typing what is already there gives the control the focus but counts as no change. The second
    // call finds it focused, so getfocus is logged once.
    driver.type("w_controls.sle_value", "script");
    driver.type("w_controls.sle_value", "user");
    driver.focus("w_controls.sle_other");
    // modified comes before losefocus, so a losefocus handler runs after the change has been
    // reported.
    EXPECT_EQ(g_log, (std::vector<std::string>{"sle_value getfocus", "sle_value modified",
                                               "sle_value losefocus", "sle_other getfocus"}));
    EXPECT_EQ(w->sle_value->Text(), "user");
    EXPECT_TRUE(w->sle_other->focused());
}

TEST_F(ControlsTest, DisplayOnlyEditTakesTheFocusButNoTypingScriptsStillWrite) {
    w->sle_value->DisplayOnly(true);
    EXPECT_TRUE(w->sle_value->DisplayOnly());
    w->sle_value->Text("12");
    driver.type("w_controls.sle_value", "typed");
    EXPECT_EQ(w->sle_value->Text(), "12");
    EXPECT_TRUE(w->sle_value->focused());
    driver.focus("w_controls.sle_other");
    EXPECT_EQ(g_log, (std::vector<std::string>{"sle_value getfocus", "sle_value losefocus",
                                               "sle_other getfocus"}));
    // Goes in after the existing "12" even though the control is still display-only, which stops
    // the user and not scripts.
    w->sle_value->ReplaceText("3");
    EXPECT_EQ(w->sle_value->Text(), "123");
    w->sle_value->DisplayOnly(false);
    // The driver's typing replaces the whole content: "123" becomes "typed", not "123typed".
    driver.type("w_controls.sle_value", "typed");
    EXPECT_EQ(w->sle_value->Text(), "typed");
}

TEST_F(ControlsTest, EnterCommitsTheEditAndClicksTheDefaultButton) {
    w->cb_go->Default(true);
    w->sle_value->SetFocus();
    g_log.clear();
    // Text changed by the user's keys without leaving the control.
    static_cast<QLineEdit*>(w->sle_value->widget())->setText("typed");
    // Enter must report the edit before the click, so the button's handler runs after modified.
    // The focus stays put, hence no losefocus line.
    driver.key("w_controls", "Enter");
    EXPECT_EQ(g_log, (std::vector<std::string>{"sle_value modified", "cb_go clicked"}));
}

TEST_F(ControlsTest, EditableDropDownTakesTextAPickOnlyOneDoesNot) {
    EXPECT_FALSE(driver.type("w_controls.ddlb_pick", "x"));
    EXPECT_TRUE(driver.type("w_controls.ddlb_edit", "LIKE"));
    EXPECT_EQ(w->ddlb_edit->Text(), "LIKE");
    // modified is logged although the focus has not moved: the driver's typing commits the text at
    // once, unlike the pick below.
    EXPECT_EQ(g_log, (std::vector<std::string>{"ddlb_edit getfocus", "ddlb_edit modified"}));

    // A pick in the editable one changes its text; modified waits for leaving.
    w->ddlb_edit->AddItem("=");
    g_log.clear();
    driver.pick("w_controls.ddlb_edit", "=");
    EXPECT_EQ(w->ddlb_edit->Text(), "=");
    driver.focus("w_controls.sle_value");
    EXPECT_EQ(g_log, (std::vector<std::string>{"ddlb_edit selectionchanged 1", "ddlb_edit modified",
                                               "ddlb_edit losefocus", "sle_value getfocus"}));
}

// A script clearing a pick-only drop-down's text: the box shows nothing,
// and picking the entry it showed before is a change again.
TEST_F(ControlsTest, APickOnlyDropDownSetToNoTextShowsNothingSelected) {
    for (const char* s : {"a", "b"}) w->ddlb_pick->AddItem(s);
    ASSERT_TRUE(driver.pick("w_controls.ddlb_pick", "b"));
    w->ddlb_pick->Text("");
    EXPECT_EQ(w->ddlb_pick->Text(), "");
    // An index of 0 means that no entry is selected.
    EXPECT_EQ(w->ddlb_pick->SelectedIndex(), 0);
    EXPECT_EQ(static_cast<QComboBox*>(w->ddlb_pick->widget())->currentText(), "");
    w->ddlb_pick->Text("zzz");  // no such entry: the box stays as it is
    EXPECT_EQ(w->ddlb_pick->Text(), "");
    g_log.clear();
    // With nothing selected beforehand, the pick raises both events. Had "b" still been showing,
    // only selectionchanged would come.
    ASSERT_TRUE(driver.pick("w_controls.ddlb_pick", "b"));
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"ddlb_pick selectionchanged 2", "ddlb_pick modified"}));
    EXPECT_EQ(w->ddlb_pick->Text(), "b");
}

TEST_F(ControlsTest, DisabledOrHiddenControlsIgnoreTheUserButNotTriggerEvent) {
    w->cb_go->Enabled(false);
    // True means the driver found the control, not that an event was raised; the empty log below
    // shows that the click had no effect.
    EXPECT_TRUE(driver.click("w_controls.cb_go"));
    // Enabled again first, so that being hidden is the only reason for the next click to be
    // ignored.
    w->cb_go->Enabled(true);
    w->cb_go->Visible(false);
    EXPECT_TRUE(driver.click("w_controls.cb_go"));
    EXPECT_TRUE(g_log.empty());
    w->cb_go->Enabled(false);
    w->cb_go->TriggerEvent("clicked");  // a script's trigger runs regardless
    EXPECT_EQ(g_log, (std::vector<std::string>{"cb_go clicked"}));
    EXPECT_FALSE(driver.click("w_controls.no_such_control"));
}

TEST_F(ControlsTest, CheckBoxesAndRadioGroups) {
    driver.tick("w_controls.cbx_flag");
    driver.tick("w_controls.cbx_flag");  // already ticked: no click
    EXPECT_TRUE(w->cbx_flag->Checked());
    driver.untick("w_controls.cbx_flag");
    EXPECT_FALSE(w->cbx_flag->Checked());

    // Checked first so that the ticks inside the box have a chance to clear it wrongly.
    w->rb_out->Checked(true);
    driver.tick("w_controls.rb_a");
    driver.tick("w_controls.rb_b");  // same group box: rb_a goes off
    EXPECT_FALSE(w->rb_a->Checked());
    EXPECT_TRUE(w->rb_b->Checked());
    EXPECT_TRUE(w->rb_out->Checked());  // outside the group box
    // A radio button goes off only through another in its group, so the driver refuses and no
    // click is logged. rb_a going off earlier logged nothing either.
    EXPECT_FALSE(driver.untick("w_controls.rb_b"));
    EXPECT_EQ(g_log, (std::vector<std::string>{"cbx_flag clicked", "cbx_flag clicked",
                                               "rb_a clicked", "rb_b clicked"}));
}

TEST_F(ControlsTest, TabPagesSelectAndHideTheirControls) {
    EXPECT_EQ(w->tab_1->SelectedTab(), 1);
    EXPECT_EQ(w->tab_1->SelectTab(2), 2);  // a script's choice raises nothing
    EXPECT_EQ(w->tab_1->SelectTab(3), -1);
    EXPECT_TRUE(g_log.empty());
    // Page 2 is showing, so the button is found but ignored.
    EXPECT_TRUE(driver.click("w_controls.cb_on_page1"));  // on a page not shown: nothing
    EXPECT_TRUE(driver.tab("w_controls.tab_1", 1));
    // The same button by its full path through the tab and page; the short path above works too.
    EXPECT_TRUE(driver.click("w_controls.tab_1.tabpage_1.cb_on_page1"));
    EXPECT_FALSE(driver.tab("w_controls.tab_1", 5));
    EXPECT_EQ(g_log, (std::vector<std::string>{"tab 2 -> 1", "cb_on_page1 clicked"}));
}

TEST_F(ControlsTest, TabClickedForEveryClickTheTabShownIncluded) {
    tab_click_log(w->tab_1);
    // When the page does change, clicked is raised before selectionchanged.
    EXPECT_TRUE(driver.tab("w_controls.tab_1", 1));  // already shown: clicked only
    EXPECT_TRUE(driver.tab("w_controls.tab_1", 2));
    EXPECT_EQ(g_log, (std::vector<std::string>{"tab clicked 1", "tab clicked 2", "tab 1 -> 2"}));
    // Tips show only while the tab control shows tips.
    QTabWidget* tabs = qobject_cast<QTabWidget*>(w->tab_1->widget());
    ASSERT_NE(tabs, nullptr);
    // Set while tips are off: the text is kept and reaches the widget once PowerTips is turned on.
    // Pages count from 1 here and from 0 in the Qt widget.
    w->tab_1->page(1)->PowerTipText("First page");
    EXPECT_EQ(tabs->tabToolTip(0).toStdString(), "");
    w->tab_1->PowerTips(true);
    EXPECT_EQ(tabs->tabToolTip(0).toStdString(), "First page");
    EXPECT_EQ(tabs->tabToolTip(1).toStdString(), "");
}

TEST_F(ControlsTest, DisplayOnlyEditTakesNoTypingButScriptsStillSetIt) {
    rt::MultiLineEdit* mle = w->mle_text;
    // The window hooks up no events for this control, so the test adds its own handler.
    mle->on("modified", [] { g_log.push_back("mle modified"); });
    mle->Text("stored");
    mle->DisplayOnly(true);
    EXPECT_TRUE(mle->DisplayOnly());
    // Returns true although the text is refused, unlike typing into a pick-only drop-down, which
    // returns false.
    EXPECT_TRUE(driver.type("w_controls.mle_text", "typed"));
    EXPECT_EQ(mle->Text(), "stored");
    mle->Text("set by a script");
    EXPECT_EQ(mle->Text(), "set by a script");
    mle->DisplayOnly(false);
    EXPECT_TRUE(driver.type("w_controls.mle_text", "typed"));
    EXPECT_EQ(mle->Text(), "typed");
    // A single line: neither the script's writes nor the refused typing count as a modification.
    EXPECT_EQ(g_log, (std::vector<std::string>{"mle modified"}));
}

TEST_F(ControlsTest, AccessKeyOfAButtonClicksIt) {
    // The key comes from the "&" before the G in the button's text, "&Go".
    driver.key("w_controls", "Alt+G");
    EXPECT_EQ(g_log, (std::vector<std::string>{"cb_go clicked"}));
}

}  // namespace

namespace {

TEST_F(ControlsTest, TabKeyFollowsTabOrderAndSkipsZero) {
    // Numbered against creation order, so the test fails if Tab follows the order in which the
    // controls were added.
    w->sle_value->TabOrder(20);
    w->sle_other->TabOrder(10);
    w->cb_go->TabOrder(30);
    w->cb_go->Enabled(false);  // a disabled control is passed over
    w->sle_value->SetFocus();
    // From 20 the next number is 30, but that button is disabled, so Tab wraps round to 10.
    driver.key("w_controls", "Tab");
    EXPECT_TRUE(w->sle_other->focused());
    driver.key("w_controls", "Tab");
    EXPECT_TRUE(w->sle_value->focused());
    driver.key("w_controls", "Shift+Tab");
    EXPECT_TRUE(w->sle_other->focused());
}

}  // namespace

namespace {

TEST_F(ControlsTest, GroupBoxesTakeNoFocusButTheirAccessKeyMovesIt) {
    // The group box is numbered in the tab order, as designed windows number it.
    w->gb_1->Text("&Sort output by");
    // 15 lies between the two edits, so a box that could take the focus would stop the Tab from 10
    // to 20.
    w->gb_1->TabOrder(15);
    w->sle_other->TabOrder(10);
    w->sle_value->TabOrder(20);
    w->sle_other->SetFocus();
    driver.key("w_controls", "Tab");
    EXPECT_TRUE(w->sle_value->focused()) << "Tab must pass over the group box";

    w->sle_value->SetFocus();
    // rb_a has no tab number set here, so the access key goes by creation order and not by tab
    // order.
    driver.key("w_controls", "Alt+S");
    // The first control after the box in creation order takes the focus.
    EXPECT_TRUE(w->rb_a->focused());
    EXPECT_FALSE(w->gb_1->focused());
}

}  // namespace

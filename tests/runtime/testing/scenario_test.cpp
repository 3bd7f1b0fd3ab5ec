// The scenario language: parsing, steps acting on real windows, modal
// windows that do not stop the scenario, expectations, transcript and the
// program's exit status.

#include "runtime/testing/scenario.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/base/error.h"
#include "runtime/base/text.h"
#include "runtime/base/unresolved.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/step_table.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/print.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"
#include "tests/runtime/ui/qt_app.h"

namespace {

using rt::testing::parse_scenario;

// Small scripts of the scenario language go through the parser and the runner, and the resulting
// steps, transcripts, counts and exit status are compared with what is expected. The windows and
// the menu exist to be acted on: their scripts change controls or fill a string that expose makes
// readable to an "expect var" step. The fixture registers them by name, and its run method gives a
// script a new runner. Numbers in the transcript count the script's lines from 1, comments and
// blank ones included. Hooks and observers are shared by the whole program, so a test that swaps
// one puts it back.
TEST(ScenarioParse, WordsQuotesAndEscapes) {
    std::vector<std::string> errors;
    auto steps = parse_scenario(
        "# a comment\n"
        "\n"
        "   # an indented comment\n"
        "type w_a.sle_1 \"Range for Field1 \"\n"
        "expect box \"Say \\\"hi\\\"\" \"a\\\\b\\tc\\nd\"\n"
        "pick  w_a.lb_1   #3\r\n"
        "expect w_a.lb_1 items\n"
        "expect w_a.st_1 text \"\"\n"
        "type w_a.sle_1 \"C:\\path\"\n"
        "key w_a \"unclosed\n",
        &errors);
    // Ten lines give six steps: the two comments and the blank line are dropped, and the last line
    // turns into an error instead of a step because its quote is still open where the line ends.
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].line, 4);
    EXPECT_EQ(steps[0].words, (std::vector<std::string>{"type", "w_a.sle_1", "Range for Field1 "}));
    EXPECT_EQ(steps[1].words[2], "Say \"hi\"");
    // Inside quotes a doubled backslash gives one backslash, while \t and \n give a tab and a line
    // break.
    EXPECT_EQ(steps[1].words[3], "a\\b\tc\nd");
    // Two or three blanks part words as one does, and the carriage return before the line feed
    // does not become part of #3.
    EXPECT_EQ(steps[2].words, (std::vector<std::string>{"pick", "w_a.lb_1", "#3"}));
    // The flag tells a bare #3, which picks an entry by its position, from a quoted text that
    // reads the same.
    EXPECT_FALSE(steps[2].quoted[2]);
    EXPECT_EQ(steps[3].words.size(), 3u);
    // Empty quotes still make a word, which is how a step can expect an empty text; the flag shows
    // that the word was written.
    EXPECT_EQ(steps[4].words[3], "");
    EXPECT_TRUE(steps[4].quoted[3]);
    EXPECT_EQ(steps[5].words[2], "C:\\path");  // no escape: the backslash stays
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "10: expected a closing quote, found the end of the line");
}

// Stand-in windows: a form that asks for a name in a response window.
class w_form : public rt::Window {
  public:
    w_form() {
        Title("Form");
        Move(380, 225);
        // The menu is only named here, so m_form has to be registered by the time the window
        // opens.
        MenuName("m_form");
        lb_1 = add<rt::ListBox>("lb_1");
        // Unsorted, the entries stay Girls, Boys as they were added. Tests depend on this order,
        // and on #1 being Girls.
        lb_1->Sorted(false);
        sle_1 = add<rt::SingleLineEdit>("sle_1");
        cb_ask = add<rt::CommandButton>("cb_ask");
        cb_warn = add<rt::CommandButton>("cb_warn");
        // The list is filled by a posted event, which runs after the open script has ended. The
        // step after "open w_form" must already find the entries, so the runner has to let posted
        // events run between steps.
        on("open", [this] { PostEvent("ue_postopen"); });
        declare_events({"ue_postopen"});
        on("ue_postopen", [this] {
            lb_1->AddItem("Girls");
            lb_1->AddItem("Boys");
        });
        lb_1->on("selectionchanged", [this] { sle_1->Text(lb_1->SelectedItem()); });
        cb_ask->on("clicked", [this] {
            rt::OpenWithParm("w_name", "name?");
            // OpenWithParm comes back once the response window has closed. StringParm then holds
            // the text given to CloseWithReturn and no longer "name?"; it is read at once, before
            // another window can put its own text there.
            answer = rt::message().StringParm;
            lb_1->AddItem(answer);
        });
        cb_warn->on("clicked", [this] {
            // Button 2, No, is the default, so a box with no queued answer deletes nothing; an
            // answer of 1 is Yes and removes the selected entry.
            if (rt::MessageBox("Caution...", "Delete \"" + sle_1->Text() + "\"?",
                               rt::Icon::Question, rt::Buttons::YesNo, 2) == 1)
                lb_1->DeleteItem(lb_1->SelectedIndex());
        });
        expose("answer", [this] { return rt::Value(answer); });
    }
    rt::ListBox* lb_1;
    rt::SingleLineEdit* sle_1;
    rt::CommandButton *cb_ask, *cb_warn;
    std::string answer;
};

// Asks for a name on behalf of w_form. Its ok button hands back the text of the edit; its confirm
// button first opens w_confirm, which leaves two modal windows stacked over the form.
class w_name : public rt::Window {
  public:
    w_name() {
        set_window_type(rt::WindowType::Response);
        sle_name = add<rt::SingleLineEdit>("sle_name");
        cb_ok = add<rt::CommandButton>("cb_ok");
        cb_ok->on("clicked", [this] { rt::CloseWithReturn(this, sle_name->Text()); });
        cb_confirm = add<rt::CommandButton>("cb_confirm");
        cb_confirm->on("clicked", [this] {
            rt::Open("w_confirm");  // a response window over a response window
            // The script waits in Open until w_confirm closes, so the parameter read here is that
            // window's "yes" and the edit becomes "confirmed yes".
            sle_name->Text("confirmed " + rt::message().StringParm);
        });
    }
    rt::SingleLineEdit* sle_name;
    rt::CommandButton *cb_ok, *cb_confirm;
};

// The innermost modal window. Its "yes" passes through the edit of w_name and ends up as the
// answer of w_form.
class w_confirm : public rt::Window {
  public:
    w_confirm() {
        set_window_type(rt::WindowType::Response);
        cb_yes = add<rt::CommandButton>("cb_yes");
        cb_yes->on("clicked", [this] { rt::CloseWithReturn(this, "yes"); });
    }
    rt::CommandButton* cb_yes;
};

class m_form : public rt::Menu {
  public:
    m_form() {
        auto* m_file = add("m_file", "&File");
        auto* m_mark = m_file->add("m_mark", "&Mark\tCtrl+M");
        m_mark->Shortcut(333).MicroHelp("Marks it...");
        // A click flips the mark, so picking the item and then pressing Ctrl+M has to leave it
        // unchecked; if either way in did nothing, the mark would show it.
        m_mark->on("clicked", [m_mark] { m_mark->Checked(!m_mark->Checked()); });
        // Closes whichever window carries the menu, so the item needs no window name.
        m_file->add("m_close", "&Close")->on("clicked", [this] { rt::Close(ParentWindow()); });
    }
};

// A panel of one control of each kind the user steps reach.
class w_panel : public rt::Window {
  public:
    w_panel() {
        Title("Panel");
        // Without a control menu the window has no close box: a close step leaves it open, and it
        // goes away through the script of cb_exit.
        ControlMenu(false);
        ddlb_yr = add<rt::DropDownListBox>("ddlb_yr");
        ddlb_yr->AllowEdit(true);
        // The later year is added first, yet the key tests find 1996-97 as entry 1, because this
        // list is left sorted.
        ddlb_yr->AddItem("1997-98");
        ddlb_yr->AddItem("1996-97");
        sle_1 = add<rt::SingleLineEdit>("sle_1");
        cbx_yr = add<rt::CheckBox>("cbx_yr");
        rb_a = add<rt::RadioButton>("rb_a");
        rb_b = add<rt::RadioButton>("rb_b");
        lb_1 = add<rt::ListBox>("lb_1");
        // Added as b, a and shown as a, b, so a double click on "b" reports entry 2.
        lb_1->AddItem("b");
        lb_1->AddItem("a");
        cb_save = add<rt::CommandButton>("cb_save");
        cb_off = add<rt::CommandButton>("cb_off");
        cb_off->Enabled(false);
        cb_exit = add<rt::CommandButton>("cb_exit");
        tab_1 = add<rt::Tab>("tab_1");
        tab_1->add_page("tabpage_1", "One");
        auto* p2 = tab_1->add_page("tabpage_2", "Two");
        // The label lies on the second page; steps reach it by the full path
        // tab_1.tabpage_2.st_page and also as w_panel.st_page.
        st_page = p2->add<rt::StaticText>("st_page");
        // The year box insists on a year: the focus comes back to it.
        ddlb_yr->on("losefocus", [this] {
            // Blanks alone count as empty. The script runs while the focus is moving to another
            // control and pulls it back, so a step that wanted to type elsewhere does not get
            // there until a year is filled in.
            if (rt::Trim(ddlb_yr->Text()).empty()) {
                rt::MessageBox("Alert...", "Table must be selected.");
                ddlb_yr->SetFocus();
            }
        });
        sle_1->on("modified", [this] { log += "modified;"; });
        // Ties the year box to the check mark, which lets a scenario see that tick and untick
        // really raise clicked.
        cbx_yr->on("clicked", [this] { ddlb_yr->Enabled(cbx_yr->Checked()); });
        lb_1->on("doubleclicked", [this](rt::Args& a) { log += "dbl " + a.at(0).text() + ";"; });
        // Set after st_page has been created, because the script writes through that pointer.
        tab_1->on("selectionchanged",
                  [this] { st_page->Text("page " + std::to_string(tab_1->SelectedTab())); });
        cb_save->on("clicked", [this] {
            std::string path, file;
            // A result of 1 means a name was chosen. A name without an extension gets the default
            // one, so the answer /tmp/out is logged as /tmp/out.psr.
            if (rt::GetFileSaveName("Save", path, file, "psr", "KAVO Report (*.PSR),*.PSR") == 1)
                log += "saved " + path + ";";
            else
                log += "cancelled;";
        });
        cb_off->on("clicked", [this] { log += "off;"; });
        cb_exit->on("clicked", [this] { rt::Close(this); });
        cb_new = add<rt::CommandButton>("cb_new");
        // OpenNew makes another instance even while a w_form is open, which gives the tests their
        // w_form#2.
        cb_new->on("clicked", [] { rt::OpenNew("w_form"); });
        // Opens on the list, away from the year box's check.
        on("open", [this] { lb_1->SetFocus(); });
        expose("log", [this] { return rt::Value(log); });
    }
    rt::DropDownListBox* ddlb_yr;
    rt::SingleLineEdit* sle_1;
    rt::CheckBox* cbx_yr;
    rt::RadioButton *rb_a, *rb_b;
    rt::ListBox* lb_1;
    rt::CommandButton *cb_save, *cb_off, *cb_exit, *cb_new;
    rt::Tab* tab_1;
    rt::StaticText* st_page;
    // What happened, in order, with a semicolon after each entry. A test compares the whole
    // string, so one event too many shows as clearly as one missing.
    std::string log;
};

// A window to press keys in: a list, a drop-down list, edits, and a label
// whose access key names a disabled edit.
// A window of labels only: nothing in it takes the focus.
class w_labels : public rt::Window {
  public:
    w_labels() { add<rt::StaticText>("st_1")->Text("Nothing to type in"); }
};

// A report control with a title bar.
class w_report : public rt::Window {
  public:
    w_report() {
        auto* dw = add<rt::DataWindow>("dw_1");
        dw->TitleBar(true);
        // Words followed by a year let one title be checked as plain text, by pattern and as the
        // number 1999.
        dw->Title("Pupils by year 1999");
    }
};

// Gives the key tests a fixed tab order over eight controls and a log of what the keys set off.
// Entries are logged by number, counted from 1.
class w_keys : public rt::Window {
  public:
    w_keys() {
        Title("Keys");
        lb_1 = add<rt::ListBox>("lb_1");
        lb_1->Sorted(false);
        lb_1->Resize(600, 500);  // a page holds every entry
        for (const char* e : {"one", "two", "three", "four"}) lb_1->AddItem(e);
        ddlb_1 = add<rt::DropDownListBox>("ddlb_1");
        ddlb_1->Sorted(false);
        for (const char* e : {"red", "green", "blue"}) ddlb_1->AddItem(e);
        sle_1 = add<rt::SingleLineEdit>("sle_1");
        sle_shown = add<rt::SingleLineEdit>("sle_shown");
        // Read-only is set on the Qt widget underneath. The cast is unchecked, so it relies on a
        // SingleLineEdit being built on a QLineEdit.
        static_cast<QLineEdit*>(sle_shown->widget())->setReadOnly(true);
        mle_1 = add<rt::MultiLineEdit>("mle_1");
        st_value = add<rt::StaticText>("st_value");
        st_value->Text("&Value");
        sle_value = add<rt::SingleLineEdit>("sle_value");
        // Its label offers Alt+V, but a disabled edit must not take the focus, so that key leaves
        // the focus where it was. The enabled sle_name is the counterpart with Alt+N.
        sle_value->Enabled(false);
        st_name = add<rt::StaticText>("st_name");
        st_name->Text("&Name");
        sle_name = add<rt::SingleLineEdit>("sle_name");
        cb_ok = add<rt::CommandButton>("cb_ok");
        // Enter in the list clicks this button; in mle_1 it breaks the line instead, because that
        // edit uses the key itself.
        cb_ok->Default(true);
        cb_cancel = add<rt::CommandButton>("cb_cancel");
        cb_cancel->Cancel(true);
        int order = 10;
        for (rt::Control* c : std::initializer_list<rt::Control*>{
                 lb_1, ddlb_1, sle_1, mle_1, sle_value, sle_name, cb_ok, cb_cancel}) {
            // Numbers go up in tens, from 10 for lb_1 to 80 for cb_cancel. Tab in lb_1 therefore
            // leads to ddlb_1, and Shift+Tab goes round to cb_cancel. The labels and sle_shown are
            // given no number here.
            c->TabOrder(order);
            order += 10;
        }
        lb_1->on("selectionchanged", [this](rt::Args& a) { log += "lb " + a.at(0).text() + ";"; });
        ddlb_1->on("selectionchanged",
                   [this](rt::Args& a) { log += "ddlb " + a.at(0).text() + ";"; });
        // Raised when a changed text is committed, by the type step itself or by leaving the edit,
        // and not at each key.
        sle_1->on("modified", [this] { log += "modified " + sle_1->Text() + ";"; });
        cb_ok->on("clicked", [this] { log += "ok;"; });
        cb_cancel->on("clicked", [this] { log += "cancel;"; });
        expose("log", [this] { return rt::Value(log); });
    }
    rt::ListBox* lb_1;
    rt::DropDownListBox* ddlb_1;
    rt::SingleLineEdit *sle_1, *sle_shown, *sle_value, *sle_name;
    rt::MultiLineEdit* mle_1;
    rt::StaticText *st_value, *st_name;
    rt::CommandButton *cb_ok, *cb_cancel;
    std::string log;
};

// Common ground of the tests that run whole scripts: the registered windows and menu, and a helper
// that returns the transcript.
class ScenarioRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt needs its application object before a widget can be made, so this comes before
        // anything that could open a window.
        telvane_test::qt_app();
        rt::register_window<w_form>("w_form");
        rt::register_window<w_name>("w_name");
        rt::register_window<w_confirm>("w_confirm");
        rt::register_menu<m_form>("m_form");
        rt::register_window<w_panel>("w_panel");
        rt::register_window<w_keys>("w_keys");
        rt::register_window<w_labels>("w_labels");
        rt::register_window<w_report>("w_report");
    }
    std::string run(const std::string& text, rt::testing::ScenarioResult* result = nullptr) {
        // Declared ahead of the runner, which writes to it: locals are destroyed in reverse order,
        // so the stream outlives the runner.
        std::ostringstream out;
        rt::testing::ScenarioRunner runner(out);
        auto r = runner.run_text(text);
        // The counts are optional; a caller that passes no result gets the transcript alone.
        if (result) *result = r;
        return out.str();
    }
};

// One pass through the basic steps, with four failures among them. Items are compared in order, so
// step 4 fails although both entries are there, and the script runs on after each failure up to
// the close.
TEST_F(ScenarioRun, StepsActAndExpectationsPassOrFailWithTranscript) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("open w_form\n"                                  // 1
            "expect w_form open\n"                           // 2
            "expect w_form title \"Form\"\n"                 // 3
            "expect w_form.lb_1 items \"Boys\" \"Girls\"\n"  // 4 (sorted? no: plain)
            "pick w_form.lb_1 \"Boys\"\n"                    // 5
            "expect w_form.sle_1 text \"Boys\"\n"            // 6
            "expect w_form.lb_1 selected \"Boys\"\n"         // 7
            "expect w_form position 380 225\n"               // 8
            "menu w_form m_mark\n"                           // 9
            "expect w_form menu m_mark checked\n"            // 10
            "key w_form \"Ctrl+M\"\n"                        // 11
            "expect w_form menu m_mark unchecked\n"          // 12
            "highlight w_form m_mark\n"                      // 13
            "expect w_form microhelp \"Marks it...\"\n"      // 14
            "expect w_form.lb_1 count 3\n"                   // 15 fails: 2
            "frobnicate w_form\n"                            // 16 fails: no such step
            "click w_form.cb_none\n"                         // 17 fails: no control
            "menu w_form m_close\n"                          // 18
            "expect w_form closed\n",                        // 19
            &r);
    // The whole transcript is compared. Steps that only act, such as pick at 5, leave no line when
    // they work; the "open" and "close" lines tell of windows, which is why the menu pick at 18
    // shows up as "close w_form".
    EXPECT_EQ(out,
              "open w_form\n"
              "ok 2\n"
              "ok 3\n"
              "FAIL 4: expected \"Boys\" \"Girls\", found \"Girls\" \"Boys\"\n"
              "ok 6\n"
              "ok 7\n"
              "ok 8\n"
              "ok 10\n"
              "ok 12\n"
              "ok 14\n"
              "FAIL 15: expected 3 entries, found 2\n"
              "FAIL 16: expected a step, found \"frobnicate\"\n"
              "FAIL 17: expected to click w_form.cb_none, found w_form has no control cb_none\n"
              "close w_form\n"
              "ok 19\n"
              "9 passed, 4 failed\n");
    // The passes are 2, 3, 6, 7, 8, 10, 12, 14 and 19; the failures are 4, 15, 16 and 17.
    EXPECT_EQ(r.passed, 9);
    EXPECT_EQ(r.failed, 4);
}

// The first click on cb_ask leaves its script waiting inside OpenWithParm, yet later steps must
// still run and reach the new window. The second click lands on an opener that takes no input: it
// is no failure, and no second w_name appears.
TEST_F(ScenarioRun, AModalWindowDoesNotStopTheScenario) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("open w_form\n"
            "click w_form.cb_ask\n"
            "expect w_name open\n"
            "click w_form.cb_ask\n"  // the waiting opener takes no input
            "expect w_name instances 1\n"
            "type w_name.sle_name \"Tab \\\"One\\\"\"\n"
            "click w_name.cb_ok\n"
            "expect w_name closed\n"
            "expect w_form var answer \"Tab \\\"One\\\"\"\n"
            "expect w_form.lb_1 count 3\n",
            &r);
    EXPECT_EQ(r.failed, 0) << out;
    // The fifth pass is the count of 3, which holds only if the waiting script went on after the
    // close and added the answer to the list.
    EXPECT_EQ(r.passed, 5) << out;
    EXPECT_NE(out.find("open w_name\n"), std::string::npos);
    EXPECT_NE(out.find("close w_name\n"), std::string::npos);
}

// Two scripts wait at once here, that of w_form on w_name and that of w_name on w_confirm. They
// must go on from the inside out for "yes" to become "confirmed yes" in the edit and then the
// form's answer.
TEST_F(ScenarioRun, NestedModalWindowsTakeTheStepsInTurn) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("open w_form\n"
            "click w_form.cb_ask\n"
            "click w_name.cb_confirm\n"
            "expect w_confirm open\n"
            "click w_confirm.cb_yes\n"
            "expect w_confirm closed\n"
            "expect w_name.sle_name text \"confirmed yes\"\n"
            "click w_name.cb_ok\n"
            "expect w_name closed\n"
            "expect w_form var answer \"confirmed yes\"\n",
            &r);
    EXPECT_EQ(r.passed, 5) << out;
    EXPECT_EQ(r.failed, 0) << out;
}

// Two boxes are shown. The first gets the default, 2, and deletes nothing; the second gets the
// queued 1 and deletes Girls. "expect box" takes the oldest box not yet expected, so step 6 uses
// up the first although both read the same.
TEST_F(ScenarioRun, MessageBoxesAreAnsweredAndExpectedInOrder) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("open w_form\n"
            "pick w_form.lb_1 #1\n"
            "click w_form.cb_warn\n"  // no answer queued: the default, No
            "answer 1\n"
            "click w_form.cb_warn\n"
            "expect box \"Caution...\" \"Delete \\\"Girls\\\"?\"\n"
            "expect no-box\n"
            "expect w_form.lb_1 items \"Boys\"\n"
            "expect box \"Caution...\" \"other\"\n",
            &r);
    EXPECT_NE(out.find("box \"Caution...\" \"Delete \\\"Girls\\\"?\" -> 2\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("box \"Caution...\" \"Delete \\\"Girls\\\"?\" -> 1\n"), std::string::npos);
    // The second box was not expected yet when no-box was asked.
    EXPECT_NE(out.find("FAIL 7: expected no box, found box \"Caution...\""), std::string::npos)
        << out;
    // No box is left for step 9, since the failed no-box step has already used up the second one.
    EXPECT_NE(out.find("FAIL 9: expected box \"Caution...\" \"other\", found no box"),
              std::string::npos)
        << out;
    EXPECT_EQ(r.passed, 2);
    EXPECT_EQ(r.failed, 2);
}

// Globals are found without regard to case, as GMODNAME shows, and one that the script has not set
// reads as empty. The frame step fails with a message because no frame is available in this test
// program.
TEST_F(ScenarioRun, GlobalsScreenAndStepsWithoutTheirTier) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("global gmodname \"Mod \"\n"
            "expect global GMODNAME \"Mod \"\n"
            "expect global cnt_string \"\"\n"
            "screen 1024 768\n"
            "frame\n",
            &r);
    EXPECT_EQ(r.passed, 2) << out;
    EXPECT_NE(out.find("FAIL 5: expected the frame, found not available"), std::string::npos);
    rt::Environment env;
    // Each run starts afresh; the screen size of the last run is forgotten.
    run("");
    // The value set by the first script must be gone after an empty one has run.
    EXPECT_TRUE(rt::globals().text("gmodname").empty());
}

// The leading blank of ' K1' has to survive the query, and "none" has to hold for an empty result
// and fail for a row. A statement that fails ends the script, unlike a failed expectation.
TEST_F(ScenarioRun, DatabaseStepsRunOnTheTransaction) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("db empty\n"
            "sql \"CREATE TABLE TBL (tab_name VARCHAR2(30), n NUMBER)\"\n"
            "sql \"INSERT INTO TBL VALUES (' K1', 3)\"\n"
            "expect query \"SELECT tab_name FROM TBL\" \" K1\"\n"
            "expect query \"SELECT n FROM TBL\" \"3\"\n"
            "expect query \"SELECT n FROM TBL WHERE n > 5\" none\n"
            "expect query \"SELECT n FROM TBL\" none\n"
            "sql \"INSERT INTO NO_SUCH_TABLE VALUES (1)\"\n"
            "expect global cnt_string \"never reached\"\n",
            &r);
    EXPECT_EQ(r.passed, 3) << out;
    // The failures are 7 and 8. The step after them is in neither count, because the script
    // stopped before it.
    EXPECT_EQ(r.failed, 2) << out;
    EXPECT_NE(out.find("FAIL 7: expected no row, found \"3\""), std::string::npos) << out;
    EXPECT_NE(out.find("FAIL 8: expected the statement to run"), std::string::npos) << out;
    EXPECT_EQ(out.find("\n9"), std::string::npos);  // the file stopped at the failed statement
}

// Takes the way of the command line: scenario files named in argv, a transcript on standard output
// and an exit status of 0 or 1.
TEST_F(ScenarioRun, ProgramExitStatusAndFileExpectation) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "telvane-scenario-test";
    fs::create_directories(dir);
    fs::path pass = dir / "pass.scn", failing = dir / "fail.scn", data = dir / "data.txt";
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so its
    // text is on disk before a scenario reads it. The next two files are written the same way.
    std::ofstream(data) << "hello report";
    std::ofstream(pass) << "expect file \"" << data.string() << "\" contains \"report\"\n";
    std::ofstream(failing) << "expect w_form open\n";
    std::string p = pass.string(), f = failing.string();
    char prog[] = "telvane-scenario";
    {
        // Laid out like the arguments of main: the program name first, a null at the end, and a
        // count of 2 that leaves the null out. The pointers lead into p, which must stay unchanged
        // during the call.
        char* argv[] = {prog, p.data(), nullptr};
        testing::internal::CaptureStdout();
        EXPECT_EQ(rt::testing::run_scenarios(2, argv), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("1 passed, 0 failed"), std::string::npos) << out;
    }
    {
        char* argv[] = {prog, p.data(), f.data(), nullptr};
        testing::internal::CaptureStdout();
        // One failing file is enough for status 1, even after a file that passed.
        EXPECT_EQ(rt::testing::run_scenarios(3, argv), 1);
        std::string out = testing::internal::GetCapturedStdout();
        // Numbering starts again with each file: this is the first line of the second file.
        EXPECT_NE(out.find("FAIL 1: expected w_form open, found it is not open"), std::string::npos)
            << out;
    }
    fs::remove_all(dir);
}

// $RUN_DIR in a path word is the run's own folder: files named there meet
// no other run's, and go with the folder when the run held.
TEST_F(ScenarioRun, RunFolderStandsForRunDirInPathsAndGoesAfterAPass) {
    namespace fs = std::filesystem;
    // Holds the folder of the failing round, which the runner leaves behind, so that the test can
    // remove it at the end.
    std::string kept;
    // The same script runs twice; the second round adds an expectation that fails because no
    // w_form is open.
    for (bool holds : {true, false}) {
        std::ostringstream out;
        std::string dir;
        {
            rt::testing::ScenarioRunner runner(out);
            // Asked for and checked before any script runs, so the folder exists as soon as the
            // runner does and made.txt can be put there beforehand.
            dir = runner.run_folder();
            ASSERT_TRUE(fs::is_directory(dir));
            EXPECT_EQ(fs::path(dir).parent_path(), fs::temp_directory_path());
            std::ofstream(dir + "/made.txt") << "made here";
            auto r = runner.run_text(
                "expect file \"$RUN_DIR/made.txt\" contains \"made here\"\n"
                "expect file \"$RUN_DIR/none.pdf\" absent\n"
                "printer \"$RUN_DIR/out.pdf\"\n" +
                std::string(holds ? "" : "expect w_form open\n"));
            EXPECT_EQ(r.passed, 2) << out.str();
            // The printer step replaces $RUN_DIR too. It is checked while the runner still lives.
            EXPECT_EQ(rt::print_file(), dir + "/out.pdf");
        }
        // Looked at after the inner block, because the folder goes when the runner is destroyed:
        // gone after a pass, kept after a failure so that its files can be looked into.
        EXPECT_EQ(fs::exists(dir), !holds) << dir;
        if (!holds) kept = dir;
    }
    fs::remove_all(kept);
}

// Follows the focus as a user would meet it. At 18 the empty year box warns and takes the focus
// back, so sle_1 stays empty; once 22 has typed a year, 23 gets through. The click on the disabled
// cb_off at 26 does nothing and is not counted as a failure.
TEST_F(ScenarioRun, UserStepsOnEachKindOfControl) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("open W_PANEL\n"                           // 1: names without case
            "expect w_panel.LB_1 items \"a\" \"b\"\n"  // 2
            "expect w_panel.lb_1 selected none\n"      // 3
            "dblclick w_panel.lb_1 \"b\"\n"            // 4: the first click selects
            "expect w_panel.lb_1 selected \"b\"\n"     // 5
            "expect w_panel.lb_1 focused\n"            // 6
            "tick w_panel.rb_a\n"                      // 7
            "tick w_panel.rb_b\n"                      // 8
            "expect w_panel.rb_a unchecked\n"          // 9
            "expect w_panel.rb_b checked\n"            // 10
            "untick w_panel.rb_b\n"                    // 11: a radio cannot be unticked
            "tick w_panel.cbx_yr\n"                    // 12
            "untick w_panel.cbx_yr\n"                  // 13
            "expect w_panel.ddlb_yr disabled\n"        // 14
            "tick w_panel.cbx_yr\n"                    // 15
            "expect w_panel.ddlb_yr enabled\n"         // 16
            "focus w_panel.ddlb_yr\n"                  // 17
            "type w_panel.sle_1 \"x\"\n"               // 18: the year box keeps the focus
            "expect box \"Alert...\" \"Table must be selected.\"\n"  // 19
            "expect w_panel.ddlb_yr focused\n"                       // 20
            "expect w_panel.sle_1 text \"\"\n"                       // 21: the edit was not reached
            "type w_panel.ddlb_yr \"1996\"\n"                        // 22
            "type w_panel.sle_1 \"x\"\n"                             // 23
            "type w_panel.sle_1 \"x\"\n"                             // 24: no change, no modified
            "expect w_panel.sle_1 focused\n"                         // 25
            "click w_panel.cb_off\n"                                 // 26: disabled, nothing
            "tab w_panel.tab_1 2\n"                                  // 27
            "expect w_panel.tab_1.tabpage_2.st_page text \"page 2\"\n"  // 28
            "expect w_panel.st_page visible\n"                          // 29
            "answer-file \"/tmp/out\"\n"                                // 30
            "click w_panel.cb_save\n"                                   // 31
            "answer-file cancel\n"                                      // 32
            "click w_panel.cb_save\n"                                   // 33
            "printer \"/tmp/scenario-print.pdf\"\n"                     // 34
            "close w_panel\n"                                           // 35: no close box
            "expect w_panel open\n"                                     // 36
            "expect w_panel var log \"dbl 2;modified;saved /tmp/out.psr;cancelled;\"\n"  // 37
            "expect no-box\n"                                                            // 38
            "click w_panel.cb_exit\n"                                                    // 39
            "expect w_panel closed\n",                                                   // 40
            &r);
    EXPECT_EQ(r.failed, 1) << out;
    // Unticking a radio button is refused with a reason instead of passing silently, since a click
    // on a button that is already on leaves it on.
    EXPECT_NE(out.find("FAIL 11: expected to untick w_panel.rb_b, found w_panel.rb_b is a radio "
                       "button: clicking cannot untick it"),
              std::string::npos)
        << out;
    // The log at 37 carries much of the proof: one "modified" for two equal type steps, no "off",
    // and one line each for the chosen and the cancelled file.
    EXPECT_EQ(r.passed, 18) << out;
    EXPECT_EQ(rt::print_file(), "/tmp/scenario-print.pdf");
    run("");  // each file starts printing to the printer again
    EXPECT_EQ(rt::print_file(), "");
}

// A frame that opened other than through the "frame" step (the start
// window's connect opens it) is still the target "frame".
TEST_F(ScenarioRun, FrameTargetReachesAFrameOpenedByAnotherWindow) {
    // Taken by reference, because the change has to reach the hooks the runner itself uses. The
    // finder makes w_form play the frame, and while no such window is open the target counts as
    // closed.
    auto& hooks = rt::testing::scenario_hooks();
    const auto saved = hooks.frame_finder;
    hooks.frame_finder = [] { return rt::instance("w_form"); };
    rt::testing::ScenarioResult r;
    std::string out = run(
        "expect frame closed\n"
        "open w_form\n"
        "expect frame open\n"
        "expect frame title \"Form\"\n"
        "close w_form\n"
        "expect frame closed\n",
        &r);
    // Put back ahead of the checks, so later tests meet the finder that was there before.
    hooks.frame_finder = saved;
    EXPECT_EQ(r.failed, 0) << out;
    EXPECT_EQ(r.passed, 4) << out;
}

// #2 is the second w_form opened; the plain name means the first. Typing into #2 must leave the
// first one's edit empty. A number that no instance has, such as #3, counts as closed and is not
// an error.
TEST_F(ScenarioRun, InstancesAreReachedInOrderOfOpening) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("open w_form\n"
            "open w_panel\n"
            "click w_panel.cb_new\n"  // a second form through OpenNew
            "expect w_form instances 2\n"
            "type w_form#2.sle_1 \"two\"\n"
            "expect w_form#2.sle_1 text \"two\"\n"
            "expect w_form.sle_1 text \"\"\n"  // the class-wide instance
            "expect w_form#3 closed\n"
            "close w_form#2\n"
            "expect w_form#2 closed\n"
            "expect w_form instances 1\n",
            &r);
    EXPECT_EQ(r.failed, 0) << out;
    EXPECT_EQ(r.passed, 6) << out;
}

// Every case opens its own w_keys in a new run, so no selection, focus or log carries over to the
// next.
TEST_F(ScenarioRun, KeysReachTheFocusedControlAsOnScreen) {
    // Each case: steps after "open w_keys", then what must hold.
    const struct {
        // One or more steps, parted by line breaks. A key step may hold several keys: "End
        // Backspace Home Delete" turns abc into ab and then into b. A first Down in a list with
        // nothing selected picks entry 1.
        const char* steps;
        // One expectation, which is why a case must end with exactly one pass. With "modified
        // abc;modified ab;" it shows that typing commits its text at once, while the Backspace is
        // committed by the Tab after it.
        const char* expect;
    } cases[] = {
        {"focus w_keys.lb_1\nkey w_keys \"Down\"", "expect w_keys.lb_1 selected \"one\""},
        {"pick w_keys.lb_1 #1\nkey w_keys \"Down Down\"", "expect w_keys.lb_1 selected \"three\""},
        {"pick w_keys.lb_1 #2\nkey w_keys \"End\"", "expect w_keys.lb_1 selected \"four\""},
        {"pick w_keys.lb_1 #3\nkey w_keys \"Home\"", "expect w_keys.lb_1 selected \"one\""},
        {"pick w_keys.lb_1 #4\nkey w_keys \"Up\"", "expect w_keys var log \"lb 4;lb 3;\""},
        {"pick w_keys.lb_1 #4\nkey w_keys \"PageUp\"", "expect w_keys.lb_1 selected \"one\""},
        {"pick w_keys.lb_1 #1\nkey w_keys \"PageDown\"", "expect w_keys.lb_1 selected \"four\""},
        {"pick w_keys.ddlb_1 #1\nkey w_keys \"Down\"", "expect w_keys var log \"ddlb 1;ddlb 2;\""},
        {"pick w_keys.ddlb_1 #1\nkey w_keys \"End\"", "expect w_keys.ddlb_1 text \"blue\""},
        {"pick w_keys.ddlb_1 #3\nkey w_keys \"Home\"", "expect w_keys.ddlb_1 selected \"red\""},
        {"pick w_keys.ddlb_1 #3\nkey w_keys \"Up\"", "expect w_keys.ddlb_1 selected \"green\""},
        // An editable drop-down moves through its entries too.
        {"open w_panel\nfocus w_panel.ddlb_yr\nkey w_panel \"Down\"",
         "expect w_panel.ddlb_yr text \"1996-97\""},  // sorted
        {"open w_panel\npick w_panel.ddlb_yr #1\nkey w_panel \"Down\"",
         "expect w_panel.ddlb_yr text \"1997-98\""},
        {"open w_panel\ntype w_panel.ddlb_yr \"1996x\"\nkey w_panel \"End Backspace\"",
         "expect w_panel.ddlb_yr text \"1996\""},
        // Editing keys edit; leaving the edit raises modified.
        {"type w_keys.sle_1 \"abc\"\nfocus w_keys.sle_1\nkey w_keys \"End Backspace Home Delete\"",
         "expect w_keys.sle_1 text \"b\""},
        {"type w_keys.sle_1 \"abc\"\nfocus w_keys.sle_1\nkey w_keys \"Backspace\"\nkey w_keys "
         "\"Tab\"",
         "expect w_keys var log \"modified abc;modified ab;\""},
        // Tab follows the tab order, Shift+Tab goes back.
        {"focus w_keys.lb_1\nkey w_keys \"Tab\"", "expect w_keys.ddlb_1 focused"},
        {"focus w_keys.lb_1\nkey w_keys \"Shift+Tab\"", "expect w_keys.cb_cancel focused"},
        // Enter clicks the default button, Esc the cancel button.
        {"focus w_keys.lb_1\nkey w_keys \"Enter\"\nkey w_keys \"Esc\"",
         "expect w_keys var log \"ok;cancel;\""},
        // Enter in a multi-line edit is a line break.
        {"focus w_keys.mle_1\nkey w_keys \"A Enter B\"", "expect w_keys.mle_1 text \"a\\nb\""},
        // An access key moves the focus to the control its label names, but
        // never to a disabled one.
        {"focus w_keys.lb_1\nkey w_keys \"Alt+N\"", "expect w_keys.sle_name focused"},
        {"focus w_keys.lb_1\nkey w_keys \"Alt+V\"", "expect w_keys.lb_1 focused"},
        // Ctrl+C in an edit copies its selection.
        {"type w_keys.sle_1 \"copied\"\nfocus w_keys.sle_1\nkey w_keys \"Ctrl+A\"\nkey w_keys "
         "\"Ctrl+C\"",
         "expect clipboard \"copied\""},
        // F-keys and shortcuts nobody has do nothing, and pass.
        {"focus w_keys.lb_1\nkey w_keys \"F1\"\nkey w_keys \"Ctrl+Shift+F5\"",
         "expect w_keys var log \"\""},
    };
    for (const auto& c : cases) {
        rt::testing::ScenarioResult r;
        std::string out = run(std::string("open w_keys\n") + c.steps + "\n" + c.expect + "\n", &r);
        // A key step that could not be carried out would count here, so this also shows that F1
        // and an unused shortcut are accepted.
        EXPECT_EQ(r.failed, 0) << c.steps << "\n" << out;
        EXPECT_EQ(r.passed, 1) << c.steps << "\n" << out;
    }
}

// A report control's text is its title; a window opened by the runner has
// the focus where the screen would put it.
TEST_F(ScenarioRun, AReportControlsTextIsItsTitleAndOpenGivesTheFocus) {
    // The title is read in three ways, and step 5 makes sure that a title which is there does not
    // pass as empty. Opening w_keys puts the focus on lb_1, the first in its tab order, without a
    // focus step.
    rt::testing::ScenarioResult r;
    std::string out =
        run("open w_report\n"
            "expect w_report.dw_1 text \"Pupils by year 1999\"\n"
            "expect w_report.dw_1 text like \"Pupils*\"\n"
            "expect w_report.dw_1 number \"1999\"\n"
            "expect w_report.dw_1 text \"\"\n"  // 5: fails
            "open w_keys\n"
            "expect w_keys.lb_1 focused\n",
            &r);
    EXPECT_EQ(r.passed, 4) << out;
    EXPECT_EQ(r.failed, 1) << out;
    EXPECT_NE(out.find("FAIL 5: expected text \"\", found \"Pupils by year 1999\""),
              std::string::npos)
        << out;
}

// Key names are checked before the first key goes out. In "Down Nope" the Down alone would have
// selected "one", so the last step, which finds nothing selected, shows that neither key was
// pressed.
TEST_F(ScenarioRun, AKeyThatCannotBePressedFailsTheStep) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("open w_labels\n"
            "key w_labels \"Down\"\n"  // 2: nothing has the focus
            "open w_keys\n"
            "key w_keys \"Sideways\"\n"   // 4
            "key w_keys \"Ctrl+Foo\"\n"   // 5
            "key w_keys \"Down Nope\"\n"  // 6: nothing of it is pressed
            "expect w_keys.lb_1 selected none\n",
            &r);
    // Steps 2, 4, 5 and 6 fail: no control with the focus, an unknown key, an unknown key after a
    // modifier, and an unknown key after a good one.
    EXPECT_EQ(r.failed, 4) << out;
    EXPECT_EQ(r.passed, 1) << out;
    EXPECT_NE(
        out.find("FAIL 2: expected to key w_labels, found no control has the focus in w_labels"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("FAIL 4: expected to key w_keys, found no key Sideways"), std::string::npos)
        << out;
    EXPECT_NE(out.find("FAIL 6: expected to key w_keys, found no key Nope"), std::string::npos)
        << out;
}

TEST_F(ScenarioRun, PatternNumberStateClipboardAndFileExpectations) {
    namespace fs = std::filesystem;
    const std::string absent = (fs::temp_directory_path() / "telvane-no-such-file.txt").string();
    // Clears away a file that an earlier run may have left, since the case needs the path to be
    // free.
    fs::remove(absent);
    const std::string present =
        (fs::temp_directory_path() / "telvane-scenario-present.txt").string();
    std::ofstream(present) << "x";
    // Each case: steps after "open w_keys", and whether the last line holds.
    const struct {
        // The text may hold several steps, with the expectation under test on the last line. In a
        // pattern, * matches any run of characters, even an empty one, and the rest must fit from
        // end to end.
        std::string steps;
        // Numbers are compared at the decimals of the expected one: against 12.5 a found 12.46
        // rounds to 12.5 and holds, while 12.44 rounds to 12.4 and does not. A text without a
        // number does not count as 0, and a list is neither readonly nor editable.
        bool holds;
    } cases[] = {
        {"type w_keys.sle_1 \"Saved at 10:42 in /tmp\"\nexpect w_keys.sle_1 text like \"Saved at * "
         "in *\"",
         true},
        {"type w_keys.sle_1 \"Saved\"\nexpect w_keys.sle_1 text like \"*at*\"", false},
        {"expect w_keys.sle_1 text like \"*\"", true},
        {"type w_keys.sle_1 \"Total: 12.50\"\nexpect w_keys.sle_1 number \"12.5\"", true},
        {"type w_keys.sle_1 \"Total: .5\"\nexpect w_keys.sle_1 number \"0.50\"", true},
        {"type w_keys.sle_1 \"Total: 12.50.\"\nexpect w_keys.sle_1 number \"12.50\"", true},
        {"type w_keys.sle_1 \"Total: 12.46\"\nexpect w_keys.sle_1 number \"12.5\"", true},
        {"type w_keys.sle_1 \"Total: 12.44\"\nexpect w_keys.sle_1 number \"12.5\"", false},
        {"type w_keys.sle_1 \"-3 left\"\nexpect w_keys.sle_1 number \"-3\"", true},
        {"type w_keys.sle_1 \"none\"\nexpect w_keys.sle_1 number \"0\"", false},
        {"expect w_keys.sle_1 editable", true},
        {"expect w_keys.sle_1 readonly", false},
        {"expect w_keys.sle_shown readonly", true},
        {"expect w_keys.mle_1 editable", true},
        {"expect w_keys.lb_1 readonly", false},  // not an edit
        {"expect clipboard \"\"", true},
        {"expect clipboard \"x\"", false},
        {"expect file \"" + absent + "\" absent", true},
        {"expect file \"" + present + "\" absent", false},
    };
    for (const auto& c : cases) {
        rt::testing::ScenarioResult r;
        std::string out = run("open w_keys\n" + c.steps + "\n", &r);
        // Exactly one count may move. If a type step before the expectation failed as well, a case
        // meant to fail would show two failures.
        EXPECT_EQ(r.passed, c.holds ? 1 : 0) << c.steps << "\n" << out;
        EXPECT_EQ(r.failed, c.holds ? 0 : 1) << c.steps << "\n" << out;
    }
    fs::remove(present);
}

// Four equal boxes are put up, and each of steps 7 to 10 uses up one whether it holds or not, so
// step 11 finds none. The box text holds 0.50, which equals .5 but not 0.6.
TEST_F(ScenarioRun, BoxesMatchedByPatternAndByNumber) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("open w_form\n"
            "type w_form.sle_1 \"0.50\"\n"
            "click w_form.cb_warn\n"
            "click w_form.cb_warn\n"
            "click w_form.cb_warn\n"
            "click w_form.cb_warn\n"
            "expect box like \"Caut*\" \"Delete *?\"\n"   // 7
            "expect box number \"Caution...\" \".5\"\n"   // 8
            "expect box number \"Caution...\" \"0.6\"\n"  // 9: fails
            "expect box number \"Other\" \"0.5\"\n"       // 10: fails, the caption
            "expect box like \"*\" \"*\"\n",              // 11: no box left
            &r);
    EXPECT_EQ(r.passed, 2) << out;
    // Step 10 fails on the caption alone, since its number would match.
    EXPECT_EQ(r.failed, 3) << out;
    EXPECT_NE(out.find("FAIL 9: expected box \"Caution...\" with the number 0.6, found box "
                       "\"Caution...\" \"Delete \\\"0.50\\\"?\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("FAIL 11: expected box like \"*\" \"*\", found no box"), std::string::npos)
        << out;
}

// Besides an unknown word, a step fails when a word is missing, when there is one too many, or
// when a number is expected and something else stands there. The step that follows the six bad
// ones still runs.
TEST_F(ScenarioRun, AStepOrExpectationTheRunnerDoesNotKnowFails) {
    rt::testing::ScenarioResult r;
    std::string out =
        run("open w_keys\n"
            "expect w_keys.sle_1 shiny\n"          // 2
            "expect w_keys.sle_1 enabled twice\n"  // 3: a word too many
            "expect\n"                             // 4
            "expect w_keys.lb_1 count many\n"      // 5: not a number
            "pick w_keys.lb_1\n"                   // 6: no entry named
            "expect box \"only a caption\"\n"      // 7
            "expect w_keys.lb_1 selected none\n",  // 8 holds
            &r);
    EXPECT_EQ(r.passed, 1) << out;
    EXPECT_EQ(r.failed, 6) << out;
    // The message names the forms that the step came close to, as both ways to write pick show at
    // 6.
    for (const char* line :
         {"FAIL 2: expected ", "FAIL 3: expected ", "FAIL 4: expected ",
          "FAIL 5: expected a step of the form expect TARGET.CTRL count N, found expect "
          "w_keys.lb_1 count many",
          "FAIL 6: expected a step of the form pick TARGET.CTRL #N or pick TARGET.CTRL \"ITEM\", "
          "found pick w_keys.lb_1",
          "FAIL 7: expected "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Every form of the language is in the table.
    auto forms = rt::testing::step_patterns();
    // Compared letter for letter, so a change to the wording of a form in the table has to be made
    // here too.
    for (const char* f : {"expect TARGET.CTRL text like \"PATTERN\"", "expect file \"PATH\" absent",
                          "expect clipboard \"TEXT\"", "expect box number \"CAPTION\" \"N\"",
                          "expect TARGET.CTRL readonly", "expect TARGET.CTRL editable"})
        EXPECT_NE(std::find(forms.begin(), forms.end(), f), forms.end()) << f;
}

// A window whose script misspells an event and a window class.
class w_typos : public rt::Window {
  public:
    w_typos() {
        // No such menu is registered; the window must open all the same.
        MenuName("m_nowhere");
        declare_events({"ue_refresh"});
        on("ue_refresh", [] {});
        cb_go = add<rt::CommandButton>("cb_go");
        cb_go->on("clicked", [this] {
            // Matches no declared event, for the name lacks the second e of ue_refresh.
            TriggerEvent("ue_refrsh");
            TriggerEvent("resize");   // a system event without a script: ordinary
            PostEvent("ue_refresh");  // declared: nothing to report
            rt::Open("w_nowhere");
            // An unknown event on a control is reported in the same way as one on the window.
            cb_go->TriggerEvent("clicked_twice");
        });
    }
    rt::CommandButton* cb_go;
};

TEST_F(ScenarioRun, NamesThatReachNothingShowInTheTranscript) {
    // Registered here and not in SetUp, because no other test uses the window.
    rt::register_window<w_typos>("w_typos");
    rt::testing::ScenarioResult r;
    std::string out = run("open w_typos\nclick w_typos.cb_go\nexpect w_typos open\n", &r);
    EXPECT_EQ(r.failed, 0) << out;  // the program goes on, as on screen
    EXPECT_NE(out.find("unresolved menu m_nowhere\n"), std::string::npos) << out;
    // One unbroken run of text fixes the order of the reports, and that the resize event and the
    // declared ue_refresh add nothing between them.
    EXPECT_NE(out.find("open w_typos\n"
                       "unresolved event ue_refrsh\n"
                       "unresolved window w_nowhere\n"
                       "unresolved event clicked_twice\n"
                       "ok 3\n"),
              std::string::npos)
        << out;
}

// While a scenario runs, the runner listens in place of the observer set here, so w_nowhere must
// not turn up in heard. After the run the first observer has to be back at work.
TEST_F(ScenarioRun, TheRunnerGivesBackTheUnresolvedObserverItFound) {
    std::vector<std::string> heard;
    rt::set_unresolved_observer([&](rt::UnresolvedKind k, std::string_view name) {
        heard.push_back(std::string(rt::unresolved_kind_name(k)) + " " + std::string(name));
    });
    run("open w_nowhere\n");
    // A runtime error, and reported.
    EXPECT_THROW(rt::call_function("f_nowhere_at_all"), rt::RuntimeError);
    rt::report_unresolved(rt::UnresolvedKind::Definition, "d_none");
    // The lambda refers to the local list, so it is taken off before the test ends; a report made
    // without an observer is simply not heard.
    rt::set_unresolved_observer(nullptr);
    rt::report_unresolved(rt::UnresolvedKind::Menu, "m_unheard");
    EXPECT_EQ(heard, (std::vector<std::string>{"function f_nowhere_at_all", "definition d_none"}));
}

TEST_F(ScenarioRun, ATierAddsStepsOfItsOwn) {
    // The shape of a crosstab answer: lists of names between literal words.
    static std::vector<std::string> got;
    // In the pattern, a quoted name followed by dots takes one word or more, square brackets allow
    // none at all, and the bare words mark where a list begins. Nothing here takes the step out
    // again, so its handler writes to a static list that outlives the test.
    rt::testing::add_step("answer-sample columns \"A\"... rows \"B\"... values [\"EXPR\"...]",
                          [](rt::testing::ScenarioContext&, const rt::testing::Step&,
                             const rt::testing::Captures& c) {
                              std::string took;
                              // Writes down, for each list, its length and its first word; c[i]
                              // gives the first word, or nothing for an empty list.
                              for (size_t i = 0; i < c.size(); ++i)
                                  took += (i ? " " : "") + std::to_string(c.list(i).size()) + ":" +
                                          c[i];
                              got.push_back(took);
                          });
    rt::testing::ScenarioResult r;
    std::string out =
        run("answer-sample columns \"a\" \"b\" rows \"rows\" values \"sum(x)\" \"count(y)\"\n"
            "answer-sample columns \"a\" rows \"b\" values\n"
            "answer-sample columns rows \"b\" values\n",  // 3: no column
            &r);
    EXPECT_EQ(r.failed, 1) << out;
    // In the first step the quoted "rows" is a name and not the marker, which gives 1:rows. In the
    // second, values may be empty and gives 0. The third has no column at all, so its handler does
    // not run and got stays at two entries.
    EXPECT_EQ(got, (std::vector<std::string>{"2:a 1:rows 2:sum(x)", "1:a 1:b 0:"}));
    EXPECT_NE(out.find("FAIL 3: expected a step of the form answer-sample columns"),
              std::string::npos)
        << out;
}

}  // namespace

// The pivot window on the demo database: the list of pivot definitions, the
// choice read from an item, the lookup, retrieval and crosstab dialog with
// every message, and the report commands of its menu.

#include "runtime/ui/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/base/text.h"
#include "runtime/db/transaction.h"
#include "runtime/report/report.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/reset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/environment.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "tests/common/qt_menu.h"
#include "tests/common/window_fixture.h"
#include "tests/pivot/demo_fixture.h"

// Declared by hand with C linkage, so the linker matches them by bare name and would not notice a
// changed signature.
extern "C" void telvane_init_telvane();
extern "C" void telvane_init_telv_pvt();
extern "C" void telvane_init_telv_cst();

namespace {

// Caption of the message boxes that follow a choice from the list. A failure to read the list
// while opening has a caption of its own.
constexpr const char* kCaption = "D I R U 2 0 0 1 - A n a l y s i s";

class PivotWindow : public telvane_test::WindowTest {
  protected:
    // demo_db() is built once per test program, while tests here drop tables and delete rows, so
    // each must start from a copy of its own.
    void SetUp() override {
        start_on_copy(pivot_test::temp_dir(), pivot_test::demo_db(),
                      {telvane_init_telvane, telvane_init_telv_pvt, telvane_init_telv_cst});
    }
    // Returns the window without storing it: the tests assign it to w, which pivot_no() reads. A
    // null window is only recorded as a failure here, because ASSERT cannot be used in a function
    // that returns a value.
    rt::Window* open() {
        rt::Window* w = driver->open("w_pivot");
        EXPECT_NE(w, nullptr) << driver->last_error();
        return w;
    }
    rt::DataWindow* dw() { return driver->control_as<rt::DataWindow>("w_pivot.dw_pivot"); }
    rt::DropDownListBox* list() {
        return driver->control_as<rt::DropDownListBox>("w_pivot.ddlb_1");
    }
    // Dereferences w, so the result of open() must have been stored there first.
    int pivot_no() { return static_cast<int>(w->var("ipivot_no").to_int()); }
    // The item of the pivot numbered id, as the list shows it.
    std::string item_of(int id) {
        // The separator belongs to the prefix: id 1 looks for "1 - " and so passes over "12 -
        // ...".
        for (const std::string& i : list()->items())
            if (i.rfind(std::to_string(id) + " - ", 0) == 0) return i;
        return "<no item " + std::to_string(id) + ">";
    }
    bool pick(int id) { return driver->pick("w_pivot.ddlb_1", item_of(id)); }
    // Counts the crosstab requests recorded since the dialogs were last cleared. A test either
    // clears them first and expects 0 or 1, or compares with a count taken before the choice.
    size_t crosstab_dialogs() {
        size_t n = 0;
        for (const auto& r : driver->dialogs().ask_requests()) n += r.kind == "crosstab";
        return n;
    }
    bool menu(const char* item) { return driver->menu("w_pivot", item); }

    const std::string& db = db_file;
    rt::Window* w = nullptr;
};

TEST_F(PivotWindow, OpensWithTheDefinitionsListedInDatabaseOrderAndNoReport) {
    w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title(), "Pivot Table");
    EXPECT_EQ(w->menu()->class_name(), "m_pivot");
    std::vector<std::string> expected;
    // There is no ORDER BY, so the expected items come in whatever order the database returns the
    // rows, which is the order the window must keep.
    rt::db::Cursor c = tran->Declare("SELECT pivot_id, pivot_desc FROM kavo2k_pivot");
    c.Open();
    std::string id, desc;
    while (c.Fetch({&id, &desc}) == 0) expected.push_back(id + " - " + desc);
    c.Close();
    // Stops the test on a shorter list, where expected[6] below would read past the end.
    ASSERT_EQ(expected.size(), 19u);
    EXPECT_EQ(list()->items(), expected);
    EXPECT_EQ(expected[6], "7 - Class 5 boys passing with 60% by management");
    // Items count from 1, so 0 means that nothing is selected.
    EXPECT_EQ(list()->SelectedIndex(), 0);
    EXPECT_EQ(w->focused_control(), list());
    EXPECT_EQ(dw()->DataObject(), "");
    EXPECT_EQ(pivot_no(), 0);
    EXPECT_TRUE(driver->boxes().empty());
    EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
}

TEST_F(PivotWindow, ChoosingADefinitionRetrievesItWithRedrawOffAndOpensTheCrosstabDialog) {
    w = open();
    std::vector<bool> redraw_while_retrieving;
    const struct {
        int id;
        const char* definition;
    } cases[] = {{7, "dw_mstrexampivot"}, {12, "dw_mstrclsvarpivot"}, {19, "dw_cross_enrolment"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        // Emptied each time, so the "Ready" checked below must come from this choice and not from
        // the one before.
        w->SetMicroHelp("");
        // Taken before the choice: while the count still equals this, the listener knows that the
        // crosstab dialog has not been asked yet.
        const size_t dialogs = crosstab_dialogs();
        const int listener = dw()->report().add_listener([&](rt::report::Change ch) {
            // Rows the crosstab dialog rebuilds come after redraw is back on.
            if (ch == rt::report::Change::Rows && crosstab_dialogs() == dialogs)
                redraw_while_retrieving.push_back(dw()->redraw());
        });
        ASSERT_TRUE(pick(c.id));
        // The listener holds references to locals of this pass, so it has to go before they do.
        dw()->report().remove_listener(listener);
        EXPECT_EQ(pivot_no(), c.id);
        EXPECT_EQ(dw()->DataObject(), c.definition);
        EXPECT_GT(dw()->RowCount(), 0);
        EXPECT_EQ(crosstab_dialogs(), dialogs + 1);
        EXPECT_EQ(w->MicroHelp(), "Ready");
        EXPECT_TRUE(dw()->redraw());
        EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
    }
    // With no recorded change the loop below would pass without checking anything.
    ASSERT_FALSE(redraw_while_retrieving.empty());
    for (bool on : redraw_while_retrieving) EXPECT_FALSE(on);
    EXPECT_TRUE(driver->boxes().empty());
    // The dialog offers the definition's source columns and its crosstab.
    const rt::AskRequest& first = driver->dialogs().ask_requests().front();
    // The first request belongs to pivot 7, the first of the cases, hence the passm605b value.
    EXPECT_EQ(first.choices.size(), 74u);
    EXPECT_EQ(first.lists.at("values"), std::vector<std::string>{"sum(passm605b for crosstab)"});
}

TEST_F(PivotWindow, TheNumberIsReadFromTheFirstTwoCharacters) {
    // A wider number column, so that three digits and signs can be stored.
    sql("DROP TABLE kavo2k_pivot");
    sql("CREATE TABLE kavo2k_pivot (pivot_id NUMBER(4) NOT NULL, pivot_desc VARCHAR2(50), "
        "pivot_dw VARCHAR2(30) NOT NULL)");
    sql("INSERT INTO kavo2k_pivot VALUES (12, 'Clusters', 'dw_mstrclsvarpivot')");
    sql("INSERT INTO kavo2k_pivot VALUES (123, 'Three digits', 'dw_tchpivot')");
    sql("INSERT INTO kavo2k_pivot VALUES (456, 'Three digits, no 45', 'dw_tchpivot')");
    sql("INSERT INTO kavo2k_pivot VALUES (0, 'Zero', 'dw_tchpivot')");
    sql("INSERT INTO kavo2k_pivot VALUES (-5, 'Negative', 'dw_tchpivot')");
    // The window is opened after the table is rebuilt, because the list is filled on opening.
    w = open();
    struct Case {
        const char* item;
        int number;
        const char* definition;  // bound afterwards
        const char* box;         // null: none
    };
    // "123 - Three digits" gives "12", so row 12's definition is bound and not row 123's. "0 " and
    // "-5" are refused although both rows exist, and "45" passes that check but has no row. The
    // order matters: the first case binds the definition that the other three must leave in place.
    const Case cases[] = {
        {"123 - Three digits", 12, "dw_mstrclsvarpivot", nullptr},
        {"0 - Zero", 0, "dw_mstrclsvarpivot", "Select a valid pivot to analyze."},
        {"-5 - Negative", -5, "dw_mstrclsvarpivot", "Select a valid pivot to analyze."},
        {"456 - Three digits, no 45", 45, "dw_mstrclsvarpivot", "ORA-01403: no data found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Clears the boxes and dialog requests of the previous case, so the counts below are for
        // this one alone.
        driver->dialogs().clear();
        ASSERT_TRUE(driver->pick("w_pivot.ddlb_1", std::string(c.item)));
        EXPECT_EQ(pivot_no(), c.number);
        EXPECT_EQ(dw()->DataObject(), c.definition);
        if (c.box) {
            ASSERT_EQ(driver->boxes().size(), 1u);
            EXPECT_EQ(driver->boxes()[0].caption, kCaption);
            EXPECT_EQ(driver->boxes()[0].text, c.box);
            EXPECT_EQ(crosstab_dialogs(), 0u);
        } else {
            EXPECT_TRUE(driver->boxes().empty());
            EXPECT_EQ(crosstab_dialogs(), 1u);
        }
    }
}

TEST_F(PivotWindow, ARowDeletedAfterLoadingKeepsThePreviousReport) {
    w = open();
    // Puts up a report first, so there is something for the failed choice to keep.
    ASSERT_TRUE(pick(3));
    const long rows = dw()->RowCount();
    const std::string cell = dw()->GetItemString(1, 2);
    // A marker text: it would turn into "Ready" if the failed choice went on to the end of a
    // retrieval.
    w->SetMicroHelp("Shown");
    // The list was filled on opening and still offers item 7, so the choice gets as far as the
    // lookup and finds no row.
    sql("DELETE FROM kavo2k_pivot WHERE pivot_id = 7");
    driver->dialogs().clear();
    ASSERT_TRUE(pick(7));
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, kCaption);
    EXPECT_EQ(driver->boxes()[0].text, "ORA-01403: no data found");
    EXPECT_EQ(dw()->DataObject(), "dw_mstrenrpivot");
    EXPECT_EQ(dw()->RowCount(), rows);
    EXPECT_EQ(dw()->GetItemString(1, 2), cell);
    EXPECT_TRUE(dw()->redraw());
    EXPECT_EQ(w->MicroHelp(), "Shown");
    EXPECT_EQ(crosstab_dialogs(), 0u);
    EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
}

TEST_F(PivotWindow, NoRowsRetrievedForAnUnknownDefinitionOrAnEmptySource) {
    // Two causes with the same message: pivot 18 names a definition that does not exist, and pivot
    // 7 has a valid one whose source table is emptied.
    sql("UPDATE kavo2k_pivot SET pivot_dw = 'dw_nowhere' WHERE pivot_id = 18");
    sql("DELETE FROM kavo2k_enrcentxam");
    w = open();
    // 7 comes last because the check after the loop expects its definition to be still bound.
    for (int id : {18, 7}) {
        SCOPED_TRACE(id);
        driver->dialogs().clear();
        w->SetMicroHelp("");
        ASSERT_TRUE(pick(id));
        ASSERT_EQ(driver->boxes().size(), 1u);
        EXPECT_EQ(driver->boxes()[0].caption, kCaption);
        EXPECT_EQ(driver->boxes()[0].text, "No Rows Retrieved.");
        EXPECT_EQ(w->MicroHelp(), "Ready");
        EXPECT_EQ(dw()->RowCount(), 0);
        EXPECT_TRUE(dw()->redraw());
        EXPECT_EQ(crosstab_dialogs(), 0u);
        EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
    }
    // The empty source stays bound.
    EXPECT_EQ(dw()->DataObject(), "dw_mstrexampivot");
    EXPECT_TRUE(driver->errors().empty());
}

TEST_F(PivotWindow, AnEmptyOrMissingDefinitionTable) {
    // An empty table is no error: the list stays empty and no box appears. The missing table
    // further down does bring one.
    sql("DELETE FROM kavo2k_pivot");
    w = open();
    EXPECT_TRUE(list()->items().empty());
    EXPECT_TRUE(driver->boxes().empty());
    rt::Close(w);

    sql("DROP TABLE kavo2k_pivot");
    w = open();
    EXPECT_TRUE(list()->items().empty());
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "Error in Opening Pivot cursor");
    // Lower-cased first, so the check does not depend on how the message spells the table name.
    EXPECT_NE(rt::Lower(driver->boxes()[0].text).find("kavo2k_pivot"), std::string::npos)
        << driver->boxes()[0].text;
    // The script stopped before giving the list the focus; it has it only as
    // the first control in tab order when the window opened.
    EXPECT_EQ(w->focused_control(), list());
}

TEST_F(PivotWindow, PreviewAndZoomFollowTheMarksAndSurviveAnotherChoice) {
    w = open();
    ASSERT_TRUE(pick(3));
    // Zoom with no mark leaves the zoom as it was.
    dw()->Modify("DataWindow.Print.Preview.Zoom = 70");
    w->TriggerEvent("ue_zoom");
    EXPECT_EQ(dw()->zoom(), 70);

    menu("m_printpreview");
    EXPECT_TRUE(dw()->preview());
    EXPECT_EQ(dw()->Describe("DataWindow.Print.Preview"), "yes");
    menu("m_printpreview");
    EXPECT_FALSE(dw()->preview());
    EXPECT_EQ(dw()->Describe("DataWindow.Print.Preview"), "no");

    menu("m_300%");
    EXPECT_EQ(dw()->zoom(), 300);
    menu("m_25%");
    EXPECT_EQ(dw()->zoom(), 25);
    EXPECT_FALSE(dw()->preview());

    // Another definition starts at its own zoom; the marks stay and the next
    // command applies them to it.
    ASSERT_TRUE(pick(10));
    EXPECT_TRUE(w->menu()->item("m_25%")->Checked());
    EXPECT_EQ(dw()->zoom(), 100);
    // Preview alone leaves the new report at 100; the 25% mark takes effect with the zoom event
    // below, whose name is accepted in another letter case.
    menu("m_printpreview");
    EXPECT_TRUE(dw()->preview());
    EXPECT_EQ(dw()->zoom(), 100);
    w->TriggerEvent("Ue_Zoom");
    EXPECT_EQ(dw()->zoom(), 25);
}

TEST_F(PivotWindow, CommandsBeforeAnyDefinitionActOnTheEmptyControl) {
    w = open();
    // m_savereport in the list asks for a file, and this has the answer ready.
    driver->cancel_file();
    for (const char* item : {"m_print", "m_printpreview", "m_50%", "m_sort", "m_filter",
                             "m_pivottable", "m_savereport", "m_firstpage", "m_lastpage"})
        EXPECT_TRUE(menu(item)) << item;
    EXPECT_TRUE(driver->errors().empty());
    EXPECT_TRUE(rt::IsValid(w));
}

TEST_F(PivotWindow, SaveReportWritesAReportFileOnlyWhenAFileIsChosen) {
    w = open();
    ASSERT_TRUE(pick(1));
    const std::string path = (pivot_test::temp_dir() / "pivot.psr").string();
    // Removes a leftover file, so that its existence later can only come from this test. A missing
    // file is not an error here.
    std::filesystem::remove(path);
    driver->cancel_file();
    menu("m_savereport");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(driver->boxes().empty());
    driver->answer_file(path);
    menu("m_savereport");
    ASSERT_TRUE(std::filesystem::exists(path));
    // The last request is the one answered with a path; the cancelled one came before it.
    const auto& req = driver->dialogs().file_requests().back();
    EXPECT_EQ(req.title, "Save Report in KAVO format...");
    EXPECT_EQ(req.filter, "KAVO Report (*.PSR),*.PSR");
    EXPECT_EQ(req.extension, "PSR");
}

TEST_F(PivotWindow, PivotTableRearrangesTheShownCrosstab) {
    w = open();
    ASSERT_TRUE(pick(3));
    rt::AskAnswer a;
    a.result = 1;
    a.lists["columns"] = {"ac_year"};
    a.lists["rows"] = {"rururb"};
    a.lists["values"] = {"sum(totgirls for crosstab)"};
    // Given after the choice of pivot 3, which opens a crosstab dialog itself and would otherwise
    // meet this answer first.
    driver->dialogs().answer_crosstab(a);
    menu("m_pivottable");
    EXPECT_EQ(dw()->Describe("#1.Name"), "rururb");
    // The crosstab must have one row for each distinct rururb value that the joined source holds.
    // The count is turned into text because query() returns text.
    EXPECT_EQ(std::to_string(dw()->RowCount()),
              query("SELECT COUNT(DISTINCT m.rururb) FROM kavo2k_master m JOIN kavo2kv_enrolage "
                    "d ON d.schcode = m.schcode AND d.ac_year = m.ac_year"));
}

TEST_F(PivotWindow, TableAndMasterCountShowTheSameReport) {
    w = open();
    // Reads the cells row by row into one list; rows and columns both count from 1.
    auto shown = [&] {
        std::vector<std::string> cells;
        for (long r = 1; r <= dw()->RowCount(); ++r)
            for (int c = 1; c <= dw()->report().ColumnCount(); ++c)
                cells.push_back(dw()->GetItemString(r, c));
        return cells;
    };
    ASSERT_TRUE(pick(1));
    // Holds copies of the cells, since the next choice replaces the report they were read from.
    const auto master = shown();
    ASSERT_TRUE(pick(2));
    EXPECT_EQ(dw()->DataObject(), "dw_pivottable");
    // Two empty reports would also compare equal, so an empty one has to fail.
    EXPECT_FALSE(master.empty());
    EXPECT_EQ(shown(), master);
}

TEST_F(PivotWindow, EachPopulationDefinitionShowsOnlyItsLevel) {
    w = open();
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        // Pivots 14 to 17 stand for levels 0 to 3, so level 2 is pivot 16.
        ASSERT_TRUE(pick(14 + level));
        const std::string id = std::to_string(level);
        EXPECT_EQ(
            std::to_string(dw()->RowCount()),
            query("SELECT COUNT(DISTINCT bvhcode) FROM kavo2k_population WHERE codeid = " + id));
        // Every row's code is a code of that level.
        for (long r = 1; r <= dw()->RowCount(); ++r)
            ASSERT_EQ(query("SELECT MIN(codeid) FROM kavo2k_population WHERE bvhcode = '" +
                            dw()->GetItemString(r, 1) + "'"),
                      id);
    }
}

TEST_F(PivotWindow, ExitClosesOnlyThePivotWindow) {
    // The Qt ways run Qt's own menu and toolbar code around the handler;
    // the window must outlive it, and the next window opened must work.
    for (const std::string how : {"menu", "key", "qt menu", "qt toolbar"}) {
        SCOPED_TRACE(how);
        // A second window of the same class, opened first, shows that Exit closes the window it
        // was given to and not every w_pivot.
        rt::Window* other = rt::OpenNew("w_pivot");
        w = open();
        ASSERT_NE(other, w);
        ASSERT_TRUE(pick(1));
        // A QPointer turns null when its widget is destroyed, so it can still be asked after the
        // window has closed, when w may no longer be dereferenced.
        QPointer<QWidget> qt_window = w->widget();
        if (how == "menu")
            menu("m_exit");
        else if (how == "key")
            driver->key("w_pivot", "Alt+X");
        else if (how == "qt menu")
            ASSERT_TRUE(telvane_test::choose_in_qt_menu(*w, "m_exit"));
        else
            ASSERT_TRUE(telvane_test::click_qt_toolbar(*w, "Exit"));
        EXPECT_FALSE(rt::IsValid(w));
        EXPECT_TRUE(rt::IsValid(other));
        // Qt's menu code that ran after the handler still had its widgets
        // (a sanitizer cannot see Qt's own accesses); they go afterwards.
        if (how.rfind("qt ", 0) == 0) EXPECT_FALSE(qt_window.isNull());
        QApplication::processEvents();
        // processEvents() does not carry out deletions deferred at this level, so they are sent
        // explicitly; the null receiver means for all objects.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(qt_window.isNull());
        rt::Close(other);
        // Opens and uses a window again, to show that the exit left the application in working
        // order.
        w = open();
        ASSERT_TRUE(pick(2));
        rt::Close(w);
    }
}

// After a crosstab the keyboard still reaches the list: Tab from the report
// goes round the tab order to it, as Qt delivers the key on screen.
TEST_F(PivotWindow, TabFromTheReportReachesTheListAfterACrosstab) {
    w = open();
    ASSERT_TRUE(pick(13));
    ASSERT_TRUE(driver->focus("w_pivot.dw_pivot"));
    ASSERT_TRUE(dw()->focused());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    // sendEvent delivers the key before it returns and does not take ownership, so the event can
    // live on the stack and the focus can be checked at once.
    QApplication::sendEvent(dw()->widget(), &tab);
    EXPECT_TRUE(list()->focused());
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier set.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(list()->widget(), &back);
    EXPECT_TRUE(dw()->focused());
}

}  // namespace

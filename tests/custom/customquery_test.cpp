// The custom-query window: its four lists and the row in focus, the boxes
// and their "Use default" check boxes, Delete, and Show with its
// presentation clauses and result windows.

#include <gtest/gtest.h>

#include "runtime/report/report.h"
#include "runtime/ui/dialogs.h"
#include "tests/custom/fixtures.h"

namespace cst_test {
namespace {

// Fills the query tables before a test opens the window. Control names are passed without the
// window name, which q adds.
class CustomQuery : public CustomFixture {
  protected:
    // Stores six queries, and the refusal test compares the table's row count with that number, so
    // a row added here changes its expected value. The numbers 5000 and 5001 lie on either side of
    // the border between the pre-defined and the user-defined list.
    void SetUp() override {
        CustomFixture::SetUp();
        // Stored with blanks around the parts: the boxes show them trimmed.
        stored(1, "All pupils", "  Select n, name From pupils  ", " Where n <= 5 ", " Order By n ");
        stored(2, "Pupils without condition", "Select grp, Count(*) c From pupils", "",
               "Group By grp");
        stored(5000, "Last pre-defined", "Select n From pupils", "Where n = 12");
        stored(5001, "User definded Query 5001", "Select name From pupils", "Where n > 10");
        stored(5002, "User definded Query 5002", "Select n From pupils", "Where n < 3");
        stored(10000, "Out of both ranges", "Select n From pupils");
        // Number 2 goes in before number 1, so a list shown in plain table order would start with
        // "Second" and fail the cross-tabulated tests.
        sql("INSERT INTO marls_pivot VALUES (2, 'Second', 'dw_second')");
        sql("INSERT INTO marls_pivot VALUES (1, 'First', 'dw_cross_enrolment')");
        // The blanks inside the quotes belong to the stored values and let the supplementary test
        // see the trimming. The condition is NULL, which has to turn into an empty part.
        sql("INSERT INTO kavo2k_supreports (rep_code, rep_cat, rep_title, rep_desc, "
            "rep_statement1, rep_where1, rep_group) VALUES (7, 3, 'Groups', ' Pupils by group ', "
            "' Select grp, Count(*) c From pupils ', NULL, ' Group By grp ')");
    }
    // A failed open is reported with the driver's last error but does not stop the test, because
    // EXPECT is not fatal. A test that must not go on without the window asserts the result
    // itself.
    rt::Window* open() {
        rt::Window* w = driver->open("w_customquery");
        EXPECT_NE(w, nullptr) << driver->last_error();
        return w;
    }
    static std::string q(const std::string& ctrl) { return "w_customquery." + ctrl; }
    // Also false if the control is missing or is not a multi-line edit, so only a true result
    // shows that the box was found.
    bool display_only(const std::string& ctrl) {
        auto* m = driver->control_as<rt::MultiLineEdit>(q(ctrl));
        return m && m->DisplayOnly();
    }
    // Rows count from 1. The whole list is returned so that a test notices an old row left
    // highlighted beside the new one.
    std::vector<long> selected_rows() {
        std::vector<long> rows;
        rt::DataWindow* d = dw(q("dw_report"));
        for (long r = 1; r <= d->RowCount(); ++r)
            if (d->IsSelected(r)) rows.push_back(r);
        return rows;
    }
    // The result windows open now, oldest first.
    std::vector<rt::Window*> results() { return rt::instances("w_genral_qry_out"); }
};

// Opening has to end in the same state as a click on row one: the row highlighted, its parts held
// in the window's variables and its texts in the boxes.
TEST_F(CustomQuery, OpensOnThePredefinedTabWithRowOneTakenUp) {
    rt::Window* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title(), "Custom query");
    // The please-wait window is opened and closed again while the list loads, so none is left when
    // open returns.
    EXPECT_EQ(wait_log(), (std::vector<std::string>{"open Re-generating query...",
                                                    "close Re-generating query..."}));
    EXPECT_EQ(var(w, "iinew_index"), "1");
    rt::DataWindow* list = dw(q("dw_report"));
    EXPECT_EQ(list->DataObject(), "Dw_CstmQry");
    // 1 to 5000, both bounds in, 10000 in neither list.
    ASSERT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->GetItemNumber(3, "qry_id"), 5000);
    EXPECT_EQ(selected_rows(), std::vector<long>{1});
    EXPECT_EQ(list->GetRow(), 1);
    EXPECT_EQ(var(w, "tqryid"), "1");
    // The variable keeps the blanks as stored while the box below shows the trimmed text. Trimming
    // therefore does not alter the held value.
    EXPECT_EQ(var(w, "tqry_statmnt"), "  Select n, name From pupils  ");
    EXPECT_EQ(text(q("mle_statement")), "Select n, name From pupils");
    EXPECT_EQ(text(q("mle_cond")), "Where n <= 5");
    EXPECT_EQ(text(q("mle_group")), "Order By n");
    EXPECT_FALSE(driver->control(q("cb_delete"))->Enabled());
    EXPECT_FALSE(driver->control(q("cb_print"))->Visible());
    // Condition display-only, statement and grouping editable, all checked.
    EXPECT_TRUE(display_only("mle_cond"));
    EXPECT_FALSE(display_only("mle_statement"));
    EXPECT_FALSE(display_only("mle_group"));
    EXPECT_EQ(text(q("ddlb_style")), "1 - Grid");
    EXPECT_EQ(text(q("ddlb_border")), "4 - Line");
    EXPECT_EQ(text(q("ddlb_color")), "0 - Default");
    EXPECT_TRUE(driver->control(q("dw_report"))->focused());
    EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
    EXPECT_TRUE(driver->boxes().empty());
}

TEST_F(CustomQuery, APleaseWaitWindowAlreadyOpenIsReusedAndClosed) {
    // Has to be open before the custom-query window, which then finds an instance to reuse.
    rt::Window* wait = rt::OpenWithParm("w_message", "Busy elsewhere");
    ASSERT_NE(wait, nullptr);
    open();
    // Its text set, not opened again, then closed with the list loaded.
    EXPECT_EQ(wait_log(),
              (std::vector<std::string>{"open Busy elsewhere", "close Re-generating query..."}));
    EXPECT_EQ(rt::instance("w_message"), nullptr);
    EXPECT_EQ(dw(q("dw_report"))->RowCount(), 3);
}

TEST_F(CustomQuery, TitleAndDeleteCaptionCarryTheModuleName) {
    // Set before the window opens, so that the title can pick up the prefix.
    rt::globals().set("gmodname", "DIRU - ");
    rt::Window* w = open();
    EXPECT_EQ(w->Title(), "DIRU - Custom query");
    // The answer is queued before the click that brings up the question. Answer 2 declines, so the
    // query stays.
    driver->answer(2);
    driver->tab(q("tab_1"), 2);
    driver->click(q("cb_delete"));
    EXPECT_EQ(box_caption(0), "DIRU - User-defined queries");
    EXPECT_EQ(box_text(0), "Are you sure to delete 'User definded Query 5001'...");
}

TEST_F(CustomQuery, NullConditionAndGroupingGiveEmptyBoxesAndParts) {
    rt::Window* w = open();
    // Row 2 is query 2, which has a grouping but no condition.
    cell(q("dw_report"), 2, 2);
    EXPECT_EQ(selected_rows(), std::vector<long>{2});
    EXPECT_EQ(var(w, "tqryid"), "2");
    EXPECT_EQ(var(w, "tqry_cond"), "");
    EXPECT_EQ(text(q("mle_cond")), "");
    EXPECT_EQ(text(q("mle_group")), "Group By grp");
    // Row 3 is query 5000, the reverse case with a condition and no grouping. The grouping box
    // must lose the "Group By grp" of the row before and not keep it for want of a new value.
    cell(q("dw_report"), 3);
    EXPECT_EQ(var(w, "tqry_group"), "");
    EXPECT_EQ(text(q("mle_group")), "");
    EXPECT_EQ(text(q("mle_cond")), "Where n = 12");
}

TEST_F(CustomQuery, CrossTabulatedTabEmptiesTheBoxesAndShowsPrintDisabled) {
    rt::Window* w = open();
    // Leaves this check mark off before the tab changes, so that on the way back the mark and the
    // state of the box can disagree.
    driver->untick(q("cbx_statement"));
    EXPECT_FALSE(display_only("mle_statement"));
    driver->tab(q("tab_1"), 3);
    EXPECT_EQ(var(w, "iinew_index"), "3");
    EXPECT_EQ(dw(q("dw_report"))->DataObject(), "Dw_CstmQry_Pivot");
    // Ordered by pivot_id whatever the order in the table.
    EXPECT_EQ(dw(q("dw_report"))->GetItemString(1, "pivot_desc"), "First");
    // The definition name comes from the first row of the list, pivot number 1.
    EXPECT_EQ(var(w, "dwname"), "dw_cross_enrolment");
    for (const char* box : {"mle_statement", "mle_cond", "mle_group"}) {
        EXPECT_EQ(text(q(box)), "") << box;
        EXPECT_TRUE(display_only(box)) << box;
    }
    EXPECT_FALSE(driver->control(q("cb_delete"))->Enabled());
    EXPECT_TRUE(driver->control(q("cb_print"))->Visible());
    EXPECT_FALSE(driver->control(q("cb_print"))->Enabled());
    // The stored parts stay those of the last query taken up.
    EXPECT_EQ(var(w, "tqryid"), "1");

    // Back on the pre-defined tab: filled again, Print hidden, and every box
    // display-only until its check box is clicked, whatever the marks say.
    driver->tab(q("tab_1"), 1);
    EXPECT_EQ(text(q("mle_statement")), "Select n, name From pupils");
    EXPECT_FALSE(driver->control(q("cb_print"))->Visible());
    for (const char* box : {"mle_statement", "mle_cond", "mle_group"})
        EXPECT_TRUE(display_only(box)) << box;
    // Clicking a check box is what ties its box to the mark again: off makes it editable, on makes
    // it display-only.
    driver->untick(q("cbx_group"));
    EXPECT_FALSE(display_only("mle_group"));
    driver->tick(q("cbx_group"));
    EXPECT_TRUE(display_only("mle_group"));
    driver->tick(q("cbx_statement"));
    EXPECT_TRUE(display_only("mle_statement"));
}

TEST_F(CustomQuery, ClickingTheTabShownRetrievesAgainAndTakesUpRowOne) {
    rt::Window* w = open();
    // Moves away from row one first. Otherwise the return to row one after the click on the tab
    // would prove nothing.
    cell(q("dw_report"), 3);
    EXPECT_EQ(var(w, "tqryid"), "5000");
    // Written behind the open window's back. The count rises from 3 to 4 only if the click on the
    // tab already shown reads the table again.
    stored(3, "Added meanwhile", "Select 3 From pupils");
    driver->tab(q("tab_1"), 1);
    EXPECT_EQ(dw(q("dw_report"))->RowCount(), 4);
    EXPECT_EQ(dw(q("dw_report"))->GetRow(), 1);
    EXPECT_EQ(selected_rows(), std::vector<long>{1});
    EXPECT_EQ(var(w, "tqryid"), "1");
}

TEST_F(CustomQuery, SupplementaryTabTakesTheTrimmedPartsAndItsNumber) {
    rt::Window* w = open();
    driver->tab(q("tab_1"), 4);
    rt::DataWindow* list = dw(q("dw_report"));
    EXPECT_EQ(list->DataObject(), "Dw_SupReports");
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(var(w, "tqryid"), "7");
    // The description is taken from rep_desc, not from rep_title, which is "Groups". On this tab
    // the variables hold trimmed parts, unlike the pre-defined tab, where the statement keeps its
    // blanks.
    EXPECT_EQ(var(w, "tqry_desc"), "Pupils by group");
    EXPECT_EQ(var(w, "tqry_statmnt"), "Select grp, Count(*) c From pupils");
    EXPECT_EQ(var(w, "tqry_cond"), "");
    EXPECT_EQ(var(w, "tqry_group"), "Group By grp");
    EXPECT_EQ(text(q("mle_cond")), "");
    EXPECT_FALSE(driver->control(q("cb_delete"))->Enabled());
    // The category shows through its code table.
    const auto& r = list->report();
    // rep_cat is stored as 3. object_text gives what the report displays for it, not the stored
    // number.
    EXPECT_EQ(r.object_text(r.definition().object_index("rep_cat"), 1),
              "Teacher Related Variables");
    driver->click(q("cb_show"));
    // The parts are joined with one blank between neighbours. With an empty condition both blanks
    // remain, hence two of them before "Group By".
    EXPECT_EQ(statement(), "Select grp, Count(*) c From pupils  Group By grp");
    ASSERT_EQ(results().size(), 1u);
    // The statement groups by grp, so the two rows are the two groups among the pupils.
    EXPECT_EQ(dw("w_genral_qry_out.dw_1")->RowCount(), 2);
}

TEST_F(CustomQuery, ShowWritesThePresentationClausesAndTheStatement) {
    open();
    // A please-wait window left open is closed before the result opens.
    ASSERT_NE(rt::OpenWithParm("w_message", "Still here"), nullptr);
    driver->click(q("cb_show"));
    EXPECT_EQ(rt::instance("w_message"), nullptr);
    // The clauses are left in global variables, where the result window and later general queries
    // find them. Their blanks are part of the expected text.
    EXPECT_EQ(rt::globals().text("present_style"), " Style( Type = Grid ) ");
    EXPECT_EQ(rt::globals().text("present_color"), " Column(Color = 0,0,0 ) ");
    EXPECT_EQ(rt::globals().text("present_border"), " Column( Border = 4 ) ");
    EXPECT_EQ(statement(), "Select n, name From pupils Where n <= 5 Order By n");
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(dw("w_genral_qry_out.dw_1")->RowCount(), 5);
    // Processing is "1" for a grid and "0" for a form, so this reads the chosen style back from
    // the report itself and not from the clause.
    EXPECT_EQ(dw("w_genral_qry_out.dw_1")->Describe("DataWindow.Processing"), "1");

    // The border clause carries the number in front of the entry, so "6 - 3D Raised" gives 6. The
    // style clause uses a word instead: "2 - FreeForm" becomes Form.
    driver->pick(q("ddlb_style"), "2 - FreeForm");
    driver->pick(q("ddlb_border"), "6 - 3D Raised");
    driver->pick(q("ddlb_color"), "3 - Blue");
    driver->click(q("cb_show"));
    EXPECT_EQ(rt::globals().text("present_style"), " Style( Type = Form ) ");
    EXPECT_EQ(rt::globals().text("present_color"), " Column(Color = 295555 ) ");
    EXPECT_EQ(rt::globals().text("present_border"), " Column( Border = 6 ) ");
    // Two Shows, two independent result windows, each with its own report.
    ASSERT_EQ(results().size(), 2u);
    // With several windows of one class open, "#1" and "#2" pick the instance.
    rt::DataWindow* first = dw("w_genral_qry_out#1.dw_1");
    rt::DataWindow* second = dw("w_genral_qry_out#2.dw_1");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Describe("DataWindow.Processing"), "1");
    EXPECT_EQ(second->Describe("DataWindow.Processing"), "0");
    EXPECT_EQ(second->Describe("n.Border"), "6");
    // Closing the first result must leave the second one's rows alone, which shows that they do
    // not share a report.
    rt::Close(results()[0]);
    EXPECT_EQ(second->RowCount(), 5);

    // A general query run afterwards keeps the last clauses.
    rt::Window* later = driver->open("w_genral_qry_out", "Select name From pupils");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(dw("w_genral_qry_out.dw_1")->Describe("DataWindow.Processing"), "0");
    EXPECT_EQ(dw("w_genral_qry_out.dw_1")->Describe("name.Border"), "6");
    EXPECT_TRUE(rt::instance("w_customquery"));
}

TEST_F(CustomQuery, UseDefaultDecidesBetweenStoredAndTypedParts) {
    // Number 4 sorts between 2 and 5000 and becomes row 3, which the last part of this test uses.
    stored(4, "Bare statement", "Select n From pupils");
    open();
    // Runs one Show and returns the statement it handed over. Clearing the dialogs first makes box
    // 0 belong to this Show. The result windows are closed so that they do not pile up; results
    // returns a copy, so closing them does not disturb the loop.
    auto show = [&] {
        driver->dialogs().clear();
        driver->click(q("cb_show"));
        const std::string s = statement();
        for (rt::Window* r : results()) rt::Close(r);
        return s;
    };
    // Checked while the box is still editable (as at opening): an edit is
    // ignored, but an emptied box drops the part.
    driver->type(q("mle_statement"), "Select name From pupils");
    EXPECT_EQ(show(), "Select n, name From pupils Where n <= 5 Order By n");
    driver->type(q("mle_statement"), "  ");
    // The leading blank is the joint between the dropped statement and the condition. What remains
    // is no SELECT, which brings up the error box checked next.
    EXPECT_EQ(show(), " Where n <= 5 Order By n");
    EXPECT_EQ(box_caption(0), "Query select Statement Creation Error");
    // Unchecked: the typed text, trimmed.
    driver->untick(q("cbx_statement"));
    driver->type(q("mle_statement"), "  Select name From pupils ");
    EXPECT_EQ(show(), "Select name From pupils Where n <= 5 Order By n");
    // A display-only box takes no typing.
    driver->type(q("mle_cond"), "Where n = 1");
    EXPECT_EQ(text(q("mle_cond")), "Where n <= 5");

    // Without condition and grouping: the statement and two blanks.
    cell(q("dw_report"), 3);
    // The check box is still off from above, yet taking up another row replaces the typed text
    // with that row's statement.
    EXPECT_EQ(text(q("mle_statement")), "Select n From pupils");
    // Clicked directly and not through show, because show would close the result window whose rows
    // are counted below.
    driver->click(q("cb_show"));
    EXPECT_EQ(statement(), "Select n From pupils  ");
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(dw("w_genral_qry_out.dw_1")->RowCount(), 12);
}

// The cases share one window, so each has to undo its typing before the next begins.
TEST_F(CustomQuery, RefusedStatementEndsInTheResultWindowAndChangesNothing) {
    struct Case {
        const char* box;
        const char* typed;
    };
    // A second statement stacked behind the SELECT, statements that are no
    // SELECT, and a SELECT the database refuses.
    const Case cases[] = {
        {"mle_cond", "Where n <= 5; Delete From Kavo2k_CustomQry"},
        {"mle_group", "Order By n; Drop Table pupils"},
        {"mle_statement", "Delete From pupils"},
        {"mle_statement", "Update Kavo2k_CustomQry Set Qry_Desc = 'x'"},
        {"mle_statement", "Pragma writable_schema = 1"},
        {"mle_statement", "Pragma journal_mode = DELETE"},
        {"mle_statement", "Pragma user_version = 7"},
        {"mle_statement", "Pragma foreign_keys"},
        {"mle_statement", "Select nothing From no_such_table"},
    };
    rt::Window* w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        driver->dialogs().clear();
        // The box name is compared as a std::string because comparing two char pointers would
        // compare addresses. An unlisted box would fall through to cbx_group.
        const std::string check = c.box == std::string("mle_statement") ? "cbx_statement"
                                  : c.box == std::string("mle_cond")    ? "cbx_cond"
                                                                        : "cbx_group";
        // Unticked so that Show takes the typed text. With the mark on, the stored part would be
        // used and the refused text would not reach the database.
        driver->untick(q(check));
        driver->type(q(c.box), c.typed);
        driver->click(q("cb_show"));
        // The result window must have closed itself after the refusal, leaving one error box and
        // no empty window.
        EXPECT_TRUE(results().empty());
        ASSERT_EQ(driver->boxes().size(), 1u);
        EXPECT_EQ(box_caption(0), "Query select Statement Creation Error");
        EXPECT_FALSE(box_text(0).empty());
        // The window and the stored query are as they were.
        EXPECT_TRUE(rt::IsValid(w));
        EXPECT_EQ(text(q(c.box)), c.typed);
        EXPECT_EQ(var(w, "tqry_statmnt"), "  Select n, name From pupils  ");
        // Six is the number of queries stored in SetUp. This count and the two checks below show
        // that neither the stacked Delete nor the Update or the Drop took effect.
        EXPECT_EQ(query("Select Count(*) From Kavo2k_CustomQry"), "6");
        EXPECT_EQ(query("Select Qry_Desc From Kavo2k_CustomQry Where Qry_Id = 1"), "All pupils");
        EXPECT_EQ(query("Select Count(*) From pupils"), "12");
        // Empties the box, ticks its check box and takes up row one again. The next case then
        // starts from stored parts, with only its own box typed.
        driver->tick(q(check));
        driver->untick(q(check));
        driver->type(q(c.box), "");
        driver->tick(q(check));
        cell(q("dw_report"), 1);
    }
}

TEST_F(CustomQuery, CrossTabulatedShowHandsOverTheDefinitionName) {
    // Two districts' enrolment for the crosstab the first pivot row names.
    std::string cols;
    // Adds the sixteen columns c1_totb, c1_totg and so on up to c8_totg, although the rows below
    // fill only c1_totb.
    for (int k = 1; k <= 8; ++k)
        cols += ", c" + std::to_string(k) + "_totb NUMBER(6), c" + std::to_string(k) +
                "_totg NUMBER(6)";
    sql("CREATE TABLE marls_totenrolment (schcd VARCHAR2(11), ac_year VARCHAR2(9)" + cols + ")");
    sql("CREATE TABLE marls_district (distcd VARCHAR2(4), distname VARCHAR2(30))");
    sql("INSERT INTO marls_district VALUES ('0001', 'North'), ('0002', 'South')");
    // The first four characters of schcd repeat distcd, as in '00010000001' and '0001'. Three
    // schools thus fall into two districts, which are the two rows counted below.
    sql("INSERT INTO marls_totenrolment (schcd, ac_year, c1_totb) VALUES "
        "('00010000001', '1999-00', 5), ('00010000002', '1999-00', 7), "
        "('00020000001', '2000-01', 4)");
    rt::Window* w = open();
    // A first Show with the default style writes the grid clause, which is remembered below. The
    // style is then changed to Tabular without another ordinary Show, so the later comparison
    // proves that a cross-tabulated Show does not rewrite the clause.
    driver->click(q("cb_show"));
    for (rt::Window* r : results()) rt::Close(r);
    const std::string style = rt::globals().text("present_style");
    driver->pick(q("ddlb_style"), "3 - Tabular");
    driver->tab(q("tab_1"), 3);
    ASSERT_EQ(var(w, "dwname"), "dw_cross_enrolment");
    driver->click(q("cb_show"));
    // The result window shows the crosstab the name stands for.
    EXPECT_EQ(statement(), "3dw_cross_enrolment");
    EXPECT_TRUE(driver->boxes().empty()) << box_text(0);
    ASSERT_EQ(results().size(), 1u);
    rt::Window* result = results()[0];
    rt::DataWindow* shown = dw("w_genral_qry_out.dw_1");
    EXPECT_EQ(shown->DataObject(), "dw_cross_enrolment");
    EXPECT_EQ(shown->RowCount(), 2);  // one row per district
    EXPECT_EQ(result->control("st_1")->Text(), "Total Records :- 2");
    EXPECT_EQ(rt::globals().text("present_style"), style);
    // The preview item has to act on the report inside the result window, also when that report
    // came from a named definition.
    ASSERT_TRUE(driver->menu("w_genral_qry_out", "m_printpreview"));
    EXPECT_TRUE(shown->preview());
    // Closed here so that the last check of this test can expect no result window at all.
    rt::Close(result);

    // A name no report definition bears is taken as a SELECT, which it is not.
    sql("DELETE FROM marls_pivot WHERE pivot_id = 1");
    // Leaving the tab and coming back reads the list again. With pivot 1 deleted, the former
    // second row now comes first and gives the name.
    driver->tab(q("tab_1"), 1);
    driver->tab(q("tab_1"), 3);
    ASSERT_EQ(var(w, "dwname"), "dw_second");
    driver->click(q("cb_show"));
    EXPECT_EQ(statement(), "3dw_second");
    // The dialogs were not cleared, but the box list was empty after the first cross-tabulated
    // Show, so this single box comes from the second one.
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(box_caption(0), "Query select Statement Creation Error");
    EXPECT_TRUE(results().empty());
}

TEST_F(CustomQuery, DeleteRefusesPredefinedNumbersAndRefreshesAfterSuccess) {
    rt::Window* w = open();
    // A pre-defined number in focus on the user-defined tab: asks, refuses.
    sql("DELETE FROM Kavo2k_CustomQry WHERE Qry_Id > 5000 AND Qry_Id < 10000");
    driver->tab(q("tab_1"), 2);
    EXPECT_TRUE(driver->control(q("cb_delete"))->Enabled());
    EXPECT_EQ(dw(q("dw_report"))->RowCount(), 0);
    EXPECT_EQ(var(w, "tqryid"), "1");
    // Answer 1 agrees to the deletion. Two boxes follow, the question and then the refusal,
    // because the query held in the variables is checked and not a row of the empty list.
    driver->answer(1);
    driver->click(q("cb_delete"));
    ASSERT_EQ(driver->boxes().size(), 2u);
    EXPECT_EQ(box_caption(0), "User-defined queries");
    EXPECT_EQ(box_text(0), "Are you sure to delete 'All pupils'...");
    EXPECT_EQ(box_text(1),
              "This query can not be deleted : This query is not a user-defined query");
    EXPECT_EQ(query("Select Count(*) From Kavo2k_CustomQry Where Qry_Id = 1"), "1");
    // Delete is disabled on the other tabs.
    for (int tab : {1, 3, 4}) {
        driver->tab(q("tab_1"), tab);
        EXPECT_FALSE(driver->control(q("cb_delete"))->Enabled()) << tab;
    }
}

// The boxes add up through the test: declining gives box 0, the first deletion boxes 1 and 2, the
// second deletion boxes 3 and 4. That is why the success text is looked up at index 2 and later at
// index 4.
TEST_F(CustomQuery, DeleteAnsweredNoThenYesUntilTheListIsEmpty) {
    rt::Window* w = open();
    driver->tab(q("tab_1"), 2);
    EXPECT_EQ(var(w, "tqryid"), "5001");
    driver->answer(2);
    driver->click(q("cb_delete"));
    // Declining ends after the question, with no second box and the row still in the table.
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(query("Select Count(*) From Kavo2k_CustomQry Where Qry_Id = 5001"), "1");

    driver->answer(1);
    driver->click(q("cb_delete"));
    ASSERT_EQ(driver->boxes().size(), 3u);
    EXPECT_EQ(box_text(2), "User-defined query sucessfully Deleted.");
    EXPECT_EQ(query("Select Count(*) From Kavo2k_CustomQry Where Qry_Id = 5001"), "0");
    // The list shows the rest, its first row taken up.
    EXPECT_EQ(dw(q("dw_report"))->RowCount(), 1);
    // After the list is read again, 5002 is its first row and is taken up as if clicked, with its
    // condition in the box.
    EXPECT_EQ(var(w, "tqryid"), "5002");
    EXPECT_EQ(text(q("mle_cond")), "Where n < 3");
    EXPECT_EQ(selected_rows(), std::vector<long>{1});

    // The last one: the list is empty, the values stay those of the deleted query.
    driver->answer(1);
    driver->click(q("cb_delete"));
    EXPECT_EQ(box_text(4), "User-defined query sucessfully Deleted.");
    EXPECT_EQ(dw(q("dw_report"))->RowCount(), 0);
    // An empty list has no row to take up, so neither the variables nor the boxes are refreshed.
    EXPECT_EQ(var(w, "tqryid"), "5002");
    EXPECT_EQ(text(q("mle_cond")), "Where n < 3");
}

TEST_F(CustomQuery, FailedDeleteShowsTheDatabaseTextAndKeepsTheList) {
    // The trigger makes the database itself refuse the deletion. RAISE(ABORT) undoes the statement
    // and passes its text on as the error message.
    sql("CREATE TRIGGER keep_queries BEFORE DELETE ON Kavo2k_CustomQry "
        "BEGIN SELECT RAISE(ABORT, 'queries are kept'); END");
    rt::Window* w = open();
    driver->tab(q("tab_1"), 2);
    driver->answer(1);
    driver->click(q("cb_delete"));
    ASSERT_EQ(driver->boxes().size(), 2u);
    // The window's own wording is followed by the database text, which has to arrive unchanged.
    EXPECT_EQ(box_text(1), "Error in deleting user-defined query : queries are kept");
    // After a failure both rows are still listed and 5001 is still the query taken up, so a
    // further attempt would concern the same query.
    EXPECT_EQ(dw(q("dw_report"))->RowCount(), 2);
    EXPECT_EQ(var(w, "tqryid"), "5001");
}

TEST_F(CustomQuery, ExitClosesTheWindowAndLeavesResultsOpen) {
    open();
    driver->click(q("cb_show"));
    ASSERT_EQ(results().size(), 1u);
    driver->click(q("cb_close"));
    EXPECT_EQ(rt::instance("w_customquery"), nullptr);
    // The result window does not depend on the window that opened it and stays open after that one
    // has gone.
    EXPECT_EQ(results().size(), 1u);
}

}  // namespace
}  // namespace cst_test

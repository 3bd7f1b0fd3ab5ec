// The stored-query runner: its textual list, the entry read back by
// position, the statement it runs, and the six actions with their messages.

#include <gtest/gtest.h>

#include "runtime/report/report.h"
#include "runtime/ui/print.h"
#include "tests/custom/fixtures.h"

namespace cst_test {
namespace {

constexpr const char* kCaption = "D I R U 2 0 0 1 - Custom query";
// Exactly 50 characters long, so a cut to 45 drops the last five, "qrstu".
const std::string kLong50 = "Fifty-character description: abcdefghijklmnopqrstu";

// Stores five queries before each test. Number 2 is refused by Delete as pre-defined while 5001
// can be deleted, and 13 matches no pupil.
class Runner : public CustomFixture {
  protected:
    void SetUp() override {
        CustomFixture::SetUp();
        // The blanks around the description are stored on purpose: the list and the messages must
        // show plain "Two".
        stored(2, "  Two  ", "Select n, name From pupils", "Where n <= 4", "Order By n Desc");
        stored(10, "Ten", "Select grp, Count(*) c From pupils", "", "Group By grp");
        stored(12, "Schools", "Select name From pupils");
        stored(13, "None", "Select n From pupils", "Where n > 100");
        stored(5001, kLong50, "Select n From pupils", "Where n = 7");
    }
    // A failed opening is recorded but does not stop the test, so a caller that uses the window
    // directly has to check it for null first.
    rt::Window* open() {
        rt::Window* w = driver->open("w_customqry");
        EXPECT_NE(w, nullptr) << driver->last_error();
        return w;
    }
    static std::string r(const std::string& ctrl) { return "w_customqry." + ctrl; }
    rt::ListBox* list() { return driver->control_as<rt::ListBox>(r("lb_qryname")); }
    // The user picks the entry that begins with the number and five blanks.
    void choose(long number) {
        // The blanks belong to the search text. With them, 10 cannot pick the entry of 1000 or
        // 10000, which begins with the same digits.
        const std::string start = std::to_string(number) + "     ";
        // List positions count from 1. rfind from position 0 matches only at the very start of the
        // entry, so a number inside a description is not taken.
        for (int i = 1; i <= list()->TotalItems(); ++i)
            if (list()->Text(i).rfind(start, 0) == 0) {
                driver->pick(r("lb_qryname"), i);
                return;
            }
        ADD_FAILURE() << "no entry " << number;
    }
};

TEST_F(Runner, ListsEveryQueryInTextOrderWithTheFirstHighlightedButNotLoaded) {
    rt::Window* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title(), "Custom query");
    // The order is that of the text, not of the numbers: "13" comes before "2", and "2" before
    // "5001".
    EXPECT_EQ(list()->items(),
              (std::vector<std::string>{"10     Ten", "12     Schools", "13     None", "2     Two",
                                        "5001     " + kLong50}));
    EXPECT_EQ(list()->SelectedIndex(), 1);
    EXPECT_TRUE(list()->focused());
    EXPECT_EQ(text(r("ddlb_action")), "1 - Execute query");
    EXPECT_EQ(text(r("st_mess")), "Ready");
    // The highlight alone is no choice: no action was run and no statement loaded, which is why
    // the click below has nothing to execute.
    EXPECT_EQ(var(w, "iiaction"), "0");
    EXPECT_EQ(var(w, "tqry_statmnt"), "");
    EXPECT_FALSE(dw(r("dw_result"))->report().has_definition());
    EXPECT_EQ(dw(r("dw_result"))->Title(), "Result Window");
    EXPECT_FALSE(driver->control(r("mle_1"))->Visible());
    EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);

    // Execute before any choice hands a single blank to the generator.
    driver->click(r("cb_1"));
    EXPECT_EQ(text(r("mle_1")), " ");
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(box_caption(0), kCaption);
    EXPECT_EQ(box_text(0).rfind("Select statement creation error. ", 0), 0u) << box_text(0);
    // The message must be longer than its fixed beginning, which means a reason follows it. The
    // wording of the reason is left open.
    EXPECT_GT(box_text(0).size(), std::string("Select statement creation error. ").size());
    // A failed run leaves the status line at this text and does not return it to "Ready".
    EXPECT_EQ(text(r("st_mess")), "Executing query...");
}

TEST_F(Runner, EntryIsReadBackByPosition) {
    rt::Window* w = open();
    choose(12);
    EXPECT_EQ(text(r("st_mess")), "Query for Schools...");
    EXPECT_EQ(var(w, "tqry_statmnt"), "Select name From pupils");
    choose(2);
    EXPECT_EQ(text(r("st_mess")), "Query for Two...");
    // After a four-digit number the description is read back cut to 45
    // characters; the entry itself shows it whole.
    choose(5001);
    EXPECT_EQ(text(r("st_mess")), "Query for " + kLong50.substr(0, 45) + "...");
    // The answer is laid down before the pick, because picking the action asks its question at
    // once. 2 declines, so the query stays.
    driver->answer(2);
    driver->pick(r("ddlb_action"), "4 - Delete query");
    EXPECT_EQ(box_text(0), "Are you sure to Delete '" + kLong50.substr(0, 45) + "'...");
}

TEST_F(Runner, ExecuteJoinsStatementConditionAndGroupingBySingleBlanks) {
    struct Case {
        long number;
        const char* statement;
        long rows;
        const char* first;  // the first cell
    };
    // A missing condition adds no blank of its own, as query 10 shows, while the blank behind the
    // statement stays even when nothing follows it, as query 12 shows.
    const Case cases[] = {
        {2, "Select n, name From pupils Where n <= 4 Order By n Desc", 4, "4"},
        {10, "Select grp, Count(*) c From pupils Group By grp", 2, "a"},
        {12, "Select name From pupils ", 12, "pupil1"},
    };
    rt::Window* w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        choose(c.number);
        // Choosing an entry empties the grid. From the second case on, it still held the rows of
        // the query before.
        EXPECT_EQ(dw(r("dw_result"))->RowCount(), 0);
        driver->click(r("cb_1"));
        EXPECT_EQ(text(r("mle_1")), c.statement);
        rt::DataWindow* grid = dw(r("dw_result"));
        ASSERT_EQ(grid->RowCount(), c.rows);
        EXPECT_EQ(grid->RowCount(), count(c.statement));
        EXPECT_EQ(grid->GetItemString(1, 1), c.first);
        EXPECT_EQ(grid->Describe("DataWindow.Processing"), "1");
        // After a successful run the grid's title is the highlighted entry, number included.
        EXPECT_EQ(grid->Title(), list()->SelectedItem());
        EXPECT_EQ(text(r("st_mess")), "Ready with " + std::to_string(c.rows) + " Rows.");
    }
    EXPECT_EQ(var(w, "iiaction"), "1");
    EXPECT_TRUE(driver->boxes().empty());
    // The presentation globals are not the runner's.
    EXPECT_EQ(rt::globals().text("present_style"), "");
    EXPECT_EQ(statement(), "");
}

// The list text is the only source of the number, so its length must be found and not assumed.
// Reading four digits of 10000 would give 1000, which is stored here as a different query.
TEST_F(Runner, ANumberOfFiveDigitsIsReadWholeNotAsAnotherQuerys) {
    stored(1000, "Thousand", "Select n From pupils", "Where n = 1");
    stored(10000, "Ten thousand", "Select n From pupils", "Where n > 9");
    rt::Window* w = open();
    choose(10000);
    EXPECT_EQ(text(r("st_mess")), "Query for Ten thousand...");
    EXPECT_EQ(var(w, "tqry_cond"), "Where n > 9");
    driver->click(r("cb_1"));
    // Pupils 10, 11 and 12 match. The query stored as 1000 would give one row.
    EXPECT_EQ(dw(r("dw_result"))->RowCount(), 3);
}

TEST_F(Runner, NoRowsKeepsTheStatusLineAndTheTitle) {
    open();
    choose(12);
    driver->click(r("cb_1"));
    // Kept for comparison: it names query 12, and the empty run of query 13 must not replace it.
    const std::string title = dw(r("dw_result"))->Title();
    choose(13);
    driver->click(r("cb_1"));
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(box_text(0), "No records availabe for this query.");
    EXPECT_EQ(text(r("st_mess")), "Executing query...");
    EXPECT_EQ(dw(r("dw_result"))->Title(), title);
    // The grid did take over the new statement, so the old title is not a sign that the query was
    // never run.
    EXPECT_EQ(dw(r("dw_result"))->Describe("DataWindow.Table.Select").find("n > 100") !=
                  std::string::npos,
              true);
}

TEST_F(Runner, DeleteAsksAtOnceRefusesPredefinedAndRebuildsTheList) {
    rt::set_screen_size(1280, 1024);  // tall enough to centre
    rt::Window* w = open();
    // The centred position at opening, compared again after the list is rebuilt.
    const int x = w->X(), y = w->Y();
    choose(2);
    driver->answer(2);
    driver->pick(r("ddlb_action"), "4 - Delete query");
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(box_text(0), "Are you sure to Delete 'Two'...");
    EXPECT_EQ(text(r("ddlb_action")), "4 - Delete query");
    // Execute runs the action shown again: asks, then refuses a pre-defined query.
    driver->answer(1);
    driver->click(r("cb_1"));
    // Boxes add up over the whole test: one question answered No, then a second question and the
    // refusal. The successful deletion further down brings the count to five.
    ASSERT_EQ(driver->boxes().size(), 3u);
    EXPECT_EQ(box_text(2),
              "This query is not a user-defined query. This query can not be deleted.");
    EXPECT_EQ(query("Select Count(*) From Kavo2k_CustomQry Where Qry_Id = 2"), "1");

    choose(5001);
    // Moved away from the centre, so that the check at the end can tell a window centred again
    // from one that never moved.
    w->X(10);
    w->Y(10);
    driver->answer(1);
    driver->click(r("cb_1"));
    ASSERT_EQ(driver->boxes().size(), 5u);
    EXPECT_EQ(box_text(4), "User-defined query sucessfully Deleted.");
    EXPECT_EQ(query("Select Count(*) From Kavo2k_CustomQry Where Qry_Id = 5001"), "0");
    // One of the five stored queries is gone, and the rebuilt list starts again with its first
    // entry highlighted and the action back at Execute.
    EXPECT_EQ(list()->TotalItems(), 4);
    EXPECT_EQ(list()->SelectedIndex(), 1);
    EXPECT_EQ(text(r("ddlb_action")), "1 - Execute query");
    EXPECT_EQ(text(r("st_mess")), "Ready");
    // The deleted query's parts stay loaded; the window is centred again.
    EXPECT_EQ(var(w, "tqry_cond"), "Where n = 7");
    EXPECT_EQ(w->X(), x);
    EXPECT_EQ(w->Y(), y);
}

TEST_F(Runner, FailedDeleteShowsTheDatabaseTextAlone) {
    // The trigger makes the database refuse the deletion with a known text, which the second box
    // must show with nothing added.
    sql("CREATE TRIGGER keep_queries BEFORE DELETE ON Kavo2k_CustomQry "
        "BEGIN SELECT RAISE(ABORT, 'queries are kept'); END");
    open();
    choose(5001);
    driver->answer(1);
    driver->pick(r("ddlb_action"), "4 - Delete query");
    ASSERT_EQ(driver->boxes().size(), 2u);
    EXPECT_EQ(box_text(1), "queries are kept");
    // After a failure the list still shows all five entries.
    EXPECT_EQ(list()->TotalItems(), 5);
}

TEST_F(Runner, ActionsOnAGridWithoutReportDoNothingOfTheirOwn) {
    // No entry is chosen, so the grid has no report to work on.
    open();
    const std::string pdf = (dir / "nothing.pdf").string();
    rt::set_print_file(pdf);
    driver->pick(r("ddlb_action"), "2 - Sort query");
    driver->pick(r("ddlb_action"), "3 - Filter query");
    // Print and Export ask even without a report. Both are answered Yes, so it is the missing
    // report that stops them and not the answer.
    driver->answer(1);
    driver->pick(r("ddlb_action"), "5 - Print query");
    driver->answer(1);
    driver->pick(r("ddlb_action"), "6 - Export query");
    // Sort, Filter and Export opened no dialog.
    EXPECT_TRUE(driver->dialogs().ask_requests().empty());
    EXPECT_FALSE(std::filesystem::exists(pdf));
    ASSERT_EQ(driver->boxes().size(), 2u);  // the two questions only
    EXPECT_EQ(box_text(1), "Are you sure to export result ?");
}

TEST_F(Runner, PrintAndExportAskFirstSortAndFilterUseTheGridsDialogs) {
    open();
    choose(2);
    driver->click(r("cb_1"));
    const std::string pdf = (dir / "runner.pdf").string();
    rt::set_print_file(pdf);
    driver->answer(2);
    driver->pick(r("ddlb_action"), "5 - Print query");
    EXPECT_EQ(box_text(0), "Are you sure to print ?");
    EXPECT_FALSE(std::filesystem::exists(pdf));
    // The action is still shown in the drop-down after the No, so Execute asks again, and this
    // time the file is written.
    driver->answer(1);
    driver->click(r("cb_1"));
    EXPECT_TRUE(std::filesystem::exists(pdf));

    driver->answer(2);
    driver->pick(r("ddlb_action"), "6 - Export query");
    // Index 2 because the two print questions came first. Answered No, the export does not get as
    // far as its dialog.
    EXPECT_EQ(box_text(2), "Are you sure to export result ?");
    EXPECT_TRUE(driver->dialogs().ask_requests().empty());

    // The dialog's answer is laid down before the action that opens it. The query delivers n from
    // 4 down to 1, so an ascending sort brings 1 to the first row.
    driver->dialogs().answer_ask({1, {{"criteria", "n A"}}});
    driver->pick(r("ddlb_action"), "2 - Sort query");
    EXPECT_EQ(dw(r("dw_result"))->GetItemString(1, 1), "1");
    driver->dialogs().answer_ask({1, {{"criteria", "n > 2"}}});
    driver->pick(r("ddlb_action"), "3 - Filter query");
    // Of the rows 1 to 4, the filter leaves 3 and 4.
    EXPECT_EQ(dw(r("dw_result"))->RowCount(), 2);
    // Still the three questions from printing and exporting: Sort and Filter ask nothing.
    EXPECT_EQ(driver->boxes().size(), 3u);
}

}  // namespace
}  // namespace cst_test

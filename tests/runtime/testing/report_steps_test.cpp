// Scenario steps on a report control: rows, cells, Describe, a click into
// a cell, the current row and whether it takes typing, on a report
// retrieved through tran_orcl.

#include <gtest/gtest.h>

#include <sstream>

#include "runtime/db/transaction.h"
#include "runtime/report/crosstab.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/scenario.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"
#include "tests/runtime/ui/qt_app.h"

namespace {

// Scripts of scenario steps run against windows that hold a report control, and the runner's
// counts and failure texts are checked. A script builds its table with sql steps before it opens
// the window, because the window's open script retrieves that table at once through the shared
// transaction. Later steps reach the control by name or click a button whose script sorts,
// filters, locks or pivots the report. A dialog's answer has to be queued before the click that
// opens the dialog.
class w_grid : public rt::Window {
  public:
    w_grid() {
        dw_1 = add<rt::DataWindow>("dw_1");
        dw_1->Resize(2000, 1000);
        on("open", [this] {
            auto* tr = rt::shared_transaction();
            std::string error;
            std::string syntax =
                rt::report::SyntaxFromSQL(*tr, "SELECT code, name FROM t ORDER BY code", "", error);
            dw_1->Create(syntax, error);
            dw_1->SetTransObject(tr);
            dw_1->Retrieve();
        });
        // The arguments are the row and the column name, joined here as "2 name". The scenario
        // names the column NAME, so the lower-case result shows the name comes from the report,
        // not from the step.
        dw_1->on("clicked",
                 [this](rt::Args& a) { clicked = a.at(0).text() + " " + a.at(1).text(); });
        expose("clicked", [this] { return rt::Value(clicked); });
        // Takes every column out of the tab order: the report is display-only.
        cb_sort = add<rt::CommandButton>("cb_sort");
        cb_sort->on("clicked", [this] {
            // A null criterion asks for the sort dialog, which the scenario answers with its
            // queued answer-sort text; Sort then puts the rows in that order.
            dw_1->SetSort(std::nullopt);
            dw_1->Sort();
        });
        cb_filter = add<rt::CommandButton>("cb_filter");
        cb_filter->on("clicked", [this] {
            dw_1->SetFilter(std::nullopt);
            dw_1->Filter();
        });
        cb_lock = add<rt::CommandButton>("cb_lock");
        cb_lock->on("clicked", [this] {
            // Both columns go to 0, since a column left in the tab order could still take typing
            // and the row would not count as readonly.
            dw_1->Modify("code.TabSequence=0");
            dw_1->Modify("name.TabSequence=0");
        });
    }
    rt::DataWindow* dw_1;
    rt::CommandButton *cb_lock, *cb_sort, *cb_filter;
    std::string clicked;
};

// Failing steps are mixed in to show that the script goes on after them. The cell step at 11 makes
// row 2 current; the one at 13 finds no column and leaves it there, so 14 holds and 15 fails.
TEST(ScenarioReportSteps, RowsCellsDescribeAndClick) {
    telvane_test::qt_app();
    rt::register_window<w_grid>("w_grid");
    std::ostringstream out;
    rt::testing::ScenarioRunner runner(out);
    auto r = runner.run_text(
        "db empty\n"
        "sql \"CREATE TABLE t (code NUMBER(4), name VARCHAR2(20))\"\n"
        "sql \"INSERT INTO t VALUES (1, 'Delhi')\"\n"
        "sql \"INSERT INTO t VALUES (2, 'Puri')\"\n"
        "open w_grid\n"
        "expect w_grid.dw_1 rows 2\n"
        "expect w_grid.dw_1 item 2 name \"Puri\"\n"
        "expect w_grid.dw_1 item 1 1 \"1\"\n"
        "expect w_grid.dw_1 item 3 name \"x\"\n"  // no such row
        "expect w_grid.dw_1 describe \"name.coltype\" \"char(20)\"\n"
        "cell w_grid.dw_1 2 NAME\n"
        "expect w_grid var clicked \"2 name\"\n"
        "cell w_grid.dw_1 1 nowhere\n"  // no such column
        "expect w_grid.dw_1 row 2\n"
        "expect w_grid.dw_1 row 1\n"  // 15 fails
        "expect w_grid.dw_1 editable\n"
        "expect w_grid.dw_1 readonly\n"  // 17 fails
        "click w_grid.cb_lock\n"
        "expect w_grid.dw_1 readonly\n");
    EXPECT_EQ(r.passed, 8) << out.str();
    EXPECT_EQ(r.failed, 4) << out.str();
    EXPECT_NE(out.str().find("FAIL 15: expected row 1, found 2"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("FAIL 17: expected readonly, found editable"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("FAIL 9: expected a cell at row 3 column name, found none"),
              std::string::npos)
        << out.str();
}

// Sorting by name gives Agra, Delhi, Puri; code > 1 then drops Delhi and leaves Agra first of two
// rows. An answer serves one dialog, so the second click on the filter button finds none left.
TEST(ScenarioReportSteps, AnswerSortAndFilterGiveTheDialogsTheirCriteria) {
    telvane_test::qt_app();
    rt::register_window<w_grid>("w_grid");
    std::ostringstream out;
    rt::testing::ScenarioRunner runner(out);
    auto r = runner.run_text(
        "db empty\n"
        "sql \"CREATE TABLE t (code NUMBER(4), name VARCHAR2(20))\"\n"
        "sql \"INSERT INTO t VALUES (1, 'Delhi'), (2, 'Puri'), (3, 'Agra')\"\n"
        "open w_grid\n"
        "answer-sort \"name A\"\n"
        "click w_grid.cb_sort\n"
        "expect w_grid.dw_1 item 1 name \"Agra\"\n"
        "answer-filter \"code > 1\"\n"
        "click w_grid.cb_filter\n"
        "expect w_grid.dw_1 rows 2\n"
        "expect w_grid.dw_1 item 1 name \"Agra\"\n"
        // Not answered: cancelled, nothing changes.
        "click w_grid.cb_filter\n"
        "expect w_grid.dw_1 rows 2\n"
        "expect no-box\n");
    EXPECT_EQ(r.failed, 0) << out.str();
    EXPECT_EQ(r.passed, 5) << out.str();
}

}  // namespace

namespace {

// A crosstab of boys by group and year; its button opens the crosstab dialog.
class w_cross : public rt::Window {
  public:
    w_cross() {
        dw_1 = add<rt::DataWindow>("dw_1");
        dw_1->Resize(2000, 1000);
        cb_pivot = add<rt::CommandButton>("cb_pivot");
        on("open", [this] {
            auto* tr = rt::shared_transaction();
            // The first three lists are what runs across, what runs down and the cell values. With
            // the test's data, row A holds 10 and 7 for the two years and row B holds 3 for 2001.
            rt::report::Definition d = rt::report::crosstab_definition(
                "SELECT yr, grp, boys FROM s",
                {rt::report::ColumnDef("yr", "char(4)"), rt::report::ColumnDef("grp", "char(1)"),
                 rt::report::ColumnDef("boys", "long")},
                rt::report::CrosstabDef{{"yr"}, {"grp"}, {"sum(boys for crosstab)"}, {}});
            std::string error;
            dw_1->Create(rt::report::write_definition(d), error);
            dw_1->SetTransObject(tr);
            dw_1->Retrieve();
        });
        cb_pivot->on("clicked", [this] { dw_1->CrosstabDialog(); });
    }
    rt::DataWindow* dw_1;
    rt::CommandButton* cb_pivot;
};

}  // namespace

// Unanswered and cancelled dialogs must both keep the layout, so item 2 2 is still 3, group B in
// 2001. After the answer the years run down: row 1 is 2001, with 10 for group A in column 2 and a
// count of 1 in column 5.
TEST(ScenarioReportSteps, AnswerCrosstabRearrangesCancelAndUnansweredKeepIt) {
    telvane_test::qt_app();
    rt::register_window<w_cross>("w_cross");
    std::ostringstream out;
    rt::testing::ScenarioRunner runner(out);
    auto r = runner.run_text(
        "db empty\n"
        "sql \"CREATE TABLE s (yr TEXT, grp TEXT, boys INTEGER)\"\n"
        "sql \"INSERT INTO s VALUES ('2001','A',10), ('2002','A',7), ('2001','B',3)\"\n"
        "open w_cross\n"
        "expect w_cross.dw_1 rows 2\n"
        "expect w_cross.dw_1 describe \"DataWindow.Column.Count\" \"2\"\n"
        // Not answered: closed as it is.
        "click w_cross.cb_pivot\n"
        "expect w_cross.dw_1 item 1 1 \"A\"\n"
        "answer-crosstab cancel\n"
        "click w_cross.cb_pivot\n"
        "expect w_cross.dw_1 item 2 2 \"3\"\n"
        // Group across, year down, and two values.
        "answer-crosstab columns \"grp\" rows \"yr\" values \"sum(boys)\" \"count(boys)\"\n"
        "click w_cross.cb_pivot\n"
        "expect w_cross.dw_1 item 1 1 \"2001\"\n"
        "expect w_cross.dw_1 item 1 2 \"10\"\n"
        "expect w_cross.dw_1 item 1 5 \"1\"\n"
        "expect w_cross.dw_1 describe \"DataWindow.Column.Count\" \"4\"\n"
        "expect no-box\n"
        "answer-crosstab columns \"grp\" values \"sum(boys)\"\n");  // no rows: a bad step
    EXPECT_EQ(r.passed, 9) << out.str();
    // The one failure is the last step, which has no rows list and so fits no known form.
    EXPECT_EQ(r.failed, 1) << out.str();
}

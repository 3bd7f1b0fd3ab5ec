// Every stored query of the demo database, pre-defined, supplementary and
// one kept by a user, runs from both windows and shows the rows that the
// same statement gives when run directly.

#include <gtest/gtest.h>

#include "runtime/ui/menu.h"
#include "tests/custom/fixtures.h"

namespace cst_test {
namespace {

class DemoQueries : public CustomFixture {
  protected:
    bool use_demo() const override { return true; }

    // Takes up each row of the tab's list and shows it; every result window
    // must show the rows of the statement handed to it.
    void show_every_row(int tab) {
        driver->tab("w_customquery.tab_1", tab);
        rt::DataWindow* list = dw("w_customquery.dw_report");
        ASSERT_GT(list->RowCount(), 0) << "tab " << tab;
        for (long row = 1; row <= list->RowCount(); ++row) {
            cell("w_customquery.dw_report", row);
            const std::string desc = list->GetItemString(row, tab == 4 ? "rep_title" : "qry_desc");
            SCOPED_TRACE("tab " + std::to_string(tab) + " row " + std::to_string(row) + ": " +
                         desc);
            driver->dialogs().clear();
            driver->click("w_customquery.cb_show");
            EXPECT_TRUE(driver->boxes().empty()) << box_caption(0) << ": " << box_text(0);
            std::vector<rt::Window*> shown = rt::instances("w_genral_qry_out");
            ASSERT_EQ(shown.size(), 1u);
            rt::DataWindow* result = dw("w_genral_qry_out.dw_1");
            EXPECT_GT(result->RowCount(), 0);
            EXPECT_EQ(result->RowCount(), count(statement()));
            ++shown_;
            rt::Close(shown[0]);
        }
    }
    int shown_ = 0;
};

TEST_F(DemoQueries, EveryStoredQueryShowsRowsFromTheCustomQueryWindow) {
    // A user keeps a general query first, so the user-defined tab has one.
    ASSERT_NE(driver->open("w_genral_qry_out",
                           "Select SchCode, SchName From Kavo2k_School Where SchCode Like "
                           "'0001%' Order By SchCode"),
              nullptr);
    driver->menu("w_genral_qry_out", "m_savequery");
    ASSERT_EQ(query("Select Count(*) From Kavo2k_CustomQry Where Qry_Id = 5001"), "1");
    rt::Close(rt::instances("w_genral_qry_out")[0]);
    driver->dialogs().clear();

    ASSERT_NE(driver->open("w_customquery"), nullptr);
    show_every_row(1);
    show_every_row(2);
    show_every_row(4);
    EXPECT_EQ(shown_, count("Select Qry_Id From Kavo2k_CustomQry Where Qry_Id Between 1 And 9999") +
                          count("Select rep_code From kavo2k_supreports"));
}

TEST_F(DemoQueries, EveryStoredQueryShowsRowsInTheRunner) {
    ASSERT_NE(driver->open("w_customqry"), nullptr);
    auto* list = driver->control_as<rt::ListBox>("w_customqry.lb_qryname");
    ASSERT_EQ(std::to_string(list->TotalItems()), query("Select Count(*) From Kavo2k_CustomQry"));
    for (int i = 1; i <= list->TotalItems(); ++i) {
        SCOPED_TRACE(list->Text(i));
        driver->dialogs().clear();
        driver->pick("w_customqry.lb_qryname", i);
        driver->click("w_customqry.cb_1");
        EXPECT_TRUE(driver->boxes().empty()) << box_text(0);
        rt::DataWindow* grid = dw("w_customqry.dw_result");
        EXPECT_GT(grid->RowCount(), 0);
        EXPECT_EQ(grid->RowCount(), count(text("w_customqry.mle_1")));
        EXPECT_EQ(text("w_customqry.st_mess"),
                  "Ready with " + std::to_string(grid->RowCount()) + " Rows.");
    }
}

}  // namespace
}  // namespace cst_test

// A crosstab in the report control: on screen and on paper, and the crosstab
// dialog, answered through the dialog service and as the Qt dialog.

#include "runtime/report/crosstab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <sstream>

#include "runtime/report/layout.h"
#include "runtime/report/report.h"
#include "runtime/reportctl/datawindow.h"
#include "runtime/testing/scripted_dialogs.h"
#include "runtime/ui/print.h"
#include "tests/runtime/reportctl/fixture.h"

namespace {

using reportctl_test::Db;
using reportctl_test::pdf_text;
using reportctl_test::temp_path;
using rt::report::ColumnDef;
using rt::report::CrosstabDef;

// Boys by group and year: A 2001 15, 2002 7; B 2001 3, 2003 4.
const std::vector<std::string> kSql = {
    "CREATE TABLE src (yr TEXT, grp TEXT, boys INTEGER, code TEXT)",
    "INSERT INTO src VALUES ('2001','A',10,'s1'), ('2002','A',7,'s2'), ('2001','A',5,'s3'), "
    "('2001','B',3,'s4'), ('2003','B',4,'s5')"};

// The set-up sits in the constructor, where googletest's ASSERT macros cannot be used, so the
// checks are EXPECTs. The tests start from a shown control that already holds the retrieved
// crosstab.
class CrosstabControl : public ::testing::Test {
  protected:
    CrosstabControl() : db(kSql) {
        rt::set_dialogs(&dialogs);
        rt::set_print_file({});
        dw.Resize(2000, 1000);
        dw.widget()->show();
        std::string err;
        // The definition is built, written out as text and read back by Create, so the written
        // form is exercised too. The year goes across, the group goes down, and the cells hold the
        // sum of boys.
        EXPECT_EQ(dw.Create(rt::report::write_definition(rt::report::crosstab_definition(
                                "SELECT yr, grp, boys, code FROM src",
                                {ColumnDef("yr", "char(4)"), ColumnDef("grp", "char(1)"),
                                 ColumnDef("boys", "long"), ColumnDef("code", "char(4)")},
                                CrosstabDef{{"yr"}, {"grp"}, {"sum(boys for crosstab)"}, {}})),
                            err),
                  1)
            << err;
        dw.SetTransObject(db.tr);
        // Counts the crosstab's rows, one for each group, and not the five source rows.
        EXPECT_EQ(dw.Retrieve(), 2);
        QApplication::processEvents();
    }
    // The destructor body runs before the members are destroyed, so the global dialog pointer is
    // cleared while the scripted dialogs still exist.
    ~CrosstabControl() override {
        rt::set_dialogs(nullptr);
        rt::set_print_file({});
    }
    // Text of a summary object, asked for at row 1. The lookup goes through the current definition
    // on each call, so it still works after the dialog has rebuilt the report.
    std::string summary(const std::string& object) {
        const auto& r = dw.report();
        return r.object_text(r.definition().object_index(object), 1);
    }
    // Writes the grid as text, cells parted by bars and rows by line ends. A cell without data
    // leaves nothing between its bars: "A|15|7||22" is group A with 10 + 5 in 2001, 7 in 2002, no
    // 2003 and a total of 22.
    std::string rows() {
        std::string out;
        for (long r = 1; r <= dw.RowCount(); ++r) {
            for (int c = 1; c <= dw.report().ColumnCount(); ++c)
                out += (c > 1 ? "|" : "") + dw.GetItemString(r, c);
            out += "\n";
        }
        return out;
    }
    // The comma expression makes the Qt application and then yields true. Members are initialised
    // in the order they are declared, so this one must stay above the control, because a widget
    // needs a running application.
    bool app_ = (reportctl_test::qt_app(), true);  // before the control
    Db db;
    rt::testing::ScriptedDialogs dialogs;
    rt::DataWindow dw;
};

}  // namespace

TEST_F(CrosstabControl, DialogRebuildsFromTheRetrievedRowsAndTheTotalsFollow) {
    EXPECT_EQ(rows(), "A|15|7||22\nB|3||4|7\n");
    // The rows are gone from the database: the dialog does not retrieve.
    ASSERT_EQ(db.tr.ExecuteImmediate("DELETE FROM src"), 0);
    db.tr.Commit();
    // The answer is queued before the dialog is opened. It swaps the two axes: the groups now go
    // across and the years down.
    dialogs.answer_crosstab(
        {1, {}, {{"columns", {"grp"}}, {"rows", {"yr"}}, {"values", {"sum(boys)"}}}});
    EXPECT_EQ(dw.CrosstabDialog(), 1);
    ASSERT_EQ(dialogs.ask_requests().size(), 1u);
    const rt::AskRequest& req = dialogs.ask_requests()[0];
    EXPECT_EQ(req.kind, "crosstab");
    // The request offers the source columns in the order of the SELECT, while its lists describe
    // the crosstab as it stood before the answer was applied.
    EXPECT_EQ(req.choices, (std::vector<std::string>{"yr", "grp", "boys", "code"}));
    EXPECT_EQ(req.lists.at("columns"), std::vector<std::string>{"yr"});
    EXPECT_EQ(req.lists.at("rows"), std::vector<std::string>{"grp"});
    EXPECT_EQ(req.lists.at("values"), std::vector<std::string>{"sum(boys for crosstab)"});
    // The swapped grid still has the source rows to work from: 2001 is 15 for A and 3 for B,
    // together 18. A new retrieval would have found an empty table.
    EXPECT_EQ(rows(), "2001|15|3|18\n2002|7||7\n2003||4|4\n");
    // The first value column is now group A, 15 + 7 = 22, and the second is group B, 3 + 4 = 7.
    // The grand total of 29 is the same for both arrangements.
    EXPECT_EQ(summary("boys_sum"), "22");
    EXPECT_EQ(summary("boys_1_sum"), "7");
    EXPECT_EQ(summary("grand_sum_boys_sum"), "29");
    // Three properties asked in one call come back one to a line. The heading of the first value
    // column shows the group it stands for.
    EXPECT_EQ(dw.Describe("DataWindow.Column.Count yr_t.Text boys_t.Text"), "2\nYr\nA");

    // Cancelled: nothing changes. Refused: a message and nothing changes.
    dialogs.answer_crosstab({0, {}, {}});
    EXPECT_EQ(dw.CrosstabDialog(), 0);
    // The code column is text, so a sum over it is refused with -1 and a message box. The
    // cancelled dialog before it returned 0 and raised no box, which is why exactly one is
    // counted.
    dialogs.answer_crosstab({1, {}, {{"values", {"sum(code)"}}}});
    EXPECT_EQ(dw.CrosstabDialog(), -1);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].caption, "Crosstab");
    EXPECT_EQ(dialogs.boxes()[0].text,
              "Crosstab value 'sum(code)' is not valid: code is not numeric (count(code) counts "
              "it).");
    EXPECT_EQ(rows(), "2001|15|3|18\n2002|7||7\n2003||4|4\n");
    // Not answered: closed with the definition as it is.
    EXPECT_EQ(dw.CrosstabDialog(), 1);
    EXPECT_EQ(rows(), "2001|15|3|18\n2002|7||7\n2003||4|4\n");

    // A control without a definition has nothing to rearrange and reports -1.
    rt::DataWindow empty;
    EXPECT_EQ(empty.CrosstabDialog(), -1);
}

TEST_F(CrosstabControl, QtDialogMovesASourceColumnFromRowsToColumns) {
    rt::set_dialogs(nullptr);  // the Qt dialogs
    bool seen = false;
    // The timer is set before the dialog opens because CrosstabDialog does not return until the
    // dialog is closed. It fires inside the dialog's own event loop, and the captured locals are
    // still alive then.
    QTimer::singleShot(0, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d) return;
        seen = true;
        // The lists and buttons are found by their Qt object names, so those names are part of
        // what this test relies on. The press helper uses the pointer directly, and a renamed
        // button would crash it instead of failing a check.
        auto list = [&](const char* name) { return d->findChild<QListWidget*>(name); };
        auto press = [&](const char* name) { d->findChild<QPushButton*>(name)->click(); };
        auto pick = [&](QListWidget* l, const QString& text) {
            l->setCurrentItem(l->findItems(text, Qt::MatchExactly).value(0));
        };
        // Access keys reach their lists (a label with a buddy shows its key
        // underlined, not the "&"); the value shows as the report heads it.
        for (QLabel* label : d->findChildren<QLabel*>())
            if (label->text() == "&Source columns:") {
                EXPECT_EQ(label->buddy(), list("sources"));
            }
        EXPECT_EQ(list("values")->count(), 1);
        EXPECT_EQ(list("values")->item(0)->text(), "Sum Of Boys");
        // Both columns are taken out of their old lists first and then added to the opposite ones,
        // which gives the same swap as the scripted answer in the test above.
        pick(list("rows"), "grp");
        press("remove_rows");
        pick(list("columns"), "yr");
        press("remove_columns");
        pick(list("sources"), "grp");
        press("add_columns");
        pick(list("sources"), "yr");
        press("add_rows");
        // Ok ends the modal loop, and only then does the CrosstabDialog call below return.
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(dw.CrosstabDialog(), 1);
    // Shows that the lambda really found the dialog; without it, the early return would go
    // unnoticed.
    EXPECT_TRUE(seen);
    EXPECT_EQ(rows(), "2001|15|3|18\n2002|7||7\n2003||4|4\n");

    // A count chosen as the value.
    QTimer::singleShot(0, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d) return;
        auto* values = d->findChild<QListWidget*>("values");
        values->setCurrentRow(0);
        d->findChild<QPushButton*>("remove_values")->click();
        auto* sources = d->findChild<QListWidget*>("sources");
        sources->setCurrentItem(sources->findItems("code", Qt::MatchExactly).value(0));
        d->findChild<QComboBox*>("aggregate")->setCurrentIndex(1);
        d->findChild<QPushButton*>("add_values")->click();
        EXPECT_EQ(values->item(0)->text(), "Count Of Code");
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(dw.CrosstabDialog(), 1);
    // The second dialog starts from the swapped crosstab. In 2001 group A has the codes s1 and s3
    // and group B has s4, so the counts are 2 and 1 with a total of 3.
    EXPECT_EQ(rows(), "2001|2|1|3\n2002|1||1\n2003||1|1\n");
}

TEST_F(CrosstabControl, PrintedWithItsHeaderLinesTotalsAndSummary) {
    std::string pdf = temp_path("crosstab_print.pdf");
    rt::set_print_file(pdf);
    EXPECT_EQ(dw.Print(), 1);
    std::string text = pdf_text(pdf);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Splits each line into words and joins them with single blanks, so the comparison does
        // not depend on how the PDF text extraction spaces the columns. Empty cells vanish as
        // well: A has no 2003 value and reads "A 15 7 22".
        std::istringstream words(line);
        std::string w, all;
        while (words >> w) all += (all.empty() ? "" : " ") + w;
        if (!all.empty()) lines.push_back(all);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Sum Of Boys Yr", "Grp 2001 2002 2003 Grand Total",
                                               "A 15 7 22", "B 3 4 7", "Grand Total 18 7 4 29"}))
        << text;
    // The preview at any zoom paints the same pages.
    EXPECT_EQ(dw.Modify("DataWindow.Print.Preview=Yes DataWindow.Print.Preview.Zoom=300"), "");
    EXPECT_TRUE(dw.preview());
    EXPECT_EQ(dw.zoom(), 300);
    EXPECT_EQ(dw.page_count(), 1);
    QImage shot = dw.widget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

// A crosstab longer than the screen: scrolled to its end (by the scroll bar
// or to the last row) its Grand Total line is in sight below the last row.
TEST_F(CrosstabControl, ScrolledToItsEndALongCrosstabShowsItsGrandTotal) {
    std::vector<std::string> sql = {
        "CREATE TABLE src (yr TEXT, grp TEXT, boys INTEGER, code TEXT)"};
    // The names run from G1001 to G1080, all five characters long as char(5) asks. Each is a group
    // of its own, so the crosstab has 80 rows.
    for (int g = 1; g <= 80; ++g)
        sql.push_back("INSERT INTO src VALUES ('2001', 'G" + std::to_string(1000 + g) + "', " +
                      std::to_string(g) + ", 's')");
    Db big(sql);
    // Declared after its database, so the control is destroyed first and does not outlive the
    // transaction it uses.
    rt::DataWindow long_dw;
    long_dw.Resize(2000, 1000);
    long_dw.widget()->show();
    std::string err;
    ASSERT_EQ(long_dw.Create(rt::report::write_definition(rt::report::crosstab_definition(
                                 "SELECT yr, grp, boys, code FROM src",
                                 {ColumnDef("yr", "char(4)"), ColumnDef("grp", "char(5)"),
                                  ColumnDef("boys", "long"), ColumnDef("code", "char(4)")},
                                 CrosstabDef{{"yr"}, {"grp"}, {"sum(boys for crosstab)"}, {}})),
                             err),
              1)
        << err;
    long_dw.SetTransObject(big.tr);
    ASSERT_EQ(long_dw.Retrieve(), 80);
    QApplication::processEvents();

    QAbstractScrollArea* view = long_dw.view();
    const auto& d = long_dw.report().definition();
    // Pixels per layout unit: dots per inch times inches per unit.
    const double uy = view->logicalDpiY() * rt::report::inches_per_unit_y(d.units);
    auto px = [&](int units) { return static_cast<int>(std::lround(units * uy)); };
    // A summary band of no height would let the checks below pass without a Grand Total line to
    // show.
    ASSERT_GT(px(d.summary.height), 0);
    // Adds up the header, the rows from the top one to the last, and the summary, and compares
    // that with the space above the footer. With row 61 at the top, 80 - 61 + 1 = 20 rows count.
    auto grand_total_in_sight = [&] {
        const long below_top = long_dw.RowCount() - long_dw.top_row() + 1;
        const int bottom = px(d.header.height) +
                           static_cast<int>(below_top) * std::max(1, px(d.detail.height)) +
                           px(d.summary.height);
        return bottom <= view->viewport()->height() - px(d.footer.height);
    };
    // The line must be out of sight at the start, or finding it after scrolling would say nothing
    // about the scrolling.
    EXPECT_FALSE(grand_total_in_sight());
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_TRUE(grand_total_in_sight());
    EXPECT_LE(long_dw.top_row(), 80);  // the last row stays in sight too

    // Back to the top, so that the move to the last row is tested by itself and not helped by the
    // scroll bar's position.
    long_dw.ScrollToRow(1);
    EXPECT_FALSE(grand_total_in_sight());
    long_dw.ScrollToRow(long_dw.RowCount());  // as Last Page does
    EXPECT_TRUE(grand_total_in_sight());
}

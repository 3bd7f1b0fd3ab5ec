// The result window and its menu: loading a SELECT, the report commands
// through the menu's items, and keeping and showing the query.

#include <gtest/gtest.h>

#include <QPointer>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "runtime/reportctl/datawindow.h"
#include "runtime/ui/menu.h"
#include "tests/common/qt_menu.h"
#include "tests/query/fixtures.h"

namespace qry_test {
namespace {

// Tests add clauses to this text, wrapping one side in std::string so that + joins text; the added
// clause must bring its own leading space.
constexpr const char* kAllRows = "Select n, name From Kavo2k_Rows";

// Adds a table of 250 numbered rows to the base fixture, where row n carries the name "row" plus
// n. The page tests need more rows than fit on one page, and the failed-retrieval test needs row
// 200 to exist.
class QryResult : public QueryFixture {
  protected:
    void SetUp() override {
        QueryFixture::SetUp();
        sql("CREATE TABLE Kavo2k_Rows (n NUMBER(4), name VARCHAR2(20))");
        for (int i = 1; i <= 250; ++i)
            tran->ExecuteImmediate(
                "INSERT INTO Kavo2k_Rows VALUES (?, ?)",
                {rt::Value(static_cast<int64_t>(i)), rt::Value("row" + std::to_string(i))});
        tran->Commit();
    }
    // Opens a new result window as the custom-query window does.
    rt::Window* show(const std::string& select) {
        // OpenNew makes a further instance on each call, so several result windows can be open
        // together. A window may close itself while it loads or while posted work runs, so the
        // pointer is checked only after run_posted, and a closed window is returned as null.
        rt::Window* w = rt::OpenNew("w_genral_qry_out", select);
        driver->run_posted();
        return rt::IsValid(w) ? w : nullptr;
    }
    rt::DataWindow* dw(rt::Window* w) { return dynamic_cast<rt::DataWindow*>(w->control("dw_1")); }
    rt::MenuItem* item(rt::Window* w, const char* name) { return w->menu()->item(name); }
    // The assertion leaves only this helper when the item is missing, and the test goes on. Posted
    // work runs before returning, so callers see the command's final effect; after m_exit the
    // window pointer must not be used except through IsValid.
    void choose(rt::Window* w, const char* name) {
        ASSERT_TRUE(item(w, name)) << name;
        item(w, name)->choose();
        driver->run_posted();
    }
    std::string read_file(const std::string& path) {
        // A file that can't be opened gives an empty string, so a later search for a row in it
        // fails rather than crashes.
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

TEST_F(QryResult, ShowsRowCountAndElapsedProcessorTime) {
    rt::Window* w = show("Select n, name From Kavo2k_Rows Where n <= 3");
    ASSERT_NE(w, nullptr) << (driver->boxes().empty() ? "" : driver->boxes()[0].text);
    EXPECT_EQ(w->Title(), "General Query Result...");
    EXPECT_EQ(w->MicroHelp(), "Generating Report...");
    EXPECT_EQ(w->control("st_1")->Text(), "Total Records :- 3");
    const std::string time = w->control("st_3")->Text();
    // Elapsed time differs from run to run, so only its form is checked: both "0 Sec." and "0.25
    // Sec." after the label would match.
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(Time Elapsed :- \d+(\.\d+)? Sec\.)"))) << time;
    EXPECT_EQ(dw(w)->RowCount(), 3);
    EXPECT_EQ(statement(), "Select n, name From Kavo2k_Rows Where n <= 3");
    EXPECT_TRUE(driver->boxes().empty());
    EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
}

// Covers text the database rejects, text that is no SELECT at all, and a valid SELECT that finds
// nothing because n stops at 250. In these cases the window must be gone, with exactly one message
// left behind.
TEST_F(QryResult, RefusedOrEmptySelectShowsItsMessageAndCloses) {
    struct Case {
        const char* select;
        const char* caption;
        const char* text;  // null: the database's own text, not empty
    };
    const Case cases[] = {
        {"Select nothing From no_such_table", "Query select Statement Creation Error", nullptr},
        {"3d_pivot_report", "Query select Statement Creation Error", nullptr},
        {"Select n From Kavo2k_Rows Where n > 1000", "Message",
         "No records availabe for this Condition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        // Drops the previous case's message, so the count of one below belongs to this case alone.
        driver->dialogs().clear();
        EXPECT_EQ(show(c.select), nullptr);
        EXPECT_TRUE(rt::instances("w_genral_qry_out").empty());
        ASSERT_EQ(driver->boxes().size(), 1u);
        EXPECT_EQ(driver->boxes()[0].caption, c.caption);
        if (c.text)
            EXPECT_EQ(driver->boxes()[0].text, c.text);
        else
            EXPECT_FALSE(driver->boxes()[0].text.empty());
        EXPECT_EQ(statement(), c.select);  // the window kept the text it was given
        // The failure paths must also put the pointer back to the arrow, not only a successful
        // load.
        EXPECT_EQ(rt::current_pointer(), rt::Pointer::Arrow);
    }
}

// A retrieval that fails is no empty result: the database's text is shown.
TEST_F(QryResult, AFailedRetrievalShowsTheDatabasesTextNotTheNoRowsMessage) {
    // The SELECT describes on its first row, but a later row fails.
    const char* select = "Select n, To_Number(Decode(n, 200, name, '1')) From Kavo2k_Rows";
    driver->dialogs().clear();
    EXPECT_EQ(show(select), nullptr);
    EXPECT_TRUE(rt::instances("w_genral_qry_out").empty());
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "Query Retrieve Error");
    EXPECT_NE(driver->boxes()[0].text, "No records availabe for this Condition");
    EXPECT_NE(driver->boxes()[0].text.find("ORA-01722"), std::string::npos)
        << driver->boxes()[0].text;
}

TEST_F(QryResult, MenuItemsCarryTheirShortcutsAndLoadReportIsDisabled) {
    rt::Window* w = show(kAllRows);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->menu(), nullptr);
    EXPECT_EQ(w->menu()->class_name(), "m_result");
    struct Key {
        const char* item;
        int code;
    };
    // One loop checks the whole table of codes, and a mismatch prints the item's name.
    for (Key k : {Key{"m_print", 336}, Key{"m_printpreview", 598}, Key{"m_export", 325},
                  Key{"m_sort", 339}, Key{"m_filter", 340}, Key{"m_firstpage", 326},
                  Key{"m_nextpage", 334}, Key{"m_previouspage", 342}, Key{"m_lastpage", 332},
                  Key{"m_showsyntax", 0}, Key{"m_savequery", 0}})
        EXPECT_EQ(item(w, k.item)->Shortcut(), k.code) << k.item;
    EXPECT_EQ(item(w, "m_showsyntax")->ToolbarItemName(), "");
    EXPECT_FALSE(item(w, "m_loadreport")->Enabled());
    // Choosing a disabled item must be refused with false, not merely shown as greyed out.
    EXPECT_FALSE(item(w, "m_loadreport")->choose());
    EXPECT_EQ(item(w, "m_loadreport")->ToolbarItemName(), "SaveAs!");

    // Alt+V is Print Preview, Ctrl+V Previous Page.
    EXPECT_TRUE(driver->key("w_genral_qry_out", "Alt+V"));
    EXPECT_TRUE(item(w, "m_printpreview")->Checked());
    EXPECT_TRUE(dw(w)->preview());
    EXPECT_TRUE(driver->key("w_genral_qry_out", "Alt+V"));
    EXPECT_FALSE(dw(w)->preview());

    // Highlighting an item without choosing it is enough to put its help text in the window's
    // MicroHelp.
    EXPECT_TRUE(driver->highlight("w_genral_qry_out", "m_300%"));
    EXPECT_EQ(w->MicroHelp(), "Preview output 300% Zoom mode...");
}

// Preview, zoom and check marks belong to one window and its own menu instance. If two windows
// shared a menu, a choice in one would show up as a mark in the other.
TEST_F(QryResult, TwoWindowsKeepTheirOwnPreviewAndZoom) {
    rt::Window* a = show(kAllRows);
    rt::Window* b = show("Select n From Kavo2k_Rows Where n <= 10");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->menu(), b->menu());

    choose(a, "m_printpreview");
    EXPECT_TRUE(dw(a)->preview());
    EXPECT_FALSE(dw(b)->preview());
    EXPECT_FALSE(item(b, "m_printpreview")->Checked());

    // A zoom with the preview off moves the mark and sets the zoom only.
    choose(b, "m_25%");
    EXPECT_TRUE(item(b, "m_25%")->Checked());
    EXPECT_EQ(dw(b)->zoom(), 25);
    EXPECT_FALSE(dw(b)->preview());
    EXPECT_FALSE(item(a, "m_25%")->Checked());

    choose(a, "m_300%");
    choose(a, "m_50%");
    choose(a, "m_50%");  // again: stays the one mark
    // The zoom marks exclude one another within a menu: after 300%, 50% and 50% again, only the
    // 50% mark remains. Window b keeps its 25% throughout, and the zoom choices leave a's preview
    // on.
    for (const char* z : {"m_25%", "m_normal", "m_300%"}) EXPECT_FALSE(item(a, z)->Checked()) << z;
    EXPECT_TRUE(item(a, "m_50%")->Checked());
    EXPECT_EQ(dw(a)->zoom(), 50);
    EXPECT_EQ(dw(b)->zoom(), 25);
    EXPECT_TRUE(item(a, "m_printpreview")->Checked());

    // Exit closes only the window whose menu was used.
    choose(b, "m_exit");
    EXPECT_FALSE(rt::IsValid(b));
    EXPECT_TRUE(rt::IsValid(a));
}

// Exit on the menu bar and on the toolbar, through Qt's own widgets: the
// window outlives Qt's event and the next result window works.
TEST_F(QryResult, ExitThroughTheMenuBarAndToolbarClosesTheWindow) {
    for (const std::string how : {"qt menu bar", "qt toolbar"}) {
        SCOPED_TRACE(how);
        rt::Window* w = show(kAllRows);
        ASSERT_NE(w, nullptr);
        // QPointer turns null when Qt deletes the widget, so its lifetime can be followed after
        // the runtime window has closed without touching freed memory.
        QPointer<QWidget> qt_window = w->widget();
        if (how == "qt menu bar")
            ASSERT_TRUE(telvane_test::choose_in_qt_menu(*w, "m_exit"));
        else
            ASSERT_TRUE(telvane_test::click_qt_toolbar(*w, "Exit"));
        EXPECT_FALSE(rt::IsValid(w));
        EXPECT_FALSE(qt_window.isNull());  // until Qt's event has returned
        QApplication::processEvents();
        // processEvents doesn't deliver deferred deletions posted outside a running event loop, so
        // they are sent explicitly; without this line the widget would still exist at the next
        // check.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(qt_window.isNull());
        rt::Window* next = show(kAllRows);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(dw(next)->RowCount(), 250);
        rt::Close(next);
    }
}

// GetRow is the current row and top_row the first one in view. Going to the first page resets both
// to 1, which gives the next-page and previous-page checks a known start.
TEST_F(QryResult, PageItemsScrollTheReport) {
    rt::Window* w = show(kAllRows + std::string(" Order By n"));
    ASSERT_NE(w, nullptr);
    choose(w, "m_lastpage");
    EXPECT_EQ(dw(w)->GetRow(), 250);
    choose(w, "m_firstpage");
    EXPECT_EQ(dw(w)->GetRow(), 1);
    EXPECT_EQ(dw(w)->top_row(), 1);
    choose(w, "m_nextpage");
    EXPECT_GT(dw(w)->top_row(), 1);
    choose(w, "m_previouspage");
    EXPECT_EQ(dw(w)->top_row(), 1);
}

TEST_F(QryResult, SortFilterAndExportGoThroughTheReportDialogs) {
    rt::Window* w = show(kAllRows + std::string(" Where n <= 5 Order By n"));
    ASSERT_NE(w, nullptr);
    // Answers are set before the command is chosen, because the dialog asks for them while the
    // command runs.
    driver->dialogs().answer_ask({1, {{"criteria", "n D"}}, {}});
    choose(w, "m_sort");
    // "n D" sorts by n descending, so of rows 1 to 5 the first is now row5.
    EXPECT_EQ(dw(w)->GetItemString(1, "name"), "row5");
    driver->dialogs().answer_ask({1, {{"criteria", "n < 3"}}, {}});
    choose(w, "m_filter");
    // The condition n < 3 keeps rows 1 and 2 of the five. The export below runs on this filtered
    // report, and row2 is among what is left.
    EXPECT_EQ(dw(w)->RowCount(), 2);
    ASSERT_EQ(driver->dialogs().ask_requests().size(), 2u);
    EXPECT_EQ(driver->dialogs().ask_requests()[0].kind, "sort");
    EXPECT_EQ(driver->dialogs().ask_requests()[1].kind, "filter");

    const std::string csv = (dir / "out.csv").string();
    driver->dialogs().answer_ask(
        {1, {{"filename", csv}, {"format", "CSV"}, {"headings", "yes"}}, {}});
    choose(w, "m_export");
    EXPECT_NE(read_file(csv).find("row2"), std::string::npos);
}

TEST_F(QryResult, SaveReportAsksForAPsrFileAndWritesItOnlyWhenChosen) {
    rt::Window* w = show(kAllRows);
    ASSERT_NE(w, nullptr);
    driver->cancel_file();
    choose(w, "m_savereport");
    ASSERT_EQ(driver->dialogs().file_requests().size(), 1u);
    // This refers to an entry in the driver's own list, so it is read before the second save adds
    // another request.
    const rt::FileRequest& r = driver->dialogs().file_requests()[0];
    EXPECT_EQ(r.title, "Save Report in KAVO format...");
    EXPECT_EQ(r.extension, "PSR");
    EXPECT_EQ(r.filter, "KAVO Report (*.PSR),*.PSR");
    // The first request was cancelled, so nothing may have been written yet.
    EXPECT_FALSE(std::filesystem::exists(dir / "result.psr"));

    const std::string psr = (dir / "result.psr").string();
    driver->answer_file(psr);
    choose(w, "m_savereport");
    EXPECT_TRUE(std::filesystem::exists(psr));
    EXPECT_GT(std::filesystem::file_size(psr), 0u);
    EXPECT_TRUE(driver->boxes().empty());
}

TEST_F(QryResult, PrintWritesTheRowsToThePrintTarget) {
    rt::Window* w = show(kAllRows + std::string(" Where n <= 3"));
    ASSERT_NE(w, nullptr);
    const std::string pdf = (dir / "print.pdf").string();
    // Sends the print output to a file, so the test needs no printer; the target must be set
    // before m_print is chosen.
    rt::set_print_file(pdf);
    choose(w, "m_print");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string txt = (dir / "print.txt").string();
    // Reads the PDF back as text through the pdftotext program, which must be on the path. The
    // quotes keep a temporary directory with spaces in one argument.
    ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + txt + "'").c_str()), 0);
    const std::string printed = read_file(txt);
    for (const char* v : {"row1", "row2", "row3"})
        EXPECT_NE(printed.find(v), std::string::npos) << v;
}

TEST_F(QryResult, SaveQueryTakesTheNextUserNumber) {
    struct Case {
        const char* setup;  // rows already stored, or ""
        long expected;
    };
    // The new number is one above the highest stored, but never below 5001: an empty table gives
    // 5001, and 9999 gives 10000, so the number may grow to five digits.
    const Case cases[] = {
        {"", 5001},
        {"INSERT INTO Kavo2k_CustomQry (QRY_ID) VALUES (5000)", 5001},
        {"INSERT INTO Kavo2k_CustomQry (QRY_ID) VALUES (5001)", 5002},
        {"INSERT INTO Kavo2k_CustomQry (QRY_ID) VALUES (9999)", 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // Each case starts from an empty table, no messages and no open windows; otherwise a
        // number saved by the case before would raise the next one.
        sql("DELETE FROM Kavo2k_CustomQry");
        if (*c.setup) sql(c.setup);
        driver->dialogs().clear();
        rt::close_all_windows();
        rt::Window* w = show(kAllRows + std::string(" Where n = 1"));
        ASSERT_NE(w, nullptr);
        choose(w, "m_savequery");
        // The same description appears in the message and in QRY_DESC, so both are compared with
        // one string.
        const std::string desc = "User definded Query " + std::to_string(c.expected);
        ASSERT_EQ(driver->boxes().size(), 1u);
        EXPECT_EQ(driver->boxes()[0].caption, "D I R U 2 0 0 1 - A n a l y s i s");
        EXPECT_EQ(driver->boxes()[0].text, "New Query generated as \"" + desc + "\"");
        EXPECT_EQ(query("Select QRY_DESC From Kavo2k_CustomQry Where QRY_ID = " +
                        std::to_string(c.expected)),
                  desc);
    }
}

// The text is cut in front of "Where", and blanks before the cut stay with the statement part. The
// condition stops one character before "Order": in the first case three blanks follow the 7 and
// two are kept. The ordering itself reaches none of the three columns checked, so QRY_GROUP stays
// null.
TEST_F(QryResult, SaveQuerySplitsAtWhereAndEndsBeforeOrder) {
    struct Case {
        const char* text;
        const char* statement;
        const char* condition;  // "<none>" for a null (empty) part
    };
    const Case cases[] = {
        {"Select Distinct Kavo2k_Rows.name From Kavo2k_Rows,  Kavo2k_Rows K  Where  "
         "Kavo2k_Rows.n   =  7   Order By Kavo2k_Rows.name Asc ",
         "Select Distinct Kavo2k_Rows.name From Kavo2k_Rows,  Kavo2k_Rows K  ",
         "Where  Kavo2k_Rows.n   =  7  "},
        {"Select name From Kavo2k_Rows Where name <> 'row''7'", "Select name From Kavo2k_Rows ",
         "Where name <> 'row''7'"},
        // Without "Where" the text is kept whole as the statement part.
        {"Select name From Kavo2k_Rows", "Select name From Kavo2k_Rows", "<none>"},
    };
    // The table isn't cleared between cases, so the saves take 5001, 5002 and 5003. The id moves
    // on where the clause below is built, which must therefore happen once per case.
    long id = 5001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        driver->dialogs().clear();
        rt::Window* w = show(c.text);
        ASSERT_NE(w, nullptr) << (driver->boxes().empty() ? "" : driver->boxes()[0].text);
        choose(w, "m_savequery");
        const std::string where = " From Kavo2k_CustomQry Where QRY_ID = " + std::to_string(id++);
        EXPECT_EQ(query("Select QRY_STATMNT" + where), c.statement);
        // NVL turns a null column into a visible marker, so null can be compared as text.
        EXPECT_EQ(query("Select NVL(QRY_COND, '<none>')" + where), c.condition);
        EXPECT_EQ(query("Select NVL(QRY_GROUP, '<none>')" + where), "<none>");
        rt::Close(w);
    }
}

TEST_F(QryResult, SaveQueryReportsAPartThatDoesNotFit) {
    // The condition part comes to 316 characters, 15 before the 300 x's and one closing quote,
    // while QRY_COND holds 254. The SELECT itself is valid and matches rows, so the window opens
    // and only the save fails.
    std::string long_select =
        "Select name From Kavo2k_Rows Where name <> '" + std::string(300, 'x') + "'";
    rt::Window* w = show(long_select);
    ASSERT_NE(w, nullptr);
    choose(w, "m_savequery");
    ASSERT_EQ(driver->boxes().size(), 1u);
    // rfind with position 0 tests for a prefix; what follows it isn't compared.
    EXPECT_EQ(driver->boxes()[0].text.rfind("Error in inserting new Query Id. ", 0), 0u)
        << driver->boxes()[0].text;
    // The failed insert must leave no row behind, not even one holding the statement part that
    // would have fitted.
    EXPECT_EQ(query("Select Count(*) From Kavo2k_CustomQry"), "0");
}

// Both commands read the shared global text, which the newer window overwrote on opening. So the
// older window's menu shows and saves "n = 2", not its own "n = 1".
TEST_F(QryResult, ShowSyntaxAndSaveQueryActOnTheLatestText) {
    rt::Window* older = show(kAllRows + std::string(" Where n = 1"));
    rt::Window* newer = show(kAllRows + std::string(" Where n = 2"));
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    choose(older, "m_showsyntax");
    ASSERT_EQ(driver->boxes().size(), 1u);
    EXPECT_EQ(driver->boxes()[0].caption, "Query");
    EXPECT_EQ(driver->boxes()[0].text, kAllRows + std::string(" Where n = 2"));
    // Saving the same text twice isn't merged: the rows become 5001 and 5002.
    choose(older, "m_savequery");
    choose(older, "m_savequery");
    EXPECT_EQ(query("Select QRY_COND From Kavo2k_CustomQry Where QRY_ID = 5002"), "Where n = 2");
    EXPECT_EQ(query("Select Count(*) From Kavo2k_CustomQry"), "2");
}

TEST_F(QryResult, PresentationGlobalsShapeTheGeneratedReport) {
    // The globals must be set before the window opens, since the report is generated during the
    // load. Only the style is read back; border and colour are covered just by the load still
    // succeeding with its 250 rows.
    rt::globals().set("present_style", " Style( Type = Grid ) ");
    rt::globals().set("present_border", " Column( Border = 5 ) ");
    rt::globals().set("present_color", " Column(Color = 255,0,0 ) ");
    rt::Window* w = show(kAllRows);
    ASSERT_NE(w, nullptr) << (driver->boxes().empty() ? "" : driver->boxes()[0].text);
    EXPECT_EQ(dw(w)->RowCount(), 250);
    EXPECT_EQ(dw(w)->Describe("DataWindow.Processing"), "1");  // grid
}

}  // namespace
}  // namespace qry_test

// The report control through its script operations and a user's gestures:
// definitions and properties, preview and zoom, paging, clicks, the sort,
// filter and save-as dialogs, printing to PDF and the scripts' print job.

#include "runtime/reportctl/datawindow.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrinterInfo>
#include <QScrollBar>
#include <filesystem>
#include <fstream>

#include "runtime/report/layout.h"
#include "runtime/report/registry.h"
#include "runtime/report/report.h"
#include "runtime/report/syntax_from_sql.h"
#include "runtime/report/writers.h"
#include "runtime/reportctl/script_print.h"
#include "runtime/testing/reset.h"
#include "runtime/testing/scripted_dialogs.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/design.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/print.h"
#include "runtime/ui/window.h"
#include "tests/runtime/reportctl/fixture.h"

namespace {

using reportctl_test::Db;
using reportctl_test::pdf_text;
using reportctl_test::read_file;
using reportctl_test::temp_path;
using rt::report::SaveAsType;

// Ids run from 1 and the city is picked by i % 4, so row 1 is Agra, 2 Delhi, 3 Kochi and 4 Pune,
// then again from Agra. The expected rows in the sort, filter and print tests follow from this
// pattern.
std::vector<std::string> people_sql(int rows) {
    std::vector<std::string> sql = {
        "CREATE TABLE people (id NUMBER(6), name VARCHAR2(20), city VARCHAR2(20))"};
    const char* cities[] = {"Pune", "Agra", "Delhi", "Kochi"};
    for (int i = 1; i <= rows; ++i)
        sql.push_back("INSERT INTO people VALUES (" + std::to_string(i) + ", 'Person" +
                      std::to_string(i) + "', '" + cities[i % 4] + "')");
    return sql;
}

// Puts a scripted dialog service in place of the real one, so a test can queue answers and read
// back what was asked. The service and the print target are global, so both are set before a test
// and cleared after it.
class DataWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reportctl_test::qt_app();
        rt::set_dialogs(&dialogs);
        rt::set_print_file({});
    }
    void TearDown() override {
        // The fixture owns the scripted dialogs, so the global pointer has to be cleared before
        // the fixture goes away.
        rt::set_dialogs(nullptr);
        rt::set_print_file({});
    }

    // A shown control holding the people table, generated in the given style.
    std::unique_ptr<rt::DataWindow> make(Db& db, const std::string& presentation = "") {
        auto dw = std::make_unique<rt::DataWindow>();
        // The control gets its size and is shown before the data arrives, because the number of
        // rows per screen depends on the height of the view.
        dw->Resize(2000, 1000);
        dw->widget()->show();
        std::string err;
        std::string syntax = rt::report::SyntaxFromSQL(
            db.tr, "SELECT id, name, city FROM people ORDER BY id", presentation, err);
        EXPECT_EQ(err, "");
        EXPECT_EQ(dw->Create(syntax, err), 1) << err;
        // The control works with the caller's transaction. Tests declare the database before the
        // control, so the control is destroyed first.
        dw->SetTransObject(db.tr);
        dw->Retrieve();
        // Lets Qt deliver the pending show and resize events, so the scroll range and rows per
        // screen are settled when a test reads them.
        QApplication::processEvents();
        return dw;
    }

    rt::testing::ScriptedDialogs dialogs;
};

TEST_F(DataWindowTest, GeneratedReportListsHeadersThenColumnsAndAnswersProperties) {
    Db db(people_sql(3));
    auto dw = make(db);
    EXPECT_EQ(dw->RowCount(), 3);
    EXPECT_EQ(dw->Describe("DataWindow.Objects"), "id_t\tname_t\tcity_t\tid\tname\tcity");
    // A column can be addressed by its number after "#", counted from 1 in the order of the
    // SELECT.
    EXPECT_EQ(dw->Describe("#2.Name"), "name");
    // One call sets two properties; an empty string means that it succeeded.
    EXPECT_EQ(dw->Modify("name.Width=777 name_t.Width=777"), "");
    EXPECT_EQ(dw->Describe("name.Width"), "777");
    // A Modify that fails changes nothing, not even its valid parts.
    EXPECT_NE(dw->Modify("city.Width=555 nosuch.Width=1"), "");
    EXPECT_NE(dw->Describe("city.Width"), "555");
    EXPECT_EQ(dw->GetItemString(2, "name"), "Person2");
    EXPECT_EQ(dw->GetItemNumber(3, 1), 3);
}

TEST_F(DataWindowTest, PreviewAndZoomSwitchTheView) {
    Db db(people_sql(200));
    auto dw = make(db);
    EXPECT_FALSE(dw->preview());

    // Zoom alone is only remembered; the normal view stays.
    dw->Modify("DataWindow.Print.Preview.Zoom = 50");
    EXPECT_FALSE(dw->preview());
    EXPECT_EQ(dw->zoom(), 50);

    dw->Modify("DataWindow.Print.Preview = Yes");
    EXPECT_TRUE(dw->preview());
    EXPECT_EQ(dw->Describe("DataWindow.Print.Preview"), "yes");
    // The 200 rows are there to fill more than one page, so that there is something to scroll at
    // each zoom.
    ASSERT_GE(dw->page_count(), 2);

    // The scrolled height of the pages follows the zoom.
    auto height_at = [&](int zoom) {
        dw->Modify("DataWindow.Print.Preview.Zoom = " + std::to_string(zoom));
        QApplication::processEvents();
        EXPECT_EQ(dw->zoom(), zoom);
        return dw->view()->verticalScrollBar()->maximum();
    };
    // The three calls run from left to right as separate initialisers and leave the zoom at 300,
    // so it is set back to 100 before the picture is taken.
    int h25 = height_at(25), h100 = height_at(100), h300 = height_at(300);
    EXPECT_LT(h25, h100);
    EXPECT_LT(h100, h300);

    // The preview paints paper (white) on its grey background.
    height_at(100);
    QImage shot = dw->view()->viewport()->grab().toImage();
    // Walks across the middle of the view and stops at the first pure white pixel, which the grey
    // around the page cannot supply.
    bool white = false;
    for (int x = 0; x < shot.width() && !white; ++x)
        white = shot.pixelColor(x, shot.height() / 2) == QColor(Qt::white);
    EXPECT_TRUE(white);

    dw->Modify("DataWindow.Print.Preview = No");
    EXPECT_FALSE(dw->preview());
    // In the normal view the scroll bar counts rows. Its end is the row that, placed at the top,
    // leaves the last screen full.
    EXPECT_EQ(dw->view()->verticalScrollBar()->maximum(), 200 - dw->rows_per_screen());
}

// A window's View menu: a preview mark and two zoom marks.
class m_view : public rt::Menu {
  public:
    // The item names are what PreviewAsMarked and ZoomAsMarked are given in the test below. No
    // item is checked here, so a new window starts without marks.
    m_view() {
        auto* view = add("m_view", "&View");
        view->add("m_preview", "Pre&view");
        view->add("m_half", "&50%");
        view->add("m_full", "&100%");
    }
};

TEST_F(DataWindowTest, PreviewAndZoomCommandsFollowTheWindowsMarks) {
    Db db(people_sql(3));
    auto dw = make(db);
    // A window without a menu leaves the preview as it is.
    rt::Window bare;
    dw->Modify("DataWindow.Print.Preview = Yes");
    dw->PreviewAsMarked(bare, "m_preview");
    EXPECT_TRUE(dw->preview());

    // The menu class is registered under its name first, because the window below asks for it by
    // that name.
    rt::register_menu<m_view>("m_view");
    {
        // The inner block destroys this window and its menu before the runtime is reset at the end
        // of the test.
        rt::Window w;
        w.MenuName("m_view");
        ASSERT_TRUE(w.menu());
        // The window has a menu now, and its unchecked mark turns the preview off. Without a menu,
        // as above, the preview was left alone.
        dw->PreviewAsMarked(w, "m_preview");
        EXPECT_FALSE(dw->preview());
        w.menu()->item("m_preview")->Check();
        dw->PreviewAsMarked(w, "m_preview");
        EXPECT_TRUE(dw->preview());

        // No zoom mark keeps the zoom; with two, the first listed wins.
        dw->Modify("DataWindow.Print.Preview.Zoom = 75");
        dw->ZoomAsMarked(w, {{"m_half", 50}, {"m_full", 100}});
        EXPECT_EQ(dw->zoom(), 75);
        w.menu()->item("m_full")->Check();
        dw->ZoomAsMarked(w, {{"m_half", 50}, {"m_full", 100}});
        EXPECT_EQ(dw->zoom(), 100);
        // Both marks are set now, and the 50 wins because it comes first in the list passed in,
        // although it was checked last.
        w.menu()->item("m_half")->Check();
        dw->ZoomAsMarked(w, {{"m_half", 50}, {"m_full", 100}});
        EXPECT_EQ(dw->zoom(), 50);
    }
    rt::testing::reset_runtime();
}

TEST_F(DataWindowTest, ScrollingByRowAndByPage) {
    Db db(people_sql(100));
    auto dw = make(db);
    const long rps = dw->rows_per_screen();
    // The limits make sure that a page is more than a single row and that 100 rows take more than
    // two screens; the paging steps below need both.
    ASSERT_GT(rps, 1);
    ASSERT_LT(rps, 50);
    std::vector<long> focus;
    dw->on("rowfocuschanged", [&](rt::Args& a) { focus.push_back(a[0].to_int()); });

    // The paging calls return the new top row, while ScrollToRow returns 1 for success.
    EXPECT_EQ(dw->ScrollNextPage(), 1 + rps);
    EXPECT_EQ(dw->top_row(), 1 + rps);
    EXPECT_EQ(dw->GetRow(), 1 + rps);
    EXPECT_EQ(dw->ScrollPriorPage(), 1);
    EXPECT_EQ(dw->ScrollPriorPage(), 1);  // already at the top

    EXPECT_EQ(dw->ScrollToRow(100), 1);
    EXPECT_EQ(dw->GetRow(), 100);
    EXPECT_LE(dw->top_row(), 100);
    EXPECT_GT(dw->top_row() + rps, 100);
    // The last page stays full: with 20 rows to a screen the top row would be 100 - 20 + 1 = 81.
    // The current row is still 100, so no focus event is raised.
    EXPECT_EQ(dw->ScrollNextPage(), 100 - rps + 1);  // the last screen stays

    EXPECT_EQ(dw->ScrollToRow(0), 1);  // 0 is the first row
    EXPECT_EQ(dw->top_row(), 1);
    EXPECT_EQ(dw->GetRow(), 1);
    // A row past the end is taken as the last one.
    EXPECT_EQ(dw->ScrollToRow(5000), 1);
    EXPECT_EQ(dw->GetRow(), 100);
    // Seven scroll calls but five events. The second ScrollPriorPage and the ScrollNextPage at the
    // end did not change the current row.
    EXPECT_EQ(focus, (std::vector<long>{1 + rps, 1, 100, 1, 100}));

    // In the preview a page is the step.
    dw->Modify("DataWindow.Print.Preview = Yes");
    dw->ScrollToRow(0);
    EXPECT_EQ(dw->preview_page(), 0);
    long first_of_second = dw->ScrollNextPage();
    EXPECT_EQ(dw->preview_page(), 1);
    EXPECT_GT(first_of_second, 1);
    // Steps further than there are pages, to show that the preview stops at the last one.
    for (int i = 0; i < dw->page_count() + 2; ++i) dw->ScrollNextPage();
    EXPECT_EQ(dw->preview_page(), dw->page_count() - 1);
    EXPECT_EQ(dw->ScrollToRow(1), 1);
    EXPECT_EQ(dw->preview_page(), 0);

    // Without rows there is nothing to scroll to, and both calls report -1.
    dw->Reset();
    EXPECT_EQ(dw->ScrollToRow(0), -1);
    EXPECT_EQ(dw->ScrollNextPage(), -1);
}

TEST_F(DataWindowTest, ArrowAndPageKeysMoveTheCurrentRow) {
    Db db(people_sql(40));
    auto dw = make(db);
    const long rps = dw->rows_per_screen();
    std::vector<long> focus;
    dw->on("rowfocuschanged", [&](rt::Args& a) { focus.push_back(a[0].to_int()); });
    // Keys reach the rows whichever of the control's widgets has the keyboard.
    auto press = [&](Qt::Key key, QWidget* to) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(to, &e);
    };
    press(Qt::Key_Down, dw->widget());
    press(Qt::Key_Down, dw->view());
    EXPECT_EQ(dw->GetRow(), 3);
    press(Qt::Key_Up, dw->widget());
    press(Qt::Key_End, dw->widget());
    EXPECT_EQ(dw->GetRow(), 40);
    press(Qt::Key_Down, dw->widget());  // already the last: nothing
    press(Qt::Key_Home, dw->widget());
    EXPECT_EQ(dw->GetRow(), 1);
    press(Qt::Key_Up, dw->widget());  // already the first: nothing
    press(Qt::Key_PageDown, dw->widget());
    EXPECT_EQ(dw->GetRow(), 1 + rps);
    press(Qt::Key_PageUp, dw->widget());
    // Nine key presses but seven events: Down on the last row and Up on the first change nothing
    // and raise nothing.
    EXPECT_EQ(focus, (std::vector<long>{2, 3, 2, 40, 1, 1 + rps, 1}));
    dw->Reset();
    EXPECT_FALSE(dw->user_row_key(rt::DataWindow::RowKey::Down));
}

TEST_F(DataWindowTest, ClickIntoACellMakesItCurrentAndRaisesClicked) {
    Db db(people_sql(20));
    // The grid style is used here, and the three handlers write into one log, so the order of the
    // events can be checked as well as their number.
    auto dw = make(db, "Style( Type = Grid )");
    std::vector<std::string> log;
    dw->on("clicked",
           [&](rt::Args& a) { log.push_back("clicked " + a[0].text() + " " + a[1].text()); });
    dw->on("rowfocuschanged", [&](rt::Args& a) { log.push_back("focus " + a[0].text()); });
    dw->on("doubleclicked",
           [&](rt::Args& a) { log.push_back("dbl " + a[0].text() + " " + a[1].text()); });

    EXPECT_TRUE(dw->user_click_cell(3, "name"));
    EXPECT_EQ(dw->GetRow(), 3);
    EXPECT_EQ(dw->GetColumnName(), "name");
    EXPECT_EQ(dw->GetColumn(), 2);
    EXPECT_TRUE(dw->user_click_cell(3, 3));  // same row: no focus change
    // A row past the 20 there are and an unknown column are refused, and neither leaves an entry
    // in the log.
    EXPECT_FALSE(dw->user_click_cell(21, 1));
    EXPECT_FALSE(dw->user_click_cell(1, "nosuch"));
    // The focus event comes before the click that caused it, so a clicked handler already finds
    // the new row current. The second click stays on row 3 and logs only the click.
    EXPECT_EQ(log, (std::vector<std::string>{"focus 3", "clicked 3 name", "clicked 3 city"}));

    // A real mouse click lands on the cell painted under it: row 2, city.
    log.clear();
    const double ux =
        dw->view()->logicalDpiX() * rt::report::inches_per_unit_x(rt::report::Units::Layout);
    const double uy =
        dw->view()->logicalDpiY() * rt::report::inches_per_unit_y(rt::report::Units::Layout);
    const auto& def = dw->report().definition();
    int city_x = std::stoi(dw->Describe("city.X")), city_w = std::stoi(dw->Describe("city.Width"));
    // Aims at the middle of the city column across and, downwards, at the header plus one and a
    // half detail bands, which is the middle of row 2. This holds because the control is not
    // scrolled.
    QPoint at(static_cast<int>((city_x + city_w / 2) * ux),
              static_cast<int>(def.header.height * uy + def.detail.height * uy * 1.5));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at),
                      QPointF(dw->view()->viewport()->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dw->view()->viewport(), &press);
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(dw->GetColumnName(), "city");
    EXPECT_EQ(log, (std::vector<std::string>{"focus 2", "clicked 2 city"}));

    log.clear();
    EXPECT_TRUE(dw->user_double_click_cell(4, 1));
    // One double click raises the focus change, then clicked, then doubleclicked.
    EXPECT_EQ(log, (std::vector<std::string>{"focus 4", "clicked 4 id", "dbl 4 id"}));
}

TEST_F(DataWindowTest, SortDialogSortsByTheChosenColumns) {
    Db db(people_sql(12));
    auto dw = make(db);
    // City ascending puts Agra first, and id descending puts the highest of its ids, 1, 5 and 9,
    // on top.
    dialogs.answer_ask({1, {{"criteria", "city A, id D"}}, {}});
    // An empty optional opens the dialog. SetSort only stores the criteria; the rows move when
    // Sort is called.
    EXPECT_EQ(dw->SetSort(std::nullopt), 1);
    EXPECT_EQ(dw->Sort(), 1);
    ASSERT_EQ(dialogs.ask_requests().size(), 1u);
    EXPECT_EQ(dialogs.ask_requests()[0].kind, "sort");
    EXPECT_EQ(dialogs.ask_requests()[0].choices, (std::vector<std::string>{"id", "name", "city"}));
    EXPECT_EQ(dw->GetItemString(1, "city"), "Agra");
    EXPECT_EQ(dw->GetItemNumber(1, "id"), 9);  // the highest id in Agra

    // Cancelled: nothing changes.
    dialogs.answer_ask({0, {}, {}});
    // A cancelled dialog gives -1 and leaves the stored criteria, so the Sort that follows arrives
    // at the same order.
    EXPECT_EQ(dw->SetSort(std::nullopt), -1);
    dw->Sort();
    EXPECT_EQ(dw->GetItemNumber(1, "id"), 9);
    EXPECT_TRUE(dialogs.boxes().empty());
}

// These calls look for a report before they ask anything, so no request and no message box is
// recorded.
TEST_F(DataWindowTest, WithoutAReportTheDialogsDoNotOpen) {
    rt::DataWindow dw;
    EXPECT_EQ(dw.SetSort(std::nullopt), -1);
    EXPECT_EQ(dw.SetFilter(std::nullopt), -1);
    EXPECT_EQ(dw.SaveAs(), -1);
    EXPECT_EQ(dw.Print(), -1);
    EXPECT_TRUE(dialogs.ask_requests().empty());
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(DataWindowTest, FilterDialogFiltersAndRefusesABadCriterion) {
    Db db(people_sql(10));
    auto dw = make(db);
    dialogs.answer_ask({1, {{"criteria", "id > 6"}}, {}});
    EXPECT_EQ(dw->SetFilter(std::nullopt), 1);
    EXPECT_EQ(dw->Filter(), 1);
    // Ids 7 to 10 remain of the ten.
    EXPECT_EQ(dw->RowCount(), 4);
    EXPECT_EQ(dialogs.ask_requests().at(0).kind, "filter");
    // No filter is set yet, so the dialog opens with an empty field.
    EXPECT_EQ(dialogs.ask_requests().at(0).fields.at("criteria"), "");

    // A criterion that does not parse: a message, and the filter stays.
    dialogs.answer_ask({1, {{"criteria", "id >> ("}}, {}});
    EXPECT_EQ(dw->SetFilter(std::nullopt), -1);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].caption, "Specify Filter");
    EXPECT_FALSE(dialogs.boxes()[0].text.empty());
    dw->Filter();
    EXPECT_EQ(dw->RowCount(), 4);
    EXPECT_EQ(dw->Describe("DataWindow.Table.Filter"), "id > 6");
    // The next dialog offers the filter in force.
    dialogs.answer_ask({1, {{"criteria", ""}}, {}});
    EXPECT_EQ(dw->SetFilter(std::nullopt), 1);
    // The request was recorded before its empty answer took effect, so it still shows the old
    // filter. The empty answer then clears it, and all ten rows return.
    EXPECT_EQ(dialogs.ask_requests().back().fields.at("criteria"), "id > 6");
    dw->Filter();
    EXPECT_EQ(dw->RowCount(), 10);
}

TEST_F(DataWindowTest, PrintGoesToThePdfTargetWithHeadersAndRows) {
    Db db(people_sql(5));
    auto dw = make(db);
    std::string pdf = temp_path("print.pdf");
    rt::set_print_file(pdf);
    std::vector<std::string> printed;
    // The observer holds a reference to the local vector, so it is removed again before that
    // vector goes out of scope.
    rt::set_print_observer([&](const std::string& t) { printed.push_back(t); });
    EXPECT_EQ(dw->Print(), 1);
    rt::set_print_observer(nullptr);
    EXPECT_EQ(printed, std::vector<std::string>{pdf});
    std::string text = pdf_text(pdf);
    for (const char* s : {"Name", "City", "Person1", "Person5", "Kochi"})
        EXPECT_NE(text.find(s), std::string::npos) << s << " in:\n" << text;

    rt::DataWindow empty;
    EXPECT_EQ(empty.Print(), -1);
}

TEST_F(DataWindowTest, ScriptPrintJobPrintsTextAndReports) {
    Db db(people_sql(3));
    auto dw = make(db);
    std::string pdf = temp_path("job.pdf");
    rt::set_print_file(pdf);
    // The returned number identifies the job in the calls that follow; it is above 0 when the job
    // was opened.
    long job = rt::PrintOpen();
    ASSERT_GT(job, 0);
    EXPECT_EQ(rt::Print(job, 2000, "Two Way Table..."), 1);
    EXPECT_EQ(rt::PrintDataWindow(job, *dw), 1);
    // The PDF is read only after the job is closed. The number is spent with that, and a second
    // close reports -1, as does a number that was never given out.
    EXPECT_EQ(rt::PrintClose(job), 1);
    EXPECT_EQ(rt::PrintClose(job), -1);  // already closed
    EXPECT_EQ(rt::PrintText(job + 100, "x", 0), -1);
    std::string text = pdf_text(pdf);
    EXPECT_NE(text.find("Two Way Table..."), std::string::npos) << text;
    EXPECT_NE(text.find("Person3"), std::string::npos) << text;
}

TEST_F(DataWindowTest, SaveAsDialogWritesEveryFormat) {
    Db db(people_sql(3));
    auto dw = make(db);
    struct Case {
        const char* format;
        const char* headings;
        std::function<void(const std::string& path)> check;
    };
    // One entry for each format, with CSV taken twice to cover both heading settings. The Excel
    // check looks for "PK", the first two bytes of a zip archive, which is what an xlsx file is.
    // The PSR check loads the file back as a report and reads its rows.
    const std::vector<Case> cases = {
        {"CSV", "yes",
         [](const std::string& p) {
             std::string s = read_file(p);
             EXPECT_EQ(s.substr(0, s.find_first_of("\r\n")), "id,name,city");
             EXPECT_NE(s.find("Person2"), std::string::npos);
         }},
        {"CSV", "no",
         [](const std::string& p) { EXPECT_EQ(read_file(p).rfind("1,Person1,", 0), 0u); }},
        {"Text", "yes",
         [](const std::string& p) {
             EXPECT_NE(read_file(p).find("Person1\t"), std::string::npos);
         }},
        {"HTML", "yes",
         [](const std::string& p) {
             std::string s = read_file(p);
             EXPECT_NE(s.find("<table"), std::string::npos);
             EXPECT_NE(s.find("Person3"), std::string::npos);
         }},
        {"Excel", "yes", [](const std::string& p) { EXPECT_EQ(read_file(p).substr(0, 2), "PK"); }},
        {"PDF", "yes",
         [](const std::string& p) { EXPECT_NE(pdf_text(p).find("Person2"), std::string::npos); }},
        {"PSR", "yes",
         [](const std::string& p) {
             rt::report::Report back;
             std::string err;
             ASSERT_TRUE(rt::report::load_report_file(p, back, err)) << err;
             EXPECT_EQ(back.RowCount(), 3);
             EXPECT_EQ(back.GetItemString(3, "name"), "Person3");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " headings " + c.headings);
        std::string path = temp_path(std::string("out.") + c.format);
        dialogs.answer_ask(
            {1, {{"filename", path}, {"format", c.format}, {"headings", c.headings}}, {}});
        EXPECT_EQ(dw->SaveAs(), 1);
        ASSERT_TRUE(std::filesystem::exists(path));
        c.check(path);
        // No partial file may be left beside the result after a successful save.
        EXPECT_FALSE(std::filesystem::exists(path + ".telvane-part"));
    }
    EXPECT_EQ(dialogs.ask_requests().at(0).kind, "saveas");
    EXPECT_EQ(dialogs.ask_requests().at(0).choices,
              (std::vector<std::string>{"CSV", "Text", "HTML", "Excel", "PDF", "PSR"}));
    EXPECT_TRUE(dialogs.boxes().empty());

    dialogs.answer_ask({0, {}, {}});
    // Cancelling returns 0, which sets it apart from the -1 of a save that failed.
    EXPECT_EQ(dw->SaveAs(), 0);  // cancelled
}

// A typed file name that exists is replaced only when the user says so.
TEST_F(DataWindowTest, SaveAsAsksBeforeReplacingAnExistingFile) {
    Db db(people_sql(3));
    auto dw = make(db);
    const std::string path = temp_path("kept.csv");
    { std::ofstream(path) << "older"; }
    // Queues the file dialog's answer and saves. The answer to the replace question is queued
    // separately before each call, since that box comes up after the file name is known.
    auto save = [&] {
        dialogs.answer_ask({1, {{"filename", path}, {"format", "CSV"}, {"headings", "yes"}}, {}});
        return dw->SaveAs();
    };
    dialogs.answer(2);  // No
    // Saying No counts as cancelling, so the result is 0 and the old content stays.
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(read_file(path), "older");
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].caption, "Save As");
    EXPECT_EQ(dialogs.boxes()[0].text, path + " already exists.\nDo you want to replace it?");
    dialogs.answer(1);  // Yes
    EXPECT_EQ(save(), 1);
    EXPECT_NE(read_file(path).find("Person3"), std::string::npos);
    EXPECT_EQ(dialogs.boxes().size(), 2u);
    std::filesystem::remove(path);
}

// With no printer on the system and none set up, Print writes a PDF in the
// user's documents folder, says so in the window's status line, and asks
// before it replaces the PDF of an earlier print.
TEST_F(DataWindowTest, PrintWithoutAPrinterWritesAPdfAndSaysWhere) {
    // With a default printer the output would go to paper instead of a file, so the test is
    // skipped there.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed here";
    const std::filesystem::path home = temp_path("home");
    std::filesystem::create_directories(home);
    // The old values are kept, and both variables then point into a temporary folder. The
    // documents folder is looked up from them, and the user's own folder stays untouched.
    const QByteArray old_home = qgetenv("HOME"), old_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
    Db db(people_sql(3));
    rt::Window window;
    // The control sits in a window here because the message about the written file appears in that
    // window's status line.
    auto* dw = window.add<rt::DataWindow>("dw_1");
    std::string err;
    ASSERT_EQ(
        dw->Create(rt::report::SyntaxFromSQL(db.tr, "SELECT id, name FROM people", "", err), err),
        1)
        << err;
    dw->SetTransObject(db.tr);
    dw->Retrieve();
    // The document name becomes the name of the PDF, people.pdf.
    dw->Modify("DataWindow.Print.DocumentName='people'");
    const std::string pdf = (home / "Documents" / "people.pdf").string();

    EXPECT_EQ(dw->Print(), 1);
    EXPECT_NE(pdf_text(pdf).find("Person3"), std::string::npos);
    EXPECT_EQ(window.MicroHelp(), "Printed to " + pdf);
    EXPECT_TRUE(dialogs.boxes().empty());

    // A known text in the status line, to show that a refused print does not write there.
    window.SetMicroHelp("Ready");
    dialogs.answer(2);  // No: the earlier print stays
    // The time of the last write is compared after the refusal, which shows that the file was not
    // written again.
    const auto written = std::filesystem::last_write_time(pdf);
    // Refusing to replace the file makes Print return -1, while SaveAs returns 0 in the same case.
    EXPECT_EQ(dw->Print(), -1);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].caption, "Print");
    EXPECT_EQ(dialogs.boxes()[0].text, pdf + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(std::filesystem::last_write_time(pdf), written);
    EXPECT_EQ(window.MicroHelp(), "Ready");
    dialogs.answer(1);  // Yes
    EXPECT_EQ(dw->Print(), 1);
    EXPECT_EQ(window.MicroHelp(), "Printed to " + pdf);

    qputenv("HOME", old_home);
    // A variable that was not set gives a null array. It is removed again in that case, since
    // setting it to an empty value would not be the same.
    if (old_config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old_config);
    std::filesystem::remove_all(home);
}

TEST_F(DataWindowTest, SaveAsToAnUnwritablePathSaysSoAndKeepsTheReport) {
    Db db(people_sql(3));
    auto dw = make(db);
    // A regular file in place of a folder can never be written into.
    std::string blocker = temp_path("blocker");
    { std::ofstream(blocker) << "x"; }
    std::string path = blocker + "/out.csv";
    dialogs.answer_ask({1, {{"filename", path}, {"format", "CSV"}, {"headings", "yes"}}, {}});
    // The path runs through a regular file as if it were a folder, so the system refuses it
    // whatever the user's rights are.
    EXPECT_EQ(dw->SaveAs(), -1);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].caption, "Save As");
    EXPECT_NE(dialogs.boxes()[0].text.find(path), std::string::npos);
    // The message says why, in the system's words, and ends with one full stop.
    EXPECT_EQ(dialogs.boxes()[0].text,
              "The report could not be saved to " + path + ": Not a directory.");
    EXPECT_EQ(dw->RowCount(), 3);
    EXPECT_EQ(read_file(blocker), "x");

    // With the path and type given, no file dialog is needed, yet the failure still brings up a
    // message box, the second one.
    EXPECT_EQ(dw->SaveAs(path, SaveAsType::ReportFile, true), -1);
    EXPECT_EQ(dialogs.boxes().size(), 2u);
}

}  // namespace

// After a layout that takes text columns out of the tab order and protects
// a picked one, a click still moves the row but not the current column, and
// typing is refused where the column may not be edited.
TEST_F(DataWindowTest, TabOrderAndProtectDecideFocusAndEditing) {
    Db db(people_sql(3));
    auto dw = make(db, "style(type=tabular) ");
    // Three changes in one call: city leaves the tab order with 0, id is protected in all rows,
    // and name keeps a place in the order.
    ASSERT_EQ(dw->Modify("city.TabSequence = 0  id.Protect=1 name.TabSequence =2"), "");
    // The value before ~t is the default and the expression after it is worked out for each row.
    // For id 2 it gives 1, so name is locked in row 2 and open in rows 1 and 3.
    ASSERT_EQ(dw->Modify("name.Protect='0~tif(id = 2, 1, 0)'"), "");
    // The cases build on each other. The click on city in row 2 expects name as the current column
    // because the case before it left name current, so their order matters.
    struct Case {
        long row;
        std::string col;
        std::string current;  // column current after the click
        bool editable;
    } cases[] = {
        {1, "name", "name", true},
        {2, "city", "name", false},  // out of the tab order: the column stays
        {2, "name", "name", false},  // protected in this row only
        {3, "id", "id", false},      // protected in every row, yet it takes the focus
        {3, "name", "name", true},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(dw->user_click_cell(c.row, c.col)) << c.row << c.col;
        EXPECT_EQ(dw->GetRow(), c.row) << c.row << c.col;
        EXPECT_EQ(dw->GetColumnName(), c.current) << c.row << c.col;
        const int col = dw->report().column_number(c.col);
        // The text is read before typing, so that a refused edit can be shown to have left the
        // cell as it was.
        const std::string before = dw->GetItemString(c.row, col);
        EXPECT_EQ(dw->user_edit_cell(c.row, col, "typed"), c.editable) << c.row << c.col;
        EXPECT_EQ(dw->GetItemString(c.row, col), c.editable ? "typed" : before) << c.row << c.col;
    }
}

TEST_F(DataWindowTest, AReportControlIsARowOfTheDesignTable) {
    Db db(people_sql(3));
    std::string err;
    // The definition has to be registered before the controls are built, because the table row
    // refers to it by name.
    rt::report::register_definition(
        "d_designed", rt::report::SyntaxFromSQL(db.tr, "SELECT id, name FROM people", "", err));
    ASSERT_TRUE(err.empty()) << err;
    rt::Window w;
    // Fields left out keep their defaults. The horizontal scroll bar is switched off here and the
    // vertical one is not mentioned, so it is expected to be on.
    const rt::ControlDesign rows[] = {
        {.name = "dw_1",
         .kind = rt::ControlKind::DataWindow,
         .x = 10,
         .y = 20,
         .width = 1200,
         .height = 700,
         .tab_order = 10,
         .data_object = "d_designed",
         .hscroll = false},
    };
    rt::build_controls(w, rows);
    // Finds the control that build_controls made, by its name in the table.
    auto* dw = w.bind<rt::DataWindow>("dw_1");
    EXPECT_EQ(dw->DataObject(), "d_designed");
    EXPECT_FALSE(dw->HScrollBar());
    EXPECT_TRUE(dw->VScrollBar());
    EXPECT_EQ(dw->Width(), 1200);
    // The registry is shared by the whole program, so the name is taken out again for the tests
    // that follow.
    rt::report::unregister_definition("d_designed");
}
